// A packer-built game with a physics room, run through start-up and the frame loop: the room
// makes its world, two boxes with physics bodies fall onto a static floor and onto each other,
// and the collision events run with their subtypes while the contact data answers only during
// them.
#include <gtest/gtest.h>

#if defined(QX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/GCThread.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/BuiltIn/BuiltInWorld.h"
#include "PhysicsTestGame.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

namespace
{
enum GameRow : int32_t
{
    kGameBoxHit = 1,
    kGameFloorHit = 2,
};

enum GameObject : int32_t
{
    oBox,
    oFloor,
};

constexpr int32_t kTop = 100001, kBottom = 100002, kFloor = 100003;

// A box object of `width` × `height` pixels from the instance's position, corners clockwise on
// screen (y down).
PackObject BoxObject(const char* name, float width, float height, float density,
                     std::vector<PackEvent> events)
{
    return PhysicsBodyObject(name, 1, density, {{0, 0}, {width, 0}, {width, height}, {0, height}},
                             std::move(events));
}

std::vector<uint8_t> BuildPhysicsGame()
{
    PackSprite block;
    block.name = "sBlock";
    block.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    return PhysicsGame(
        "Physics", block,
        {BoxObject("oBox", 16, 16, 0.5f,
                   {Ev(EVENT_COLLISION, oBox, kGameBoxHit), Ev(EVENT_COLLISION, oFloor, kGameBoxHit)}),
         BoxObject("oFloor", 320, 16, 0, {Ev(EVENT_COLLISION, oBox, kGameFloorHit)})},
        {PhysicsPlaced(oBox, kTop, 100, 60), PhysicsPlaced(oBox, kBottom, 104, 120),
         PhysicsPlaced(oFloor, kFloor, 0, 200)});
}

struct GameHit
{
    int64_t frame;
    int32_t self, other, subtype, points;
};

TEST(PhysicsGame, BoxesFallAndCollideWithTheirEventsAndContactData)
{
    ScopedOverride<NullRendererRecord> renderer{g_NullRenderer};
    TraceCodeTable table;
    std::vector<GameHit> hits;
    auto record = [&](CInstance* self, CInstance* other)
    {
        const CPhysicsWorld* world = Run_Room->m_pPhysicsWorld;
        hits.push_back({g_GlobalGameFrame, self->m_ID, other->m_ID, Current_Event_Number,
                        world->GetCurrentContactPointCount(self)});
        // The contact rows read the same points: positions in pixels, the manifold's normal.
        EXPECT_EQ(GetReal(self, "phy_collision_points"), hits.back().points);
        float x = 0, y = 0, nx = 0, ny = 0;
        const int32_t last = hits.back().points - 1;
        ASSERT_TRUE(world->GetCurrentContactPosition(self, last, x, y));
        ASSERT_TRUE(world->GetCurrentContactNormal(self, last, nx, ny));
        EXPECT_EQ(GetReal(self, "phy_collision_x", last), x);
        EXPECT_EQ(GetReal(self, "phy_collision_y", last), y);
        EXPECT_EQ(GetReal(self, "phy_col_normal_x", last), nx);
        EXPECT_EQ(GetReal(self, "phy_col_normal_y", last), ny);
        EXPECT_EQ(KindOf(self, "phy_collision_x", last + 1), VALUE_UNSET) << "past the last point";
    };
    g_traceBodies[kGameBoxHit] = record;
    g_traceBodies[kGameFloorHit] = record;
    RunnerHarness runner(table.Record());
    ASSERT_TRUE(runner.Start(BuildPhysicsGame())) << runner.debug.text;
    ASSERT_NE(Run_Room->m_pPhysicsWorld, nullptr) << "the room made its world";
    CInstance* top = CInstance::Find(kTop);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->m_pPhysicsObject, nullptr) << "placed instances get their bodies";

    runner.Frames(120);
    EXPECT_GT(top->m_y, 150) << "the top box has come down";
    EXPECT_LT(top->m_y, 200);
    EXPECT_EQ(Run_Room->m_pPhysicsWorld->GetCurrentContactPointCount(top), 0) << "outside the events";
    EXPECT_EQ(GetReal(top, "phy_collision_points"), 0);
    EXPECT_EQ(KindOf(top, "phy_collision_x", 0), VALUE_UNSET);

    std::set<std::pair<int32_t, int32_t>> pairs;
    for (const GameHit& hit : hits)
    {
        SCOPED_TRACE(testing::Message() << "frame " << hit.frame << " " << hit.self << " with " << hit.other);
        pairs.insert({hit.self, hit.other});
        EXPECT_EQ(hit.subtype, hit.other == kFloor ? oFloor : oBox) << "the other's object is the subtype";
        EXPECT_GT(hit.points, 0) << "the contact answers during the event";
    }
    const std::set<std::pair<int32_t, int32_t>> expected = {
        {kBottom, kFloor}, {kFloor, kBottom}, {kTop, kBottom}, {kBottom, kTop}};
    EXPECT_EQ(pairs, expected);
}

// Starts the game and leaves what a script would leave at the end of the run: a joint between
// the two boxes and a fixture never deleted.
void StartWithJointAndFixture(RunnerHarness& runner)
{
    ASSERT_TRUE(runner.Start(BuildPhysicsGame())) << runner.debug.text;
    runner.Frames(2);
    CPhysicsWorld* world = Run_Room->m_pPhysicsWorld;
    CInstance* top = CInstance::Find(kTop);
    CInstance* bottom = CInstance::Find(kBottom);
    ASSERT_TRUE(world && top && bottom);
    ASSERT_GT(
        world->CreateDistanceJoint(top->m_pPhysicsObject, bottom->m_pPhysicsObject, 10, 7, 10, 13, false), 0);
    CPhysicsFixtureFactory::CreateFixture();
}

TEST(PhysicsGame, TheEndOfTheRunEmptiesTheFixtureAndJointTablesOnceTheWorldsAreGone)
{
    ScopedOverride<NullRendererRecord> renderer{g_NullRenderer};
    TraceCodeTable table;
    RunnerHarness runner(table.Record());
    StartWithJointAndFixture(runner);
    runner.End();
    EXPECT_EQ(CPhysicsJointFactory::Count(), 0);
    EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0);
}

// An error no script catches ends the process from inside the run (std::exit, as the runner's
// handler does): the rooms, their worlds and the joints on their bodies then go with the static
// destructors, in whatever order the link gave the files, and nothing is touched after it went.
// What such a run leaves unfreed is by design, so the child's allocations are not leak-checked.
// The child starts afresh: a fork would lack the threads earlier tests left running.
TEST(PhysicsGame, AnExitFromInsideTheRunWithJointsEndsClean)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
#if defined(QX_ASAN)
            __lsan_disable();
#endif
            ScopedOverride<NullRendererRecord> renderer{g_NullRenderer};
            TraceCodeTable table;
            auto* runner = new RunnerHarness(table.Record()); // alive at exit, as in the runner
            StartWithJointAndFixture(*runner);
            EndGCThread();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}
} // namespace
