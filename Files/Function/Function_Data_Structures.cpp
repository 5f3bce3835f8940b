// The ds_* family: the handle tables of stacks, queues, priority queues and grids, the rows over
// every kind, the containers' view of the map and list tables, registration and the lookups for other
// modules. Each kind's rows and entry points are in Function_Data_Structures_<Kind>.cpp (grids, lists, maps,
// and stacks with queues and priority queues), the row table in Function_Data_Structures_Rows.cpp.
#include "Files/Function/Function_Data_Structures_Rows.h"

#include "Files/Code/OwnedValue.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/CSV.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Platform/Mutex.h"

namespace Function_Data_Structures
{
DS_HandleTable<CDS_Stack> thestacks = {0, nullptr};
int32_t stacknumb = 0;
DS_HandleTable<CDS_Queue> thequeues = {0, nullptr};
int32_t queuenumb = 0;
DS_HandleTable<CDS_Priority> theprio = {0, nullptr};
int32_t prionumb = 0;
DS_HandleTable<CDS_Grid> thegrids = {0, nullptr};
int32_t gridnumb = 0;
} // namespace Function_Data_Structures

using namespace Function_Data_Structures;

// ---------------------------------------------------------------------------------------------
// Handles, precision

namespace Function_Data_Structures
{
BUILTIN_ROUTINE(F_DsSetPrecision)
{
    DS_SetPrecision(QXGetReal(args, 0));
}

BUILTIN_ROUTINE(F_DsExists)
{
    DS_AutoMutex lock;
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t kind = QXGetInt32(args, 1);
    bool exists = false;
    switch (kind)
    {
    case DS_KIND_MAP:
        exists = MapAt(handle) != nullptr;
        break;
    case DS_KIND_LIST:
        exists = ListAt(handle) != nullptr;
        break;
    case DS_KIND_STACK:
        exists = StackAt(handle) != nullptr;
        break;
    case DS_KIND_QUEUE:
        exists = QueueAt(handle) != nullptr;
        break;
    case DS_KIND_GRID:
        exists = GridAt(handle) != nullptr;
        break;
    case DS_KIND_PRIORITY:
        exists = PriorityAt(handle) != nullptr;
        break;
    default:
        break;
    }
    ReplaceReal(&result, exists ? 1 : 0);
}
} // namespace Function_Data_Structures

namespace
{
template <typename T> uint32_t CountEntries(const DS_HandleTable<T>& table, int32_t used)
{
    uint32_t count = 0;
    for (int32_t i = 0; i < used; ++i)
        if (table.items[i]) ++count;
    return count;
}

// Empties every entry below the used count, deleting what it held.
template <typename T> void DeleteAll(DS_HandleTable<T>& table, int32_t used)
{
    for (int32_t i = 0; i < used; ++i)
    {
        T* container = table.items[i];
        Forget(table, i); // emptied first: a clear that meets its own handle finds nothing
        delete container;
    }
}

template <typename T> void FreeTable(DS_HandleTable<T>& table, int32_t& used)
{
    MemoryManager::Free(table.items);
    table.items = nullptr;
    table.capacity = 0;
    table.firstFree = 0;
    used = 0;
}

// ---------------------------------------------------------------------------------------------
// The containers' view of the map and list tables.

void HookLock()
{
    DS_GetMutex()->Lock();
}

void HookUnlock()
{
    DS_GetMutex()->Unlock();
}

void HookForgetMap(int32_t handle)
{
    if (handle >= 0 && handle < mapnumb) Forget(themaps, handle);
}

void HookForgetList(int32_t handle)
{
    if (handle >= 0 && handle < listnumb) Forget(thelists, handle);
}

int32_t TableSize(int32_t kind)
{
    switch (kind)
    {
    case DS_KIND_LIST:
        return listnumb;
    case DS_KIND_STACK:
        return stacknumb;
    case DS_KIND_MAP:
        return mapnumb;
    case DS_KIND_QUEUE:
        return queuenumb;
    case DS_KIND_PRIORITY:
        return prionumb;
    case DS_KIND_GRID:
        return gridnumb;
    default:
        return 0;
    }
}

// The CSV loader's registration: a grid it could not place stays the loader's to delete.
int32_t RegisterLoadedGrid(CDS_Grid* grid)
{
    const int32_t handle = ReserveHandle(thegrids, gridnumb);
    if (handle >= 0) thegrids.items[handle] = grid;
    return handle;
}

int32_t HookStoreMap(CDS_Map* map)
{
    DS_AutoMutex lock;
    return Place(themaps, mapnumb, map);
}

int32_t HookStoreList(CDS_List* list)
{
    DS_AutoMutex lock;
    return Place(thelists, listnumb, list);
}

void InstallTableHooks()
{
    g_DSTableHooks = {HookLock,       HookUnlock,   MapAt,         ListAt, HookForgetMap,
                      HookForgetList, HookStoreMap, HookStoreList, GridAt, StackAt,
                      QueueAt,        PriorityAt,   TableSize};
    g_CSVGridTableHooks = {RegisterLoadedGrid, GridAt};
}

// The hooks are in place before main, before any thread can create a map.
[[maybe_unused]] const bool s_hooksInstalled = (InstallTableHooks(), true);

} // namespace

// ---------------------------------------------------------------------------------------------
// Registration

void InitDataStructuresFunctions()
{
    InstallTableHooks();
    g_DebugModeHooks.setupDataStructures = Setup_SetupDataStructureFunctions;
    for (const BuiltinFunctionRow* row = g_DataStructureFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

void Setup_SetupDataStructureFunctions(bool debug)
{
    Function_Replace("ds_grid_set", debug ? F_DsGridSet : F_DsGridSetFast);
    Function_Replace("ds_grid_get", debug ? F_DsGridGet : F_DsGridGetFast);
}

void FreeAllDataStructures()
{
    DS_AutoMutex lock;
    DeleteAll(themaps, mapnumb);
    DeleteAll(thelists, listnumb);
    DeleteAll(thestacks, stacknumb);
    DeleteAll(thequeues, queuenumb);
    DeleteAll(theprio, prionumb);
    DeleteAll(thegrids, gridnumb);
    g_HTTP_AsyncLoad = -1; // its map is gone with the others
}

void FINALIZE_Function_Data_Structures()
{
    FreeAllDataStructures();
    DS_AutoMutex lock;
    FreeTable(themaps, mapnumb);
    FreeTable(thelists, listnumb);
    FreeTable(thestacks, stacknumb);
    FreeTable(thequeues, queuenumb);
    FreeTable(theprio, prionumb);
    FreeTable(thegrids, gridnumb);
}

// ---------------------------------------------------------------------------------------------
// Lookups for other modules

CDS_Stack** GetTheStacks(int32_t* count)
{
    if (count) *count = stacknumb;
    return thestacks.items;
}

CDS_Queue** GetTheQueues(int32_t* count)
{
    if (count) *count = queuenumb;
    return thequeues.items;
}

CDS_Priority** GetThePriorityQueues(int32_t* count)
{
    if (count) *count = prionumb;
    return theprio.items;
}

CDS_Grid** GetTheGrids(int32_t* count)
{
    if (count) *count = gridnumb;
    return thegrids.items;
}

uint32_t CountDsStackEntries()
{
    return CountEntries(thestacks, stacknumb);
}

uint32_t CountDsQueueEntries()
{
    return CountEntries(thequeues, queuenumb);
}

uint32_t CountDsPrioEntries()
{
    return CountEntries(theprio, prionumb);
}

uint32_t CountDsGridEntries()
{
    return CountEntries(thegrids, gridnumb);
}
