// The motion-planning rows in a room with solid walls: linear and potential steps and the paths
// built from them (goals reached, blocked, out of reach, too long), the settings, and the grid
// rows with instances of precise and plain sprites, bad handles and the copy into a ds_grid.
#include <string>
#include <vector>

#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Potential.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "GameWorld.h"
#include "support/ScopedOverride.h"

namespace
{
class PlanningRows : public GameWorld
{
protected:
    void TearDown() override
    {
        Motion_Potential_Settings(30, 10, 3, true);
        FINALIZE_Motion_Grid();
        Path_Init();
        GameWorld::TearDown();
    }

    // A thing (8 × 8) at (x, y) facing 45 degrees.
    static CInstance* Walker(float x, float y)
    {
        CInstance* self = Make(kThing, x, y);
        self->SetDirection(45);
        return self;
    }

    // Does the thing at its place overlap a wall?
    static bool InAWall(CInstance* self) { return !Command_IsFree(self, self->m_x, self->m_y); }
};

constexpr double kAllObjects = -3;
} // namespace

// One linear step: the goal within the step is reached even when blocked; a blocked step does not
// move; check all stops at any instance, otherwise only solid ones; the object form only at that
// object's instances.
TEST_F(PlanningRows, LinearSteps)
{
    Make(kWall, 40, 40);    // solid, 40 .. 55
    Make(kThing, 200, 200); // not solid, 200 .. 207
    struct Case
    {
        const char* what;
        float x, y;
        const char* row;
        std::vector<double> args;
        double answer;
        float ex, ey, direction;
    } const cases[] = {
        {"own position", 50, 50, "mp_linear_step", {50, 50, 5, 1}, 1, 50, 50, 45},
        {"within the step: onto the goal", 0, 0, "mp_linear_step", {3, 4, 5, 1}, 1, 3, 4, 360 - 53.130102f},
        {"blocked goal within the step: true, not moved",
         25,
         25,
         "mp_linear_step",
         {35, 36, 15, 0},
         1,
         25,
         25,
         45},
        {"a step towards a far goal", 100, 100, "mp_linear_step", {100, 50, 10, 0}, 0, 100, 90, 90},
        {"blocked by a solid wall", 30, 44, "mp_linear_step", {100, 44, 4, 0}, 0, 30, 44, 45},
        {"not solid: passes without check all", 190, 200, "mp_linear_step", {250, 200, 8, 0}, 0, 198, 200, 0},
        {"not solid: blocks with check all", 190, 200, "mp_linear_step", {250, 200, 8, 1}, 0, 190, 200, 45},
        {"object form: the thing blocks",
         190,
         200,
         "mp_linear_step_object",
         {250, 200, 8, kThing},
         0,
         190,
         200,
         45},
        {"object form: walls do not",
         190,
         200,
         "mp_linear_step_object",
         {250, 200, 8, kWall},
         0,
         198,
         200,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* self = Walker(c.x, c.y);
        std::vector<TestValue> args;
        for (double value : c.args)
            args.push_back(Real(value));
        EXPECT_EQ(NumWith(c.row, args, self), c.answer);
        EXPECT_EQ(self->m_x, c.ex);
        EXPECT_EQ(self->m_y, c.ey);
        EXPECT_NEAR(self->m_direction, c.direction, 1e-3);
        DoDestroy(self, false);
    }
}

// Potential steps turn around a wall that stops the straight line; the linear path to the same
// goal fails for want of progress, the potential path finds it, and a factor that allows no
// detour fails. Either way the builder leaves the instance where and as it was.
TEST_F(PlanningRows, StepsAndPathsAroundAWall)
{
    Make(kWall, 140, 92); // 140 .. 155 x 92 .. 107, across the line y = 100
    CInstance* self = Walker(100, 96);
    int32_t steps = 0;
    while (NumWith("mp_potential_step", {Real(220), Real(96), Real(4), Bool(false)}, self) == 0 &&
           steps < 200)
    {
        ASSERT_FALSE(InAWall(self)) << steps;
        ++steps;
    }
    EXPECT_LT(steps, 60) << "around the wall";
    EXPECT_EQ(self->m_x, 220);
    EXPECT_EQ(self->m_y, 96);

    self->SetPosition(100, 96);
    self->SetDirection(45);
    const int32_t path = Path_Add();
    struct Case
    {
        const char* row;
        std::vector<double> args;
        double answer;
    } const cases[] = {
        {"mp_linear_path", {double(path), 220, 96, 4, 0}, 0},
        {"mp_linear_path", {double(path), 100, 20, 4, 0}, 1},
        {"mp_linear_path_object", {double(path), 220, 96, 4, kGhost}, 1},
        {"mp_potential_path", {double(path), 220, 96, 4, 1, 0}, 0},
        {"mp_potential_path", {double(path), 220, 96, 4, 3, 0}, 1},
        {"mp_potential_path_object", {double(path), 220, 96, 4, 3, kWall}, 1},
        {"mp_linear_path", {double(path), 220, 96, 0, 0}, 0},
        {"mp_potential_path", {double(path), 220, 96, 4, 0.5, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.row) + " to " + std::to_string(c.args[1]) + ", " +
                     std::to_string(c.args[2]));
        Path_Data(path)->AddPoint(-9, -9, 1);
        std::vector<TestValue> args;
        for (double value : c.args)
            args.push_back(Real(value));
        EXPECT_EQ(NumWith(c.row, args, self), c.answer);
        EXPECT_EQ(self->m_x, 100);
        EXPECT_EQ(self->m_y, 96);
        EXPECT_EQ(self->m_direction, 45);
        const CPath* planned = Path_Data(path);
        if (c.answer == 0) continue;
        EXPECT_FALSE(planned->GetClosed());
        EXPECT_EQ(planned->GetKind(), 0);
        EXPECT_EQ(planned->GetPoint(0).x, 100);
        EXPECT_EQ(planned->GetPoint(planned->GetCount() - 1).x, c.args[1]);
        EXPECT_EQ(planned->GetPoint(planned->GetCount() - 1).y, c.args[2]);
        EXPECT_EQ(planned->GetPoint(1).speed, 100);
    }
    EXPECT_EQ(ErrorWith("mp_linear_path", {Real(9), Real(0), Real(0), Real(4), Bool(false)}, self),
              "Trying to assign to a non-existing path.");
    EXPECT_EQ(ErrorWith("mp_potential_path_object",
                        {Real(9), Real(0), Real(0), Real(4), Real(2), Real(kWall)}, self),
              "Trying to assign to a non-existing path.");
}

// A goal in a closed box: the potential path gives up after steps without progress (the box is too
// small to turn in) or once the path grows longer than the factor allows.
TEST_F(PlanningRows, PotentialPathsGiveUp)
{
    for (float x : {84.0f, 100.0f, 116.0f})
    {
        Make(kWall, x, 84);
        Make(kWall, x, 116);
    }
    Make(kWall, 84, 100);
    Make(kWall, 116, 100);
    CInstance* self = Walker(104, 104); // in the one free cell, 100 .. 115
    const int32_t path = Path_Add();
    EXPECT_EQ(NumWith("mp_potential_path",
                      {Real(path), Real(300), Real(104), Real(4), Real(1000), Bool(false)}, self),
              0);
    EXPECT_LE(Path_Data(path)->GetCount(), 1 + 101) << "at most 101 steps without progress";
    EXPECT_EQ(self->m_x, 104);

    Motion_Potential_Settings(0, 0, 0, false);
    EXPECT_EQ(Pot_Maxrot, 1);
    EXPECT_EQ(Pot_Step, 1);
    EXPECT_EQ(Pot_Ahead, 1);
    EXPECT_FALSE(Pot_OnSpot);
    Do("mp_potential_settings", {Real(45), Real(15), Real(2), Bool(true)});
    EXPECT_EQ(Pot_Maxrot, 45);
    EXPECT_EQ(Pot_Step, 15);
    EXPECT_EQ(Pot_Ahead, 2);
    EXPECT_TRUE(Pot_OnSpot);
}

// Grid rows: sizes refused, cells outside, paths tested before the grid, and instances marked by
// their boxes or, with a precise sprite, by the pixels they cover.
TEST_F(PlanningRows, GridRows)
{
    EXPECT_EQ(Num("mp_grid_create", {Real(0), Real(0), Real(4), Real(4), Real(0), Real(8)}), -1);
    const double grid = Num("mp_grid_create", {Real(0), Real(0), Real(4), Real(4), Real(8), Real(8)});
    EXPECT_EQ(grid, 0);
    EXPECT_EQ(Num("mp_grid_get_cell", {Real(grid), Real(-1), Real(0)}), -1);
    EXPECT_EQ(Num("mp_grid_get_cell", {Real(grid), Real(0), Real(0)}), 0);
    EXPECT_EQ(ErrorOfRow("mp_grid_path", {Real(7), Real(3), Real(0), Real(0), Real(9), Real(9), Bool(false)}),
              "Trying to assign to a non-existing path.");

    // A lower-left triangle (x <= y) of 32 pixels over the 4 × 4 cells: precisely it covers the
    // cells on and below the diagonal; by its box all of them.
    std::vector<std::string> rows;
    for (size_t r = 0; r < 32; ++r)
        rows.push_back(std::string(r + 1, '#') + std::string(31 - r, '.'));
    const int32_t precise = AddRunTimeSprite({rows});
    const int32_t plain = AddRunTimeSprite({rows});
    Sprite_Data(plain)->m_precise = false;
    CInstance* triangle = Make(kGhost, 0, 0);
    auto forbidden = [&]()
    {
        std::string cells;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i)
                cells += Num("mp_grid_get_cell", {Real(grid), Real(i), Real(j)}) < 0 ? '#' : '.';
        Do("mp_grid_clear_all", {Real(grid)});
        return cells;
    };
    const std::string lower = "#...##..###.####", all(16, '#');
    struct Case
    {
        const char* what;
        int32_t sprite, mask;
        bool precise;
        std::string cells;
    } const cases[] = {
        {"precise", precise, -1, true, lower},
        {"a precise sprite as its own mask", precise, -1, false, lower},
        {"a plain sprite", plain, -1, false, all},
        {"a separate mask", precise, precise, false, all},
        {"a separate mask, precise", precise, precise, true, lower},
    };
    for (const Case& c : cases)
    {
        triangle->SetSpriteIndex(c.sprite);
        triangle->Set_MaskIndex(c.mask);
        Do("mp_grid_add_instances", {Real(grid), Real(kGhost), Bool(c.precise)});
        EXPECT_EQ(forbidden(), c.cells) << c.what;
    }
    Do("mp_grid_add_instances", {Real(grid), Real(-4), Bool(false)});
    EXPECT_EQ(forbidden(), std::string(16, '.')) << "noone";

    Do("mp_grid_add_rectangle", {Real(grid), Real(8), Real(0), Real(15), Real(23)});
    Do("mp_grid_clear_cell", {Real(grid), Real(1), Real(1)});
    Do("mp_grid_add_cell", {Real(grid), Real(3), Real(3)});
    const int32_t path = Path_Add();
    EXPECT_EQ(Num("mp_grid_path", {Real(grid), Real(path), Real(4), Real(4), Real(28), Real(4), Bool(false)}),
              1);
    EXPECT_EQ(Path_Data(path)->GetCount(), 6) << "around column 1 through (1, 1)";
    EXPECT_EQ(
        Num("mp_grid_path", {Real(grid + 1), Real(path), Real(4), Real(4), Real(28), Real(4), Bool(false)}),
        0);

    // The copy into a ds_grid reads two arguments although it is registered with one.
    const double dsgrid = Num("ds_grid_create", {Real(4), Real(4)});
    Do("mp_grid_to_ds_grid", {Real(grid), Real(dsgrid)});
    EXPECT_EQ(Num("ds_grid_get", {Real(dsgrid), Real(3), Real(3)}), -1);
    EXPECT_NE(ErrorOfRow("mp_grid_to_ds_grid", {Real(grid)}), "");
    EXPECT_EQ(ErrorOfRow("mp_grid_to_ds_grid", {Real(grid), Real(dsgrid + 1)}),
              "Invalid source or destination grid");
    Do("ds_grid_destroy", {Real(dsgrid)});
    Do("mp_grid_destroy", {Real(grid)});
    EXPECT_EQ(Num("mp_grid_get_cell", {Real(grid), Real(0), Real(0)}), -1);
}
