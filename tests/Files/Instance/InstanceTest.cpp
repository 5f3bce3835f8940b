// Instances: construction from an object type, type changes and relinking, ids, activation,
// sprite and mask setters and what they tell the collision tracking.
#include <algorithm>
#include <vector>

#include "InstanceWorld.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"

namespace
{
// Each test adds object types and sprites to the tables, makes instances through the running room
// or directly, changes them, and then reads their fields, the types' instance lists and the
// recorded collision calls. A type has to be in the table before an instance names it, because
// construction looks the type up and copies its defaults. The recorded calls, the change queue and
// the list-dirty flags are global, so tests clear them just before the step they measure. Type
// lists follow a type change only at the relink, and several tests look at the state in between.
class InstanceTest : public InstanceWorld
{
};

TEST_F(InstanceTest, ConstructionTakesTheTypeDefaultsBeforeThePosition)
{
    const int32_t sprite = AddSprite({0, 0, 15, 15}, 8, 8, 4);
    const int32_t mask = AddSprite({0, 0, 3, 3}, 0, 0);
    CObjectVT* type = AddType(3, "oWall", sprite);
    type->m_MaskIndex = mask;
    type->m_Depth = -7;
    type->m_Flags |= OBJECT_TYPE_SOLID | OBJECT_TYPE_PERSISTENT;
    // The counter is static, so the instance takes whatever it holds at construction. The test
    // puts it back to 0 at the end so that the 41 does not reach other tests.
    CInstance::ms_CurrentCreateCounter = 41;

    CInstance* wall = Spawn(3, 100001, 120.5f, -30);

    EXPECT_EQ(wall->m_CreateCounter, 41);
    EXPECT_EQ(wall->m_pObject, type);
    EXPECT_EQ(wall->m_SpriteIndex, sprite);
    EXPECT_EQ(wall->m_MaskIndex, mask);
    EXPECT_EQ(wall->m_depth, -7.0f);
    EXPECT_EQ(wall->m_ImageIndex, 0.0f);
    EXPECT_EQ(wall->m_ImageSpeed, 1.0f);
    EXPECT_EQ(wall->m_ImageScaleX, 1.0f);
    EXPECT_EQ(wall->m_ImageScaleY, 1.0f);
    EXPECT_EQ(wall->m_ImageAlpha, 1.0f);
    EXPECT_EQ(wall->m_ImageBlend, 0xFFFFFFu);
    EXPECT_EQ(wall->m_gravitydir, 270.0f);
    EXPECT_EQ(wall->m_LayerID, -1);
    EXPECT_EQ(wall->m_MouseOver, 2);
    EXPECT_EQ(wall->m_LastImageNumber, -1.0f);
    EXPECT_EQ(wall->m_CollisionTestNumber, -1);
    for (int32_t alarm = 0; alarm < kInstanceAlarmCount; ++alarm)
        EXPECT_EQ(wall->GetTimer(alarm), -1);
    EXPECT_EQ(wall->m_x, 120.5f);
    EXPECT_EQ(wall->m_xstart, 120.5f);
    EXPECT_EQ(wall->m_xprevious, 120.5f);
    EXPECT_EQ(wall->m_yprevious, -30.0f);
    // Comparing the whole word also proves that no other bit is set. Solid and persistent come
    // from the type, and the box starts dirty because it has not been computed yet.
    EXPECT_EQ(wall->m_InstFlags,
              INSTANCE_SOLID | INSTANCE_VISIBLE | INSTANCE_PERSISTENT | INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(OnOwnList(type, wall));
    EXPECT_TRUE(IsInstanceObject(wall));
    ASSERT_NE(g_pInstancePrototype, nullptr);
    EXPECT_EQ(wall->m_prototype, g_pInstancePrototype);
    EXPECT_STREQ(g_pInstancePrototype->m_class, "[[Instance]]");

    // Every report the type's binding made saw the instance at the origin.
    ASSERT_GT(CountCalls('d', wall), 0);
    // The recorder copies x and y at the time of the call, so a position stored before the type
    // was bound would show here as 120.5 and -30.
    for (const CollisionCall& call : g_collisionCalls)
    {
        EXPECT_EQ(call.x, 0.0f);
        EXPECT_EQ(call.y, 0.0f);
    }
    CInstance::ms_CurrentCreateCounter = 0;
}

TEST_F(InstanceTest, AnIndexWithoutTypeLeavesTheTypeNull)
{
    AddType(0, "oFirst", AddSprite({0, 0, 1, 1}, 0, 0));
    // The index is what the constructor gets, and stored is what m_ObjectIndex must hold
    // afterwards.
    struct Case
    {
        int32_t index;
        int32_t stored;
    } cases[] = {{-1, 0}, {7, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // The instance is a local, so it is destroyed at the end of each pass and the next pass
        // can use the id 100001 again.
        CInstance loose(5, 6, 100001, c.index, true);
        EXPECT_EQ(loose.m_ObjectIndex, c.stored);
        // -1 is stored as 0, but the lookup used -1: type 0 is not bound.
        EXPECT_EQ(loose.m_pObject, nullptr);
        // With no type to copy from, sprite and mask stay 0, not the -1 that stands for no sprite.
        EXPECT_EQ(loose.m_SpriteIndex, 0);
        EXPECT_EQ(loose.m_MaskIndex, 0);
        EXPECT_EQ(loose.m_x, 5.0f);
        EXPECT_EQ(loose.m_prototype, g_pInstancePrototype);
    }
}

TEST_F(InstanceTest, TwoTypeChangesBeforeTheRelinkKeepTheFirstPreviousType)
{
    CObjectVT* parent = AddType(0, "oParent");
    // First and third are children of type 0 while second has no parent, so a wrong intermediate
    // relink would also show in the parent's recursive list.
    CObjectVT* first = AddType(1, "oFirst", -1, 0);
    CObjectVT* second = AddType(2, "oSecond", AddSprite({0, 0, 7, 7}, 0, 0));
    CObjectVT* third = AddType(3, "oThird", AddSprite({0, 0, 3, 3}, 0, 0), 0);
    third->m_Depth = 50;
    CInstance* shallow = Spawn(0, 100001);
    CInstance* changing = Spawn(1, 100002);
    CInstance* deep = Spawn(0, 100003);
    deep->m_depth = 20;
    // Writing m_depth does not move the instance in the active list; this call sorts it in at
    // depth 20.
    Run_Room->ReinsertActiveByDepth(deep);

    // The change takes effect on type, sprite and depth at once, but the list nodes stay where
    // they are until the relink.
    changing->ChangeObjectIndex(2);
    changing->ChangeObjectIndex(3);

    // The old type is the one whose lists still hold the node. Had the second change stored type 2
    // here, the relink would search the wrong lists and leave a node on type 1.
    EXPECT_EQ(changing->m_pOldObject, first);
    EXPECT_EQ(changing->m_pObject, third);
    EXPECT_EQ(changing->m_SpriteIndex, third->m_SpriteIndex);
    EXPECT_EQ(changing->m_depth, 50.0f);
    EXPECT_TRUE(changing->m_InstFlags & INSTANCE_TYPE_CHANGED);
    // The second change finds the instance already marked as changed, so it is queued once and not
    // twice.
    ASSERT_EQ(g_InstanceChangeArray.m_Count, 1);
    EXPECT_EQ(g_InstanceChangeArray.m_pItems[0], changing);
    EXPECT_TRUE(OnOwnList(first, changing));
    EXPECT_TRUE(OnRecursiveList(parent, changing));
    EXPECT_FALSE(OnOwnList(second, changing));
    EXPECT_FALSE(OnOwnList(third, changing));

    changing->RelinkObjectTypes();

    EXPECT_EQ(changing->m_pOldObject, nullptr);
    EXPECT_FALSE(OnOwnList(first, changing));
    EXPECT_FALSE(OnOwnList(second, changing));
    EXPECT_TRUE(OnOwnList(third, changing));
    EXPECT_TRUE(OnRecursiveList(third, changing));
    // Shallow, deep and the changed instance: it left the parent's list through first and came
    // back through third, so the count is still 3.
    EXPECT_EQ(parent->m_InstancesRecursive.m_Count, 3);
    // Re-sorted by its new depth: behind the instance at depth 20.
    EXPECT_EQ(Run_Room->m_Active.m_pFirst, shallow);
    EXPECT_EQ(shallow->m_pNext, deep);
    EXPECT_EQ(deep->m_pNext, changing);
    EXPECT_EQ(Run_Room->m_Active.m_pLast, changing);
    EXPECT_EQ(changing->m_sortedDepth, 50.0f);
}

TEST_F(InstanceTest, AnInstanceEndedBeforeItsRelinkLeavesNoListNode)
{
    CObjectVT* first = AddType(1, "oFirst");
    AddType(2, "oSecond");
    auto* changing = new CInstance(0, 0, 100001, 1, true);
    changing->ChangeObjectIndex(2);
    // The node is still on type 1 while m_pObject is type 2, so destruction has to unlink from the
    // old type and also drop the pending entry in the change array, which would otherwise point at
    // freed memory.
    delete changing;
    EXPECT_EQ(first->m_Instances.m_Count, 0);
    EXPECT_EQ(first->m_InstancesRecursive.m_Count, 0);
    EXPECT_EQ(g_InstanceChangeArray.m_Count, 0);
}

TEST_F(InstanceTest, RelinkWithoutAChangeListsNothingTwice)
{
    CObjectVT* type = AddType(1, "oType");
    CInstance* instance = Spawn(1, 100001);
    // With no old type pending the call must not append, or the instance would get a second node
    // on its type.
    instance->RelinkObjectTypes();
    EXPECT_EQ(type->m_Instances.m_Count, 1);
}

TEST_F(InstanceTest, TypeFlagsDecideWhetherTheInstanceLeavesTheCollisionTracking)
{
    struct Case
    {
        const char* name;
        uint32_t typeFlags;
        bool fastAll;
        bool solid;
        bool removed;
    } cases[] = {
        {"solid", OBJECT_TYPE_SOLID, false, true, false},
        {"in a collision pair", OBJECT_TYPE_COLLISION_PAIR, false, false, false},
        {"queried", OBJECT_TYPE_QUERIED, false, false, false},
        {"every object tracked", 0, true, false, false},
        {"untracked", 0, false, false, true},
    };
    // The start type is solid, so the instance begins tracked and the later cases also show the
    // solid flag being cleared by the change.
    AddType(0, "oStart")->m_Flags |= OBJECT_TYPE_SOLID;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObjectVT* target = AddType(1, c.name);
        target->m_Flags |= c.typeFlags;
        g_fast_collision_add_all_objects = c.fastAll;
        CInstance* instance = Spawn(0, 100001);
        // Spawning reports too; only the calls of the type change are to be counted.
        g_collisionCalls.clear();

        instance->ChangeObjectIndex(1);

        EXPECT_EQ((instance->m_InstFlags & INSTANCE_SOLID) != 0, c.solid);
        EXPECT_EQ(CountCalls('r', instance), c.removed ? 1 : 0);
        // The box is reported dirty in all five cases, also in the one that then leaves the
        // tracking.
        EXPECT_GT(CountCalls('d', instance), 0);
        EXPECT_TRUE(instance->m_InstFlags & INSTANCE_BBOX_DIRTY);
        // The instance goes first because its destruction unlinks it from its type's lists; the
        // type at index 1 can then be freed and made anew in the next pass.
        Run_Room->DeleteInstance(instance, true);
        g_ObjectHash->Delete(1, eDelete_Delete);
        // The change was never relinked, so the queues are emptied by hand before the next case.
        g_InstanceChangeArray.Clear();
        g_InstanceChangeDepth.Clear();
    }
}

TEST_F(InstanceTest, DeactivationChangesMarkTheListsOnlyWhenTheFlagChanges)
{
    AddType(0, "oType");
    CInstance* instance = Spawn(0, 100001);
    g_collisionCalls.clear();

    // The instance is already active, so setting the same state must leave both lists unmarked.
    instance->SetDeactivated(false);
    EXPECT_FALSE(g_ActiveListDirty);
    EXPECT_FALSE(g_DeactiveListDirty);
    EXPECT_EQ(instance->m_InstFlags & INSTANCE_DEACTIVATED, 0u);

    instance->SetDeactivated(true);
    EXPECT_TRUE(instance->Deactivated());
    EXPECT_TRUE(g_ActiveListDirty && g_DeactiveListDirty);
    // Deactivation makes no dirty report; only the return to activity below makes one.
    EXPECT_EQ(CountCalls('d', instance), 0);

    g_ActiveListDirty = g_DeactiveListDirty = false;
    instance->SetDeactivated(false);
    EXPECT_TRUE(g_ActiveListDirty && g_DeactiveListDirty);
    EXPECT_EQ(CountCalls('d', instance), 1);
}

TEST_F(InstanceTest, SpriteChangesResetTheImageIndexOnlyBeyondTheNewFrames)
{
    const int32_t four = AddSprite({0, 0, 7, 7}, 0, 0, 4);
    const int32_t eight = AddSprite({0, 0, 7, 7}, 0, 0, 8);
    const int32_t two = AddSprite({0, 0, 7, 7}, 0, 0, 2);
    AddType(0, "oType", four);
    CInstance* instance = Spawn(0, 100001);
    // Frame 3.5 exists in a sprite of 4 or 8 frames but not in one of 2, which decides each
    // outcome below.
    instance->m_ImageIndex = 3.5f;
    instance->m_LastImageNumber = 4;
    instance->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;

    // The same index again changes nothing: the remembered frame count of 4 and the clear box flag
    // both survive.
    instance->SetSpriteIndex(four);
    EXPECT_EQ(instance->m_ImageIndex, 3.5f);
    EXPECT_EQ(instance->m_LastImageNumber, 4.0f);
    EXPECT_EQ(instance->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);

    instance->SetSpriteIndex(eight);
    EXPECT_EQ(instance->m_ImageIndex, 3.5f);
    // A real change resets the remembered frame count to -1 even where the image index is kept.
    EXPECT_EQ(instance->m_LastImageNumber, -1.0f);
    EXPECT_TRUE(instance->m_InstFlags & INSTANCE_BBOX_DIRTY);

    instance->SetSpriteIndex(two);
    EXPECT_EQ(instance->m_ImageIndex, 0.0f);
    instance->m_ImageIndex = 1;
    instance->SetSpriteIndex(-1); // no sprite: no frames
    EXPECT_EQ(instance->m_ImageIndex, 0.0f);
    EXPECT_EQ(instance->GetImageNumber(), 0.0f);
}

TEST_F(InstanceTest, SetIdMovesTheMapEntryOnlyWhenAsked)
{
    AddType(0, "oType");
    CInstance* instance = Spawn(0, 100001);
    instance->SetID(100050, true);
    EXPECT_EQ(CInstance::Find(100001), nullptr);
    EXPECT_EQ(CInstance::Find(100050), instance);
    // Without the move only m_ID changes, so the map still finds the instance under 100050.
    instance->SetID(100060, false);
    EXPECT_EQ(instance->m_ID, 100060);
    EXPECT_EQ(CInstance::Find(100050), instance);
    // Puts back the id the map still lists, so that field and map agree again before the instance
    // goes.
    instance->SetID(100050, false);
}

TEST_F(InstanceTest, TheIdMapKeepsOneEntryPerBucketAtThirtyFiveThousandInstances)
{
    AddType(0, "oType");
    CInstance probe(0, 0, 100000, 0, false);
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    constexpr int32_t kCount = 35000;
    // One instance stands for all 35000 entries, since only the ids decide the bucket.
    for (int32_t i = 0; i < kCount; ++i)
        map->Insert(uint32_t(100000 + i), &probe);
    int32_t longest = 0;
    // The mask is itself the last bucket index, hence the inclusive bound.
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
    {
        int32_t length = 0;
        for (auto* node = map->m_pHashingTable[b].m_pFirst; node; node = node->m_pNext)
            ++length;
        longest = std::max(longest, length);
    }
    // A longest chain of 1 means that 35000 consecutive ids fell into 35000 different buckets.
    EXPECT_EQ(longest, 1);
    // The map is static and the probe is a local, so the entries must go before it does, and with
    // eDelete_Keep so that the map does not free it.
    for (int32_t i = 0; i < kCount; ++i)
        map->Delete(uint32_t(100000 + i), eDelete_Keep);
}

TEST_F(InstanceTest, MaskChangesMarkTheBoxOnlyWhenTheMaskChanges)
{
    AddType(0, "oType");
    CInstance* instance = Spawn(0, 100001);
    // Sets a known mask first, so the second call with -1 is certain to be no change.
    instance->Set_MaskIndex(-1);
    instance->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    g_collisionCalls.clear();
    instance->Set_MaskIndex(-1);
    EXPECT_EQ(instance->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_TRUE(g_collisionCalls.empty());
    instance->Set_MaskIndex(2);
    EXPECT_TRUE(instance->m_InstFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(CountCalls('d', instance), 1);
}

TEST_F(InstanceTest, AlarmsOutsideTheTwelveReadMinusOneAndIgnoreWrites)
{
    AddType(0, "oType");
    CInstance* instance = Spawn(0, 100001);
    // Valid alarms are 0 to 11, so 11 is the last that stores and 12 the first that does not.
    instance->SetTimer(11, 30);
    instance->SetTimer(12, 5);
    instance->SetTimer(-1, 5);
    EXPECT_EQ(instance->GetTimer(11), 30);
    EXPECT_EQ(instance->GetTimer(12), -1);
    EXPECT_EQ(instance->GetTimer(-1), -1);
}
// The slot table's growth refused while an instance is made (the runner's handler raises): the
// instance leaves its type's lists and the table before its memory goes, so no list or later
// collection meets a freed instance, and the next instance is made as usual.
TEST_F(InstanceTest, AnInstanceWhoseConstructionRaisesIsOnNoList)
{
    struct Raised
    {
    };
    CObjectVT* type = AddType(1, "oThing");
    std::vector<CInstance*> made;
    // Stops where only the spare slots are left, so the next registration has to grow the table.
    while (g_slotObjects.m_count < g_slotObjects.m_capacity - QXSlot<QXObjectBase>::kSpareSlots)
        made.push_back(new CInstance(0, 0, 100001 + int32_t(made.size()), 1, true));
    const int32_t registered = g_slotObjects.m_count;
    {
        ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
        g_MemoryHooks.allocFailed = [](const char*, bool) { throw Raised{}; };
        // The limit equals the size of the present table in bytes: a larger table is refused,
        // while the far smaller instance still gets its memory.
        ScopedOverride<uint64_t> limit(g_MemoryBlockLimit,
                                       uint64_t(g_slotObjects.m_capacity) * sizeof(QXObjectBase*));
        EXPECT_THROW(new CInstance(0, 0, 200000, 1, true), Raised);
    }
    EXPECT_EQ(type->m_Instances.m_Count, int32_t(made.size()));
    EXPECT_EQ(type->m_InstancesRecursive.m_Count, int32_t(made.size()));
    EXPECT_EQ(g_slotObjects.m_count, registered);
    // The counts alone could hide a swapped node, so each node must also point to an instance that
    // was really made.
    for (SLinkedListNode* node = type->m_Instances.m_pFirst; node; node = node->m_pNext)
        EXPECT_NE(std::find(made.begin(), made.end(), node->m_pObj), made.end());

    // Hooks and limit are restored at the end of the block above, so this time the table can grow.
    auto* next = new CInstance(0, 0, 200001, 1, true);
    EXPECT_TRUE(OnOwnList(type, next));
    EXPECT_EQ(g_slotObjects.m_count, registered + 1);
    delete next;
    for (CInstance* instance : made)
        delete instance;
    EXPECT_EQ(type->m_Instances.m_Count, 0);
}
} // namespace
