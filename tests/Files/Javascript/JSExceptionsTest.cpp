// Thrown values in bytecode on a fake frame stack (the interpreter's records written by the
// test), the raising functions of the object model, and the native error objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/VMFrame.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Javascript/JS_Properties.h"
#include "JSProjectWorld.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"

namespace
{
const char kFormatLike[] = "100% %s %n";

RValue Real(double value)
{
    RValue v;
    v.val = value;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

// The interpreter's return as far as the search for a handler needs it: pop the record with its
// try blocks and resume the caller where it called.
uint8_t* FakePerformReturn(VMExec* exec)
{
    VMCallRecord* record = exec->record;
    VM_FreeTryHandlers(record);
    exec->callDepth--;
    exec->position = record->savedPosition;
    exec->record = VM_CallerRecord(exec, record);
    return reinterpret_cast<uint8_t*>(record) + sizeof(VMCallRecord);
}

// One execution record on a value stack of its own: a bottom record (the caller) at the stack's
// end and, when called, a callee record 512 bytes further down.
struct FakeExec
{
    alignas(16) uint8_t stack[4096] = {};
    uint32_t code[64] = {};
    VMExec exec{};
    VMCallRecord* caller;
    VMCallRecord* callee;

    FakeExec()
    {
        exec.stackBase = stack;
        exec.stackSize = sizeof stack;
        exec.codeWords = code;
        exec.codeSize = sizeof code;
        for (uint32_t i = 0; i < 64; ++i)
            code[i] = 0xC0DE0000 | i;
        caller = RecordAt(sizeof(VMCallRecord), -1, 0);
        callee = RecordAt(512, sizeof(VMCallRecord), 200);
        exec.record = caller;
        exec.position = 16;
    }
    ~FakeExec()
    {
        VM_FreeTryHandlers(caller);
        VM_FreeTryHandlers(callee);
    }

    VMCallRecord* RecordAt(int32_t belowEnd, int32_t callerBelowEnd, int32_t savedPosition)
    {
        auto* record = reinterpret_cast<VMCallRecord*>(stack + sizeof stack - belowEnd);
        record->mark = VM_CALL_RECORD_MARK;
        record->previousRecord = callerBelowEnd;
        record->savedPosition = savedPosition;
        return record;
    }

    // "@@try_hook@@" run by the current call, its two arguments at `argumentsAt` on the stack, as
    // the interpreter calls it (the stack there, and where it stands without the arguments); this
    // record becomes the running one.
    void Try(int32_t catchTarget, int32_t finallyTarget, size_t argumentsAt)
    {
        g_pCurrentExec = &exec;
        auto* args = reinterpret_cast<RValue*>(stack + argumentsAt);
        args[0] = Real(catchTarget);
        args[1] = Real(finallyTarget);
        exec.top = stack + argumentsAt;
        exec.callLevel = int32_t(reinterpret_cast<uint8_t*>(exec.record) - (exec.top + 2 * sizeof(RValue)));
        RValue result = Real(0);
        F_JSTryHook(result, nullptr, nullptr, 2, args);
    }

    // The caller, its stack at 3800, calls the callee: the callee's record becomes current.
    void Call()
    {
        exec.record = callee;
        exec.callDepth = 1;
        exec.position = 100;
        exec.top = stack + 3000;
    }
};

class FakeFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_VMHooks.performReturn = FakePerformReturn;
        ResetPending();
    }
    void TearDown() override
    {
        g_pCurrentExec = nullptr;
        ResetPending();
        FREE_RValue(&g_exceptionVar);
    }
    static void ResetPending()
    {
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_pExceptionSP = nullptr;
        g_caughtExec = nullptr;
    }
    static std::string PendingText()
    {
        return KIND_RValue(&g_exceptionVar) == VALUE_STRING ? RValue_Text(&g_exceptionVar) : "<not a string>";
    }
    static void Throw(const char* text)
    {
        struct Text
        {
            RValue value = {{0}, 0, VALUE_UNDEFINED};
            ~Text() { FREE_RValue(&value); } // also when the throw raises
        } thrown;
        QXCreateString(&thrown.value, text);
        RValue result = Real(0);
        F_JSThrow(result, nullptr, nullptr, 1, &thrown.value);
    }

    ScopedOverride<VMHooks> m_vm{g_VMHooks};
};
} // namespace

TEST_F(FakeFrames, ACatchInTheCallerResumesTheCaller)
{
    FakeExec fake;
    fake.Try(40, VM_NO_TARGET, 3800);
    fake.Call();
    g_pCurrentExec = &fake.exec;
    EXPECT_TRUE(HasKSCExceptionHandler());

    Throw("boom");
    EXPECT_EQ(PendingText(), "boom");
    EXPECT_EQ(fake.exec.callDepth, 0);
    EXPECT_EQ(fake.exec.record, fake.caller);
    EXPECT_EQ(fake.exec.position, 40);
    EXPECT_EQ(fake.exec.instruction, fake.code[10]);
    EXPECT_EQ(g_caughtExec, &fake.exec);
    EXPECT_TRUE(g_fDoExceptionUnwind);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_pExceptionSP, fake.stack + 3800 + 2 * sizeof(RValue));
    ASSERT_NE(fake.caller->tryHandlers, nullptr); // the catch code pops it

    RValue result = Real(0);
    F_JSTryUnHook(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(fake.caller->tryHandlers, nullptr);
    F_JSFinishCatch(result, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_caughtExec, nullptr);
    EXPECT_EQ(PendingText(), "boom"); // a finished catch keeps the value
}

TEST_F(FakeFrames, AFinallyOnlyBlockRunsThenTheUnwindingGoesOutward)
{
    FakeExec fake;
    fake.Try(40, VM_NO_TARGET, 3800);
    fake.Call();
    g_pCurrentExec = &fake.exec;
    fake.Try(VM_NO_TARGET, 120, 2000);

    Throw("boom");
    EXPECT_EQ(fake.exec.callDepth, 1);
    EXPECT_EQ(fake.exec.position, 120);
    EXPECT_EQ(g_pExceptionSP, fake.stack + 2000 + 2 * sizeof(RValue));

    // The finally block pops its try block and, at its end, goes on to the caller's catch.
    RValue result = Real(0);
    F_JSTryUnHook(result, nullptr, nullptr, 0, nullptr);
    F_JSFinishFinally(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(fake.exec.callDepth, 0);
    EXPECT_EQ(fake.exec.record, fake.caller);
    EXPECT_EQ(fake.exec.position, 40);
    EXPECT_EQ(g_pExceptionSP, fake.stack + 3800 + 2 * sizeof(RValue));
    // The pending value, with a reference of the result's own: the call's unwinding frees it.
    EXPECT_EQ(result.pRefString, g_exceptionVar.pRefString);
    EXPECT_EQ(result.pRefString->m_refCount, 2);
    FREE_RValue(&result);

    // Once the catch finished, the end of a finally block goes on normally.
    F_JSFinishCatch(result, nullptr, nullptr, 0, nullptr);
    fake.exec.position = 44;
    F_JSFinishFinally(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(fake.exec.position, 44);
}

TEST_F(FakeFrames, TheEnclosingExecutionRecordCatches)
{
    FakeExec outer;
    outer.Try(8, VM_NO_TARGET, 3000);
    FakeExec inner;
    inner.Call();
    inner.exec.previous = &outer.exec;
    g_pCurrentExec = &inner.exec;

    Throw("boom");
    EXPECT_EQ(g_caughtExec, &outer.exec);
    EXPECT_EQ(outer.exec.position, 8);
    EXPECT_EQ(inner.exec.callDepth, 0); // the inner record returned from its call
}

TEST_F(FakeFrames, ATryTheStackWasPoppedBelowIsPassedByAndDropped)
{
    // Two try blocks of one call, the inner begun deeper; the stack now stands between them.
    FakeExec fake;
    fake.Try(40, VM_NO_TARGET, 3800);
    fake.Try(80, VM_NO_TARGET, 3504);
    fake.exec.top = fake.stack + 3600;
    EXPECT_TRUE(HasKSCExceptionHandler());
    Throw("boom");
    EXPECT_EQ(fake.exec.position, 40);
    EXPECT_EQ(g_pExceptionSP, fake.stack + 3800 + 2 * sizeof(RValue));
    ASSERT_NE(fake.caller->tryHandlers, nullptr);
    EXPECT_EQ(fake.caller->tryHandlers->next, nullptr) << "the inner try block is gone";

    // Above both: nothing catches.
    ResetPending();
    fake.exec.top = fake.stack + 3900;
    EXPECT_FALSE(HasKSCExceptionHandler());
    EXPECT_EQ(ErrorOf([] { Throw("boom"); }), "Unable to find a handler for exception boom\nNO CALLSTACK\n");
}

TEST_F(FakeFrames, AnUnhandledValueBecomesTheHandlerError)
{
    EXPECT_EQ(ErrorOf([] { Throw("boom"); }), "Unable to find a handler for exception boom\nNO CALLSTACK\n");
    EXPECT_FALSE(g_fDoExceptionUnwind);

    // A try block without a target does not count.
    FakeExec fake;
    fake.Call();
    fake.Try(VM_NO_TARGET, VM_NO_TARGET, 2000);
    g_pCurrentExec = &fake.exec;
    EXPECT_FALSE(HasKSCExceptionHandler());
    EXPECT_EQ(ErrorOf([] { Throw(kFormatLike); }),
              std::string("Unable to find a handler for exception ") + kFormatLike + "\nNO CALLSTACK\n");
    EXPECT_FALSE(g_fDoExceptionUnwind);

    RValue number = Real(5);
    EXPECT_EQ(ErrorOf([&] { QXThrow(number); }), "Unable to find a handler for exception 5\nNO CALLSTACK\n");
}

TEST_F(FakeFrames, TryHooksNeedARunningFrame)
{
    RValue args[2] = {Real(4), Real(8)};
    RValue result = Real(0);
    F_JSTryHook(result, nullptr, nullptr, 2, args); // no bytecode runs: nothing happens
    F_JSTryUnHook(result, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(HasKSCExceptionHandler());
}

TEST(CheckAllVMCallStackFrames, StopsAtACorruptRecord)
{
    FakeExec fake;
    fake.Call();
    g_pCurrentExec = &fake.exec;
    CheckAllVMCallStackFrames(); // intact
    fake.caller->mark = 0;
    EXPECT_DEATH(CheckAllVMCallStackFrames(), "");
    g_pCurrentExec = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Raising outside and inside script-object projects

TEST(JSThrow, OutsideScriptObjectProjectsEachKindIsARuntimeError)
{
    g_fIsJSProject = false;
    using Raise = void (*)(const char*);
    for (Raise raise : {JSThrowTypeError, JSThrowReferenceError, JSThrowRangeError, JSThrowSyntaxError})
    {
        EXPECT_EQ(ErrorOf([&] { raise("Variable not set before reading it."); }),
                  "Variable not set before reading it.");
        EXPECT_EQ(ErrorOf([&] { raise(kFormatLike); }), kFormatLike);
    }
    RValue result = Real(0);
    EXPECT_EQ(ErrorOf([&] { F_JSThrowTypeError(result, nullptr, nullptr, 0, nullptr); }), "NoMessage");
}

namespace
{
class ErrorObjects : public JSProjectWorld
{
protected:
    // The text of the error toString with `self`.
    static std::string ToStringOf(QXObjectBase* self)
    {
        RValue result = {{0}, 0, VALUE_UNDEFINED};
        JS_Error_prototype_toString(result, AsInstance(self), nullptr, 0, nullptr);
        std::string text = KIND_RValue(&result) == VALUE_STRING ? RValue_Text(&result) : "<not a string>";
        FREE_RValue(&result);
        return text;
    }
};
} // namespace

TEST_F(ErrorObjects, ConstructedErrorsNameTheirKind)
{
    RValue message = {{0}, 0, VALUE_UNDEFINED};
    QXCreateString(&message, "bad");
    RValue error = {{0}, 0, VALUE_UNDEFINED};
    F_JSErrorCall(error, nullptr, nullptr, 1, &message);
    ASSERT_EQ(KIND_RValue(&error), VALUE_OBJECT);
    EXPECT_STREQ(error.pObj->m_class, "Error");
    EXPECT_EQ(error.pObj->m_prototype, JS_Standard_Builtin_Error_Prototype);
    EXPECT_EQ(ToStringOf(error.pObj), "Error: bad");

    F_JSRangeErrorCall(error, nullptr, nullptr, 1, &message);
    EXPECT_EQ(error.pObj->m_prototype->m_prototype, JS_Standard_Builtin_Error_Prototype);
    EXPECT_EQ(ToStringOf(error.pObj), "RangeError: bad");

    F_JSErrorCall(error, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(ToStringOf(error.pObj), "Error");

    // The prototype-holder in entry 0 names the error as its constructor.
    RValue* holder = error.pObj->InternalReadQXVar(JS_ENTRY_PROTOTYPE_HOLDER);
    ASSERT_TRUE(holder && KIND_RValue(holder) == VALUE_OBJECT);
    RValue constructor;
    JS_DefaultGetOwnProperty(holder->pObj, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, error.pObj);
    FREE_RValue(&message);
    FREE_RValue(&error);

    // An absent part reads "[[unknown]]"; an undefined one "undefined".
    QXObjectBase* bare = JS_NewPlainObject();
    bare->m_class = "Error";
    bare->Add("message", "m", 0);
    EXPECT_EQ(ToStringOf(bare), "[[unknown]]: m");
    bare->AddNull("message", 0);
    RValue* name = bare->FindOrAllocValue("name");
    name->kind = VALUE_UNDEFINED;
    EXPECT_EQ(ToStringOf(bare), "undefined: null");
}

TEST_F(ErrorObjects, AnUncaughtTypeErrorReportsItsText)
{
    EXPECT_EQ(ErrorOf([] { JSThrowTypeError("no such thing"); }),
              "Unable to find a handler for exception TypeError: no such thing\n\n");
    EXPECT_EQ(ErrorOf([] { JSThrowReferenceError(kFormatLike); }),
              std::string("Unable to find a handler for exception ReferenceError: ") + kFormatLike + "\n\n");
    // The toString of something that is no error raises TypeError "NoMessage".
    EXPECT_EQ(ErrorOf([] { ToStringOf(JS_NewPlainObject()); }),
              "Unable to find a handler for exception TypeError: NoMessage\n\n");
}

TEST_F(ErrorObjects, TheConstructorsAreGlobals)
{
    RValue constructor;
    JS_DefaultGetOwnProperty(g_pGlobal, &constructor, "SyntaxError");
    ASSERT_EQ(KIND_RValue(&constructor), VALUE_OBJECT);
    RValue* prototype = constructor.pObj->InternalReadQXVar(JS_ENTRY_PROTOTYPE_HOLDER);
    ASSERT_TRUE(prototype);
    EXPECT_EQ(prototype->pObj, JS_Standard_Builtin_SyntaxError_Prototype);
    EXPECT_STREQ(JS_Standard_Builtin_SyntaxError_Prototype->m_class, "[[Error]]");
}

TEST_F(ErrorObjects, PlainObjectsAndStructsAreMadeFresh)
{
    RValue value = {{0}, 0, VALUE_UNDEFINED};
    QXCreateString(&value, "old");
    RefString* old = value.pRefString;
    old->inc();
    JS_StandardBuiltInObjectConstructor(value, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(old->m_refCount.load(), 1); // the old content was released
    old->dec();
    ASSERT_EQ(value.kind, uint32_t(VALUE_OBJECT));
    EXPECT_STREQ(value.pObj->m_class, "Object");
    EXPECT_EQ(value.pObj->m_prototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_TRUE(value.pObj->IsExtensible());
    EXPECT_EQ(value.pObj->m_getOwnProperty, JS_DefaultGetOwnProperty);

    RValue instance = {{0}, 5, VALUE_UNDEFINED};
    QXSetInstance(&instance);
    ASSERT_EQ(instance.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(instance.flags, 5u); // flags are left as they were
    EXPECT_EQ(instance.pObj->m_objectType, OBJECT_KIND_STRUCT);
    EXPECT_EQ(instance.pObj->m_slotCount, uint32_t(g_nInstanceVariables));
    EXPECT_GE(instance.pObj->m_slot, 0);
}
