#pragma once
// Properties of script objects: attributes, the three property routines an object carries
// (get-own, delete, define-own) with their default and indexed forms, the generic operations
// built on them (read with getters, write with setters, can-put, presence, delete, define),
// accessor calls and property descriptors. Main thread only.
//
// A property name is a text turned into a variable id through the global name table; the id
// keys the object's property hash (or indexes its slot array). A property is one value whose
// flags hold its attributes; an entry whose kind is unset counts as absent everywhere.
// An accessor property is an object value whose object is an accessor (type 2): entry 0 the
// getter, entry 1 the setter, each unset or a function object held with kind VALUE_ACCESSOR.
// A descriptor is one value: a data value, an object value holding an accessor, or unset
// (generic), with the attribute bits in its flags.
#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Exceptions.h"

// Answers of define-own routines.
constexpr int JS_DEFINE_REJECTED = 0;
constexpr int JS_DEFINE_DONE = 1;
constexpr int JS_DEFINE_REJECTED_THROW = 2; // the caller raises TypeError "NoMessage"

// Entries with fixed uses: the prototype-holder of functions, Array and error objects, and the
// element store of indexed ("Array", "Arguments") objects.
constexpr int JS_ENTRY_PROTOTYPE_HOLDER = 0;
constexpr int JS_ENTRY_ELEMENTS = 1;
// Entries of an accessor object.
constexpr int JS_ACCESSOR_GETTER = 0;
constexpr int JS_ACCESSOR_SETTER = 1;

// Default routines of ordinary objects.
// A view of the own hash entry for `name` (no reference taken), or unset.
void JS_DefaultGetOwnProperty(QXObjectBase* object, RValue* result, const char* name);
// Deletes a configurable own property (or an element of an indexed object); `result` becomes a
// bool. A non-configurable one gives false, raising a TypeError first when `strict`.
void JS_DeleteProperty(QXObjectBase* object, RValue* result, const char* name, bool strict);
// [[DefineOwnProperty]]: answers JS_DEFINE_DONE, JS_DEFINE_REJECTED or, when `throwOnReject`,
// JS_DEFINE_REJECTED_THROW. Raises nothing itself.
int JS_DefineOwnProperty_Internal(QXObjectBase* object, const char* name, RValue* descriptor,
                                  bool throwOnReject);

// Routines of Arguments objects. Elements live in the element store (entry 1).
void JS_Argument_Get(QXObjectBase* object, RValue* result, const char* name);
void JS_Argument_Put(QXObjectBase* object, RValue* value, const char* name);

// True for a name made only of ASCII digits (the empty name included); `*number` gets its value
// (saturated at INT64_MAX).
bool JS_IsElementName(const char* name, int64_t* number);

// The object's routines: the first found on it or up its prototype chain, or null.
GetOwnPropertyFn JS_FindGetOwnRoutine(QXObjectBase* object);

// Generic operations. Results are views unless said otherwise.
// The object's own property, or unset.
void JS_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name);
// The first level of the prototype chain that has the property answers; unset when none.
void JS_GetProperty(QXObjectBase* object, RValue* result, const char* name);
// True when some level has the property (one holding undefined counts).
bool JS_HasProperty(QXObjectBase* object, const char* name);
// [[Get]]: a data property gives its view; an accessor calls its getter with `object` as self
// and `result` receives what the getter returns (undefined without a getter).
void F_JS_Object_Get(QXObjectBase* object, RValue* result, const char* name);
// As F_JS_Object_Get; `*owned` tells whether `result` holds references the caller must release.
void JS_Object_GetOwned(QXObjectBase* object, RValue* result, const char* name, bool* owned);
// [[Get]] held for one scope: `v` is the view of a data property, or the value a getter
// returned, which the read owns and releases when it leaves scope.
struct JS_PropertyRead
{
    RValue v;
    bool owned = false;
    JS_PropertyRead(QXObjectBase* object, const char* name);
    ~JS_PropertyRead();
    JS_PropertyRead(const JS_PropertyRead&) = delete;
    JS_PropertyRead& operator=(const JS_PropertyRead&) = delete;
};
// [[CanPut]].
bool JS_CanPut(QXObjectBase* object, const char* name);
// [[Put]]: through a setter found on the chain, or defined on the object. A rejected write is
// silent; only a failed can-put with `throwOnReject` raises TypeError "NoMessage".
void JS_Object_Put(QXObjectBase* object, RValue* value, const char* name, bool throwOnReject);
// Tests a delete without removing anything: true for absent, undefined or configurable.
bool JS_Object_Delete(QXObjectBase* object, const char* name, bool throwOnReject);
// Calls the object's define-own routine (or the default).
int JS_DefineOwnProperty(QXObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject);
// As above with the name taken from a string value (any other kind names the empty text).
int JS_DefineOwnPropertyRV(QXObjectBase* object, const RValue* name, RValue* descriptor, bool throwOnReject);

// Accessor calls with `self` as self. Get: getter unset or not a function gives undefined.
void Call_Accessor_Get(QXObjectBase* self, RValue* result, const RValue* accessor);
// Set: calls the setter with `value` when there is one; its result is discarded.
void Call_Accessor_Set(QXObjectBase* self, RValue* value, const RValue* accessor);

// Descriptors.
// ToPropertyDescriptor: 0 with `descriptor` filled (the caller releases it), or 1 when the
// value cannot be a descriptor (the caller raises TypeError "NoMessage"; `descriptor` unset).
int F_JS_ToPropertyDescriptor(RValue* descriptor, const RValue* object);
// FromPropertyDescriptor: undefined for unset or undefined, else a new plain object with the
// descriptor's fields. `result`'s old content is released.
void F_JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor);
bool JS_IsDataDescriptor(const RValue* descriptor);
bool JS_IsAccessorDescriptor(const RValue* descriptor);
bool JS_IsGenericDescriptor(const RValue* descriptor);
// SameValue: equal kinds and equal values (NaN is the same as NaN; texts by content; objects by
// identity; undefined and null always; bools, arrays, pointers and other kinds never).
bool JS_SameValue(const RValue* x, const RValue* y);

// A new accessor object (type 2, no slot array, both entries unset).
QXObjectBase* JS_NewAccessor();
// True for an object value whose object is an accessor.
bool JS_IsAccessorValue(const RValue* value);
// Views made for calls and writes: an object value holding `object` (flags 0), and a real.
inline RValue JS_ObjectValue(QXObjectBase* object)
{
    RValue value;
    value.pObj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    return value;
}
inline RValue JS_RealValue(double number)
{
    RValue value;
    SetReal(&value, number);
    return value;
}
// A new plain object: instance-variable count, unset default kind, type 0, the standard Object
// prototype, class "Object", extensible, the default routines.
QXObjectBase* JS_NewPlainObject();

// Entries by variable id (the fixed entries above included).
// The object's own entry: its slot when the slot array holds the id, else its property hash cell
// (made with the default kind when `create`); null when absent and not made.
RValue* JS_OwnEntry(QXObjectBase* object, int32_t id, bool create);
// Own entry `id` (made when missing; its old value released) becomes an object value holding
// `child` (may be null) with `flags`, through the write barrier.
void JS_SetEntryObject(QXObjectBase* object, int32_t id, QXObjectBase* child, uint32_t flags);
