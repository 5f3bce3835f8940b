/*
 * Carries a thrown script value from the throw to the bytecode that handles it, without unwinding
 * the native stack. The hooks compiled into bytecode push and pop try blocks on the running call
 * record. A throw stores a counted copy in g_exceptionVar, then UnwindExceptionStack walks the
 * execution records outward, returning from calls until a live try block turns up, and redirects
 * that record to its catch or finally target. The JSThrow functions build native error objects and
 * enter the same path. JS_ErrorObjectSetup has to run before they are used in a script-object
 * project, since it fills in the prototypes they read.
 */
#include "Files/Javascript/JS_Exceptions.h"

#include <cstring>
#include <iterator>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/VMFrame.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Properties.h"

RValue g_exceptionVar = {{0}, 0, VALUE_UNDEFINED};
bool g_fThrownExceptionUnwinding = false;
bool g_fDoExceptionUnwind = false;
uint8_t* g_pExceptionSP = nullptr;
VMExec* g_caughtExec = nullptr;
RValue g_unhandledException = {{0}, 0, VALUE_UNDEFINED};
bool g_fJSIgnoreBadRefs = false;

QXObjectBase* JS_Standard_Builtin_Error_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_EvalError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_RangeError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_ReferenceError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_SyntaxError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_TypeError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_URIError_Prototype = nullptr;

namespace
{
using ErrorRoutine = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Overwrites the value without releasing what it held, so the caller frees it first, as
// NativeErrorCall does.
void SetObject(RValue* value, QXObjectBase* object, uint32_t flags)
{
    value->pObj = object;
    value->flags = flags;
    value->kind = VALUE_OBJECT;
}

// A null prototype is allowed and ends the chain. While g_fGarbageCollection is set, a new link is
// also reported to the collector, because the field is written directly here.
void SetPrototype(QXObjectBase* object, QXObjectBase* prototype)
{
    object->m_prototype = prototype;
    if (prototype && g_fGarbageCollection) DeterminePotentialRoot(object, prototype);
}

// A function object for a native routine with "length" 0: callable, constructing with
// `construct` when given.
QXObjectBase* NewNativeFunction(ErrorRoutine routine, ErrorRoutine construct)
{
    CScriptRef* function = JS_SetupFunction(routine, 0, false);
    function->m_construct = construct;
    return function;
}

// The collector keeps the pending value's object or array alive while it is pending (a finally
// block may run a collection before the catch stores it, and the next throw releases it). Only
// what this module made a global object is taken out again.
QXObjectBase* s_rootedValue = nullptr;
// The container s_rootedValue was added to. It is compared with the current one before removal, so
// a value rooted in an earlier container is not taken out of a later one.
GCObjectContainer* s_rootedIn = nullptr;

// Moves the hold from the previous pending value to the one now in g_exceptionVar, so it must run
// after that variable changes. Values that are neither object nor array only drop the old hold.
void KeepPendingValueAlive()
{
    if (s_rootedValue && g_pGCObjectContainer && s_rootedIn == g_pGCObjectContainer)
        g_pGCObjectContainer->RemoveObject(s_rootedValue);
    s_rootedValue = nullptr;
    s_rootedIn = nullptr;
    const uint32_t kind = KIND_RValue(&g_exceptionVar);
    QXObjectBase* object = kind == VALUE_OBJECT  ? g_exceptionVar.pObj
                           : kind == VALUE_ARRAY ? static_cast<QXObjectBase*>(g_exceptionVar.pArray)
                                                 : nullptr;
    // An object that is already in the set belongs to another holder. It is not recorded in
    // s_rootedValue, so the next throw leaves it there instead of removing a root this module did
    // not add.
    if (!object || !g_pGCObjectContainer || g_pGCObjectContainer->m_objectSet->Find(object)) return;
    g_pGCObjectContainer->AddObject(object);
    s_rootedValue = object;
    s_rootedIn = g_pGCObjectContainer;
}

// Makes an error object of the kind and throws it as "@@throw@@" does.
void ThrowErrorObject(const char* name, QXObjectBase* prototype, const char* message)
{
    OwnedValue text;
    QXCreateString(&text.v, OrEmpty(message));
    OwnedValue error;
    NativeErrorCall(name, prototype, error.v, nullptr, nullptr, 1, &text.v);
    OwnedValue result;
    F_JSThrow(result.v, nullptr, nullptr, 1, &error.v);
}

// The object's [[Get]] of `name` as text: "undefined" for undefined, "[[unknown]]" when absent.
std::string PropertyText(QXObjectBase* object, const char* name)
{
    RValue property;
    bool owned = false;
    JS_Object_GetOwned(object, &property, name, &owned);
    OwnedValue text;
    F_JS_ToString(&text.v, &property);
    if (owned) FREE_RValue(&property);
    return KIND_RValue(&text.v) == VALUE_STRING ? OrEmpty(RValue_Text(&text.v)) : "";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Hooks

BUILTIN_ROUTINE(F_JSTryHook)
{
    VMExec* exec = g_pCurrentExec;
    // Without a running call record there is nowhere to keep a try block, and the hook does
    // nothing.
    if (!exec || !exec->record) return;
    // A missing argument counts as VM_NO_TARGET, which also skips the instruction check below. A
    // try block with only a finally part therefore passes VM_NO_TARGET first.
    const int32_t catchTarget = argc > 0 ? INT32_RValue(&args[0]) : VM_NO_TARGET;
    const int32_t finallyTarget = argc > 1 ? INT32_RValue(&args[1]) : VM_NO_TARGET;
    // The targets come from the code's own values: the unwinding resumes there.
    for (const int32_t target : {catchTarget, finallyTarget})
        if (target != VM_NO_TARGET && !VM_IsInstructionStart(exec, target))
        {
            VMError(exec, "@@try_hook@@ :: position %d is not an instruction", target);
            return;
        }
    // The stack as the call that runs the hook left it once its arguments are removed: the
    // interpreter records that depth below the call's record for every built-in it calls.
    VM_PushTryHandler(exec->record, exec->callLevel, catchTarget, finallyTarget, exec->self, exec->other);
}

BUILTIN_ROUTINE(F_JSTryUnHook)
{
    VMExec* exec = g_pCurrentExec;
    if (exec && exec->record) VM_PopTryHandler(exec->record);
}

BUILTIN_ROUTINE(F_JSThrow)
{
    // A throw without an argument throws undefined.
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    QXThrow(argc > 0 ? args[0] : undefined);
}

BUILTIN_ROUTINE(F_JSFinishCatch)
{
    // With the flag left set, the end of a later finally block would resume unwinding for an
    // exception that was already caught. The value in g_exceptionVar stays until the next throw.
    g_fThrownExceptionUnwinding = false;
    g_caughtExec = nullptr;
}

BUILTIN_ROUTINE(F_JSFinishFinally)
{
    // A finally block reached by normal flow, or after a finished catch, has nothing to rethrow
    // and simply runs on. The flag is still set only when the unwinding entered the block through
    // its finally target.
    if (!g_fThrownExceptionUnwinding) return;
    UnwindExceptionStack();
    // The rethrow's own copy: the call's unwinding frees its result, and the pending value keeps
    // its reference for the catch that takes it.
    FREE_RValue(&result);
    COPY_RValue(&result, &g_exceptionVar);
}

BUILTIN_ROUTINE(F_ExceptionUnhandledHandler)
{
    const RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    const RValue& method = argc > 0 ? args[0] : undefined;
    if (!JS_IsCallable(&method))
    {
        // The method installed before stays in place when the new one is refused.
        QXError("argument needs to be callable");
        return;
    }
    // The old method leaves the global objects before the new one enters. Installing the same
    // method twice thus still ends with it registered; the reverse order would remove it again.
    if (KIND_RValue(&g_unhandledException) == VALUE_OBJECT && g_unhandledException.pObj)
        RemoveGlobalObject(g_unhandledException.pObj);
    AddGlobalObject(method.pObj);
    RValue copy;
    copy.v64 = 0;
    // The copy is counted before the old value is freed, since both may refer to the same object
    // and the release could otherwise drop its last reference.
    COPY_RValue(&copy, &method);
    FREE_RValue(&g_unhandledException);
    g_unhandledException = copy;
}

// ---------------------------------------------------------------------------------------------
// Throwing and unwinding

void QXThrow(const RValue& value)
{
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, &value); // before the release: the value may be the pending one
    FREE_RValue(&g_exceptionVar);
    // The counted copy moves into the global, so `copy` is deliberately not freed.
    g_exceptionVar = copy;
    // Reads g_exceptionVar, so it follows the assignment, and it precedes the unwinding, which may
    // run bytecode returns and conversions while the value is pending.
    KeepPendingValueAlive();
    g_fThrownExceptionUnwinding = true;
    UnwindExceptionStack();
}

void JS_ReleasePendingException()
{
    FREE_RValue(&g_exceptionVar);
    // The value must read as undefined before KeepPendingValueAlive runs: that call then removes
    // the old hold and adds no new one.
    SetUndefined(&g_exceptionVar);
    KeepPendingValueAlive();
    g_fThrownExceptionUnwinding = false;
    g_fDoExceptionUnwind = false;
    g_caughtExec = nullptr;
}

// The outer loop goes through the nested execution records from the innermost, the inner one
// through the calls within a record. Both change interpreter state as they go: calls passed on the
// way are already returned from, even if no handler is found.
void UnwindExceptionStack()
{
    for (VMExec* exec = g_pCurrentExec; exec; exec = exec->previous)
    {
        VMCallRecord* frame = exec->record;
        uint8_t* top = exec->top;
        VMTryHandler* handler = VM_LiveTry(exec, frame, top);
        while (!handler && exec->callDepth > 0 && frame)
        {
            // PerformReturn drops the innermost call and gives the stack top of its caller, so the
            // record is read again and the caller's try blocks are tested against that new top.
            top = PerformReturn(exec);
            frame = exec->record;
            handler = VM_LiveTry(exec, frame, top);
        }
        // Set for records without a handler too, so that the interpreter leaves them and control
        // gets back to the outer record that catches.
        g_fDoExceptionUnwind = true;
        if (!frame)
        {
            g_pExceptionSP = nullptr;
            continue;
        }
        g_pExceptionSP = reinterpret_cast<uint8_t*>(frame);
        if (!handler) continue;
        // The try blocks inside it whose stack the code popped below are gone for good.
        while (frame->tryHandlers != handler)
            VM_PopTryHandler(frame);
        // The catch target wins when a try block has both. With a finally target alone,
        // g_fThrownExceptionUnwinding stays set and F_JSFinishFinally continues the search
        // afterwards.
        const int32_t target =
            handler->catchTarget != VM_NO_TARGET ? handler->catchTarget : handler->finallyTarget;
        // Targets are byte positions while codeWords holds four-byte words: target 12 loads word
        // 3. With a codeSize of 16, target 16 would be word 4, outside words 0 to 3, and the
        // cached instruction is left alone.
        exec->position = target;
        exec->currentInstruction = target;
        if (exec->codeWords && target >= 0 && target / 4 < exec->codeSize / 4)
            exec->instruction = exec->codeWords[target / 4];
        g_caughtExec = exec;
        g_pExceptionSP = VM_TryLevel(exec, frame, handler, top);
        return;
    }

    // No record is to be left for a handler, so the flag set in the loop is cleared before the
    // conversion and the report below.
    g_fDoExceptionUnwind = false;
    std::string message;
    {
        OwnedValue text;
        if (F_JS_ToString(&text.v, &g_exceptionVar) != JS_STATUS_DONE || KIND_RValue(&text.v) != VALUE_STRING)
            return;
        // Copied out because the text is released at the end of this block.
        message = OrEmpty(RValue_Text(&text.v));
    }
    // Stays for thrown values that are not objects, such as a number or a string, and for objects
    // whose "callstack" is not a string.
    std::string callStack = "NO CALLSTACK";
    if (KIND_RValue(&g_exceptionVar) == VALUE_OBJECT && g_exceptionVar.pObj)
    {
        RValue property;
        JS_GetProperty(g_exceptionVar.pObj, &property, "callstack");
        if (KIND_RValue(&property) == VALUE_STRING) callStack = OrEmpty(RValue_Text(&property));
    }
    QXError("Unable to find a handler for exception %s\n%s\n", message.c_str(), callStack.c_str());
}

// ---------------------------------------------------------------------------------------------
// Raising

void JSThrowTypeError(const char* message)
{
    if (!g_fIsJSProject)
    {
        // The message goes through "%s" so that a percent sign in it is printed as text and not
        // read as a format.
        QXError("%s", OrEmpty(message));
        return;
    }
    ThrowErrorObject("TypeError", JS_Standard_Builtin_TypeError_Prototype, message);
}

void JSThrowReferenceError(const char* message)
{
    // Outside script-object projects an error object has no prototype, so it would convert to no
    // text and vanish unreported: it is the runtime error of its message instead.
    if (!g_fIsJSProject)
    {
        QXError("%s", OrEmpty(message));
        return;
    }
    ThrowErrorObject("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, message);
}

void JSThrowRangeError(const char* message)
{
    if (!g_fIsJSProject)
    {
        // Outside script-object projects no error object is built, so a bytecode try block has no
        // script value to catch from here.
        QXError("%s", OrEmpty(message));
        return;
    }
    ThrowErrorObject("RangeError", JS_Standard_Builtin_RangeError_Prototype, message);
}

void JSThrowSyntaxError(const char* message)
{
    if (!g_fIsJSProject)
    {
        QXError("%s", OrEmpty(message));
        return;
    }
    ThrowErrorObject("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, message);
}

BUILTIN_ROUTINE(F_JSThrowTypeError)
{
    JSThrowTypeError("NoMessage");
}

// ---------------------------------------------------------------------------------------------
// Error objects

void NativeErrorCall(const char* name, QXObjectBase* prototype, RValue& result, CInstance*, CInstance*,
                     int argc, RValue* args)
{
    // Copied first: the result may be the argument.
    const std::string message = argc > 0 ? OrEmpty(QXGetString(args, 0)) : "";
    // The object is made and the message copied before `result` is released, so an argument
    // sharing storage with the result has been read by then.
    QXObjectBase* error = JS_NewPlainObject();
    FREE_RValue(&result);
    SetObject(&result, error, 0);

    ContextStackScope scope(error);
    SetPrototype(error, prototype);
    error->m_class = "Error";
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    error->Add("message", message.c_str(), 0);
    error->Add("name", name, 0);
    // The call stack is taken when the error is created, not when it is thrown. Throwing a stored
    // error later still reports the place of its creation, as UnwindExceptionStack reads this
    // property.
    error->Add("callstack", vmGetCallStack(), 0);

    // The count is clamped because a negative one converted to uint32_t would become a huge slot
    // count.
    QXObjectBase* holder = QXObjectBase::Alloc(g_nInstanceVariables > 0 ? uint32_t(g_nInstanceVariables) : 0,
                                               VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    holder->Add("constructor", error, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    SetPrototype(holder, g_QXJSStandardBuiltInObjectPrototype);
    JS_SetEntryObject(error, JS_ENTRY_PROTOTYPE_HOLDER, holder,
                      VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
}

BUILTIN_ROUTINE(F_JSErrorCall)
{
    // The prototype is read at each call, and self and other go unused in NativeErrorCall. Calling
    // and constructing therefore give the same kind of new object.
    NativeErrorCall("Error", JS_Standard_Builtin_Error_Prototype, result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_JSEvalErrorCall)
{
    NativeErrorCall("EvalError", JS_Standard_Builtin_EvalError_Prototype, result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_JSRangeErrorCall)
{
    NativeErrorCall("RangeError", JS_Standard_Builtin_RangeError_Prototype, result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_JSReferenceErrorCall)
{
    NativeErrorCall("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, result, self, other, argc,
                    args);
}

BUILTIN_ROUTINE(F_JSSyntaxErrorCall)
{
    NativeErrorCall("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, result, self, other, argc,
                    args);
}

BUILTIN_ROUTINE(F_JSTypeErrorCall)
{
    NativeErrorCall("TypeError", JS_Standard_Builtin_TypeError_Prototype, result, self, other, argc, args);
}

BUILTIN_ROUTINE(F_JSURIErrorCall)
{
    NativeErrorCall("URIError", JS_Standard_Builtin_URIError_Prototype, result, self, other, argc, args);
}

BUILTIN_ROUTINE(JS_Error_prototype_toString)
{
    QXObjectBase* object = AsObject(self);
    // The class is compared by its text. The prototypes themselves have class "[[Error]]", so
    // calling toString directly on one raises the TypeError.
    if (!object || !object->m_class || std::strcmp(object->m_class, "Error") != 0)
    {
        JSThrowTypeError("NoMessage");
        // Needed because the raising function returns here once a bytecode handler has been found;
        // going on would use an object that failed the test.
        return;
    }
    const std::string name = PropertyText(object, "name");
    const std::string message = PropertyText(object, "message");
    std::string text;
    // Name "TypeError" with message "bad" gives "TypeError: bad"; with an empty message it gives
    // "TypeError" without the colon. Two empty parts give "".
    if (!name.empty() && !message.empty())
        text = name + ": " + message;
    else if (!name.empty())
        text = name;
    else
        text = message;
    QXCreateString(&result, text.c_str());
}

// Links the pair both ways: the constructor's entry holds the prototype, and the prototype's
// "constructor" names the constructor.
QXObjectBase* JS_CreateNativeErrorSetup(const char* name, ErrorRoutine routine, QXObjectBase** prototypeOut,
                                        QXObjectBase* parent)
{
    QXObjectBase* prototype = JS_NewPlainObject();
    ContextStackScope scope(prototype);
    prototype->m_class = "[[Error]]";
    SetPrototype(prototype, parent);
    const uint32_t hidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
    prototype->Add("name", name, hidden);
    // The default for objects that inherit from the prototype; errors from NativeErrorCall carry
    // their own "message", which hides it.
    prototype->Add("message", "", hidden);
    prototype->Add("toString", NewNativeFunction(JS_Error_prototype_toString, nullptr), hidden);

    // The same routine serves as call and construct, whereas toString above gets no construct
    // routine.
    QXObjectBase* constructor = NewNativeFunction(routine, routine);
    JS_SetEntryObject(constructor, JS_ENTRY_PROTOTYPE_HOLDER, prototype, hidden);
    prototype->Add("constructor", constructor, 0);
    *prototypeOut = prototype;
    return constructor;
}

void JS_ErrorObjectSetup()
{
    struct Kind
    {
        const char* name;
        ErrorRoutine routine;
        QXObjectBase** prototype;
    };
    // "Error" must stay first: its prototype is stored by the first pass of the loop and read as
    // the parent of the six others.
    const Kind kinds[] = {
        {"Error", F_JSErrorCall, &JS_Standard_Builtin_Error_Prototype},
        {"EvalError", F_JSEvalErrorCall, &JS_Standard_Builtin_EvalError_Prototype},
        {"RangeError", F_JSRangeErrorCall, &JS_Standard_Builtin_RangeError_Prototype},
        {"ReferenceError", F_JSReferenceErrorCall, &JS_Standard_Builtin_ReferenceError_Prototype},
        {"SyntaxError", F_JSSyntaxErrorCall, &JS_Standard_Builtin_SyntaxError_Prototype},
        {"TypeError", F_JSTypeErrorCall, &JS_Standard_Builtin_TypeError_Prototype},
        {"URIError", F_JSURIErrorCall, &JS_Standard_Builtin_URIError_Prototype},
    };
    QXObjectBase* constructors[std::size(kinds)];
    for (size_t i = 0; i < std::size(kinds); ++i)
    {
        QXObjectBase* parent =
            i == 0 ? g_QXJSStandardBuiltInObjectPrototype : JS_Standard_Builtin_Error_Prototype;
        constructors[i] =
            JS_CreateNativeErrorSetup(kinds[i].name, kinds[i].routine, kinds[i].prototype, parent);
        // The globals name the prototypes even after a script replaces a constructor.
        AddGlobalObject(*kinds[i].prototype);
    }
    // Without a global object the prototypes still exist for errors raised natively; only the
    // constructors' names are not published.
    if (!g_pGlobal) return;
    for (size_t i = 0; i < std::size(kinds); ++i)
        g_pGlobal->Add(kinds[i].name, constructors[i], 0);
}
