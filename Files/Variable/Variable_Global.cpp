/*
 * Reads and writes script variables as value cells, either on the global object or on the scope
 * chain that starts at g_pScopeHead, and keeps a table of declared flags beside them. Plain stores
 * pass through one helper that preserves a cell's property flags. Reads that end unset fall back
 * to a built-in function of the same name. The saved form lists global values by position and then
 * the flags, so loading needs the same number of globals.
 */
#include "Files/Variable/Variable_Global.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RefString.h"
#include "Files/Code/ValueSerialise.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Cells.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

GlobalDeclaredFlags globdecl;

namespace
{
constexpr int32_t kInitialDeclaredFlags = 10000;
constexpr int32_t kDeclaredFlagsGrowth = 1000;
constexpr uint32_t kPropertyFlagsNew = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr int32_t kScopeNameScope = -11;

struct DeclaredFlagsOwner
{
    ~DeclaredFlagsOwner() { Variable_Global_FreeDeclared(); }
} s_declaredFlagsOwner;

// Entries beyond the old length are cleared by hand: growing from 10000 to 11000 sets entries
// 10000 to 10999 to false and leaves the earlier ones.
void ResizeDeclared(int32_t length)
{
    globdecl.items = static_cast<bool*>(
        MemoryManager::ReAlloc(globdecl.items, uint64_t(length) * sizeof(bool), __FILE__, __LINE__, true));
    for (int32_t i = globdecl.length; i < length; ++i)
        globdecl.items[i] = false;
    globdecl.length = length;
}

// The row of the built-in function named `name`; -1 when no built-in has the name. A script or an
// extension function of that name gives -1 too: such a global stays unset.
int32_t BuiltinRowNamed(const char* name)
{
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= FUNCTION_ID_SCRIPT || id >= the_numb) return -1;
    return id;
}

// An unset variable named like a built-in function reads as a callable for that built-in.
bool ReadAsBuiltinFunction(int32_t scope, int32_t id, RValue* result)
{
    const int32_t row = BuiltinRowNamed(Code_Variable_Find_Name(nullptr, scope, id));
    if (row < 0 || !the_functions[row].routine) return false;
    // Each read makes a new callable, so reading the same name twice gives two different objects.
    // A negative instance variable count is taken as 0.
    auto* method = new CScriptRef(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET);
    method->m_routine = the_functions[row].routine;
    method->m_row = row;
    FREE_RValue(result);
    result->pObj = method;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
    return true;
}

bool IsSet(const RValue* value)
{
    return KIND_RValue(value) != VALUE_UNSET;
}

bool HoldsAccessor(const RValue* value)
{
    return KIND_RValue(value) == VALUE_OBJECT && value->pObj &&
           value->pObj->m_objectType == OBJECT_KIND_ACCESSOR;
}

// Stores into a property cell: a cell that was unset becomes enumerable, configurable and
// writable; any other keeps its property flags.
void StoreProperty(QXObjectBase* owner, RValue* cell, RValue* value, int32_t arrayIndex)
{
    // Both are taken before the write, which can change the cell's kind and flags.
    bool wasUnset = !IsSet(cell);
    uint32_t property = cell->flags & kPropertyFlagsNew;
    Variable_WriteCell(owner, cell, value, arrayIndex);
    cell->flags = wasUnset ? kPropertyFlagsNew : property;
}

// Returns the given object itself when it has slots, so a loop must pass m_pPreviousObject to move
// on.
QXObjectBase* NextInScope(QXObjectBase* object)
{
    while (object && object->m_slotCount == 0)
        object = object->m_pPreviousObject;
    return object;
}

// The first object of the chain whose own cell for `id` holds a set value.
QXObjectBase* HolderInScope(int32_t id, RValue** cell)
{
    // Only looks cells up and makes none, unlike the read in Variable_Scope_GetVar.
    for (QXObjectBase* object = NextInScope(g_pScopeHead); object;
         object = NextInScope(object->m_pPreviousObject))
    {
        RValue* found = Variable_OwnCell(object, id);
        if (found && IsSet(found))
        {
            *cell = found;
            return object;
        }
    }
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The global object

bool Variable_Global_GetVar(int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                            bool secondArrayFlag)
{
    if (!g_pGlobal || g_pGlobal->m_slotCount == 0) return false;
    RValue* cell = Variable_MakeCell(g_pGlobal, id);
    // Under prepare any other value is released and replaced by an empty array, so the old content
    // is lost.
    if (prepare && KIND_RValue(cell) != VALUE_ARRAY) Variable_MakeEmptyArray(g_pGlobal, cell);
    bool outcome = Variable_ReadCell(result, cell, g_pGlobal, arrayIndex, prepare, secondArrayFlag);
    if (!IsSet(result) && ReadAsBuiltinFunction(VARIABLE_SCOPE_GLOBAL, id, result)) return true;
    return outcome;
}

void Variable_Global_SetVar(int32_t id, int32_t arrayIndex, RValue* value)
{
    if (!g_pGlobal || g_pGlobal->m_slotCount == 0) return;
    StoreProperty(g_pGlobal, Variable_MakeCell(g_pGlobal, id), value, arrayIndex);
}

void Variable_Global_Init()
{
    Variable_Global_FreeDeclared();
    ResizeDeclared(kInitialDeclaredFlags);
}

void Variable_Global_Declare(int32_t id)
{
    if (id < kScriptVariableIdBase) return;
    int32_t entry = id - kScriptVariableIdBase;
    if (entry >= kMaxDeclaredFlags) return;
    if (entry >= globdecl.length)
    {
        int32_t length = globdecl.length;
        // Grows in steps of 1000 until the entry fits: from 10000, entry 12500 takes the length to
        // 13000. It also works from length 0, after the table was freed.
        while (length <= entry)
            length += kDeclaredFlagsGrowth;
        ResizeDeclared(length);
    }
    globdecl.items[entry] = true;
}

bool Variable_Global_Declared(int32_t id)
{
    // Widened to 64 bits so that a very negative id cannot overflow the subtraction.
    int64_t entry = int64_t(id) - kScriptVariableIdBase;
    return entry >= 0 && entry < globdecl.length && globdecl.items[entry];
}

void Variable_Global_FreeDeclared()
{
    // A null table of length 0 makes Variable_Global_Declared answer false for every id, and a
    // later Declare builds it anew.
    MemoryManager::Free(globdecl.items);
    globdecl.items = nullptr;
    globdecl.length = 0;
}

// ---------------------------------------------------------------------------------------------
// The saved form

bool Variable_Global_Serialise(IBuffer* buffer)
{
    bool ok = Serialise_Int32(buffer, g_nGlobalVariables);
    for (int64_t i = 0; i < g_nGlobalVariables && ok; ++i)
    {
        const int32_t id = int32_t(kScriptVariableIdBase + i);
        if (g_pGlobal)
        {
            ok = RValue_Serialise(Variable_MakeCell(g_pGlobal, id), buffer);
            continue;
        }
        // With no global object an unset value stands in for each variable, so the saved layout
        // stays the same.
        RValue unset{};
        unset.kind = VALUE_UNSET;
        ok = RValue_Serialise(&unset, buffer);
    }
    ok = ok && Serialise_Int32(buffer, globdecl.length);
    for (int32_t i = 0; i < globdecl.length && ok; ++i)
        ok = Serialise_Int32(buffer, globdecl.items[i] ? 1 : 0);
    return ok;
}

void Variable_Global_DeSerialise(IBuffer* buffer)
{
    // Values carry no names, only their position, so a different number of globals cannot be
    // matched up and nothing is loaded.
    if (DeSerialise_Int32(buffer) != g_nGlobalVariables)
    {
        QXError("Save game format has changed");
        return;
    }
    {
        ContextStackScope context(g_pGlobal);
        for (int64_t i = 0; i < g_nGlobalVariables; ++i)
        {
            const int32_t id = int32_t(kScriptVariableIdBase + i);
            RValue dropped{};
            // Without a global object the values are still read, into a scratch cell, so that the
            // buffer reaches the flags.
            RValue* cell = g_pGlobal ? Variable_MakeCell(g_pGlobal, id) : &dropped;
            // Property flags as a store gives them: 7 for a cell that was unset, else its own.
            const uint32_t property = IsSet(cell) ? cell->flags & kPropertyFlagsNew : kPropertyFlagsNew;
            RELEASE_RValue(cell);
            RValue_DeSerialise(cell, buffer);
            cell->flags = (cell->flags & ~kPropertyFlagsNew) | property;
            if (cell == &dropped) FREE_RValue(&dropped);
        }
    }

    const int32_t flagCount = DeSerialise_Int32(buffer);
    if (flagCount == 0)
    {
        Variable_Global_FreeDeclared();
        return;
    }
    // Each flag takes four bytes, so 40 bytes left allow at most 10. A refused count leaves the
    // current flags as they were.
    if (flagCount < 0 || flagCount > kMaxDeclaredFlags || flagCount > DeSerialise_BytesLeft(buffer) / 4)
        return;
    ResizeDeclared(flagCount);
    for (int32_t i = 0; i < flagCount; ++i)
        globdecl.items[i] = DeSerialise_Int32(buffer) > 0;
}

// ---------------------------------------------------------------------------------------------
// The scope chain

bool Variable_Scope_GetVar(int32_t id, int32_t arrayIndex, RValue* result, bool, bool)
{
    FREE_RValue(result);
    result->kind = VALUE_UNSET;
    bool outcome = false;
    for (QXObjectBase* object = NextInScope(g_pScopeHead); object;
         object = NextInScope(object->m_pPreviousObject))
    {
        // Makes the cell on each object visited, so looking up an unknown name leaves cells along
        // the chain.
        RValue* cell = Variable_MakeCell(object, id);
        outcome = Variable_ReadCell(result, cell, object, arrayIndex, false, false);
        if (!IsSet(result)) continue;
        if (!HoldsAccessor(result)) return true;
        RValue accessor = *result; // an object value: no reference to keep
        Call_Accessor_Get(object, result, &accessor);
        if (IsSet(result)) return true;
        // A getter that gives unset ends the walk; outer objects are not tried, only a built-in of
        // that name.
        break;
    }
    if (ReadAsBuiltinFunction(kScopeNameScope, id, result)) return true;
    return outcome;
}

void Variable_Scope_SetVar(int32_t id, int32_t arrayIndex, RValue* value)
{
    RValue* cell = nullptr;
    QXObjectBase* owner = HolderInScope(id, &cell);
    if (!owner)
    {
        // A name that is set nowhere on the chain is created on its head object.
        owner = g_pScopeHead;
        if (!owner || owner->m_slotCount == 0) return;
        cell = Variable_MakeCell(owner, id);
    }
    if (HoldsAccessor(cell))
    {
        RValue accessor = *cell;
        Call_Accessor_Set(owner, value, &accessor);
        return;
    }
    StoreProperty(owner, cell, value, arrayIndex);
}

bool Variable_Scope_DeleteVar(int32_t id, int32_t arrayIndex)
{
    RValue* cell = nullptr;
    QXObjectBase* owner = HolderInScope(id, &cell);
    // Deleting a name that is not set counts as success; false means a cell that is not
    // configurable.
    if (!owner) return true;
    if (!(cell->flags & VALUE_FLAG_CONFIGURABLE)) return false;
    RValue unset;
    unset.v64 = 0;
    unset.flags = 0;
    unset.kind = VALUE_UNSET;
    // The cell stays in place holding unset, which HolderInScope passes over, so an outer object's
    // value for the name shows through again.
    Variable_WriteCell(owner, cell, &unset, arrayIndex);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Module

void FINALIZE_Variable_Main()
{
    for (BuiltinVariableEntry& row : builtin_variables)
    {
        QXStrFree(row.name);
        // Resetting the row drops the freed name pointer along with the rest of the entry.
        row = BuiltinVariableEntry{};
    }
    builtin_numb = 0;
    delete g_builtinVarLookup;
    g_builtinVarLookup = nullptr;
    Variable_Global_FreeDeclared();
}
