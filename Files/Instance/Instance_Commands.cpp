#include "Files/Instance/Instance_Commands.h"

#include "Files/Event/Event_Main.h"

namespace
{
constexpr int32_t kEventDestroy = 1;
constexpr int32_t kEventCleanUp = 12;
constexpr int32_t kTargetGlobal = -5;
constexpr int32_t kTargetNoone = -4;
} // namespace

void Command_Destroy(CInstance* instance)
{
    if (!instance || (instance->m_InstFlags & INSTANCE_DESTROYED)) return;
    instance->m_InstFlags |= INSTANCE_DESTROYED;
    Perform_Event(instance, instance, kEventDestroy, 0);
    Perform_Event(instance, instance, kEventCleanUp, 0);
    instance->m_InstFlags |= INSTANCE_MARKED;
    ++CInstance::ms_markedCount;
    if (instance->Deactivated())
        g_DeactiveListDirty = true;
    else
        g_ActiveListDirty = true;
}

void DoDestroy(CInstance* instance, bool runDestroyEvent)
{
    instance = InstanceOrNull(instance);
    if (!instance || !IsLiveInstance(instance)) return;
    if (runDestroyEvent)
    {
        Command_Destroy(instance);
        return;
    }
    Perform_Event(instance, instance, kEventCleanUp, 0);
    // Clean Up may have destroyed the instance itself: it is marked and counted once.
    if (instance->Marked()) return;
    instance->m_InstFlags |= INSTANCE_MARKED;
    ++CInstance::ms_markedCount;
}

void DoInstanceDestroy(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent)
{
    for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
        DoDestroy(*it, runDestroyEvent);
}

CInstance* InstanceOrNull(CInstance* object)
{
    // As an object first: a self that is no instance is never used as one, not even converted.
    return InstanceOrNull(AsObject(object));
}

CInstance* InstanceOrNull(QXObjectBase* object)
{
    return object && IsInstanceObject(object) ? AsInstance(object) : nullptr;
}

WithObjIterator TargetWalk(int32_t target, CInstance* self, CInstance* other)
{
    // An object index that names no type walks nothing; noone is such an index.
    if (target == kTargetGlobal) target = kTargetNoone;
    return WithObjIterator(target, InstanceOrNull(self), InstanceOrNull(other), false);
}
