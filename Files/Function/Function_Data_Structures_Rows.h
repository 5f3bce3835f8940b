#pragma once
// What the ds_* family's sources share: lookups in the handle tables, the handle error, how
// results are written, the rows every container kind has, and a declaration of every row for
// the family's row table (Function_Data_Structures_Rows.cpp). Only the family's sources include
// it; other modules use Function_Data_Structures.h.
//
// Every row reads its handle with QXGetInt32; a handle that names no container of the row's
// kind raises "Data structure with index does not exist." and nothing else happens. QXError
// returns only while errors are suppressed, so every call of it is followed by a return.
#include <type_traits>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Platform/MemoryManager.h"

// The family's rows in registration order, ended by a null name.
extern const BuiltinFunctionRow g_DataStructureFunctionRows[];

namespace Function_Data_Structures
{
// ---------------------------------------------------------------------------------------------
// Handle tables

using DS_Handles::Forget;
using DS_Handles::Lookup;
using DS_Handles::LookupHeld;
using DS_Handles::Place;
using DS_Handles::ReserveHandle;

// The container of a handle, or null. What a row resolves is held until the row returns, so
// script code the row runs (a conversion, a callback) is refused changes that free or move it.
inline CDS_Stack* StackAt(int32_t handle)
{
    return LookupHeld(thestacks, stacknumb, handle);
}
inline CDS_Queue* QueueAt(int32_t handle)
{
    return LookupHeld(thequeues, queuenumb, handle);
}
inline CDS_Priority* PriorityAt(int32_t handle)
{
    return LookupHeld(theprio, prionumb, handle);
}
inline CDS_Grid* GridAt(int32_t handle)
{
    return LookupHeld(thegrids, gridnumb, handle);
}
inline CDS_List* ListAt(int32_t handle)
{
    return LookupHeld(thelists, listnumb, handle);
}
// Under the container lock.
inline CDS_Map* MapAt(int32_t handle)
{
    return LookupHeld(themaps, mapnumb, handle);
}

// The container named by argument `index`, or null after raising the handle error.
template <typename T, T* (*At)(int32_t)> T* Argument(const RValue* args, int index)
{
    T* container = At(QXGetInt32(args, index));
    if (!container) DS_NoSuchHandle();
    return container;
}

inline CDS_Stack* StackArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Stack, StackAt>(args, index);
}
inline CDS_Queue* QueueArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Queue, QueueAt>(args, index);
}
inline CDS_Priority* PriorityArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Priority, PriorityAt>(args, index);
}
inline CDS_List* ListArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_List, ListAt>(args, index);
}
// Under the container lock.
inline CDS_Map* MapArgument(const RValue* args, int index = 0)
{
    return Argument<CDS_Map, MapAt>(args, index);
}

inline CDS_Grid* CheckedGrid(int32_t handle)
{
    CDS_Grid* grid = GridAt(handle);
    if (!grid) DS_NoSuchHandle();
    return grid;
}

// ---------------------------------------------------------------------------------------------
// Results

// The result becomes a copy of `value`, kind word and flags whole (marks included).
inline void ReplaceWithCopy(RValue& result, const RValue* value)
{
    FREE_RValue(&result);
    COPY_RValue(&result, value);
}

// As ReplaceWithCopy, with the top byte of the kind word cleared so no container mark leaves.
inline void ReplaceWithCopyUnmarked(RValue& result, const RValue* value)
{
    ReplaceWithCopy(result, value);
    result.kind &= MASK_KIND_RVALUE;
}

// The result becomes a string of a container text, which is freed here.
inline void ReplaceText(RValue& result, char* text)
{
    QXCreateString(&result, text);
    MemoryManager::Free(text);
}

// The oldest-records switch of the stack, queue, list, map and grid read rows.
inline bool LegacyArgument(int argc, const RValue* args)
{
    return argc > 2 && QXGetInt32(args, 2) > 0;
}

// ---------------------------------------------------------------------------------------------
// Rows the kinds share (grids have their own: they read every argument before the handle).

// A new container in a fresh slot; its handle.
template <typename T, DS_HandleTable<T>& Table, int32_t& Used> BUILTIN_ROUTINE(F_DsCreateRow)
{
    ReplaceReal(&result, Place(Table, Used, new T()));
}

// Stacks, queues and priority queues: a freed slot raises like any bad handle; a container held
// by a built-in that runs script code raises and stays.
template <typename T, DS_HandleTable<T>& Table, int32_t& Used, const char* const& InUse>
BUILTIN_ROUTINE(F_DsDestroyRow)
{
    const int32_t handle = QXGetInt32(args, 0);
    T* container = Lookup(Table, Used, handle);
    if (!container)
    {
        DS_NoSuchHandle();
        return;
    }
    if (Hold_Refuses(container, InUse)) return;
    Forget(Table, handle);
    delete container;
}

struct NoGuard
{
};

// `Guard` is held for the whole row: the container lock for maps, nothing for the others.
template <typename T, T* (*At)(int32_t), typename Guard = NoGuard> struct SharedRows
{
    static BUILTIN_ROUTINE(Clear)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) container->Clear();
    }
    // The destination is tested first; a copy onto itself does nothing.
    static BUILTIN_ROUTINE(Copy)
    {
        [[maybe_unused]] Guard guard;
        T* to = Argument<T, At>(args, 0);
        if (!to) return;
        T* from = Argument<T, At>(args, 1);
        if (from && from != to) to->Assign(from);
    }
    static BUILTIN_ROUTINE(Size)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) ReplaceReal(&result, container->Size());
    }
    static BUILTIN_ROUTINE(Empty)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) ReplaceReal(&result, container->Empty() ? 1 : 0);
    }
    static BUILTIN_ROUTINE(Write)
    {
        [[maybe_unused]] Guard guard;
        if (T* container = Argument<T, At>(args, 0)) ReplaceText(result, container->WriteToString());
    }
    // A third argument selects the oldest value records: an integer above 0, or for priority
    // queues a boolean.
    static BUILTIN_ROUTINE(Read)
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
// The rows of each kind, defined in its own source. Every row has the built-in signature.

using DsRow = void(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Over every kind (Function_Data_Structures.cpp).
DsRow F_DsSetPrecision, F_DsExists;

// Grids (Function_Data_Structures_Grid.cpp); "ds_grid_set" and "ds_grid_get" have a checking
// and a fast form.
DsRow F_DsGridCreate, F_DsGridDestroy, F_DsGridCopy, F_DsGridResize, F_DsGridWidth, F_DsGridHeight,
    F_DsGridClear, F_DsGridShuffle, F_DsGridSort, F_DsGridWrite, F_DsGridRead, F_DsGridSet, F_DsGridSetFast,
    F_DsGridGet, F_DsGridGetFast;
using RegionQuery = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskQuery = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;
template <bool Post> DsRow F_DsGridSetAccessor;
template <int32_t Operation> DsRow F_DsGridCellOperation;
template <int32_t Operation> DsRow F_DsGridRegionOperation;
template <int32_t Operation> DsRow F_DsGridDiskOperation;
template <int32_t Operation> DsRow F_DsGridGridOperation;
template <RegionQuery Query> DsRow F_DsGridRegionQuery;
template <DiskQuery Query> DsRow F_DsGridDiskQuery;
template <RegionSearch Search> DsRow F_DsGridRegionSearch;
template <DiskSearch Search> DsRow F_DsGridDiskSearch;

// Lists (Function_Data_Structures_List.cpp).
DsRow F_DsListDestroy, F_DsListAdd, F_DsListInsert, F_DsListReplace, F_DsListDelete, F_DsListFindIndex,
    F_DsListFindValue, F_DsListSort, F_DsListShuffle, F_DsListSet;
template <uint32_t Mark> DsRow F_DsListIsMarked;
template <uint32_t Mark> DsRow F_DsListMark;
template <bool Post> DsRow F_DsListSetAccessor;

// Maps (Function_Data_Structures_Map.cpp).
DsRow F_DsMapCreate, F_DsMapDestroy, F_DsMapAdd, F_DsMapSet, F_DsMapSetPre, F_DsMapSetPost, F_DsMapReplace,
    F_DsMapDelete, F_DsMapExists, F_DsMapFindValue;
template <bool Map> DsRow F_DsMapAddNested;
template <bool Map> DsRow F_DsMapReplaceNested;
template <uint32_t Mark> DsRow F_DsMapIsMarked;
template <bool Last> DsRow F_DsMapFindEnd;
template <bool Previous> DsRow F_DsMapFindStep;
template <bool Values> DsRow F_DsMapToArray;

// Stacks, queues and priority queues (Function_Data_Structures_Queues.cpp).
DsRow F_DsStackPush, F_DsStackPop, F_DsStackTop, F_DsQueueEnqueue, F_DsQueueDequeue, F_DsPriorityAdd,
    F_DsPriorityChangePriority, F_DsPriorityFindPriority, F_DsPriorityDeleteValue;
template <bool Tail> DsRow F_DsQueueEnd;
template <bool Max> DsRow F_DsPriorityDeleteEnd;
template <bool Max> DsRow F_DsPriorityFindEnd;
} // namespace Function_Data_Structures
