// The physics world's update: sub-steps, pause and frame rate 0, contact collection and dispatch
// (order, manifolds, sensors, the queries during the events), collision categories, and events
// that take bodies away in the middle of a dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Files/Instance/Instance_Commands.h"
#include "Files/Path/Path_Main.h"
#include "PhysicsTestWorld.h"
#include "support/LinePath.h"

namespace
{
enum Row : int32_t
{
    kHit = 1,
    kFloorHit = 2,
};

// One collision event as it ran, with what the contact queries answered meanwhile.
struct Hit
{
    int32_t self, other, subtype;
    int32_t points;
    bool operator==(const Hit&) const = default;
};

class PhysicsWorldTest : public PhysicsTestWorld
{
protected:
    // Every collision event of rows kHit and kFloorHit records itself.
    void RecordHits()
    {
        for (int32_t row : {kHit, kFloorHit})
            g_traceBodies[row] = [this](CInstance* self, CInstance* other)
            {
                hits.push_back({self->m_ID, other->m_ID, Current_Event_Number,
                                world->GetCurrentContactPointCount(self)});
            };
    }

    std::vector<Hit> hits;
};

TEST_F(PhysicsWorldTest, SubStepsDivideTheFrame)
{
    Objects({Obj("oBall")});
    struct Case
    {
        int32_t updateSpeed, frameRate;
        std::vector<float> steps; // seconds
    } cases[] = {
        {60, 60, {1 / 60.0f}},
        {30, 60, {0.5f / 30}},
        {60, 45, {1 / 60.0f, (1 / 3.0f) / 60}},
        {120, 60, {1 / 120.0f, 1 / 120.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.updateSpeed << " at " << c.frameRate);
        CInstance* ball = Box(0, float(c.updateSpeed * c.frameRate), 0, 5, 5, 1);
        world->m_updateSpeed = c.updateSpeed;
        world->Update(c.frameRate, false);
        // The library integrates the velocity, then the position, once per sub-step.
        float v = 0, y = 0;
        for (float h : c.steps)
        {
            v += 10 * h;
            y += v * h;
        }
        EXPECT_NEAR(BodyY(ball), y / kScale, 1e-4);
        EXPECT_FLOAT_EQ(ball->m_y, BodyY(ball));
    }
}

TEST_F(PhysicsWorldTest, NothingMovesAtFrameRateZeroAndOnlyPathsWhilePaused)
{
    Objects({Obj("oBall"), Obj("oLift")});
    CInstance* ball = Box(0, 100, 0, 5, 5, 1);
    CInstance* lift = Place(1, 0, 0);
    CPhysicsFixture* platform = BoxFixture(8, 2, 0);
    platform->m_kinematic = true;
    Bind(lift, platform);
    lift->Assign_Path(AddLinePath(0, 0, 100, 0), 4, 1, 0, false, 0);

    world->Update(0, true);
    EXPECT_EQ(lift->m_x, 0) << "no path movement either";
    EXPECT_EQ(BodyY(ball), 0);

    world->m_paused = true;
    world->Update(60, true);
    EXPECT_FLOAT_EQ(lift->m_x, 4) << "paths advance while paused";
    EXPECT_FLOAT_EQ(BodyX(lift), 4) << "a body that is not dynamic follows its instance on a path";
    EXPECT_EQ(BodyY(ball), 0);
    EXPECT_EQ(ball->m_y, 0);

    world->m_paused = false;
    world->Update(60, false);
    EXPECT_GT(BodyY(ball), 0);
}

TEST_F(PhysicsWorldTest, ThePairRegisteredFirstRaisesItsEventsLastWithItsManifoldsCounted)
{
    Objects({Colliding("oFloor", {1}, kFloorHit), Colliding("oBox", {0}, kHit)});
    RecordHits();
    world->SetGravity(0, 10);
    Box(0, 0, 100, 200, 10, 0); // top at y = 90
    // One box rests on the floor from the start; the other is 0.203 pixels above it (the library
    // touches at 0.2 pixels: two polygon skins), and closes the gap in the first of two sub-steps.
    CInstance* resting = Box(1, -100, 80, 10, 10, 1);
    CInstance* arriving = Box(1, 100, 80 - 0.203f, 10, 10, 1);
    world->m_updateSpeed = 120;
    world->Update(60, false);
    // Each pair's two events, the box's and the floor's, in the entry's order.
    ASSERT_EQ(hits.size(), 4u);
    auto involves = [](const Hit& hit, const CInstance* box)
    { return hit.self == box->m_ID || hit.other == box->m_ID; };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const CInstance* box = i < 2 ? arriving : resting;
        EXPECT_TRUE(involves(hits[i], box));
        EXPECT_EQ(hits[i].subtype, hits[i].self == box->m_ID ? 0 : 1);
        EXPECT_EQ(hits[i].points, i < 2 ? 2 : 4) << "two points a manifold, one manifold a sub-step";
    }
    EXPECT_NE(hits[0].self, hits[1].self);
    EXPECT_EQ(world->GetCurrentContactPointCount(resting), 0) << "outside the events";
    EXPECT_EQ(world->PendingContactCount(), 0);
}

TEST_F(PhysicsWorldTest, ContactPointsAndNormalsAnswerOnlyForTheInstancesOfTheEvent)
{
    Objects({Colliding("oFloor", {1}, kFloorHit), Colliding("oBox", {0}, kHit), Obj("oOther")});
    CInstance* floor = Box(0, 0, 100, 200, 10, 0);
    Box(1, 0, 80, 10, 10, 1);
    CInstance* other = Place(2, 0, 0);
    struct Answer
    {
        bool found;
        float x, y, nx, ny;
    };
    std::vector<Answer> answers;
    g_traceBodies[kHit] = [&](CInstance* self, CInstance*)
    {
        for (const CInstance* asking : {self, other})
            for (int32_t n : {0, 1, 2})
            {
                Answer a{};
                a.found = world->GetCurrentContactPosition(asking, n, a.x, a.y);
                EXPECT_EQ(world->GetCurrentContactNormal(asking, n, a.nx, a.ny), a.found);
                answers.push_back(a);
            }
    };
    world->Update(60, false);
    ASSERT_EQ(answers.size(), 6u);
    // The two points of the box's bottom on the floor's top, the normal from floor to box.
    for (int32_t n : {0, 1})
    {
        SCOPED_TRACE(n);
        EXPECT_TRUE(answers[size_t(n)].found);
        EXPECT_NEAR(answers[size_t(n)].y, 90, 0.2);
        EXPECT_NEAR(std::fabs(answers[size_t(n)].x), 10, 0.2);
        EXPECT_NEAR(std::fabs(answers[size_t(n)].ny), 1, 1e-5);
    }
    EXPECT_FALSE(answers[2].found) << "only two points";
    for (size_t i = 3; i < 6; ++i)
        EXPECT_FALSE(answers[i].found) << "an instance of no part in the collision";
    EXPECT_EQ(world->GetCurrentContactPointCount(floor), 0);
}

TEST_F(PhysicsWorldTest, TooManyManifoldsWarnOnceAndTheEventsRunOnce)
{
    Objects({Colliding("oFloor", {1}, kFloorHit), Colliding("oBox", {0}, kHit)});
    RecordHits();
    Box(0, 0, 100, 200, 10, 0);
    Box(1, 0, 80, 10, 10, 1);
    world->m_updateSpeed = 9 * 60; // nine sub-steps, each solving the resting contact
    world->Update(60, false);
    EXPECT_EQ(debug.text, "WARNING: Too many manifolds in collision\n");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].points, 16) << "eight manifolds kept";
}

TEST_F(PhysicsWorldTest, ASensorRaisesItsEventsOnceWhenItBegins)
{
    Objects({Colliding("oZone", {1}, kFloorHit), Colliding("oBox", {0}, kHit)});
    RecordHits();
    world->SetGravity(0, 0);
    Box(0, 0, 0, 50, 50, 0, true);
    Box(1, 0, 0, 5, 5, 1);
    for (int frame = 0; frame < 3; ++frame)
        world->Update(60, false);
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(PhysicsWorldTest, TypesWithoutCollisionEventsPassThroughEachOther)
{
    Objects({Obj("oFloor"), Obj("oBox")});
    Box(0, 0, 100, 200, 10, 0);
    CInstance* box = Box(1, 0, 80, 10, 10, 1);
    for (int frame = 0; frame < 60; ++frame)
        world->Update(60, false);
    EXPECT_GT(box->m_y, 120) << "through the floor";
    EXPECT_EQ(world->BuildCollisionBits(1), -1);
}

TEST_F(PhysicsWorldTest, ChildrenWithTheirParentsPairsShareItsCategory)
{
    // oParent collides with eight partners, which oChild inherits; oOdd adds one of its own.
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < 8; ++i)
        partners.push_back(3 + i);
    ObjectSlots objects = {Colliding("oParent", partners, kHit), Obj("oChild", 0),
                           Colliding("oOdd", {2}, kHit, 0)};
    for (int32_t i = 0; i < 8; ++i)
        objects.push_back(Obj("oPartner" + std::to_string(i)));
    Objects(objects);
    const int32_t child = world->BuildCollisionBits(1);
    ASSERT_GE(child, 0);
    EXPECT_EQ(world->Category(child).objectIndex, 0);
    EXPECT_EQ(world->Category(child).category, 1u << child);
    const int32_t odd = world->BuildCollisionBits(2);
    EXPECT_EQ(world->Category(odd).objectIndex, 2) << "nine partners to its parent's eight";
    // A partner's slot, once made, widens both masks.
    const int32_t partner = world->BuildCollisionBits(3);
    EXPECT_EQ(world->Category(partner).mask & world->Category(child).category,
              world->Category(child).category);
    EXPECT_EQ(world->Category(child).mask & world->Category(partner).category,
              world->Category(partner).category);
}

TEST_F(PhysicsWorldTest, TheThirtyThirdBaseObjectRaisesAndGetsNoBody)
{
    ObjectSlots objects;
    for (int32_t i = 0; i < 33; ++i)
        objects.push_back(Colliding(("o" + std::to_string(i)).c_str(), {i}, kHit));
    Objects(objects);
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_GE(Bind(Place(i, float(i) * 30, 0), BoxFixture(5, 5, 1)), 0) << i;
    CInstance* last = Place(32, 0, 100);
    EXPECT_EQ(
        Raised([&] { Bind(last, BoxFixture(5, 5, 1)); }),
        "Unable to assign a collision category for object o32.\nConsider using parenting to reduce collision "
        "overheads where possible.");
    EXPECT_EQ(last->m_pPhysicsObject, nullptr);
    EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0);
}

TEST_F(PhysicsWorldTest, ABodyMadeLaterWidensTheFiltersOfBodiesMadeBefore)
{
    // oA's body is made while oB has no slot: only oB's body can widen oA's mask.
    Objects({Colliding("oA", {1}, kHit), Obj("oB")});
    RecordHits();
    world->SetGravity(0, 0);
    CInstance* a = Box(0, 0, 0, 10, 10, 1);
    CInstance* b = Box(1, 15, 0, 10, 10, 1);
    world->Update(60, false);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].self, a->m_ID);
    EXPECT_EQ(hits[0].other, b->m_ID);
}

TEST_F(PhysicsWorldTest, AnEventThatDestroysItsPartnerAndRemakesItsOwnBodyLeavesTheRestSkipped)
{
    // The hammer touches two nails; its first event destroys that nail and changes the hammer's
    // own object, which rebuilds its body: the other nail's entry then names a fixture gone.
    PackObject hammer = Colliding("oHammer", {1}, kHit);
    hammer.usesPhysics = true;
    hammer.sprite = -1;
    Objects({hammer, Colliding("oNail", {0}, kFloorHit), Colliding("oHammer2", {1}, kHit)});
    std::vector<Hit> seen;
    g_traceBodies[kHit] = [&](CInstance* self, CInstance* other)
    {
        seen.push_back({self->m_ID, other->m_ID, Current_Event_Number, 0});
        Command_Destroy(other);
        self->ChangeObjectIndex(2);
    };
    g_traceBodies[kFloorHit] = [&](CInstance* self, CInstance* other) {
        seen.push_back({self->m_ID, other->m_ID, Current_Event_Number, 0});
    };
    world->SetGravity(0, 0);
    CInstance* head = Box(0, 0, 0, 20, 5, 1);
    CInstance* first = Box(1, -15, 8, 3, 5, 1);
    Box(1, 15, 8, 3, 5, 1);
    world->Update(60, false);
    // Whichever nail's pair came first, the hammer's event ran once, and no event names the nail
    // of the other pair. (A nail's own event looks for the hammer's new object and finds none.)
    int32_t hammerEvents = 0, touched = 0;
    for (const Hit& hit : seen)
    {
        hammerEvents += hit.self == head->m_ID ? 1 : 0;
        touched |= hit.other == first->m_ID || hit.self == first->m_ID ? 1 : 2;
    }
    EXPECT_EQ(hammerEvents, 1);
    EXPECT_NE(touched, 3) << "both nails met the hammer's events";
    EXPECT_EQ(head->m_pPhysicsObject, nullptr) << "its new object has no physics shape";
}
} // namespace
