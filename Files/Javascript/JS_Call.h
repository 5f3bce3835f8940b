#pragma once
// Callables: the callable test and calls of script references (bound self, native routine,
// compiled function).
#include "Files/Code/RValue.h"

class QXObjectBase;
class CScriptRef;

// True for a script reference.
bool JS_IsCallable_Object(QXObjectBase* object);
// By kind: an object value holding a script reference is callable; real, string, undefined,
// int32, int64, null, bool and unset are not; any other kind raises
// "unhandled type for JS_IsCallable %d".
bool JS_IsCallable(const RValue* value);
// Calls the value with `self` (as self and other) when it holds a script reference and returns
// Call_ScriptRef's answer; otherwise returns 1 and does nothing. `result` may be null.
int Call_RValue(QXObjectBase* self, RValue* result, const RValue* value, int argc, RValue* args);
// Runs what the reference holds: with its bound self (when an object value) instead of `self`;
// a native routine, else a compiled function; nothing otherwise. The callee writes `result`
// (may be null: a scratch value is used and released). Returns 0.
int Call_ScriptRef(QXObjectBase* self, QXObjectBase* other, RValue* result, CScriptRef* reference, int argc,
                   RValue* args);
