#include "Files/Instance/Instance_Commands.h"

#include "Files/Event/Event_Main.h"
#include "Files/Instance/Instance_Class.h"

namespace
{
constexpr int32_t kEventDestroy = 1;
constexpr int32_t kEventCleanUp = 12;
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

void DoInstanceDestroy(CInstance*, CInstance*, int32_t target, bool fullDestroy)
{
    CInstance* instance = CInstance::Find(target);
    if (!instance || (instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED))) return;
    if (fullDestroy) Command_Destroy(instance);
}
