// The physics built-ins as scripts call them: the family's registration, the world and fixture
// rows, the rows on an instance's body, the joint rows and the liquid-particle rows, with the
// messages each raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer.h"
#include "Files/Base/RunFlags.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsTestWorld.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"

namespace
{
// The two refusals that many rows share, compared as whole strings. A row that puts its own name
// in front, as physics_pause_enable does, has its full text spelled out in the table instead.
const char* kNoWorld = "The current room does not have a physics world representation";
const char* kNoBody = "The instance does not have an associated physics representation";

// Registers the family alone first, so the golden list and the count cover nothing else, and then
// the full table to check where the block sits. A row added to the family changes the golden file
// and both uses of 98.
TEST(PhysicsRegistration, MatchesTheGoldenTableBetweenSoundAndGamepads)
{
    FINALIZE_Code_Function();
    InitPhysicsFunctions();
    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Function/Physics/PhysicsRows.golden"));
    EXPECT_EQ(the_numb, 98);

    FINALIZE_Code_Function();
    // The flag is lowered beside the emptied table before the full registration, and again at the
    // end, so the next test in the process starts from an empty table with the flag down.
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("physics_world_create");
    // Neighbours on both sides pin the block: the sound row directly before it and the gamepad row
    // 98 after its start, which leaves the ids first to first + 97 to the physics rows.
    EXPECT_EQ(Function_Find("audio_debug") + 1, first);
    EXPECT_EQ(Function_Find("gamepad_is_supported"), first + 98);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}

// Calls rows by name on behalf of one placed instance, in the room and world that the base fixture
// provides. The tests read the result from the returned value, from the error text or directly
// from the engine's objects.
class PhysicsRows : public PhysicsTestWorld
{
protected:
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        // Indexes follow this list: 0, 1 and 2. The tests place instances of 0 and 1 but none of
        // 2, which makes 2 the argument for an object without instances.
        Objects({Obj("oThing"), Obj("oOther"), Obj("oNobody")});
        self = Place(0, 100, 100);
    }

    // Passes the current value of the member as both self and other, so a test can change the
    // calling instance by changing that member.
    RowCalled Call(const char* name, const std::vector<TestValue>& args = {})
    {
        return CallRow(name, args, self, self);
    }
    // Drops the error text, so a refusal that matters has to be checked through Error as well.
    double Number(const char* name, const std::vector<TestValue>& args = {})
    {
        return NumberOf(Call(name, args));
    }
    // An empty string means the row raised nothing; the value it answered is dropped.
    std::string Error(const char* name, const std::vector<TestValue>& args = {})
    {
        return Call(name, args).error;
    }

    // A new fixture by script, a box of half extents in pixels with a density.
    int32_t ScriptBox(float halfWidth, float halfHeight, float density)
    {
        // The fixture is only a description until it is bound, so one id can be bound to several
        // instances, as the joint test does. Density 0 gives a static body unless the fixture is
        // made kinematic.
        const int32_t id = int32_t(Number("physics_fixture_create"));
        Call("physics_fixture_set_box_shape", {Real(id), Real(halfWidth), Real(halfHeight)});
        Call("physics_fixture_set_density", {Real(id), Real(density)});
        return id;
    }

    // Takes the room's world away for the duration of a check (the room keeps owning it).
    struct NoWorld
    {
        // Saves the pointer before clearing it; the world itself is neither destroyed nor changed,
        // so bodies and joints made earlier still exist during the check.
        explicit NoWorld(CRoom* room) : m_room(room), m_world(room->m_pPhysicsWorld)
        {
            room->m_pPhysicsWorld = nullptr;
        }
        // Writes to the remembered room rather than to Run_Room, and runs on any exit from the
        // scope, so the room has its world back before the fixture is torn down.
        ~NoWorld() { m_room->m_pPhysicsWorld = m_world; }
        CRoom* m_room;
        CPhysicsWorld* m_world;
    };

    // The calling instance, made anew for each test without a body; a test that needs one binds a
    // fixture to it with the target -1.
    CInstance* self = nullptr;
};

TEST_F(PhysicsRows, WorldRowsAndTheirMessages)
{
    // In the other layout the speed check below would not apply; the override puts the flag back
    // when the test ends.
    ScopedOverride<bool> olderLayout{g_isTarn, false};
    const int32_t box = ScriptBox(5, 5, 1);
    // The answer is the fixture's index on its body, so the first one bound gives 0. The target -1
    // means the calling instance.
    EXPECT_EQ(Number("physics_fixture_bind", {Real(box), Real(-1)}), 0);
    // Has to be set before the create row, which copies the room's speed into the world at that
    // moment.
    Run_Room->m_speed = 45;
    // A world already exists here, so the row applies the new scale and speed to it instead of
    // replacing it; a replacement would leave the bodies pointing into a world that is gone.
    Call("physics_world_create", {Real(0.5)});
    EXPECT_EQ(Run_Room->m_pPhysicsWorld, world) << "the world stays";
    EXPECT_FLOAT_EQ(world->m_scale, 0.5f);
    EXPECT_EQ(world->m_updateSpeed, 45) << "the room's speed in the older layout";
    EXPECT_NE(self->m_pPhysicsObject, nullptr) << "bodies stay";
    Call("physics_world_update_iterations", {Real(3)});
    Call("physics_pause_enable", {Real(1)});
    EXPECT_EQ(world->m_iterations, 3);
    EXPECT_TRUE(world->m_paused);

    {
        // The box was created while the world was there and still exists, so the rows given its id
        // are refused for the world and not for a missing fixture.
        NoWorld none(Run_Room);
        struct Case
        {
            const char* row;
            std::vector<TestValue> args;
            std::string message;
        } cases[] = {
            {"physics_world_gravity", {Real(0), Real(1)}, kNoWorld},
            {"physics_world_update_speed", {Real(30)}, kNoWorld},
            {"physics_world_draw_debug", {Real(1)}, kNoWorld},
            {"physics_draw_debug", {}, kNoWorld},
            {"physics_pause_enable",
             {Real(1)},
             "physics_pause_enable() The current room does not have a physics world representation"},
            {"physics_fixture_set_circle_shape", {Real(box), Real(1)}, kNoWorld},
            {"physics_fixture_add_point", {Real(box), Real(1), Real(1)}, kNoWorld},
            {"physics_fixture_bind",
             {Real(box), Real(-1)},
             "Cannot bind a fixture if no physics world exists for the current room"},
            {"physics_remove_fixture",
             {Real(-1), Real(0)},
             "Cannot bind a fixture if no physics world exists for the current room"},
            {"physics_fixture_set_polygon_shape", {Real(box)}, ""}, // needs no world
            {"physics_fixture_set_density", {Real(999999), Real(1)}, "The physics fixture does not exist"},
            {"physics_fixture_delete", {Real(999999)}, ""},
        };
        // An unknown fixture id is an error for the density row but not for the delete row, which
        // quietly does nothing.
        for (const Case& c : cases)
            EXPECT_EQ(Error(c.row, c.args), c.message) << c.row;
    }
    // Restored by hand below. The checks between are EXPECTs, which carry on after a failure, so
    // the room is put back even then; an ASSERT here would return with Run_Room still null.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Error("physics_world_create", {Real(1)}), "No room is available to create a physics world for");
    EXPECT_EQ(Error("physics_world_gravity", {Real(0), Real(1)}),
              "No room is available to create a physics world for");
    Run_Room = room;
}

// Sets values through the rows and reads the fixture's own fields, to show where a value is
// clamped, wrapped or narrowed on the way in.
TEST_F(PhysicsRows, FixtureSettingsAsStored)
{
    const int32_t id = int32_t(Number("physics_fixture_create"));
    // Looked up once and used to the end: the set rows change this same fixture in place.
    const CPhysicsFixture* fixture = CPhysicsFixtureFactory::FindFixture(id);
    // The reader is a plain function pointer, which works because the lambdas capture nothing. The
    // groups wrap to signed 16 bits: 65535 - 65536 = -1 and 70000 - 65536 = 4464. A friction below
    // 0 is stored as 0.
    struct Case
    {
        const char* row;
        double value;
        double stored;
        double (*read)(const CPhysicsFixture&);
    } cases[] = {
        {"physics_fixture_set_friction", -0.5, 0,
         [](const CPhysicsFixture& f) { return double(f.m_friction); }},
        {"physics_fixture_set_friction", 0.7, 0.7f,
         [](const CPhysicsFixture& f) { return double(f.m_friction); }},
        {"physics_fixture_set_collision_group", 65535, -1,
         [](const CPhysicsFixture& f) { return double(f.m_collisionGroup); }},
        {"physics_fixture_set_collision_group", 70000, 4464,
         [](const CPhysicsFixture& f) { return double(f.m_collisionGroup); }},
        {"physics_fixture_set_linear_damping", 0.25, 0.25,
         [](const CPhysicsFixture& f) { return double(f.m_linearDamping); }},
        {"physics_fixture_set_awake", 0, 0, [](const CPhysicsFixture& f) { return double(f.m_awake); }},
    };
    for (const Case& c : cases)
    {
        Call(c.row, {Real(id), Real(c.value)});
        // Exact comparison holds because the expected 0.7f was rounded to float just as the stored
        // field was; a plain 0.7 would differ after widening to double.
        EXPECT_EQ(c.read(*fixture), c.stored) << c.row << " " << c.value;
    }
    // The table left the friction at 0.7, so reading 0 shows that the row stored it and did not
    // merely skip the value.
    Call("physics_fixture_set_friction", {Real(id), Real(std::nan(""))});
    EXPECT_EQ(fixture->m_friction, 0) << "not a number: 0";
    Call("physics_fixture_set_kinematic", {Real(id)});
    EXPECT_TRUE(fixture->m_kinematic);
    Call("physics_fixture_set_circle_shape", {Real(id), Real(30)});
    // Scripts give the radius in pixels; the fixture keeps it in world units.
    EXPECT_FLOAT_EQ(fixture->m_radius, 30 * kScale);
}

// Walks through the answers of the add-point row: no shape yet, a shape that is not a polygon, a
// good polygon, one wound the wrong way and one with too many points.
TEST_F(PhysicsRows, PointsOfPolygonsAndTheirMessages)
{
    const std::string refused =
        "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
    const int32_t id = int32_t(Number("physics_fixture_create"));
    // The text names the fixture, so it can only be built once the id is known.
    const std::string concave = "ERROR: The polygon shape for fixture " + std::to_string(id) +
                                " is concave or ordered anti-clockwise";
    // Answers the row's error text; an empty string means the point was accepted without
    // complaint.
    auto add = [&](double x, double y) {
        return Error("physics_fixture_add_point", {Real(id), Real(x), Real(y)});
    };
    EXPECT_EQ(add(0, 0), "physics_fixture_add_point called without shape having been set");
    for (const char* shape : {"physics_fixture_set_circle_shape", "physics_fixture_set_box_shape"})
    {
        Call(shape, {Real(id), Real(5), Real(5)});
        EXPECT_EQ(add(0, 0), refused) << shape;
    }
    // Setting the polygon shape also empties the point list, and each part below relies on that to
    // start a new outline with the same fixture.
    Call("physics_fixture_set_polygon_shape", {Real(id)});
    EXPECT_EQ(add(0, 0), "");
    EXPECT_EQ(add(10, 0), "");
    // With y growing downwards, the edges (10, 0) and (0, 10) have the cross product 10 * 10 - 0 *
    // 0 = 100; a positive turn is clockwise on screen.
    EXPECT_EQ(add(10, 10), "") << "clockwise on screen";
    Call("physics_fixture_set_polygon_shape", {Real(id)});
    add(0, 0);
    add(0, 10);
    // Two points have no turn yet, so the winding shows at the third: the edges (0, 10) and (10,
    // 0) give 0 * 0 - 10 * 10 = -100, the refused direction.
    EXPECT_EQ(add(10, 10), concave);
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(id)->m_points.size(), 3u) << "the point stays";
    Call("physics_fixture_set_polygon_shape", {Real(id)});
    // Eight points in clockwise order, each turn positive: the largest outline a fixture can hold.
    const double octagon[8][2] = {{0, 0}, {2, 0}, {4, 1}, {5, 3}, {5, 5}, {4, 7}, {2, 8}, {0, 8}};
    for (const auto& p : octagon)
        EXPECT_EQ(add(p[0], p[1]), "");
    // The point (-1, 4) lies just outside the closing edge from (0, 8) to (0, 0), so the outline
    // would still be convex and clockwise. The count alone refuses it.
    EXPECT_EQ(add(-1, 4), refused) << "a ninth point";
}

// Follows the index that binding answers and the count of fixtures that removal takes off, and
// checks that a failed bind leaves the instance as it was.
TEST_F(PhysicsRows, BindingCountsFixturesPerBody)
{
    const int32_t first = ScriptBox(5, 5, 0);
    // Must come before the bind, which reads the setting when it makes the body. Without it,
    // density 0 would give a static body.
    Call("physics_fixture_set_kinematic", {Real(first)});
    EXPECT_EQ(Number("physics_fixture_bind", {Real(first), Real(-1)}), 0);
    EXPECT_EQ(self->m_pPhysicsObject->BodyType(), 1) << "kinematic";
    // The body already exists, so this fixture joins it as index 1. Its offset of 50, 50 would
    // show as a moved body if it were applied.
    EXPECT_EQ(Number("physics_fixture_bind_ext", {Real(ScriptBox(2, 2, 1)), Real(-1), Real(50), Real(50)}),
              1);
    EXPECT_NEAR(BodyX(self), 100, 1e-4) << "the offset of a second fixture is ignored";
    EXPECT_EQ(Number("physics_fixture_bind", {Real(first), Real(2)}), -1) << "an object without instances";

    CInstance* bare = Place(1, 0, 0);
    // The three answers differ: -1 when the instance has no body, 0 when the body has no fixture
    // of that index, and 1 when one was taken off.
    EXPECT_EQ(Number("physics_remove_fixture", {Real(bare->m_ID), Real(0)}), -1) << "no body";
    EXPECT_EQ(Number("physics_remove_fixture", {Real(-1), Real(7)}), 0) << "no such index";
    EXPECT_EQ(Number("physics_remove_fixture", {Real(-1), Real(0)}), 1);
    EXPECT_NE(self->m_pPhysicsObject, nullptr) << "the body stays";

    // A shape that cannot be made is refused: -1, one line, no body.
    const int32_t flat = int32_t(Number("physics_fixture_create"));
    Call("physics_fixture_set_polygon_shape", {Real(flat)});
    // The points (0, 0), (10, 0) and (20, 0) lie on one line and enclose no area. Their own errors
    // are ignored here, since the bind is what is under test.
    for (double x : {0, 10, 20})
        Call("physics_fixture_add_point", {Real(flat), Real(x), Real(0)});
    EXPECT_EQ(Number("physics_fixture_bind", {Real(flat), Real(bare->m_ID)}), -1);
    EXPECT_EQ(bare->m_pPhysicsObject, nullptr);
    // Compares everything printed so far, so it also shows that the earlier steps of this test
    // printed nothing.
    EXPECT_EQ(debug.text,
              "a polygon shape's points enclose no area (collinear or repeated) or lie beyond reach\n");
}

// Runs one table twice, first with a world but no body and then with a body but no world, which
// separates the two refusals.
TEST_F(PhysicsRows, BodyRowsNeedABodyThenAWorld)
{
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        // False for the rows that work on the body alone; they still succeed after the room's
        // world pointer is gone.
        bool needsWorld;
    } cases[] = {
        {"physics_apply_force", {Real(0), Real(0), Real(1), Real(0)}, true},
        {"physics_apply_impulse", {Real(0), Real(0), Real(1), Real(0)}, true},
        {"physics_apply_local_force", {Real(0), Real(0), Real(1), Real(0)}, true},
        {"physics_apply_local_impulse", {Real(0), Real(0), Real(1), Real(0)}, true},
        {"physics_apply_angular_impulse", {Real(1)}, true},
        {"physics_mass_properties", {Real(1), Real(0), Real(0), Real(1)}, true},
        {"physics_test_overlap", {Real(0), Real(0), Real(0), Real(-1)}, true},
        {"physics_apply_torque", {Real(1)}, false},
        {"physics_get_friction", {Real(0)}, false},
        {"physics_set_density", {Real(0), Real(1)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.row, c.args), kNoBody) << c.row;
    // Has to come before the world is taken away, because binding needs one. The fixture becomes
    // index 0, which the friction and density cases refer to.
    Call("physics_fixture_bind", {Real(ScriptBox(5, 5, 1)), Real(-1)});
    NoWorld none(Run_Room);
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.row, c.args), c.needsWorld ? kNoWorld : "") << c.row;
}

// Two bodies on one line, the caller at x 100 and a static wall at x 300, serve the checks on
// motion, material and overlap.
TEST_F(PhysicsRows, ForcesMaterialAndOverlapOfTheCallingBody)
{
    // Without gravity, a change of velocity can come only from the rows called here.
    world->SetGravity(0, 0);
    CInstance* wall = Place(1, 300, 100);
    Call("physics_fixture_bind", {Real(ScriptBox(5, 5, 0)), Real(wall->m_ID)});
    Call("physics_fixture_bind", {Real(ScriptBox(5, 5, 1)), Real(-1)});
    CPhysicsObject* body = self->m_pPhysicsObject;
    float vx, vy;
    // Applied at the body's centre, so it adds no spin. The box is 10 by 10 pixels, one world unit
    // square, so density 1 gives mass 1 and an impulse of 3 gives a speed of 3.
    Call("physics_apply_impulse", {Real(100), Real(100), Real(3), Real(0)});
    body->GetLinearVelocity(vx, vy);
    EXPECT_FLOAT_EQ(vx, 3) << "at once";
    // The row acts on the calling instance, so the wall has to be the caller for this one call;
    // the second swap puts both names back.
    std::swap(self, wall);
    Call("physics_apply_force", {Real(300), Real(100), Real(50), Real(0)});
    std::swap(self, wall);
    wall->m_pPhysicsObject->GetLinearVelocity(vx, vy);
    EXPECT_EQ(vx, 0) << "a static body is left alone";

    // An index the body does not have reads as 0 rather than raising an error.
    EXPECT_EQ(Number("physics_get_friction", {Real(5)}), 0);
    EXPECT_EQ(Number("physics_set_friction", {Real(0), Real(-1)}), 0);
    EXPECT_EQ(Number("physics_get_friction", {Real(0)}), 0);
    // Taken before the change because the check is a ratio: density goes from 1 to 4, and the mass
    // must follow at once, without a world step.
    const double mass = body->GetMass();
    Call("physics_set_density", {Real(0), Real(4)});
    EXPECT_FLOAT_EQ(body->GetMass(), float(mass * 4));

    EXPECT_EQ(Number("physics_test_overlap", {Real(100), Real(100), Real(0), Real(-1)}), 1)
        << "itself, where it is";
    EXPECT_EQ(Number("physics_test_overlap", {Real(100), Real(100), Real(0), Real(2)}), 0) << "no instances";
    // Tests the caller's shapes as if they stood at the given place. At x 295 the box covers 290
    // to 300 and meets the wall, which covers 295 to 305; at 200 it covers 195 to 205 and does
    // not.
    EXPECT_EQ(Number("physics_test_overlap", {Real(295), Real(100), Real(0), Real(1)}), 1);
    EXPECT_EQ(Number("physics_test_overlap", {Real(200), Real(100), Real(0), Real(1)}), 0);
}

// Covers the refusals first, then creates joints of several kinds and reads their values back in
// the units scripts see.
TEST_F(PhysicsRows, JointRowsResolveTheirInstancesAndName)
{
    const int32_t box = ScriptBox(5, 5, 1);
    CInstance* other = Place(1, 200, 100);
    // Has no fixture bound to it, so the joint rows find the instance but no body.
    CInstance* plain = Place(0, 300, 300);
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        std::string message;
    } before[] = {
        {"physics_joint_distance_create",
         {Real(2), Real(-1), Real(0), Real(0), Real(0), Real(0), Real(0)},
         "Unable to find instance: 2"},
        {"physics_joint_distance_create",
         {Real(-1), Real(123456), Real(0), Real(0), Real(0), Real(0), Real(0)},
         "Unable to find instance: 123456"},
        {"physics_joint_wheel_create",
         {Real(-1), Real(plain->m_ID), Real(0), Real(0), Real(0), Real(1), Real(0), Real(0), Real(0), Real(0),
          Real(0), Real(0)},
         "physics_joint_wheel_create: An instance does not have an associated physics representation"},
        {"physics_joint_rope_create",
         {Real(-1), Real(plain->m_ID), Real(0), Real(0), Real(0), Real(0), Real(9), Real(0)},
         "physics_rope_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_get_value", {Real(999999), Real(0)}, "A joint does not exist"},
        {"physics_joint_set_value", {Real(999999), Real(0), Real(1)}, "A joint does not exist"},
        {"physics_joint_enable_motor", {Real(999999), Real(1)}, "A joint does not exist"},
        {"physics_joint_delete", {Real(999999)}, ""},
    };
    // Both bodies are bound before the table runs, so each refusal comes from the instance or
    // joint the case names and not from a missing body on the caller's side.
    Call("physics_fixture_bind", {Real(box), Real(-1)});
    Call("physics_fixture_bind", {Real(box), Real(other->m_ID)});
    for (const Case& c : before)
        EXPECT_EQ(Error(c.row, c.args), c.message) << c.row;

    const int32_t revolute = int32_t(
        Number("physics_joint_revolute_create", {Real(-1), Real(other->m_ID), Real(150), Real(100), Real(-45),
                                                 Real(45), Real(1), Real(0), Real(0), Real(0), Real(0)}));
    // Stops the test here, since the checks below would make no sense on an id that was never
    // given out.
    ASSERT_GT(revolute, 0);
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(revolute), Real(19)}), -45, 1e-3);
    // Moves the lower limit alone; the upper one is read afterwards to show it kept its 45.
    Call("physics_joint_set_value", {Real(revolute), Real(19), Real(-30)});
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(revolute), Real(19)}), -30, 1e-3);
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(revolute), Real(20)}), 45, 1e-3);
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(revolute), Real(0)}), 150, 1e-3)
        << "anchor in pixels";
    const int32_t distance =
        int32_t(Number("physics_joint_distance_create",
                       {Real(-1), Real(other->m_ID), Real(100), Real(100), Real(200), Real(100), Real(0)}));
    // The anchors are at x 100 and 200 on the same y, so the starting length is 100 pixels.
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(distance), Real(15)}), 100, 1e-3);
    // The set row takes the length in world units while the get row answers in pixels: 2 reads
    // back as 20, ten pixels to the unit.
    Call("physics_joint_set_value", {Real(distance), Real(15), Real(2)});
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(distance), Real(15)}), 20, 1e-3);
    // A value this kind of joint does not have reads as 0, without an error.
    EXPECT_EQ(Number("physics_joint_get_value", {Real(distance), Real(25)}), 0);
    // A gear couples revolute or prismatic joints; with a distance joint as its second one, the
    // row refuses and answers -1.
    EXPECT_EQ(Number("physics_joint_gear_create",
                     {Real(-1), Real(other->m_ID), Real(revolute), Real(distance), Real(1)}),
              -1);
    const int32_t weld =
        int32_t(Number("physics_joint_weld_create", {Real(-1), Real(other->m_ID), Real(150), Real(100),
                                                     Real(90), Real(0), Real(0), Real(0)}));
    // Given as 90 degrees, read back in radians with the sign turned, so this value does not pass
    // through the conversion the revolute limits get.
    EXPECT_NEAR(Number("physics_joint_get_value", {Real(weld), Real(8)}), -M_PI / 2, 1e-5);
    Call("physics_joint_delete", {Real(revolute)});
    EXPECT_EQ(Error("physics_joint_get_value", {Real(revolute), Real(0)}), "A joint does not exist");

    // The distance joint was not deleted and both bodies exist, so the missing world is the one
    // reason left to refuse.
    NoWorld none(Run_Room);
    EXPECT_EQ(Error("physics_joint_delete", {Real(distance)}), kNoWorld);
    EXPECT_EQ(Error("physics_joint_distance_create",
                    {Real(-1), Real(other->m_ID), Real(0), Real(0), Real(0), Real(0), Real(0)}),
              kNoWorld);
}

// Checks the name each row puts before the shared refusal, then creates a particle and reads it
// back through a buffer.
TEST_F(PhysicsRows, ParticleRowsNameThemselves)
{
    {
        NoWorld none(Run_Room);
        struct Case
        {
            // The prefix is kept apart from the row because the first four cases raise a name that
            // differs from the one the script called.
            const char* row;
            const char* prefix;
        } cases[] = {
            {"physics_particle_get_max_count", "physics_particle_max_count"},
            {"physics_particle_get_radius", "physics_particle_radius"},
            {"physics_particle_get_data", "physics_particle_data"},
            {"physics_particle_draw", "physics_particles_draw"},
            {"physics_particle_group_end", "physics_particle_group_end"},
            {"physics_particle_count", "physics_particle_count"},
            {"physics_particle_set_flags", "physics_particle_set_flags"},
            {"physics_particle_set_category_flags", "physics_particle_set_category_flags"},
            {"physics_particle_set_group_flags", "physics_particle_set_group_flags"},
            {"physics_particle_group_get_mass", "physics_particle_group_get_mass"},
            {"physics_particle_group_get_centre_x", "physics_particle_group_get_centre_x"},
            {"physics_particle_group_get_vel_y", "physics_particle_group_get_vel_y"},
            {"physics_particle_group_get_angle", "physics_particle_group_get_angle"},
        };
        // Four zeros serve every case, whatever number of arguments the row reads.
        for (const Case& c : cases)
            EXPECT_EQ(Error(c.row, {Real(0), Real(0), Real(0), Real(0)}),
                      std::string(c.prefix) +
                          "() The current room does not have a physics world representation");
    }
    EXPECT_EQ(Number("physics_particle_create",
                     {Real(0), Real(100), Real(50), Real(0), Real(0), Real(0xFFFFFF), Real(1), Real(3)}),
              0);
    EXPECT_EQ(Number("physics_particle_count"), 1);
    EXPECT_EQ(Error("physics_particle_get_data", {Real(12345), Real(2)}), "Illegal Buffer Index");
    const int32_t handle = AllocateIBuffer(nullptr, 0, false, eBuffer_Format_Grow, 1);
    // Particle 0 is the one created above. The position is written first, as two floats in pixels,
    // and the buffer starts at 0 bytes and has to grow to take them.
    EXPECT_EQ(Number("physics_particle_get_data_particle", {Real(0), Real(handle), Real(2 | 16)}), -1);
    IBuffer* buffer = GetIBuffer(handle);
    float xy[2];
    // Copied out rather than read through a cast pointer, since the buffer was allocated with an
    // alignment of 1.
    std::memcpy(xy, buffer->GetData(), sizeof xy);
    EXPECT_FLOAT_EQ(xy[0], 100);
    EXPECT_FLOAT_EQ(xy[1], 50);
    Call("buffer_delete", {Real(handle)});
    EXPECT_EQ(Error("physics_particle_draw", {Real(1), Real(0), Real(999), Real(0)}), "")
        << "no sprite: nothing";
    Call("physics_particle_set_radius", {Real(20)});
    EXPECT_FLOAT_EQ(world->Particles().m_radius, 20 * kScale);
    EXPECT_FLOAT_EQ(Number("physics_particle_get_radius"), 20);
}

// Feeds outlines to the delete row as flat lists of x and y, and counts the particles each one
// marks.
TEST_F(PhysicsRows, PolygonRegionsTakePairsFromAList)
{
    EXPECT_EQ(Error("physics_particle_delete_region_poly", {Real(4321)}),
              "Data structure with index does not exist.");
    // Particles along x at 10-pixel steps.
    for (int32_t i = 0; i < 20; ++i)
        world->CreateParticle(0, float(i * 10), 5, 0, 0, 0, 1, 0);
    struct Case
    {
        // In the first case the triangle's sides at y 5 are at x -1.25 and 21.25, so the particles
        // at 0, 10 and 20 are inside and the one at 30 is not.
        std::vector<double> values;
        int32_t destroyed;
    } cases[] = {
        // Seven values: three points, the seventh left out; the triangle holds x 0 to 20.
        {{-5, 0, 25, 0, 10, 20, 999}, 3},
        // Twenty values, ten points: the first eight make the outline (x 30 to 60); the last two
        // would have stretched it to x 190.
        {{25, 0, 40, 0, 55, 0, 65, 0, 65, 10, 55, 10, 40, 10, 25, 10, 190, 0, 190, 10}, 4},
    };
    for (const Case& c : cases)
    {
        const int32_t list = int32_t(Number("ds_list_create"));
        for (double v : c.values)
            Call("ds_list_add", {Real(list), Real(v)});
        // Deleting only sets a flag until the world steps, and no step happens here. The marks of
        // the first case therefore still stand in the second, and the difference is what counts.
        const int32_t before =
            int32_t(std::count_if(world->Particles().m_flags.begin(), world->Particles().m_flags.end(),
                                  [](uint32_t f) { return (f & kParticleZombie) != 0; }));
        Call("physics_particle_delete_region_poly", {Real(list)});
        const int32_t after =
            int32_t(std::count_if(world->Particles().m_flags.begin(), world->Particles().m_flags.end(),
                                  [](uint32_t f) { return (f & kParticleZombie) != 0; }));
        EXPECT_EQ(after - before, c.destroyed) << c.values.size() << " values";
        Call("ds_list_destroy", {Real(list)});
    }
}
} // namespace
