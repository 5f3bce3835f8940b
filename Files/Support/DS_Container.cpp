/*
 * Carries out the storage rules the ds_* containers share: marking for the collector, storing
 * values, growing slots, destroying nested containers and reading or writing text forms. A store
 * that may hold a collected object first gets a DS_GCProxy, and that proxy then stands on the
 * context stack during the copy and later leads the collector through the container's slots.
 * Clears share per-thread state: the containers being walked, the clears running and the
 * containers taken from their tables. DS_DestroyMarked only queues a container, so a clear must
 * open a DS_ClearWalk first and call DestroyTaken before that guard ends. Text is decoded into a
 * DS_RecordBatch before anything reaches a container.
 */
#include "Files/Support/DS_Container.h"

#include <vector>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

DS_TableHooks g_DSTableHooks = {};

DS_TableHooks DS_TableHooks::Default()
{
    return {};
}

// ---------------------------------------------------------------------------------------------
// Collector proxy

namespace
{
void MarkSlots(const RValue* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        AddGCRefRValue(&values[i]);
}
} // namespace

// The base result is returned unchanged. A false from the base ends the work here, so the slots
// are not walked again, and a detached proxy stops at its null container.
bool DS_GCProxy::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    const bool marked = QXObjectBase::Mark4GC(bitmap, bitCount);
    if (!marked || !m_pContainer) return marked;
    switch (m_containerKind)
    {
    case DS_KIND_MAP:
        static_cast<CDS_Map*>(m_pContainer)
            ->ForEach(
                [](MapStore& entry)
                {
                    AddGCRefRValue(&entry.m_key);
                    AddGCRefRValue(&entry.m_value);
                });
        break;
    case DS_KIND_LIST:
    {
        auto* list = static_cast<CDS_List*>(m_pContainer);
        MarkSlots(list->m_pValues, list->m_count);
        break;
    }
    case DS_KIND_STACK:
    {
        // Popped slots keep their values (and references) until overwritten, so they are walked too.
        auto* stack = static_cast<CDS_Stack*>(m_pContainer);
        MarkSlots(stack->m_pValues, stack->m_capacity);
        break;
    }
    // The whole storage is walked, so marking does not depend on where the queue's live values
    // begin or end.
    case DS_KIND_QUEUE:
    {
        auto* queue = static_cast<CDS_Queue*>(m_pContainer);
        MarkSlots(queue->m_pValues, queue->m_capacity);
        break;
    }
    case DS_KIND_GRID:
    {
        auto* grid = static_cast<CDS_Grid*>(m_pContainer);
        // Widened before multiplying: 50000 by 50000 cells is 2500000000, more than an int32
        // holds.
        if (grid->m_pCells) MarkSlots(grid->m_pCells, int64_t(grid->m_width) * grid->m_height);
        break;
    }
    case DS_KIND_PRIORITY:
    {
        auto* priority = static_cast<CDS_Priority*>(m_pContainer);
        // Values and priorities lie in two storages with capacities of their own, and either can
        // hold references.
        MarkSlots(priority->m_pValues, priority->m_valueCapacity);
        MarkSlots(priority->m_pPriorities, priority->m_priorityCapacity);
        break;
    }
    default:
        break;
    }
    return marked;
}

// The proxy is not deleted here because the collector owns it. Clearing the container pointer
// keeps a later marking from touching a container that may be gone.
void DS_GCProxy::Detach()
{
    m_containerKind = DS_KIND_DETACHED;
    m_pContainer = nullptr;
    LeaveGlobals();
}

// ---------------------------------------------------------------------------------------------
// Store rule

bool DS_NeedsProxy(const RValue* value)
{
    return GC_HoldsCollected(value);
}

// The proxy is taken by reference so that the container's own field receives the new one; an
// existing proxy is kept, so a container has one at most.
void DS_EnsureProxy(DS_GCProxy*& proxy, int32_t kind, void* container, const RValue* value)
{
    if (!proxy && DS_NeedsProxy(value)) proxy = new DS_GCProxy(kind, container);
}

void DS_DetachProxy(DS_GCProxy*& proxy)
{
    if (!proxy) return;
    proxy->Detach();
    proxy = nullptr;
}

// The slot itself is not reset, so the caller must overwrite it or stop using it afterwards.
void DS_ReleaseReference(RValue* value)
{
    const uint32_t kind = KIND_RValue(value);
    if (kind == VALUE_STRING || kind == VALUE_ARRAY) RELEASE_RValue(value);
}

void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* proxy)
{
    if (slot == value) return;
    // Copied before the slot is released: the value may live inside what the slot holds.
    RValue copy;
    copy.v64 = 0;
    const uint32_t kind = KIND_RValue(value);
    if (kind == VALUE_ARRAY || kind == VALUE_OBJECT)
    {
        // Only stores that meet the write barrier touch the context stack, so the map calls of
        // other threads (strings and numbers) never do.
        ContextStackScope scope(proxy);
        COPY_RValue(&copy, value);
    }
    else
    {
        COPY_RValue(&copy, value);
    }
    DS_ReleaseReference(slot);
    *slot = copy;
}

// The source having a proxy is enough; its values are not examined. Making the proxy before the
// slots are copied lets those stores run with it on the context stack.
void DS_ShareProxy(DS_GCProxy*& proxy, const DS_GCProxy* sourceProxy, int32_t kind, void* container)
{
    if (!proxy && sourceProxy) proxy = new DS_GCProxy(kind, container);
}

// With 5 own values and a source capacity of 3, slots 3 and 4 are freed, the capacity becomes 3
// and slots 0 to 2 are overwritten. The container's used count is not touched, so the caller sets
// it.
bool DS_AssignSlots(RValue*& values, int32_t& capacity, int32_t ownUsed, const RValue* source,
                    int32_t sourceCapacity, DS_GCProxy* proxy)
{
    // Own values the copy does not reach would keep their references.
    for (int32_t i = sourceCapacity; i < ownUsed; ++i)
        FREE_RValue(&values[i]);
    if (!DS_GrowSlots(values, capacity, sourceCapacity)) return false;
    for (int32_t i = 0; i < sourceCapacity; ++i)
        DS_StoreValue(&values[i], &source[i], proxy);
    return true;
}

bool DS_GrowSlots(RValue*& values, int32_t& capacity, int64_t slots)
{
    if (slots < 0) slots = 0;
    if (slots > kDSMaxSlots)
    {
        MemoryManager::ReportFailure(uint64_t(slots) * sizeof(RValue));
        return false;
    }
    if (slots > 0)
    {
        // The result goes through a local, so a failed request leaves the container still owning
        // its old block.
        void* block =
            MemoryManager::ReAlloc(values, uint64_t(slots) * sizeof(RValue), __FILE__, __LINE__, true);
        if (!block) return false;
        values = static_cast<RValue*>(block);
    }
    // The limit above keeps the count within int32. For 0 slots the block stays in place and only
    // the capacity drops.
    capacity = int32_t(slots);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Container lock and mark walks

DS_HookLock::DS_HookLock()
{
    if (g_DSTableHooks.lock) g_DSTableHooks.lock();
}

DS_HookLock::~DS_HookLock()
{
    if (g_DSTableHooks.unlock) g_DSTableHooks.unlock();
}

namespace
{
// Guards are scoped, so entries leave in reverse order and each destructor's pop removes its own
// container.
thread_local std::vector<const void*> t_markWalk;

// A container a clear took from its table, to be destroyed by the outermost clear.
struct TakenContainer
{
    CDS_Map* map;
    CDS_List* list;
};
thread_local std::vector<TakenContainer> t_taken;
thread_local int32_t t_clears = 0;
} // namespace

DS_ClearWalk::DS_ClearWalk(const void* container) : m_walk(container)
{
    ++t_clears;
}

DS_ClearWalk::~DS_ClearWalk()
{
    --t_clears;
}

// Say A marks B and B marks C. A's clear queues B; deleting B runs a clear with the count at 2,
// which queues C and returns from here at once; the loop in A's clear then finds C.
void DS_ClearWalk::DestroyTaken()
{
    if (t_clears != 1) return;
    while (!t_taken.empty())
    {
        // Copied and popped before the deletes, since a nested clear may push onto this vector and
        // move its storage. One of the two pointers is null, and deleting null does nothing.
        const TakenContainer taken = t_taken.back();
        t_taken.pop_back();
        delete taken.map; // its clear runs nested and adds what it takes
        delete taken.list;
    }
}

DS_MarkWalk::DS_MarkWalk(const void* container)
{
    t_markWalk.push_back(container);
}

DS_MarkWalk::~DS_MarkWalk()
{
    t_markWalk.pop_back();
}

bool DS_MarkWalk::IsInside(const void* container)
{
    for (const void* inside : t_markWalk)
        if (inside == container) return true;
    return false;
}

bool DS_MarkedHandle(const RValue* value, int32_t* handle)
{
    if ((value->kind & (KIND_MARK_DS_MAP | KIND_MARK_DS_LIST)) == 0) return false;
    switch (KIND_RValue(value))
    {
    // A real of 3.9 names handle 3.
    case VALUE_REAL:
    case VALUE_BOOL:
        *handle = TruncToInt32(value->val);
        return true;
    case VALUE_INT32:
        *handle = value->v32;
        return true;
    case VALUE_INT64:
    case VALUE_PTR:
        *handle = int32_t(value->v64);
        return true;
    case VALUE_STRING:
        // A clear must not stop half way on a text that is no number.
        return RValue_Text(value) && tryParseInt32(RValue_Text(value), handle);
    default:
        return false;
    }
}

// A value with both marks falls through to the list table only when no map is found. A map that is
// found but being walked or held ends the search.
void DS_DestroyMarked(const RValue* value)
{
    int32_t handle;
    if (!DS_MarkedHandle(value, &handle)) return;
    if ((value->kind & KIND_MARK_DS_MAP) && g_DSTableHooks.findMap)
    {
        if (CDS_Map* map = g_DSTableHooks.findMap(handle))
        {
            if (DS_MarkWalk::IsInside(map) || Hold_IsHeld(map)) return;
            // The slot is emptied before the container is queued, so a second value naming the
            // same handle finds nothing and the container cannot be queued and deleted twice.
            if (g_DSTableHooks.forgetMap) g_DSTableHooks.forgetMap(handle);
            t_taken.push_back({map, nullptr});
            return;
        }
    }
    if ((value->kind & KIND_MARK_DS_LIST) && g_DSTableHooks.findList)
    {
        if (CDS_List* list = g_DSTableHooks.findList(handle))
        {
            if (DS_MarkWalk::IsInside(list) || Hold_IsHeld(list)) return;
            if (g_DSTableHooks.forgetList) g_DSTableHooks.forgetList(handle);
            t_taken.push_back({nullptr, list});
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Text-form plumbing

char* DS_EncodeText(CStream* stream)
{
    const char* text = nullptr;
    stream->ConvertToString(text);
    return const_cast<char*>(text);
}

// With 40 bytes left and 4 bytes each, a count of 10 fits and 11 does not.
bool DS_CountFits(const CStream* stream, int64_t count, int64_t bytesEach)
{
    const int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
    return count >= 0 && left >= 0 && count * bytesEach <= left;
}

bool DS_OpenText(CStream* stream, const char* text, int32_t version, bool legacy, int32_t* mode)
{
    stream->ConvertFromString(text);
    const int32_t found = stream->ReadInteger();
    if (found != version - 1 && found != version) return false;
    *mode = RecordModeFor(found, legacy);
    return true;
}

// DS_ReadCountedText reads in this same order, so the two must change together.
char* DS_WriteCountedText(int32_t version, const RValue* values, int32_t count)
{
    CStream stream;
    stream.WriteInteger(version);
    stream.WriteInteger(count);
    for (int32_t i = 0; i < count; ++i)
        WriteValue(&stream, &values[i]);
    return DS_EncodeText(&stream);
}

bool DS_ReadCountedText(const char* text, int32_t version, bool legacy, DS_RecordBatch* batch)
{
    CStream stream;
    int32_t mode;
    if (!DS_OpenText(&stream, text, version, legacy, &mode)) return false;
    const int64_t count = stream.ReadInteger();
    // The fit test comes first, so a damaged count is refused before it can size an allocation; it
    // also rejects negative counts.
    return DS_CountFits(&stream, count, 4) && batch->Read(&stream, count, mode);
}

DS_RecordBatch::~DS_RecordBatch()
{
    for (int64_t i = 0; i < m_count; ++i)
        FREE_RValue(&m_pValues[i]);
    MemoryManager::Free(m_pValues);
}

// Meant for one call per batch, since a second would replace the block without freeing the first.
bool DS_RecordBatch::Read(CStream* stream, int64_t count, int32_t mode)
{
    if (count <= 0) return true;
    m_pValues = static_cast<RValue*>(
        MemoryManager::Alloc(uint64_t(count) * sizeof(RValue), __FILE__, __LINE__, true));
    if (!m_pValues) return false;
    // Set before the loop so that, when a record is refused midway, the destructor still frees
    // those already read.
    m_count = count;
    for (int64_t i = 0; i < count; ++i)
        if (!ReadValue(&m_pValues[i], stream, mode)) return false;
    return true;
}

// With first 4 and count 2, records 4 and 5 go to slots 0 and 1. Nothing is checked against either
// size, so the caller grows the storage beforehand. The batch keeps its own references until it
// ends.
void DS_RecordBatch::StoreInto(RValue* values, int64_t first, int64_t count, DS_GCProxy*& proxy, int32_t kind,
                               void* container) const
{
    for (int64_t i = 0; i < count; ++i)
    {
        const RValue* value = &m_pValues[first + i];
        // Must precede the store, which needs the proxy on the context stack when the value is an
        // array or object.
        DS_EnsureProxy(proxy, kind, container, value);
        DS_StoreValue(&values[i], value, proxy);
    }
}
