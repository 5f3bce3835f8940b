#pragma once
// Object types: the class of a set of instances, with its name, defaults, physics settings,
// parent and children, its events (own and inherited, collision events widened to the
// descendants of the other type) and the lists of its live instances. The target walk
// WithObjIterator visits the instances a target number denotes. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Object/Object_InstanceList.h"
#include "Files/Object/Object_Main.h"
#include "Platform/HashMap.h"

class CEvent;
class CInstance;
struct WadReader;

// Object type flags.
constexpr uint32_t OBJECT_TYPE_SOLID = 0x01;
constexpr uint32_t OBJECT_TYPE_VISIBLE = 0x02;
constexpr uint32_t OBJECT_TYPE_PERSISTENT = 0x04;
constexpr uint32_t OBJECT_TYPE_COLLISION_PAIR = 0x08;      // belongs to a collision-event pair
constexpr uint32_t OBJECT_TYPE_MAY_COLLIDE = 0x10;         // set for every type
constexpr uint32_t OBJECT_TYPE_QUERIED = 0x20;             // named by collision queries
constexpr uint32_t OBJECT_TYPE_COLLISIONS_EXPANDED = 0x40; // ExpandCollisionEvents has run

// Physics shapes.
constexpr int32_t OBJECT_PHYSICS_CIRCLE = 0;
constexpr int32_t OBJECT_PHYSICS_BOX = 1;
constexpr int32_t OBJECT_PHYSICS_SHAPE = 2;

class CObjectVT
{
public:
    using EventMap = CHashMap<unsigned long long, CEvent*, 3>;
    using ChildMap = CHashMap<int32_t, CObjectVT*, 2>;

    char* m_pName = nullptr;        // engine-heap copy, or null
    CObjectVT* m_pParent = nullptr; // linked from m_ParentIndex by PatchParents
    ChildMap m_Children;            // the direct children by object index (4 buckets at first)
    // Own and inherited events by Event_Key (8 buckets at first). The events are not owned.
    EventMap m_Events;
    // Physics settings of the instances' bodies. Shape 0 is a circle (point 0 the centre, x of
    // point 1 the radius), 1 and 2 polygons through the points (pixels).
    std::vector<float> m_PhysicsShapePoints; // (x, y) pairs
    bool m_UsesPhysics = false;
    bool m_PhysicsSensor = false;
    bool m_PhysicsAwake = true;
    bool m_PhysicsKinematic = false;
    int32_t m_PhysicsShape = OBJECT_PHYSICS_CIRCLE;
    int32_t m_PhysicsGroup = 0; // collision group, used as 16 bits
    float m_PhysicsDensity = 0;
    float m_PhysicsRestitution = 0;
    float m_PhysicsLinearDamping = 0;
    float m_PhysicsAngularDamping = 0;
    float m_PhysicsFriction = 0.2f;
    SLinkedList m_Instances;          // live, active instances of exactly this type
    SLinkedList m_InstancesRecursive; // ... of this type and of all its descendants
    uint32_t m_Flags = OBJECT_TYPE_VISIBLE | OBJECT_TYPE_MAY_COLLIDE;
    int32_t m_SpriteIndex = -1; // default sprite_index
    int32_t m_Depth = 0;        // default depth
    int32_t m_ParentIndex = -1; // the parent's object index, -1 for none
    int32_t m_MaskIndex = -1;   // default mask_index, -1 the sprite
    int32_t m_ObjectIndex;      // this type's index

    explicit CObjectVT(int32_t index);
    // Frees the name and the list nodes; the events stay (Event_FreeAll).
    ~CObjectVT();
    CObjectVT(const CObjectVT&) = delete;
    CObjectVT& operator=(const CObjectVT&) = delete;

    // Back to the defaults: flags 0x12, sprite and mask -1, depth 0, no parent, no name, both
    // instance lists emptied, the event table emptied (the events themselves are kept). The
    // physics fields are left to LoadFromChunk.
    void Clear();
    // Replaces the name with a copy of `name`.
    void SetName(const char* name);

    // Reads the object record at file offset `record` (its layout by g_wadVersion: below 6 no
    // physics words, 6-8 without friction, awake and kinematic, 9 and later all of them; then the
    // shape points and the event table). The name (word 0) is not taken: the table's loader sets
    // it. False on a fault, which the reader holds, naming the record and what failed.
    bool LoadFromChunk(WadReader& wad, uint64_t record);

    // The event under (type, subtype): own or inherited; null when none.
    CEvent* GetEventRecursive(int32_t type, int32_t subtype);
    bool HasEventRecursive(int32_t type, int32_t subtype);
    // The event under (type, subtype) only when this type defined it; null otherwise.
    CEvent* GetEventDirect(int32_t type, int32_t subtype);
    // Puts (key, event) into the table, replacing an entry under the same key.
    void SetEvent(int32_t type, int32_t subtype, CEvent* event);

    // Takes the events of the ancestors, nearest first, under the keys this type lacks.
    void CopyParentEvents();
    // Removes every inherited entry (owner other than this type).
    void ClearParentEvents();
    // Widens this type's collision events to the descendants of their other type (the parent is
    // expanded first; a descendant that already has an entry keeps it, with its own descendants)
    // and takes the parent's widened collision entries this type lacks. Once per type (flag 0x40).
    void ExpandCollisionEvents();
    // Sets flag 0x20 on this type and its descendants, stopping at types that have 0x08 or 0x20.
    void SetInCollisionRecursive();
    // Enters `event` under (eventType, K) for each descendant K of `target` this type lacks,
    // skipping a descendant that has an entry together with its own descendants.
    void AddEventForChildrenRecursively(CEvent* event, CObjectVT* target, int32_t eventType);

    // True when `index` is among the parent indices walked from this type's (stopping at a
    // negative index or one that names no type, and after as many steps as there are types).
    bool IsDecendentOf(int32_t index) const;
    // Puts the instance on this type's own list and on the recursive lists of this type and of
    // every ancestor (through the parent links).
    void AddInstance(CInstance* instance);
    // Takes the first node of the instance off the same lists.
    void RemoveInstance(CInstance* instance);
    // Empties both lists.
    void ClearInstanceInfo();

private:
    // ExpandCollisionEvents for this type alone, its parent already expanded.
    void ExpandOwnCollisionEvents();
};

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
    // The pending activation list's next instance of exactly the target from `m_index` on.
    CInstance* NextPending();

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

// When `type` has neither flag 0x08 nor 0x20 but an ancestor has one of them, `type` gets 0x20:
// instances of a type whose parent takes part in collisions are tracked too. Nothing for null.
void Object_InheritCollisionFlag(CObjectVT* type);
