// One step: the order of its phases with the seams between them, the early end once a room change
// is pending, animation, the resize event, the pending lists and their appliers.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Instance/InstanceWorld.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "LoopWorld.h"
#include "support/ScopedOverride.h"

namespace
{
using Trace = std::vector<std::string>;

class Step : public LoopWorld
{
};

TEST_F(Step, PhasesRunInTheirOrderAndTheStepEndsAtARoomChange)
{
    // Rows: 0 begin step, 1 alarm 0, 2 step, 3 intersect boundary, 4 end step, 5 animation end.
    Objects({Obj("A", -1, {Ev(3, 1, 0), Ev(2, 0, 1), Ev(3, 0, 2), Ev(7, 1, 3), Ev(3, 2, 4), Ev(7, 7, 5)})});
    CInstance* a = Spawn(0, 100001);
    a->m_x = -5; // outside the room: Intersect Boundary every step
    a->m_Timer[0] = 1;
    DoAStep();
    EXPECT_EQ(Readable(g_trace), (Trace{"5@100001", "layers", "0@100001", "1@100001", "2@100001", "3@100001",
                                        "collision", "4@100001", "draw", "scroll"}));
    EXPECT_EQ(Cursor_Subimage, 1);

    // A room change from the step event: nothing after that phase, drawing included.
    g_trace.clear();
    g_traceBodies[2] = [](CInstance*, CInstance*) { New_Room = 0; };
    DoAStep();
    EXPECT_EQ(Readable(g_trace), (Trace{"5@100001", "layers", "0@100001", "2@100001"}));
    EXPECT_EQ(Cursor_Subimage, 1);
    New_Room = -1;

    // Without automatic drawing the room is not drawn; with a physics-free room the collision
    // phase runs.
    g_trace.clear();
    g_traceBodies[2] = nullptr;
    Draw_Automatic = false;
    DoAStep();
    EXPECT_EQ(Readable(g_trace), (Trace{"5@100001", "layers", "0@100001", "2@100001", "3@100001", "collision",
                                        "4@100001", "scroll"}));
}

TEST_F(Step, AnInstanceWithoutSpriteGetsAnimationEndEveryStep)
{
    Objects({Obj("A", -1, {Ev(7, 7, 0)})});
    CInstance* plain = Spawn(0, 100001);
    plain->m_SpriteIndex = -1;
    CInstance* negative = Spawn(0, 100002);
    negative->m_SpriteIndex = -1;
    negative->m_ImageIndex = -3;
    for (int i = 0; i < 3; ++i)
    {
        Instance_Animate(plain);
        Instance_Animate(negative);
    }
    // A negative index never wraps: from -3 it gets the event once it has reached 0.
    EXPECT_EQ(Readable(g_trace), (Trace{"0@100001", "0@100001", "0@100001", "0@100002"}));
    EXPECT_EQ(plain->m_ImageIndex, 3);
    EXPECT_EQ(negative->m_ImageIndex, 0);

    // With a sprite of 4 frames: the index wraps back by the count when it reaches it.
    g_trace.clear();
    const int32_t sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 4;
    plain->m_SpriteIndex = sprite;
    plain->m_ImageIndex = 2.5f;
    Instance_Animate(plain);
    EXPECT_TRUE(g_trace.empty());
    Instance_Animate(plain);
    EXPECT_EQ(plain->m_ImageIndex, 0.5f);
    EXPECT_EQ(g_trace.size(), 1u);

    // The newer layout scales by the sprite's own speed: frames per step, or per second at the
    // game timer's rate.
    g_isTarn = true;
    plain->m_ImageIndex = 0;
    Sprite_Data(sprite)->m_playbackSpeedType = 1;
    Sprite_Data(sprite)->m_playbackSpeed = 0.5f;
    Instance_Animate(plain);
    EXPECT_EQ(plain->m_ImageIndex, 0.5f);
    Sprite_Data(sprite)->m_playbackSpeedType = 0;
    Sprite_Data(sprite)->m_playbackSpeed = 15;
    g_GameTimer.SetFrameRate(30);
    Instance_Animate(plain);
    EXPECT_EQ(plain->m_ImageIndex, 1.0f);
    g_GameTimer.SetFrameRate(0);
}

TEST_F(Step, AResizeRaisesTheResizeDrawEventWithMarkedInstancesRemovedFirst)
{
    Objects({Obj("A", -1, {Ev(8, EVENT_DRAW_RESIZE, 0)})});
    Spawn(0, 100001);
    CInstance* doomed = Spawn(0, 100002);
    doomed->m_InstFlags |= INSTANCE_MARKED;
    CInstance::ms_markedCount = 1;
    Run_ResizeEvent(800, 600);
    DoAStep();
    EXPECT_EQ(Readable(g_trace), (Trace{"0@100001", "layers", "collision", "draw", "scroll"}));
    EXPECT_EQ(CInstance::Find(100002), nullptr);
    EXPECT_FALSE(g_DoResizeEvent);
}

TEST_F(Step, DepthChangesReSortTheActiveListAfterInstancesOfEqualDepth)
{
    Objects({Obj("A")});
    CInstance* a = Spawn(0, 100001, 0);
    CInstance* b = Spawn(0, 100002, 0);
    CInstance* c = Spawn(0, 100003, 5);
    CInstance* d = Spawn(0, 100004, 9);
    b->SetDepth(5);
    a->SetDepth(5);
    a->SetDepth(5.0); // the same value: queued once
    d->SetDepth(std::nan(""));
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 2);
    EXPECT_EQ(d->m_depth, 9);
    UpdateActiveLists();
    std::vector<CInstance*> order;
    for (CInstance* at = Run_Room->m_Active.m_pFirst; at; at = at->m_pNext)
        order.push_back(at);
    EXPECT_EQ(order, (std::vector<CInstance*>{c, b, a, d}));
    EXPECT_EQ(g_InstanceChangeDepth.m_Count, 0);
    EXPECT_FALSE(g_InstanceChangeDepth.Contains(a));
}

TEST_F(Step, PendingListsKeepOrderAndHoldAnInstanceOnce)
{
    Objects({Obj("A")});
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < 70; ++i)
        made.push_back(Spawn(0, 100001 + i));
    PendingInstanceList& list = g_InstanceChangeDepth;
    for (int32_t i = 0; i < 64; ++i)
        list.AddUnique(made[size_t(i)]);
    for (int32_t i = 0; i < 64; ++i)
        list.AddUnique(made[size_t(i)]);
    EXPECT_EQ(list.m_Count, 64);
    EXPECT_EQ(list.m_Capacity, 64);
    // Removals leave holes and keep the order; the full list drops its holes instead of growing.
    for (int32_t i = 0; i < 20; i += 2)
        EXPECT_TRUE(list.Remove(made[size_t(i)]));
    EXPECT_FALSE(list.Remove(made[0]));
    for (int32_t i = 64; i < 70; ++i)
        list.AddUnique(made[size_t(i)]);
    list.AddUnique(made[0]);
    EXPECT_EQ(list.m_Capacity, 64);
    std::vector<CInstance*> listed;
    for (int32_t i = 0; i < list.m_Used; ++i)
        if (list.m_pItems[i]) listed.push_back(list.m_pItems[i]);
    ASSERT_EQ(int32_t(listed.size()), list.m_Count);
    ASSERT_EQ(list.m_Count, 61);
    EXPECT_EQ(listed[0], made[1]);
    EXPECT_EQ(listed[9], made[19]);
    EXPECT_EQ(listed[54], made[64]);
    EXPECT_EQ(listed[60], made[0]);
    // An instance leaving the room leaves every list.
    Run_Room->DeleteInstance(made[1], true);
    EXPECT_EQ(list.m_Count, 60);
    EXPECT_EQ(list.m_pItems[0], nullptr);
    list.Clear();
    EXPECT_FALSE(list.Contains(made[3]));
    EXPECT_EQ(list.m_Count, 0);
}

TEST_F(Step, MovementMovesEveryInstanceButOnlyOlderOnesGetEndOfPath)
{
    Objects({Obj("A", -1, {Ev(7, 8, 0)})});
    AddLinePath(0, 0, 10, 0);
    CInstance* walker = Spawn(0, 100001);
    walker->Assign_Path(0, 10, 1, 0, false, PATH_END_STOP);
    CInstance* made = nullptr;
    // The walker's End of Path makes an instance on the same path, one step from its end.
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        if (self != walker) return;
        made = Spawn(0, 100002);
        made->Assign_Path(0, 10, 1, 0, false, PATH_END_STOP);
    };
    CInstance* drifting = Spawn(0, 100003);
    drifting->SetHspeed(3);
    EXPECT_FALSE(HandleInstanceMovement(true));
    EXPECT_EQ(Readable(g_trace), (Trace{"0@100001"}));
    ASSERT_NE(made, nullptr);
    // Made during the phase and visited by it: it reached its path's end without the event.
    EXPECT_EQ(made->m_pPathAndTimeline->m_pathPosition, 1.0f);
    EXPECT_EQ(drifting->m_x, 3.0f);
    Path_Init();
}

TEST_F(Step, TheCollisionTreeIsDrawnClippedToTheApplication)
{
    Objects({Obj("A")});
    ScopedOverride width(g_ApplicationWidth, 100), height(g_ApplicationHeight, 100);
    ScopedOverride<int32_t> colour(Draw_Color);
    auto enter = [](int32_t id, int32_t x)
    {
        CInstance* instance = Spawn(0, id);
        instance->m_bbox = {x, 10, x + 5, 15};
        instance->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
        CollisionTree_Enter(instance);
    };
    enter(100001, 10);
    enter(100002, 20);
    enter(100003, 500); // outside the application: not drawn
    ASSERT_NE(g_tree, nullptr);
    ASSERT_TRUE(g_tree->m_root->IsLeaf());
    // The boxes reach the batch as line lists.
    static std::vector<SVertexColour> lineVertices;
    ScopedOverride observer(g_BatchObserver);
    g_BatchObserver.drawn = [](ePrimType type, int32_t count, const void* vertices, int32_t)
    {
        if (type != ePrim_LineList) return;
        const auto* v = static_cast<const SVertexColour*>(vertices);
        lineVertices.insert(lineVertices.end(), v, v + count);
    };
    auto drawn = []
    {
        lineVertices.clear();
        DrawCollisionTree();
        Graphics::Flush();
        return lineVertices;
    };
    std::vector<SVertexColour> lines = drawn();
    ASSERT_EQ(lines.size(), 2u * 4 * 2);
    EXPECT_EQ(lines[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(lines[0].x, 10.01f);
    EXPECT_FLOAT_EQ(lines[1].x, 15.01f);
    EXPECT_EQ(uint32_t(Draw_Color), 0xFFFFFFFFu);

    // Split: the root's children are drawn as boxes, then the entries inside.
    for (int32_t i = 0; i < 6; ++i)
        enter(100010 + i, 30 + 5 * i);
    ASSERT_TRUE(g_tree->m_root->IsInternalNode());
    lines = drawn();
    EXPECT_EQ(lines.size(), size_t(4 * (g_tree->m_root->m_count + 8) * 2));
    CleanCollisions();
}

TEST_F(Step, TypeChangesRelinkAtTheListUpdate)
{
    Objects({Obj("A", -1, {Ev(3, 0, 0)}), Obj("B", -1, {Ev(3, 0, 1)})});
    CInstance* a = Spawn(0, 100001);
    a->ChangeObjectIndex(1);
    HandleStep(EVENT_STEP_NORMAL);
    // Still on A's list until the update: B's step event runs for it (its type is B) as A's
    // member.
    EXPECT_EQ(Readable(g_trace), (Trace{"1@100001"}));
    UpdateActiveLists();
    EXPECT_FALSE(a->m_InstFlags & INSTANCE_TYPE_CHANGED);
    EXPECT_EQ(Object_GetType(0)->m_Instances.m_Count, 0);
    EXPECT_EQ(Object_GetType(1)->m_Instances.m_Count, 1);
    EXPECT_EQ(g_InstanceChangeArray.m_Count, 0);
}
} // namespace
