#include "Files/Room/Room_Class.h"

#include "Files/Code/GC.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Physics/PhysicsWorld.h"

CRoom* Run_Room = nullptr;

namespace
{
void Unlink(RoomInstanceList& list, CInstance* instance)
{
    if (instance->m_pPrev)
        instance->m_pPrev->m_pNext = instance->m_pNext;
    else
        list.m_pFirst = instance->m_pNext;
    if (instance->m_pNext)
        instance->m_pNext->m_pPrev = instance->m_pPrev;
    else
        list.m_pLast = instance->m_pPrev;
    instance->m_pNext = instance->m_pPrev = nullptr;
    --list.m_Count;
}

bool Holds(const RoomInstanceList& list, const CInstance* instance)
{
    for (const CInstance* at = list.m_pFirst; at; at = at->m_pNext)
        if (at == instance) return true;
    return false;
}
} // namespace

CRoom::CRoom() {}

CRoom::~CRoom()
{
    ClearInstances();
    ClearDeactiveInstances();
    delete m_pPhysicsWorld;
}

void CRoom::InsertActiveByDepth(CInstance* instance)
{
    RoomInstanceList& list = m_Active;
    ++list.m_Count;
    instance->m_sortedDepth = instance->m_depth;
    CInstance* after = list.m_pLast;
    // A depth that is not a number compares false everywhere and goes first.
    while (after && !(after->m_sortedDepth <= instance->m_depth))
        after = after->m_pPrev;
    instance->m_pPrev = after;
    if (after)
    {
        instance->m_pNext = after->m_pNext;
        after->m_pNext = instance;
    }
    else
    {
        instance->m_pNext = list.m_pFirst;
        list.m_pFirst = instance;
    }
    if (instance->m_pNext)
        instance->m_pNext->m_pPrev = instance;
    else
        list.m_pLast = instance;
}

void CRoom::ReinsertActiveByDepth(CInstance* instance)
{
    // The deactivated list holds the instances flagged so; an instance on neither list has no
    // links. Checking the flags and links keeps this O(1) for rooms of many instances.
    if (instance->m_InstFlags & (INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVE_LIST)) return;
    bool listed =
        m_Active.m_pFirst == instance || (instance->m_pPrev && instance->m_pPrev->m_pNext == instance);
    if (!listed) return;
    Unlink(m_Active, instance);
    InsertActiveByDepth(instance);
}

void CRoom::AddInstance(CInstance* instance)
{
    AddGlobalObject(instance);
    InsertActiveByDepth(instance);
    CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
}

void CRoom::DeleteInstance(CInstance* instance, bool dropRoot)
{
    CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
    Unlink(instance->Deactivated() ? m_Deactive : m_Active, instance);
    if (!g_fGarbageCollection)
    {
        RemoveGlobalObject(instance);
        delete instance;
        return;
    }
    instance->DisconnectFromLists();
    if (dropRoot) RemoveGlobalObject(instance);
}

void CRoom::RemoveDeadInstance(CInstance* instance)
{
    if (Holds(m_Deactive, instance))
    {
        RemoveGlobalObject(instance);
        Unlink(m_Deactive, instance);
        return;
    }
    if (Holds(m_Active, instance))
    {
        RemoveGlobalObject(instance);
        Unlink(m_Active, instance);
    }
}

void CRoom::EndInstance(CInstance* instance)
{
    CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
    RemoveGlobalObject(instance);
    if (g_fGarbageCollection)
        instance->DisconnectFromLists();
    else
        delete instance;
}

void CRoom::ClearInstances()
{
    while (CInstance* instance = m_Active.m_pFirst)
    {
        Unlink(m_Active, instance);
        g_InstanceChangeDepth.Remove(instance);
        g_InstanceChangeArray.Remove(instance);
        g_InstanceActivateDeactive.Remove(instance);
        EndInstance(instance);
    }
}

void CRoom::ClearDeactiveInstances()
{
    while (CInstance* instance = m_Deactive.m_pFirst)
    {
        Unlink(m_Deactive, instance);
        EndInstance(instance);
    }
}
