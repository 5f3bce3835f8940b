// A run-time room's instance lists: the depth sort, removal of marked instances, activation,
// placements that are skipped, and the Clean Up events of room ends.
#include <cmath>
#include <limits>
#include <random>

#include "Files/Instance/ObjectContainer.h"
#include "RoomWorld.h"

namespace
{
// These count the hook calls. They sit at namespace scope so that the lambdas installed in SetUp
// can reach them without captures.
int g_destroyedTrees = 0;
int g_rebuiltTrees = 0;

// Builds a room with a single instance layer, id 1 at depth 0, that lists the ids of all
// placements in their given order.
PackRoom OneLayerRoom(std::vector<PackPlacedInstance> placed = {})
{
    PackRoom room;
    room.name = "rm";
    room.instances = std::move(placed);
    // The layer list is optional, so it has to be created before anything is pushed into it.
    room.layers.emplace();
    std::vector<int32_t> ids;
    for (const PackPlacedInstance& p : room.instances)
        ids.push_back(p.id);
    room.layers->push_back(InstanceLayer("Instances", 1, 0, ids));
    return room;
}

// Replaces the collision tree hooks with counters, so a test can tell how often removing instances
// drops and rebuilds the tree.
class RoomInstances : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        g_destroyedTrees = g_rebuiltTrees = 0;
        g_CollisionHooks.destroyTree = [] { ++g_destroyedTrees; };
        g_CollisionHooks.rebuildTree = [](bool) { ++g_rebuiltTrees; };
    }
};
} // namespace

TEST_F(RoomInstances, EqualDepthsKeepTheirArrivalOrderAndNaNGoesFirst)
{
    ASSERT_TRUE(Load({Obj("obj")}, {OneLayerRoom()}));
    CRoom* room = Start(0);
    CInstance* a = room->AddInstance(0, 0, 0, 0);
    CInstance* b = room->AddInstance(0, 0, 0, 0);
    CInstance* c = room->AddInstance(0, 0, -10, 0);
    // The list runs from low depth to high: -10 comes first although it arrived last, while the
    // two at 0 stay in arrival order.
    EXPECT_EQ(ActiveIds(room), (std::vector<int32_t>{c->m_ID, a->m_ID, b->m_ID}));

    // A depth changed after insertion keeps its place until the instance is sorted again.
    c->m_depth = 50;
    EXPECT_EQ(room->m_Active.m_pFirst, c);
    // Sorted again with depth 50, the instance moves behind the two at 0 and becomes the last.
    room->ReinsertActiveByDepth(c);
    EXPECT_EQ(room->m_Active.m_pLast, c);

    // Made by hand instead of through AddInstance, so the test has to unlink and delete it itself.
    auto* odd = new CInstance(0, 0, Room_NextInstanceId(), 0, true);
    odd->m_depth = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so there is no place between the others that the depth order
    // could give it. The rule is that it goes to the head.
    room->InsertActiveByDepth(odd);
    EXPECT_EQ(room->m_Active.m_pFirst, odd);
    EXPECT_EQ(room->m_Active.m_Count, 4);
    EXPECT_TRUE(room->UnlinkActive(odd));
    // Unlinking reports whether the instance was on the list, so a second call has to be harmless
    // and answer false.
    EXPECT_FALSE(room->UnlinkActive(odd)) << "no longer on the list";
    delete odd;
}

TEST_F(RoomInstances, ManyMarkedInstancesDropTheTreeOnce)
{
    ASSERT_TRUE(Load({Obj("obj")}, {OneLayerRoom()}));
    CRoom* room = Start(0);
    // 250 and 251 are the two sides of a limit: up to 250 marked instances go without touching the
    // tree, while from 251 on it is dropped once and rebuilt once, not once per instance.
    for (int32_t marked : {250, 251})
    {
        SCOPED_TRACE(marked);
        // Both rounds run in one test, so SetUp can't clear the counts between them.
        g_destroyedTrees = g_rebuiltTrees = 0;
        CInstance* keep = room->AddInstance(0, 0, 0);
        for (int32_t i = 0; i < marked; ++i)
        {
            // Depths 0, 1 and 2 take turns, so the marked instances stand in several places of the
            // sorted list and not in one run.
            CInstance* instance = room->AddInstance(0, 0, i % 3, 0);
            // Marking by hand needs both steps: the flag on the instance and the shared count,
            // which must be back at zero after RemoveMarked.
            instance->m_InstFlags |= INSTANCE_MARKED;
            ++CInstance::ms_markedCount;
            if (i == 0)
            {
                // A marked instance on the deactivated list goes too.
                instance->SetDeactivated(true);
                room->UpdateActive();
            }
        }
        room->RemoveMarked();
        EXPECT_EQ(g_destroyedTrees, marked >= 251 ? 1 : 0);
        EXPECT_EQ(g_rebuiltTrees, marked >= 251 ? 1 : 0);
        EXPECT_EQ(CInstance::ms_markedCount, 0);
        EXPECT_EQ(room->m_Active.m_Count, 1);
        EXPECT_EQ(room->m_Deactive.m_Count, 0);
        EXPECT_EQ(room->m_Active.m_pFirst, keep);
        // Without this the kept instance would still be on the active list in the next round,
        // where a count of 1 is expected again.
        room->DeleteInstance(keep, true);
    }
    // The emptied dynamic layers went with their last instances.
    EXPECT_EQ(Layers(room), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
}

TEST_F(RoomInstances, SkippedPlacementsCreateNothing)
{
    // Of these three, 100001 is the ordinary one. 100002 names object -1, which is no object, and
    // 100003 has the id of an instance that is carried into the room.
    ASSERT_TRUE(
        Load({Obj("obj")}, {OneLayerRoom({Placed(0, 100001), Placed(-1, 100002), Placed(0, 100003)})}));
    auto* carried = new CInstance(0, 0, 100003, 0, false);
    CInstance* list[] = {carried};
    // The list of carried instances is an array on this test's stack, so the globals must be
    // cleared again before the function ends.
    persinst = list;
    persnumb = 1;
    CRoom* room = Start(0);
    persinst = nullptr;
    persnumb = 0;
    // The created ids are compared as well as the active list, so a skipped placement may not
    // leave its id behind either.
    EXPECT_EQ(std::vector<int32_t>(room->m_CreatedIds.m_pItems,
                                   room->m_CreatedIds.m_pItems + room->m_CreatedIds.m_Count),
              (std::vector<int32_t>{100001}));
    EXPECT_EQ(ActiveIds(room), (std::vector<int32_t>{100001}));
    delete carried;
}

TEST_F(RoomInstances, ActivationMovesInstancesBetweenListsAndLayerEnds)
{
    ASSERT_TRUE(
        Load({Obj("obj")}, {OneLayerRoom({Placed(0, 100001), Placed(0, 100002), Placed(0, 100003)})}));
    CRoom* room = Start(0);
    CLayer* layer = CLayerManager::GetLayerFromID(room, 1);
    // Here the layer lists its instances in the same order as the placements.
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{100001, 100002, 100003}));
    CInstance* first = CInstance::Find(100001);
    CInstance* middle = CInstance::Find(100002);
    middle->SetDeactivated(true);
    // SetDeactivated changes the state of the instance; the room's lists are brought into line by
    // UpdateActive.
    room->UpdateActive();
    EXPECT_EQ(ActiveIds(room), (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(room->m_Deactive.m_pFirst, middle);
    EXPECT_TRUE(middle->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST);
    // On its layer a deactivated instance goes to the end, so 100002 now follows 100003.
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{100001, 100003, 100002}));
    EXPECT_EQ(first->m_pObject->m_Instances.m_Count, 2) << "a deactivated instance leaves its type's lists";

    middle->SetDeactivated(false);
    room->UpdateActive();
    // All three share one depth, so the returning instance is sorted behind the others and does
    // not get its old middle place back.
    EXPECT_EQ(ActiveIds(room), (std::vector<int32_t>{100001, 100003, 100002}));
    EXPECT_FALSE(middle->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST);
    // The layer does the opposite of the active list: an activated instance goes to the front.
    EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{100002, 100001, 100003}));
    EXPECT_EQ(first->m_pObject->m_Instances.m_Count, 3);
}

TEST_F(RoomInstances, CleanUpRunsForPersistentInstancesAndForPlainOnesWhenTheRoomGoes)
{
    constexpr int32_t kCleanUpRow = 5;
    ASSERT_TRUE(
        Load({Obj("obj", -1, {Ev(12, 0, kCleanUpRow)})},
             {OneLayerRoom({Placed(0, 100001), Placed(0, 100002), Placed(0, 100003), Placed(0, 100004)})}));
    CRoom* room = Start(0);
    // The four placements now stand for four cases: 100001 persistent, 100002 plain, 100003 marked
    // and 100004 deactivated.
    CInstance::Find(100001)->m_InstFlags |= INSTANCE_PERSISTENT;
    CInstance::Find(100003)->m_InstFlags |= INSTANCE_MARKED;
    CInstance::Find(100004)->SetDeactivated(true);
    room->CleanPersistent();
    // CleanPersistent runs the event for the persistent instance alone; the plain one has its turn
    // when the room is deleted.
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].self, 100001);
    EXPECT_EQ(g_trace[0].type, 12);

    // The persistent instance is carried: the room's end takes it out without ending it.
    CInstance* carried = CInstance::Find(100001);
    CInstance* list[] = {carried};
    persinst = list;
    persnumb = 1;
    // Cleared so that the single entry expected below can come only from the room's end.
    g_trace.clear();
    // The room is deleted by hand, so its slot is emptied first; otherwise the list would keep a
    // pointer to freed memory.
    Run_Room_List.m_pItems[0] = nullptr;
    delete room;
    persinst = nullptr;
    persnumb = 0;
    ASSERT_EQ(g_trace.size(), 1u) << "neither the persistent, the marked nor the deactivated one";
    EXPECT_EQ(g_trace[0].self, 100002);
    // The room's list is gone, so a link left in the carried instance would point at an instance
    // that no longer exists.
    EXPECT_EQ(carried->m_pNext, nullptr);
    EXPECT_FALSE(carried->m_InstFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(CInstance::Find(100001), nullptr) << "out of the id map, to join the next room";
    EXPECT_EQ(CInstance::Find(100002), nullptr);
    ASSERT_NE(carried->m_pObject, nullptr) << "it keeps its type";
    EXPECT_EQ(carried->m_pObject->m_Instances.m_Count, 0)
        << "but is off its lists until the next room takes it";
    RemoveGlobalObject(carried);
    carried->DisconnectFromLists();
}

// Activating many instances at once puts each where inserting them one after another would:
// compared with the one-by-one insertion on a copy of the same lists, depths drawn with ties and
// a few that are not numbers.
TEST_F(RoomInstances, ActivatingManyAtOncePlacesThemAsOneByOne)
{
    ASSERT_TRUE(Load({Obj("obj")}, {OneLayerRoom()}));
    CRoom* room = Start(0);
    // A fixed seed makes a failure repeat. The engine's output is laid down by the standard, and
    // taking remainders avoids the distributions, whose results differ between libraries.
    std::mt19937 random(7);
    std::vector<CInstance*> all;
    for (int i = 0; i < 400; ++i)
    {
        // NaN falls on i = 5, 102, 199, 296 and 393. The other 395 instances share the 40 whole
        // depths from -20 to 19, so ties are certain.
        const float depth =
            i % 97 == 5 ? std::numeric_limits<float>::quiet_NaN() : float(int(random() % 40) - 20);
        all.push_back(room->AddInstance(0, 0, depth, 0));
    }
    // About two in three are deactivated, which leaves a sorted active list for them to be merged
    // into.
    for (CInstance* instance : all)
        if (random() % 3 != 0) instance->SetDeactivated(true);
    room->UpdateActive();
    // The expected order: the active list, then each deactivated one inserted alone, in the order
    // of the deactivated list.
    std::vector<CInstance*> expected;
    // This copy has to be taken before the activation below changes both lists.
    for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        expected.push_back(instance);
    for (CInstance* instance = room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
    {
        const float depth = instance->m_depth;
        // The search runs from the back and stops behind the first neighbour whose depth is not
        // greater. Inserting 5 into 0, 5, 5, 9 passes 9 and stops at the second 5, so ties keep
        // their arrival order.
        auto place = expected.end();
        // Written as a negated <= and not as >, because a NaN neighbour must be passed too: a
        // small depth then lands ahead of the NaN instances at the head.
        while (place != expected.begin() && !((*(place - 1))->m_sortedDepth <= depth))
            --place;
        if (std::isnan(depth)) place = expected.begin();
        expected.insert(place, instance);
    }
    for (CInstance* instance : all)
        instance->SetDeactivated(false);
    room->UpdateActive();
    std::vector<CInstance*> active;
    for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        active.push_back(instance);
    EXPECT_EQ(active, expected);
    EXPECT_EQ(room->m_Active.m_Count, 400);
    EXPECT_EQ(room->m_Active.m_pLast, expected.back());
    // The walk above follows the forward links alone, so the backward links are checked
    // separately.
    EXPECT_EQ(room->m_Active.m_pFirst->m_pPrev, nullptr);
    for (size_t i = 1; i < active.size(); ++i)
        EXPECT_EQ(active[i]->m_pPrev, active[i - 1]);
}

// The step's list update takes the instances to activate from the pending activation list rather
// than walking the whole deactivated list: over rounds of random activation changes (some undone
// in the same round; enough that the array behind the deactivated list is compacted), both lists,
// the types' lists and the layer come out as the whole walk leaves them.
TEST_F(RoomInstances, PendingActivationMatchesTheWholeWalk)
{
    ASSERT_TRUE(Load({Obj("parent"), Obj("child", 0)}, {OneLayerRoom()}));
    // Plays the same seeded rounds in a new room, either with the whole walk forced or with the
    // pending list, and returns what all the lists held after each round.
    auto run = [&](bool whole)
    {
        CRoom* room = Start(0);
        std::mt19937 random(11);
        std::vector<CInstance*> all;
        for (int i = 0; i < 200; ++i)
            all.push_back(room->AddInstance(0, 0, int32_t(random() % 9), i % 2));
        // The second run gets other instance ids than the first. Taking the id of the first
        // instance off each one makes the two runs comparable.
        const int32_t base = all.front()->m_ID;
        auto offsets = [base](const std::vector<int32_t>& ids)
        {
            std::vector<int32_t> out;
            for (int32_t id : ids)
                out.push_back(id - base);
            return out;
        };
        auto ofList = [base](const SLinkedList& list)
        {
            std::vector<int32_t> out;
            for (const SLinkedListNode* node = list.m_pFirst; node; node = node->m_pNext)
                out.push_back(node->m_pObj->m_ID - base);
            return out;
        };
        // A round adds seven entries: the active list, the deactivated list, the layer, and two
        // lists for each of the two objects.
        std::vector<std::vector<int32_t>> states;
        for (int round = 0; round < 60; ++round)
        {
            for (int k = 0; k < 40; ++k)
            {
                // The same instance can be drawn more than once in a round, which is how a change
                // gets undone and why it is added with AddUnique.
                CInstance* instance = all[random() % all.size()];
                g_InstanceActivateDeactive.AddUnique(instance);
                instance->SetDeactivated(random() % 2 == 0);
            }
            // Set before each update, so that no round of this run falls back to the pending list.
            if (whole) g_ActivationUnlisted = true;
            ProcessActivateDeactiveLists();
            states.push_back(offsets(ActiveIds(room)));
            std::vector<int32_t> deactivated;
            for (CInstance* instance = room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
                deactivated.push_back(instance->m_ID - base);
            states.push_back(deactivated);
            // The array behind the deactivated list's walks holds it in order, holes aside.
            std::vector<int32_t> inOrder;
            // An instance that left the list can leave a null entry in the array until it is
            // compacted, so nulls are skipped and the rest must be in list order.
            for (const CInstance* instance : room->DeactiveInOrder())
                if (instance) inOrder.push_back(instance->m_ID - base);
            EXPECT_EQ(inOrder, deactivated);
            states.push_back(offsets(InstanceIds(CLayerManager::GetLayerFromID(room, 1))));
            for (int32_t object : {0, 1})
            {
                states.push_back(ofList(Object_GetType(object)->m_Instances));
                states.push_back(ofList(Object_GetType(object)->m_InstancesRecursive));
            }
        }
        // The room's slot and the current room are cleared before the delete, so the next run
        // starts without pointers to this one.
        Run_Room_List.m_pItems[0] = nullptr;
        Run_Room = nullptr;
        delete room;
        return states;
    };
    // The whole walk is the reference, so it runs first; the pending list must reproduce all of
    // its states.
    const auto whole = run(true);
    EXPECT_EQ(run(false), whole);
}
