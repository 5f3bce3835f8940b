#pragma once
// The construct routine of plain objects.

#include "Files/Code/Function.h"
class CInstance;
struct RValue;

// Releases `result` and makes it an object value holding a new plain object: the standard Object
// prototype, class "Object", extensible, the default property routines. Self, other and the
// arguments are not used. Shaped as a built-in so that function objects can carry it.
BUILTIN_ROUTINE(JS_StandardBuiltInObjectConstructor);
