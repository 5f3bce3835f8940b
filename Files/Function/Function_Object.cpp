// Object type built-ins: the type's name, sprite, mask, depth, parent and flags, the ancestor
// test, new and deleted types and the clearing of an event. They change the type, not its
// instances: an instance takes the type's defaults when it is created.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"

using namespace Function_Resource;

namespace
{
template <typename Field> double FieldOr(int32_t index, Field field, double missing)
{
    const CObjectVT* type = Object_GetType(index);
    return type ? double(field(*type)) : missing;
}

double FlagOf(int32_t index, uint32_t flag)
{
    return FieldOr(
        index, [flag](const CObjectVT& t) { return (t.m_Flags & flag) != 0; }, 0);
}

void SetFlag(const ArgumentView& a, uint32_t flag)
{
    const int32_t index = a.Int32(0);
    const bool on = a.Bool(1);
    CObjectVT* type = Object_GetType(index);
    if (!type) return;
    type->m_Flags = on ? type->m_Flags | flag : type->m_Flags & ~flag;
}

// Calls `visit` for the type and every descendant, parents before their children. The
// descendants form a tree: reparenting refuses cycles.
template <typename Visit> void ForTypeAndDescendants(CObjectVT* type, Visit visit)
{
    std::vector<CObjectVT*> pending{type};
    for (size_t i = 0; i < pending.size(); ++i)
    {
        visit(pending[i]);
        pending[i]->m_Children.ForEach([&](int32_t, CObjectVT* child) { pending.push_back(child); });
    }
}

// Moves `type` under `parent` (null for none, index -1): the children tables, the parent link,
// the instances of the type and its descendants from the old ancestors' recursive lists to the
// new ones', the inherited events of the type and its descendants, and the per-event lists.
void Reparent(CObjectVT* type, CObjectVT* parent)
{
    const int32_t index = type->m_ObjectIndex;
    SLinkedList& moved = type->m_InstancesRecursive;
    int32_t steps = g_ObjectHash->m_Count;
    for (CObjectVT* ancestor = type->m_pParent; ancestor && ancestor != type && steps-- > 0;
         ancestor = ancestor->m_pParent)
        for (SLinkedListNode* node = moved.m_pFirst; node; node = node->m_pNext)
            ancestor->m_InstancesRecursive.Remove(node->m_pObj);
    if (type->m_pParent) type->m_pParent->m_Children.DeleteCheckKey(index);

    type->m_pParent = parent;
    type->m_ParentIndex = parent ? parent->m_ObjectIndex : -1;
    if (parent) parent->m_Children.Insert(index, type);
    steps = g_ObjectHash->m_Count;
    for (CObjectVT* ancestor = parent; ancestor && steps-- > 0; ancestor = ancestor->m_pParent)
        for (SLinkedListNode* node = moved.m_pFirst; node; node = node->m_pNext)
            ancestor->m_InstancesRecursive.Append(node->m_pObj);

    ForTypeAndDescendants(type,
                          [](CObjectVT* t)
                          {
                              t->ClearParentEvents();
                              t->CopyParentEvents();
                          });
    Create_Object_Lists();
}
} // namespace

BUILTIN_ROUTINE(F_ObjectExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Object_Exists(a.Int32(0)));
}

BUILTIN_ROUTINE(F_ObjectGetName)
{
    ArgumentView a(argc, args);
    ReplaceText(result, Object_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_ObjectGetSprite)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FieldOr(
                             a.Int32(0), [](const CObjectVT& t) { return t.m_SpriteIndex; }, -1));
}

BUILTIN_ROUTINE(F_ObjectGetSolid)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FlagOf(a.Int32(0), OBJECT_TYPE_SOLID));
}

BUILTIN_ROUTINE(F_ObjectGetVisible)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FlagOf(a.Int32(0), OBJECT_TYPE_VISIBLE));
}

BUILTIN_ROUTINE(F_ObjectGetPersistent)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FlagOf(a.Int32(0), OBJECT_TYPE_PERSISTENT));
}

BUILTIN_ROUTINE(F_ObjectGetDepth)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FieldOr(
                             a.Int32(0), [](const CObjectVT& t) { return t.m_Depth; }, -1));
}

BUILTIN_ROUTINE(F_ObjectGetMask)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FieldOr(
                             a.Int32(0), [](const CObjectVT& t) { return t.m_MaskIndex; }, -1));
}

BUILTIN_ROUTINE(F_ObjectGetParent)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FieldOr(
                             a.Int32(0), [](const CObjectVT& t) { return t.m_ParentIndex; }, -1));
}

BUILTIN_ROUTINE(F_ObjectGetPhysics)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, FieldOr(
                             a.Int32(0), [](const CObjectVT& t) { return t.m_UsesPhysics; }, 0));
}

BUILTIN_ROUTINE(F_ObjectIsAncestor)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t ancestor = a.Int32(1);
    const CObjectVT* type = Object_GetType(index);
    ReplaceReal(&result, type && type->IsDecendentOf(ancestor));
}

BUILTIN_ROUTINE(F_ObjectSetSprite)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t sprite = a.Int32(1);
    if (CObjectVT* type = Object_GetType(index)) type->m_SpriteIndex = sprite;
}

BUILTIN_ROUTINE(F_ObjectSetMask)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t mask = a.Int32(1);
    if (CObjectVT* type = Object_GetType(index)) type->m_MaskIndex = mask;
}

BUILTIN_ROUTINE(F_ObjectSetDepth)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t depth = a.Int32(1);
    if (CObjectVT* type = Object_GetType(index)) type->m_Depth = depth;
}

BUILTIN_ROUTINE(F_ObjectSetSolid)
{
    SetFlag(ArgumentView(argc, args), OBJECT_TYPE_SOLID);
}

BUILTIN_ROUTINE(F_ObjectSetVisible)
{
    SetFlag(ArgumentView(argc, args), OBJECT_TYPE_VISIBLE);
}

BUILTIN_ROUTINE(F_ObjectSetPersistent)
{
    SetFlag(ArgumentView(argc, args), OBJECT_TYPE_PERSISTENT);
}

BUILTIN_ROUTINE(F_ObjectSetCollisions)
{
    SetFlag(ArgumentView(argc, args), OBJECT_TYPE_MAY_COLLIDE);
}

BUILTIN_ROUTINE(F_ObjectSetParent)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t parentIndex = a.Int32(1);
    if (index == parentIndex) return;
    CObjectVT* type = Object_GetType(index);
    if (!type) return;
    // Both checks come before any change, so a refused parent leaves the type as it was.
    CObjectVT* parent = nullptr;
    if (parentIndex >= 0)
    {
        parent = Object_GetType(parentIndex);
        if (!parent) return QXError("Setting a non-existing parent.");
        if (parent->IsDecendentOf(index)) return QXError("Creating a cycle in the parent relation.");
    }
    Reparent(type, parent);
}

BUILTIN_ROUTINE(F_ObjectAdd)
{
    ReplaceReal(&result, Object_Add());
}

BUILTIN_ROUTINE(F_ObjectDelete)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (!Object_Exists(index)) return QXError("Trying to delete non-existing object.");
    Object_Delete(index);
    ReplaceReal(&result, 1);
}

BUILTIN_ROUTINE(F_ObjectEventClear)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t eventType = a.Int32(1);
    const int32_t subtype = a.Int32(2);
    CObjectVT* type = Object_GetType(index);
    // Clearing leaves the event's code as it is; the per-event lists are rebuilt all the same.
    if (type && type->GetEventDirect(eventType, subtype)) Create_Object_Lists();
}

BUILTIN_ROUTINE(F_ObjectEventAdd)
{
    dbg_csol->Output("object_event_add :: deprecated function\n");
}
