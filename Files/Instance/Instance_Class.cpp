/*
 * Keeps an instance's place in the shared lists in step with its type, sprite, depth and
 * activation, from construction to deletion. Type and depth changes take effect on the instance at
 * once but are queued on pending lists, so the type lists follow only when RelinkObjectTypes runs.
 * Teardown has two routes: a plain delete disconnects the instance in the destructor, while the
 * collector runs PreFree first and the destructor then leaves the shared lists alone. The pending
 * lists store each instance's index in the instance itself, so every move of an entry must rewrite
 * that index.
 */
#include "Files/Instance/Instance_Class.h"

#include <cmath>
#include <cstddef>

#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Room/Room_Class.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

Hash<CInstance>* CInstance::ms_ID2Instance = nullptr;
int64_t CInstance::ms_CurrentCreateCounter = 0;
int32_t CInstance::ms_markedCount = 0;

PendingInstanceList g_InstanceChangeArray(0);
PendingInstanceList g_InstanceChangeDepth(1);
PendingInstanceList g_InstanceActivateDeactive(2);
bool g_ActiveListDirty = false;
bool g_DeactiveListDirty = false;
bool g_ActivationUnlisted = false;
uint32_t g_InstanceTypeWrites = 0;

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
        // The mask is also the highest bucket index, hence the inclusive bound. Deleting the first
        // node until none is left empties each chain.
        for (int32_t b = 0; b <= map->m_HashingMask; ++b)
            while (map->m_pHashingTable[b].m_pFirst)
                map->Delete(map->m_pHashingTable[b].m_pFirst->m_key, eDelete_Keep);
        delete map;
        CInstance::ms_ID2Instance = nullptr;
    }
} s_idMapOwner;

// The pending lists release their storage at exit with their destructors.

// Script-object projects: every built-in variable that belongs to instances becomes an
// enumerable accessor on the instance, running the variable's getter and setter.
void AddBuiltinAccessors(CInstance* instance)
{
    ContextStackScope context(instance);
    for (int32_t i = 0; i < builtin_numb; ++i)
    {
        const BuiltinVariableEntry& row = builtin_variables[i];
        // Rows without a name and variables that are global rather than per instance get no
        // accessor.
        if (!row.name || isGlobalBuiltinVar(row.name)) continue;
        instance->Add(row.name, JS_SetupBuiltinProperty(row.getter, row.setter), VALUE_FLAG_ENUMERABLE);
    }
}
} // namespace

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
    : QXObjectBase(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET),
      m_CreateCounter(ms_CurrentCreateCounter), m_ID(id), m_ObjectIndex(objectIndex)
{
    HandledLink_Reset(&m_handledLink);
    // The class gives m_Timer no initial value, so the entries are filled here, before Construct
    // can throw.
    for (int32_t& alarm : m_Timer)
        alarm = -1;
    try
    {
        Construct(x, y, id, objectIndex, addToLists);
    }
    catch (...)
    {
        // A refused block raised part way: the instance leaves every list and table it joined,
        // as the destructor (which does not run for it) would take it off them.
        DisconnectFromLists();
        DeleteSkeletonAnimation();
        // Registration comes late in Construct, so an earlier throw can arrive with no slot to
        // give back.
        if (m_slot >= 0) QXObjectBase_Unregister(this);
        throw;
    }
}

void CInstance::Construct(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
{
    // The type is bound before the position is set: whatever it tells the collision tracking
    // sees the instance at (0, 0).
    SetObjectIndex(objectIndex, addToLists);
    m_x = m_xstart = m_xprevious = x;
    m_y = m_ystart = m_yprevious = y;
    m_ID = id;
    m_ImageIndex = 0;
    m_ImageSpeed = 1;
    m_ImageScaleX = m_ImageScaleY = 1;
    m_ImageAngle = 0;
    m_ImageAlpha = 1;
    m_ImageBlend = 0xFFFFFF;
    m_direction = m_speed = m_hspeed = m_vspeed = m_friction = m_gravity = 0;
    m_gravitydir = 270;
    m_bbox = tagQXRECT{};
    m_pCreationCode = m_pPreCreateCode = nullptr;
    m_pOldObject = nullptr;
    m_MouseOver = 2;
    m_LayerID = -1;
    QXObjectBase_Register(this);
    if (g_fIsJSProject) AddBuiltinAccessors(this);
    m_objectType = OBJECT_KIND_INSTANCE;
    // The first instance built creates the prototype; later ones share it.
    if (!g_pInstancePrototype)
    {
        g_pInstancePrototype = Code_CreateStatic();
        g_pInstancePrototype->m_class = "[[Instance]]";
    }
    m_prototype = g_pInstancePrototype;
}

CInstance* CInstance::Alloc(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
{
    return new CInstance(x, y, id, objectIndex, addToLists);
}

CInstance::~CInstance()
{
    // After PreFree this may be running on the collector thread, where the lists and the physics
    // world must not be touched.
    if (!m_disconnected)
    {
        DestroyPhysicsBody();
        DisconnectFromLists();
    }
    delete m_pPathAndTimeline;
    m_pPathAndTimeline = nullptr;
    DeleteSkeletonAnimation();
    m_pOwningSequence = nullptr;
    if (m_slot >= 0) QXObjectBase_Unregister(this);
}

void CInstance::MarkBoxDirty()
{
    // The flag goes up before the hook is called, so the hook already sees the box as stale.
    m_InstFlags |= INSTANCE_BBOX_DIRTY;
    CollisionMarkDirty(this);
}

void CInstance::TakeTypeFlags(const CObjectVT* type)
{
    if (type->m_Flags & OBJECT_TYPE_SOLID)
    {
        m_InstFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(this);
    }
    else
    {
        m_InstFlags &= ~INSTANCE_SOLID;
        bool tracked = (type->m_Flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)) != 0;
        // A non-solid type still stays tracked if it is in a collision pair, has been queried, or
        // everything is being tracked; only when none of these holds is the instance taken out.
        if (!tracked && !g_fast_collision_add_all_objects) CollisionRemove(this);
    }
    // Both bits are cleared first so that the new type's defaults replace the old ones instead of
    // adding to them.
    m_InstFlags &= ~(INSTANCE_VISIBLE | INSTANCE_PERSISTENT);
    if (type->m_Flags & OBJECT_TYPE_VISIBLE) m_InstFlags |= INSTANCE_VISIBLE;
    if (type->m_Flags & OBJECT_TYPE_PERSISTENT) m_InstFlags |= INSTANCE_PERSISTENT;
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToLists)
{
    m_ObjectIndex = objectIndex;
    ++g_InstanceTypeWrites;
    // The instance must leave the old type's list while m_pObject still names that type.
    if (m_pObject)
    {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    // Only the stored field changes: the lookup below still uses the parameter, so -1 is looked up
    // as -1 while the field reads 0.
    if (m_ObjectIndex == -1) m_ObjectIndex = 0;
    CObjectVT* type = Object_GetType(objectIndex);
    if (!type) return;
    m_pObject = type;
    if (addToLists) type->AddInstance(this);
    m_MaskIndex = type->m_MaskIndex;
    m_depth = float(type->m_Depth);
    TakeTypeFlags(type);
    SetSpriteIndex(type->m_SpriteIndex);
    // SetSpriteIndex returns early when the sprite is unchanged, yet the mask may differ, so the
    // box is marked here in any case.
    MarkBoxDirty();
}

void CInstance::ChangeObjectIndex(int32_t objectIndex)
{
    // Queued before the lookup, so a change to an index that names no type is still relinked and
    // leaves the old type's lists.
    g_InstanceChangeArray.AddUnique(this);
    m_ObjectIndex = objectIndex;
    ++g_InstanceTypeWrites;
    m_InstFlags |= INSTANCE_TYPE_CHANGED;
    // The lists hold the instance under the type it had before the first change.
    if (!m_pOldObject) m_pOldObject = m_pObject;
    CObjectVT* type = Object_GetType(objectIndex);
    if (!type)
    {
        m_pObject = nullptr;
        return;
    }
    m_pObject = type;
    m_MaskIndex = type->m_MaskIndex;
    if (!g_isTarn) m_depth = float(type->m_Depth);
    TakeTypeFlags(type);
    SetSpriteIndex(type->m_SpriteIndex);
    // The depth was written directly, not through SetDepth, so it is queued by hand, even when the
    // value did not change.
    if (!g_isTarn) g_InstanceChangeDepth.AddUnique(this);
    // The old body goes whatever the new type is; a replacement is made only if that type uses
    // physics.
    DestroyPhysicsBody();
    if (type->m_UsesPhysics) CreatePhysicsBody(Run_Room);
    MarkBoxDirty();
}

void CInstance::RelinkObjectTypes()
{
    // Only a changed instance has lists to move; relinking another would list it twice.
    if (!(m_InstFlags & INSTANCE_TYPE_CHANGED)) return;
    // After changes from A to B to C, m_pOldObject is still A and m_pObject is C: the instance
    // leaves A's lists and joins C's, and B's never held it.
    if (m_pOldObject)
    {
        m_pOldObject->RemoveInstance(this);
        m_pOldObject = nullptr;
    }
    if (m_pObject) m_pObject->AddInstance(this);
    // A deactivated instance has no place in the active list to re-sort.
    if (Run_Room && !Deactivated()) Run_Room->ReinsertActiveByDepth(this);
}

void CInstance::SetID(int32_t id, bool updateMap)
{
    // The old entry must go while m_ID still holds its key. eDelete_Keep drops the map node but
    // leaves the instance alive.
    if (updateMap) ms_ID2Instance->Delete(uint32_t(m_ID), eDelete_Keep);
    m_ID = id;
    if (updateMap) ms_ID2Instance->Insert(uint32_t(id), this);
}

void CInstance::SetDeactivated(bool deactivated)
{
    bool was = Deactivated();
    // The hook is called while the deactivated flag is still set; the flag is cleared further
    // down.
    if (was && !deactivated)
    {
        CollisionMarkDirty(this);
        if (!g_InstanceActivateDeactive.Contains(this)) g_ActivationUnlisted = true;
    }
    if (deactivated)
        m_InstFlags |= INSTANCE_DEACTIVATED;
    else
        m_InstFlags &= ~INSTANCE_DEACTIVATED;
    // A real change moves the instance from one snapshot to the other, so both become stale.
    if (was != deactivated) g_ActiveListDirty = g_DeactiveListDirty = true;
}

void CInstance::DisconnectFromLists()
{
    RemoveFromActiveLists(this);
    CollisionRemove(this);
    // Each type pointer is cleared after its removal, so a second call finds nothing to do here.
    if (m_pObject)
    {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    // A type change not yet relinked leaves the instance on its previous type's lists.
    if (m_pOldObject)
    {
        m_pOldObject->RemoveInstance(this);
        m_pOldObject = nullptr;
    }
    // Listed twice, or by a type it no longer names: no node may outlive the instance.
    SLinkedList::RemoveFromAll(this);
}

void CInstance::SetSpriteIndex(int32_t sprite)
{
    if (sprite == m_SpriteIndex) return;
    m_LastImageNumber = -1;
    m_SpriteIndex = sprite;
    int32_t frames = 0;
    if (const CSprite* data = Sprite_Data(sprite)) frames = data->m_numFrames;
    // A new sprite gets a new skeleton state (made now for a skeleton sprite).
    DeleteSkeletonAnimation();
    SkeletonAnimation();
    // With 4 frames, index 3.9 truncates to 3 and is kept, while 4.0 goes back to 0. A missing
    // sprite counts 0 frames, so an index of 0 or more is reset.
    if (std::trunc(m_ImageIndex) >= float(frames)) SetImageIndexExt(0);
    MarkBoxDirty();
}

void CInstance::Set_MaskIndex(int32_t mask)
{
    if (mask == m_MaskIndex) return;
    m_MaskIndex = mask;
    MarkBoxDirty();
}

void CInstance::DestroyPhysicsBody()
{
    if (!m_pPhysicsObject) return;
    // The body knows its world: it goes with its joints wherever the room now is.
    CPhysicsObject* body = m_pPhysicsObject;
    // The member is cleared before the delete, so nothing reached during it can find a
    // half-destroyed body through the instance.
    m_pPhysicsObject = nullptr;
    delete body;
}

bool CInstance::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    bool marked = QXObjectBase::Mark4GC(bitmap, bitCount);
    // The sequence is held by a plain pointer, so it is reported separately, and only when the
    // base call says this instance was marked.
    if (marked && m_pOwningSequence) AddGCRefObj(m_pOwningSequence, false);
    return marked;
}

void CInstance::PreFree()
{
    DestroyPhysicsBody();
    DisconnectFromLists();
    DeleteSkeletonAnimation();
    // Set last, once the shared structures have let go. The path record is left for the
    // destructor, since no other object owns it.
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

void CInstance::SetDepth(double depth)
{
    // Narrowing comes before the comparison: a double 0.1 equals a stored 0.1f and queues nothing,
    // though the two differ as doubles.
    const float value = float(depth);
    if (value == m_depth || std::isnan(value) || std::isnan(m_depth)) return;
    m_depth = value;
    g_InstanceChangeDepth.AddUnique(this);
}

void PendingInstanceList::AddUnique(CInstance* instance)
{
    if (Contains(instance)) return;
    if (m_Used == m_Capacity)
    {
        // Fewer instances than used places means there are holes. With 32 places used and 30
        // instances, compacting frees two; with 32 instances the storage grows to 64. Growing
        // keeps every index, so m_Moves is not bumped, but m_pItems may point elsewhere
        // afterwards.
        if (m_Count < m_Used)
        {
            Compact();
        }
        else
        {
            const int32_t grown = m_Capacity ? m_Capacity * 2 : 32;
            m_pItems = static_cast<CInstance**>(MemoryManager::ReAlloc(
                m_pItems, uint64_t(grown) * sizeof(CInstance*), __FILE__, __LINE__, true));
            m_Capacity = grown;
        }
    }
    instance->m_PendingSlot[m_which] = m_Used;
    m_pItems[m_Used++] = instance;
    ++m_Count;
}

bool PendingInstanceList::Remove(CInstance* instance)
{
    const int32_t slot = instance->m_PendingSlot[m_which];
    if (slot < 0) return false;
    instance->m_PendingSlot[m_which] = -1;
    // The entry is nulled, not closed up, because the other instances hold their own indexes into
    // this array.
    m_pItems[slot] = nullptr;
    --m_Count;
    return true;
}

void PendingInstanceList::Clear()
{
    // Without this reset, Contains would keep reporting the old entries and AddUnique would refuse
    // to queue them again.
    for (int32_t i = 0; i < m_Used; ++i)
        if (m_pItems[i]) m_pItems[i]->m_PendingSlot[m_which] = -1;
    m_Used = m_Count = 0;
    ++m_Moves;
}

void PendingInstanceList::Compact()
{
    // Entries slide down in place; kept never passes i, so no unread entry is overwritten. For
    // example A, null, B becomes A at 0 and B at 1, with m_Used 2. m_Count already left out the
    // holes and stays.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_Used; ++i)
    {
        CInstance* instance = m_pItems[i];
        if (!instance) continue;
        instance->m_PendingSlot[m_which] = kept;
        m_pItems[kept++] = instance;
    }
    m_Used = kept;
    ++m_Moves;
}

void FINALIZE_Instance_Class()
{
    // Unlike the exit-time clean-up, this deletes the instances too. The emptied map itself stays
    // allocated.
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
        while (map->m_pHashingTable[b].m_pFirst)
            map->Delete(map->m_pHashingTable[b].m_pFirst->m_key, eDelete_Delete);
}

void RemoveFromActiveLists(CInstance* instance)
{
    // The test covers the whole list: while any activation is pending, the instance also goes
    // through RemoveDeadInstance, even if it was not listed itself.
    if (g_InstanceActivateDeactive.m_Count > 0)
    {
        g_InstanceActivateDeactive.Remove(instance);
        if (Run_Room) Run_Room->RemoveDeadInstance(instance);
    }
    g_InstanceChangeDepth.Remove(instance);
    g_InstanceChangeArray.Remove(instance);
}
