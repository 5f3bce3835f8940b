// The phy_ built-in variables, read and written through the access path by name: body state in
// pixels, steps and degrees, the checks of the setters and their messages, and what reads
// undefined without a body or a world, and the debugger's instance block read from the body.
// The contact rows during events are in GameTest.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_Inspect.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/BuiltIn/BuiltInWorld.h"
#include "PhysicsTestWorld.h"

namespace
{
// The rows that need a body: all but the four contact rows and their count.
std::vector<const char*> BodyRows()
{
    std::vector<const char*> rows;
    for (int32_t i = 0; i < g_PhysicsVariables.count; ++i)
    {
        const std::string name = g_PhysicsVariables.rows[i].name;
        if (name.starts_with("phy_col")) continue;
        // The table's own pointer is stored, since the local string is destroyed at the end of
        // each pass and a pointer into it would dangle.
        rows.push_back(g_PhysicsVariables.rows[i].name);
    }
    return rows;
}

// The messages are compared whole, so the type loaded in SetUp has to be called oThing.
const std::string kNoBody =
    "Can not set the physics property for object \"oThing\", as physics have not been "
    "enabled for this object.";
const std::string kNoWorld = "Can not set any physics properties as physics has not been in this room.";

class PhysicsVariableTest : public PhysicsTestWorld
{
protected:
    void SetUp() override
    {
        PhysicsTestWorld::SetUp();
        INITIALIZE_Variable_BuiltIn();
        Objects({Obj("oThing")});
        // Without gravity a body keeps exactly the velocity a test gives it. The room speed of 60
        // is what turns pixels a second into pixels a step.
        world->SetGravity(0, 0);
        Run_Room->m_speed = 60;
    }
    // The variable tables are taken down before the base tears down the world and the objects, the
    // reverse of SetUp.
    void TearDown() override
    {
        FINALIZE_Variable_Main();
        g_nStartGlobalVariables = 0;
        PhysicsTestWorld::TearDown();
    }

    ScopedOverride<bool> m_layout{g_isTarn, false}; // the game speed is the room's
};

TEST_F(PhysicsVariableTest, WithoutABodyOnlyTheContactRowsAnswer)
{
    CInstance* bare = Place(0, 10, 10);
    const std::vector<const char*> rows = BodyRows();
    // Pins the size of the table: a new row that needs a body must be counted here, and the loop
    // below then covers it without further change.
    ASSERT_EQ(rows.size(), 23u);
    for (const char* row : rows)
        EXPECT_EQ(KindOf(bare, row), VALUE_UNDEFINED) << row;
    EXPECT_EQ(GetReal(bare, "phy_collision_points"), 0);
    for (const char* row : {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"})
        EXPECT_EQ(KindOf(bare, row, 0), VALUE_UNSET)
            << row << ": no collision runs, the result stays as handed";

    // The world is only hidden from the room, not destroyed, and the override puts it back at the
    // end of the test, before TearDown runs. Without a world even the contact rows read undefined.
    ScopedOverride<CPhysicsWorld*> noWorld{Run_Room->m_pPhysicsWorld, nullptr};
    for (const char* row : {"phy_collision_points", "phy_collision_x", "phy_col_normal_y"})
        EXPECT_EQ(KindOf(bare, row, 0), VALUE_UNDEFINED) << row;
}

TEST_F(PhysicsVariableTest, SettersCheckTheRoomTheWorldAndTheBodyInOrder)
{
    CInstance* bare = Place(0, 10, 10);
    CInstance* box = Box(0, 100, 100, 8, 8, 1);
    EXPECT_EQ(Raised([&] { Set(bare, "phy_rotation", 0); }), kNoBody);
    EXPECT_EQ(Raised([&] { Set(bare, "phy_position_x", 10); }), kNoBody);
    {
        // The box has a body, so its error can only come from the missing world. The rotation
        // setter never asks for the world and reports the missing body instead.
        ScopedOverride<CPhysicsWorld*> noWorld{Run_Room->m_pPhysicsWorld, nullptr};
        EXPECT_EQ(Raised([&] { Set(box, "phy_position_x", 10); }), kNoWorld);
        EXPECT_EQ(Raised([&] { Set(bare, "phy_rotation", 10); }), kNoBody) << "needs only the body";
    }
    {
        // The position and velocity setters look for the room first and return quietly without
        // one; the bullet setter goes straight to the body and still raises.
        ScopedOverride<CRoom*> noRoom{Run_Room, nullptr};
        EXPECT_EQ(Raised([&] { Set(bare, "phy_linear_velocity_y", 10); }), "") << "no room: nothing done";
        EXPECT_EQ(Raised([&] { Set(bare, "phy_bullet", 1); }), kNoBody);
    }
    EXPECT_NEAR(BodyX(box), 100, 1e-3) << "nothing moved";
    // The mass can be read but has no setter, so writing raises even for an instance with a body.
    EXPECT_EQ(Raised([&] { Set(box, "phy_mass", 3); }), "unable to set built in variable phy_mass\n");
}

TEST_F(PhysicsVariableTest, ValuesAreInPixelsStepsAndDegrees)
{
    CInstance* box = Box(0, 100, 50, 8, 8, 1); // 1.6 m square of density 1
    CPhysicsObject* body = box->m_pPhysicsObject;
    // Metres a second. Divided by 0.1 metres a pixel, 6 becomes 60 pixels a second, and divided by
    // 60 steps a second, 1 pixel a step. The same path takes -3 to -30 and -0.5, and the speed is
    // the length of (1, -0.5).
    body->SetLinearVelocity(6, -3);
    EXPECT_NEAR(GetReal(box, "phy_linear_velocity_x"), 60, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_linear_velocity_y"), -30, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_speed_x"), 1, 1e-5);
    EXPECT_NEAR(GetReal(box, "phy_speed_y"), -0.5, 1e-5);
    EXPECT_NEAR(GetReal(box, "phy_speed"), std::sqrt(1.25), 1e-5);
    EXPECT_NEAR(GetReal(box, "phy_position_x"), 100, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_com_y"), 50, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_mass"), 1.6 * 1.6, 1e-4);
    // A solid rectangle's inertia is mass * (width² + height²) / 12, here 2.56 * 5.12 / 12, about
    // 1.09.
    EXPECT_NEAR(GetReal(box, "phy_inertia"), 1.6 * 1.6 * (1.6 * 1.6 * 2) / 12, 1e-4);
    EXPECT_EQ(GetReal(box, "phy_dynamic"), 1);
    EXPECT_EQ(GetReal(box, "phy_kinematic"), 0);
    EXPECT_EQ(GetReal(box, "phy_active"), 1);

    Set(box, "phy_speed_x", 2);
    float vx = 0, vy = 0;
    body->GetLinearVelocity(vx, vy);
    EXPECT_NEAR(vx, 12, 1e-4) << "2 pixels a step at 0.1 m a pixel and 60 steps a second";
    EXPECT_EQ(vy, -3) << "the other coordinate is kept";
    Set(box, "phy_linear_velocity_y", 40);
    body->GetLinearVelocity(vx, vy);
    EXPECT_NEAR(vy, 4, 1e-5);
    // Writing one coordinate moves the body along that axis only, so x has to stay at 100.
    Set(box, "phy_position_y", 70);
    EXPECT_NEAR(BodyY(box), 70, 1e-3);
    EXPECT_NEAR(BodyX(box), 100, 1e-3);

    // Degrees become radians with the sign kept, unlike the angle of a particle group, which is
    // stored negated.
    Set(box, "phy_rotation", 90);
    EXPECT_NEAR(body->GetAngle(), 1.5707964, 1e-6);
    EXPECT_NEAR(GetReal(box, "phy_rotation"), 90, 1e-4);
    Set(box, "phy_angular_velocity", -45);
    EXPECT_NEAR(GetReal(box, "phy_angular_velocity"), -45, 1e-4);
    // The damping values pass through without a unit change, so they are compared exactly.
    Set(box, "phy_linear_damping", 0.25);
    Set(box, "phy_angular_damping", 2);
    EXPECT_EQ(GetReal(box, "phy_linear_damping"), 0.25);
    EXPECT_EQ(GetReal(box, "phy_angular_damping"), 2);
}

TEST_F(PhysicsVariableTest, FlagsSetAboveOneHalf)
{
    CInstance* box = Box(0, 100, 50, 8, 8, 1);
    // A new body is already active, so for phy_active the 0.5 really switches it off and the 0.6
    // switches it on again.
    for (const char* row : {"phy_bullet", "phy_fixed_rotation", "phy_active"})
    {
        SCOPED_TRACE(row);
        Set(box, row, 0.5);
        EXPECT_EQ(GetReal(box, row), 0) << "0.5 clears: the test is strictly above";
        Set(box, row, 0.6);
        EXPECT_EQ(GetReal(box, row), 1);
    }
}

TEST_F(PhysicsVariableTest, StaticBodiesSleepAndThePreviousPositionFollowsTheStep)
{
    CInstance* floor = Box(0, 100, 200, 50, 8, 0);
    EXPECT_EQ(GetReal(floor, "phy_dynamic"), 0);
    EXPECT_EQ(GetReal(floor, "phy_sleeping"), 1) << "a static body is never awake";

    CInstance* box = Box(0, 100, 50, 8, 8, 1);
    EXPECT_EQ(GetReal(box, "phy_sleeping"), 0);
    // One step of 1/60 second at 6 metres a second moves the body 0.1 metres, which is 1 pixel:
    // from 100 to 101, while the previous position keeps the 100.
    box->m_pPhysicsObject->SetLinearVelocity(6, 0);
    world->Update(60, false);
    EXPECT_NEAR(GetReal(box, "phy_position_xprevious"), 100, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_position_x"), 101, 1e-3);
    EXPECT_NEAR(GetReal(box, "phy_position_yprevious"), 50, 1e-3);
}

// The debugger's instance block reads fields 57-74 from the body (without one they are zeros:
// tests/Files/Debug/InspectTest.cpp).
TEST_F(PhysicsVariableTest, TheDebuggersInstanceBlockReadsTheBody)
{
    // Mass 2 kg whose centre lies 1 m right of the body's origin, inertia 3 about the origin (1
    // about the centre); the body turned 30 degrees.
    CInstance* box = Box(0, 100, 50, 8, 8, 1);
    CPhysicsObject* body = box->m_pPhysicsObject;
    ASSERT_NE(body, nullptr);
    body->SetMass(2, 1, 0, 3);
    body->SetRotation(30);
    body->SetLinearVelocity(6, -3);
    body->SetAngularVelocity(90);
    body->SetBullet(true);
    DebugWriter out;
    VM::WriteInstanceBuiltInVariables(out, box);
    // Fields are numbered from 1 and are 4 bytes each, so field 57 starts at byte 224. This reads
    // the raw word; the lambda after it reads the same bytes as a float.
    auto field = [&](int number)
    {
        uint32_t word;
        std::memcpy(&word, out.bytes.data() + size_t(number - 1) * 4, 4);
        return word;
    };
    auto real = [&](int number)
    {
        float value;
        std::memcpy(&value, out.bytes.data() + size_t(number - 1) * 4, 4);
        return value;
    };
    // Velocity appears in two units: pixels a second in fields 60 and 61, pixels a step in 62 and
    // 63. Fields 68 and 69 are the centre of mass, 10 pixels from the origin and turned by 30
    // degrees: x is 100 + 10 * cos 30, about 108.66, and y is 50 + 10 * sin 30 = 55.
    const struct
    {
        int number;
        float value;
    } reals[] = {
        {59, 90},
        {60, 60},
        {61, -30},
        {62, 1},
        {63, -0.5f},
        {64, 100},
        {65, 50},
        {66, 30},
        {68, 100 + 10 * std::cos(0.5235988f)},
        {69, 55},
        {73, 2},
        {72, 1 + 2 * 1.0f}, // about the origin: about the centre, and the mass 1 m off it
    };
    for (const auto& r : reals)
        EXPECT_NEAR(real(r.number), r.value, 1e-3) << "field " << r.number;
    // These fields hold whole integers of 0 or 1, so they are compared as words; read as floats, a
    // 1 would be a tiny number that the tolerance could not tell from 0.
    const struct
    {
        int number;
        uint32_t value;
    } flags[] = {{57, 1}, {58, 0}, {67, 1}, {70, 1}, {71, 0}, {74, 0}};
    for (const auto& f : flags)
        EXPECT_EQ(field(f.number), f.value) << "field " << f.number;
}
} // namespace
