#include "Files/Instance/Array.h"

#include <cstdlib>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC.h"
#include "Files/Javascript/JS_Properties.h"
#include "Platform/MemoryLog.h"
#include "Platform/MemoryManager.h"

int64_t g_CurrentArrayOwner = 0;
QXObjectBase* g_pGetRValueContainer = nullptr;
bool g_fIndexOutOfRange = false;
int32_t g_nIndexOutOfRange1 = 0;
int32_t g_nIndexOutOfRange2 = 0;
int32_t g_nMaxIndexRange1 = 0;
int32_t g_nMaxIndexRange2 = 0;

namespace
{
// An element reference's payload: bit 63, the slot, the slot's generation, then the index. The
// payload without its index is the key of the slot's references.
constexpr int kIndexBits = 27;
constexpr int kGenerationBits = 14;
constexpr int kSlotBits = 22;
constexpr int kSlotShift = kGenerationBits + kIndexBits;
static_assert(1 + kSlotBits + kSlotShift == 64, "the payload is 64 bits");
static_assert(int64_t(ARRAY_MAX_LENGTH) <= int64_t(1) << kIndexBits, "every index fits");
constexpr uint64_t kReferenceTag = uint64_t(1) << 63;
constexpr uint64_t kIndexMask = (uint64_t(1) << kIndexBits) - 1;
constexpr uint64_t kGenerationStep = uint64_t(1) << kIndexBits;
constexpr uint64_t kGenerationMask = ((uint64_t(1) << kGenerationBits) - 1) << kIndexBits;
constexpr uint32_t kMaxSlots = 1u << kSlotBits;

struct ReferenceSlot
{
    RefDynamicArrayOfRValue* array; // null while the slot is free or retired
    // In use: the key of the references made now. Free: the next generation's key without the
    // tag, with 1 + the next free slot in the index bits (0 ends the list). Retired: 0. Only a
    // slot in use carries the tag.
    uint64_t key;
};

// The slots in a block that only grows, with a list of the free ones. Plain data, so it is there
// before any array and after exit's destructors: an array freed at exit still forgets its slot.
struct ReferenceTable
{
    ReferenceSlot* slots;
    uint32_t count;
    uint32_t capacity;
    uint32_t firstFree; // 1 + a free slot; 0 when none
};
ReferenceTable g_references;

uint32_t SlotOf(uint64_t key)
{
    return uint32_t(key >> kSlotShift) & (kMaxSlots - 1);
}

// A slot for `array`'s current storage, recorded in the array: its key. When every slot is taken,
// raises "Too many arrays hold element references" and gives 0.
uint64_t TakeReferenceSlot(RefDynamicArrayOfRValue* array)
{
    ReferenceTable& table = g_references;
    uint64_t key;
    if (table.firstFree)
    {
        const uint64_t freeKey = table.slots[table.firstFree - 1].key;
        table.firstFree = uint32_t(freeKey & kIndexMask);
        key = (freeKey & ~kIndexMask) | kReferenceTag;
    }
    else
    {
        // The block doubles from 256 slots up to kMaxSlots.
        if (table.count == table.capacity && table.count < kMaxSlots)
        {
            const uint32_t capacity = table.capacity ? table.capacity * 2 : 256;
            if (auto* grown =
                    static_cast<ReferenceSlot*>(std::realloc(table.slots, capacity * sizeof(ReferenceSlot))))
            {
                table.slots = grown;
                table.capacity = capacity;
            }
        }
        if (table.count == table.capacity)
        {
            QXError("Too many arrays hold element references");
            return 0;
        }
        key = kReferenceTag | uint64_t(table.count++) << kSlotShift;
    }
    table.slots[SlotOf(key)] = {array, key};
    array->m_referenceKey = key;
    return key;
}

void SetElementReference(RValue* result, uint64_t key, int32_t index)
{
    result->v64 = int64_t(key | uint32_t(index));
    result->flags = 0;
    result->kind = VALUE_PTR;
}

// The first reference into the array's current storage takes a slot (out of line: the rare case);
// the real 0 when there is none.
[[gnu::noinline]] void MakeFirstElementReference(RValue* result, RefDynamicArrayOfRValue* array,
                                                 int32_t index)
{
    if (const uint64_t key = TakeReferenceSlot(array)) return SetElementReference(result, key, index);
    SetReal(result, 0.0);
}

QXObjectBase* GetRValueContainer()
{
    return g_pGetRValueContainer ? g_pGetRValueContainer : g_pGlobal;
}

void RecordOutOfRange(int32_t index, int32_t maxIndex)
{
    g_fIndexOutOfRange = true;
    g_nIndexOutOfRange1 = index;
    g_nIndexOutOfRange2 = 0;
    g_nMaxIndexRange1 = maxIndex;
    g_nMaxIndexRange2 = -1;
}

// Makes `value` (old content already released) an array value holding a new array, charged
// to `container` by the write barrier.
RefDynamicArrayOfRValue* MakeArrayValue(RValue* value, QXObjectBase* container)
{
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    value->pArray = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    DeterminePotentialRoot(container, array);
    return array;
}

// Gives the array value its own copy for the current owner, charged to `container`.
RefDynamicArrayOfRValue* CopyForCurrentOwner(RValue* value, QXObjectBase* container)
{
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(value->pArray, g_CurrentArrayOwner);
    value->pArray = copy;
    DeterminePotentialRoot(container, copy);
    return copy;
}

// The property object a value holds, or null.
QXPropertyObject* PropertyOf(const RValue* value)
{
    if (value->kind != VALUE_OBJECT || !value->pObj || value->pObj->m_objectType != OBJECT_KIND_PROPERTY)
        return nullptr;
    return static_cast<QXPropertyObject*>(value->pObj);
}

struct MemoryLogContext
{
    explicit MemoryLogContext(const char* name) { memLogPushContext(name); }
    ~MemoryLogContext() { memLogPopContext(); }
    MemoryLogContext(const MemoryLogContext&) = delete;
    MemoryLogContext& operator=(const MemoryLogContext&) = delete;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// The array object

RefDynamicArrayOfRValue::RefDynamicArrayOfRValue() : QXObjectBase(0, VALUE_UNSET)
{
    m_objectType = OBJECT_KIND_ARRAY;
    QXObjectBase_Register(this);
}

RefDynamicArrayOfRValue::~RefDynamicArrayOfRValue()
{
    Array_ForgetElementReferences(this);
    for (int32_t i = 0; i < length; ++i)
        FREE_RValue(&m_Array[i]);
    MemoryManager::Free(m_Array);
    m_Array = nullptr;
    length = 0;
}

bool RefDynamicArrayOfRValue::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < length; ++i)
        AddGCRefRValue(&m_Array[i]);
    return true;
}

void RefDynamicArrayOfRValue::Free(bool keepSmallHash)
{
    QXObjectBase::FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void RefDynamicArrayOfRValue::ThreadFree(bool keepSmallHash, GCContext* context)
{
    QXObjectBase::FreeVars(this, keepSmallHash, context);
    if (!context)
    {
        for (int32_t i = 0; i < length; ++i)
            FREE_RValue(&m_Array[i]);
        length = 0;
        delete this;
        return;
    }
    // The counts of strings and arrays are changed on the main thread only; the elements stay
    // in the item block until the main thread has released them and deletes the array.
    for (int32_t i = 0; i < length; ++i)
    {
        RValue* element = &m_Array[i];
        switch (KIND_RValue(element))
        {
        case VALUE_STRING:
        case VALUE_ARRAY:
            context->AddRValToDecRef(element, false);
            break;
        default:
            SetUndefined(element);
            break;
        }
    }
    length = 0;
    context->AddArrayToFree(this);
}

RefDynamicArrayOfRValue* ARRAY_RefAlloc()
{
    return new RefDynamicArrayOfRValue();
}

bool Array_SetLength(RefDynamicArrayOfRValue* array, int64_t newLength)
{
    if (newLength <= array->length) return true;
    if (Hold_Refuses(array, "the array")) return false;
    uint64_t bytes = uint64_t(newLength) * sizeof(RValue);
    if (newLength > ARRAY_MAX_LENGTH)
    {
        MemoryManager::ReportFailure(bytes);
        return false;
    }
    // A script picks the length: a refused block is reported (raised) and, with errors
    // suppressed, the array stays as it was and the write fails.
    RValue* items =
        static_cast<RValue*>(MemoryManager::TryReAlloc(array->m_Array, bytes, __FILE__, __LINE__));
    if (!items)
    {
        MemoryManager::ReportFailure(bytes);
        return false;
    }
    // References into storage that moved die with it; a block grown in place keeps them.
    if (items != array->m_Array) Array_ForgetElementReferences(array);
    // A block with spare capacity comes back as it was: zero the new elements here.
    std::memset(static_cast<void*>(items + array->length), 0,
                size_t(newLength - array->length) * sizeof(RValue));
    array->m_Array = items;
    array->length = int32_t(newLength);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copies

RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* array, int64_t owner)
{
    if (!array) return nullptr;
    RefDynamicArrayOfRValue* copy = ARRAY_RefAlloc();
    copy->m_Owner = owner;
    if (array->length > 0)
    {
        copy->m_Array = static_cast<RValue*>(
            MemoryManager::Alloc(uint64_t(array->length) * sizeof(RValue), __FILE__, __LINE__, true));
        if (copy->m_Array)
        {
            copy->length = array->length;
            ContextStackScope scope(copy);
            for (int32_t i = 0; i < array->length; ++i)
                COPY_RValue(&copy->m_Array[i], &array->m_Array[i]);
        }
    }
    Array_DecRef(array);
    return copy;
}

void DEEP_COPY_RValue(RValue* dest, RValue* source)
{
    dest->kind = source->kind;
    dest->flags = source->flags;
    switch (KIND_RValue(source))
    {
    case VALUE_STRING:
        dest->pRefString = source->pRefString;
        if (dest->pRefString) dest->pRefString->inc();
        break;
    case VALUE_ARRAY:
        dest->pArray = CopyRefArrayAndUnref(source->pArray, g_CurrentArrayOwner);
        break;
    case VALUE_INT32:
        dest->v32 = source->v32;
        break;
    default:
        dest->v64 = source->v64;
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Element references

void Array_MakeElementReference(RValue* result, RefDynamicArrayOfRValue* array, int32_t index)
{
    if (const uint64_t key = array->m_referenceKey) return SetElementReference(result, key, index);
    MakeFirstElementReference(result, array, index);
}

RValue* Array_ReferencedElement(const RValue& value)
{
    const auto bits = uint64_t(value.v64);
    if (KIND_RValue(&value) != VALUE_PTR || !(bits & kReferenceTag)) return nullptr;
    const uint32_t slot = SlotOf(bits);
    if (slot >= g_references.count) return nullptr;
    const ReferenceSlot& entry = g_references.slots[slot];
    if (entry.key != (bits & ~kIndexMask)) return nullptr;
    const auto index = uint32_t(bits & kIndexMask);
    if (index >= uint32_t(entry.array->length)) return nullptr;
    return entry.array->m_Array + index;
}

void Array_ForgetElementReferences(RefDynamicArrayOfRValue* array)
{
    const uint64_t key = array->m_referenceKey;
    if (!key) return;
    array->m_referenceKey = 0;
    const uint32_t slot = SlotOf(key);
    ReferenceSlot& entry = g_references.slots[slot];
    entry.array = nullptr;
    // A slot whose generations ran out is retired: no later reference can look like an old one.
    if ((key & kGenerationMask) == kGenerationMask)
    {
        entry.key = 0;
        return;
    }
    entry.key = ((key & ~kReferenceTag) + kGenerationStep) | g_references.firstFree;
    g_references.firstFree = slot + 1;
}

void Array_Resize(RefDynamicArrayOfRValue* array, int32_t length)
{
    if (length >= array->length)
    {
        Array_SetLength(array, length);
        return;
    }
    if (Hold_Refuses(array, "the array")) return;
    const int32_t old = array->length;
    array->length = length;
    for (int32_t i = length; i < old; ++i)
        FREE_RValue(&array->m_Array[i]);
    if (length == 0)
    {
        Array_ForgetElementReferences(array);
        MemoryManager::Free(array->m_Array);
        array->m_Array = nullptr;
        return;
    }
    auto* items = static_cast<RValue*>(
        MemoryManager::ReAlloc(array->m_Array, uint64_t(length) * sizeof(RValue), __FILE__, __LINE__));
    if (!items || items == array->m_Array) return;
    Array_ForgetElementReferences(array);
    array->m_Array = items;
}

// ---------------------------------------------------------------------------------------------
// Element reads and writes

bool GET_RValue(RValue* result, RValue* value, int32_t index, bool prepare, bool writable)
{
    bool indexed = index != ARRAY_INDEX_NONE;
    if (prepare && indexed && KIND_RValue(value) != VALUE_ARRAY)
    {
        FREE_RValue(value);
        MakeArrayValue(value, GetRValueContainer());
    }
    if (KIND_RValue(value) != VALUE_ARRAY)
    {
        if (indexed && !RValue_IsProperty(value)) QXError("trying to index a variable which is not an array");
        GET_RValue_Property(result, value, index);
        return true;
    }

    RefDynamicArrayOfRValue* array = value->pArray;
    if (array) Array_SetOwner(array);
    if (!indexed)
    {
        FREE_RValue(result);
        COPY_RValue(result, value);
        return true;
    }

    if (index >= 0 && array)
    {
        // The copy comes before the growth, so another holder never sees its array grow.
        if (prepare && writable && array->m_Owner != g_CurrentArrayOwner)
            array = CopyForCurrentOwner(value, GetRValueContainer());
        if (prepare && writable && index >= array->length) Array_SetLength(array, int64_t(index) + 1);
        if (index < array->length)
        {
            RValue* element = &array->m_Array[index];
            if (!prepare)
            {
                GET_RValue_Property(result, element, index);
                return true;
            }
            if (KIND_RValue(element) != VALUE_ARRAY)
            {
                FREE_RValue(element);
                MakeArrayValue(element, array);
            }
            FREE_RValue(result);
            Array_MakeElementReference(result, array, index);
            return true;
        }
    }

    RecordOutOfRange(index, array ? array->length : 0);
    FREE_RValue(result);
    SetReal(result, 0.0);
    return false;
}

void SET_RValue(RValue* target, RValue* value, int32_t index)
{
    if (index == ARRAY_INDEX_NONE)
    {
        if (KIND_RValue(target) != VALUE_ARRAY)
        {
            SET_RValue_Property(target, value, index);
            return;
        }
        if (target == value) return;
        if (KIND_RValue(value) == VALUE_ARRAY && value->pArray) Array_SetOwner(value->pArray);
        if (target->pArray)
        {
            Array_DecRef(target->pArray);
            Array_SetOwner(target->pArray);
        }
        SetUndefined(target);
        COPY_RValue(target, value);
        return;
    }

    if (KIND_RValue(target) == VALUE_ARRAY && target->pArray)
    {
        RefDynamicArrayOfRValue* array = target->pArray;
        if (array->m_Owner != g_CurrentArrayOwner && array->m_refCount != 1)
            array = CopyForCurrentOwner(target, GetContextStackTop());
        Array_SetOwner(array);
    }
    else
    {
        // The value being stored may be the target itself: keep it over the release.
        RValue held;
        bool holding = target == value;
        if (holding)
        {
            held.v64 = 0;
            COPY_RValue(&held, value);
            value = &held;
        }
        FREE_RValue(target);
        Array_SetOwner(MakeArrayValue(target, GetContextStackTop()));
        SET_RValue_Array(target, value, index);
        if (holding) FREE_RValue(&held);
        return;
    }
    SET_RValue_Array(target, value, index);
}

void SET_RValue_Array(RValue* arrayValue, RValue* value, int32_t index)
{
    MemoryLogContext logContext("Array Set Value");
    RefDynamicArrayOfRValue* array = arrayValue->pArray;
    if (array->m_arrayFlags & ARRAY_FLAG_IMMUTABLE)
    {
        QXError("Unable to write to immutable array");
        return;
    }
    if (index >= array->length)
    {
        // A value read from this array moves with its items.
        RValue* items = array->m_Array;
        bool inside = items && value >= items && value < items + array->length;
        ptrdiff_t offset = inside ? value - items : 0;
        if (!Array_SetLength(array, int64_t(index) + 1)) return;
        if (inside) value = array->m_Array + offset;
    }
    if (index < 0)
    {
        RecordOutOfRange(index, array->length);
        return;
    }
    ContextStackScope scope(array);
    SET_RValue_Property(&array->m_Array[index], value, index);
}

RValue* ARRAY_LVAL_RValue(RValue* value, int32_t index)
{
    RefDynamicArrayOfRValue* array;
    if (KIND_RValue(value) == VALUE_ARRAY && value->pArray)
    {
        array = value->pArray;
        if (array->m_Owner != g_CurrentArrayOwner && array->m_refCount != 1)
        {
            QXObjectBase* container = GetContextStackTop();
            array = CopyForCurrentOwner(value, container ? container : g_pGlobal);
        }
    }
    else
    {
        FREE_RValue(value);
        QXObjectBase* container = GetContextStackTop();
        array = MakeArrayValue(value, container ? container : g_pGlobal);
    }
    if (array->m_arrayFlags & ARRAY_FLAG_IMMUTABLE)
    {
        QXError("Unable to write to immutable array");
        return nullptr;
    }
    if (index >= array->length && !Array_SetLength(array, int64_t(index) + 1)) return nullptr;
    if (index < 0) return nullptr;
    return &array->m_Array[index];
}

RValue* ARRAY_RVAL_RValue(RValue* value, int32_t index)
{
    uint32_t kind = KIND_RValue(value);
    if (kind == VALUE_UNSET)
    {
        QXError("ARRAY argument is unset");
        return nullptr;
    }
    if (kind != VALUE_ARRAY || index < 0 || !value->pArray || index >= value->pArray->length) return nullptr;
    return &value->pArray->m_Array[index];
}

// ---------------------------------------------------------------------------------------------
// Property objects

QXPropertyObject::QXPropertyObject(QXObjectBase* context, QXMethodRoutine getter, QXMethodRoutine setter)
    : QXObjectBase(0, int32_t(VALUE_UNSET)), m_context(context), m_getter(getter), m_setter(setter)
{
    m_objectType = OBJECT_KIND_PROPERTY;
    m_class = "Property";
    m_getOwnProperty = JS_DefaultGetOwnProperty;
    m_deleteProperty = JS_DeleteProperty;
    m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    QXObjectBase_Register(this);
    m_prototype = g_QXJSStandardBuiltInObjectPrototype;
    DeterminePotentialRoot(this, m_prototype);
    DeterminePotentialRoot(this, m_context);
}

bool QXPropertyObject::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    AddGCRefObj(m_context, false);
    return true;
}

void QXPropertyObject::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void QXPropertyObject::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
    delete this;
}

QXObjectBase* CreateProperty(QXObjectBase* context, QXMethodRoutine getter, QXMethodRoutine setter)
{
    if (!context)
    {
        QXError("Unable to create property with NULL context");
        return nullptr;
    }
    // The error a slot table that cannot grow raises leaves nothing made.
    g_slotObjects.growAhead();
    return new QXPropertyObject(context, getter, setter);
}

void RValue_AssignProperty(RValue* value, QXObjectBase* context, QXMethodRoutine getter,
                           QXMethodRoutine setter)
{
    value->pObj = CreateProperty(context, getter, setter);
    value->flags = 0;
    value->kind = VALUE_OBJECT;
}

bool RValue_IsProperty(const RValue* value)
{
    return PropertyOf(value) != nullptr;
}

void GET_RValue_Property(RValue* result, RValue* value, int32_t index)
{
    if (const QXPropertyObject* property = PropertyOf(value))
    {
        const QXMethodRoutine getter = property->m_getter;
        if (!getter)
        {
            QXError("Unable to get property");
            return;
        }
        QXObjectBase* context = property->m_context;
        RValue indexValue;
        SetInt64(&indexValue, index);
        QXRValue* args[1] = {AsQXRValue(&indexValue)};
        getter(AsInstance(context), AsInstance(context), *AsQXRValue(result), 1, args);
        uint32_t kind = KIND_RValue(result);
        if (kind == VALUE_ARRAY)
            DeterminePotentialRoot(GetContextStackTop(), result->pArray);
        else if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR)
            DeterminePotentialRoot(GetContextStackTop(), result->pObj);
        return;
    }
    FREE_RValue(result);
    COPY_RValue(result, value);
}

void SET_RValue_Property(RValue* target, RValue* value, int32_t index)
{
    if (const QXPropertyObject* property = PropertyOf(target))
    {
        const QXMethodRoutine setter = property->m_setter;
        if (!setter)
        {
            QXError("Unable to set property");
            return;
        }
        QXObjectBase* context = property->m_context;
        RValue scratch;
        SetReal(&scratch, 0.0);
        RValue indexValue;
        SetInt64(&indexValue, index);
        // The count says one argument; the index follows it in the list.
        QXRValue* args[2] = {AsQXRValue(value), AsQXRValue(&indexValue)};
        try
        {
            setter(AsInstance(context), AsInstance(context), *AsQXRValue(&scratch), 1, args);
        }
        catch (...)
        {
            FREE_RValue(&scratch);
            throw;
        }
        FREE_RValue(&scratch);
        return;
    }
    if (target == value) return;
    FREE_RValue(target);
    COPY_RValue(target, value);
}
