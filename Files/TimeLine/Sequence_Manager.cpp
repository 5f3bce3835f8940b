#include "Files/TimeLine/Sequence_Manager.h"

#include "Files/Code/RValue.h"

CSequenceManager g_SequenceManager;

void CSequenceManager::PerformInstanceEvents(CRoom*, int32_t, int32_t) {}

void CSequenceManager::UpdateInstancesForRoom(CRoom*) {}

void CSequenceManager::BuildRoomSequences(CRoom*, const uint8_t*) {}

CSequence* CSequenceManager::GetSequenceFromID(int32_t)
{
    return nullptr;
}

CSequenceInstance* CSequenceManager::GetInstanceFromID(int32_t)
{
    return nullptr;
}

CSequenceInstance* CSequenceManager::GetNewInstance()
{
    return nullptr;
}

void CSequenceManager::FreeInstance(CSequenceInstance*) {}

void CSequenceManager::HandleInstanceEvent(CSequenceInstance*, int32_t, int32_t) {}

CSequence* GetSequenceFromRValue(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_OBJECT) return nullptr;
    return g_SequenceManager.GetSequenceFromID(QXGetInt32(value, 0));
}
