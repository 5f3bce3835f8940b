// Fixtures and bodies: shape points, body kinds, more fixtures on a body, offsets, velocities,
// forces and mass, the overlap test, fixture removal, and the checks that keep script values from
// the library's assertions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsTestWorld.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PhysicsBodyTest : public PhysicsTestWorld
{
protected:
    // The base class makes the world, so it runs first. Object 0 is oThing and object 1 is oOther,
    // and without gravity bodies move only when a test makes them.
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        Objects({Obj("oThing"), Obj("oOther")});
        world->SetGravity(0, 0);
    }
};

TEST_F(PhysicsBodyTest, FixtureIdsCountUpAndAreNeverReused)
{
    CPhysicsFixture* first = CPhysicsFixtureFactory::CreateFixture();
    // Kept by value, because the fixture is gone when the id is used again.
    const int32_t id = first->m_id;
    EXPECT_GE(id, 1);
    EXPECT_TRUE(CPhysicsFixtureFactory::DestroyFixture(id));
    EXPECT_FALSE(CPhysicsFixtureFactory::DestroyFixture(id));
    CPhysicsFixture* second = CPhysicsFixtureFactory::CreateFixture();
    // The new fixture gets the next number although the old one is free, so an id still held by a
    // script cannot reach another fixture.
    EXPECT_EQ(second->m_id, id + 1);
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(id), nullptr);
    CPhysicsFixtureFactory::DestroyFixture(second->m_id);
}

TEST_F(PhysicsBodyTest, ShapePointsFollowTheShape)
{
    // A named string, since the table keeps only its c_str() pointer, which has to stay valid
    // through the loop.
    const std::string concave =
        "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise";
    struct Case
    {
        const char* name;
        void (*shape)(CPhysicsFixture&);
        std::vector<PhysicsPoint> points;
        // The answer for the last point only; ignored when a point raises an error.
        bool lastAccepted;
        // Points stored at the end, whether or not the last was welcome. The anti-clockwise
        // triangle keeps 3, as its third point is stored before the turn is checked. The turn (10,
        // 0) then (0, 10) gives +100 and is accepted, (0, 10) then (10, 0) gives -100 and is not,
        // and collinear points give 0 and pass. The ninth polygon point is dropped without an
        // error, while a chain has no such limit.
        size_t kept;
        const char* error; // with %d for the fixture id
    } cases[] = {
        {"no shape",
         [](CPhysicsFixture&) {},
         {{0, 0}},
         false,
         0,
         "physics_fixture_add_point called without shape having been set"},
        {"circle", [](CPhysicsFixture& f) { f.SetCircleShape(1); }, {{0, 0}}, false, 0, ""},
        {"box", [](CPhysicsFixture& f) { f.SetBoxShape(1, 1); }, {{0, 0}}, false, 0, ""},
        {"edge", [](CPhysicsFixture& f) { f.SetEdgeShape(0, 0, 1, 0); }, {{0, 0}}, false, 2, ""},
        {"clockwise on screen",
         [](CPhysicsFixture& f) { f.SetPolygonShape(); },
         {{0, 0}, {10, 0}, {10, 10}},
         true,
         3,
         ""},
        {"anti-clockwise",
         [](CPhysicsFixture& f) { f.SetPolygonShape(); },
         {{0, 0}, {0, 10}, {10, 10}},
         false,
         3,
         concave.c_str()},
        {"collinear", [](CPhysicsFixture& f) { f.SetPolygonShape(); }, {{0, 0}, {1, 0}, {2, 0}}, true, 3, ""},
        {"a ninth point",
         [](CPhysicsFixture& f) { f.SetPolygonShape(); },
         {{0, 0}, {2, 0}, {4, 1}, {5, 3}, {5, 5}, {4, 7}, {2, 8}, {0, 8}, {-1, 4}},
         false,
         8,
         ""},
        {"a chain",
         [](CPhysicsFixture& f) { f.SetChainShape(false); },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}},
         true,
         10,
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
        c.shape(*fixture);
        std::string error;
        bool accepted = false;
        for (const PhysicsPoint& point : c.points)
        {
            error = Raised([&] { accepted = fixture->AddShapePoint(point.x, point.y); });
            // Stops at the first error, which the next point could otherwise overwrite with an
            // empty text.
            if (!error.empty()) break;
        }
        char expected[256];
        // Only the concave message has a place for the id; in the others the extra argument is
        // ignored, as printf allows.
        std::snprintf(expected, sizeof expected, c.error, fixture->m_id);
        EXPECT_EQ(error, expected);
        if (error.empty())
        {
            EXPECT_EQ(accepted, c.lastAccepted);
        }
        EXPECT_EQ(fixture->m_points.size(), c.kept);
        CPhysicsFixtureFactory::DestroyFixture(fixture->m_id);
    }
}

TEST_F(PhysicsBodyTest, TheFirstFixtureChoosesTheKindAndLaterOnesJoinAtTheOrigin)
{
    // Kinds are 0 static, 1 kinematic and 2 dynamic. Density 0 gives a static body, or a kinematic
    // one if the fixture asks for it; with a density above 0 the body is dynamic and the kinematic
    // flag has no effect.
    struct Case
    {
        float density;
        bool kinematic;
        int32_t kind;
    } cases[] = {{0, false, 0}, {0, true, 1}, {0.5f, true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.density << (c.kinematic ? " kinematic" : ""));
        CInstance* thing = Place(0, 0, 0);
        CPhysicsFixture* fixture = BoxFixture(5, 5, c.density);
        fixture->m_kinematic = c.kinematic;
        EXPECT_EQ(Bind(thing, fixture), 0);
        EXPECT_EQ(thing->m_pPhysicsObject->BodyType(), c.kind);
        // A second fixture, with another density and an offset: same kind, next index, no move.
        EXPECT_EQ(Bind(thing, BoxFixture(2, 2, 3), 50, 50), 1);
        EXPECT_EQ(Bind(thing, BoxFixture(2, 2, 3)), 2);
        EXPECT_EQ(thing->m_pPhysicsObject->BodyType(), c.kind);
        EXPECT_EQ(BodyX(thing), 0);
        EXPECT_EQ(BodyY(thing), 0);
    }
}

TEST_F(PhysicsBodyTest, AnOffsetTurnsWithTheImageAngleAndTheInstanceStaysPut)
{
    CInstance* thing = Place(0, 100, 100);
    // Set before the bind, which turns the offset by the angle the instance has at that moment.
    thing->SetImageAngle(90);
    Bind(thing, BoxFixture(5, 5, 1), 10, 0);
    EXPECT_NEAR(BodyX(thing), 100, 1e-3);
    EXPECT_NEAR(BodyY(thing), 110, 1e-3) << "the body origin is 10 pixels below";
    // The update writes the body's position back to the instance and has to take the turned offset
    // off again, or the instance would jump 10 pixels down.
    world->Update(60, false);
    EXPECT_NEAR(thing->m_x, 100, 1e-3);
    EXPECT_NEAR(thing->m_y, 100, 1e-3);
    EXPECT_NEAR(thing->m_ImageAngle, 90, 1e-3);
}

TEST_F(PhysicsBodyTest, AStaticBodyGivenASpeedBecomesKinematic)
{
    // At 1 metre a second, one update of 1/60 s moves the body 1/60 m, and dividing by kScale
    // turns that into pixels. A speed of 0 leaves the body static.
    struct Case
    {
        float vx;
        int32_t kind;
        float movedBy; // pixels after one update
    } cases[] = {{0, 0, 0}, {1, 1, 1 / 60.0f / kScale}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vx);
        CInstance* thing = Box(0, 0, 0, 5, 5, 0);
        thing->m_pPhysicsObject->SetLinearVelocity(c.vx, 0);
        EXPECT_EQ(thing->m_pPhysicsObject->BodyType(), c.kind);
        world->Update(60, false);
        EXPECT_NEAR(thing->m_x, c.movedBy, 1e-4);
    }
}

TEST_F(PhysicsBodyTest, ImpulsesActAtOnceAndForcesForOneUpdateOnDynamicBodiesOnly)
{
    CInstance* pushed = Box(0, 0, 0, 5, 5, 1); // 1 m², 1 kg
    CInstance* wall = Box(0, 0, 100, 5, 5, 0);
    CPhysicsObject* body = pushed->m_pPhysicsObject;
    float vx, vy;
    // Applied at the centre, so nothing turns: an impulse of 2 on 1 kg changes the speed by 2 at
    // once.
    body->ApplyImpulse(0, 0, 2, 0);
    body->GetLinearVelocity(vx, vy);
    EXPECT_FLOAT_EQ(vx, 2);

    body->ApplyForce(0, 0, 60, 0);
    body->GetLinearVelocity(vx, vy);
    EXPECT_FLOAT_EQ(vx, 2) << "a force waits for the update";
    // The force of 60 acts for 1/60 s on 1 kg and adds 1, so the speed goes from 2 to 3.
    world->Update(60, false);
    body->GetLinearVelocity(vx, vy);
    EXPECT_NEAR(vx, 3, 1e-5);
    // A force left in place after the update would take the speed on to 4 here.
    world->Update(60, false);
    body->GetLinearVelocity(vx, vy);
    EXPECT_NEAR(vx, 3, 1e-5) << "and does not carry over";

    // Density 0 made the wall static, so neither call may move it, and neither may raise an error.
    wall->m_pPhysicsObject->ApplyImpulse(0, 0, 5, 0);
    wall->m_pPhysicsObject->ApplyTorque(5);
    wall->m_pPhysicsObject->GetLinearVelocity(vx, vy);
    EXPECT_EQ(vx, 0);
}

TEST_F(PhysicsBodyTest, MaterialByFixtureIndex)
{
    CInstance* thing = Box(0, 0, 0, 5, 5, 1);
    CPhysicsObject* body = thing->m_pPhysicsObject;
    EXPECT_FLOAT_EQ(body->GetMass(), 1);
    // The box covers 1 m², so its mass equals its density.
    body->SetDensity(0, 2);
    EXPECT_FLOAT_EQ(body->GetMass(), 2) << "the mass follows at once";
    body->SetFriction(0, -1);
    EXPECT_EQ(body->GetFriction(0), 0);
    // NaN is false in every ordered comparison, so a limit written as a plain test for values
    // below 0 would let it through.
    body->SetFriction(0, kNaN);
    EXPECT_EQ(body->GetFriction(0), 0);
    body->SetRestitution(0, 0.5f);
    EXPECT_FLOAT_EQ(body->GetRestitution(0), 0.5f);
    // An index without a fixture reads as 0, and setting one is ignored: the mass below stays 2.
    EXPECT_EQ(body->GetFriction(5), 0);
    EXPECT_EQ(body->GetDensity(5), 0);
    body->SetDensity(5, 9);
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    EXPECT_FALSE(body->RemoveFixture(5));
    EXPECT_TRUE(body->RemoveFixture(0));
    // The body outlives its last fixture; only the fixture is gone, so a second removal reports
    // false.
    EXPECT_FALSE(body->RemoveFixture(0));
    EXPECT_EQ(Bind(thing, BoxFixture(1, 1, 1)), 1) << "indexes are not reused";
}

TEST_F(PhysicsBodyTest, OverlapTestsPlaceTheFirstBodyWhereAsked)
{
    CInstance* a = Box(0, 0, 0, 5, 5, 1);
    CInstance* b = Box(1, 20, 0, 5, 5, 1);
    // An instance without a body overlaps nothing, whether it is the one placed or the one tested
    // against.
    CInstance* bare = Place(1, 0, 0);
    // x and degrees say where the first box is placed. Its sides are 5 from its centre and b's
    // left side is at 15: at 12 it reaches 17 and overlaps, at 9 only 14. Turned by 45 degrees its
    // corner reaches 9 + 5 × 1.414 = 16.07.
    struct Case
    {
        const CInstance* other;
        float x, degrees;
        bool overlaps;
    } cases[] = {
        {a, 0, 0, true},                       // itself where it is
        {b, 0, 0, false},                      // ten pixels apart
        {b, 12, 0, true},                      // its right side over b's left
        {b, 9, 0, false},    {b, 9, 45, true}, // turned, a corner reaches 16.07
        {bare, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " at " << c.degrees);
        // The world takes metres and radians, so the pixels are scaled and the degrees multiplied
        // by pi / 180.
        EXPECT_EQ(
            world->TestOverlap(a, const_cast<CInstance*>(c.other), c.x * kScale, 0, c.degrees * 0.017453294f),
            c.overlaps);
    }
    EXPECT_FALSE(world->TestOverlap(bare, a, 0, 0, 0));
}

// Script values that would stop the process inside the library are refused: nothing is made,
// the call answers -1 and one line tells why; in debug mode the line is the runtime error, with
// the trace (the object of the last bind) after it.
TEST_F(PhysicsBodyTest, PreconditionsRefuseWhatTheLibraryWouldAssertOn)
{
    struct Case
    {
        const char* name;
        int32_t (*call)(PhysicsBodyTest&);
        const char* line;
    } cases[] = {
        {"collinear polygon",
         [](PhysicsBodyTest& t)
         {
             CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
             fixture->SetPolygonShape();
             // Adding collinear points is accepted, as the shape test above shows, so the bind is
             // the step that has to notice that they enclose nothing.
             for (float x : {0.0f, 0.5f, 1.0f})
                 fixture->AddShapePoint(x, 0);
             fixture->m_density = 1;
             return t.Bind(t.Place(0, 0, 0), fixture);
         },
         "a polygon shape's points enclose no area (collinear or repeated) or lie beyond reach"},
        {"a polygon point far beyond the world",
         [](PhysicsBodyTest& t)
         {
             // Found by fuzzing: a finite but huge vertex reached the library's time-of-impact
             // assertion once the body moved.
             CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
             // A test for finite values is not enough: 2.95e19 squared is about 8.7e38, beyond the
             // largest float, 3.4e38.
             fixture->SetPolygonShape();
             for (PhysicsPoint p :
                  {PhysicsPoint{0, 2.95e19f}, PhysicsPoint{-1.6f, 1.6f}, PhysicsPoint{-1.6f, 0}})
                 fixture->AddShapePoint(p.x, p.y);
             fixture->m_density = 1;
             return t.Bind(t.Place(0, 0, 0), fixture);
         },
         "a polygon shape's points enclose no area (collinear or repeated) or lie beyond reach"},
        {"negative density",
         [](PhysicsBodyTest& t)
         {
             CPhysicsFixture* fixture = BoxFixture(5, 5, -1);
             return t.Bind(t.Place(0, 0, 0), fixture);
         },
         "a fixture's density is negative"},
        {"a position that is not a number",
         [](PhysicsBodyTest& t) { return t.Bind(t.Place(0, kNaN, 0), BoxFixture(5, 5, 1)); },
         "a physics position or length is not a number within 100000 metres"},
        {"a radius that is not a number",
         [](PhysicsBodyTest& t)
         {
             CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
             // The setter takes the value as it is; the bind refuses it.
             fixture->SetCircleShape(kNaN);
             return t.Bind(t.Place(0, 0, 0), fixture);
         },
         "a physics position or length is not a number within 100000 metres"},
        {"a box without area",
         [](PhysicsBodyTest& t) { return t.Bind(t.Place(0, 0, 0), BoxFixture(0, 5, 1)); },
         "a box shape has no area"},
        {"a loop of two points",
         [](PhysicsBodyTest& t)
         {
             CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
             // Two points would do for an open chain, but a loop needs three.
             fixture->SetChainShape(true);
             fixture->AddShapePoint(0, 0);
             fixture->AddShapePoint(1, 0);
             return t.Bind(t.Place(0, 0, 0), fixture);
         },
         "a chain shape needs 2 points (a loop 3) spaced apart and within reach"},
        {"a body jointed to itself",
         [](PhysicsBodyTest& t)
         {
             CPhysicsObject* body = t.Box(0, 0, 0, 5, 5, 1)->m_pPhysicsObject;
             return t.world->CreateRevoluteJoint(body, body, 0, 0, 0, 0, false, 0, 0, false, false);
         },
         "a joint needs two different bodies"},
        {"limits the wrong way round",
         [](PhysicsBodyTest& t)
         {
             CPhysicsObject* a = t.Box(0, 0, 0, 5, 5, 1)->m_pPhysicsObject;
             CPhysicsObject* b = t.Box(0, 50, 0, 5, 5, 1)->m_pPhysicsObject;
             return t.world->CreateRevoluteJoint(a, b, 0, 0, 1, -1, true, 0, 0, false, false);
         },
         "a joint's lower limit lies above its upper limit"},
    };
    // Each row runs in both modes, since the same refusal is reported in two different ways.
    for (bool debugMode : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (debugMode ? " in debug mode" : ""));
            // With this flag set a refusal is raised as a runtime error; without it the call
            // answers -1 and writes its line to the debug output.
            CPhysicsWorld::ms_relaxedAssertions = debugMode;
            // Emptied so that the object name in the error comes from this row's bind and not from
            // an earlier one.
            CPhysicsWorld::ms_debugTraceMsg[0] = '\0';
            debug.text.clear();
            // Starts at 0, which is also a valid index, so the -1 below can only come from the
            // call.
            int32_t answer = 0;
            const std::string error = Raised([&] { answer = c.call(*this); });
            if (debugMode)
            {
                EXPECT_EQ(error, std::string(c.line) + " oThing");
                EXPECT_EQ(debug.text, "");
            }
            else
            {
                EXPECT_EQ(error, "");
                EXPECT_EQ(answer, -1);
                EXPECT_EQ(debug.text, std::string(c.line) + "\n");
            }
            // A refused fixture must not be left behind in the factory either.
            EXPECT_EQ(CPhysicsFixtureFactory::Count(), 0);
        }
    EXPECT_EQ(CPhysicsJointFactory::Count(), 0);
}

TEST_F(PhysicsBodyTest, MassPropertiesThatLeaveNoInertiaAreRefused)
{
    CInstance* thing = Box(0, 0, 0, 5, 5, 1);
    CPhysicsObject* body = thing->m_pPhysicsObject;
    // The last argument is the inertia about the body's origin, the two before it the centre of
    // mass. With the centre at the origin nothing is taken off and 1 remains.
    body->SetMass(2, 0, 0, 1);
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    body->SetMass(3, 10, 0, 1); // 1 - 3 × 100 about the centre
    // The refusal is complete: the mass is not changed to 3 while the inertia is rejected.
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    EXPECT_EQ(debug.text, "the mass properties leave no rotational inertia about the centre\n");
    // A far-off sliver: its inertia about its centre is lost to rounding; refused, not asserted.
    CPhysicsFixture* sliver = CPhysicsFixtureFactory::CreateFixture();
    // The triangle's area is about 0.00005, so with density 1 its inertia about its own centre is
    // near 6e-10. About the origin it is about 0.00005 × 2,000,000 = 100, and a float of that size
    // cannot hold the difference.
    sliver->SetPolygonShape();
    for (PhysicsPoint p :
         {PhysicsPoint{1000, 1000}, PhysicsPoint{1000.01f, 1000}, PhysicsPoint{1000.01f, 1000.01f}})
        sliver->AddShapePoint(p.x, p.y);
    sliver->m_density = 1;
    // The refusal above left its line here, and the comparison below expects exactly one.
    debug.text.clear();
    EXPECT_EQ(Bind(Place(0, 0, 0), sliver), -1);
    EXPECT_EQ(debug.text, "the body's mass would have no rotational inertia\n");
}
} // namespace
