#pragma once
// Thrown script values in bytecode: the pending exception, the try, catch and finally hooks, the
// search for a handler through the interpreter's call records, the raising functions of the
// object model, and the native error objects (Error and its six kinds) with their prototypes.
// The native stack is never unwound for a thrown value: the pending state travels through the
// globals below, which the interpreter tests after every built-in it calls. A value no bytecode
// try block catches becomes the runtime error "Unable to find a handler for exception ...".
// Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class QXObjectBase;
struct VMExec;

// The value being thrown (a counted copy), replaced by every throw; a finished catch keeps it.
// An object or array held here stays alive until the next throw replaces it.
extern RValue g_exceptionVar;
// Set by every throw, cleared when a catch block finishes; while set, the end of a finally block
// goes on unwinding.
extern bool g_fThrownExceptionUnwinding;
// Set while the interpreter must leave the running code for the handler found.
extern bool g_fDoExceptionUnwind;
// Where the catching code resumes: its value-stack position (the stack as it was when its try
// began; the caught value goes just below).
extern uint8_t* g_pExceptionSP;
// The execution record holding the handler found; cleared when a catch block finishes.
extern VMExec* g_caughtExec;
// The method set by "exception_unhandled_handler", kept alive as a global object while set.
extern RValue g_unhandledException;
// Set by "debug_event" ("VMBadRefsIgnore"): references the interpreter and the struct layer
// cannot resolve give undefined (reads) or store nothing instead of raising.
extern bool g_fJSIgnoreBadRefs;

// The prototypes of the seven error kinds; null outside script-object projects.
extern QXObjectBase* JS_Standard_Builtin_Error_Prototype;
extern QXObjectBase* JS_Standard_Builtin_EvalError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_RangeError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_ReferenceError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_SyntaxError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_TypeError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_URIError_Prototype;

// Hooks compiled into bytecode (built-in shape).
// "@@try_hook@@"(catch target, finally target): pushes a try block on the running call record,
// resuming where the interpreter's call of the hook left the stack (VMExec::callLevel) with the
// running self and other.
BUILTIN_ROUTINE(F_JSTryHook);
// "@@try_unhook@@": pops the running call record's innermost try block.
BUILTIN_ROUTINE(F_JSTryUnHook);
// "@@throw@@"(value): throws argument 1 as QXThrow does.
BUILTIN_ROUTINE(F_JSThrow);
// "@@finish_catch@@": the caught exception is done with.
BUILTIN_ROUTINE(F_JSFinishCatch);
// "@@finish_finally@@": while an uncaught throw unwinds, goes on to the next handler outward; the
// result is then a view of the pending value.
BUILTIN_ROUTINE(F_JSFinishFinally);

// "exception_unhandled_handler"(method): installs the method the handler of uncaught exceptions
// calls (QXCatchKSCException). A value that is not callable raises "argument needs to be
// callable" (kinds the callable test refuses raise its error). The method becomes a global
// object in place of the previous one; the result is left as it was.
BUILTIN_ROUTINE(F_ExceptionUnhandledHandler);

// Makes a counted copy of `value` the pending exception and looks for its handler.
void QXThrow(const RValue& value);
// The game's end: the pending exception is released (with the collector's hold on its object)
// and no unwinding is under way; the next game starts with none.
void JS_ReleasePendingException();
// Looks for the innermost try block with a target, returning from bytecode calls on the way:
// found, the execution record that holds it resumes at the target. A try block whose stack the
// code has since popped below is passed by (and dropped): it cannot catch. None: the pending value's text
// is raised as "Unable to find a handler for exception %s\n%s\n" (QXError); a value with no text
// is dropped quietly.
void UnwindExceptionStack();

// The object model's errors, with `message` as their text (never a format). Outside
// script-object projects each is the runtime error of that text (QXError); otherwise an error
// object of its kind is thrown. Each returns only while errors are suppressed or when the
// throw found a bytecode handler.
void JSThrowTypeError(const char* message);
void JSThrowReferenceError(const char* message);
void JSThrowRangeError(const char* message);
void JSThrowSyntaxError(const char* message);
// TypeError "NoMessage", as a built-in (getters and setters that must fail).
BUILTIN_ROUTINE(F_JSThrowTypeError);

// Makes `result` (released first) a new error object of kind `name` with prototype `prototype`
// (may be null): class "Error", own "message" (argument 1 as text, or ""), "name" and "callstack";
// entry 0 a prototype-holder whose "constructor" is the error object.
void NativeErrorCall(const char* name, QXObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args);
// The constructors of the seven kinds, for calling and constructing alike.
BUILTIN_ROUTINE(F_JSErrorCall);
BUILTIN_ROUTINE(F_JSEvalErrorCall);
BUILTIN_ROUTINE(F_JSRangeErrorCall);
BUILTIN_ROUTINE(F_JSReferenceErrorCall);
BUILTIN_ROUTINE(F_JSSyntaxErrorCall);
BUILTIN_ROUTINE(F_JSTypeErrorCall);
BUILTIN_ROUTINE(F_JSURIErrorCall);
// Error.prototype.toString: "name: message", or the one that is not empty. Self must be of class
// "Error" (else TypeError "NoMessage"). An undefined part reads "undefined", an absent one
// "[[unknown]]".
BUILTIN_ROUTINE(JS_Error_prototype_toString);

// Makes the prototype of one error kind (stored in `*prototypeOut`) and its constructor, which it
// returns: `routine` constructs, `parent` is the prototype's prototype.
QXObjectBase* JS_CreateNativeErrorSetup(const char* name,
                                        void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*),
                                        QXObjectBase** prototypeOut, QXObjectBase* parent);
// Script-object projects: makes the seven prototypes in order and adds the constructors to the
// global object under their names (flags 0).
void JS_ErrorObjectSetup();
