#pragma once
// Script arrays: reference-counted, growable vectors of values with copy-on-write. Assigning
// an array value shares the array; the first write through a holder whose owner token differs
// copies it (unless that holder is the only one). The array is a collected object (type 5): the
// count only decides when to copy, the collector decides when to free. Main thread only, except
// ThreadFree with a context, which the collector thread runs on arrays already unregistered.
//
// Property objects (type 4) let a value stand for a getter and a setter: element reads and
// writes that meet one call it instead of copying.
#include <cstdint>

#include "Files/Code/Hold.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/ObjectBase.h"

// The index that means "no index": the whole value.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
// Array flags.
constexpr uint32_t ARRAY_FLAG_IMMUTABLE = 1;
// The most elements an array may hold (2 GiB of items); growing past it fails as an allocation.
constexpr int32_t ARRAY_MAX_LENGTH = 1 << 27;

struct RefDynamicArrayOfRValue : public QXObjectBase
{
    int32_t m_refCount = 1;    // values that refer to the array
    uint32_t m_arrayFlags = 0; // ARRAY_FLAG_IMMUTABLE
    RValue* m_Array = nullptr; // length values on the engine heap, or null
    int64_t m_Owner = 0;       // copy-on-write owner token; 0 = none
    uint32_t m_visited = 0;    // set while the text form is inside this array
    int32_t length = 0;
    uint64_t m_referenceKey = 0; // of element references into the current storage; 0 none

    // An empty array, reference count 1, no owner, registered in generation 0.
    RefDynamicArrayOfRValue();
    // Releases every element and frees the items.
    ~RefDynamicArrayOfRValue() override;

    // The base marking; a newly marked array pends its elements.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Releases the variables and deletes the array.
    void Free(bool keepSmallHash) override;
    // With a context (collector thread) strings and arrays are left to the main thread, owned
    // pointers deleted, the rest made undefined, and the array itself queued for deletion;
    // without one everything is released and the array deleted.
    void ThreadFree(bool keepSmallHash, GCContext* context) override;
};

// The owner token of the code now running (compiled functions set it to their self); 0 at start.
extern int64_t g_CurrentArrayOwner;
// The container the write barrier charges an array made by an element read to (null: g_pGlobal).
extern QXObjectBase* g_pGetRValueContainer;
// The last out-of-range access, for the error that variable access reports.
extern bool g_fIndexOutOfRange;
extern int32_t g_nIndexOutOfRange1;
extern int32_t g_nIndexOutOfRange2;
extern int32_t g_nMaxIndexRange1;
extern int32_t g_nMaxIndexRange2;

// Counting and access, all on a non-null array. The counts free nothing.
inline int32_t Array_GetRef(const RefDynamicArrayOfRValue* array)
{
    return array->m_refCount;
}
inline int32_t Array_IncRef(RefDynamicArrayOfRValue* array)
{
    return ++array->m_refCount;
}
inline int32_t Array_DecRef(RefDynamicArrayOfRValue* array)
{
    return --array->m_refCount;
}
// Claims an array without owner for g_CurrentArrayOwner.
inline void Array_SetOwner(RefDynamicArrayOfRValue* array)
{
    if (array->m_Owner == 0) array->m_Owner = g_CurrentArrayOwner;
}
inline int64_t Array_GetOwner(const RefDynamicArrayOfRValue* array)
{
    return array->m_Owner;
}
inline int32_t Array_GetLength(const RefDynamicArrayOfRValue* array)
{
    return array->length;
}
// Element `index`, unchecked.
inline RValue* Array_GetEntry(RefDynamicArrayOfRValue* array, int32_t index)
{
    return &array->m_Array[index];
}
// The items of `array` (null when it has none) for the running built-in, which holds the array
// until it returns: script code the built-in runs meanwhile (an element's "valueOf") may change
// the elements' values but not move or free the storage (Array_SetLength and Array_Resize refuse).
inline const RValue* Array_HeldItems(const RefDynamicArrayOfRValue* array)
{
    Hold_Take(array);
    return array->m_Array;
}
// A new empty array: reference count 1, owner 0. The collector owns it.
RefDynamicArrayOfRValue* ARRAY_RefAlloc();
// Sets the length to `newLength` (only ever grows; new elements are the real 0). A length
// past ARRAY_MAX_LENGTH goes through the heap's failure handler (which may throw) and gives
// false with the array unchanged. Growth into new storage ends the array's element references.
// Growing an array a built-in holds (Array_HeldItems) from script code it runs is refused: the
// error "<row>: the array is in use by <holder>", and false.
bool Array_SetLength(RefDynamicArrayOfRValue* array, int64_t newLength);

// A new array for `owner` holding copies of the elements (nested arrays shared); the source
// loses one reference. Null for null.
RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* array, int64_t owner);
// Copies a value into `dest` (old content already released), an array as a fresh copy that
// takes over the source value's reference: the source must not be released afterwards.
void DEEP_COPY_RValue(RValue* dest, RValue* source);

// Element reads and writes. `index` ARRAY_INDEX_NONE means the whole value.
// Reads `value` (or element `index` of the array it holds) into `result`. With `prepare` the
// value becomes an array when indexed and the result a VALUE_PTR to the element (which becomes
// an array when it is not one); with `prepare` and `writable` the array grows to the index and
// is copied when another owner holds it. False, with the real 0 in `result` and the access in
// the out-of-range record, when the index is out of range.
bool GET_RValue(RValue* result, RValue* value, int32_t index, bool prepare, bool writable);
// Stores `value` into `target`, or into element `index` of the array `target` holds (made an
// array when it is not one; copied first when another owner shares it).
void SET_RValue(RValue* target, RValue* value, int32_t index);
// Stores `value` into element `index` of the array value `arrayValue`, growing it.
void SET_RValue_Array(RValue* arrayValue, RValue* value, int32_t index);
// Element `index` for writing: the value becomes an array when it is not one, a shared array
// is copied, the array grows. Null for a negative index or a failed growth.
RValue* ARRAY_LVAL_RValue(RValue* value, int32_t index);
// Element `index` for reading, or null (not an array, out of range).
RValue* ARRAY_RVAL_RValue(RValue* value, int32_t index);

// Element references: the pointer values that array access with prepare makes, each naming one
// element of one array. The payload is not an address: it carries a slot of the runtime's
// reference table, the slot's generation and the index (bit 63 set, so no address a library or a
// buffer hands out is one). The slot names the array while its storage stays where it was; growth
// into new storage, a resize that moves or frees it, and the array's death end the slot's
// generation, and a slot is never handed out again once its generations run out, so a reference
// never names another array or a later storage, whatever block the heap reuses.
// For a fresh `result` (old content released): a pointer value to element `index` (below the
// length) of `array`. When every slot is taken (four million arrays with references at once) it
// raises "Too many arrays hold element references" and leaves `result` the real 0.
void Array_MakeElementReference(RValue* result, RefDynamicArrayOfRValue* array, int32_t index);
// The gate: the element a pointer value refers to, or null when it is no element reference or a
// dead one (its array freed, its storage moved, or the element past the length). O(1). The
// element belongs to its array: valid until the array next changes.
RValue* Array_ReferencedElement(const RValue& value);
// The array's references die (the array is freed or dead, or its storage moved). Main thread.
void Array_ForgetElementReferences(RefDynamicArrayOfRValue* array);
// Sets the element count to `length` (0 or more): the elements from `length` on are released and
// the storage shrinks (freed at 0), or the array grows with real 0 as Array_SetLength does. A
// change of length is refused, as for Array_SetLength, while a built-in that runs script code
// holds the array.
void Array_Resize(RefDynamicArrayOfRValue* array, int32_t length);

// Property objects: a value that stands for a getter and a setter of its owner (the sequence
// model's script-visible properties). The owner and the routines are fields of the object, not
// variables: scripts reach a property object's variables (by raw id, by name, through the object
// model), so nothing the runtime calls or follows lives there. While a value holds the property
// object it keeps its owner alive, so a property read out of its owner and kept still calls its
// routines on a live owner. Main thread only, but for ThreadFree.
class QXPropertyObject final : public QXObjectBase
{
public:
    // Registered in generation 0, type 4, class "Property", the standard object prototype.
    QXPropertyObject(QXObjectBase* context, QXMethodRoutine getter, QXMethodRoutine setter);
    // Marks the owner too.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Both delete the object.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;

    QXObjectBase* const m_context;  // the owner the routines run on, as self and other
    const QXMethodRoutine m_getter; // null: a read raises "Unable to get property"
    const QXMethodRoutine m_setter; // null: a write raises "Unable to set property"
};
// A new property object of `context` (not null) with the given routines; null (after the error
// "Unable to create property with NULL context") without a context.
QXObjectBase* CreateProperty(QXObjectBase* context, QXMethodRoutine getter, QXMethodRoutine setter);
// For a fresh value (old content not released): an object value holding a new property object.
void RValue_AssignProperty(RValue* value, QXObjectBase* context, QXMethodRoutine getter,
                           QXMethodRoutine setter);
// True when the whole kind word is VALUE_OBJECT and the object is a property object.
bool RValue_IsProperty(const RValue* value);
// Reads `value` into `result` (released first), calling the getter of a property object with
// the index as an int64 argument.
void GET_RValue_Property(RValue* result, RValue* value, int32_t index);
// Writes `value` into `target` (released first), calling the setter of a property object with
// the value and the index as an int64.
void SET_RValue_Property(RValue* target, RValue* value, int32_t index);
