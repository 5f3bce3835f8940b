// Deactivating and activating instances by the whole room, by target and by region. A row flips
// the instance's deactivated flag at once and records the instance on the pending activation
// list; the room moves it between its active and deactivated lists at the step's next list
// update, so a culling pass costs a flag write and an append per instance.
#include <vector>

#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

using namespace Function_Game;

namespace
{
// How many places ahead the deactivated list's walk asks for memory.
constexpr size_t kWalkAhead = 16;

InstanceSnapshot g_ActiveList;
InstanceSnapshot g_DeactiveList;

// The region of the running region operation: right = left + width and bottom = top + height,
// the corners as given (a negative size makes a region no box lies in).
struct InstanceRegion
{
    bool inside = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};
InstanceRegion g_instanceRegion;

// A set of object indices and instance ids given as an array: the set holds a counted reference
// to the array for its life; any other value is an empty set.
class CObjectSet
{
public:
    explicit CObjectSet(const RValue& value)
    {
        m_value.v64 = 0;
        m_value.flags = 0;
        m_value.kind = VALUE_UNSET;
        if (KIND_RValue(&value) == VALUE_ARRAY && value.pArray) COPY_RValue(&m_value, &value);
    }
    ~CObjectSet() { FREE_RValue(&m_value); }
    CObjectSet(const CObjectSet&) = delete;
    CObjectSet& operator=(const CObjectSet&) = delete;

    // An element equals the instance's object index or id, or names a type the instance's type
    // descends from.
    bool Matches(const CInstance* instance) const
    {
        if (KIND_RValue(&m_value) != VALUE_ARRAY) return false;
        const RefDynamicArrayOfRValue* array = m_value.pArray;
        for (int32_t i = 0; i < array->length; ++i)
        {
            const int32_t v = INT32_RValue(&array->m_Array[i]);
            if (v == instance->m_ObjectIndex || v == instance->m_ID) return true;
            if (Object_GetType(v) && instance->m_pObject && instance->m_pObject->IsDecendentOf(v))
                return true;
        }
        return false;
    }

private:
    RValue m_value;
};
const CObjectSet* g_instanceRegionActivateSet = nullptr;
const CObjectSet* g_instanceRegionDeactivateSet = nullptr;

void Append(InstanceSnapshot& snapshot, CInstance* instance)
{
    if (snapshot.count == snapshot.capacity)
    {
        const int32_t grown = snapshot.capacity ? snapshot.capacity * 2 : 32;
        snapshot.items = static_cast<CInstance**>(MemoryManager::ReAlloc(
            snapshot.items, uint64_t(grown) * sizeof(CInstance*), __FILE__, __LINE__, true));
        snapshot.capacity = grown;
    }
    snapshot.items[snapshot.count++] = instance;
}

void Deactivate(CInstance* instance)
{
    g_InstanceActivateDeactive.AddUnique(instance);
    instance->SetDeactivated(true);
}

void Activate(CInstance* instance)
{
    g_InstanceActivateDeactive.AddUnique(instance);
    instance->SetDeactivated(false);
}

bool DeactivatedNotMarked(const CInstance* instance)
{
    return (instance->m_InstFlags & (INSTANCE_DEACTIVATED | INSTANCE_MARKED)) == INSTANCE_DEACTIVATED;
}

// Whether the region operation acts on the instance by its bounding box (inclusive edges).
bool BoxActs(CInstance* instance)
{
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    const InstanceRegion& r = g_instanceRegion;
    const tagQXRECT& box = instance->m_bbox;
    const bool outside = float(box.right) < r.left || float(box.left) > r.right ||
                         float(box.bottom) < r.top || float(box.top) > r.bottom;
    return outside != r.inside;
}

// The same by the instance's position alone.
bool PointActs(const CInstance* instance)
{
    const InstanceRegion& r = g_instanceRegion;
    const bool outside = instance->m_x < r.left || instance->m_x > r.right || instance->m_y < r.top ||
                         instance->m_y > r.bottom;
    return outside != r.inside;
}

void InstanceRegionDeactivate(CInstance* instance)
{
    if (IsLiveInstance(instance) && BoxActs(instance)) Deactivate(instance);
}

void InstanceRegionActivate(CInstance* instance)
{
    const bool hasShape = Sprite_Exists(instance->m_SpriteIndex) || Sprite_Exists(instance->m_MaskIndex);
    const bool acts = hasShape ? BoxActs(instance) : PointActs(instance);
    if (acts && DeactivatedNotMarked(instance)) Activate(instance);
}

void InstanceRegionDeactivateSpecial(CInstance* instance)
{
    if (!IsLiveInstance(instance)) return;
    if (g_instanceRegionDeactivateSet->Matches(instance))
    {
        Deactivate(instance);
        return;
    }
    if (g_instanceRegionActivateSet->Matches(instance)) return;
    if (BoxActs(instance)) Deactivate(instance);
}

// The region arguments: the inside flag (argument 5) first, then left, top, width, height.
void ReadRegion(const ArgumentView& a)
{
    g_instanceRegion.inside = a.Bool(4);
    g_instanceRegion.left = a.Float(0);
    g_instanceRegion.top = a.Float(1);
    g_instanceRegion.right = g_instanceRegion.left + a.Float(2);
    g_instanceRegion.bottom = g_instanceRegion.top + a.Float(3);
}

// notme: a caller the operation deactivated is woken again.
void KeepCallerActive(CInstance* self, bool notme)
{
    CInstance* caller = InstanceOrNull(self);
    if (caller && notme && DeactivatedNotMarked(caller)) Activate(caller);
}

void ActivateAll()
{
    const InstanceSnapshot& list = GetDeactiveList(nullptr);
    for (int32_t i = 0; i < list.count; ++i)
        if (DeactivatedNotMarked(list.items[i])) Activate(list.items[i]);
}
} // namespace

const InstanceSnapshot& GetActiveList(InstanceVisitor visitor)
{
    if (!visitor) g_ActiveList.count = 0;
    if (!Run_Room) return g_ActiveList;
    auto take = [visitor](CInstance* instance)
    {
        if (!IsLiveInstance(instance)) return;
        if (visitor)
            visitor(instance);
        else
            Append(g_ActiveList, instance);
    };
    const bool pending = g_InstanceActivateDeactive.m_Count > 0;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        take(instance);
    if (pending)
        for (CInstance* instance = Run_Room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
            take(instance);
    if (!visitor) g_ActiveListDirty = false;
    return g_ActiveList;
}

const InstanceSnapshot& GetDeactiveList(InstanceVisitor visitor)
{
    g_DeactiveList.count = 0;
    g_DeactiveListDirty = false;
    if (!Run_Room) return g_DeactiveList;
    auto take = [visitor](CInstance* instance)
    {
        if (!DeactivatedNotMarked(instance)) return;
        if (visitor) visitor(instance);
        Append(g_DeactiveList, instance);
    };
    if (g_InstanceActivateDeactive.m_Count > 0)
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            take(instance);
    // The deactivated list through its array, asking a few places ahead for the flags and the box
    // (a culling pass tests every instance of the world's tens of thousands).
    const std::vector<CInstance*>& deactivated = Run_Room->DeactiveInOrder();
    for (size_t i = 0; i < deactivated.size(); ++i)
    {
        if (i + kWalkAhead < deactivated.size())
            if (const CInstance* ahead = deactivated[i + kWalkAhead])
            {
                __builtin_prefetch(&ahead->m_InstFlags);
                __builtin_prefetch(&ahead->m_bbox);
            }
        if (CInstance* instance = deactivated[i]) take(instance);
    }
    return g_DeactiveList;
}

BUILTIN_ROUTINE(F_InstanceDeactivateAll)
{
    ArgumentView a(argc, args);
    const bool notme = a.Bool(0);
    const InstanceSnapshot& live = GetActiveList(nullptr);
    for (int32_t i = 0; i < live.count; ++i)
        Deactivate(live.items[i]);
    CInstance* caller = InstanceOrNull(self);
    if (caller && notme && !caller->Marked()) Activate(caller);
}

BUILTIN_ROUTINE(F_InstanceDeactivateObject)
{
    ArgumentView a(argc, args);
    const int32_t target = a.Int32(0);
    // The walk reads the pending activation list, so the instances join it after the walk.
    static std::vector<CInstance*> visited;
    visited.clear();
    for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
    {
        CInstance* instance = *it;
        if (!IsLiveInstance(instance)) continue;
        instance->SetDeactivated(true);
        visited.push_back(instance);
    }
    for (CInstance* instance : visited)
        g_InstanceActivateDeactive.AddUnique(instance);
}

BUILTIN_ROUTINE(F_InstanceDeactivateRegion)
{
    ArgumentView a(argc, args);
    ReadRegion(a);
    const bool notme = a.Bool(5);
    GetActiveList(InstanceRegionDeactivate);
    KeepCallerActive(self, notme);
}

BUILTIN_ROUTINE(F_InstanceActivateAll)
{
    ActivateAll();
}

BUILTIN_ROUTINE(F_InstanceActivateObject)
{
    ArgumentView a(argc, args);
    QXKSC_instance_activate_object(self, other, a.Int32(0));
}

BUILTIN_ROUTINE(F_InstanceActivateRegion)
{
    ArgumentView a(argc, args);
    ReadRegion(a);
    GetDeactiveList(InstanceRegionActivate);
}

BUILTIN_ROUTINE(F_InstanceDeactivateRegionSpecial)
{
    ArgumentView a(argc, args);
    ReadRegion(a);
    {
        const CObjectSet keep(a[6]);
        const CObjectSet deactivate(a[7]);
        g_instanceRegionActivateSet = &keep;
        g_instanceRegionDeactivateSet = &deactivate;
        GetActiveList(InstanceRegionDeactivateSpecial);
        g_instanceRegionActivateSet = g_instanceRegionDeactivateSet = nullptr;
    }
    KeepCallerActive(self, a.Bool(5));
}

void QXKSC_instance_activate_object(CInstance* self, CInstance* other, int32_t target)
{
    if (target == kAll)
    {
        ActivateAll();
        return;
    }
    if (target == kSelf || target == kOther)
    {
        CInstance* one = InstanceOrNull(target == kSelf ? self : other);
        if (one && !one->Marked()) Activate(one);
        return;
    }
    if (target >= kFirstInstanceId)
    {
        CInstance* one = CInstance::Find(target);
        if (one && DeactivatedNotMarked(one)) Activate(one);
        return;
    }
    if (!Object_GetType(target)) return;
    const InstanceSnapshot& list = GetDeactiveList(nullptr);
    for (int32_t i = 0; i < list.count; ++i)
    {
        CInstance* instance = list.items[i];
        if (!DeactivatedNotMarked(instance)) continue;
        if (instance->m_ObjectIndex == target ||
            (instance->m_pObject && instance->m_pObject->IsDecendentOf(target)))
            Activate(instance);
    }
}

bool QXKSC_instance_waiting_for_activation(int32_t object)
{
    for (int32_t i = 0; i < g_InstanceActivateDeactive.m_Used; ++i)
    {
        const CInstance* instance = g_InstanceActivateDeactive.m_pItems[i];
        if (!instance || !IsLiveInstance(instance)) continue;
        if (instance->m_ObjectIndex == object ||
            (instance->m_pObject && instance->m_pObject->IsDecendentOf(object)))
            return true;
    }
    return false;
}
