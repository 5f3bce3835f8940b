// The movement actions on the caller, each with the relative flag off and on; the nine-way pad
// of action_move on a seeded generator; random places blocked everywhere and in a room one box
// wide; paths on a test path.
#include <cmath>
#include <functional>

#include "Files/Base/Random.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Path/Path_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Game/GameWorld.h"
#include "support/LinePath.h"

namespace
{
class MovementRows : public GameWorld
{
protected:
    void TearDown() override
    {
        Argument_Relative = 0;
        GameWorld::TearDown();
    }

    // An 8-pixel thing at (100, 50) that started at (4, 6), moving right at 4, with gravity 1
    // at 270 and friction 0.5.
    CInstance* Mover()
    {
        CInstance* self = Make(kThing, 4, 6);
        self->SetPosition(100, 50);
        self->SetHspeed(4);
        self->m_gravity = 1;
        self->m_gravitydir = 270;
        self->m_friction = 0.5f;
        return self;
    }

    // Calls the row on `self` with the flag as given; the flag itself is left as it was.
    static std::string Run(const char* name, const std::vector<TestValue>& args, CInstance* self,
                           bool relative)
    {
        Argument_Relative = relative ? 1 : 0;
        const std::string error = CallRow(name, args, self).error;
        EXPECT_EQ(Argument_Relative, relative ? 1 : 0) << name << " changed the flag";
        Argument_Relative = 0;
        return error;
    }
};

constexpr float kEps = 1e-4f;
} // namespace

TEST_F(MovementRows, EachActionWithTheFlagOffAndOn)
{
    struct Case
    {
        const char* name;
        std::vector<TestValue> args;
        // Checks the mover after the call with the flag off (false) or on (true).
        std::function<void(CInstance*, bool)> check;
    };
    const std::vector<Case> cases = {
        {"action_set_hspeed", {Real(3)}, [](CInstance* s, bool r) { EXPECT_EQ(s->m_hspeed, r ? 7 : 3); }},
        {"action_set_vspeed",
         {Real(-3)},
         [](CInstance* s, bool)
         {
             EXPECT_EQ(s->m_vspeed, -3);
             EXPECT_NEAR(s->m_speed, 5, kEps);
         }},
        {"action_set_motion",
         {Real(90), Real(4)},
         [](CInstance* s, bool r)
         {
             // Relative adds the vector: right at 4 plus up at 4.
             EXPECT_NEAR(s->m_hspeed, r ? 4 : 0, kEps);
             EXPECT_NEAR(s->m_vspeed, -4, kEps);
             EXPECT_NEAR(s->m_speed, r ? 5.65685f : 4, kEps);
         }},
        {"action_set_gravity",
         {Real(270), Real(0.5)},
         [](CInstance* s, bool r)
         {
             EXPECT_EQ(s->m_gravitydir, r ? 540 : 270) << "not wrapped";
             EXPECT_EQ(s->m_gravity, r ? 1.5f : 0.5f);
         }},
        {"action_set_friction",
         {Real(0.25)},
         [](CInstance* s, bool r) { EXPECT_EQ(s->m_friction, r ? 0.75f : 0.25f); }},
        {"action_move_point",
         {Real(100), Real(20), Real(3)},
         [](CInstance* s, bool r)
         {
             // Off: straight up to (100, 20); on: to (200, 70).
             EXPECT_NEAR(s->m_speed, 3, kEps);
             EXPECT_NEAR(s->m_hspeed, r ? 3 * 100 / std::hypot(100.0f, 20.0f) : 0, kEps);
         }},
        {"action_move_to",
         {Real(10), Real(20)},
         [](CInstance* s, bool r)
         {
             EXPECT_EQ(s->m_x, r ? 110 : 10);
             EXPECT_EQ(s->m_y, r ? 70 : 20);
         }},
        {"action_move_start",
         {},
         [](CInstance* s, bool)
         {
             EXPECT_EQ(s->m_x, 4);
             EXPECT_EQ(s->m_y, 6);
         }},
        {"action_snap",
         {Real(32), Real(0)},
         [](CInstance* s, bool)
         {
             EXPECT_EQ(s->m_x, 96);
             EXPECT_EQ(s->m_y, 50);
         }},
        {"action_reverse_xdir", {}, [](CInstance* s, bool) { EXPECT_EQ(s->m_hspeed, -4); }},
        {"action_reverse_ydir",
         {},
         [](CInstance* s, bool)
         {
             EXPECT_EQ(s->m_hspeed, 4);
             EXPECT_EQ(s->m_vspeed, 0);
         }},
        {"action_path_speed",
         {Real(2)},
         [](CInstance* s, bool r) { EXPECT_EQ(s->PathAndTimeline()->m_pathSpeed, r ? 4 : 2); }},
        {"action_path_position",
         {Real(0.25)},
         [](CInstance* s, bool r) { EXPECT_EQ(s->PathAndTimeline()->m_pathPosition, r ? 0.5f : 0.25f); }},
    };
    for (const Case& c : cases)
        for (bool relative : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (relative ? " relative" : ""));
            CInstance* self = Mover();
            // Path state for the relative path rows: speed 2, position 0.25.
            if (std::string(c.name).rfind("action_path", 0) == 0)
            {
                self->PathAndTimeline()->m_pathSpeed = 2;
                self->SetPathPosition(0.25f);
            }
            EXPECT_EQ(Run(c.name, c.args, self, relative), "");
            c.check(self, relative);
            EXPECT_EQ(Run(c.name, c.args, nullptr, relative), "") << "a null self does nothing";
            Command_Destroy(self);
        }
}

// The flag is the truth value of the argument; only action_set_relative changes it.
TEST_F(MovementRows, SetRelative)
{
    for (const auto& [value, flag] : std::vector<std::pair<TestValue, int>>{
             {Real(1), 1}, {Real(0.7), 1}, {Real(0.4), 0}, {Real(0), 0}, {Str("x"), -1}})
    {
        Argument_Relative = 0;
        const RowCalled called = CallRow("action_set_relative", {value});
        if (flag < 0)
            EXPECT_NE(called.error, "");
        else
            EXPECT_EQ(Argument_Relative, flag);
        EXPECT_TRUE(called.error != "" || IsUndefined(called)) << "no result";
    }
    QXKSC_action_set_relative(true);
    EXPECT_EQ(Argument_Relative, 1);
    QXKSC_action_set_relative(false);
    EXPECT_EQ(Argument_Relative, 0);
}

TEST_F(MovementRows, MoveThroughThePad)
{
    CInstance* self = Mover();
    InitRandom(7);
    struct Case
    {
        const char* directions;
        float speed;
        bool relative;
        float expectSpeed, expectDirection;
    };
    const std::vector<Case> cases = {
        {"000000000", 5, false, 4, 0},   // no '1': nothing, not even the speed
        {"000010000", 5, false, 0, 0},   // the stop position
        {"100000000", 3, false, 3, 225}, // bottom left
        {"100000000", 3, true, 6, 225},  // relative speed: 3 + 3
        {"000000010", 2, false, 2, 90},  // top middle
        {"000001000", 2, false, 2, 0},   // right
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.directions);
        EXPECT_EQ(Run("action_move", {Str(c.directions), Real(c.speed)}, self, c.relative), "");
        EXPECT_NEAR(self->m_speed, c.expectSpeed, kEps);
        EXPECT_NEAR(self->m_direction, c.expectDirection, kEps);
    }
    // Two choices: both come up over a few draws, nothing else does.
    std::set<float> seen;
    for (int i = 0; i < 40; ++i)
    {
        QXKSC_action_move(self, "001000100", 1);
        seen.insert(self->m_direction);
    }
    EXPECT_EQ(seen, (std::set<float>{315, 135}));

    self->SetSpeed(2);
    for (const char* bad : {"10000000", "1000000000", ""})
        EXPECT_EQ(Run("action_move", {Str(bad), Real(5)}, self, false), "Wrong argument to action_move().")
            << bad;
    EXPECT_NE(Run("action_move", {}, self, false), "") << "a missing text is a reader error";
    EXPECT_EQ(self->m_speed, 2);
}

// Grids, blocked rooms and a room exactly one box wide (a zero-width range takes its lower bound).
TEST_F(MovementRows, MoveRandom)
{
    CInstance* self = Make(kThing, 3, 5);
    InitRandom(11);
    for (int i = 0; i < 20; ++i)
    {
        CallRow("action_move_random", {Real(32), Real(0)}, self);
        EXPECT_EQ(std::fmod(self->m_x, 32.0f), 0);
        EXPECT_EQ(self->m_y, std::floor(self->m_y));
        EXPECT_LE(self->m_x + 7, 639);
        EXPECT_LE(self->m_y + 7, 479);
    }

    // Blocked everywhere: a solid wall covering the room; 99 tries then the instance stays.
    CInstance* wall = Make(kWall, 0, 0);
    wall->SetImageScaleX(41);
    wall->SetImageScaleY(31);
    self->SetPosition(3, 5);
    CallRow("action_move_random", {Real(0), Real(0)}, self);
    EXPECT_EQ(self->m_x, 3);
    EXPECT_EQ(self->m_y, 5);
    Command_Destroy(wall);
    Run_Room->m_width = 8; // one box wide: x can only be 0
    CallRow("action_move_random", {Real(0), Real(0)}, self);
    EXPECT_EQ(self->m_x, 0);
    EXPECT_NE(ErrorWith("action_move_random", {Str("h"), Real(1)}, self), "");
}

TEST_F(MovementRows, WrapContactAndBounce)
{
    CInstance* self = Make(kThing);
    struct Case
    {
        int32_t kind;
        float ex, ey;
    };
    for (const Case& c :
         std::vector<Case>{{0, 645, -2}, {1, -3, 486}, {2, 645, 486}, {3, -3, -2}, {-1, -3, -2}})
    {
        self->SetPosition(-3, -2);
        self->SetHspeed(-1);
        self->SetVspeed(-1);
        CallRow("action_wrap", {Real(c.kind)}, self);
        EXPECT_EQ(self->m_x, c.ex) << c.kind;
        EXPECT_EQ(self->m_y, c.ey) << c.kind;
    }

    // (Command_Wrap moves by the room size plus the sprite's.) A wall at (100, 0): moving right from x = 50
    // stops touching it (against solid or all); a thing in the way stops only the move against all.
    self->SetSpeed(0);
    Make(kWall, 100, 0);
    self->SetPosition(50, 0);
    CallRow("action_move_contact", {Real(0), Real(200), Bool(0)}, self);
    EXPECT_EQ(self->m_x, 92);
    Make(kGhost, 0, 0);
    CInstance* thing = Make(kThing, 70, 0);
    self->SetPosition(50, 0);
    CallRow("action_move_contact", {Real(0), Real(200), Real(0.2)}, self);
    EXPECT_EQ(self->m_x, 92) << "0.2 is false: solid only";
    self->SetPosition(50, 0);
    CallRow("action_move_contact", {Real(0), Real(200), Real(0.7)}, self);
    EXPECT_EQ(self->m_x, 62) << "against all";
    Command_Destroy(thing);

    self->SetPosition(92, 0);
    self->m_xprevious = 92;
    self->SetHspeed(3);
    CallRow("action_bounce", {Bool(0), Bool(0)}, self);
    EXPECT_EQ(self->m_hspeed, -3);
}

// Paths on a line from (100, 50) to (200, 50).
TEST_F(MovementRows, Paths)
{
    CInstance* self = Make(kThing, 10, 20);
    const int32_t path = AddLinePath(100, 50, 200, 50);

    CallRow("action_path", {Real(path), Real(2), Real(0), Real(0)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_pathIndex, path);
    EXPECT_EQ(self->m_x, 10) << "relative start: stays";
    CallRow("action_path", {Real(path), Real(2), Real(0), Real(1)}, self);
    EXPECT_EQ(self->m_x, 100) << "absolute: the first point";
    EXPECT_EQ(self->m_y, 50);
    QXKSC_action_path(self, path, -2, 0, true);
    EXPECT_EQ(self->m_x, 200) << "backwards: the last point";
    EXPECT_EQ(self->PathAndTimeline()->m_pathPosition, 1);
    CallRow("action_path_end", {}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_pathIndex, -1);
    CallRow("action_path", {Real(path + 1), Real(2), Real(0), Real(1)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_pathIndex, -1) << "no such path";

    CallRow("action_path_position", {Real(1.5)}, self);
    EXPECT_EQ(self->PathAndTimeline()->m_pathPosition, 1) << "clamped";
    CInstance* fresh = Make(kThing);
    EXPECT_EQ(Run("action_path_position", {Real(0.25)}, fresh, true), "");
    EXPECT_EQ(fresh->PathAndTimeline()->m_pathPosition, 0.25f) << "no record reads 0";
    Path_Init();
}

// The step actions: one planner step towards the goal (moved by the instance's position when
// relative), the answer dropped. "Stop at all" (a truth value) and "avoid all" (an integer above
// 0) make a thing that is not solid block the way.
TEST_F(MovementRows, StepActions)
{
    Make(kThing, 112, 50); // not solid: 112 .. 119 x 50 .. 57
    struct Case
    {
        const char* name;
        std::vector<TestValue> args;
        bool relative;
        float ex, ey;
    } const cases[] = {
        {"action_linear_step", {Real(100), Real(0), Real(4), Bool(false)}, false, 100, 46},
        {"action_linear_step", {Real(10), Real(0), Real(4), Bool(false)}, true, 104, 50},
        {"action_linear_step", {Real(10), Real(0), Real(8), Bool(false)}, true, 108, 50},
        {"action_linear_step", {Real(10), Real(0), Real(8), Bool(true)}, true, 100, 50},
        {"action_potential_step", {Real(200), Real(50), Real(4), Real(0)}, false, 104, 50},
        {"action_potential_step", {Real(30), Real(0), Real(8), Real(0)}, true, 108, 50},
        {"action_potential_step", {Real(30), Real(0), Real(8), Real(1)}, true, 100, 50},
        {"action_potential_step", {Real(30), Real(0), Real(8), Real(-1)}, true, 108, 50},
    };
    for (const Case& c : cases)
    {
        CInstance* self = Mover();
        RowCalled called;
        Argument_Relative = c.relative ? 1 : 0;
        called = CallRow(c.name, c.args, self);
        Argument_Relative = 0;
        EXPECT_TRUE(IsUndefined(called)) << c.name << ": the answer is not handed back";
        EXPECT_EQ(self->m_x, c.ex) << c.name << " " << c.ex;
        EXPECT_EQ(self->m_y, c.ey) << c.name << " " << c.ey;
        DoDestroy(self, false);
    }
    CInstance* self = Mover();
    Argument_Relative = 1;
    QXKSC_action_linear_step(self, 0, 10, 2, true);
    Argument_Relative = 0;
    EXPECT_EQ(self->m_y, 52);
}
