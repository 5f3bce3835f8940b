#pragma once
// Callables: the callable test, calls of script references (bound self, bytecode script, native
// routine or compiled function), the Arguments object of bytecode calls, function objects for
// native routines, the has-instance test behind instanceof, and the construct routines of plain
// objects made from functions. Main thread only.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class QXObjectBase;
class CScriptRef;

// Call_ScriptRef's answers.
constexpr int JS_CALL_DONE = 0;
constexpr int JS_CALL_NOT_CALLABLE = 1; // Call_RValue: the value holds no script reference
constexpr int JS_CALL_UNWINDING = 2;    // a thrown value is unwinding; the caller stops

// True for a script reference.
bool JS_IsCallable_Object(QXObjectBase* object);
// By kind: an object value holding a script reference is callable; real, string, undefined,
// int32, int64, null, bool and unset are not; any other kind raises
// "unhandled type for JS_IsCallable %d".
bool JS_IsCallable(const RValue* value);
// Calls the value with `self` (as self and other) when it holds a script reference and returns
// Call_ScriptRef's answer; otherwise returns JS_CALL_NOT_CALLABLE and does nothing. `result` may
// be null.
int Call_RValue(QXObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args);
// Runs what the reference holds, with its bound self (when an object value) instead of `self`:
// a bytecode script through the interpreter (nothing runs while there is none), else a native
// routine, else a compiled function (each with self on the context stack); nothing otherwise.
// The callee writes `result` (may be null: a scratch value is used and released). The
// arguments are borrowed. Answers JS_CALL_UNWINDING when the callee left a thrown value
// unwinding, else JS_CALL_DONE; a throw already unwinding on entry stays pending but is not the
// callee's. A runtime error raised by the callee passes through.
int Call_ScriptRef(QXObjectBase* self, QXObjectBase* other, RValue* result, CScriptRef* reference, int argc,
                   RValue* args);

// The values a method made by bind puts in front of every call's own: its "[[BoundArgs]]", held
// as the Array object bind makes or as an engine array. Count is 0 when there are none.
int32_t JS_BoundArgumentCount(CScriptRef* method);
// Bound argument `index` (below the count) copied into `out`, which is overwritten without being
// released; a hole in the Array object reads as undefined.
void JS_BoundArgument(CScriptRef* method, int32_t index, RValue* out);

// Makes `result` (old content released) the Arguments object of a call of `function` with
// `argc` arguments: class "Arguments", "length" argc (flags 6), an element store of
// max(argc, the function's "length") elements holding counted copies of the arguments (flags 7),
// and, unless `strict`, "callee" the function (flags 6).
void CreateArgumentsObject(RValue* result, CScriptRef* function, int argc, const RValue* args, bool strict);

// A new function object (class "Function", the Function prototype, extensible, the default
// property routines) that calls `routine`, tests instances with HasInstance, constructs plain
// objects when `constructs`, and has "length" = `length` (flags 0). The collector owns it.
CScriptRef* JS_SetupFunction(BuiltinRoutine routine, int length, bool constructs);
// Construct routine: `result` (released) becomes a new function object with no routine.
BUILTIN_ROUTINE(JS_StandardScriptRefConstructor);
// instanceof: 0 when `value` is no object value; 2 when the function's entry 0 holds no object;
// otherwise 1 when that object is on the prototype chain of the value's object (the object
// itself not included), else 0.
int HasInstance(QXObjectBase* function, const RValue* value);
// Construct routine of script functions, `self` the function: `result` (released) becomes a new
// plain object whose prototype is the function's entry 0 when that holds an object (else none);
// a function with a bytecode script runs with the new object as self and its result is dropped.
BUILTIN_ROUTINE(F_JSObjectConstructor);
// "@@script_ref@@"(script id): `result` becomes a new function object for the bytecode script
// 100000 + n (its captured scope the locals of the bytecode call now running); an id naming no
// script leaves `result` as it was.
BUILTIN_ROUTINE(F_JSScriptRef);
