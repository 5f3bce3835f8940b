#include "Files/Object/Object_Class.h"

#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

Hash<CObjectVT>* g_ObjectHash = nullptr;
int32_t g_ObjectNumber = 0;

namespace
{
constexpr int32_t kObjectTableBuckets = 512;

// The table lives from Object_Init to FINALIZE_Object_Main, or to exit.
struct ObjectTableOwner
{
    ~ObjectTableOwner() { FINALIZE_Object_Main(); }
} s_objectTableOwner;
} // namespace

// ---------------------------------------------------------------------------------------------
// Instance lists

void SLinkedList::Append(CInstance* instance)
{
    auto* node = static_cast<SLinkedListNode*>(
        MemoryManager::Alloc(sizeof(SLinkedListNode), __FILE__, __LINE__, true));
    node->m_pObj = instance;
    node->m_pPrev = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    ++m_Count;
}

bool SLinkedList::Remove(CInstance* instance)
{
    for (SLinkedListNode* node = m_pFirst; node; node = node->m_pNext)
    {
        if (node->m_pObj != instance) continue;
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            m_pFirst = node->m_pNext;
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            m_pLast = node->m_pPrev;
        MemoryManager::Free(node);
        --m_Count;
        return true;
    }
    return false;
}

void SLinkedList::Clear()
{
    SLinkedListNode* node = m_pFirst;
    while (node)
    {
        SLinkedListNode* next = node->m_pNext;
        MemoryManager::Free(node);
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_Count = 0;
}

// ---------------------------------------------------------------------------------------------
// Object types

CObjectVT::CObjectVT(int32_t index) : m_ObjectIndex(index)
{
    Clear();
}

CObjectVT::~CObjectVT()
{
    Clear();
}

void CObjectVT::Clear()
{
    m_Flags = OBJECT_TYPE_VISIBLE | OBJECT_TYPE_MAY_COLLIDE;
    m_SpriteIndex = -1;
    m_MaskIndex = -1;
    m_Depth = 0;
    m_ParentIndex = -1;
    m_pParent = nullptr;
    QXStrFree(m_pName);
    m_pName = nullptr;
    ClearInstanceInfo();
}

void CObjectVT::SetName(const char* name)
{
    QXStrFree(m_pName);
    m_pName = QXStrDup(name);
}

bool CObjectVT::IsDecendentOf(int32_t index) const
{
    // A parent chain that loops would walk forever: a chain longer than the table has a loop.
    int32_t steps = g_ObjectHash ? g_ObjectHash->m_Count : 0;
    for (const CObjectVT* type = this; type && steps-- >= 0;)
    {
        int32_t parent = type->m_ParentIndex;
        if (parent < 0) return false;
        if (parent == index) return true;
        type = Object_GetType(parent);
    }
    return false;
}

void CObjectVT::AddInstance(CInstance* instance)
{
    m_Instances.Append(instance);
    for (CObjectVT* type = this; type; type = type->m_pParent)
        type->m_InstancesRecursive.Append(instance);
}

void CObjectVT::RemoveInstance(CInstance* instance)
{
    m_Instances.Remove(instance);
    for (CObjectVT* type = this; type; type = type->m_pParent)
        type->m_InstancesRecursive.Remove(instance);
}

void CObjectVT::ClearInstanceInfo()
{
    m_Instances.Clear();
    m_InstancesRecursive.Clear();
}

void Object_Init()
{
    delete g_ObjectHash;
    g_ObjectHash = new Hash<CObjectVT>(kObjectTableBuckets);
    g_ObjectNumber = 0;
}

void FINALIZE_Object_Main()
{
    delete g_ObjectHash;
    g_ObjectHash = nullptr;
    g_ObjectNumber = 0;
}

// ---------------------------------------------------------------------------------------------
// Target walk

WithObjIterator::WithObjIterator(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated)
    : m_target(target), m_includeDeactivated(includeDeactivated)
{
    switch (target)
    {
    case -1:
        m_single = self;
        return;
    case -2:
        m_single = other;
        return;
    case -5:
        m_single = AsInstance(g_pGlobal);
        return;
    case -3:
        if (Run_Room)
        {
            m_active = Run_Room->m_Active.m_pFirst;
            m_state = kActive;
        }
        return;
    default:
        break;
    }
    if (target >= 100000)
    {
        m_single = CInstance::Find(target);
        return;
    }
    m_state = kObjectList;
    m_targetType = Object_GetType(target);
    if (!m_targetType)
    {
        m_state = kSingle; // nothing to walk
        return;
    }
    m_node = m_targetType->m_InstancesRecursive.m_pFirst;
    if (!m_node || !m_node->m_pObj) m_state = kChangedList;
}

CInstance* WithObjIterator::operator*()
{
    switch (m_state)
    {
    case kSingle:
        return m_single;
    case kActive:
        return m_active;
    case kObjectList:
        return m_node ? m_node->m_pObj : nullptr;
    default:
        break;
    }
    if (m_state == kChangedList)
    {
        for (; m_index < g_InstanceChangeArray.m_Count; ++m_index)
            if (g_InstanceChangeArray.m_pItems[m_index]->m_ObjectIndex == m_target)
                return g_InstanceChangeArray.m_pItems[m_index];
        m_state = kActivationList;
        m_index = 0;
    }
    if (m_state == kActivationList)
    {
        for (; m_index < g_InstanceActivateDeactive.m_Count; ++m_index)
            if (g_InstanceActivateDeactive.m_pItems[m_index]->m_ObjectIndex == m_target)
                return g_InstanceActivateDeactive.m_pItems[m_index];
        m_state = kDeactivatedList;
        m_index = 0;
    }
    if (!m_includeDeactivated || !Run_Room) return nullptr;
    if (!m_deactivatedStarted)
    {
        m_deactivated = Run_Room->m_Deactive.m_pFirst;
        m_deactivatedStarted = true;
    }
    for (; m_deactivated; m_deactivated = m_deactivated->m_pNext)
    {
        CInstance* instance = m_deactivated;
        if (instance->m_ObjectIndex == m_target ||
            (instance->m_pObject && instance->m_pObject->IsDecendentOf(m_target)))
            return instance;
    }
    return nullptr;
}

void WithObjIterator::Next()
{
    switch (m_state)
    {
    case kSingle:
        m_single = nullptr;
        break;
    case kActive:
        if (m_active) m_active = m_active->m_pNext;
        break;
    case kObjectList:
        m_node = m_node ? m_node->m_pNext : nullptr;
        if (!m_node || !m_node->m_pObj)
        {
            m_state = kChangedList;
            m_index = 0;
        }
        break;
    case kChangedList:
    case kActivationList:
        ++m_index;
        break;
    case kDeactivatedList:
        if (m_deactivated) m_deactivated = m_deactivated->m_pNext;
        break;
    default:
        break;
    }
}
