#pragma once
// Instances: one live instance of an object type, a script object (type 1) whose variables live
// in its property hash by variable id. An instance also sits on its room's active or
// deactivated list, on its object type's instance lists, in the id map and, through the with
// machinery, on the handled-instances list. Main thread only, except ThreadFree, which the
// collector thread runs on an instance PreFree already took out of every shared structure.
#include <cstdint>
#include <typeinfo>

#include "Files/Base/Rect.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Object/Object_InstanceList.h"
#include "Platform/Hash.h"

class CObjectVT;
class CCode;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;
struct RoomInstanceList;
struct CLayerInstanceElement;
class CSprite;
struct tagIConsole;

// Instance flags.
constexpr uint32_t INSTANCE_MARKED = 0x1;      // marked for removal
constexpr uint32_t INSTANCE_DEACTIVATED = 0x2; // deactivated
constexpr uint32_t INSTANCE_CREATED = 0x4;     // the create events have run
constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8;  // bounding box out of date
constexpr uint32_t INSTANCE_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_SOLID = 0x20;
constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
constexpr uint32_t INSTANCE_DESTROYED = 0x80;           // the destroy event has run
constexpr uint32_t INSTANCE_CARRIED_PERSISTENT = 0x100; // carried into this room; skip its create once
constexpr uint32_t INSTANCE_PRECISE_BBOX = 0x200;       // box from a precise mask
constexpr uint32_t INSTANCE_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_TIMELINE_LOOP = 0x1000;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_PLAIN_DRAW = 0x4000; // scale 1, angle 0, blend white, alpha 1
constexpr uint32_t INSTANCE_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTANCE_SEQUENCE_OWNED = 0x10000;
constexpr uint32_t INSTANCE_IN_SEQUENCE = 0x20000;
constexpr uint32_t INSTANCE_TYPE_CHANGED = 0x40000;     // relink to the new type's lists pending
constexpr uint32_t INSTANCE_IN_DEACTIVE_LIST = 0x80000; // on the room's deactivated list

constexpr int32_t kInstanceAlarmCount = 12;

// Degrees to radians and back, in single precision.
constexpr float kDegToRad = 0.017453294f;
constexpr float kRadToDeg = 57.295776f;

// Path end actions (path_endaction).
enum PathEndAction : int32_t
{
    PATH_END_STOP = 0,
    PATH_END_RESTART = 1,
    PATH_END_CONTINUE = 2,
    PATH_END_REVERSE = 3,
};

// An instance's path and timeline state, made on first use and owned by the instance.
struct CInstancePathAndTimeline
{
    int32_t m_pathIndex = -1; // negative: no path
    float m_pathPosition = 0; // fraction of the path's length, [0, 1]
    float m_pathPositionPrevious = 0;
    float m_pathSpeed = 0; // pixels per step; negative runs backwards
    float m_pathScale = 0;
    float m_pathOrientation = 0; // degrees
    int32_t m_pathEndAction = PATH_END_STOP;
    float m_pathXStart = 0; // where the path's first point is placed
    float m_pathYStart = 0;
    int32_t m_timelineIndex = -1;
    float m_timelinePositionPrevious = 0;
    float m_timelinePosition = 0;
    float m_timelineSpeed = 1;
};

class CInstance final : public QXObjectBase
{
public:
    // What every step reads or writes of every instance (the event walks' tests, a depth change
    // and its pending-list place) lies together, so a room of tens of thousands of instances
    // fetches one stretch of each for it.
    int64_t m_CreateCounter; // ms_CurrentCreateCounter at construction
    uint32_t m_InstFlags = 0;
    int32_t m_ID;
    int32_t m_ObjectIndex;
    int32_t m_LayerID = -1;
    float m_depth = 0;
    // The instance's place in each pending list (PendingInstanceList), -1 when not on it.
    int32_t m_PendingSlot[3] = {-1, -1, -1};
    // Its node on its own type's instance list: a walk over the list reads the successor and the
    // instance beside the fields above rather than from a block of its own.
    SLinkedListNode m_TypeNode = {};
    // The layer element holding the instance (its m_pInstance is this), null when none; kept by
    // the layer manager wherever it binds or unbinds an element.
    CLayerInstanceElement* m_pLayerElement = nullptr;
    CObjectVT* m_pObject = nullptr; // the type of m_ObjectIndex, null when it names none
    int32_t m_SpriteIndex = 0;
    float m_SequencePosition = 0;
    float m_LastSequencePosition = 0;
    float m_SequenceDirection = 1;
    float m_ImageIndex = 0;
    float m_ImageSpeed = 1;
    float m_ImageScaleX = 1;
    float m_ImageScaleY = 1;
    float m_ImageAngle = 0; // degrees, anticlockwise on screen
    float m_ImageAlpha = 1;
    uint32_t m_ImageBlend = 0xFFFFFF; // BGR
    float m_x = 0, m_y = 0;
    float m_xprevious = 0, m_yprevious = 0;
    float m_direction = 0; // degrees in [0, 360)
    float m_speed = 0;
    float m_friction = 0;
    float m_gravitydir = 270;
    float m_gravity = 0;
    float m_hspeed = 0, m_vspeed = 0;
    // From the sprite index to here: what the step's animation and movement read of each
    // instance, together for the same reason.
    CInstancePathAndTimeline* m_pPathAndTimeline = nullptr; // owned, made on first use
    CSkeletonInstance* m_pSkeletonAnimation = nullptr;      // owned; made on demand for skeleton sprites
    CInstance* m_pNext = nullptr;                           // the room's active or deactivated list
    CInstance* m_pPrev = nullptr;
    tagQXRECT m_bbox; // inclusive room pixels; current only while INSTANCE_BBOX_DIRTY is clear
    int32_t m_Timer[kInstanceAlarmCount];
    CCode* m_pCreationCode = nullptr;  // not owned
    CCode* m_pPreCreateCode = nullptr; // not owned
    CObjectVT* m_pOldObject = nullptr; // the type whose lists hold the instance until relinked
    int32_t m_MaskIndex = 0;           // -1: the sprite is the mask
    uint16_t m_MouseOver = 2;
    const RoomInstanceList* m_pRoomList = nullptr; // the room list holding the instance, null for none
    int32_t m_deactiveSlot = -1;        // its place in the room's CRoom::DeactiveInOrder, -1 when not on it
    HandledLink m_handledLink;          // the with machinery's handled-instances list
    float m_sortedDepth = 0;            // the depth the instance was last sorted into the active list at
    float m_LastImageNumber = -1;       // the frame count seen by the last image-index read
    int32_t m_CollisionTestNumber = -1; // the collision phase in which it last searched first
    // Its links on the collision tracking's dirty list [0] and test list [1]; owner null: not on
    // the list (Run_Handle_Collision).
    HandledLink m_collisionLinks[2] = {};
    SLinkedList* m_pTypeNodeList = nullptr; // the list holding m_TypeNode, null when free
    // Its engine-heap nodes on object type lists, newest first (SLinkedList).
    SLinkedListHeapNode* m_pTypeNodes = nullptr;
    // Read by few steps: kept out of the stretch above, which m_TypeNode would otherwise lengthen.
    CPhysicsObject* m_pPhysicsObject = nullptr; // owned; the body in the room's physics world
    QXObjectBase* m_pOwningSequence = nullptr;  // the sequence instance driving this one, not owned
    float m_xstart = 0, m_ystart = 0;

    // Instances by id: a table of 65536 buckets (ids are handed out in sequence, so each bucket
    // holds about one instance even at tens of thousands of instances), made at program start.
    // Room code enters and removes instances.
    static Hash<CInstance>* ms_ID2Instance;
    static int64_t ms_CurrentCreateCounter;
    static int32_t ms_markedCount;

    // A registered instance (generation 0, type 1) of `objectIndex` at (x, y), on its type's
    // lists when `addToLists`. Neither in the id map nor in a room yet. The type is bound
    // before the position is set.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // A new instance as the constructor makes it; the caller owns it (delete, or a room).
    static CInstance* Alloc(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // Leaves every list it is still on, deletes its body and path record, gives back its
    // collector slot.
    ~CInstance() override;

    // The instance of `id` in the id map, null when none.
    static CInstance* Find(int32_t id) { return ms_ID2Instance->Find(uint32_t(id)); }

    bool Marked() const { return (m_InstFlags & INSTANCE_MARKED) != 0; }
    bool Deactivated() const { return (m_InstFlags & INSTANCE_DEACTIVATED) != 0; }

    // Identity and type.
    // Binds the instance to the type of `objectIndex` (-1 is stored as 0) and takes its
    // defaults; the type's lists take the instance when `addToLists`. An index naming no type
    // leaves the type null and the other fields as they were.
    void SetObjectIndex(int32_t objectIndex, bool addToLists);
    // instance_change: the new type's defaults and events apply at once; the type lists follow
    // at the next relink (the instance is queued on g_InstanceChangeArray). Two changes before
    // the relink keep the first previous type.
    void ChangeObjectIndex(int32_t objectIndex);
    // Moves a changed instance from its previous type's lists to its type's and re-sorts it in
    // the running room's active list.
    void RelinkObjectTypes();
    // Changes the id; with `updateMap` the id map follows.
    void SetID(int32_t id, bool updateMap);
    // Sets or clears the deactivated flag; a change marks the active-list snapshots stale.
    void SetDeactivated(bool deactivated);
    // Takes the instance off the pending lists, out of the collision tracking and off its
    // type's lists; forgets its type.
    void DisconnectFromLists();
    // sprite_index and mask_index. A new sprite resets the image index when it lies beyond the
    // sprite's frames.
    void SetSpriteIndex(int32_t sprite);
    void Set_MaskIndex(int32_t mask);

    // Motion (degrees, pixels per step). Each setter keeps speed and direction in step with
    // hspeed and vspeed, and marks the box out of date.
    void Compute_Speed1(); // direction and speed from hspeed and vspeed
    void Compute_Speed2(); // hspeed and vspeed from direction and speed
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHspeed(float hspeed);
    void SetVspeed(float vspeed);
    // motion_add: adds a vector of `length` in `direction`.
    void AddTo_Speed(float direction, float length);
    // One step of friction, then gravity.
    void Adapt_Speed();
    void SetPosition(float x, float y);

    // Animation.
    void SetImageIndexExt(float index);
    // The image index. With a skeleton whose track-0 frame count changed since the last read, the
    // index and the skeleton's frame are first rescaled to keep their place in the animation.
    float GetImageIndex();
    // image_number: the sprite's frame count, 0 without a sprite; for a skeleton sprite the
    // frames of the skeleton's track-0 animation.
    float GetImageNumber();
    // The skeleton state, made first when the sprite is a skeleton sprite and there is none; null
    // for other sprites (Instance_Skeleton.cpp).
    CSkeletonInstance* SkeletonAnimation();
    void SetImageScaleX(float scale);
    void SetImageScaleY(float scale);
    void SetImageAngle(float angle);
    // depth: a new value (as a 32-bit float) is stored and the instance queued once on
    // g_InstanceChangeDepth; the same value, or a value or depth that is not a number, changes
    // nothing.
    void SetDepth(double depth);
    // Alarms 0 to 11; another number reads -1 and writes nothing.
    int32_t GetTimer(int32_t alarm) const;
    void SetTimer(int32_t alarm, int32_t value);

    // Paths.
    // The path record, made with its defaults when missing.
    CInstancePathAndTimeline* PathAndTimeline();
    // Store the position clamped to [0, 1] (not a number: 1).
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    // path_start: follows `path` at `speed` pixels per step, scaled and turned by `orientation`
    // degrees; relative starts the path where the instance is, absolute moves the instance to
    // the path's start. A missing or empty path, or a negative scale, leaves no path.
    void Assign_Path(int32_t path, float speed, float scale, float orientation, bool relative,
                     int32_t endAction);
    // One step along the path: sets hspeed and vspeed to the step's movement (speed 0) and moves
    // the instance. True when an end of the path was reached with a non-zero path speed.
    bool Adapt_Path();

    // Bounding box: recomputes m_bbox from the mask (or sprite), position, scale and angle;
    // with `updateTree` the collision tree is told the old box.
    void Compute_BoundingBox(bool updateTree);

    // Collision tests (Instance_Collision.cpp). Shapes are in room pixels; a point or shape
    // touches the box [left, right + 1) x [top, bottom + 1), two instances touch when their
    // inclusive boxes share a pixel. The box is tested first, then a rotated-rectangle mask by
    // separating axes, then, when `precise` is asked and the mask is precise, the mask pixels.
    // An instance marked for removal, or whose mask sprite is missing or has no frames, touches
    // nothing. An out-of-date box is recomputed (with tree update) first.
    bool Collision_Point(float x, float y, bool precise);
    // Any two opposite corners.
    bool Collision_Rectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the box of any two opposite corners.
    bool Collision_Ellipse(float x1, float y1, float x2, float y2, bool precise);
    // The segment between the two end points.
    bool Collision_Line(float x1, float y1, float x2, float y2, bool precise);
    // False for the instance itself or when either is marked. `recompute` first brings
    // out-of-date boxes (the other's, then this one's) up to date; without it the boxes are
    // taken as they are (inside collision-tree searches).
    bool Collision_Instance(CInstance* other, bool precise, bool recompute);
    // The sprite whose mask the instance collides with: its mask index's when that is 0 or
    // more, else its sprite's; null when that names no sprite. Owned by the sprite table.
    CSprite* GetMaskSprite() const;
    // The instance's box from its skeleton's bounding boxes at its pose: true (box current and
    // precise) when the skeleton has any.
    bool ComputeSkeletonBox();
    // An instance with a skeleton and no mask against another: the boxes, then the skeletons'
    // bounding boxes against the other's skeleton or mask sprite.
    bool Collision_Skeleton(CInstance* other, bool precise);

    // Copies and reports.
    // Copies the other instance's state into this one (see Instance_Copy.cpp for what is not
    // copied); the type's lists take this instance when `addToLists`.
    void Assign(CInstance* other, bool addToLists);
    // A readable listing of the fields and variables.
    void Dump(tagIConsole* console);
    // Makes the instance's body in the room's physics world from its type's physics settings;
    // nothing without a physics type, an existing sprite, a room or a world.
    void CreatePhysicsBody(CRoom* room);
    // Destroys the body in the room's world, then makes it again.
    void RebuildPhysicsBody(CRoom* room);

    // Collector operations: PreFree takes the instance out of every shared structure (main
    // thread); Free and ThreadFree release its variables and delete it.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;
    void PreFree() override;

    // Sets or clears INSTANCE_PLAIN_DRAW from the scale, angle, blend and alpha.
    void UpdatePlainDraw();

private:
    // The constructor's work after the timers: the type, the position, the slot table.
    void Construct(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // Marks the box out of date and tells the collision tracking.
    void MarkBoxDirty();
    // The type's solid, visible and persistent defaults with the collision-tracking rule.
    void TakeTypeFlags(const CObjectVT* type);
    // Destroys the physics body (and its joints) in the world it belongs to.
    void DestroyPhysicsBody();
    void DeleteSkeletonAnimation();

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
// full, never holding an entry twice. (Particle-system ids; instances use PendingInstanceList.)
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
    void Clear() { m_Count = 0; }
};

// A pending list of instances (type changes, depth changes, activation changes), in the order
// they were queued, never holding an instance twice. Each instance keeps its place in each list
// (m_PendingSlot), so the "already listed" test and a removal walk nothing, which keeps a step
// in which tens of thousands of instances change depth linear. A removal leaves a hole (null)
// so the others keep their order: walk m_pItems[0 .. m_Used) and skip null. Room for 32 at
// first; a full list drops its holes, or doubles when it has none.
class PendingInstanceList
{
public:
    CInstance** m_pItems = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Used = 0;   // places in use, holes included
    int32_t m_Count = 0;  // instances listed
    uint32_t m_Moves = 0; // bumped whenever entries change places or the list is emptied

    // `which` (0-2) names the instance's place field this list uses.
    explicit PendingInstanceList(int32_t which) : m_which(which) {}
    PendingInstanceList(const PendingInstanceList&) = delete;
    PendingInstanceList& operator=(const PendingInstanceList&) = delete;
    // The storage is kept to the end of the process: after an uncaught error's exit, the room
    // table's static destructor clears rooms whose instances may still be listed, possibly after
    // this file's statics are gone.
    ~PendingInstanceList() = default;

    bool Contains(const CInstance* instance) const { return instance->m_PendingSlot[m_which] >= 0; }
    // Appends unless already listed.
    void AddUnique(CInstance* instance);
    // Takes the instance off, leaving a hole; false when it was not listed.
    bool Remove(CInstance* instance);
    // Empties the list (its capacity stays).
    void Clear();

private:
    void Compact();
    int32_t m_which;
};

// Pending lists of the step: instances whose object type changed, whose depth changed, and
// whose activation changed, not yet applied to the type and room lists.
extern PendingInstanceList g_InstanceChangeArray;
extern PendingInstanceList g_InstanceChangeDepth;
extern PendingInstanceList g_InstanceActivateDeactive;
// The cached snapshots of the active and deactivated instances are stale.
extern bool g_ActiveListDirty;
extern bool g_DeactiveListDirty;
// An instance may be on a deactivated list with its deactivated flag clear without being on the
// pending activation list (its flag was cleared directly, or its flags copied or read): the next
// list update walks the running room's whole deactivated list instead of the pending list.
extern bool g_ActivationUnlisted;
// Bumped whenever an existing instance's object index is written (set, changed or copied), so a
// record of the pending lists by object index knows when it is stale.
extern uint32_t g_InstanceTypeWrites;
// Takes an instance out of the three pending lists (and out of the running room's lists when
// its activation was pending).
void RemoveFromActiveLists(CInstance* instance);
