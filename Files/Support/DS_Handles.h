#pragma once
// The handle tables of ds_maps and ds_lists, the container lock "DsMutex", and the entry points
// through which any module or thread makes and fills maps: every asynchronous event hands its
// data to scripts as a map (CreateDsMap). The ds_* built-ins (Files/Function) keep the tables of
// the other four kinds and every row, and work on these tables through the same helpers.
//
// Threads: GetDsMap, AddToDsMap, F_DsMapAdd_Internal, CreateDsMap and FindFreeDsMapIndex may be
// called from any thread; they hold the container lock while they touch the map table or a map.
// Everything else runs on the main thread.
#include <cstdint>

#include "Files/Code/Hold.h"
#include "Platform/MemoryManager.h"

struct RValue;
class CDS_List;
class CDS_Map;
class Mutex;

// One handle table: `capacity` entries of room and the entries themselves, owning pointers
// (null for a free slot). A handle is an entry's index; with the table's used count it is valid
// when 0 <= handle < used count and the entry is not null. The used count never falls and the
// entries never shrink; the table grows by 16 entries when full. `firstFree`: no entry below it
// is free, so the search for the lowest free entry starts there (every entry is emptied through
// Forget, which lowers it).
template <typename T> struct DS_HandleTable
{
    int32_t capacity;
    T** items;
    int32_t firstFree = 0;
};

constexpr int32_t DS_TABLE_GROWTH = 16;

namespace DS_Handles
{
template <typename T> T* Lookup(const DS_HandleTable<T>& table, int32_t used, int32_t handle)
{
    return handle >= 0 && handle < used ? table.items[handle] : nullptr;
}

// Lookup for a built-in on the main thread: the container found is held until the built-in
// returns (Hold_Take), so script code it runs meanwhile cannot free or move it.
template <typename T> T* LookupHeld(const DS_HandleTable<T>& table, int32_t used, int32_t handle)
{
    T* container = Lookup(table, used, handle);
    if (container) Hold_Take(container);
    return container;
}

// The first free entry below the used count, else the used count (the table first growing by
// 16 entries when full), which then rises. -1 when the heap cannot grow the table (its failure
// handler has reported it).
template <typename T> int32_t ReserveHandle(DS_HandleTable<T>& table, int32_t& used)
{
    // The entry found stays the hint: the caller may leave it unfilled.
    for (int32_t i = table.firstFree; i < used; ++i)
        if (!table.items[i]) return table.firstFree = i;
    if (used >= table.capacity)
    {
        const int32_t grown = used + DS_TABLE_GROWTH;
        void* block =
            MemoryManager::ReAlloc(table.items, uint64_t(grown) * sizeof(T*), __FILE__, __LINE__, true);
        if (!block) return -1;
        table.items = static_cast<T**>(block);
        for (int32_t i = table.capacity; i < grown; ++i)
            table.items[i] = nullptr;
        table.capacity = grown;
    }
    table.firstFree = used;
    return used++;
}

// Empties the entry of `handle` (the caller deletes what it held).
template <typename T> void Forget(DS_HandleTable<T>& table, int32_t handle)
{
    table.items[handle] = nullptr;
    if (handle < table.firstFree) table.firstFree = handle;
}

// Stores a new container under a fresh handle; -1 (the container deleted) when none can be had.
template <typename T> int32_t Place(DS_HandleTable<T>& table, int32_t& used, T* container)
{
    const int32_t handle = ReserveHandle(table, used);
    if (handle < 0)
    {
        delete container;
        return -1;
    }
    table.items[handle] = container;
    return handle;
}
} // namespace DS_Handles

// The list and map tables. Maps: read and written only under the container lock.
extern DS_HandleTable<CDS_List> thelists;
extern int32_t listnumb;
extern DS_HandleTable<CDS_Map> themaps;
extern int32_t mapnumb;

// The container lock: one recursive mutex, made by the first call from any thread and never
// destroyed.
Mutex* DS_GetMutex();

// Holds the container lock for the life of the scope, so a runtime error releases it.
class DS_AutoMutex
{
public:
    DS_AutoMutex();
    ~DS_AutoMutex();
    DS_AutoMutex(const DS_AutoMutex&) = delete;
    DS_AutoMutex& operator=(const DS_AutoMutex&) = delete;
};

// Raises "Data structure with index does not exist.", the error of every handle that names no
// container of its kind.
void DS_NoSuchHandle();

// Reserve a handle by the allocation rule without storing a container: the caller stores its
// new container there. Maps: the lock is taken here, and the caller must hold it from before
// this call until the map is stored.
int32_t FindFreeDsListIndex();
int32_t FindFreeDsMapIndex();
// Entries in use of each table. The map count takes the lock.
uint32_t CountDsListEntries();
uint32_t CountDsMapEntries();

// Map entry points for any thread. Each holds the container lock for its whole work.
// The map of a handle, or null. The pointer is only safe to use while the caller holds the lock.
CDS_Map* GetDsMap(int32_t map);
// Adds key -> real (or key -> text) to the map of a handle: false for a null key or no such
// map, true otherwise (also when the key was present and nothing changed). Texts are copied.
bool AddToDsMap(int32_t map, const char* key, double value);
bool AddToDsMap(int32_t map, const char* key, const char* value);
// A new map (256 buckets) of `count` entries given as triples (const char* key, double real,
// const char* text): the value is a string of the text when it is not null, else the real; a
// repeated key keeps its first value. Its handle.
int32_t CreateDsMap(int count, ...);
// Adds one pair as CDS_Map::Add (a present key keeps its value): true when added; false for a
// bad handle or a null text key. Texts and the value are copied.
bool F_DsMapAdd_Internal(int32_t map, const char* key, double value);
bool F_DsMapAdd_Internal(int32_t map, const char* key, int64_t value);
bool F_DsMapAdd_Internal(int32_t map, const char* key, const RValue* value);
bool F_DsMapAdd_Internal(int32_t map, const char* key, const char* value);
bool F_DsMapAdd_Internal(int32_t map, double key, double value);
bool F_DsMapAdd_Internal(int32_t map, double key, const char* value);
// The map of a handle for a built-in on the main thread, held until the built-in returns; null
// for no such map. The caller holds the lock. Not for the entry points other threads call.
CDS_Map* GetDsMapHeld(int32_t map);

// Destroy a map or list by handle as "ds_map_destroy" and "ds_list_destroy" do: a free slot
// inside the table is silent, a handle outside it raises DS_NoSuchHandle's error; a container
// held by a built-in that runs script code raises that error and stays. Main thread.
void DestroyDsMap(int32_t map);
void DestroyDsList(int32_t list);
