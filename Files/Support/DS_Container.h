#pragma once
// What every ds_* container (stack, queue, list, map, priority queue, grid) shares: the collector
// proxy that stands for a container holding collected values, the store rule, the hooks through
// which list and map clears reach the handle tables and the container lock, and the guard that
// stops walks along container marks from going round a cycle.
//
// Containers are plain engine objects used from the main thread; the map calls that other
// threads make run under the container lock, and store only strings and numbers.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "Files/Code/Hold.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/GCProxy.h"

class CDS_Map;
class CDS_List;
class CDS_Grid;
class CDS_Stack;
class CDS_Queue;
class CDS_Priority;
class CStream;

// Container kind codes, shared by the proxies and the handle tables.
enum DSKind : int32_t
{
    DS_KIND_DETACHED = -1, // a proxy whose container let it go
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// The collected object that stands for one container once it stores an array, object or
// accessor: a global object while attached, whose marking walks the container's values, and the
// context-stack entry of every store, so the write barrier charges stored objects to it. The
// container does not own it: once detached it is garbage that the collector frees.
class DS_GCProxy : public GCProxy
{
public:
    int32_t m_containerKind; // DSKind
    void* m_pContainer;      // the CDS_* object of that kind; null once detached

    DS_GCProxy(int32_t kind, void* container) : m_containerKind(kind), m_pContainer(container) {}

    // The base marking; a newly marked attached proxy pends every value its container holds.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;

    // Kind -1, no container, no longer a global object.
    void Detach();
};

// The words of the error that refuses a change freeing or moving a held container (Hold_Refuses):
// "<row>: the grid is in use by <holder>".
inline constexpr const char* DS_MAP_IN_USE = "the map";
inline constexpr const char* DS_LIST_IN_USE = "the list";
inline constexpr const char* DS_GRID_IN_USE = "the grid";
inline constexpr const char* DS_STACK_IN_USE = "the stack";
inline constexpr const char* DS_QUEUE_IN_USE = "the queue";
inline constexpr const char* DS_PRIORITY_IN_USE = "the priority queue";

// True for the values a container needs a proxy for: those holding a collected object
// (GC_HoldsCollected).
bool DS_NeedsProxy(const RValue* value);
// Makes `proxy` for `container` of `kind` when there is none and `value` needs one.
void DS_EnsureProxy(DS_GCProxy*& proxy, int32_t kind, void* container, const RValue* value);
// Detaches `proxy` when there is one and forgets it.
void DS_DetachProxy(DS_GCProxy*& proxy);
// The store rule: `slot` receives a copy of `value` (kind word and flags whole, so container
// marks travel) and its old string or array reference is released; `proxy` (may be null) is on
// the context stack while the copy meets the write barrier. Safe when `value` is `slot`.
void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* proxy);

// The handle tables of maps, lists and grids and the container lock, as list and map clears and
// the motion grids' copy need them. The module that owns the tables installs the hooks at start-up; while one
// is null, marks name no container and no lock is taken.
struct DS_TableHooks
{
    // Takes and releases one level of the container lock (recursive).
    void (*lock)();
    void (*unlock)();
    // The container at `handle`; null for a handle outside the table or an empty slot.
    CDS_Map* (*findMap)(int32_t handle);
    CDS_List* (*findList)(int32_t handle);
    // Empties the slot at `handle`; the caller deletes the container it held.
    void (*forgetMap)(int32_t handle);
    void (*forgetList)(int32_t handle);
    // Stores a new container (made with new) under a free handle and takes it over: the handle,
    // or -1 with the container deleted. Taken under the lock.
    int32_t (*storeMap)(CDS_Map* map);
    int32_t (*storeList)(CDS_List* list);
    // The ds_grid at `handle` (the motion grids copy into one); null as for the others.
    CDS_Grid* (*findGrid)(int32_t handle);
    // The other kinds' containers, as for the others, and the size of a kind's table (DSKind;
    // its used count), which the debugger reads.
    CDS_Stack* (*findStack)(int32_t handle);
    CDS_Queue* (*findQueue)(int32_t handle);
    CDS_Priority* (*findPriority)(int32_t handle);
    int32_t (*tableSize)(int32_t kind);

    // No tables: marks name no container and no lock is taken.
    static DS_TableHooks Default();
};
extern DS_TableHooks g_DSTableHooks;

// Holds the container lock (through the hooks) for a scope, so a runtime error releases it.
class DS_HookLock
{
public:
    DS_HookLock();
    ~DS_HookLock();
    DS_HookLock(const DS_HookLock&) = delete;
    DS_HookLock& operator=(const DS_HookLock&) = delete;
};

// The containers that walks along container marks (clear, destruction, JSON encoding) are inside
// on this thread. A walk enters each container before it follows the marks of its values and
// skips a mark naming a container it is inside, so a map added to itself, or a list and a map
// marking each other, are walked once.
class DS_MarkWalk
{
public:
    // Enters `container` (any container object) for the life of the guard.
    explicit DS_MarkWalk(const void* container);
    ~DS_MarkWalk();
    DS_MarkWalk(const DS_MarkWalk&) = delete;
    DS_MarkWalk& operator=(const DS_MarkWalk&) = delete;
    // True while some walk on this thread is inside `container`.
    static bool IsInside(const void* container);
};

// A clear of a list or map: enters the container (DS_MarkWalk) and counts the clears running on
// this thread. Containers DS_DestroyMarked takes from their tables are destroyed by the
// outermost clear when its own values are done (DestroyTaken), one after another and never
// inside one another's clear, so a chain of nested containers costs no native depth.
class DS_ClearWalk
{
public:
    explicit DS_ClearWalk(const void* container);
    ~DS_ClearWalk();
    DS_ClearWalk(const DS_ClearWalk&) = delete;
    DS_ClearWalk& operator=(const DS_ClearWalk&) = delete;
    // In the outermost clear: destroys every container taken meanwhile, and those their clears
    // take in turn. Nothing in a nested clear.
    void DestroyTaken();

private:
    DS_MarkWalk m_walk;
};

// The handle a marked value names: numbers truncated, strings parsed without raising an error;
// false for an unmarked value or one that names nothing.
bool DS_MarkedHandle(const RValue* value, int32_t* handle);
// The clear of a list or map meeting a marked value: the map (map mark, tested first) or list
// the value names is removed from its table and left to the outermost clear to destroy
// (DS_ClearWalk), unless its slot is empty, a walk on this thread is inside it, or a built-in
// that runs script code holds it (then it stays in its table). Call under
// the container lock, inside a DS_ClearWalk.
void DS_DestroyMarked(const RValue* value);

// Slots of one container storage at most (2 GiB of values); more is refused as an allocation.
constexpr int64_t kDSMaxSlots = int64_t(1) << 27;
// Makes `values` hold at least `slots` slots (new storage zero-filled, a block never shrinks)
// and sets `capacity` to `slots`. False, with both unchanged, when the storage cannot be had
// (the failure is reported to the heap, whose handler may raise an error).
bool DS_GrowSlots(RValue*& values, int32_t& capacity, int64_t slots);
// Releases the string or array reference `value` holds, and nothing else.
void DS_ReleaseReference(RValue* value);
// A copy from a container that has a proxy makes one for `container` when it has none.
void DS_ShareProxy(DS_GCProxy*& proxy, const DS_GCProxy* sourceProxy, int32_t kind, void* container);
// The copy of one slot storage into another: own slots from `sourceCapacity` up to `ownUsed`
// are released fully, the storage is made `sourceCapacity` slots and every source slot is
// stored into the same slot. False, with nothing copied, when the storage cannot grow.
bool DS_AssignSlots(RValue*& values, int32_t& capacity, int32_t ownUsed, const RValue* source,
                    int32_t sourceCapacity, DS_GCProxy* proxy);

// Text-form plumbing shared by the containers.
// The bytes written so far as a new engine-heap hexadecimal text (free with MemoryManager::Free).
char* DS_EncodeText(CStream* stream);
// True when `count` records of at least `bytesEach` bytes can still be in the stream.
bool DS_CountFits(const CStream* stream, int64_t count, int64_t bytesEach);
// Decodes a container text into `stream` and reads its version: true, with the record mode in
// `mode`, for `version` or the version before it; false for anything else.
bool DS_OpenText(CStream* stream, const char* text, int32_t version, bool legacy, int32_t* mode);

// The text form of stacks and lists: `version`, the count, then the values.
char* DS_WriteCountedText(int32_t version, const RValue* values, int32_t count);

// Records read from a container text before any of them is stored, so a refused text changes
// nothing; released when the batch ends.
class DS_RecordBatch
{
public:
    DS_RecordBatch() = default;
    ~DS_RecordBatch();
    DS_RecordBatch(const DS_RecordBatch&) = delete;
    DS_RecordBatch& operator=(const DS_RecordBatch&) = delete;
    // Reads `count` records in `mode` (the caller has checked that they can fit); false when
    // one is refused.
    bool Read(CStream* stream, int64_t count, int32_t mode);
    RValue* operator[](int64_t index) const { return &m_pValues[index]; }
    int64_t Count() const { return m_count; }
    // Stores `count` records from `first` into `values` from slot 0, making the container's
    // proxy at the first record that needs one.
    void StoreInto(RValue* values, int64_t first, int64_t count, DS_GCProxy*& proxy, int32_t kind,
                   void* container) const;

private:
    RValue* m_pValues = nullptr;
    int64_t m_count = 0;
};

// Stable merge sort of `count` items by `compare(a, b)` (negative, 0 or positive), through
// `scratch` of `count` items. Every item is kept whatever the comparison answers.
template <typename T, typename Compare>
void DS_MergeSort(T* items, T* scratch, int32_t count, Compare compare)
{
    T* from = items;
    T* to = scratch;
    for (int64_t width = 1; width < count; width *= 2)
    {
        for (int64_t start = 0; start < count; start += 2 * width)
        {
            const int64_t middle = std::min<int64_t>(start + width, count);
            const int64_t end = std::min<int64_t>(start + 2 * width, count);
            int64_t left = start, right = middle, out = start;
            while (left < middle && right < end)
                to[out++] = compare(from[right], from[left]) < 0 ? from[right++] : from[left++];
            while (left < middle)
                to[out++] = from[left++];
            while (right < end)
                to[out++] = from[right++];
        }
        std::swap(from, to);
    }
    if (from != items)
        for (int32_t i = 0; i < count; ++i)
            items[i] = from[i];
}

// Reads a text of `version` (or the one before it) in the form DS_WriteCountedText writes into
// `batch`; false for another version or a count that cannot be.
bool DS_ReadCountedText(const char* text, int32_t version, bool legacy, DS_RecordBatch* batch);
