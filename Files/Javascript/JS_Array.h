#pragma once
// Array objects of the object model: a plain object of class "Array" whose elements live in an
// element store (entry 1: an object base with a slot array, its slot count the length, a hole
// an unset slot), the operations on that store every Array built-in uses, the "length"
// accessor, the Array constructor and the two array literals of compiled code. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
class QXObjectBase;

// The prototype of Array objects; null until the built-in objects are set up.
extern QXObjectBase* JS_Standard_Builtin_Array_Prototype;

// Makes `result` (old content released) a new, empty Array object with room for `capacity`
// elements: class "Array", prototype JS_Standard_Builtin_Array_Prototype, the Array get-own and
// define-own routines, "length" an accessor of the length getter and setter (flags 6), entry 0 a
// plain object whose "constructor" is the array (flags 6), entry 1 the element store (capacity
// unset slots, length 0). The collector owns it.
void F_JSNewArray_NoArguments(RValue* result, CInstance* self, CInstance* other, int capacity);
// "@@NewArray@@"(elements...): an Array object of the arguments, room for max(argc, 8) elements,
// each element a counted copy with attributes 7 (enumerable, configurable, writable).
BUILTIN_ROUTINE(F_JSNewArray);
// "@@NewKSCArray@@"(elements...): an engine array value (reference count 1) of the arguments,
// stored in order with self on the context stack.
BUILTIN_ROUTINE(F_NewKSCArray);
// The Array constructor, called or constructed: one number gives that many holes (a negative,
// fractional, NaN or over-2^32 - 1 count raises RangeError "NoMessage"), one other value an
// array holding it, any other count an array of the arguments (attributes 6).
BUILTIN_ROUTINE(F_JSArrayCall);

// The element store of an object of class "Array" (its entry 1 holding an object), else null.
QXObjectBase* JS_ArrayElementStore(QXObjectBase* object);
// Writes element `index` (0 or more) of `store`: the slot array grows to
// max(capacity * 3 / 2, index + 1), holes between the old length and the index become undefined,
// the length covers the index, and the slot receives a counted copy of `value` with attributes 6
// (the old value released). False, with the store unchanged, when the slots cannot be grown.
bool SetArrayEntry(QXObjectBase* store, int32_t index, const RValue* value);
// Resizes the store's slot array to exactly `count` slots (more than 0), keeping the first
// min(count, capacity) slots and releasing the rest; added slots take the kind `fillKind` (holes
// by default). The length is not changed. False, the store unchanged, when the heap refuses.
bool JS_ArrayResizeSlots(QXObjectBase* store, uint32_t count, uint32_t fillKind = VALUE_UNSET);
// Reads one element into `result` (old content released, a counted copy written): false when
// `object` is no object value. For an Array, an undefined key or an index outside the elements
// gives undefined and a hole gives unset; any other object reads the own property named by the
// key's text.
bool JSArrayGet(const RValue* object, const RValue* key, RValue* result);
// Writes one element: an Array and a whole real key from 0 to 2^31 - 1 store through
// SetArrayEntry (true); otherwise a string key adds an own property with attributes 0 (false).
// False, writing nothing, when `object` is no object value.
bool JSArrayPut(const RValue* object, const RValue* key, const RValue* value);

// The property routines of Array objects. Element names ("0", "007", also "") within the 32-bit
// signed range address the store; larger ones are ordinary properties.
void JS_Array_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name);
int JS_Array_DefineOwnProperty(QXObjectBase* object, const char* name, RValue* descriptor,
                               bool throwOnReject);
// The write of an Array's property by name: element names store through SetArrayEntry, any other
// name is defined through the object's define-own routine without throwing.
void JS_Array_Put(QXObjectBase* object, RValue* value, const char* name);

// The "length" getter (a real: the store's length, 0 for a non-Array) and setter (argument 1 as
// an unsigned 32-bit count; the slot array is trimmed or grown to exactly that many slots).
BUILTIN_ROUTINE(F_JS_Array_getLength);
BUILTIN_ROUTINE(F_JS_Array_setLength);
// Array.isArray(value): true for an object value of class "Array".
BUILTIN_ROUTINE(F_JS_Array_isArray);
