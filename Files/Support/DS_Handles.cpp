// The map and list handle tables, the container lock and the map entry points.
#include "Files/Support/DS_Handles.h"

#include <cstdarg>

#include "Files/Code/Error.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/Mutex.h"

using namespace DS_Handles;

DS_HandleTable<CDS_List> thelists = {0, nullptr};
int32_t listnumb = 0;
DS_HandleTable<CDS_Map> themaps = {0, nullptr};
int32_t mapnumb = 0;

Mutex* DS_GetMutex()
{
    // Made once by whichever thread comes first (a function-local static is thread-safe) and
    // deliberately never destroyed: other threads may still hold it while the process ends.
    static Mutex* const mutex = new Mutex("DsMutex");
    return mutex;
}

DS_AutoMutex::DS_AutoMutex()
{
    DS_GetMutex()->Lock();
}

DS_AutoMutex::~DS_AutoMutex()
{
    DS_GetMutex()->Unlock();
}

void DS_NoSuchHandle()
{
    QXError("Data structure with index does not exist.");
}

namespace
{
template <typename T> uint32_t CountEntries(const DS_HandleTable<T>& table, int32_t used)
{
    uint32_t count = 0;
    for (int32_t i = 0; i < used; ++i)
        if (table.items[i]) ++count;
    return count;
}

// Under the lock: false for a bad handle.
bool AddUnderLock(int32_t handle, const RValue* key, const RValue* value)
{
    DS_AutoMutex lock;
    CDS_Map* map = Lookup(themaps, mapnumb, handle);
    return map && map->Add(key, value);
}
} // namespace

int32_t FindFreeDsListIndex()
{
    return ReserveHandle(thelists, listnumb);
}

int32_t FindFreeDsMapIndex()
{
    DS_AutoMutex lock;
    return ReserveHandle(themaps, mapnumb);
}

uint32_t CountDsListEntries()
{
    return CountEntries(thelists, listnumb);
}

uint32_t CountDsMapEntries()
{
    DS_AutoMutex lock;
    return CountEntries(themaps, mapnumb);
}

// ---------------------------------------------------------------------------------------------
// Map entry points for any thread

CDS_Map* GetDsMap(int32_t map)
{
    DS_AutoMutex lock;
    return Lookup(themaps, mapnumb, map);
}

CDS_Map* GetDsMapHeld(int32_t map)
{
    DS_AutoMutex lock;
    return LookupHeld(themaps, mapnumb, map);
}

bool AddToDsMap(int32_t map, const char* key, double value)
{
    if (!key) return false;
    DS_AutoMutex lock; // the whole add: the main thread may destroy the map meanwhile
    CDS_Map* target = Lookup(themaps, mapnumb, map);
    if (!target) return false;
    target->Add(key, value, nullptr);
    return true;
}

bool AddToDsMap(int32_t map, const char* key, const char* value)
{
    if (!key) return false;
    DS_AutoMutex lock;
    CDS_Map* target = Lookup(themaps, mapnumb, map);
    if (!target) return false;
    OwnedValue keyValue(key), text(value);
    target->Add(&keyValue.v, &text.v);
    return true;
}

int32_t CreateDsMap(int count, ...)
{
    // Filled before it is published: no other thread can see it until it has its slot.
    CDS_Map* map = new CDS_Map();
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; i < count; ++i)
    {
        const char* key = va_arg(pairs, const char*);
        const double real = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        map->Add(key ? key : "", real, text);
    }
    va_end(pairs);

    DS_AutoMutex lock; // from the reservation until the map is stored
    const int32_t handle = FindFreeDsMapIndex();
    if (handle < 0)
    {
        delete map;
        return -1;
    }
    themaps.items[handle] = map;
    return handle;
}

bool F_DsMapAdd_Internal(int32_t map, const char* key, double value)
{
    if (!key) return false;
    OwnedValue keyValue(key), real(value);
    return AddUnderLock(map, &keyValue.v, &real.v);
}

bool F_DsMapAdd_Internal(int32_t map, const char* key, int64_t value)
{
    if (!key) return false;
    OwnedValue keyValue(key), number;
    SetInt64(&number.v, value);
    return AddUnderLock(map, &keyValue.v, &number.v);
}

bool F_DsMapAdd_Internal(int32_t map, const char* key, const RValue* value)
{
    if (!key || !value) return false;
    OwnedValue keyValue(key);
    return AddUnderLock(map, &keyValue.v, value);
}

bool F_DsMapAdd_Internal(int32_t map, const char* key, const char* value)
{
    if (!key) return false;
    OwnedValue keyValue(key), text(value);
    return AddUnderLock(map, &keyValue.v, &text.v);
}

bool F_DsMapAdd_Internal(int32_t map, double key, double value)
{
    OwnedValue keyValue(key), real(value);
    return AddUnderLock(map, &keyValue.v, &real.v);
}

bool F_DsMapAdd_Internal(int32_t map, double key, const char* value)
{
    OwnedValue keyValue(key), text(value);
    return AddUnderLock(map, &keyValue.v, &text.v);
}

void DestroyDsMap(int32_t map)
{
    DS_AutoMutex lock;
    if (map < 0 || map >= mapnumb)
    {
        DS_NoSuchHandle();
        return;
    }
    CDS_Map* target = themaps.items[map];
    if (!target || Hold_Refuses(target, DS_MAP_IN_USE)) return;
    Forget(themaps, map);
    delete target;
}

void DestroyDsList(int32_t list)
{
    if (list < 0 || list >= listnumb)
    {
        DS_NoSuchHandle();
        return;
    }
    DS_AutoMutex lock; // the clear destroys nested maps
    CDS_List* target = thelists.items[list];
    if (!target || Hold_Refuses(target, DS_LIST_IN_USE)) return;
    Forget(thelists, list);
    delete target;
}
