/*
 * Resolves a variable access in two steps: the target number becomes one or more instances, then
 * the variable id becomes a built-in row or a stored cell. The engine-side functions finish in
 * Variable_GetValue_Direct and Variable_SetValue_Direct, which know the built-in rows; the
 * number-target gates for compiled code finish in ReadStored and WriteStored, which touch cells
 * alone. A failed read leaves its cause in g_fIndexOutOfRange or g_fInstanceNotFound, shared state
 * that has to be cleared before the read and used right after it, when RaiseReadError picks the
 * message.
 */
#include "Files/Variable/Variable_Main.h"

#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Cells.h"

// Stays set until the next ClearAccessFlags, so it tells something only directly after an access
// that began by clearing it.
bool g_fInstanceNotFound = false;

namespace
{
constexpr int32_t kFirstInstanceId = 100000;

// Releases what the value held, then leaves it unset.
void ReplaceWithUnset(RValue* value)
{
    // The release comes first because it needs the old kind to know what the value holds;
    // overwriting the kind alone would lose the content.
    FREE_RValue(value);
    value->kind = VALUE_UNSET;
}

// The own cell, else the prototype's own cell; `owner` gets the object that holds it.
RValue* CellOrPrototype(QXObjectBase* object, int32_t id, QXObjectBase** owner)
{
    *owner = object;
    // An own cell ends the search even when its value is unset, so it hides the prototype's cell
    // of the same id.
    if (RValue* cell = Variable_OwnCell(object, id)) return cell;
    QXObjectBase* prototype = object->m_prototype;
    if (!prototype) return nullptr;
    *owner = prototype;
    // One prototype level is searched, not a chain. `owner` already names the prototype here even
    // if this returns null, so it is meaningful only together with a cell.
    return Variable_OwnCell(prototype, id);
}

// The stricter of the two tests: a deactivated instance 100005 is passed over when reached through
// its object index, yet CountsById still accepts it through the id 100005.
bool CountsByObject(const CInstance* instance)
{
    return (instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED)) == 0;
}

bool CountsById(const CInstance* instance)
{
    return !instance->Marked();
}

// The instance of `id` when it counts through its id.
CInstance* InstanceById(int32_t id)
{
    CInstance* instance = CInstance::Find(id);
    return instance && CountsById(instance) ? instance : nullptr;
}

// The instance's type is `objectIndex`, exactly or (unless `exactly`) through an ancestor.
bool IsOfObject(const CInstance* instance, int32_t objectIndex, bool exactly)
{
    if (instance->m_ObjectIndex == objectIndex) return true;
    // The exact comparison above needs only the stored index; the ancestor test needs the type
    // itself, hence the null check on m_pObject.
    return !exactly && instance->m_pObject && instance->m_pObject->IsDecendentOf(objectIndex);
}

// Takes the first match in list order. Entries can be null and are skipped, and the list holds
// instances of many objects, so each one is tested for its type.
CInstance* FirstPending(const PendingInstanceList& list, int32_t objectIndex, bool exactly)
{
    for (int32_t i = 0; i < list.m_Used; ++i)
    {
        CInstance* instance = list.m_pItems[i];
        if (instance && IsOfObject(instance, objectIndex, exactly) && CountsByObject(instance))
            return instance;
    }
    return nullptr;
}

// The first instance of the object's lists that counts; failing that the first of the
// type-changed, then of the activation list.
CInstance* FirstOfObject(int32_t objectIndex, bool exactly)
{
    // `exactly` narrows the two pending lists only; the type's own list is walked whole in both
    // cases. An index without a type skips straight to the pending lists.
    if (CObjectVT* type = Object_GetType(objectIndex))
        for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
            if (node->m_pObj && CountsByObject(node->m_pObj)) return node->m_pObj;
    if (CInstance* changed = FirstPending(g_InstanceChangeArray, objectIndex, exactly)) return changed;
    return FirstPending(g_InstanceActivateDeactive, objectIndex, exactly);
}

CInstance* FirstActive()
{
    if (!Run_Room) return nullptr;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        if (CountsByObject(instance)) return instance;
    return nullptr;
}

// Separates object indices from special targets and instance ids: 0 and 99999 pass, -3 and 100000
// do not.
bool IsObjectIndex(int32_t target)
{
    return target >= 0 && target < kFirstInstanceId;
}

// Both flags go together, since RaiseReadError tests the range flag first: one left over from an
// earlier access would hide the real cause of this failure.
void ClearAccessFlags()
{
    g_fIndexOutOfRange = false;
    g_fInstanceNotFound = false;
}

// The read error of the compiled-code gates; `objectForm` is the object of a value target.
void RaiseReadError(int32_t target, int32_t id, int32_t arrayIndex, const QXObjectBase* objectForm)
{
    // The order matters: a bad array index means the variable was found, so it is reported ahead
    // of the causes that say nothing was found.
    if (g_fIndexOutOfRange)
    {
        // The id is printed twice: target 3, id 10005 and index 4 end the message with
        // "3.10005(10005,4)".
        QXError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_nIndexOutOfRange1,
                g_nMaxIndexRange1, target, id, id, arrayIndex);
        return;
    }
    if (g_fInstanceNotFound)
    {
        QXError("Unable to find any instance for object index '%d' name '%s'", target, Object_Name(target));
        return;
    }
    if (objectForm)
    {
        QXError("Unable to get variable %s from object %p\n", Code_Variable_Find_Name("", target, id),
                static_cast<const void*>(objectForm));
        return;
    }
    QXError("Variable Get %d (%d, %d)", target, id, arrayIndex);
}

// A stored-cell read of one instance for the gates: its own cell, else its prototype's.
bool ReadStored(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                bool secondArrayFlag)
{
    // `owner` is handed on so that the cell is read on behalf of the object that really holds it,
    // which may be the prototype and not the instance.
    QXObjectBase* owner = nullptr;
    RValue* cell = CellOrPrototype(instance, id, &owner);
    return cell && Variable_ReadCell(result, cell, owner, arrayIndex, prepare, secondArrayFlag);
}

// A stored-cell write of one instance for the gates.
void WriteStored(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* value)
{
    // Variable_MakeCell works on the instance itself, so a write gives the instance its own cell,
    // and later reads find that one before the prototype's.
    Variable_WriteCell(instance, Variable_MakeCell(instance, id), value, arrayIndex);
}

bool IsNumber(const RValue* value)
{
    uint32_t kind = KIND_RValue(value);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The object of an object value, else null.
QXObjectBase* ObjectOf(const RValue* value)
{
    return KIND_RValue(value) == VALUE_OBJECT ? value->pObj : nullptr;
}

// Calls `write` on every instance an object index denotes that counts: the type's lists, then
// the type-changed list and (unless `changedOnly`) the activation list, matching exactly or
// through an ancestor. Returns the number of instances written.
template <typename Write>
int32_t ForEachOfObject(int32_t objectIndex, bool exactly, bool changedOnly, Write&& write)
{
    // Unlike FirstOfObject this does not stop at a match: it goes on through the lists, in the
    // same order. The callers use the count at most to learn whether it is 0.
    int32_t written = 0;
    if (CObjectVT* type = Object_GetType(objectIndex))
        for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
            if (node->m_pObj && CountsByObject(node->m_pObj))
            {
                write(node->m_pObj);
                ++written;
            }
    auto pending = [&](const PendingInstanceList& list)
    {
        for (int32_t i = 0; i < list.m_Used; ++i)
        {
            CInstance* instance = list.m_pItems[i];
            if (!instance || !IsOfObject(instance, objectIndex, exactly) || !CountsByObject(instance))
                continue;
            write(instance);
            ++written;
        }
    };
    pending(g_InstanceChangeArray);
    if (!changedOnly) pending(g_InstanceActivateDeactive);
    return written;
}

// Run_Room must not be null here; the callers test it first, because each of them answers
// differently when no room runs.
template <typename Write> int32_t ForEachActive(Write&& write)
{
    int32_t written = 0;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        if (CountsByObject(instance))
        {
            write(instance);
            ++written;
        }
    return written;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// One object

bool Variable_GetValue_Direct(QXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result,
                              bool prepare, bool secondArrayFlag)
{
    // Done before the lookup, so that the early returns below leave an unset value and not the
    // caller's previous one.
    ReplaceWithUnset(result);
    if (id < kFirstScriptVariableId)
    {
        const BuiltinVariableEntry* row = Variable_BuiltIn_Row(id);
        // Rows below g_nStartGlobalVariables belong to instances; those from there up to
        // kFirstScriptVariableId are global and run their getter whatever the object is.
        bool instanceRow = id < g_nStartGlobalVariables;
        if (!instanceRow || IsInstanceObject(object))
            return row && row->getter && row->getter(AsInstance(object), arrayIndex, result);

        // An instance row on any other object is an ordinary variable: of that id, else of the
        // row's name.
        RValue* cell = Variable_OwnCell(object, id);
        // A cell that exists but is unset also falls through to the search by name, since the
        // object may hold the same variable under another id.
        if ((!cell || KIND_RValue(cell) == VALUE_UNSET) && row && row->name)
        {
            int32_t named = Code_Variable_Find_Slot_From_Name(object, row->name);
            cell = named >= 0 ? Variable_OwnCell(object, named) : nullptr;
        }
        if (!cell || KIND_RValue(cell) == VALUE_UNSET) return false;
        return Variable_ReadCell(result, cell, object, arrayIndex, prepare, secondArrayFlag);
    }

    QXObjectBase* owner = nullptr;
    RValue* cell = CellOrPrototype(object, id, &owner);
    // Only a missing cell is made here. One that exists without an array goes to
    // Variable_ReadCell, which gets `prepare` as well.
    if (!cell && prepare)
    {
        // The failed search may have left `owner` at the prototype, but the new cell belongs to
        // the object itself.
        owner = object;
        cell = Variable_MakeCell(object, id);
        Variable_MakeEmptyArray(object, cell);
    }
    if (!cell) return false;
    return Variable_ReadCell(result, cell, owner, arrayIndex, prepare, secondArrayFlag);
}

bool Variable_SetValue_Direct(QXObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value)
{
    // These are the ids kept as ordinary cells. An instance row's id on a struct, for example, is
    // stored under that id, where Variable_GetValue_Direct looks before it tries the row's name.
    if (id >= kFirstScriptVariableId || (id < g_nStartGlobalVariables && !IsInstanceObject(object)))
    {
        Variable_WriteCell(object, Variable_MakeCell(object, id), value, arrayIndex);
        return true;
    }
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(id);
    if (!row || !row->setter)
    {
        QXError("unable to set built in variable %s\n", Variable_BuiltIn_Find_Name(id));
        return false;
    }
    return row->setter(AsInstance(object), arrayIndex, value);
}

CInstance* QXKSC_FindInstance(int32_t target)
{
    if (IsObjectIndex(target))
        if (CInstance* instance = FirstOfObject(target, false)) return instance;
    // The type is looked up only to name it in the message; a target that is no object index, such
    // as -1 or 100000, is reported as "(null)".
    CObjectVT* type = IsObjectIndex(target) ? Object_GetType(target) : nullptr;
    QXError("Unable to find any instance for object index '%d' name '%s'", target,
            type && type->m_pName ? type->m_pName : "(null)");
    return nullptr;
}

const char* Variable_GetObjectName(CInstance* self, CInstance* other, int32_t target, int32_t)
{
    // Only the iterator's first object is looked at, also when the target denotes several.
    WithObjIterator it(target, self, other, false);
    QXObjectBase* object = AsObject(*it);
    const char* name = nullptr;
    if (object)
    {
        if (object->m_objectType == OBJECT_KIND_SCRIPTREF) return "function";
        if (object->m_objectType == OBJECT_KIND_ACCESSOR) return "accessor";
        if (CInstance* instance = InstanceOrNull(object))
        {
            CObjectVT* type = instance->m_pObject;
            name = type ? type->m_pName : nullptr;
        }
        else if (object->m_class)
        {
            name = object->m_class;
            // The prefix has 12 characters, so a class "___struct___7" is reported as "struct".
            // The next test skips 11, which turns "ksc_Script_Enemy" into "Enemy" without a copy,
            // as a pointer into the class name.
            if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
            if (std::strncmp(name, "ksc_Script_", 11) == 0) name += 11;
        }
    }
    if (name) return name;
    g_fInstanceNotFound = true;
    return "<unknown_object>";
}

// ---------------------------------------------------------------------------------------------
// Engine side

bool Variable_GetValue_OBJTYPE(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                               bool prepare, bool secondArrayFlag)
{
    // Sets the not-found flag but does not clear it; Variable_GetValue does that before it comes
    // here.
    CInstance* instance = FirstOfObject(objectIndex, false);
    if (!instance)
    {
        g_fInstanceNotFound = true;
        return false;
    }
    return Variable_GetValue_Direct(instance, id, arrayIndex, result, prepare, secondArrayFlag);
}

bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                       bool secondArrayFlag)
{
    ClearAccessFlags();
    if (IsObjectIndex(target))
        return Variable_GetValue_OBJTYPE(target, id, arrayIndex, result, prepare, secondArrayFlag);
    CInstance* instance = nullptr;
    // Reads the first active instance that counts and stops, whereas QXKSC_Variable_GetValue
    // visits them all for -3.
    if (target == -3)
        instance = FirstActive();
    else if (target >= kFirstInstanceId)
        instance = InstanceById(target);
    // Targets such as -1 or -5 select no instance above and so end here too, as not found.
    if (!instance)
    {
        g_fInstanceNotFound = true;
        return false;
    }
    return Variable_GetValue_Direct(instance, id, arrayIndex, result, prepare, secondArrayFlag);
}

bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value)
{
    // Overwritten by each write, so it tells how the last one went; it stays false when there was
    // none.
    bool outcome = false;
    auto write = [&](CInstance* instance)
    { outcome = Variable_SetValue_Direct(instance, id, arrayIndex, value); };
    if (target == -3)
    {
        if (!Run_Room) return false;
        if (ForEachActive(write) == 0) QXError("Unable to find any instance for object index '%d'", target);
        return outcome;
    }
    if (target >= kFirstInstanceId)
    {
        CInstance* instance = InstanceById(target);
        if (!instance)
        {
            QXError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        write(instance);
        return outcome;
    }
    if (!IsObjectIndex(target)) return false;
    // Descendants match in the pending lists and the activation list is included, which makes this
    // reach wider than QXKSC_Variable_SetValue's.
    if (ForEachOfObject(target, false, false, write) == 0)
    {
        CObjectVT* type = Object_GetType(target);
        QXError("Unable to find any instance for object index '%d' name '%s'", target,
                type && type->m_pName ? type->m_pName : "(null)");
    }
    return outcome;
}

bool Variable_SetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (IsNumber(target)) return Variable_SetValue(INT32_RValue(target), id, arrayIndex, value);
    if (QXObjectBase* object = ObjectOf(target))
        return Variable_SetValue_Direct(object, id, arrayIndex, value);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Compiled-code gates

bool QXKSC_Variable_GetValue_OBJTYPE(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* result,
                                     bool prepare, bool secondArrayFlag)
{
    // Neither clears the flags, empties `result` nor raises; whoever calls it has to prepare and
    // judge the outcome.
    CInstance* instance = FirstOfObject(objectIndex, true);
    return instance && ReadStored(instance, id, arrayIndex, result, prepare, secondArrayFlag);
}

bool QXKSC_Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                             bool secondArrayFlag)
{
    ClearAccessFlags();
    ReplaceWithUnset(result);
    bool read = false;
    if (target == -3)
    {
        if (!Run_Room) return false;
        // Each instance that holds the variable overwrites `result`, and one success is enough for
        // the read to count as good.
        int32_t visited = ForEachActive(
            [&](CInstance* instance)
            {
                if (ReadStored(instance, id, arrayIndex, result, prepare, secondArrayFlag)) read = true;
            });
        if (visited == 0) g_fInstanceNotFound = true;
    }
    else if (target >= kFirstInstanceId)
    {
        CInstance* instance = InstanceById(target);
        if (instance)
            read = ReadStored(instance, id, arrayIndex, result, prepare, secondArrayFlag);
        else
            g_fInstanceNotFound = true;
    }
    else if (IsObjectIndex(target))
    {
        if (CInstance* instance = FirstOfObject(target, true))
            read = ReadStored(instance, id, arrayIndex, result, prepare, secondArrayFlag);
        else
            g_fInstanceNotFound = true;
    }
    if (read) return true;
    // Negative targets other than -3 arrive with both flags clear and get the general message:
    // target -5, id 10003, index 0 gives "Variable Get -5 (10003, 0)".
    RaiseReadError(target, id, arrayIndex, nullptr);
    return false;
}

bool QXKSC_Variable_GetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                             bool prepare, bool secondArrayFlag)
{
    QXObjectBase* object = ObjectOf(target);
    if (!object)
        return QXKSC_Variable_GetValue(INT32_RValue(target), id, arrayIndex, result, prepare,
                                       secondArrayFlag);
    // Variable_GetValue_Direct does not clear the flags itself, so a stale one would otherwise
    // choose the wrong message below.
    ClearAccessFlags();
    if (Variable_GetValue_Direct(object, id, arrayIndex, result, prepare, secondArrayFlag)) return true;
    const CInstance* instance = InstanceOrNull(object);
    // The message wants an object index; an object that is no instance has none and is reported as
    // -1.
    int32_t reported = instance ? instance->m_ObjectIndex : -1;
    RaiseReadError(reported, id, arrayIndex, object);
    return false;
}

bool QXKSC_ErrCheck_Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* result)
{
    // Goes through the engine-side read, so built-in variables work here, unlike in
    // QXKSC_Variable_GetValue with a number target.
    if (Variable_GetValue(target, id, arrayIndex, result, false, false)) return true;
    RaiseReadError(target, id, arrayIndex, nullptr);
    return false;
}

bool QXKSC_ErrCheck_Variable_GetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result)
{
    if (IsNumber(target))
        return QXKSC_ErrCheck_Variable_GetValue(INT32_RValue(target), id, arrayIndex, result);
    if (QXObjectBase* object = ObjectOf(target))
        return Variable_GetValue_Direct(object, id, arrayIndex, result, false, false);
    return false;
}

bool QXKSC_Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value)
{
    auto write = [&](CInstance* instance) { WriteStored(instance, id, arrayIndex, value); };
    if (target == -3)
    {
        if (Run_Room) ForEachActive(write);
        return true;
    }
    if (target >= kFirstInstanceId)
    {
        if (CInstance* instance = InstanceById(target)) write(instance);
        return true;
    }
    if (!IsObjectIndex(target)) return false;
    // Matches exactly in the type-changed list and leaves the activation list out. Finding no
    // instance still counts as success.
    ForEachOfObject(target, true, true, write);
    return true;
}

bool QXKSC_Variable_SetValue(const RValue* target, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (QXObjectBase* object = ObjectOf(target))
        return Variable_SetValue_Direct(object, id, arrayIndex, value);
    return QXKSC_Variable_SetValue(INT32_RValue(target), id, arrayIndex, value);
}
