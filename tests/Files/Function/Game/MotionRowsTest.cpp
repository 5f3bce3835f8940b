// The motion rows on the caller: velocity, random free places on a grid, the snapped test,
// contact moves against a solid wall, wrapping by the room's size alone, and paths that do not
// exist.
#include <cmath>
#include <limits>

#include "Files/Base/Random.h"
#include "Files/Path/Path_Main.h"
#include "support/LinePath.h"
#include "GameWorld.h"

namespace
{
class MotionRows : public GameWorld
{
};
} // namespace

TEST_F(MotionRows, VelocityAndDirectEntries)
{
    CInstance* self = Make(kThing);
    Do("motion_set", {Real(90), Real(4)});
    EXPECT_EQ(self->m_speed, 0) << "no caller, nothing moved";
    CallRow("motion_set", {Real(90), Real(4)}, self);
    EXPECT_NEAR(self->m_hspeed, 0, 1e-5);
    EXPECT_NEAR(self->m_vspeed, -4, 1e-5);
    CallRow("motion_set", {Real(0), Real(0)}, self);
    CallRow("motion_add", {Real(0), Real(2)}, self);
    EXPECT_NEAR(self->m_hspeed, 2, 1e-5);
    CallRow("move_towards_point", {Real(0), Real(30), Real(3)}, self);
    EXPECT_NEAR(self->m_vspeed, 3, 1e-5);
    QXKSC_motion_set(self, 180, 1);
    EXPECT_NEAR(self->m_hspeed, -1, 1e-5);

    self->SetPosition(37, 50);
    QXKSC_move_snap(self, 16, 16);
    EXPECT_EQ(self->m_x, 32);
    EXPECT_EQ(self->m_y, 48);
    CallRow("move_snap", {Real(10), Real(0)}, self);
    EXPECT_EQ(self->m_x, 30);
}

TEST_F(MotionRows, PlaceSnapped)
{
    CInstance* self = Make(kThing);
    struct Case
    {
        float x, y;
        double h, v;
        double expected;
    };
    const std::vector<Case> cases = {
        {32, 48, 16, 16, 1}, {32.01f, 48, 16, 16, 0}, {32.0005f, 48, 16, 16, 1}, {13, 7, 0, 0, 1},
        {13, 7, -5, 0, 1},   {24, 0, 16, 0, 0},       {-32, -48, 16, 16, 1},
    };
    for (const Case& c : cases)
    {
        self->SetPosition(c.x, c.y);
        EXPECT_EQ(NumWith("place_snapped", {Real(c.h), Real(c.v)}, self), c.expected) << c.x << "," << c.y;
    }
}

// Positions on the grid, the whole box in the room, never on the wall; a box as wide as the
// room keeps its only x. Ranges are taken before the snap values are read.
TEST_F(MotionRows, MoveRandom)
{
    CInstance* self = Make(kThing);
    Make(kWall, 0, 0);
    for (int i = 0; i < 50; ++i)
    {
        CallRow("move_random", {Real(32), Real(32)}, self);
        EXPECT_EQ(std::fmod(self->m_x, 32.0f), 0);
        EXPECT_EQ(std::fmod(self->m_y, 32.0f), 0);
        EXPECT_GE(self->m_x, 0);
        EXPECT_LE(self->m_x + 7, 639);
        EXPECT_FALSE(self->m_x < 16 && self->m_y < 16) << "on the wall";
    }
    self->SetImageScaleX(80); // box 640 wide: x can only be 0
    CallRow("move_random", {Real(0), Real(0)}, self);
    EXPECT_EQ(self->m_x, 0);
    // A snap that raises is read after the ranges: the out-of-date box was brought up to date.
    self->SetImageScaleX(40);
    ASSERT_NE(self->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_NE(ErrorWith("move_random", {Str("h"), Real(1)}, self).find("argument 1"), std::string::npos);
    EXPECT_EQ(self->m_InstFlags & INSTANCE_BBOX_DIRTY, 0u);
}

// move_contact_solid(0, 0) moves right up to the wall; from inside it does not move.
// move_outside leaves the wall; a bounce reverses the motion into it.
TEST_F(MotionRows, ContactOutsideAndBounce)
{
    CInstance* self = Make(kThing, 0, 0);
    Make(kWall, 30, 0);
    CallRow("move_contact_solid", {Real(0), Real(0)}, self);
    EXPECT_EQ(self->m_x, 22);
    self->SetPosition(32, 0);
    CallRow("move_contact_solid", {Real(0), Real(0)}, self);
    EXPECT_EQ(self->m_x, 32);
    CallRow("move_outside_all", {Real(0), Real(100)}, self);
    EXPECT_EQ(self->m_x, 46);
    CallRow("move_contact_all", {Real(180), Real(5)}, self);
    EXPECT_EQ(self->m_x, 46) << "the next step left meets the wall";

    // Heading into the wall: the horizontal speed reverses.
    self->SetPosition(21, 0);
    self->m_xprevious = 21;
    self->SetHspeed(3);
    CallRow("move_bounce_solid", {Bool(0)}, self);
    EXPECT_EQ(self->m_hspeed, -3);
}

// A huge or infinite maximum distance: the move still stops before a far wall, and with nothing on
// the way it ends where a float position stops changing (2^24 to the right), at once rather than
// after two billion tests; a direction that is not a number leaves it not a number after one step.
TEST_F(MotionRows, ContactWithAHugeMaximum)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double direction, maximum;
        float wallX;    // < 0: no wall
        float expected; // NaN: a position that is not a number
    } cases[] = {
        {0, 1e300, 5000, 4992},       {0, std::numeric_limits<double>::infinity(), -1, 16777216},
        {0, 4e9, -1, 16777216},       {0, 3000, -1, 3000},
        {nan, 1e300, -1, float(nan)},
    };
    float y = 0;
    for (const auto& c : cases)
    {
        CInstance* self = Make(kThing, 0, y);
        if (c.wallX >= 0) Make(kWall, c.wallX, y);
        CallRow("move_contact_all", {Real(c.direction), Real(c.maximum)}, self);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(self->m_x)) << self->m_x;
        else
            EXPECT_EQ(self->m_x, c.expected) << c.maximum;
        y += 100; // each case on a row of its own
    }
}
TEST_F(MotionRows, WrapAndPaths)
{
    CInstance* self = Make(kThing);
    struct Case
    {
        float x, y;
        bool h, v;
        float margin;
        float ex, ey;
    };
    const std::vector<Case> cases = {
        {-1, 5, true, false, 0, 639, 5},     {641, 5, true, false, 0, 1, 5},
        {-1, -1, false, true, 0, -1, 479},   {-5, 500, true, true, 10, -5, 0},
        {-11, 491, true, true, 10, 649, -9}, {320, 240, true, true, 0, 320, 240},
    };
    for (const Case& c : cases)
    {
        self->SetPosition(c.x, c.y);
        CallRow("move_wrap", {Bool(c.h), Bool(c.v), Real(c.margin)}, self);
        EXPECT_EQ(self->m_x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(self->m_y, c.ey) << c.x << "," << c.y;
    }

    CallRow("path_start", {Real(3), Real(2), Real(0), Bool(1)}, self);
    EXPECT_LT(self->PathAndTimeline()->m_pathIndex, 0) << "no such path";

    // A path from (100, 50) to (200, 50): absolute puts the instance at its start, relative
    // keeps it where it is; speed and end action come from their own arguments.
    const int32_t path = AddLinePath(100, 50, 200, 50);
    self->SetPosition(10, 20);
    CallRow("path_start", {Real(path), Real(2), Real(3), Bool(1)}, self);
    const CInstancePathAndTimeline* record = self->PathAndTimeline();
    EXPECT_EQ(record->m_pathIndex, path);
    EXPECT_EQ(record->m_pathSpeed, 2);
    EXPECT_EQ(record->m_pathEndAction, PATH_END_REVERSE);
    EXPECT_EQ(self->m_x, 100);
    EXPECT_EQ(self->m_y, 50);
    self->SetPosition(10, 20);
    CallRow("path_start", {Real(path), Real(1), Real(0), Bool(0)}, self);
    EXPECT_EQ(self->m_x, 10) << "relative";
    CallRow("path_end", {}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_pathIndex, -1);
    Path_Init();
}
