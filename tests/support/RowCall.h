#pragma once
// Calls a registered built-in row of any family as the call gate does: g_pFunction naming the
// row, a fresh undefined result, the given self and other, the argument count and a contiguous
// borrowed copy of the arguments. A name the table does not hold registers every family afresh
// (Function_RegisterAll) first. Main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Families.h"
#include "support/ScopedOverride.h"

class CInstance;

struct RowCalled
{
    TestValue value;
    std::string error; // the runtime error raised, or ""
};

// Empties the function table and marks the families unregistered, as a fresh process has them:
// the next game start or data-file walk registers every family again. Tests that emptied the
// table or filled part of it leave it so for the cases after them.
inline void ForgetRegisteredFunctions()
{
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}

// The row's function id, registering every family when the table lacks it; -1 (a test failure)
// when no family registers it.
inline int RowId(const char* name)
{
    int id = Function_Find(name);
    if (id >= 0) return id;
    ForgetRegisteredFunctions();
    Function_RegisterAll();
    id = Function_Find(name);
    if (id < 0) ADD_FAILURE() << "no row " << name;
    return id;
}

inline RowCalled CallRow(const char* name, const std::vector<TestValue>& args = {}, CInstance* self = nullptr,
                         CInstance* other = nullptr)
{
    RowCalled out;
    const int id = RowId(name);
    if (id < 0) return out;
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    ScopedOverride named(g_pFunction, &the_functions[id]);
    try
    {
        the_functions[id].routine(out.value.v, self, other, int(raw.size()), raw.data());
    }
    catch (const QXKSCException& e)
    {
        out.error = e.Message() ? e.Message() : "";
    }
    return out;
}

// The number a call gave (reals, bools and integers); -999 for any other kind.
inline double NumberOf(const RowCalled& c)
{
    EXPECT_EQ(c.error, "");
    switch (KIND_RValue(&c.value.v))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return c.value.v.val;
    case VALUE_INT32:
        return c.value.v.v32;
    case VALUE_INT64:
        return double(c.value.v.v64);
    default:
        return -999;
    }
}

inline double Num(const char* name, const std::vector<TestValue>& args = {})
{
    return NumberOf(CallRow(name, args));
}

// The text a call gave; "<not a text>" for any other kind.
inline std::string TextOf(const RowCalled& c)
{
    EXPECT_EQ(c.error, "");
    const char* text = KIND_RValue(&c.value.v) == VALUE_STRING ? RValue_Text(&c.value.v) : nullptr;
    return text ? text : "<not a text>";
}

inline std::string RowText(const char* name, const std::vector<TestValue>& args = {})
{
    return TextOf(CallRow(name, args));
}

inline bool IsUndefined(const RowCalled& c)
{
    return c.error.empty() && c.value.v.kind == VALUE_UNDEFINED;
}

// Runs a row for its effect; a raised error fails the test.
inline void Do(const char* name, const std::vector<TestValue>& args = {})
{
    EXPECT_EQ(CallRow(name, args).error, "") << name;
}

inline std::string ErrorOfRow(const char* name, const std::vector<TestValue>& args = {})
{
    return CallRow(name, args).error;
}

// A built-in called as compiled code calls it: through the gate, by function id, with the
// arguments as pointers to the caller's values.
inline QXRValue Gate(CInstance* self, const char* name, const std::vector<TestValue>& args = {})
{
    std::vector<QXRValue> values;
    for (const TestValue& arg : args)
        values.emplace_back(arg.v);
    std::vector<QXRValue*> pointers;
    for (QXRValue& value : values)
        pointers.push_back(&value);
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(pointers.size()), RowId(name), pointers.data());
    return result;
}
