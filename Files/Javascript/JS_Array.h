#pragma once
// Array objects of the object model: a plain object of class "Array" whose elements live in an
// element store (entry 1: an object base with a slot array, its slot count the length), and the
// two array literals of compiled code. Main thread only.
#include "Files/Code/RValue.h"

class CInstance;
class QXObjectBase;

// The prototype of Array objects; null until the built-in objects are set up.
extern QXObjectBase* JS_Standard_Builtin_Array_Prototype;

// Makes `result` (old content released) a new, empty Array object with room for `capacity`
// elements: class "Array", prototype JS_Standard_Builtin_Array_Prototype, entry 0 a plain object
// whose "constructor" is the array (flags 6), entry 1 the element store (capacity unset slots,
// length 0). The collector owns it.
void F_JSNewArray_NoArguments(RValue* result, CInstance* self, CInstance* other, int capacity);
// "@@NewArray@@"(elements...): an Array object of the arguments, room for max(argc, 8) elements,
// each element a counted copy with attributes 7 (enumerable, configurable, writable).
void F_JSNewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@NewKSCArray@@"(elements...): an engine array value (reference count 1) of the arguments,
// stored in order with self on the context stack.
void F_NewKSCArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
