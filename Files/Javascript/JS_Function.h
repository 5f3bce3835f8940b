#pragma once
// The Function prototype's methods and the Function constructor of script-object projects (each
// a built-in: result, self (the function), other, argument count, arguments).

#include "Files/Code/Function.h"
class CInstance;
struct RValue;

// The routine of the Function prototype itself: the result becomes undefined.
BUILTIN_ROUTINE(JS_Function_prototype_Call);
// The Function constructor, called and constructed: does nothing (no functions from source text).
BUILTIN_ROUTINE(F_JS_Function_constructor);
// "function <script name>() {}", or "function <routine address>() {}" for a native function. A
// self of another class than "Function" raises TypeError "NoMessage".
BUILTIN_ROUTINE(JS_Function_prototype_toString);
// call(this, arguments...): runs the function with the chosen self (a primitive's wrapper object,
// an object, else the head of the scope chain) and the remaining arguments.
BUILTIN_ROUTINE(JS_Function_prototype_call);
// apply(this, array-like): as call, the arguments read as "0" .. "length - 1" of argument 2
// (undefined or null: none; another kind: TypeError).
BUILTIN_ROUTINE(JS_Function_prototype_apply);
// bind(this, arguments...): a new function object running the same code with the chosen self,
// the arguments after the self kept in "[[BoundArgs]]", throwing "caller" and "arguments".
BUILTIN_ROUTINE(JS_Function_prototype_bind);
