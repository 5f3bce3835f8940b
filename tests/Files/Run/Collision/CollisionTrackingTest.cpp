// Collision tracking: which instances the tree holds, how moves reach it, removals (also of an
// entry whose box changed behind the tree's back), rebuilds and many removals at once, and the
// collision event phase: the alternating searcher, solid pairs, destroyed partners and animated
// precise instances searching again.
#include "CollisionWorld.h"

#include "Files/Instance/Instance_Commands.h"

namespace
{
int s_rebuilds = 0;
const std::vector<std::string> kSolid10(10, std::string(10, '#'));

// A readable trace: row and self id per event.
std::vector<std::pair<int32_t, int32_t>> Events()
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TraceEntry& entry : g_trace)
        out.push_back({entry.row, entry.self});
    g_trace.clear();
    return out;
}
} // namespace

// Tracked are the instances of types in a collision pair or queried, and solid ones; a move
// reaches the tree at the next UpdateTree; a removal takes the entry out even when the box changed
// without the tree being told.
TEST_F(CollisionWorld, TreeHoldsTrackedInstancesAndFollowsTheirBoxes)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("hunter", square, {CollisionWith(1, 1)}), Typed("prey", square),
             Typed("wall", square, {}, true), Typed("cloud", square), Typed("asked", square)});
    Object_GetType(4)->m_Flags |= OBJECT_TYPE_QUERIED;
    CInstance* hunter = Place(0, 0, 0);
    CInstance* prey = Place(1, 100, 0);
    CInstance* wall = Place(2, 200, 0);
    CInstance* cloud = Place(3, 300, 0);
    CInstance* asked = Place(4, 400, 0);
    std::vector<CInstance*> tracked{hunter, prey, wall, asked};
    for (int32_t i = 0; i < 30; ++i) // enough for a root above the leaves
        tracked.push_back(Place(2, float(i * 20), 500));
    UpdateTree();
    std::sort(tracked.begin(), tracked.end());
    EXPECT_EQ(TreeEntries(), tracked);
    EXPECT_FALSE(cloud->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    EXPECT_TRUE(wall->m_InstFlags & INSTANCE_IN_COLLISION_TREE);

    prey->SetPosition(150, 50);
    EXPECT_EQ(TreeSearch({150, 50, 150, 50}), std::vector<CInstance*>{}) << "not before UpdateTree";
    UpdateTree();
    EXPECT_EQ(TreeSearch({150, 50, 150, 50}), std::vector<CInstance*>{prey});
    EXPECT_EQ(TreeSearch({100, 0, 100, 0}), std::vector<CInstance*>{});

    // A box changed behind the tree's back (as a skeleton's box does): the removal falls back to
    // the whole tree.
    wall->m_bbox = {-500, -500, -490, -490};
    CollisionRemove(wall);
    EXPECT_FALSE(wall->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    tracked.erase(std::find(tracked.begin(), tracked.end(), wall));
    EXPECT_EQ(TreeEntries(), tracked);

    // An instance whose flags were copied from a tracked one (and so claim a tree entry) is still
    // entered under its own box when placed.
    auto* copy = new CInstance(0, 0, m_nextId++, 0, false);
    copy->Assign(hunter, true);
    copy->SetPosition(600, 0);
    copy->Compute_BoundingBox(false);
    ASSERT_TRUE(copy->m_InstFlags & INSTANCE_IN_COLLISION_TREE);
    Run_Room->AddInstance(copy);
    EXPECT_EQ(TreeSearch({600, 0, 600, 0}), std::vector<CInstance*>{copy});
    EXPECT_EQ(TreeSearch({0, 0, 0, 0}), std::vector<CInstance*>{hunter});
}

// A rebuild enters the room's live tracked instances again; asked to, it forgets which types
// queries named; deactivated instances come out of it without an entry.
TEST_F(CollisionWorld, RebuildEntersTheRoomAgain)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("wall", square, {}, true), Typed("asked", square)});
    CObjectVT* asked = Object_GetType(1);
    asked->m_Flags |= OBJECT_TYPE_QUERIED;
    CInstance* wall = Place(0, 0, 0);
    CInstance* sleeper = Place(0, 50, 0);
    CInstance* queried = Place(1, 100, 0);
    UpdateTree();
    sleeper->SetDeactivated(true);

    RebuildTree(false);
    std::vector<CInstance*> expected{wall, queried};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeEntries(), expected);
    EXPECT_FALSE(sleeper->m_InstFlags & INSTANCE_IN_COLLISION_TREE);

    RebuildTree(true);
    EXPECT_FALSE(asked->m_Flags & OBJECT_TYPE_QUERIED);
    EXPECT_EQ(TreeEntries(), std::vector<CInstance*>{wall});
}

// Removing 251 instances at once drops the tree and rebuilds it; 250 are taken out one by one.
// Either way later searches agree with a scan of the room.
TEST_F(CollisionWorld, ManyRemovalsKeepSearchesEqualToAScan)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("wall", square, {}, true)});
    g_CollisionHooks.rebuildTree = [](bool clearQueriedFlags)
    {
        ++s_rebuilds;
        CollisionTree_Hooks().rebuildTree(clearQueriedFlags);
    };
    for (int32_t removed : {250, 251})
    {
        SCOPED_TRACE(removed);
        std::vector<CInstance*> walls;
        for (int32_t i = 0; i < 700; ++i)
            walls.push_back(Place(0, float(i % 35 * 12), float(i / 35 * 7)));
        UpdateTree();
        s_rebuilds = 0;
        for (int32_t i = 0; i < removed; ++i)
            Command_Destroy(walls[size_t(i * 3 % 700)]);
        Run_Room->RemoveMarked();
        EXPECT_EQ(s_rebuilds, removed == 251 ? 1 : 0);
        EXPECT_EQ(TreeEntries().size(), size_t(700 - removed));
        for (const tagQXRECT& box : {tagQXRECT{0, 0, 30, 30}, tagQXRECT{100, 40, 260, 90},
                                     tagQXRECT{410, 0, 500, 200}, tagQXRECT{-5, -5, 420, 200}})
            EXPECT_EQ(TreeSearch(box), ScanRoom(box));
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            Command_Destroy(instance);
        Run_Room->RemoveMarked();
    }
}

// Two instances that overlap and never move raise both their events every phase, the searcher
// alternating: the one moved last searches first.
TEST_F(CollisionWorld, StillPairAlternatesTheSearcher)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("a", square, {CollisionWith(1, 1)}), Typed("b", square, {CollisionWith(0, 2)})});
    CInstance* a = Place(0, 10, 10);
    CInstance* b = Place(1, 15, 15);
    HandleCollision();
    EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{2, b->m_ID}, {1, a->m_ID}}));
    HandleCollision();
    EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{1, a->m_ID}, {2, b->m_ID}}));
    HandleCollision();
    EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{2, b->m_ID}, {1, a->m_ID}}));

    // Apart: nothing.
    b->SetPosition(100, 100);
    HandleCollision();
    EXPECT_TRUE(Events().empty());
}

// With a solid instance in the pair both go back to their previous positions before the events,
// and again after moving by their speeds when they still meet.
TEST_F(CollisionWorld, SolidPairGoesBack)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("wall", square, {}, true), Typed("walker", square, {CollisionWith(0, 1)})});
    CInstance* wall = Place(0, 0, 0);
    float seenX = 0;
    g_traceBodies[1] = [&](CInstance* self, CInstance*) { seenX = self->m_x; };
    struct Case
    {
        float hspeed;
        float endX;
    };
    for (const Case& c : {Case{15, -20}, Case{5, -15}})
    {
        SCOPED_TRACE(c.hspeed);
        CInstance* walker = Place(1, -5, 0);
        walker->m_xprevious = -20;
        walker->SetHspeed(c.hspeed);
        HandleCollision();
        EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{1, walker->m_ID}}));
        EXPECT_EQ(seenX, -20) << "back before the event";
        EXPECT_EQ(walker->m_x, c.endX) << "moved by its speed, back again when still meeting";
        EXPECT_EQ(wall->m_x, 0);
        Command_Destroy(walker);
        Run_Room->RemoveMarked();
    }
}

// An instance destroyed by an earlier event of the phase raises no further collision events in
// it.
TEST_F(CollisionWorld, DestroyedPartnerRaisesNoEvents)
{
    const int32_t square = AddRunTimeSprite({kSolid10});
    Objects({Typed("a", square, {CollisionWith(1, 1), CollisionWith(2, 2)}), Typed("b", square),
             Typed("c", square)});
    CInstance* b = Place(1, 5, 0);
    CInstance* c = Place(2, 0, 5);
    CInstance* a = Place(0, 0, 0);
    // Whichever pair comes first destroys the other partner.
    g_traceBodies[1] = [&](CInstance*, CInstance*) { Command_Destroy(c); };
    g_traceBodies[2] = [&](CInstance*, CInstance*) { Command_Destroy(b); };
    HandleCollision();
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, a->m_ID);

    g_traceBodies[1] = g_traceBodies[2] = nullptr;
    Command_Destroy(a);
    Command_Destroy(b);
    Command_Destroy(c);
    Run_Room->RemoveMarked();
    Place(1, 5, 0);
    Place(2, 0, 5);
    Place(0, 0, 0);
    HandleCollision();
    EXPECT_EQ(Events().size(), 2u) << "without the destroy both partners raise the event";
}

// A precise instance with several frames searches again in the next phase even when nothing moved
// (its mask changes with its frame); such instances search in the reverse order of the last phase.
TEST_F(CollisionWorld, AnimatedPreciseInstancesSearchAgain)
{
    const int32_t blinking = AddRunTimeSprite({{"#."}, {".#"}});
    const int32_t dot = AddRunTimeSprite({{"#"}});
    Objects({Typed("blinker", blinking, {CollisionWith(1, 1)}), Typed("dot", dot)});
    CInstance* dot1 = Place(1, 11, 10);
    CInstance* dot2 = Place(1, 51, 10);
    CInstance* first = Place(0, 10, 10);
    CInstance* second = Place(0, 50, 10);
    HandleCollision();
    EXPECT_TRUE(Events().empty()) << "frame 0 misses its dot";

    first->m_ImageIndex = second->m_ImageIndex = 1;
    HandleCollision();
    EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, int32_t>>{{1, first->m_ID}, {1, second->m_ID}}));
    (void)dot1;
    (void)dot2;
}
