// The ds_map_* rows and the map entry points for native code. Every row
// holds the container lock from its first step to its last.
#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Data_Structures_Rows.h"
#include "Files/Instance/Array.h"

namespace Function_Data_Structures
{
namespace
{
// Under the container lock: a new map of `buckets` buckets (256 below 1) in a fresh slot.
int32_t NewMap(int32_t buckets)
{
    DS_AutoMutex lock; // from the reservation until the map is stored
    const int32_t handle = FindFreeDsMapIndex();
    if (handle < 0) return -1;
    themaps.items[handle] = new CDS_Map(buckets < 1 ? 256 : buckets);
    return handle;
}

// The nested handle of "ds_map_add_list" and "ds_map_add_map": only a plain real (whole kind
// word 0) whose truncation names a container of the kind.
bool PlainHandleNames(const RValue* value, bool map)
{
    if (value->kind != VALUE_REAL) return false;
    const int32_t handle = TruncToInt32(value->val);
    return map ? MapAt(handle) != nullptr : ListAt(handle) != nullptr;
}
} // namespace

BUILTIN_ROUTINE(F_DsMapCreate)
{
    const int32_t buckets = argc >= 1 ? QXGetInt32(args, 0) : 256;
    ReplaceReal(&result, NewMap(buckets));
}

BUILTIN_ROUTINE(F_DsMapDestroy)
{
    DestroyDsMap(QXGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_DsMapAdd)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

BUILTIN_ROUTINE(F_DsMapSet)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) map->Set(&args[1], &args[2], nullptr);
}

BUILTIN_ROUTINE(F_DsMapSetPre)
{
    DS_AutoMutex lock;
    ReplaceWithCopy(result, &args[2]); // also when the handle then proves bad
    if (CDS_Map* map = MapArgument(args)) map->Set(&args[1], &args[2], nullptr);
}

BUILTIN_ROUTINE(F_DsMapSetPost)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) ReplaceWithCopy(result, &entry->m_value);
    map->Set(&args[1], &args[2], nullptr);
}

BUILTIN_ROUTINE(F_DsMapReplace)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

template <bool Map> BUILTIN_ROUTINE(F_DsMapAddNested)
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
template <bool Map> BUILTIN_ROUTINE(F_DsMapReplaceNested)
{
    DS_AutoMutex lock;
    const int32_t handle = QXGetInt32(args, 0);
    CDS_Map* map = MapAt(handle);
    if (!map)
    {
        DS_NoSuchHandle();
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

BUILTIN_ROUTINE(F_DsMapDelete)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) map->Delete(&args[1]);
}

BUILTIN_ROUTINE(F_DsMapExists)
{
    DS_AutoMutex lock;
    if (CDS_Map* map = MapArgument(args)) ReplaceReal(&result, map->Exists(&args[1]) ? 1 : 0);
}

BUILTIN_ROUTINE(F_DsMapFindValue)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) ReplaceWithCopyUnmarked(result, &entry->m_value);
}

template <uint32_t Mark> BUILTIN_ROUTINE(F_DsMapIsMarked)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = map->Find(&args[1])) ReplaceBool(&result, (entry->m_value.kind & Mark) != 0);
}

template <bool Last> BUILTIN_ROUTINE(F_DsMapFindEnd)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    if (const MapStore* entry = Last ? map->FindLast() : map->FindFirst())
        ReplaceWithCopyUnmarked(result, &entry->m_key);
}

template <bool Previous> BUILTIN_ROUTINE(F_DsMapFindStep)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapArgument(args);
    if (!map) return;
    const MapStore* entry = Previous ? map->FindPrevious(&args[1]) : map->FindNext(&args[1]);
    if (entry) ReplaceWithCopyUnmarked(result, &entry->m_key);
}

// Keys or values in iteration order at consecutive indexes of the result: after the elements of
// the array given as second argument (which the result shares, copy-on-write), else in a new
// array (undefined for an empty map). Marks are cleared: a script array never owns a container.
template <bool Values> BUILTIN_ROUTINE(F_DsMapToArray)
{
    DS_AutoMutex lock;
    // The row takes any count: called with none, it reads the map as undefined.
    CDS_Map* map = MapArgument(&ArgumentView(argc, args)[0]);
    if (!map) return;
    int32_t index = 0;
    if (argc >= 2)
    {
        if (KIND_RValue(&args[1]) != VALUE_ARRAY)
        {
            QXError("expected array got %s\n", KindName(&args[1]));
            return;
        }
        ReplaceWithCopy(result, &args[1]);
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

// The forms the row table lists.
template DsRow F_DsMapAddNested<false>;
template DsRow F_DsMapAddNested<true>;
template DsRow F_DsMapReplaceNested<false>;
template DsRow F_DsMapReplaceNested<true>;
template DsRow F_DsMapIsMarked<KIND_MARK_DS_MAP>;
template DsRow F_DsMapIsMarked<KIND_MARK_DS_LIST>;
template DsRow F_DsMapFindEnd<false>;
template DsRow F_DsMapFindEnd<true>;
template DsRow F_DsMapFindStep<false>;
template DsRow F_DsMapFindStep<true>;
template DsRow F_DsMapToArray<false>;
template DsRow F_DsMapToArray<true>;
} // namespace Function_Data_Structures

using namespace Function_Data_Structures;

namespace
{
// The native entries' add: as "ds_map_add", a bad handle raising.
void NativeMapAdd(int32_t handle, const char* key, const RValue* value)
{
    DS_AutoMutex lock;
    CDS_Map* map = MapAt(handle);
    if (!map)
    {
        DS_NoSuchHandle();
        return;
    }
    OwnedValue keyValue(key);
    map->Add(&keyValue.v, value);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Direct entry of compiled code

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
        DS_NoSuchHandle();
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
        DS_NoSuchHandle();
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
