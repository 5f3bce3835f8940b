#include "Files/Instance/Instance_Class.h"

#include <cstddef>

#include "Files/Code/GC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

Hash<CInstance>* CInstance::ms_ID2Instance = nullptr;
int64_t CInstance::ms_CurrentCreateCounter = 0;

List<CInstance*> g_InstanceChangeArray;
List<CInstance*> g_InstanceChangeDepth;
List<CInstance*> g_InstanceActivateDeactive;
bool g_ActiveListDirty = false;
bool g_DeactiveListDirty = false;

namespace
{
constexpr int32_t kIdMapBuckets = 65536;

// The id map exists for the whole run. Instances still in it at exit belong to a run that did
// not shut down; the map's nodes are freed, the instances left alone.
struct IdMapOwner
{
    IdMapOwner()
    {
        CInstance::ms_ID2Instance = new Hash<CInstance>(kIdMapBuckets);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        g_HandledLinkOffset = offsetof(CInstance, m_handledLink);
#pragma GCC diagnostic pop
    }
    ~IdMapOwner()
    {
        Hash<CInstance>* map = CInstance::ms_ID2Instance;
        for (int32_t b = 0; b <= map->m_HashingMask; ++b)
            while (map->m_pHashingTable[b].m_pFirst)
                map->Delete(map->m_pHashingTable[b].m_pFirst->m_key, eDelete_Keep);
        delete map;
        CInstance::ms_ID2Instance = nullptr;
    }
} s_idMapOwner;

// The pending lists release their storage at exit with their destructors.
} // namespace

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
    : QXObjectBase(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET),
      m_CreateCounter(ms_CurrentCreateCounter), m_ID(id), m_ObjectIndex(objectIndex)
{
    HandledLink_Reset(&m_handledLink);
    SetObjectIndex(objectIndex, addToLists);
    m_x = x;
    m_y = y;
    m_objectType = OBJECT_KIND_INSTANCE;
    QXObjectBase_Register(this);
}

CInstance::~CInstance()
{
    if (!m_disconnected) DisconnectFromLists();
    if (m_slot >= 0) QXObjectBase_Unregister(this);
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToLists)
{
    m_ObjectIndex = objectIndex;
    if (m_pObject)
    {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    if (m_ObjectIndex == -1) m_ObjectIndex = 0;
    CObjectVT* type = Object_GetType(objectIndex);
    if (!type) return;
    m_pObject = type;
    if (addToLists) type->AddInstance(this);
    m_depth = float(type->m_Depth);
    m_InstFlags &= ~(INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_PERSISTENT);
    if (type->m_Flags & OBJECT_TYPE_SOLID) m_InstFlags |= INSTANCE_SOLID;
    if (type->m_Flags & OBJECT_TYPE_VISIBLE) m_InstFlags |= INSTANCE_VISIBLE;
    if (type->m_Flags & OBJECT_TYPE_PERSISTENT) m_InstFlags |= INSTANCE_PERSISTENT;
}

void CInstance::SetDeactivated(bool deactivated)
{
    bool was = Deactivated();
    if (deactivated)
        m_InstFlags |= INSTANCE_DEACTIVATED;
    else
        m_InstFlags &= ~INSTANCE_DEACTIVATED;
    if (was != deactivated) g_ActiveListDirty = g_DeactiveListDirty = true;
}

void CInstance::DisconnectFromLists()
{
    RemoveFromActiveLists(this);
    if (m_pObject)
    {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
}

void CInstance::PreFree()
{
    DisconnectFromLists();
    m_disconnected = true;
}

void CInstance::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void CInstance::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
    delete this;
}

void FINALIZE_Instance_Class()
{
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
        while (map->m_pHashingTable[b].m_pFirst)
            map->Delete(map->m_pHashingTable[b].m_pFirst->m_key, eDelete_Delete);
}

void RemoveFromActiveLists(CInstance* instance)
{
    if (g_InstanceActivateDeactive.m_Count > 0)
    {
        g_InstanceActivateDeactive.Remove(instance);
        if (Run_Room) Run_Room->RemoveDeadInstance(instance);
    }
    g_InstanceChangeDepth.Remove(instance);
    g_InstanceChangeArray.Remove(instance);
}
