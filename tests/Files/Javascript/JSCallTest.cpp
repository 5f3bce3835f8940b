// Callables: the callable test and calls of script references.
#include <gtest/gtest.h>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Javascript/JS_Call.h"
#include "support/ObjectWorld.h"

namespace
{
using Calls = ObjectWorld;

QXObjectBase* g_seenSelf = nullptr;
QXObjectBase* g_seenOther = nullptr;
int g_seenArgc = -1;
double g_seenSecond = 0;

void NativeRoutine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    g_seenSelf = AsObject(self);
    g_seenOther = AsObject(other);
    g_seenArgc = argc;
    g_seenSecond = argc > 1 ? args[1].val : 0;
    EXPECT_EQ(GetContextStackTop(), AsObject(self)) << "stores in the routine are charged to self";
    QXCreateString(&result, "native result");
}

QXRValue& CompiledFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    g_seenSelf = AsObject(self);
    g_seenOther = AsObject(other);
    g_seenArgc = argc;
    g_seenSecond = argc > 1 ? args[1]->val : 0;
    result.val = 7.0;
    result.kind = VALUE_REAL;
    return result;
}

RValue Real(double number)
{
    RValue value;
    value.val = number;
    value.flags = 0;
    value.kind = VALUE_REAL;
    return value;
}
} // namespace

TEST_F(Calls, CallableTestByKind)
{
    CScriptRef* method = NewMethod(NativeRoutine);
    RValue methodValue = ObjectValueOf(method);
    RValue structValue = ObjectValueOf(NewStruct());
    RValue emptyObject = ObjectValueOf(nullptr);
    EXPECT_TRUE(JS_IsCallable(&methodValue));
    EXPECT_FALSE(JS_IsCallable(&structValue));
    EXPECT_FALSE(JS_IsCallable(&emptyObject));
    RValue real = Real(1);
    EXPECT_FALSE(JS_IsCallable(&real));
    RValue array = ObjectValueOf(nullptr);
    array.kind = VALUE_ARRAY;
    try
    {
        JS_IsCallable(&array);
        ADD_FAILURE() << "no error raised";
    }
    catch (const QXKSCException& e)
    {
        EXPECT_STREQ(e.Message(), "unhandled type for JS_IsCallable 2");
    }
    EXPECT_EQ(Call_RValue(g_pGlobal, nullptr, &real, 0, nullptr), 1);
    EXPECT_EQ(Call_RValue(g_pGlobal, nullptr, &emptyObject, 0, nullptr), 1);
}

TEST_F(Calls, BoundSelfReplacesTheCallersSelfAndOtherPassesThrough)
{
    QXObjectBase* caller = NewStruct();
    QXObjectBase* other = NewStruct();
    QXObjectBase* bound = NewStruct();
    RValue args[2] = {Real(1), Real(2)};

    for (bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled function" : "native routine");
        auto* method = new CScriptRef(0, VALUE_UNSET);
        if (compiled)
            method->m_compiled = CompiledFunction;
        else
            method->m_routine = NativeRoutine;

        RValue result{};
        result.kind = VALUE_UNDEFINED;
        EXPECT_EQ(Call_ScriptRef(caller, other, &result, method, 2, args), 0);
        EXPECT_EQ(g_seenSelf, caller);
        EXPECT_EQ(g_seenOther, other);
        EXPECT_EQ(g_seenArgc, 2);
        EXPECT_EQ(g_seenSecond, 2.0);
        FREE_RValue(&result);

        method->SetBoundSelf(ObjectValueOf(bound));
        EXPECT_EQ(Call_ScriptRef(caller, other, nullptr, method, 2, args), 0); // result dropped
        EXPECT_EQ(g_seenSelf, bound);
        EXPECT_EQ(g_seenOther, other);

        RValue methodValue = ObjectValueOf(method);
        EXPECT_EQ(Call_RValue(caller, nullptr, &methodValue, 0, nullptr), 0);
        EXPECT_EQ(g_seenSelf, bound);
        EXPECT_EQ(g_seenOther, caller) << "Call_RValue passes self as other";
        EXPECT_EQ(g_seenArgc, 0);
    }
    EXPECT_EQ(GetContextStackTop(), nullptr);
}
