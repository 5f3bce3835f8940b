/*
 * Manages the whole life of script objects: making them, storing their variables, marking them for
 * the collector and taking them apart. Alloc takes an object from a per-type free list or the heap
 * and registers it in g_slotObjects, and the index it gets there is also its bit in the marking
 * bitmap. Variables live in a slot array or in a hash of pooled cells, and the lookups by name try
 * the slots first. Free and ThreadFree both end in FreeVars, where a non-null GCContext means that
 * work is deferred instead of done at once. Objects must leave the slot table before their memory
 * is reused or deleted.
 */
#include "Files/Instance/ObjectBase.h"

#include "Files/Instance/ScriptRef.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Properties.h"
#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"

QXObjectBase* QXObjectBase::ms_pFreeList[kObjectTypeListCount] = {};
uint32_t QXObjectBase::ms_currentCounter = 0;

RValue* g_pRValueFreeList = nullptr;
bool g_ShouldDispose = true;
bool g_fIsJSProject = false;
ObjectBaseHooks g_ObjectBaseHooks{};

ObjectBaseHooks ObjectBaseHooks::Default()
{
    return {};
}

QXSlot<QXObjectBase> g_slotObjects;

QXObjectBase* g_pGlobal = nullptr;
QXObjectBase* g_pScopeHead = nullptr;
QXObjectBase* g_QXJSStandardBuiltInObjectPrototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Function_Prototype = nullptr;
QXObjectBase* g_pQXKSCMethodPrototype = nullptr;
QXObjectBase* g_pInstancePrototype = nullptr;
QXObjectBase* g_pKSCPrototype = nullptr;
int32_t length_slot = -1;

namespace
{
// The value-cell pool: 16-byte blocks on 1 MiB pools, outside the heap's page list.
constinit CBucket<16, 1048576, false> _rvalue;

// Free cells are poisoned under the address sanitizer; their first 8 bytes link the list.
RValue* CellLink(const RValue* cell)
{
    return reinterpret_cast<RValue*>(Bucket_ReadLink(reinterpret_cast<const uint8_t*>(cell)));
}

// Unpoisons just the bytes of the link, so the write is legal under the address sanitizer. Callers
// poison the whole cell again afterwards, which is why FreeRValue calls this first and
// Bucket_Poison second.
void SetCellLink(RValue* cell, RValue* next)
{
    Bucket_Unpoison(cell, sizeof(RValue*));
    std::memcpy(static_cast<void*>(cell), &next, sizeof next); // the link, not a value
}

// Releases every cell of a property hash (values first) and frees the hash.
void ReleasePropertyHash(PropertyHash* hash)
{
    if (!hash) return;
    hash->ForEach(
        [](int, RValue* cell)
        {
            // The value must be released before the cell goes back to the pool, because FreeRValue
            // overwrites the cell's first bytes with the free-list link.
            FREE_RValue(cell);
            FreeRValue(cell, nullptr);
        });
    delete hash;
}

// Pushes at the head and records the tail when the list was empty. The first object pushed stays
// last, so the whole list can be joined to another without walking it.
void PushThreadList(QXObjectBase* object)
{
    int32_t type = object->m_objectType;
    object->m_pPreviousObject = nullptr;
    object->m_pNextObject = g_pObjectGCFreeList[type];
    if (!g_pObjectGCFreeList[type]) g_pObjectGCFreeListTail[type] = object;
    g_pObjectGCFreeList[type] = object;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Value cells

RValue* GetRValue()
{
    RValue* cell = g_pRValueFreeList;
    if (cell)
    {
        // The next link has to be read before the cell is handed out, since the caller will
        // overwrite it. The link also remains in the cell as old content, so callers must set the
        // payload before they treat the cell as a value.
        g_pRValueFreeList = CellLink(cell);
        Bucket_Unpoison(cell, sizeof(RValue));
        return cell;
    }
    cell = static_cast<RValue*>(_rvalue.Alloc(false));
    if (!cell) std::abort(); // the system has no memory left for 1 MiB
    return cell;
}

void FreeRValue(RValue* cell, GCContext* context)
{
    if (!cell) return;
    // Without a context the cell goes straight to g_pRValueFreeList, which has no lock and so
    // belongs to the main thread. The collector thread passes its context and builds a private
    // chain instead.
    if (!context)
    {
        SetCellLink(cell, g_pRValueFreeList);
        Bucket_Poison(cell, sizeof(RValue));
        g_pRValueFreeList = cell;
        return;
    }
    SetCellLink(cell, context->cellChain);
    Bucket_Poison(cell, sizeof(RValue));
    // The first cell pushed stays at the end of the chain. Its address is kept as a pointer to its
    // link, so writing one pointer through cellChainEnd attaches another list behind the chain.
    if (!context->cellChain) context->cellChainEnd = reinterpret_cast<RValue**>(cell);
    context->cellChain = cell;
}

// ---------------------------------------------------------------------------------------------
// Slot table

template <typename T> void QXSlot<T>::Init(int32_t capacity)
{
    Finalize();
    m_capacity = capacity;
    m_objects =
        static_cast<T**>(MemoryManager::Alloc(uint64_t(capacity) * sizeof(T*), __FILE__, __LINE__, true));
    m_freeStack =
        static_cast<int32_t*>(MemoryManager::Alloc(uint64_t(capacity) * sizeof(int32_t), __FILE__, __LINE__));
    // Index 0 on top, so the first registrations take 0, 1, 2 and so on.
    for (int32_t i = 0; i < capacity; ++i)
        m_freeStack[i] = capacity - 1 - i;
    m_stackCount = capacity;
    m_count = 0;
    m_lastIndex = 0;
}

template <typename T> void QXSlot<T>::Finalize()
{
    MemoryManager::Free(m_objects);
    MemoryManager::Free(m_freeStack);
    m_objects = nullptr;
    m_freeStack = nullptr;
    m_capacity = m_count = m_lastIndex = m_stackCount = 0;
}

template <typename T> bool QXSlot<T>::growAhead()
{
    if (!m_objects) Init(128);
    // Growth starts while entries are still free. With a capacity of 128 nothing happens up to 63
    // objects; at 64 the table grows to 192, and the next growth comes at 128 objects.
    if (m_count < m_capacity - kSpareSlots) return true;
    const int32_t oldCapacity = m_capacity;
    const int32_t capacity = oldCapacity * 3 / 2;
    // Each array is taken only once it has grown: a failed growth leaves the table as it was. A
    // refusal is reported (raised) and otherwise answered false, so an error raised while the
    // table is full still finds its spare entries.
    T** objects = static_cast<T**>(
        MemoryManager::TryReAlloc(m_objects, uint64_t(capacity) * sizeof(T*), __FILE__, __LINE__));
    if (!objects)
    {
        MemoryManager::ReportFailure(uint64_t(capacity) * sizeof(T*));
        return false;
    }
    m_objects = objects;
    int32_t* freeStack = static_cast<int32_t*>(
        MemoryManager::TryReAlloc(m_freeStack, uint64_t(capacity) * sizeof(int32_t), __FILE__, __LINE__));
    // If this second growth fails, m_objects already has the larger block but m_capacity still
    // holds the old value. The extra entries are simply not used, and a later call tries both
    // growths again.
    if (!freeStack)
    {
        MemoryManager::ReportFailure(uint64_t(capacity) * sizeof(int32_t));
        return false;
    }
    m_freeStack = freeStack;
    m_capacity = capacity;
    // The new indices go below the free ones left, the highest nearest them: indices are handed
    // out in the order a table that grew only when full would give.
    const int32_t added = capacity - oldCapacity;
    // Going from 128 to 192 with 64 free indices left, those move up to positions 64 to 127, and
    // 128 to 191 fill positions 0 to 63. Pops come from the end, so the old indices go first, then
    // 191, 190 and so on. The ranges can overlap, hence memmove.
    std::memmove(m_freeStack + added, m_freeStack, size_t(m_stackCount) * sizeof(int32_t));
    for (int32_t i = 0; i < added; ++i)
        m_freeStack[i] = oldCapacity + i;
    m_stackCount += added;
    return true;
}

template <typename T> bool QXSlot<T>::hasRoom(int32_t count)
{
    // The result can be ignored because the free entries are counted afterwards, whether the table
    // grew or not. At 70 objects of 128 it grows to 192, and up to 122 more then fit.
    growAhead();
    return m_capacity - m_count >= count;
}

template <typename T> int32_t QXSlot<T>::allocSlot(T* object)
{
    // A refused growth is not yet a failure here: the spare entries can still be used, and -1 is
    // returned once every entry is taken.
    growAhead();
    if (m_count >= m_capacity) return -1;
    int32_t index = -1;
    while (m_stackCount > 0)
    {
        int32_t candidate = m_freeStack[--m_stackCount];
        // Entries taken since they were pushed (or moved into by compaction) are stale.
        if (candidate < m_capacity && !m_objects[candidate])
        {
            index = candidate;
            break;
        }
    }
    if (index < 0)
    {
        // Reached when the stack held no usable index although the table is not full. The search
        // starts at the last known position and wraps around once. It relies on m_count matching
        // the number of entries in use, which guarantees that a null entry exists.
        int32_t start = m_lastIndex < m_capacity ? m_lastIndex : 0;
        for (int32_t n = 0; n < m_capacity; ++n)
        {
            int32_t candidate = (start + n) % m_capacity;
            if (!m_objects[candidate])
            {
                index = candidate;
                break;
            }
        }
    }
    m_objects[index] = object;
    m_lastIndex = index;
    ++m_count;
    return index;
}

template <typename T> void QXSlot<T>::releaseSlot(int32_t index)
{
    m_objects[index] = nullptr;
    // The index goes on top, so the entry freed last is reused first. With a full stack the index
    // is dropped without loss, because the scan in allocSlot can still find the empty entry;
    // lowering m_lastIndex makes that scan begin early enough.
    if (m_stackCount < m_capacity) m_freeStack[m_stackCount++] = index;
    if (index < m_lastIndex) m_lastIndex = index;
    --m_count;
}

// The member functions are defined in this source file and not in the header, so other translation
// units can link against them just for the types instantiated here.
template struct QXSlot<QXObjectBase>;

void QXObjectBase_Register(QXObjectBase* object)
{
    object->m_slot = g_slotObjects.allocSlot(object);
    // Widens the range of generation 0 to include the new index, matching the generation 0 that
    // Alloc gives new objects.
    if (g_fGarbageCollection && object->m_slot >= 0) g_GCGens[0].UpdateRange(object->m_slot);
}

void QXObjectBase_Unregister(QXObjectBase* object)
{
    int32_t slot = object->m_slot;
    // The entry is released only if it really holds this object. Without that test an outdated
    // index would empty the entry of another live object and lower the count wrongly. Calling this
    // on an unregistered object does nothing.
    if (slot >= 0 && slot < g_slotObjects.m_capacity && g_slotObjects.m_objects[slot] == object)
        g_slotObjects.releaseSlot(slot);
    object->m_slot = -1;
}

// ---------------------------------------------------------------------------------------------
// Construction and freeing

QXObjectBase::QXObjectBase(uint32_t slotCount, int32_t defaultKind)
    : m_slotCount(slotCount), m_slotCapacity(slotCount), m_markCounter(ms_currentCounter),
      m_creationCounter(ms_currentCounter), m_defaultKind(defaultKind)
{
}

QXObjectBase::~QXObjectBase()
{
    ReleasePropertyHash(m_propertyHash);
    m_propertyHash = nullptr;
    if (m_slots)
    {
        // Runs over the capacity, not over m_slotCount, because a reused object may have a larger
        // array than its current use needs, and values beyond the count would otherwise not be
        // released.
        for (uint32_t i = 0; i < m_slotCapacity; ++i)
            FREE_RValue(&m_slots[i]);
        MemoryManager::Free(m_slots);
        m_slots = nullptr;
    }
    m_prototype = nullptr;
    m_slotCount = 0;
    if ((m_pCompiledPattern || m_pPatternStudy) && g_ObjectBaseHooks.freeCompiledPattern)
        g_ObjectBaseHooks.freeCompiledPattern(m_pCompiledPattern, m_pPatternStudy);
    m_pCompiledPattern = m_pPatternStudy = nullptr;
    delete m_nativeData;
    m_nativeData = nullptr;
}

QXObjectBase* QXObjectBase::Alloc(uint32_t slotCount, int32_t defaultKind, int32_t type, bool makeSlots)
{
    // Before an object is taken: the error a table that cannot grow raises leaves nothing made.
    g_slotObjects.growAhead();
    QXObjectBase* object = nullptr;
    if (type >= 0 && type < kObjectTypeListCount && ms_pFreeList[type])
    {
        object = ms_pFreeList[type];
        ms_pFreeList[type] = object->m_pNextObject;
        if (object->m_slots && object->m_slotCapacity < slotCount)
        {
            object->m_slots = static_cast<RValue*>(MemoryManager::ReAlloc(
                object->m_slots, uint64_t(slotCount) * sizeof(RValue), __FILE__, __LINE__, true));
            object->m_slotCapacity = slotCount;
        }
        else if (!object->m_slots)
            object->m_slotCapacity = slotCount;
        object->m_slotCount = slotCount;
        object->m_defaultKind = defaultKind;
        object->m_objectType = type;
        object->m_pNextObject = nullptr;
        object->m_pPreviousObject = nullptr;
        object->m_prototype = nullptr;
        if (defaultKind != VALUE_UNDEFINED && object->m_slots)
            for (uint32_t i = 0; i < slotCount; ++i)
                object->m_slots[i].kind = uint32_t(defaultKind);
    }
    else
    {
        object = new QXObjectBase(slotCount, defaultKind);
        object->m_objectType = type;
    }
    // Without makeSlots the array stays null even when slotCount is positive. SlotFor then answers
    // null for every id, and the variables go to the property hash. This also decides about
    // dispose, which QXObjectBase_DisposeMethod offers just for structs without an array.
    if (makeSlots && !object->m_slots && slotCount > 0)
    {
        object->m_slots = static_cast<RValue*>(
            MemoryManager::Alloc(uint64_t(slotCount) * sizeof(RValue), __FILE__, __LINE__, true));
        object->m_slotCapacity = slotCount;
        if (defaultKind != VALUE_UNDEFINED)
            for (uint32_t i = 0; i < slotCount; ++i)
                object->m_slots[i].kind = uint32_t(defaultKind);
    }
    object->m_generation = 0;
    object->m_creationCounter = ms_currentCounter;
    // Counts as marked in a collection that is running, so that collection never sweeps it.
    object->m_markCounter = ms_currentCounter;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    QXObjectBase_Register(object);
    return object;
}

void QXObjectBase::Free(QXObjectBase* object, bool keepSmallHash)
{
    if (!object) return;
    if (object->m_objectType == OBJECT_KIND_SCRIPTREF)
    {
        QXObjectBase_Unregister(object);
        delete object;
        return;
    }
    // The object leaves the table before its dispose method runs, so script code started below can
    // no longer reach it by index. Dispose in turn has to run before the variables are released,
    // since the method is looked up on the object and may read them.
    if (object->m_slot >= 0) QXObjectBase_Unregister(object);
    object->m_generation = 0;

    // A dispose method that throws still leaves the object freed; the error goes on afterwards.
    std::exception_ptr raised;
    if (g_ShouldDispose)
    {
        RValue dispose = QXObjectBase_DisposeMethod(object);
        try
        {
            if (KIND_RValue(&dispose) != VALUE_UNSET) Call_RValue(object, nullptr, &dispose, 0, nullptr);
        }
        catch (...)
        {
            raised = std::current_exception();
        }
    }

    object->m_class = nullptr;
    object->m_prototype = nullptr;
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    // The type is read before the virtual Free, because a derived type may delete or recycle
    // itself there, after which the object must not be touched. Types 0 and 2 survive the call and
    // can be put on the list.
    int32_t type = object->m_objectType;
    object->Free(keepSmallHash);
    if (type == OBJECT_KIND_STRUCT || type == OBJECT_KIND_ACCESSOR)
    {
        object->m_pNextObject = ms_pFreeList[type];
        object->m_pPreviousObject = nullptr;
        ms_pFreeList[type] = object;
    }
    if (raised) std::rethrow_exception(raised);
}

void QXObjectBase::ThreadFree(QXObjectBase* object, bool keepSmallHash, GCContext* context)
{
    // Saved first for the same reason as in the static Free: the virtual call may end the object.
    // Neither unregistering nor dispose happens here, so both must be settled before the object
    // reaches this thread.
    int32_t type = object->m_objectType;
    object->ThreadFree(keepSmallHash, context);
    if (type == OBJECT_KIND_STRUCT || type == OBJECT_KIND_ACCESSOR || type == OBJECT_KIND_SCRIPTREF)
        PushThreadList(object);
}

void QXObjectBase::PreFree(QXObjectBase* object)
{
    object->PreFree();
}

RValue QXObjectBase_DisposeMethod(QXObjectBase* object)
{
    RValue dispose;
    dispose.v64 = 0;
    dispose.flags = 0;
    dispose.kind = VALUE_UNSET;
    if (object->m_objectType != OBJECT_KIND_STRUCT || object->m_slots ||
        (object->m_flags & OBJECT_FLAG_DISPOSED))
        return dispose;
    JS_GetProperty(object, &dispose, "dispose");
    // A missing, non-object or non-callable "dispose" is turned back into an unset value, so
    // callers need to test for VALUE_UNSET alone before calling it.
    if (KIND_RValue(&dispose) != VALUE_OBJECT || !JS_IsCallable(&dispose))
    {
        dispose.v64 = 0;
        dispose.kind = VALUE_UNSET;
    }
    return dispose;
}

RValue QXObjectBase::GetDispose(QXObjectBase* object)
{
    // The project flag limits this entry alone. The static Free asks QXObjectBase_DisposeMethod
    // directly and is governed by g_ShouldDispose instead.
    if (g_fIsJSProject) return QXObjectBase_DisposeMethod(object);
    RValue none;
    none.v64 = 0;
    none.flags = 0;
    none.kind = VALUE_UNSET;
    return none;
}

void QXObjectBase::FreeAll()
{
    for (QXObjectBase*& head : ms_pFreeList)
    {
        while (head)
        {
            QXObjectBase* next = head->m_pNextObject;
            delete head;
            head = next;
        }
    }
}

void QXObjectBase::FreeVars(QXObjectBase* object, bool keepSmallHash, GCContext* context)
{
    if (object->m_slots)
    {
        bool keepBlock = false;
        for (uint32_t i = 0; i < object->m_slotCapacity; ++i)
        {
            RValue* slot = &object->m_slots[i];
            // The thread may not touch array counts: the main thread drops them, and frees the
            // block once it has.
            if (context && KIND_RValue(slot) == VALUE_ARRAY && slot->pArray)
            {
                context->AddRValToDecRef(slot, false);
                keepBlock = true;
                continue;
            }
            FREE_RValue(slot);
        }
        // The queued entries point into the slot block, so freeing it now would leave the main
        // thread with dangling pointers. One deferred array is enough to keep the whole block.
        if (keepBlock)
            context->AddBlockToFree(object->m_slots);
        else
            MemoryManager::Free(object->m_slots);
        object->m_slots = nullptr;
    }
    object->m_slotCapacity = 0;
    object->m_slotCount = 0;

    if (PropertyHash* hash = object->m_propertyHash)
    {
        hash->ForEach(
            [context](int, RValue* cell)
            {
                uint32_t kind = KIND_RValue(cell);
                // The cell is not returned to the pool here, because the deferred value still sits
                // in it. Other kinds are released at once, and their empty cells join the
                // context's chain.
                if (context && (kind == VALUE_STRING || kind == VALUE_ARRAY))
                {
                    context->AddRValToDecRef(cell, true);
                    return;
                }
                FREE_RValue(cell);
                FreeRValue(cell, context);
            });
        // A table of at most 8 buckets can be emptied in place and stay with the object for its
        // next use. Wiping the elements loses nothing, as each cell was released or queued just
        // above. Larger tables are deleted, so a recycled object does not carry them along.
        if (keepSmallHash && hash->m_curSize <= 8)
        {
            std::memset(hash->m_elements, 0, sizeof(*hash->m_elements) * size_t(hash->m_curSize));
            hash->m_numUsed = 0;
        }
        else
        {
            delete hash;
            object->m_propertyHash = nullptr;
        }
    }

    if ((object->m_pCompiledPattern || object->m_pPatternStudy) && g_ObjectBaseHooks.freeCompiledPattern)
        g_ObjectBaseHooks.freeCompiledPattern(object->m_pCompiledPattern, object->m_pPatternStudy);
    object->m_pCompiledPattern = nullptr;
    object->m_pPatternStudy = nullptr;
    // The hand-over must come before the delete, while the native data can still pass to the
    // context what this thread should not release itself.
    if (object->m_nativeData && context) object->m_nativeData->HandOver(context);
    delete object->m_nativeData;
    object->m_nativeData = nullptr;
    object->m_prototype = nullptr;
}

void QXObjectBase::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
}

void QXObjectBase::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
}

void QXObjectBase::PreFree() {}

// ---------------------------------------------------------------------------------------------
// Variables by id

void QXObjectBase::AllocVars()
{
    ReleasePropertyHash(m_propertyHash);
    m_propertyHash = new PropertyHash();
}

// The hash stores pointers to cells, not the cells themselves, so a returned pointer remains valid
// when later insertions make the table grow. It ends when the cell is released, for example by
// AllocVars, AssignVars or FreeVars.
RValue* QXObjectBase::InternalGetQXVar(int id)
{
    if (!m_propertyHash) m_propertyHash = new PropertyHash();
    if (RValue** found = m_propertyHash->Find(id)) return *found;
    RValue* cell = GetRValue();
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = uint32_t(m_defaultKind);
    m_propertyHash->Insert(id, cell);
    return cell;
}

RValue* QXObjectBase::InternalReadQXVar(int id)
{
    if (!m_propertyHash) m_propertyHash = new PropertyHash();
    RValue** found = m_propertyHash->Find(id);
    return found ? *found : nullptr;
}

RValue* QXObjectBase::InternalGetQXVarRef(int id)
{
    if (!m_propertyHash) m_propertyHash = new PropertyHash();
    if (RValue** found = m_propertyHash->Find(id)) return *found;
    if (m_prototype && m_prototype->m_propertyHash)
    {
        // This returns the prototype's own cell, not a copy, so writing through it changes the
        // value for everything that shares the prototype. A name missing in both places gets its
        // new cell on this object.
        if (RValue** found = m_prototype->m_propertyHash->Find(id)) return *found;
    }
    return InternalGetQXVar(id);
}

void QXObjectBase::AssignVars(QXObjectBase* source)
{
    // Assigning an object to itself has to stop here, because the next step releases the target's
    // hash, which would then also be the source being copied.
    if (!source || source == this || !source->m_propertyHash) return;
    ReleasePropertyHash(m_propertyHash);
    m_propertyHash = new PropertyHash();
    ContextStackScope context(this);
    PropertyHash* target = m_propertyHash;
    source->m_propertyHash->ForEach(
        [target](int id, RValue* from)
        {
            RValue* cell = GetRValue();
            // A cell from GetRValue may still contain an old free-list link, so the payload is
            // cleared before COPY_RValue works on it.
            cell->v64 = 0;
            COPY_RValue(cell, from);
            target->Insert(id, cell);
        });
}

// ---------------------------------------------------------------------------------------------
// Variables by name

bool QXObjectBase::HasValue(const char* name)
{
    if (!m_propertyHash) return false;
    int32_t id = Code_Variable_Find_Slot_From_Name(this, name);
    if (id < 0) return false;
    RValue** cell = m_propertyHash->Find(id);
    return cell && KIND_RValue(*cell) != VALUE_UNSET;
}

// Not a pure lookup: a name that has an id but no value here gets a new cell of the default kind.
// HasValue tests for presence without adding one.
RValue* QXObjectBase::FindValue(const char* name)
{
    int32_t id = Code_Variable_Find_Slot_From_Name(this, name);
    if (id < 0) return nullptr;
    if (RValue* slot = SlotFor(id)) return slot;
    return InternalGetQXVar(id);
}

RValue* QXObjectBase::FindOrAllocValue(const char* name)
{
    int32_t id = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    if (RValue* slot = SlotFor(id)) return slot;
    return InternalGetQXVar(id);
}

void QXObjectBase::SetProperty(const char* name, QXMethodRoutine getter, QXMethodRoutine setter,
                               uint32_t flags)
{
    RValue* target = FindOrAllocValue(name);
    FREE_RValue(target);
    QXObjectBase* property = CreateProperty(this, getter, setter);
    if (!property) return;
    target->pObj = property;
    target->flags = flags;
    target->kind = VALUE_OBJECT;
    DeterminePotentialRoot(this, property);
}

RValue* QXObjectBase::AddTarget(const char* name)
{
    int32_t id = Code_Variable_FindAlloc_Slot_From_Name(this, name);
    if (RValue* slot = SlotFor(id)) return slot;
    return InternalGetQXVar(id);
}

void QXObjectBase::Add(const char* name, QXObjectBase* object, uint32_t flags)
{
    // The check comes before the name is looked up, so a non-extensible object ignores the whole
    // call without an error, even when the property already exists and would just be overwritten.
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    RELEASE_RValue(target);
    target->pObj = object;
    target->kind = VALUE_OBJECT;
    target->flags = flags;
    // Write barrier: this object may be in an older generation than the one it now refers to.
    // Mark4GC skips old objects in a young collection, so the new reference has to be reported for
    // the younger object to be found.
    if (object && g_fGarbageCollection) DeterminePotentialRoot(this, object);
}

void QXObjectBase::Add(const char* name, bool value, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    ReplaceBool(target, value);
    target->flags = flags;
}

void QXObjectBase::Add(const char* name, int value, uint32_t flags)
{
    Add(name, double(value), flags);
}

void QXObjectBase::Add(const char* name, double value, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    ReplaceReal(target, value);
    target->flags = flags;
}

void QXObjectBase::Add(const char* name, long long value, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    ReplaceInt64(target, value);
    target->flags = flags;
}

void QXObjectBase::Add(const char* name, const char* text, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    FREE_RValue(target);
    QXSetString(target, text);
    target->flags = flags;
}

void QXObjectBase::Add(const char* name, void* pointer, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    RELEASE_RValue(target);
    target->ptr = pointer;
    target->kind = VALUE_PTR;
    target->flags = flags;
}

void QXObjectBase::Add(const char* name, const RValue& value, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    // The caller may pass the very cell that the name resolves to. The value then already is in
    // place, and releasing it first would destroy what is to be stored.
    if (target == &value)
    {
        target->flags = flags;
        return;
    }
    // Copy first: the source may be held only by the value being overwritten.
    RValue copy;
    copy.v64 = 0;
    {
        ContextStackScope context(this);
        COPY_RValue(&copy, &value);
    }
    // Suppose the property holds the last reference to an array and `value` is an element of that
    // array. Releasing it frees the element too, but by now the copy holds its own reference.
    RELEASE_RValue(target);
    *target = copy;
    target->flags = flags;
}

void QXObjectBase::AddNull(const char* name, uint32_t flags)
{
    if (!IsExtensible()) return;
    RValue* target = AddTarget(name);
    RELEASE_RValue(target);
    target->v64 = 0;
    target->kind = VALUE_NULL;
    target->flags = flags;
}

// ---------------------------------------------------------------------------------------------
// Marking: the generational mark (see the collector) and the partial marks.

bool QXObjectBase::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    // Objects older than the collected generations are taken as alive, and their children are not
    // followed. With g_MaxGen 0, an object of generation 2 returns false here. g_IgnoreGen lifts
    // this for one object: the first to pass clears it, so whatever that object refers to is again
    // judged by its own generation.
    if (!g_IgnoreGen && m_generation > g_MaxGen) return false;
    g_IgnoreGen = false;
    // Comparing counters avoids clearing marks between passes. In pass 7 an object last marked in
    // pass 6 goes on and is set to 7; reached again, it returns false, which also ends reference
    // cycles.
    if (m_markCounter >= ms_currentCounter) return false;
    m_markCounter = ms_currentCounter;
    ++g_objectstouched;
    // An object reached after its dispose method ran is alive again. Clearing the flag lets the
    // method be found once more when the object dies later.
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (m_objectType == OBJECT_KIND_SCRIPTREF)
    {
        auto* reference = static_cast<CScriptRef*>(this);
        AddGCRefRValue(&reference->m_capturedValue);
        AddGCRefRValue(&reference->m_boundSelf);
        if (reference->m_staticObject) AddGCRefObj(reference->m_staticObject, false);
    }
    // One bit per slot index: slot 37 is bit 5 of word 1. An object without a slot, or with one
    // beyond the bitmap, sets no bit, but its references are still followed.
    if (m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    if (m_prototype) AddGCRefObj(m_prototype, false);
    if (m_propertyHash) m_propertyHash->ForEach([](int, RValue* cell) { AddGCRefRValue(cell); });
    if (m_slots)
        for (uint32_t i = 0; i < m_slotCapacity; ++i)
            AddGCRefRValue(&m_slots[i]);
    return true;
}

bool QXObjectBase::MarkThisOnly4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (m_markCounter >= ms_currentCounter) return false;
    // Setting the counter also makes a later Mark4GC in the same pass return early, so the
    // references of an object marked this way are not followed through it. Generation and flags
    // play no part here.
    m_markCounter = ms_currentCounter;
    if (m_slot >= 0 && m_slot < bitCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    return true;
}

bool QXObjectBase::MarkOnlyChildren4GC(uint32_t* bitmap, int32_t bitCount)
{
    // Goes one level down and leaves this object itself unmarked. The result is true even if
    // everything it refers to was marked before.
    if (m_prototype) m_prototype->MarkThisOnly4GC(bitmap, bitCount);
    if (m_propertyHash)
        m_propertyHash->ForEach([bitmap, bitCount](int, RValue* cell)
                                { RVALUE_GC_THISONLY(cell, bitmap, bitCount); });
    if (m_slots)
        for (uint32_t i = 0; i < m_slotCapacity; ++i)
            RVALUE_GC_THISONLY(&m_slots[i], bitmap, bitCount);
    return true;
}
