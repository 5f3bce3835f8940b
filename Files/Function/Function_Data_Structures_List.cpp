// The ds_list_* rows and the list entry points for other modules and native code.
#include "Files/Base/Console.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Data_Structures_Rows.h"

namespace Function_Data_Structures
{
// The work is left to DestroyDsList, and the row writes nothing to the result.
BUILTIN_ROUTINE(F_DsListDestroy)
{
    DestroyDsList(QXGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_DsListAdd)
{
    // A call with the handle alone raises the bad-handle error even if the list exists, because
    // this test comes before the lookup.
    if (argc < 2)
    {
        DS_NoSuchHandle();
        return;
    }
    CDS_List* list = ListArgument(args);
    if (!list) return;
    // Values are appended in argument order: a call with (list, 7, 8) adds 7 and then 8.
    for (int i = 1; i < argc; ++i)
        list->Add(&args[i]);
}

BUILTIN_ROUTINE(F_DsListInsert)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    // The index is read only after the handle has passed, so a bad handle is dealt with before the
    // index argument is looked at.
    list->Insert(QXGetInt32(args, 1), &args[2]);
}

BUILTIN_ROUTINE(F_DsListReplace)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Replace(QXGetInt32(args, 1), &args[2]);
}

BUILTIN_ROUTINE(F_DsListDelete)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Delete(QXGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_DsListFindIndex)
{
    if (CDS_List* list = ListArgument(args)) ReplaceReal(&result, list->Find(&args[1]));
}

BUILTIN_ROUTINE(F_DsListFindValue)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    // An index outside gives null and leaves the result as it was. The copy goes out without
    // container marks, while the stored element keeps its own.
    if (const RValue* value = list->GetValue(QXGetInt32(args, 1))) ReplaceWithCopyUnmarked(result, value);
}

template <uint32_t Mark> BUILTIN_ROUTINE(F_DsListIsMarked)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    // The marks are bits in the kind word beside the type, hence the mask test. An index outside
    // writes no result at all, not false.
    if (const RValue* value = list->GetValue(QXGetInt32(args, 1)))
        ReplaceBool(&result, (value->kind & Mark) != 0);
}

template <uint32_t Mark> BUILTIN_ROUTINE(F_DsListMark)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    RValue* value = list->GetValue(QXGetInt32(args, 1));
    if (!value)
    {
        ReplaceReal(&result, -1);
        return;
    }
    // The mark is set on the element inside the list, and bits already present stay. The result is
    // an unmarked copy, so the mark remains with the list; an index outside gives -1 instead.
    value->kind |= Mark;
    ReplaceWithCopyUnmarked(result, value);
}

BUILTIN_ROUTINE(F_DsListSort)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    list->Sort(QXGetBool(args, 1));
}

BUILTIN_ROUTINE(F_DsListShuffle)
{
    if (CDS_List* list = ListArgument(args)) list->Shuffle();
}

BUILTIN_ROUTINE(F_DsListSet)
{
    const int32_t handle = QXGetInt32(args, 0);
    // The handle is kept in a variable and looked up directly because the message for a negative
    // index prints it. That case only prints and leaves the list unchanged; an index past the end
    // goes on to Set.
    CDS_List* list = ListAt(handle);
    if (!list)
    {
        DS_NoSuchHandle();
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
template <bool Post> BUILTIN_ROUTINE(F_DsListSetAccessor)
{
    CDS_List* list = ListArgument(args);
    if (!list) return;
    const int32_t index = QXGetInt32(args, 1);
    if (index < 0)
    {
        QXError("DS_LIST index is negative (%d)\n", index);
        return;
    }
    // In the "_post" form Set itself hands the old element out through the result pointer; in the
    // "_pre" form it gets null and the argument is copied afterwards.
    list->Set(index, &args[2], Post ? &result : nullptr);
    if (!Post) ReplaceWithCopy(result, &args[2]);
}

// The forms the row table lists.
template DsRow F_DsListIsMarked<KIND_MARK_DS_MAP>;
template DsRow F_DsListIsMarked<KIND_MARK_DS_LIST>;
template DsRow F_DsListMark<KIND_MARK_DS_MAP>;
template DsRow F_DsListMark<KIND_MARK_DS_LIST>;
template DsRow F_DsListSetAccessor<false>;
template DsRow F_DsListSetAccessor<true>;
} // namespace Function_Data_Structures

using namespace Function_Data_Structures;

namespace
{
// The value only has to live for the length of the call: the callers below pass the address of a
// local that ends when they return.
void NativeListAdd(int32_t handle, const RValue* value)
{
    CDS_List* list = ListAt(handle);
    if (!list)
    {
        DS_NoSuchHandle();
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
        DS_NoSuchHandle();
        return nullptr;
    }
    return list->GetValue(index);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Lookups for other modules

CDS_List* F_DsListGetCDS(int32_t list)
{
    CDS_List* found = ListAt(list);
    if (!found) DS_NoSuchHandle();
    return found;
}

// After a bad handle has raised, a caller that still gets control back sees a size of 0.
int32_t F_DsListSize_Internal(int32_t list)
{
    CDS_List* found = F_DsListGetCDS(list);
    return found ? found->Size() : 0;
}

// ---------------------------------------------------------------------------------------------
// Entry points for native code

int32_t dsListCreate()
{
    return Place(thelists, listnumb, new CDS_List());
}

void dsListClear(int32_t list)
{
    CDS_List* target = ListAt(list);
    if (!target)
    {
        DS_NoSuchHandle();
        return;
    }
    target->Clear();
}

void dsListAddInt(int32_t list, int32_t value)
{
    // The braces matter: with round brackets this line would declare a function named real. The
    // integer is stored as a real, which holds each 32-bit value exactly.
    OwnedValue real{double(value)};
    NativeListAdd(list, &real.v);
}

void dsListAddInt64(int32_t list, int64_t value)
{
    OwnedValue number;
    // The value keeps its 64-bit kind because a double is exact only up to 2 to the power 53:
    // 9007199254740993 would turn into 9007199254740992.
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
    // The map handle is first added as a plain real and marked once it is in the list. The new
    // element is the last one: if the list had 3 elements, the size is now 4 and index 3 gets the
    // mark.
    if (RValue* last = target->GetValue(target->Size() - 1)) last->kind |= KIND_MARK_DS_MAP;
}

const char* dsListGetValueString(int32_t list, int32_t index)
{
    const RValue* value = NativeListValue(list, index);
    // Null stands for a bad handle, an index outside or an element that is not a string; a string
    // without text gives "" instead, so callers can tell the two apart.
    if (!value || KIND_RValue(value) != VALUE_STRING) return nullptr;
    const char* text = RValue_Text(value);
    return text ? text : "";
}

double dsListGetValueDouble(int32_t list, int32_t index)
{
    const RValue* value = NativeListValue(list, index);
    if (!value) return 0;
    // Numbers are widened to double, and a 64-bit one beyond 2 to the power 53 may be rounded. A
    // string is not parsed: "12" gives 0, the same as a missing element.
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
