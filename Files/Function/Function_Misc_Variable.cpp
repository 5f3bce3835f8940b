// Variables by name on the global object, on instances and on structs. A target is a struct
// value, or a number: -1 self, -5 the global object, an instance id from 100000; any other number
// names nothing (but "exists" walks every instance a number denotes, as `with` does).
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Function/Function_Misc_Rows.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace
{
constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kFirstInstanceId = 100000;

// The object a target names, or null.
QXObjectBase* TargetObject(const RValue& target, CInstance* self)
{
    if (KIND_RValue(&target) == VALUE_OBJECT) return target.pObj;
    const int32_t number = INT32_RValue(&target);
    if (number == kTargetSelf) return AsObject(self);
    if (number == kTargetGlobal) return g_pGlobal;
    if (number < kFirstInstanceId) return nullptr;
    CInstance* instance = CInstance::Find(number);
    return instance ? AsObject(instance) : nullptr;
}

bool IsInstanceBuiltin(int32_t id)
{
    return id >= 0 && id < g_nStartGlobalVariables;
}

// The variable id of a name: a built-in row, else its script-variable id (made when `make`);
// -1 when it has none.
int32_t NameId(const char* name, bool make)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return make ? Code_Variable_FindAlloc_Slot_From_Name(nullptr, name)
                : Code_Variable_Find_Slot_From_Name(nullptr, name);
}

// Reads variable `id` of `object` into `result`; false (result undefined) when nothing holds a
// set value.
bool Read(QXObjectBase* object, int32_t id, RValue& result)
{
    RValue value;
    SetUndefined(&value);
    const bool found =
        object && id >= 0 && Variable_GetValue_Direct(object, id, ARRAY_INDEX_NONE, &value, false, false);
    RELEASE_RValue(&result);
    if (found && KIND_RValue(&value) != VALUE_UNSET)
    {
        result = value;
        return true;
    }
    FREE_RValue(&value);
    SetUndefined(&result);
    return false;
}

bool HasSetValue(QXObjectBase* object, int32_t id)
{
    RValue value;
    SetUndefined(&value);
    const bool set = Read(object, id, value);
    FREE_RValue(&value);
    return set;
}

// Stores with the target as the current context, so the collector's write barrier sees it.
void Store(QXObjectBase* object, int32_t id, const RValue& value)
{
    ContextStackScope context(object);
    RValue copy = value;
    Variable_SetValue_Direct(object, id, ARRAY_INDEX_NONE, &copy);
}

bool IsStruct(const QXObjectBase* object)
{
    return object && object->m_objectType == OBJECT_KIND_STRUCT;
}
} // namespace

BUILTIN_ROUTINE(F_VariableGlobalExists)
{
    const ArgumentView arg(argc, args);
    const int32_t id = NameId(arg.String(0), false);
    ReplaceBool(&result, id >= 0 && HasSetValue(g_pGlobal, id));
}

BUILTIN_ROUTINE(F_VariableGlobalGet)
{
    const ArgumentView arg(argc, args);
    const int32_t id = NameId(arg.String(0), false);
    if (IsInstanceBuiltin(id))
    {
        FREE_RValue(&result);
        return;
    }
    Read(g_pGlobal, id, result);
}

BUILTIN_ROUTINE(F_VariableGlobalSet)
{
    const ArgumentView arg(argc, args);
    const int32_t id = NameId(arg.String(0), true);
    if (id < 0 || IsInstanceBuiltin(id) || !g_pGlobal) return;
    Store(g_pGlobal, id, arg[1]);
}

namespace
{
// Whether `object` holds `name`: a struct by its own or its prototype's value, any other object
// by a script variable it has set.
bool HoldsVariable(QXObjectBase* object, const char* name)
{
    if (IsStruct(object))
        return object->HasValue(name) || (object->m_prototype && object->m_prototype->HasValue(name));
    return HasSetValue(object, NameId(name, false));
}
} // namespace

BUILTIN_ROUTINE(F_VariableInstanceExists)
{
    const ArgumentView arg(argc, args);
    const RValue& target = arg[0];
    const char* name = arg.String(1);
    bool exists = false;
    const int32_t number = KIND_RValue(&target) == VALUE_OBJECT ? kTargetNoone : INT32_RValue(&target);
    // Self, other and the global object are asked as objects (self may be a struct); only
    // instance targets are walked, and the walk sees instances only.
    QXObjectBase* single = KIND_RValue(&target) == VALUE_OBJECT ? target.pObj
                           : number == kTargetSelf              ? AsObject(self)
                           : number == kTargetOther             ? AsObject(other)
                           : number == kTargetGlobal            ? g_pGlobal
                                                                : nullptr;
    if (single)
        exists = HoldsVariable(single, name);
    else if (KIND_RValue(&target) != VALUE_OBJECT)
    {
        const int32_t id = NameId(name, false);
        for (WithObjIterator it = TargetWalk(number, self, other); id >= 0 && *it && !exists; it.Next())
        {
            CInstance* instance = *it;
            if (instance->Marked() || instance->Deactivated()) continue;
            exists = HasSetValue(AsObject(instance), id);
        }
    }
    ReplaceBool(&result, exists);
}

BUILTIN_ROUTINE(F_VariableInstanceGet)
{
    const ArgumentView arg(argc, args);
    QXObjectBase* object = TargetObject(arg[0], self);
    const int32_t id = NameId(arg.String(1), false);
    Read(object, id, result);
}

BUILTIN_ROUTINE(F_VariableInstanceSet)
{
    const ArgumentView arg(argc, args);
    QXObjectBase* object = TargetObject(arg[0], self);
    const char* name = arg.String(1);
    if (!object) return;
    const int32_t id = NameId(name, true);
    if (id < 0) return;
    Store(object, id, arg[2]);
}

BUILTIN_ROUTINE(F_VariableInstanceNamesCount)
{
    const ArgumentView arg(argc, args);
    const QXObjectBase* object = TargetObject(arg[0], self);
    double count = -1;
    if (object) count = object->m_propertyHash ? object->m_propertyHash->m_numUsed : 0;
    ReplaceReal(&result, count);
}

BUILTIN_ROUTINE(F_VariableInstanceGetNames)
{
    const ArgumentView arg(argc, args);
    const QXObjectBase* object = TargetObject(arg[0], self);
    std::vector<const char*> names;
    if (const PropertyHash* hash = object ? object->m_propertyHash : nullptr)
    {
        for (int32_t b = 0; b < hash->m_curSize; ++b)
        {
            const auto& element = hash->m_elements[b];
            if (element.hash <= 0) continue;
            const char* name = JS_PropertyName(element.k);
            if (!name) name = Variable_BuiltIn_Find_Name(element.k);
            names.push_back(name);
        }
    }
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RELEASE_RValue(&result);
    result.pArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    if (names.empty() || !Array_SetLength(array, int64_t(names.size()))) return;
    for (size_t i = 0; i < names.size(); ++i)
        QXCreateString(Array_GetEntry(array, int32_t(i)), names[i]);
}
