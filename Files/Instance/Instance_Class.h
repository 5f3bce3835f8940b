#pragma once
// Instances: one live instance of an object type, a script object (type 1) whose variables live
// in its property hash by variable id. An instance also sits on its room's active or
// deactivated list, on its object type's instance lists, in the id map and, through the with
// machinery, on the handled-instances list. Main thread only, except ThreadFree, which the
// collector thread runs on an instance PreFree already took out of every shared structure.
#include <cstdint>
#include <typeinfo>

#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectBase.h"
#include "Platform/Hash.h"

class CObjectVT;

// Instance flags.
constexpr uint32_t INSTANCE_MARKED = 0x1;      // marked for removal
constexpr uint32_t INSTANCE_DEACTIVATED = 0x2; // deactivated
constexpr uint32_t INSTANCE_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_SOLID = 0x20;
constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_IN_DEACTIVE_LIST = 0x80000; // on the room's deactivated list

class CInstance final : public QXObjectBase
{
public:
    int64_t m_CreateCounter;        // ms_CurrentCreateCounter at construction
    CObjectVT* m_pObject = nullptr; // the type of m_ObjectIndex, null when it names none
    uint32_t m_InstFlags = 0;
    int32_t m_ID;
    int32_t m_ObjectIndex;
    float m_x = 0, m_y = 0;
    CInstance* m_pNext = nullptr; // the room's active or deactivated list
    CInstance* m_pPrev = nullptr;
    HandledLink m_handledLink; // the with machinery's handled-instances list
    float m_depth = 0;
    float m_sortedDepth = 0; // the depth the instance was last sorted into the active list at

    // Instances by id: a table of 65536 buckets (ids are handed out in sequence, so each bucket
    // holds about one instance), made at program start. Room code enters and removes instances.
    static Hash<CInstance>* ms_ID2Instance;
    static int64_t ms_CurrentCreateCounter;

    // A registered instance (generation 0, type 1) of `objectIndex` at (x, y), on its type's
    // lists when `addToLists`. Neither in the id map nor in a room yet.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // Leaves every list it is still on and gives back its collector slot.
    ~CInstance() override;

    // The instance of `id` in the id map, null when none.
    static CInstance* Find(int32_t id) { return ms_ID2Instance->Find(uint32_t(id)); }

    bool Marked() const { return (m_InstFlags & INSTANCE_MARKED) != 0; }
    bool Deactivated() const { return (m_InstFlags & INSTANCE_DEACTIVATED) != 0; }

    // Binds the instance to the type of `objectIndex` (-1 is stored as 0) and takes its
    // defaults; the type's lists take the instance when `addToLists`.
    void SetObjectIndex(int32_t objectIndex, bool addToLists);
    // Sets or clears the deactivated flag; a change marks the active-list snapshots stale.
    void SetDeactivated(bool deactivated);
    // Takes the instance off the pending lists and its type's lists; forgets its type.
    void DisconnectFromLists();

    // Collector operations: PreFree takes the instance out of every shared structure (main
    // thread); Free and ThreadFree release its variables and delete it.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;
    void PreFree() override;

private:
    bool m_disconnected = false; // PreFree ran: the destructor touches no shared list
};

// True when the object is an instance. Object type 1 is also the object model's plain array
// object, which has no instance fields: the class decides.
inline bool IsInstanceObject(const QXObjectBase* object)
{
    return object->m_objectType == OBJECT_KIND_INSTANCE && typeid(*object) == typeid(CInstance);
}

// Empties the id map, deleting every instance still in it.
void FINALIZE_Instance_Class();

// A growable list of pending entries on the engine heap: room for 32 at first, doubling when
// full, never holding an entry twice.
template <typename T> struct List
{
    T* m_pItems = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { MemoryManager::Free(m_pItems); }

    bool Contains(T item) const
    {
        for (int32_t i = 0; i < m_Count; ++i)
            if (m_pItems[i] == item) return true;
        return false;
    }
    // Appends unless already listed.
    void AddUnique(T item)
    {
        if (Contains(item)) return;
        if (m_Count == m_Capacity)
        {
            int32_t grown = m_Capacity ? m_Capacity * 2 : 32;
            m_pItems = static_cast<T*>(
                MemoryManager::ReAlloc(m_pItems, uint64_t(grown) * sizeof(T), __FILE__, __LINE__, true));
            m_Capacity = grown;
        }
        m_pItems[m_Count++] = item;
    }
    // Removes the entry, keeping the order of the others; false when not listed.
    bool Remove(T item)
    {
        for (int32_t i = 0; i < m_Count; ++i)
        {
            if (m_pItems[i] != item) continue;
            for (int32_t j = i + 1; j < m_Count; ++j)
                m_pItems[j - 1] = m_pItems[j];
            --m_Count;
            return true;
        }
        return false;
    }
    void Clear() { m_Count = 0; }
};

// Pending lists of the step: instances whose object type changed, whose depth changed, and
// whose activation changed, not yet applied to the type and room lists.
extern List<CInstance*> g_InstanceChangeArray;
extern List<CInstance*> g_InstanceChangeDepth;
extern List<CInstance*> g_InstanceActivateDeactive;
// The cached snapshots of the active and deactivated instances are stale.
extern bool g_ActiveListDirty;
extern bool g_DeactiveListDirty;
// Takes an instance out of the three pending lists (and out of the running room's lists when
// its activation was pending).
void RemoveFromActiveLists(CInstance* instance);
