#pragma once
// Object types: the class of a set of instances, with its name, parent and the lists of its
// live instances, and the object table that maps object indices to types. The target walk
// WithObjIterator visits the instances a target number denotes. Main thread only.
#include <cstdint>
#include <vector>

#include "Platform/Hash.h"

class CInstance;

// A list of instances through one engine-heap node per entry.
struct SLinkedListNode
{
    SLinkedListNode* m_pNext;
    SLinkedListNode* m_pPrev;
    CInstance* m_pObj;
};

struct SLinkedList
{
    SLinkedListNode* m_pFirst = nullptr;
    SLinkedListNode* m_pLast = nullptr;
    int32_t m_Count = 0;

    void Append(CInstance* instance);
    // Removes the first node holding the instance; false when none does.
    bool Remove(CInstance* instance);
    // Frees every node.
    void Clear();
};

// Object type flags.
constexpr uint32_t OBJECT_TYPE_SOLID = 0x01;
constexpr uint32_t OBJECT_TYPE_VISIBLE = 0x02;
constexpr uint32_t OBJECT_TYPE_PERSISTENT = 0x04;
constexpr uint32_t OBJECT_TYPE_COLLISION_PAIR = 0x08; // one of a pair with collision events
constexpr uint32_t OBJECT_TYPE_MAY_COLLIDE = 0x10;
constexpr uint32_t OBJECT_TYPE_QUERIED = 0x20; // named by collision queries

class CObjectVT
{
public:
    char* m_pName = nullptr;          // engine-heap copy, or null
    CObjectVT* m_pParent = nullptr;   // linked from m_ParentIndex once the table is complete
    SLinkedList m_Instances;          // live, active instances of exactly this type
    SLinkedList m_InstancesRecursive; // ... of this type and of all its descendants
    uint32_t m_Flags = OBJECT_TYPE_VISIBLE | OBJECT_TYPE_MAY_COLLIDE;
    int32_t m_Depth = 0;        // default depth of new instances
    int32_t m_ParentIndex = -1; // the parent's object index, -1 for none
    int32_t m_ObjectIndex;      // this type's index
    int32_t m_SpriteIndex = -1; // default sprite_index of new instances
    int32_t m_MaskIndex = -1;   // default mask_index, -1 the sprite

    // Physics settings of the instances' bodies. Shape 0 is a circle (point 0 the centre, x of
    // point 1 the radius), 1 and 2 polygons through the points (pixels).
    std::vector<float> m_PhysicsShapePoints; // (x, y) pairs
    bool m_UsesPhysics = false;
    bool m_PhysicsSensor = false;
    bool m_PhysicsAwake = true;
    bool m_PhysicsKinematic = false;
    int32_t m_PhysicsShape = 0;
    int32_t m_PhysicsGroup = 0;
    float m_PhysicsDensity = 0;
    float m_PhysicsRestitution = 0;
    float m_PhysicsLinearDamping = 0;
    float m_PhysicsAngularDamping = 0;
    float m_PhysicsFriction = 0.2f;

    explicit CObjectVT(int32_t index);
    ~CObjectVT();
    CObjectVT(const CObjectVT&) = delete;
    CObjectVT& operator=(const CObjectVT&) = delete;

    // Back to the defaults: flags, sprite, mask, depth, parent; the name freed and both lists
    // emptied. The physics settings stay.
    void Clear();
    // Replaces the name with a copy of `name`.
    void SetName(const char* name);
    // True when `index` is among the parent indices walked from this type's (stopping at a
    // negative index or one that names no type).
    bool IsDecendentOf(int32_t index) const;
    // Puts the instance on this type's own list and on the recursive lists of this type and of
    // every ancestor (through the parent links).
    void AddInstance(CInstance* instance);
    // Takes the first node of the instance off the same lists.
    void RemoveInstance(CInstance* instance);
    // Empties both lists.
    void ClearInstanceInfo();
};

// The object table: 512 buckets keyed by object index, owning its types. Null before
// Object_Init.
extern Hash<CObjectVT>* g_ObjectHash;
// Object indices in use; the next added type takes this index.
extern int32_t g_ObjectNumber;
// A new, empty table (the old one and its types deleted); g_ObjectNumber 0.
void Object_Init();
// Deletes every type and the table.
void FINALIZE_Object_Main();
// The type of `index`, null when the index names none.
inline CObjectVT* Object_GetType(int32_t index)
{
    return g_ObjectHash ? g_ObjectHash->Find(uint32_t(index)) : nullptr;
}

// Walks the instances that a target number denotes: -1 self, -2 other, -3 the running room's
// active list, -5 the global object, 100000 and more the instance of that id (whatever its
// flags), any other value an object index: the type's recursive list, then the instances whose
// type changed to exactly that index, then those of exactly that index whose activation is
// pending, then (with `includeDeactivated`) the room's deactivated instances of the type or a
// descendant. Use: while (*it) { ...; it.Next(); }. The current instance must still be on the
// list being walked when Next is called.
class WithObjIterator
{
public:
    WithObjIterator(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    // The current instance (the global object for -5), null at the end.
    CInstance* operator*();
    void Next();

private:
    enum State : int32_t
    {
        kSingle = -1,
        kActive = -2,
        kObjectList = 0,
        kChangedList = 1,
        kActivationList = 2,
        kDeactivatedList = 3,
    };
    SLinkedListNode* m_node = nullptr;
    CInstance* m_active = nullptr;
    CInstance* m_deactivated = nullptr;
    CObjectVT* m_targetType = nullptr;
    CInstance* m_single = nullptr;
    int32_t m_target;
    int32_t m_state = kSingle;
    int32_t m_index = 0;
    bool m_deactivatedStarted = false;
    bool m_includeDeactivated;
};
