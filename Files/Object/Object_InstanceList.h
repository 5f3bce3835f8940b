#pragma once
// The object types' lists of instances (CObjectVT::m_Instances, m_InstancesRecursive), whose
// nodes the instances hold a chain of. Main thread only.
#include <cstdint>

class CInstance;

struct SLinkedList;

// Nodes read by the removals from instance lists so far (a removal reads the instance's own nodes).
extern int64_t g_InstanceListNodesRead;

// A list of instances through one node per entry. Each instance holds one node of its own
// (CInstance::m_TypeNode), which an append takes while it is free and the instance has no node on
// that list: so it holds the instance on its type's own list (appended first), the list the
// step's event walks follow, and such a walk reads the instance's line and no other block.
// Further nodes are engine-heap blocks on the instance's chain (CInstance::m_pTypeNodes), so a
// removal reads only the few nodes of that instance, one for each list holding it, rather than
// searching the list.
struct SLinkedListNode
{
    SLinkedListNode* m_pNext;
    CInstance* m_pObj;
    SLinkedListNode* m_pPrev;
};

struct SLinkedListHeapNode : SLinkedListNode
{
    SLinkedList* m_pList;               // the list holding the node
    SLinkedListHeapNode* m_pOlderOfObj; // the instance's next older engine-heap node
};

struct SLinkedList
{
    SLinkedListNode* m_pFirst = nullptr;
    SLinkedListNode* m_pLast = nullptr;
    int32_t m_Count = 0;

    // Appends a node holding the instance; nothing for null.
    void Append(CInstance* instance);
    // Removes the first node holding the instance; false when none does. Lists keep their nodes
    // in the order they were appended, so the first is the instance's oldest node on this list:
    // its own node when that is on the list (it is taken only while the instance has no node on
    // the list), else the oldest on its chain.
    bool Remove(CInstance* instance);
    // Frees every engine-heap node and releases the instances' own.
    void Clear();
    // Takes the instance off every list that holds it (an instance that goes away leaves no node).
    static void RemoveFromAll(CInstance* instance);
};
