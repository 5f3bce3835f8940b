// The ds_* built-ins over the six handle tables, the container lock, the direct entries of
// compiled code and the entry points for other modules, other threads and native code.
//
// Every row reads its handle with QXGetInt32; a handle that names no container of the row's
// kind raises "Data structure with index does not exist." and nothing else happens. QXError
// returns only while errors are suppressed, so every call of it is followed by a return.
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Data_Structures_Secure.h"

#include <cstdarg>
#include <new>
#include <type_traits>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/OwnedValue.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Instance/Array.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/CSV.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"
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

DS_HandleTable<CDS_List> thelists = {0, nullptr};
int32_t listnumb = 0;
DS_HandleTable<CDS_Map> themaps = {0, nullptr};
int32_t mapnumb = 0;

using namespace Function_Data_Structures;

// The family's rows, at the end of this file.
extern const BuiltinFunctionRow g_DataStructureFunctionRows[];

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

namespace
{
// ---------------------------------------------------------------------------------------------
// Handle tables

template <typename T> T* Lookup(const DS_HandleTable<T>& table, int32_t used, int32_t handle)
{
    return handle >= 0 && handle < used ? table.items[handle] : nullptr;
}

// The first free entry below the used count, else the used count (the table first growing by
// 16 entries when full), which then rises. -1 when the heap cannot grow the table (its failure
// handler has reported it).
template <typename T> int32_t ReserveHandle(DS_HandleTable<T>& table, int32_t& used)
{
    for (int32_t i = 0; i < used; ++i)
        if (!table.items[i]) return i;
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
    return used++;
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
        table.items[i] = nullptr; // emptied first: a clear that meets its own handle finds nothing
        delete container;
    }
}

template <typename T> void FreeTable(DS_HandleTable<T>& table, int32_t& used)
{
    MemoryManager::Free(table.items);
    table.items = nullptr;
    table.capacity = 0;
    used = 0;
}

CDS_Stack* StackAt(int32_t handle)
{
    return Lookup(thestacks, stacknumb, handle);
}
CDS_Queue* QueueAt(int32_t handle)
{
    return Lookup(thequeues, queuenumb, handle);
}
CDS_Priority* PriorityAt(int32_t handle)
{
    return Lookup(theprio, prionumb, handle);
}
CDS_Grid* GridAt(int32_t handle)
{
    return Lookup(thegrids, gridnumb, handle);
}
CDS_List* ListAt(int32_t handle)
{
    return Lookup(thelists, listnumb, handle);
}
// Under the container lock.
CDS_Map* MapAt(int32_t handle)
{
    return Lookup(themaps, mapnumb, handle);
}

void NoSuchHandle()
{
    QXError("Data structure with index does not exist.");
}

// The container named by argument `index`, or null after raising the handle error.
template <typename T, T* (*At)(int32_t)> T* Argument(const RValue* args, int index)
{
    T* container = At(QXGetInt32(args, index));
    if (!container) NoSuchHandle();
    return container;
}

CDS_Stack* StackArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Stack, StackAt>(args, index);
}
CDS_Queue* QueueArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Queue, QueueAt>(args, index);
}
CDS_Priority* PriorityArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Priority, PriorityAt>(args, index);
}
CDS_List* ListArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_List, ListAt>(args, index);
}
// Under the container lock.
CDS_Map* MapArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Map, MapAt>(args, index);
}

CDS_Grid* CheckedGrid(int32_t handle)
{
    CDS_Grid* grid = GridAt(handle);
    if (!grid) NoSuchHandle();
    return grid;
}

// ---------------------------------------------------------------------------------------------
// Results

// The result becomes a copy of `value`, kind word and flags whole (marks included).
void CopyOut(RValue& result, const RValue* value)
{
    FREE_RValue(&result);
    COPY_RValue(&result, value);
}

// As CopyOut, with the top byte of the kind word cleared so no container mark leaves.
void CopyOutUnmarked(RValue& result, const RValue* value)
{
    CopyOut(result, value);
    result.kind &= MASK_KIND_RVALUE;
}

// The result becomes a string of a container text, which is freed here.
void SetText(RValue& result, char* text)
{
    QXCreateString(&result, text);
    MemoryManager::Free(text);
}

// The oldest-records switch of the stack, queue, list, map and grid read rows.
bool LegacyArgument(int argc, const RValue* args)
{
    return argc > 2 && QXGetInt32(args, 2) > 0;
}

// ---------------------------------------------------------------------------------------------
// Rows the kinds share (grids have their own: they read every argument before the handle).

// A new container in a fresh slot; its handle.
template <typename T, DS_HandleTable<T>& Table, int32_t& Used>
void F_DsCreateRow(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ReplaceReal(&result, Place(Table, Used, new T()));
}

// Stacks, queues and priority queues: a freed slot raises like any bad handle.
template <typename T, DS_HandleTable<T>& Table, int32_t& Used>
void F_DsDestroyRow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    T* container = Lookup(Table, Used, handle);
    if (!container)
    {
        NoSuchHandle();
        return;
    }
    Table.items[handle] = nullptr;
    delete container;
}

struct NoGuard
{
};

// `Guard` is held for the whole row: the container lock for maps, nothing for the others.
template <typename T, T* (*At)(int32_t), typename Guard = NoGuard> struct SharedRows
{
    static void Clear(RValue&, CInstance*, CInstance*, int, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) container->Clear();
    }
    // The destination is tested first; a copy onto itself does nothing.
    static void Copy(RValue&, CInstance*, CInstance*, int, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        T* to = Argument<T, At>(args, 0);
        if (!to) return;
        T* from = Argument<T, At>(args, 1);
        if (from && from != to) to->Assign(from);
    }
    static void Size(RValue& result, CInstance*, CInstance*, int, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) ReplaceReal(&result, container->Size());
    }
    static void Empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) ReplaceReal(&result, container->Empty() ? 1 : 0);
    }
    static void Write(RValue& result, CInstance*, CInstance*, int, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) SetText(result, container->WriteToString());
    }
    // A third argument selects the oldest value records: an integer above 0, or for priority
    // queues a boolean.
    static void Read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
    {
        [[maybe_unused]] Guard guard;
        T* container = Argument<T, At>(args, 0);
        if (!container) return;
        const char* text = QXGetString(args, 1);
        const bool legacy =
            std::is_same_v<T, CDS_Priority> ? argc > 2 && QXGetBool(args, 2) : LegacyArgument(argc, args);
        container->ReadFromString(text, legacy);
    }
};

using ListRows = SharedRows<CDS_List, ListAt>;
using MapRows = SharedRows<CDS_Map, MapAt, DS_AutoMutex>;
using StackRows = SharedRows<CDS_Stack, StackAt>;
using QueueRows = SharedRows<CDS_Queue, QueueAt>;
using PriorityRows = SharedRows<CDS_Priority, PriorityAt>;

// ---------------------------------------------------------------------------------------------
// Handles, precision

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_SetPrecision(QXGetReal(args, 0));
}

void F_DsExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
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

// ---------------------------------------------------------------------------------------------
// Grids. Every row reads all its arguments before it tests the handle; rows with two grids test
// the destination first.

void ReportCellOutside(const char* access, int32_t handle, int32_t x, int32_t y, const CDS_Grid* grid)
{
    dbg_csol->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", handle, access, x, y,
                     grid->m_width, grid->m_height);
}

void GridSetChecked(int32_t handle, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("writing", handle, x, y, grid);
        return;
    }
    grid->Set(x, y, value);
}

void GridSetFast(int32_t handle, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = GridAt(handle);
    if (grid && grid->Inside(x, y)) grid->Set(x, y, value);
}

void GridGetChecked(RValue& result, int32_t handle, int32_t x, int32_t y)
{
    FREE_RValue(&result);
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("reading", handle, x, y, grid);
        return;
    }
    COPY_RValue(&result, grid->CellAt(x, y));
}

void GridGetFast(RValue& result, int32_t handle, int32_t x, int32_t y)
{
    FREE_RValue(&result);
    CDS_Grid* grid = GridAt(handle);
    if (grid && grid->Inside(x, y)) COPY_RValue(&result, grid->CellAt(x, y));
}

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t width = QXGetInt32(args, 0);
    const int32_t height = QXGetInt32(args, 1);
    ReplaceReal(&result, QXKSC_ds_grid_create(width, height));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    thegrids.items[handle] = nullptr;
    delete grid;
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t destination = QXGetInt32(args, 0);
    const int32_t source = QXGetInt32(args, 1);
    CDS_Grid* to = CheckedGrid(destination);
    if (!to) return;
    CDS_Grid* from = CheckedGrid(source);
    if (!from || from == to) return;
    to->Assign(from);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t width = QXGetInt32(args, 1);
    const int32_t height = QXGetInt32(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    grid->Resize(width < 0 ? 0 : width, height < 0 ? 0 : height);
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) ReplaceReal(&result, grid->GetWidth());
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) ReplaceReal(&result, grid->GetHeight());
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) grid->Clear(&args[1]);
}

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) grid->Shuffle();
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t column = QXGetInt32(args, 1);
    const bool ascending = QXGetBool(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->Sort(column, ascending ? 1 : -1);
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) SetText(result, grid->WriteToString());
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const char* text = QXGetString(args, 1);
    const bool legacy = LegacyArgument(argc, args);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->ReadFromString(text, legacy);
}

void F_DsGridSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridSetChecked(handle, x, y, &args[3]);
}

void F_DsGridSetFast(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridSetFast(handle, x, y, &args[3]);
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridGetChecked(result, handle, x, y);
}

void F_DsGridGetFast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridGetFast(result, handle, x, y);
}

// "_pre" gives the new value, "_post" the old one; a cell outside prints the writing line.
template <bool Post> void F_DsGridSetAccessor(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    const RValue* value = &args[3];
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("writing", handle, x, y, grid);
        return;
    }
    if (Post) CopyOut(result, grid->CellAt(x, y));
    grid->Set(x, y, value);
    if (!Post) CopyOut(result, value);
}

template <int32_t Operation> void F_DsGridCellOperation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->Cell_Operation(handle, Operation, x, y, &args[3]);
}

template <int32_t Operation> void F_DsGridRegionOperation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->Region_Operation(Operation, x1, y1, x2, y2, &args[5]);
}

template <int32_t Operation> void F_DsGridDiskOperation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->Disk_Operation(Operation, x, y, radius, &args[4]);
}

template <int32_t Operation> void F_DsGridGridOperation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t destination = QXGetInt32(args, 0);
    const int32_t source = QXGetInt32(args, 1);
    const int32_t x1 = QXGetInt32(args, 2);
    const int32_t y1 = QXGetInt32(args, 3);
    const int32_t x2 = QXGetInt32(args, 4);
    const int32_t y2 = QXGetInt32(args, 5);
    const int32_t x = QXGetInt32(args, 6);
    const int32_t y = QXGetInt32(args, 7);
    CDS_Grid* to = CheckedGrid(destination);
    if (!to) return;
    const CDS_Grid* from = CheckedGrid(source);
    if (from) to->Grid_Operation(Operation, from, x1, y1, x2, y2, x, y);
}

using RegionQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

template <RegionQuery Query>
void F_DsGridRegionQuery(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Query)(&result, x1, y1, x2, y2);
}

template <DiskQuery Query> void F_DsGridDiskQuery(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Query)(&result, x, y, radius);
}

template <RegionSearch Search>
void F_DsGridRegionSearch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Search)(&result, x1, y1, x2, y2, &args[5]);
}

template <DiskSearch Search>
void F_DsGridDiskSearch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Search)(&result, x, y, radius, &args[4]);
}

// ---------------------------------------------------------------------------------------------
// Lists

// A free slot inside the table is silent; a handle outside it raises.
void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    if (handle < 0 || handle >= listnumb)
    {
        NoSuchHandle();
        return;
    }
    DS_AutoMutex lock; // the clear destroys nested maps
    CDS_List* list = thelists.items[handle];
    if (!list) return;
    thelists.items[handle] = nullptr;
    delete list;
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2)
    {
        NoSuchHandle();
        return;
    }
    CDS_List* list = ListArgument(args);
    if (!list) return;
    for (int i = 1; i < argc; ++i)
        list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Insert(QXGetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Replace(QXGetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Delete(QXGetInt32(args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = ListArgument(args)) ReplaceReal(&result, list->Find(&args[1]));
}

void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    if (const RValue* value = list->GetValue(QXGetInt32(args, 1))) CopyOutUnmarked(result, value);
}

template <uint32_t Mark> void F_DsListIsMarked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    if (const RValue* value = list->GetValue(QXGetInt32(args, 1)))
        ReplaceBool(&result, (value->kind & Mark) != 0);
}

template <uint32_t Mark> void F_DsListMark(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    RValue* value = list->GetValue(QXGetInt32(args, 1));
    if (!value)
    {
        ReplaceReal(&result, -1);
        return;
    }
    value->kind |= Mark;
    CopyOutUnmarked(result, value);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Sort(QXGetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = ListArgument(args)) list->Shuffle();
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QXGetInt32(args, 0);
    CDS_List* list = ListAt(handle);
    if (!list)
    {
        NoSuchHandle();
        return;
    }
    const int32_t index = QXGetInt32(args, 1);
    if (index < 0)
    {
        dbg_csol->Output("LIST %d index is negative (%d)\n", handle, index);
        return;
    }
    list->Set(index, &args[2], nullptr);
}

// "_pre" gives the new value, "_post" the old one; a negative index is a runtime error.
template <bool Post> void F_DsListSetAccessor(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    const int32_t index = QXGetInt32(args, 1);
    if (index < 0)
    {
        QXError("DS_LIST index is negative (%d)\n", index);
        return;
    }
    list->Set(index, &args[2], Post ? &result : nullptr);
    if (!Post) CopyOut(result, &args[2]);
}

// ---------------------------------------------------------------------------------------------
// Maps: every row holds the container lock from its first step to its last.

// Under the container lock: a new map of `buckets` buckets (256 below 1) in a fresh slot.
int32_t NewMap(int32_t buckets)
{
    DS_AutoMutex lock; // from the reservation until the map is stored
    const int32_t handle = FindFreeDsMapIndex();
    if (handle < 0) return -1;
    themaps.items[handle] = new CDS_Map(buckets < 1 ? 256 : buckets);
    return handle;
}

void DestroyMapHandle(int32_t handle)
{
    DS_AutoMutex lock;
    if (handle < 0 || handle >= mapnumb)
    {
        NoSuchHandle();
        return;
    }
    CDS_Map* map = themaps.items[handle];
    if (!map) return;
    themaps.items[handle] = nullptr;
    delete map;
}

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t buckets = argc >= 1 ? QXGetInt32(args, 0) : 256;
    ReplaceReal(&result, NewMap(buckets));
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DestroyMapHandle(QXGetInt32(args, 0));
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CopyOut(result, &args[2]); // also when the handle then proves bad
    if (CDS_Map* map = MapArgument(args)) map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) CopyOut(result, &entry->m_value);
    map->Set(&args[1], &args[2], nullptr);
}

void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

// The nested handle of "ds_map_add_list" and "ds_map_add_map": only a plain real (whole kind
// word 0) whose truncation names a container of the kind.
bool PlainHandleNames(const RValue* value, bool map)
{
    if (value->kind != VALUE_REAL) return false;
    const int32_t handle = TruncToInt32(value->val);
    return map ? MapAt(handle) != nullptr : ListAt(handle) != nullptr;
}

template <bool Map> void F_DsMapAddNested(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (!PlainHandleNames(&args[2], Map))
    {
        QXError(Map ? "Invalid map index for value" : "Invalid list index for value");
        return;
    }
    RValue marked = args[2]; // a plain real: no references to copy
    marked.kind |= Map ? KIND_MARK_DS_MAP : KIND_MARK_DS_LIST;
    ReplaceReal(&result, map->Add(&args[1], &marked) ? 1 : 0);
}

// The nested value keeps the low 28 bits of its kind word and takes the one mark.
template <bool Map> void F_DsMapReplaceNested(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    const int32_t handle = QXGetInt32(args, 0);
    CDS_Map* map = MapAt(handle);
    if (!map)
    {
        NoSuchHandle();
        return;
    }
    const int32_t nested = QXGetInt32(args, 2);
    if (Map && nested == handle)
    {
        QXError("Unable to use same map for replace");
        return;
    }
    if (Map ? !MapAt(nested) : !ListAt(nested))
    {
        QXError(Map ? "Invalid map index for value" : "Invalid list index for value");
        return;
    }
    OwnedValue marked;
    COPY_RValue(&marked.v, &args[2]);
    marked.v.kind = (marked.v.kind & 0x0FFFFFFFu) | (Map ? KIND_MARK_DS_MAP : KIND_MARK_DS_LIST);
    ReplaceReal(&result, map->Replace(&args[1], &marked.v) ? 1 : 0);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Exists(&args[1]) ? 1 : 0);
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) CopyOutUnmarked(result, &entry->m_value);
}

template <uint32_t Mark> void F_DsMapIsMarked(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) ReplaceBool(&result, (entry->m_value.kind & Mark) != 0);
}

template <bool Last> void F_DsMapFindEnd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = Last ? map->FindLast() : map->FindFirst())
        CopyOutUnmarked(result, &entry->m_key);
}

template <bool Previous> void F_DsMapFindStep(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    const MapStore* entry = Previous ? map->FindPrevious(&args[1]) : map->FindNext(&args[1]);
    if (entry) CopyOutUnmarked(result, &entry->m_key);
}

// Keys or values in iteration order at consecutive indexes of the result: after the elements of
// the array given as second argument (which the result shares, copy-on-write), else in a new
// array (undefined for an empty map). Marks are cleared: a script array never owns a container.
template <bool Values> void F_DsMapToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    int32_t index = 0;
    if (argc >= 2)
    {
        if (KIND_RValue(&args[1]) != VALUE_ARRAY)
        {
            QXError("expected array got %s\n", KindName(&args[1]));
            return;
        }
        CopyOut(result, &args[1]);
        if (result.pArray) index = Array_GetLength(result.pArray);
    }
    map->ForEach(
        [&](MapStore& entry)
        {
            OwnedValue element;
            COPY_RValue(&element.v, Values ? &entry.m_value : &entry.m_key);
            element.v.kind &= MASK_KIND_RVALUE;
            SET_RValue(&result, &element.v, index++);
        });
}

// ---------------------------------------------------------------------------------------------
// Stacks, queues, priority queues. A freed slot raises like any bad handle.

void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2)
    {
        NoSuchHandle();
        return;
    }
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    for (int i = 1; i < argc; ++i)
        stack->Push(&args[i]);
}

void F_DsStackPop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    if (const RValue* value = stack->Pop()) CopyOut(result, value);
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    if (const RValue* value = stack->Top()) CopyOut(result, value);
}

// With the handle alone it does nothing (unlike "ds_stack_push").
void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    if (const RValue* value = queue->Dequeue()) CopyOut(result, value);
}

template <bool Tail> void F_DsQueueEnd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    if (const RValue* value = Tail ? queue->Tail() : queue->Head()) CopyOut(result, value);
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Change(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    if (const RValue* found = priority->Find(&args[1])) CopyOut(result, found);
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Delete(&args[1]);
}

// Empty: the real 0 (the find rows give undefined).
template <bool Max> void F_DsPriorityDeleteEnd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    if (Max)
        priority->DeleteMax(&result);
    else
        priority->DeleteMin(&result);
}

template <bool Max> void F_DsPriorityFindEnd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    if (const RValue* value = Max ? priority->FindMax() : priority->FindMin()) CopyOut(result, value);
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
    if (handle >= 0 && handle < mapnumb) themaps.items[handle] = nullptr;
}

void HookForgetList(int32_t handle)
{
    if (handle >= 0 && handle < listnumb) thelists.items[handle] = nullptr;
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
    g_DSTableHooks = {HookLock,      HookUnlock,     MapAt,        ListAt,
                      HookForgetMap, HookForgetList, HookStoreMap, HookStoreList};
    g_CSVGridTableHooks = {RegisterLoadedGrid, GridAt};
}

// The hooks are in place before main, before any thread can create a map.
[[maybe_unused]] const bool s_hooksInstalled = (InstallTableHooks(), true);

// A map entry point's add, under the lock: false for a bad handle.
bool AddUnderLock(int32_t handle, const RValue* key, const RValue* value)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(handle);
    return map && map->Add(key, value);
}

// The native entries' add: as "ds_map_add", a bad handle raising.
void NativeMapAdd(int32_t handle, const char* key, const RValue* value)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(handle);
    if (!map)
    {
        NoSuchHandle();
        return;
    }
    OwnedValue keyValue(key);
    map->Add(&keyValue.v, value);
}

void NativeListAdd(int32_t handle, const RValue* value)
{
    CDS_List* list = ListAt(handle);
    if (!list)
    {
        NoSuchHandle();
        return;
    }
    list->Add(value);
}

// The element a native list read names: a bad handle raises; an index outside gives null.
const RValue* NativeListValue(int32_t handle, int32_t index)
{
    CDS_List* list = ListAt(handle);
    if (!list)
    {
        NoSuchHandle();
        return nullptr;
    }
    return list->GetValue(index);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Registration

void InitDataStructuresFunctions()
{
    InstallTableHooks();
    g_pSetupDataStructureFunctions = Setup_SetupDataStructureFunctions;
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
// Direct entries of compiled code

int32_t QXKSC_ds_grid_create(int32_t width, int32_t height)
{
    return Place(thegrids, gridnumb, new CDS_Grid(width < 0 ? 0 : width, height < 0 ? 0 : height));
}

void QXKSC_ds_grid_set(int32_t grid, int32_t x, int32_t y, const RValue& value)
{
    if (g_DebugMode)
        GridSetChecked(grid, x, y, &value);
    else
        GridSetFast(grid, x, y, &value);
}

RValue& QXKSC_ds_grid_get(RValue& result, int32_t grid, int32_t x, int32_t y)
{
    if (g_DebugMode)
        GridGetChecked(result, grid, x, y);
    else
        GridGetFast(result, grid, x, y);
    return result;
}

bool QXKSC_ds_map_add(int32_t map, const RValue& key, const RValue& value)
{
    DS_AutoMutex lock;
    CDS_Map* target = MapAt(map);
    if (!target)
    {
        QXError("Data structure with index %d, does not exist", map);
        return false;
    }
    return target->Add(&key, &value);
}

int32_t QXKSC_ds_stack_create()
{
    return Place(thestacks, stacknumb, new CDS_Stack());
}

void QXKSC_ds_stack_push(int32_t argc, RValue** args)
{
    if (argc < 2 || !args)
    {
        NoSuchHandle();
        return;
    }
    CDS_Stack* stack = StackArgument(args[0]);
    if (!stack) return;
    for (int32_t i = 1; i < argc; ++i)
        stack->Push(args[i]);
}

RValue* QXKSC_ds_stack_pop(int32_t stack)
{
    // Handed out when there is nothing to pop; callers only read it.
    static RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    CDS_Stack* target = StackAt(stack);
    if (!target)
    {
        NoSuchHandle();
        return &s_undefined;
    }
    RValue* value = target->Pop();
    if (value) return value;
    s_undefined = RValue{{0}, 0, VALUE_UNDEFINED}; // undo any write through an earlier pointer
    return &s_undefined;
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

CDS_List* F_DsListGetCDS(int32_t list)
{
    CDS_List* found = ListAt(list);
    if (!found) NoSuchHandle();
    return found;
}

int32_t F_DsListSize_Internal(int32_t list)
{
    CDS_List* found = F_DsListGetCDS(list);
    return found ? found->Size() : 0;
}

int32_t FindFreeDsListIndex()
{
    return ReserveHandle(thelists, listnumb);
}

int32_t FindFreeDsMapIndex()
{
    DS_AutoMutex lock;
    return ReserveHandle(themaps, mapnumb);
}

uint32_t CountDsStackEntries()
{
    return CountEntries(thestacks, stacknumb);
}

uint32_t CountDsQueueEntries()
{
    return CountEntries(thequeues, queuenumb);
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

uint32_t CountDsPrioEntries()
{
    return CountEntries(theprio, prionumb);
}

uint32_t CountDsGridEntries()
{
    return CountEntries(thegrids, gridnumb);
}

// ---------------------------------------------------------------------------------------------
// Map entry points for any thread

CDS_Map* GetDsMap(int32_t map)
{
    DS_AutoMutex lock;
    return MapAt(map);
}

bool AddToDsMap(int32_t map, const char* key, double value)
{
    if (!key) return false;
    DS_AutoMutex lock; // the whole add: the main thread may destroy the map meanwhile
    CDS_Map* target = MapAt(map);
    if (!target) return false;
    target->Add(key, value, nullptr);
    return true;
}

bool AddToDsMap(int32_t map, const char* key, const char* value)
{
    if (!key) return false;
    DS_AutoMutex lock;
    CDS_Map* target = MapAt(map);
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

bool F_DsMapAdd_Internal(int32_t map, const char* key, int64_t value, bool)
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
    DestroyMapHandle(map);
}

void DestroyDsList(int32_t list)
{
    OwnedValue handle{double(list)};
    OwnedValue unused;
    F_DsListDestroy(unused.v, nullptr, nullptr, 1, &handle.v);
}

// ---------------------------------------------------------------------------------------------
// Queue entry points for engine code

int32_t DsQueueCreate()
{
    OwnedValue result;
    F_DsCreateRow<CDS_Queue, thequeues, queuenumb>(result.v, nullptr, nullptr, 0, nullptr);
    return TruncToInt32(result.v.val);
}

namespace
{
// Enqueues one value through the row.
void EnqueueThroughRow(int32_t queue, const RValue* value)
{
    RValue args[2];
    args[0] = RValue{{0}, 0, VALUE_REAL};
    args[0].val = queue;
    args[1] = *value; // borrowed, as the gate passes arguments
    OwnedValue result;
    F_DsQueueEnqueue(result.v, nullptr, nullptr, 2, args);
}
} // namespace

void DsQueueEnqueue(int32_t queue, int count, ...)
{
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; queue >= 0 && i < count; ++i)
    {
        const double real = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        OwnedValue value(real);
        if (text) QXCreateString(&value.v, text);
        EnqueueThroughRow(queue, &value.v);
    }
    va_end(pairs);
}

void DsQueueEnqueuePtr(int32_t queue, int count, ...)
{
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; queue >= 0 && i < count; ++i)
    {
        const double real = va_arg(pairs, double);
        void* pointer = va_arg(pairs, void*);
        OwnedValue value(real);
        if (pointer)
        {
            value.v.kind = VALUE_PTR;
            value.v.ptr = pointer;
        }
        EnqueueThroughRow(queue, &value.v);
    }
    va_end(pairs);
}

void DsQueueDequeue(int32_t queue, RValue* out)
{
    if (queue < 0 || !out) return;
    OwnedValue handle{double(queue)};
    FREE_RValue(out);
    F_DsQueueDequeue(*out, nullptr, nullptr, 1, &handle.v);
}

int32_t DsQueueSize(int32_t queue)
{
    if (queue < 0) return 0;
    OwnedValue handle{double(queue)}, result;
    QueueRows::Size(result.v, nullptr, nullptr, 1, &handle.v);
    return KIND_RValue(&result.v) == VALUE_REAL ? TruncToInt32(result.v.val) : 0;
}

void DsQueueClear(int32_t queue)
{
    if (queue < 0) return;
    OwnedValue handle{double(queue)}, result;
    QueueRows::Clear(result.v, nullptr, nullptr, 1, &handle.v);
}

// ---------------------------------------------------------------------------------------------
// Entry points for native code

int32_t dsMapCreate()
{
    return NewMap(256);
}

void dsMapClear(int32_t map)
{
    DS_AutoMutex lock;
    CDS_Map* target = MapAt(map);
    if (!target)
    {
        NoSuchHandle();
        return;
    }
    target->Clear();
}

void dsMapAddInt(int32_t map, const char* key, int32_t value)
{
    OwnedValue real{double(value)};
    NativeMapAdd(map, key, &real.v);
}

void dsMapAddDouble(int32_t map, const char* key, double value)
{
    OwnedValue real(value);
    NativeMapAdd(map, key, &real.v);
}

void dsMapAddInt64(int32_t map, const char* key, int64_t value)
{
    OwnedValue number;
    SetInt64(&number.v, value);
    NativeMapAdd(map, key, &number.v);
}

void dsMapAddString(int32_t map, const char* key, const char* value)
{
    OwnedValue text(value);
    NativeMapAdd(map, key, &text.v);
}

void dsMapAddPtr(int32_t map, const char* key, void* value)
{
    OwnedValue pointer;
    pointer.v.kind = VALUE_PTR;
    pointer.v.ptr = value;
    NativeMapAdd(map, key, &pointer.v);
}

void dsMapAddList(int32_t map, const char* key, int32_t list)
{
    DS_AutoMutex lock;
    CDS_Map* target = MapAt(map);
    if (!target)
    {
        NoSuchHandle();
        return;
    }
    if (!ListAt(list))
    {
        QXError("Invalid list index for value");
        return;
    }
    OwnedValue keyValue(key), marked{double(list)};
    marked.v.kind |= KIND_MARK_DS_LIST;
    target->Add(&keyValue.v, &marked.v);
}

void dsMapAddRValue(int32_t map, const char* key, RValue* value)
{
    if (!value) return;
    NativeMapAdd(map, key, value);
}

int32_t dsListCreate()
{
    return Place(thelists, listnumb, new CDS_List());
}

void dsListClear(int32_t list)
{
    CDS_List* target = ListAt(list);
    if (!target)
    {
        NoSuchHandle();
        return;
    }
    target->Clear();
}

void dsListAddInt(int32_t list, int32_t value)
{
    OwnedValue real{double(value)};
    NativeListAdd(list, &real.v);
}

void dsListAddInt64(int32_t list, int64_t value)
{
    OwnedValue number;
    SetInt64(&number.v, value);
    NativeListAdd(list, &number.v);
}

void dsListAddDouble(int32_t list, double value)
{
    OwnedValue real(value);
    NativeListAdd(list, &real.v);
}

void dsListAddString(int32_t list, const char* value)
{
    OwnedValue text(value);
    NativeListAdd(list, &text.v);
}

void dsListAddMap(int32_t list, int32_t map)
{
    OwnedValue real{double(map)};
    NativeListAdd(list, &real.v);
    CDS_List* target = ListAt(list);
    if (!target) return;
    if (RValue* last = target->GetValue(target->Size() - 1)) last->kind |= KIND_MARK_DS_MAP;
}

const char* dsListGetValueString(int32_t list, int32_t index)
{
    const RValue* value = NativeListValue(list, index);
    if (!value || KIND_RValue(value) != VALUE_STRING) return nullptr;
    const char* text = RValue_Text(value);
    return text ? text : "";
}

double dsListGetValueDouble(int32_t list, int32_t index)
{
    const RValue* value = NativeListValue(list, index);
    if (!value) return 0;
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->val;
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        return double(value->v64);
    default:
        return 0;
    }
}

int32_t dsListGetSize(int32_t list)
{
    return F_DsListSize_Internal(list);
}

// ---------------------------------------------------------------------------------------------
// The rows in registration order; a row's offset from the first is its function id offset. Each
// is registered with the family flag 1. A null name ends them.
extern const BuiltinFunctionRow g_DataStructureFunctionRows[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},

    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_sort", F_DsGridSort, 3},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetAccessor<false>, 4},
    {"ds_grid_set_post", F_DsGridSetAccessor<true>, 4},
    {"ds_grid_add", F_DsGridCellOperation<GRID_OP_ADD>, 4},
    {"ds_grid_multiply", F_DsGridCellOperation<GRID_OP_MULTIPLY>, 4},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_set_region", F_DsGridRegionOperation<GRID_OP_SET>, 6},
    {"ds_grid_add_region", F_DsGridRegionOperation<GRID_OP_ADD>, 6},
    {"ds_grid_multiply_region", F_DsGridRegionOperation<GRID_OP_MULTIPLY>, 6},
    {"ds_grid_set_disk", F_DsGridDiskOperation<GRID_OP_SET>, 5},
    {"ds_grid_add_disk", F_DsGridDiskOperation<GRID_OP_ADD>, 5},
    {"ds_grid_multiply_disk", F_DsGridDiskOperation<GRID_OP_MULTIPLY>, 5},
    {"ds_grid_set_grid_region", F_DsGridGridOperation<GRID_OP_SET>, 8},
    {"ds_grid_add_grid_region", F_DsGridGridOperation<GRID_OP_ADD>, 8},
    {"ds_grid_multiply_grid_region", F_DsGridGridOperation<GRID_OP_MULTIPLY>, 8},
    {"ds_grid_get_sum", F_DsGridRegionQuery<&CDS_Grid::Get_Sum>, 5},
    {"ds_grid_get_mean", F_DsGridRegionQuery<&CDS_Grid::Get_Mean>, 5},
    {"ds_grid_get_max", F_DsGridRegionQuery<&CDS_Grid::Get_Max>, 5},
    {"ds_grid_get_min", F_DsGridRegionQuery<&CDS_Grid::Get_Min>, 5},
    {"ds_grid_get_disk_sum", F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Sum>, 4},
    {"ds_grid_get_disk_mean", F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Mean>, 4},
    {"ds_grid_get_disk_max", F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Max>, 4},
    {"ds_grid_get_disk_min", F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Min>, 4},
    {"ds_grid_value_exists", F_DsGridRegionSearch<&CDS_Grid::Value_Exists>, 6},
    {"ds_grid_value_x", F_DsGridRegionSearch<&CDS_Grid::Value_X>, 6},
    {"ds_grid_value_y", F_DsGridRegionSearch<&CDS_Grid::Value_Y>, 6},
    {"ds_grid_value_disk_exists", F_DsGridDiskSearch<&CDS_Grid::Value_Disk_Exists>, 5},
    {"ds_grid_value_disk_x", F_DsGridDiskSearch<&CDS_Grid::Value_Disk_X>, 5},
    {"ds_grid_value_disk_y", F_DsGridDiskSearch<&CDS_Grid::Value_Disk_Y>, 5},

    {"ds_list_create", F_DsCreateRow<CDS_List, thelists, listnumb>, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", ListRows::Clear, 1},
    {"ds_list_copy", ListRows::Copy, 2},
    {"ds_list_size", ListRows::Size, 1},
    {"ds_list_empty", ListRows::Empty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMarked<KIND_MARK_DS_MAP>, 2},
    {"ds_list_is_list", F_DsListIsMarked<KIND_MARK_DS_LIST>, 2},
    {"ds_list_mark_as_map", F_DsListMark<KIND_MARK_DS_MAP>, 2},
    {"ds_list_mark_as_list", F_DsListMark<KIND_MARK_DS_LIST>, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", ListRows::Write, 1},
    {"ds_list_read", ListRows::Read, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_pre", F_DsListSetAccessor<false>, 3},
    {"ds_list_set_post", F_DsListSetAccessor<true>, 3},

    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", MapRows::Clear, 1},
    {"ds_map_copy", MapRows::Copy, 2},
    {"ds_map_size", MapRows::Size, 1},
    {"ds_map_empty", MapRows::Empty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_add_list", F_DsMapAddNested<false>, 3},
    {"ds_map_add_map", F_DsMapAddNested<true>, 3},
    {"ds_map_replace_list", F_DsMapReplaceNested<false>, 3},
    {"ds_map_replace_map", F_DsMapReplaceNested<true>, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMarked<KIND_MARK_DS_MAP>, 2},
    {"ds_map_is_list", F_DsMapIsMarked<KIND_MARK_DS_LIST>, 2},
    {"ds_map_find_first", F_DsMapFindEnd<false>, 1},
    {"ds_map_find_last", F_DsMapFindEnd<true>, 1},
    {"ds_map_find_next", F_DsMapFindStep<false>, 2},
    {"ds_map_find_previous", F_DsMapFindStep<true>, 2},
    {"ds_map_keys_to_array", F_DsMapToArray<false>, -1},
    {"ds_map_values_to_array", F_DsMapToArray<true>, -1},
    {"ds_map_write", MapRows::Write, 1},
    {"ds_map_read", MapRows::Read, 2},

    {"ds_stack_create", F_DsCreateRow<CDS_Stack, thestacks, stacknumb>, 0},
    {"ds_stack_destroy", F_DsDestroyRow<CDS_Stack, thestacks, stacknumb>, 1},
    {"ds_stack_clear", StackRows::Clear, 1},
    {"ds_stack_copy", StackRows::Copy, 2},
    {"ds_stack_size", StackRows::Size, 1},
    {"ds_stack_empty", StackRows::Empty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", StackRows::Write, 1},
    {"ds_stack_read", StackRows::Read, 2},

    {"ds_queue_create", F_DsCreateRow<CDS_Queue, thequeues, queuenumb>, 0},
    {"ds_queue_destroy", F_DsDestroyRow<CDS_Queue, thequeues, queuenumb>, 1},
    {"ds_queue_clear", QueueRows::Clear, 1},
    {"ds_queue_copy", QueueRows::Copy, 2},
    {"ds_queue_size", QueueRows::Size, 1},
    {"ds_queue_empty", QueueRows::Empty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueEnd<false>, 1},
    {"ds_queue_tail", F_DsQueueEnd<true>, 1},
    {"ds_queue_write", QueueRows::Write, 1},
    {"ds_queue_read", QueueRows::Read, 2},

    {"ds_priority_create", F_DsCreateRow<CDS_Priority, theprio, prionumb>, 0},
    {"ds_priority_destroy", F_DsDestroyRow<CDS_Priority, theprio, prionumb>, 1},
    {"ds_priority_clear", PriorityRows::Clear, 1},
    {"ds_priority_copy", PriorityRows::Copy, 2},
    {"ds_priority_size", PriorityRows::Size, 1},
    {"ds_priority_empty", PriorityRows::Empty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteEnd<false>, 1},
    {"ds_priority_find_min", F_DsPriorityFindEnd<false>, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteEnd<true>, 1},
    {"ds_priority_find_max", F_DsPriorityFindEnd<true>, 1},
    {"ds_priority_write", PriorityRows::Write, 1},
    {"ds_priority_read", PriorityRows::Read, 2},

    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {nullptr, nullptr, 0},
};
