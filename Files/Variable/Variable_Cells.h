#pragma once
// Variable cells of objects, shared by the access modules: finding, making, reading and writing
// the value cell an object keeps for a variable id.
#include <cstdint>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"

// The object's own cell for `id` (its slot, else its property hash entry), null when missing.
inline RValue* Variable_OwnCell(QXObjectBase* object, int32_t id)
{
    if (RValue* slot = object->SlotFor(id)) return slot;
    if (!object->m_propertyHash) return nullptr;
    RValue** cell = object->m_propertyHash->Find(id);
    return cell ? *cell : nullptr;
}

// The own cell for `id`, made when missing.
inline RValue* Variable_MakeCell(QXObjectBase* object, int32_t id)
{
    if (RValue* slot = object->SlotFor(id)) return slot;
    return object->InternalGetQXVar(id);
}

// Releases the cell and gives it a new empty array, charged to `owner` by the write barrier.
inline void Variable_MakeEmptyArray(QXObjectBase* owner, RValue* cell)
{
    FREE_RValue(cell);
    cell->pArray = ARRAY_RefAlloc();
    cell->flags = 0;
    cell->kind = VALUE_ARRAY;
    DeterminePotentialRoot(owner, cell->pArray);
}

// Names the owner of the cell being read for the length of one GET_RValue, so that an array the
// read makes is charged to it; cleared afterwards, also when the read raises.
struct ReadContainerScope
{
    explicit ReadContainerScope(QXObjectBase* owner) { g_pGetRValueContainer = owner; }
    ~ReadContainerScope() { g_pGetRValueContainer = nullptr; }
    ReadContainerScope(const ReadContainerScope&) = delete;
    ReadContainerScope& operator=(const ReadContainerScope&) = delete;
};

// GET_RValue of a cell that `owner` holds.
inline bool Variable_ReadCell(RValue* result, RValue* cell, QXObjectBase* owner, int32_t arrayIndex,
                              bool prepare, bool secondArrayFlag)
{
    ReadContainerScope scope(owner);
    return GET_RValue(result, cell, arrayIndex, prepare, secondArrayFlag);
}

// SET_RValue into a cell that `owner` holds, with the owner on the context stack.
inline void Variable_WriteCell(QXObjectBase* owner, RValue* cell, RValue* value, int32_t arrayIndex)
{
    ContextStackScope context(owner);
    SET_RValue(cell, value, arrayIndex);
}
