#pragma once
// Calls a registered ds_* row as the built-in gate does: g_pFunction naming the row, a fresh
// undefined result, no self or other, the argument count and a contiguous borrowed copy of the
// arguments. Main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Data_Structures.h"

struct DsCalled
{
    TestValue value;
    std::string error; // the runtime error raised, or ""
};

inline DsCalled CallRow(const char* name, const std::vector<TestValue>& args = {})
{
    if (Function_Find("ds_set_precision") < 0) InitDataStructuresFunctions();
    DsCalled out;
    const int id = Function_Find(name);
    if (id < 0)
    {
        ADD_FAILURE() << "no row " << name;
        return out;
    }
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    BuiltinFunctionEntry* saved = g_pFunction;
    g_pFunction = &the_functions[id];
    try
    {
        the_functions[id].routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
    }
    catch (const QXKSCException& e)
    {
        out.error = e.Message() ? e.Message() : "";
    }
    g_pFunction = saved;
    return out;
}

// The number a call gave (reals, bools and integers); -999 for any other kind.
inline double NumberOf(const DsCalled& c)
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

inline std::string TextOf(const DsCalled& c)
{
    EXPECT_EQ(c.error, "");
    const char* text = KIND_RValue(&c.value.v) == VALUE_STRING ? RValue_Text(&c.value.v) : nullptr;
    return text ? text : "<not a text>";
}

inline bool IsUndefined(const DsCalled& c)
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
