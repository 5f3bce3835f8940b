/*
 * Implements script arrays as ordinary objects whose elements sit in a separate store object,
 * where m_slotCount is the length and m_slotCapacity the room. Constructors and literals build the
 * array first and then fill the store. Later writes by index or by name meet in SetArrayEntry,
 * which grows the slots through JS_ArrayResizeSlots. Names that are not usable element indices
 * fall through to the generic property routines. Code that changes the capacity must set the
 * length itself, and the length must not pass the capacity.
 */
#include "Files/Javascript/JS_Array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Platform/MemoryManager.h"

QXObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr int kLiteralCapacity = 8;

void SetObject(RValue* value, QXObjectBase* object, uint32_t flags)
{
    value->pObj = object;
    value->flags = flags;
    value->kind = VALUE_OBJECT;
}

// The class is compared by its text, so the pointer in m_class need not be the literal assigned in
// this file.
bool IsArrayObject(const QXObjectBase* object)
{
    return object && object->m_class && std::strcmp(object->m_class, "Array") == 0;
}

// The element index an element name addresses, or -1 for a name that is no element name or
// lies beyond the 32-bit signed range.
int64_t ElementIndex(const char* name)
{
    int64_t number;
    // "2147483647" is still an element, while "2147483648" yields -1 and sends the caller to the
    // ordinary property path.
    if (!JS_IsElementName(name, &number) || number > INT32_MAX) return -1;
    return number;
}
} // namespace

bool JS_ArrayResizeSlots(QXObjectBase* store, uint32_t count, uint32_t fillKind)
{
    if (count > uint32_t(ARRAY_MAX_LENGTH))
    {
        MemoryManager::ReportFailure(uint64_t(count) * sizeof(RValue));
        return false;
    }
    // The heap never shrinks a block, so a smaller slot array is a new block.
    auto* slots = static_cast<RValue*>(
        MemoryManager::Alloc(uint64_t(count) * sizeof(RValue), __FILE__, __LINE__, false));
    // Both refusals return before the store is touched, so a caller that gets false still has its
    // old slots and capacity.
    if (!slots) return false;
    // From capacity 8 to count 5, slots 0 to 4 are kept and 5 to 7 released; from 8 to 12, all
    // eight are kept and slots 8 to 11 take fillKind.
    const uint32_t kept = std::min(count, store->m_slotCapacity);
    for (uint32_t i = kept; i < store->m_slotCapacity; ++i)
        FREE_RValue(&store->m_slots[i]);
    // The kept values move as raw bytes, so their references pass to the new block without being
    // counted again. That is why the old block is later freed as plain memory, without FREE_RValue
    // on those slots.
    if (kept) std::memcpy(static_cast<void*>(slots), store->m_slots, size_t(kept) * sizeof(RValue));
    for (uint32_t i = kept; i < count; ++i)
    {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = fillKind;
    }
    MemoryManager::Free(store->m_slots);
    store->m_slots = slots;
    store->m_slotCapacity = count;
    return true;
}

QXObjectBase* JS_ArrayElementStore(QXObjectBase* object)
{
    if (!IsArrayObject(object)) return nullptr;
    RValue* entry = JS_OwnEntry(object, JS_ENTRY_ELEMENTS, false);
    if (!entry || KIND_RValue(entry) != VALUE_OBJECT) return nullptr;
    return entry->pObj;
}

void F_JSNewArray_NoArguments(RValue* result, CInstance*, CInstance*, int capacity)
{
    QXObjectBase* array = JS_NewPlainObject();
    // SetObject overwrites the value without releasing it, so the old content has to go first.
    FREE_RValue(result);
    SetObject(result, array, 0);
    ContextStackScope context(array);
    array->m_prototype = JS_Standard_Builtin_Array_Prototype;
    // The prototype is assigned straight to a field, so the collector is told of the link by hand.
    // Before the built-in objects are set up the prototype is null and there is nothing to report.
    if (array->m_prototype && g_fGarbageCollection) DeterminePotentialRoot(array, array->m_prototype);
    array->m_class = "Array";
    // These two hooks make property access by name reach the element store instead of the object's
    // own entries.
    array->m_getOwnProperty = JS_Array_GetOwnProperty;
    array->m_defineOwnProperty = JS_Array_DefineOwnProperty;
    array->Add("length", JS_SetupProperty(F_JS_Array_getLength, F_JS_Array_setLength), kHidden);

    QXObjectBase* holder = JS_NewPlainObject();
    JS_SetEntryObject(array, JS_ENTRY_PROTOTYPE_HOLDER, holder, 0);
    holder->Add("constructor", array, kHidden);

    // A negative capacity counts as 0 and a huge one is cut to ARRAY_MAX_LENGTH, so a caller can
    // get fewer slots than it asked for and has to check before filling them.
    const uint32_t slots = capacity > 0 ? uint32_t(std::min(capacity, ARRAY_MAX_LENGTH)) : 0;
    QXObjectBase* store = QXObjectBase::Alloc(slots, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    // Room is not length: the slots exist, but the array is empty until a caller raises this
    // count.
    store->m_slotCount = 0;
    JS_SetEntryObject(array, JS_ENTRY_ELEMENTS, store, 0);
}

BUILTIN_ROUTINE(F_JSNewArray)
{
    if (argc < 0 || !args) argc = 0;
    // Three arguments give 8 slots and length 3, so five more elements fit before the store must
    // grow; twenty arguments give exactly 20 slots.
    F_JSNewArray_NoArguments(&result, self, other, std::max(argc, kLiteralCapacity));
    QXObjectBase* store = JS_ArrayElementStore(result.pObj);
    if (!store || !store->m_slots || store->m_slotCapacity < uint32_t(argc)) return; // the heap refused
    ContextStackScope context(store);
    store->m_slotCount = uint32_t(argc);
    for (int i = 0; i < argc; ++i)
    {
        RValue* element = &store->m_slots[i];
        FREE_RValue(element);
        COPY_RValue(element, &args[i]);
        element->flags = kAll;
    }
}

BUILTIN_ROUTINE(F_NewKSCArray)
{
    if (argc < 0 || !args) argc = 0;
    FREE_RValue(&result);
    result.pArray = ARRAY_RefAlloc();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    ContextStackScope context(AsObject(self));
    for (int i = 0; i < argc; ++i)
        SET_RValue_Array(&result, &args[i], i);
}

BUILTIN_ROUTINE(F_JSArrayCall)
{
    if (argc < 0 || !args) argc = 0;
    if (argc == 1)
    {
        const uint32_t kind = KIND_RValue(&args[0]);
        // -1 marks a number that is no valid length; the numeric kinds share the one range check
        // below.
        double count = -1;
        if (kind == VALUE_REAL)
        {
            count = args[0].val;
            // The range test is negated so that NaN, for which both comparisons are false, is
            // rejected too. 3.5 passes the range but fails the floor test.
            if (!(count >= 0 && count <= 4294967295.0) || count != std::floor(count)) count = -1;
        }
        else if (kind == VALUE_INT32 || kind == VALUE_INT64)
        {
            // Negative integers turn into huge unsigned ones: an int32 of -1 is widened to 64 bits
            // and reads as 2^64 - 1, so the single upper limit rejects it.
            const uint64_t wide =
                kind == VALUE_INT32 ? uint64_t(int64_t(args[0].v32)) : uint64_t(args[0].v64);
            count = wide > 4294967295ull ? -1 : double(wide);
        }
        if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64)
        {
            if (count < 0)
            {
                JSThrowRangeError("NoMessage");
                return;
            }
            // Room for the count and that many holes; a count the heap cannot hold leaves the
            // array empty (the heap reports the failure).
            const uint32_t length = uint32_t(count);
            F_JSNewArray_NoArguments(&result, self, other, 0);
            QXObjectBase* store = JS_ArrayElementStore(result.pObj);
            // A length of 0 skips the resize, which needs a count above 0. The length is raised
            // only once the slots exist, and the default fill kind makes each of them a hole.
            if (length > 0 && JS_ArrayResizeSlots(store, length)) store->m_slotCount = length;
            return;
        }
        // A single argument that is no number is an element, not a length, so the string "3" gives
        // an array of one string.
        F_JSNewArray_NoArguments(&result, self, other, 1);
        QXObjectBase* store = JS_ArrayElementStore(result.pObj);
        ContextStackScope context(store);
        store->m_slotCount = 1;
        COPY_RValue(&store->m_slots[0], &args[0]);
        return;
    }
    F_JSNewArray_NoArguments(&result, self, other, argc);
    QXObjectBase* store = JS_ArrayElementStore(result.pObj);
    if (!store->m_slots && argc > 0) return; // the heap refused
    ContextStackScope context(store);
    store->m_slotCount = uint32_t(argc);
    for (int i = 0; i < argc; ++i)
    {
        COPY_RValue(&store->m_slots[i], &args[i]);
        // Constructor elements get the same attributes as those SetArrayEntry writes, while
        // F_JSNewArray makes its elements enumerable as well.
        store->m_slots[i].flags = kHidden;
    }
}

bool SetArrayEntry(QXObjectBase* store, int32_t index, const RValue* value)
{
    if (index < 0) return false;
    ContextStackScope context(store);
    const uint32_t at = uint32_t(index);
    if (at >= store->m_slotCapacity)
    {
        // Growing by half keeps repeated appends from moving the slots each time. From capacity 8,
        // index 8 gives max(12, 9) = 12 and index 20 gives max(12, 21) = 21; from capacity 0,
        // index 0 gives 1. The sum is done in 64 bits so it cannot wrap before the limit check.
        const uint64_t grown = std::max<uint64_t>(uint64_t(store->m_slotCapacity) * 3 / 2, uint64_t(at) + 1);
        if (grown > uint64_t(ARRAY_MAX_LENGTH))
        {
            MemoryManager::ReportFailure(grown * sizeof(RValue));
            return false;
        }
        if (!JS_ArrayResizeSlots(store, uint32_t(grown))) return false;
    }
    if (at >= store->m_slotCount)
    {
        // Writing index 5 at length 2 turns unset slots 2 to 4 into undefined and makes the length
        // 6. Holes below the old length stay holes.
        for (uint32_t i = store->m_slotCount; i < at; ++i)
            if (KIND_RValue(&store->m_slots[i]) == VALUE_UNSET) SetUndefined(&store->m_slots[i]);
        store->m_slotCount = at + 1;
    }
    // Copy before releasing: the value may live in the slot it replaces.
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, value);
    RValue* slot = &store->m_slots[at];
    // The plain assignment that follows hands the copy's reference to the slot, so the copy is not
    // released afterwards.
    FREE_RValue(slot);
    *slot = copy;
    slot->flags = kHidden;
    return true;
}

bool JSArrayGet(const RValue* object, const RValue* key, RValue* result)
{
    if (KIND_RValue(object) != VALUE_OBJECT || !object->pObj) return false;
    QXObjectBase* target = object->pObj;
    if (!IsArrayObject(target))
    {
        // Objects other than Arrays are read by string key only; a failed lookup returns false
        // before the result is touched.
        const char* name = KIND_RValue(key) == VALUE_STRING ? RValue_Text(key) : nullptr;
        if (!name || !target->HasValue(name)) return false;
        RValue* found = target->FindValue(name);
        if (!found) return false;
        FREE_RValue(result);
        COPY_RValue(result, found);
        return true;
    }
    QXObjectBase* store = JS_ArrayElementStore(target);
    if (KIND_RValue(key) == VALUE_UNDEFINED || !store)
    {
        FREE_RValue(result);
        return true;
    }
    // The index is taken before the result is released, so a key stored in the result is still
    // intact when it is read.
    const int32_t index = QXGetInt32(key, 0);
    FREE_RValue(result);
    // An index outside the elements is a successful read: index 5 at length 3 returns true with
    // the released result.
    if (index < 0 || uint32_t(index) >= store->m_slotCount) return true;
    COPY_RValue(result, &store->m_slots[index]);
    return true;
}

bool JSArrayPut(const RValue* object, const RValue* key, const RValue* value)
{
    if (KIND_RValue(object) != VALUE_OBJECT || !object->pObj) return false;
    QXObjectBase* target = object->pObj;
    if (IsArrayObject(target) && KIND_RValue(key) == VALUE_REAL)
    {
        const double number = key->val;
        QXObjectBase* store = JS_ArrayElementStore(target);
        // 2.0 addresses element 2; 2.5, -1 and NaN fail the test and leave the store alone. The
        // upper bound keeps the cast to int32_t in range.
        if (store && number >= 0 && number <= 2147483647.0 && number == std::floor(number))
        {
            SetArrayEntry(store, int32_t(number), value);
            return true;
        }
    }
    if (KIND_RValue(key) == VALUE_STRING && RValue_Text(key)) target->Add(RValue_Text(key), *value, 0);
    return false;
}

void JS_Array_GetOwnProperty(QXObjectBase* object, RValue* result, const char* name)
{
    const int64_t index = ElementIndex(name);
    // An element name past the 32-bit range is stored as an ordinary property, so it is read
    // as one too.
    if (index < 0)
    {
        JS_DefaultGetOwnProperty(object, result, name);
        return;
    }
    // A view, as every get-own result: the slot itself, undefined outside the elements.
    QXObjectBase* store = JS_ArrayElementStore(object);
    // A hole inside the length is passed on as unset, which a caller can tell from the undefined
    // given beyond the length.
    if (!store || uint64_t(index) >= store->m_slotCount)
    {
        SetUndefined(result);
        return;
    }
    *result = store->m_slots[index];
}

int JS_Array_DefineOwnProperty(QXObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject)
{
    const int64_t index = ElementIndex(name);
    QXObjectBase* store = index >= 0 ? JS_ArrayElementStore(object) : nullptr;
    // The store is null both for a name that is no usable index and for an object without
    // elements, so one test sends both to the generic routine.
    if (!store) return JS_DefineOwnProperty_Internal(object, name, descriptor, throwOnReject);
    // A descriptor of attributes alone carries no value: it keeps the element that is there.
    if (KIND_RValue(descriptor) == VALUE_UNSET)
    {
        if (uint64_t(index) < store->m_slotCount && KIND_RValue(&store->m_slots[index]) != VALUE_UNSET)
            return JS_DEFINE_DONE;
        // A hole or an index past the end becomes a real element: at length 2, defining "4"
        // without a value stores undefined there and makes the length 5.
        const RValue undefinedValue{{0}, 0, VALUE_UNDEFINED};
        SetArrayEntry(store, int32_t(index), &undefinedValue);
        return JS_DEFINE_DONE;
    }
    SetArrayEntry(store, int32_t(index), descriptor);
    return JS_DEFINE_DONE;
}

void JS_Array_Put(QXObjectBase* object, RValue* value, const char* name)
{
    int64_t number;
    if (JS_IsElementName(name, &number))
    {
        // The number as atol reads it: digits only, so never negative; saturated beyond.
        QXObjectBase* store = number <= INT32_MAX ? JS_ArrayElementStore(object) : nullptr;
        if (store)
        {
            SetArrayEntry(store, int32_t(number), value);
            return;
        }
    }
    // A number beyond the signed 32-bit range also arrives here; ElementIndex turns it down again
    // in the Array's define routine, so it ends as an ordinary property.
    JS_DefineOwnProperty(object, name, value, false);
}

BUILTIN_ROUTINE(F_JS_Array_getLength)
{
    QXObjectBase* store = JS_ArrayElementStore(AsObject(self));
    ReplaceReal(&result, store ? double(store->m_slotCount) : 0.0);
}

BUILTIN_ROUTINE(F_JS_Array_setLength)
{
    QXObjectBase* store = JS_ArrayElementStore(AsObject(self));
    if (!store || argc < 1 || !args) return;
    const uint32_t n = QXGetUint32(args, 0);
    // Zero has its own branch because JS_ArrayResizeSlots needs a count above 0. The loop runs
    // over the capacity, not the length, so that no slot is dropped with its value unreleased.
    if (n == 0)
    {
        for (uint32_t i = 0; i < store->m_slotCapacity; ++i)
            FREE_RValue(&store->m_slots[i]);
        MemoryManager::Free(store->m_slots);
        store->m_slots = nullptr;
        // With the capacity at 0 as well, the next SetArrayEntry allocates afresh instead of
        // writing through the null slot pointer.
        store->m_slotCapacity = 0;
    }
    // Slots between the old length and the old capacity keep what they held: holes.
    else if (n != store->m_slotCapacity && !JS_ArrayResizeSlots(store, n, VALUE_UNDEFINED))
        return;
    // With capacity 8 and length 3, setting 10 leaves slots 3 to 7 as they were and adds undefined
    // in 8 and 9; setting 8 changes only this count. A refused resize has returned already, so the
    // old length still matches the old slots.
    store->m_slotCount = n;
}

BUILTIN_ROUTINE(F_JS_Array_isArray)
{
    const bool isArray =
        argc >= 1 && args && KIND_RValue(&args[0]) == VALUE_OBJECT && IsArrayObject(args[0].pObj);
    ReplaceBool(&result, isArray);
}
