#include "Files/Object/Object_Class.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/RefString.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/WadReader.h"
#include "Platform/Chain.h"
#include "Platform/MemoryManager.h"

namespace
{
// Parent chains are acyclic once PatchParents has accepted them, but links set later (scripts,
// tests) are not checked: no walk up or down the hierarchy takes more steps than there are types.
int32_t WalkLimit()
{
    return g_ObjectHash ? g_ObjectHash->m_Count : 0;
}

// Empties a map, keeping its bucket count.
template <typename Map> void EmptyMap(Map& map)
{
    MemoryManager::Free(map.m_elements);
    map.Init();
}

float FloatOfWord(int32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Instance lists

int64_t g_InstanceListNodesRead = 0;

namespace
{
// The link of the instance's chain that points to its oldest engine-heap node on `list`, null
// when none is on it. The chain runs newest first.
SLinkedListHeapNode** OldestHeapLinkOn(CInstance* instance, const SLinkedList* list)
{
    SLinkedListHeapNode** found = nullptr;
    for (SLinkedListHeapNode** link = &instance->m_pTypeNodes; *link; link = &(*link)->m_pOlderOfObj)
    {
        ++g_InstanceListNodesRead;
        if ((*link)->m_pList == list) found = link;
    }
    return found;
}

// The link of the instance's chain that points to `node`.
SLinkedListHeapNode** ChainLinkOf(SLinkedListHeapNode* node)
{
    SLinkedListHeapNode** link = &node->m_pObj->m_pTypeNodes;
    while (*link != node)
        link = &(*link)->m_pOlderOfObj;
    return link;
}
} // namespace

void SLinkedList::Append(CInstance* instance)
{
    if (!instance) return;
    SLinkedListNode* node = &instance->m_TypeNode;
    if (instance->m_pTypeNodeList || OldestHeapLinkOn(instance, this))
    {
        auto* heap = static_cast<SLinkedListHeapNode*>(
            MemoryManager::Alloc(sizeof(SLinkedListHeapNode), __FILE__, __LINE__, false));
        heap->m_pList = this;
        heap->m_pOlderOfObj = instance->m_pTypeNodes;
        instance->m_pTypeNodes = heap;
        node = heap;
    }
    else
    {
        instance->m_pTypeNodeList = this;
    }
    node->m_pNext = nullptr;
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
    if (!instance) return false;
    SLinkedListNode* node = &instance->m_TypeNode;
    if (instance->m_pTypeNodeList == this)
    {
        instance->m_pTypeNodeList = nullptr;
    }
    else
    {
        SLinkedListHeapNode** link = OldestHeapLinkOn(instance, this);
        if (!link) return false;
        node = *link;
        *link = (*link)->m_pOlderOfObj;
    }
    Chain_Unlink(node, m_pFirst, m_pLast);
    if (node != &instance->m_TypeNode) MemoryManager::Free(node);
    --m_Count;
    return true;
}

void SLinkedList::Clear()
{
    SLinkedListNode* node = m_pFirst;
    while (node)
    {
        SLinkedListNode* next = node->m_pNext;
        CInstance* instance = node->m_pObj;
        if (node == &instance->m_TypeNode)
        {
            instance->m_pTypeNodeList = nullptr;
        }
        else
        {
            auto* heap = static_cast<SLinkedListHeapNode*>(node);
            *ChainLinkOf(heap) = heap->m_pOlderOfObj;
            MemoryManager::Free(heap);
        }
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_Count = 0;
}

void SLinkedList::RemoveFromAll(CInstance* instance)
{
    if (instance->m_pTypeNodeList) instance->m_pTypeNodeList->Remove(instance);
    while (SLinkedListHeapNode* node = instance->m_pTypeNodes)
        node->m_pList->Remove(instance);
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
    m_Depth = 0;
    m_ParentIndex = -1;
    m_MaskIndex = -1;
    m_pParent = nullptr;
    QXStrFree(m_pName);
    m_pName = nullptr;
    ClearInstanceInfo();
    EmptyMap(m_Events);
}

void CObjectVT::SetName(const char* name)
{
    QXStrFree(m_pName);
    m_pName = QXStrDup(name);
}

bool CObjectVT::LoadFromChunk(WadReader& wad, uint64_t record)
{
    Clear();
    const int32_t words = g_wadVersion >= 9 ? 20 : g_wadVersion >= 6 ? 17 : 8;
    int32_t word[20] = {};
    for (int32_t i = 0; i < words; ++i)
        if (!wad.I32(record + 4ull * uint32_t(i), word[i])) return false;
    const char* name = nullptr;
    if (!wad.Text(uint32_t(word[0]), name)) return false;
    SetName(name);

    m_SpriteIndex = word[1];
    if (word[3]) m_Flags |= OBJECT_TYPE_SOLID;
    if (!word[2]) m_Flags &= ~OBJECT_TYPE_VISIBLE;
    if (word[5]) m_Flags |= OBJECT_TYPE_PERSISTENT;
    m_Depth = word[4];
    m_ParentIndex = word[6];
    m_MaskIndex = word[7];

    m_PhysicsShapePoints.clear();
    m_UsesPhysics = false;
    uint64_t at = record + 4ull * uint32_t(words);
    if (g_wadVersion >= 6)
    {
        m_UsesPhysics = word[8] != 0;
        m_PhysicsSensor = word[9] != 0;
        m_PhysicsShape = word[10];
        m_PhysicsDensity = FloatOfWord(word[11]);
        m_PhysicsRestitution = FloatOfWord(word[12]);
        m_PhysicsGroup = word[13];
        m_PhysicsLinearDamping = FloatOfWord(word[14]);
        m_PhysicsAngularDamping = FloatOfWord(word[15]);
        const int32_t points = word[16];
        if (g_wadVersion >= 9)
        {
            m_PhysicsFriction = FloatOfWord(word[17]);
            m_PhysicsAwake = word[18] != 0;
            m_PhysicsKinematic = word[19] != 0;
        }
        else
        {
            m_PhysicsFriction = 0.2f;
            m_PhysicsAwake = true;
            m_PhysicsKinematic = false;
        }
        if (points < 0) return wad.Fail("negative physics point count", record + 64);
        if (!wad.CountFits(uint64_t(points), 8, at, wad.length)) return false;
        m_PhysicsShapePoints.resize(2 * size_t(points));
        for (int32_t i = 0; i < 2 * points; ++i)
            wad.F32(at + 4ull * uint32_t(i), m_PhysicsShapePoints[size_t(i)]);
        at += 8ull * uint32_t(points);
    }

    uint32_t types = 0;
    if (!wad.U32(at, types) || !wad.CountFits(types, 4, at + 4, wad.length)) return false;
    for (uint32_t type = 0; type < types; ++type)
    {
        uint32_t list = 0;
        if (!wad.U32(at + 4 + 4ull * type, list)) return false;
        if (list == 0) continue;
        int32_t count = 0;
        if (!wad.I32(list, count)) return false;
        if (count <= 0) continue;
        if (!wad.CountFits(uint32_t(count), 4, uint64_t(list) + 4, wad.length)) return false;
        for (int32_t e = 0; e < count; ++e)
        {
            uint32_t eventRecord = 0, subtype = 0;
            if (!wad.U32(uint64_t(list) + 4 + 4ull * uint32_t(e), eventRecord) ||
                !wad.U32(eventRecord, subtype))
                return false;
            char what[160];
            std::snprintf(what, sizeof what, "object %s event (%u, %d)", name, type, int32_t(subtype));
            CEvent* event = CEvent::Make(m_ObjectIndex);
            if (!event->LoadFromChunk(wad, uint64_t(eventRecord) + 4, what)) return false;
            SetEvent(int32_t(type), int32_t(subtype), event);
        }
    }
    return !wad.failed;
}

CEvent* CObjectVT::GetEventRecursive(int32_t type, int32_t subtype)
{
    // Integer keys are found by hash alone unless asked: two keys may share a hash.
    CEvent** found = m_Events.FindCheckKey(Event_Key(type, subtype));
    return found ? *found : nullptr;
}

bool CObjectVT::HasEventRecursive(int32_t type, int32_t subtype)
{
    return m_Events.FindCheckKey(Event_Key(type, subtype)) != nullptr;
}

CEvent* CObjectVT::GetEventDirect(int32_t type, int32_t subtype)
{
    CEvent* event = GetEventRecursive(type, subtype);
    return event && event->m_OwnerObjectID == m_ObjectIndex ? event : nullptr;
}

void CObjectVT::SetEvent(int32_t type, int32_t subtype, CEvent* event)
{
    m_Events.Insert(Event_Key(type, subtype), event);
}

void CObjectVT::CopyParentEvents()
{
    int32_t steps = WalkLimit();
    for (CObjectVT* ancestor = Object_GetType(m_ParentIndex); ancestor && m_ParentIndex >= 0 && steps-- > 0;
         ancestor = ancestor->m_ParentIndex < 0 ? nullptr : Object_GetType(ancestor->m_ParentIndex))
    {
        if (ancestor == this) break;
        ancestor->m_Events.ForEach(
            [this](unsigned long long key, CEvent* event)
            {
                if (!m_Events.FindCheckKey(key)) m_Events.Insert(key, event);
            });
    }
}

void CObjectVT::ClearParentEvents()
{
    std::vector<unsigned long long> inherited;
    m_Events.ForEach(
        [&](unsigned long long key, CEvent* event)
        {
            if (event->m_OwnerObjectID != m_ObjectIndex) inherited.push_back(key);
        });
    for (unsigned long long key : inherited)
        m_Events.DeleteCheckKey(key);
}

// The hierarchy walks below keep their own lists: a parent chain as long as the file allows would
// otherwise take a stack frame per level.
void CObjectVT::ExpandCollisionEvents()
{
    // The unexpanded ancestors are expanded first, the eldest first: each takes its parent's
    // widened entries. The walk stops after as many steps as there are types, should the chain loop.
    std::vector<CObjectVT*> chain;
    int32_t steps = WalkLimit();
    for (CObjectVT* type = this; type && !(type->m_Flags & OBJECT_TYPE_COLLISIONS_EXPANDED) && steps-- >= 0;
         type = type->m_pParent)
        chain.push_back(type);
    for (auto type = chain.rbegin(); type != chain.rend(); ++type)
        (*type)->ExpandOwnCollisionEvents();
}

void CObjectVT::ExpandOwnCollisionEvents()
{
    if (m_Flags & OBJECT_TYPE_COLLISIONS_EXPANDED) return;
    std::vector<std::pair<CEvent*, CObjectVT*>> widen;
    m_Events.ForEach(
        [&](unsigned long long key, CEvent* event)
        {
            if (Event_KeyType(key) != EVENT_COLLISION) return;
            CObjectVT* target = Object_GetType(Event_KeySubtype(key));
            if (target && target->m_Children.m_numUsed > 0) widen.emplace_back(event, target);
        });
    for (const auto& [event, target] : widen)
        AddEventForChildrenRecursively(event, target, EVENT_COLLISION);

    if (m_pParent && m_pParent != this)
    {
        m_pParent->m_Events.ForEach(
            [this](unsigned long long key, CEvent* event)
            {
                if (Event_KeyType(key) != EVENT_COLLISION || !Object_GetType(Event_KeySubtype(key))) return;
                if (!m_Events.FindCheckKey(key)) m_Events.Insert(key, event);
            });
    }
    m_Flags |= OBJECT_TYPE_COLLISIONS_EXPANDED;
}

// Depth first, each type's children in their table's order, a child entered before its own
// children are visited. Each type is expanded only after its entry went in, so a hierarchy that
// loops ends once every type in the loop has one.
void CObjectVT::AddEventForChildrenRecursively(CEvent* event, CObjectVT* target, int32_t eventType)
{
    std::vector<CObjectVT*> pending;
    const auto pushChildren = [&pending](CObjectVT* type)
    {
        const size_t first = pending.size();
        type->m_Children.ForEach([&pending](int32_t, CObjectVT* child) { pending.push_back(child); });
        std::reverse(pending.begin() + std::ptrdiff_t(first), pending.end());
    };
    pushChildren(target);
    while (!pending.empty())
    {
        CObjectVT* child = pending.back();
        pending.pop_back();
        const unsigned long long key = Event_Key(eventType, child->m_ObjectIndex);
        if (m_Events.FindCheckKey(key)) continue; // a nearer event covers the child and its descendants
        m_Events.Insert(key, event);
        pushChildren(child);
    }
}

void CObjectVT::SetInCollisionRecursive()
{
    // Each type is visited once: it carries 0x20 afterwards, so a loop ends too.
    std::vector<CObjectVT*> pending{this};
    while (!pending.empty())
    {
        CObjectVT* type = pending.back();
        pending.pop_back();
        if (type->m_Flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)) continue;
        type->m_Flags |= OBJECT_TYPE_QUERIED;
        type->m_Children.ForEach([&pending](int32_t, CObjectVT* child) { pending.push_back(child); });
    }
}

bool CObjectVT::IsDecendentOf(int32_t index) const
{
    int32_t steps = WalkLimit();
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
    int32_t steps = WalkLimit();
    for (CObjectVT* type = this; type && steps-- >= 0; type = type->m_pParent)
        type->m_InstancesRecursive.Append(instance);
}

void CObjectVT::RemoveInstance(CInstance* instance)
{
    m_Instances.Remove(instance);
    int32_t steps = WalkLimit();
    for (CObjectVT* type = this; type && steps-- >= 0; type = type->m_pParent)
        type->m_InstancesRecursive.Remove(instance);
}

void CObjectVT::ClearInstanceInfo()
{
    m_Instances.Clear();
    m_InstancesRecursive.Clear();
}

// ---------------------------------------------------------------------------------------------
// Target walk

namespace
{
// The pending activation list's slots sorted by the object index of their instance, so that a
// walk over one object reads only that object's entries: after an activation of the whole world
// the list holds tens of thousands of instances and every `with` would read each of them. Keys
// are (object index << 32 | slot) for the list's first `used` slots; entries appended since are
// read in turn. The record stays true while no entry changes place (holes left by removals are
// seen when visited) and no instance's object index is written; then it is made again.
struct PendingByObject
{
    std::vector<uint64_t> keys;
    uint32_t moves = 0;
    uint32_t typeWrites = 0;
    int32_t used = -1; // -1: never made
};
// Kept to the end of the process, like the list itself (a walk may run in a static destructor).
PendingByObject& s_pendingByObject = *new PendingByObject;

// Below this many entries reading them all costs less than sorting them.
constexpr int32_t kSortPendingFrom = 256;

uint64_t PendingKey(int32_t object, int32_t slot)
{
    return uint64_t(uint32_t(object)) << 32 | uint32_t(slot);
}

bool PendingByObjectCurrent(const PendingInstanceList& list)
{
    const PendingByObject& record = s_pendingByObject;
    return record.used >= 0 && record.moves == list.m_Moves && record.typeWrites == g_InstanceTypeWrites &&
           record.used <= list.m_Used;
}

// Records the list's slots from `from` on (0: the whole list anew).
void RecordPendingByObject(const PendingInstanceList& list, int32_t from)
{
    PendingByObject& record = s_pendingByObject;
    if (from == 0) record.keys.clear();
    const auto recorded = std::ptrdiff_t(record.keys.size());
    for (int32_t slot = from; slot < list.m_Used; ++slot)
        if (const CInstance* instance = list.m_pItems[slot])
            record.keys.push_back(PendingKey(instance->m_ObjectIndex, slot));
    std::sort(record.keys.begin() + recorded, record.keys.end());
    std::inplace_merge(record.keys.begin(), record.keys.begin() + recorded, record.keys.end());
    record.moves = list.m_Moves;
    record.typeWrites = g_InstanceTypeWrites;
    record.used = list.m_Used;
}
} // namespace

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
        for (; m_index < g_InstanceChangeArray.m_Used; ++m_index)
            if (g_InstanceChangeArray.m_pItems[m_index] &&
                g_InstanceChangeArray.m_pItems[m_index]->m_ObjectIndex == m_target)
                return g_InstanceChangeArray.m_pItems[m_index];
        m_state = kActivationList;
        m_index = 0;
    }
    if (m_state == kActivationList)
    {
        if (CInstance* instance = NextPending()) return instance;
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

CInstance* WithObjIterator::NextPending()
{
    const PendingInstanceList& list = g_InstanceActivateDeactive;
    // Recorded at most once per walk, on entering the list (anew, or the entries appended since);
    // a walk whose body moves entries or changes types reads the rest in turn.
    if (m_index == 0 && list.m_Used >= kSortPendingFrom)
    {
        if (!PendingByObjectCurrent(list))
            RecordPendingByObject(list, 0);
        else if (list.m_Used - s_pendingByObject.used >= kSortPendingFrom)
            RecordPendingByObject(list, s_pendingByObject.used);
    }
    if (PendingByObjectCurrent(list))
    {
        const std::vector<uint64_t>& keys = s_pendingByObject.keys;
        for (auto key = std::lower_bound(keys.begin(), keys.end(), PendingKey(m_target, m_index));
             key != keys.end() && uint32_t(*key >> 32) == uint32_t(m_target); ++key)
        {
            const auto slot = int32_t(uint32_t(*key));
            CInstance* instance = list.m_pItems[slot];
            if (instance && instance->m_ObjectIndex == m_target)
            {
                m_index = slot;
                return instance;
            }
        }
        m_index = std::max(m_index, s_pendingByObject.used);
    }
    for (; m_index < list.m_Used; ++m_index)
        if (list.m_pItems[m_index] && list.m_pItems[m_index]->m_ObjectIndex == m_target)
            return list.m_pItems[m_index];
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

void Object_InheritCollisionFlag(CObjectVT* type)
{
    constexpr uint32_t kCollides = OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED;
    if (!type || (type->m_Flags & kCollides)) return;
    // Bounded by the number of types, so a damaged parent chain cannot loop.
    int32_t steps = g_ObjectHash ? g_ObjectHash->m_Count : 0;
    for (const CObjectVT* ancestor = type->m_pParent; ancestor && steps-- > 0; ancestor = ancestor->m_pParent)
    {
        if (!(ancestor->m_Flags & kCollides)) continue;
        type->m_Flags |= OBJECT_TYPE_QUERIED;
        return;
    }
}
