// Callables: the callable test and calls of script references.
#include <gtest/gtest.h>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"

namespace
{
using Calls = ObjectWorld;

// Checks how script references are recognised and called, mostly by recording what a callee was
// given. Two recording callees, one for each calling convention, write the shared g_seen
// variables, and the test reads them after a call; they keep their values until the next recording
// call. Another pair of callees does nothing or leaves a throw pending, so that the status of the
// call can be compared. The last tests build arguments objects and construct objects from script
// functions.
QXObjectBase* g_seenSelf = nullptr;
QXObjectBase* g_seenOther = nullptr;
// No call can pass -1 arguments, so this start value cannot be taken for a call with none.
int g_seenArgc = -1;
double g_seenSecond = 0;

void NativeRoutine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    g_seenSelf = AsObject(self);
    g_seenOther = AsObject(other);
    g_seenArgc = argc;
    // The guard matters because the test also calls with argc 0 and a null args pointer, where
    // args[1] must not be read.
    g_seenSecond = argc > 1 ? args[1].val : 0;
    EXPECT_EQ(GetContextStackTop(), AsObject(self)) << "stores in the routine are charged to self";
    QXCreateString(&result, "native result");
}

// In this convention the arguments come as an array of pointers, hence args[1]->val, and the
// result is both filled in and returned by reference.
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
    // The kind says object but the pointer is null, so the callable test has to check the pointer
    // before it looks at the object.
    RValue emptyObject = ObjectValueOf(nullptr);
    EXPECT_TRUE(JS_IsCallable(&methodValue));
    EXPECT_FALSE(JS_IsCallable(&structValue));
    EXPECT_FALSE(JS_IsCallable(&emptyObject));
    RValue real = Real(1);
    EXPECT_FALSE(JS_IsCallable(&real));
    // The pointer stays null and just the kind changes, so the error below comes from the kind,
    // whose number 2 ends the message.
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
    // A value that cannot be called answers 1 and raises nothing; a completed call answers 0.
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
        // A new reference for each round keeps the bound self of the first round out of the
        // unbound checks of the second.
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
        // After the native routine the result holds a string that has to be released; after the
        // compiled function it is the real 7.
        FREE_RValue(&result);

        method->SetBoundSelf(ObjectValueOf(bound));
        EXPECT_EQ(Call_ScriptRef(caller, other, nullptr, method, 2, args), 0); // result dropped
        EXPECT_EQ(g_seenSelf, bound);
        EXPECT_EQ(g_seenOther, other);

        RValue methodValue = ObjectValueOf(method);
        // With a bound self both rules act at once: the caller moves to other, and the bound
        // object becomes self.
        EXPECT_EQ(Call_RValue(caller, nullptr, &methodValue, 0, nullptr), 0);
        EXPECT_EQ(g_seenSelf, bound);
        EXPECT_EQ(g_seenOther, caller) << "Call_RValue passes self as other";
        EXPECT_EQ(g_seenArgc, 0);
    }
    // The native routine sees self on top of this stack, so every call above must have popped what
    // it pushed.
    EXPECT_EQ(GetContextStackTop(), nullptr);
}

namespace
{
void ThrowsWhileUnwinding(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_fThrownExceptionUnwinding = true; // what a bytecode throw without a handler here leaves
}

void Quiet(RValue&, CInstance*, CInstance*, int, RValue*) {}
} // namespace

TEST_F(Calls, TheAnswerTellsWhetherTheCalleeLeftAThrowUnwinding)
{
    CScriptRef* throwing = NewMethod(ThrowsWhileUnwinding);
    CScriptRef* quiet = NewMethod(Quiet);
    g_fThrownExceptionUnwinding = false;
    EXPECT_EQ(Call_ScriptRef(g_pGlobal, g_pGlobal, nullptr, quiet, 0, nullptr), JS_CALL_DONE);
    // The callee returns normally and no C++ exception is thrown; the flag it left behind is what
    // turns the answer into unwinding.
    EXPECT_EQ(Call_ScriptRef(g_pGlobal, g_pGlobal, nullptr, throwing, 0, nullptr), JS_CALL_UNWINDING);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    // Inside a catch block the earlier throw is still pending: a quiet call is not a throw, and
    // the pending state is kept.
    EXPECT_EQ(Call_ScriptRef(g_pGlobal, g_pGlobal, nullptr, quiet, 0, nullptr), JS_CALL_DONE);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    // The flag is true before and after this call, as it was for the quiet one, yet the answers
    // differ. The call therefore has to clear the flag before the callee runs and put the pending
    // state back afterwards.
    EXPECT_EQ(Call_ScriptRef(g_pGlobal, g_pGlobal, nullptr, throwing, 0, nullptr), JS_CALL_UNWINDING);
    // The flag is global and would otherwise reach the tests that run later.
    g_fThrownExceptionUnwinding = false;
}

TEST_F(Calls, ArgumentsObjectHoldsThePassedArgumentsPaddedToTheDeclaredLength)
{
    // With a declared length of 3 and one argument passed, elements 1 and 2 are padding, while
    // length stays 1.
    CScriptRef* function = JS_SetupFunction(Quiet, 3, false);
    Store(g_pGlobal, "function", function);
    RValue passed = Real(5);
    RValue arguments{};
    arguments.kind = VALUE_UNDEFINED;
    CreateArgumentsObject(&arguments, function, 1, &passed, false);
    ASSERT_EQ(KIND_RValue(&arguments), VALUE_OBJECT);
    QXObjectBase* object = arguments.pObj;
    Store(g_pGlobal, "arguments", object);
    EXPECT_STREQ(object->m_class, "Arguments");

    RValue length;
    JS_GetOwnProperty(object, &length, "length");
    EXPECT_EQ(length.val, 1);
    EXPECT_EQ(length.flags, uint32_t(6));
    RValue element;
    JS_GetOwnProperty(object, &element, "0");
    EXPECT_EQ(element.val, 5);
    EXPECT_EQ(element.flags, uint32_t(7));
    JS_GetOwnProperty(object, &element, "2");
    EXPECT_EQ(KIND_RValue(&element), VALUE_UNDEFINED) << "past the passed arguments, within the declared";
    RValue callee;
    JS_GetOwnProperty(object, &callee, "callee");
    EXPECT_EQ(callee.pObj, function);
    EXPECT_EQ(GetContextStackTop(), nullptr);

    RValue strict{};
    strict.kind = VALUE_UNDEFINED;
    CreateArgumentsObject(&strict, function, 1, &passed, true);
    JS_GetOwnProperty(strict.pObj, &callee, "callee");
    EXPECT_EQ(KIND_RValue(&callee), VALUE_UNSET) << "a strict call has no callee";
}

TEST_F(Calls, ConstructingFromAScriptFunctionUsesItsPrototypeHolder)
{
    CScriptRef* function = JS_SetupFunction(Quiet, 0, true);
    Store(g_pGlobal, "function", function);
    QXObjectBase* holder = NewStruct();
    // Entry 0 is where a script function keeps its prototype holder; putting a known struct there
    // lets the made object's prototype be compared by identity.
    RValue* entry = function->InternalGetQXVar(0);
    *entry = ObjectValueOf(holder);

    RValue made{};
    made.kind = VALUE_UNDEFINED;
    F_JSObjectConstructor(made, AsInstance(function), nullptr, 0, nullptr);
    ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_prototype, holder);
    // The answer has three values: 1 when the holder is the object's prototype, 0 for a value that
    // is no object, and 2 when the function has no holder to look for.
    EXPECT_EQ(HasInstance(function, &made), 1);
    RValue number = Real(1);
    EXPECT_EQ(HasInstance(function, &number), 0);
    EXPECT_EQ(HasInstance(JS_SetupFunction(Quiet, 0, false), &made), 2) << "no prototype holder";
}
