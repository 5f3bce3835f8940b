// The path rows over the packer-built game's paths: "ptRoute" (slot 0: open, smooth, precision
// 3, points (0, 0) speed 100 and (30, 40) speed 50) and an empty closed straight path (slot 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "ResourceWorld.h"

using namespace ResourceFixtures;

namespace
{
// Adds nothing to ResourceWorld; it gives these tests their own suite name, with a newly started
// game for each test.
class PathRows : public ResourceWorld
{
};

// Slots 0 and 1 are packed and the tests add at most slots 2 and 3, so 7 stays free throughout.
constexpr double kMissing = 7;

// Lets the tables below hold plain numbers; each becomes a real argument, so rows taking strings
// or booleans are called without it.
std::vector<TestValue> PathArgs(const std::vector<double>& values)
{
    std::vector<TestValue> out;
    for (double value : values)
        out.push_back(Real(value));
    return out;
}
} // namespace

TEST_F(PathRows, QueriesOfPathsPointsAndPositions)
{
    // The length is that of a 3-4-5 triangle: from (0, 0) to (30, 40) is 50. Position 0.5 gives
    // the midpoint (15, 20) and speed 75, halfway between 100 and 50, while position 7 is held at
    // the end, speed 50. A missing point on an existing path reads 0, or 1 for speed; a missing
    // path mostly reads -1.
    struct Case
    {
        const char* row;
        std::vector<double> args;
        double expected;
    } const cases[] = {
        {"path_exists", {ptRoute}, 1},
        {"path_exists", {kMissing}, 0},
        {"path_get_length", {ptRoute}, 50},
        {"path_get_length", {kMissing}, -1},
        {"path_get_kind", {ptRoute}, 1},
        {"path_get_kind", {kMissing}, -1},
        {"path_get_closed", {ptRoute}, 0},
        {"path_get_closed", {1}, 1},
        {"path_get_closed", {kMissing}, 0},
        {"path_get_precision", {ptRoute}, 3},
        {"path_get_precision", {kMissing}, -1},
        {"path_get_number", {ptRoute}, 2},
        {"path_get_number", {1}, 0},
        {"path_get_number", {kMissing}, -1},
        {"path_get_point_x", {ptRoute, 1}, 30},
        {"path_get_point_y", {ptRoute, 1}, 40},
        {"path_get_point_speed", {ptRoute, 1}, 50},
        {"path_get_point_x", {ptRoute, 99}, 0},
        {"path_get_point_speed", {ptRoute, 99}, 1},
        {"path_get_point_y", {kMissing, 0}, -1},
        {"path_get_x", {ptRoute, 0.5}, 15},
        {"path_get_y", {ptRoute, 0.5}, 20},
        {"path_get_speed", {ptRoute, 0.5}, 75},
        {"path_get_speed", {ptRoute, 7}, 50},
        {"path_get_x", {kMissing, 0.5}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.row, PathArgs(c.args)), c.expected) << c.row << " " << c.args[0];
    EXPECT_EQ(RowText("path_get_name", {Real(ptRoute)}), "ptRoute");
    EXPECT_EQ(RowText("path_name", {Real(kMissing)}), "<undefined>");
}

TEST_F(PathRows, MakingEditingAndTheirErrors)
{
    // The two packed paths fill slots 0 and 1, so the new one gets 2, which also ends its default
    // name.
    const double made = Num("path_add");
    EXPECT_EQ(made, 2);
    EXPECT_EQ(RowText("path_get_name", {Real(made)}), "__newpath2");
    for (double x : {10, 20, 30})
        Do("path_add_point", PathArgs({made, x, 5, 100}));
    EXPECT_EQ(Num("path_get_number", {Real(made)}), 3);

    // Editing rows set no result and ignore a missing path.
    for (const auto& [row, args] : std::vector<std::pair<const char*, std::vector<double>>>{
             {"path_add_point", {kMissing, 1, 2, 3}},
             {"path_insert_point", {kMissing, 0, 1, 2, 3}},
             {"path_reverse", {kMissing}},
             {"path_set_kind", {kMissing, 1}},
             {"path_shift", {kMissing, 1, 1}}})
        EXPECT_TRUE(IsUndefined(CallRow(row, PathArgs(args)))) << row;

    // The edits run in order on one path, so each expected list starts from the one before and
    // reordering rows breaks the later ones. Mirror and rescale work about the middle of the
    // bounds: 30, 20, 12 has its middle at 21, so 20 becomes 22; 13, 23, 31 has it at 22, so
    // doubling moves 13 to 4 and 31 to 40.
    struct Edit
    {
        const char* row;
        std::vector<double> args;
        std::vector<double> xs; // the points' x afterwards
    } const edits[] = {
        {"path_insert_point", {made, 1, 15, 5, 100}, {10, 15, 20, 30}},
        {"path_insert_point", {made, 9, 99, 5, 100}, {10, 15, 20, 30}},
        {"path_change_point", {made, 0, 12, 5, 100}, {12, 15, 20, 30}},
        {"path_delete_point", {made, 1}, {12, 20, 30}},
        {"path_reverse", {made}, {30, 20, 12}},
        {"path_mirror", {made}, {12, 22, 30}},
        {"path_shift", {made, 1, 0}, {13, 23, 31}},
        {"path_rescale", {made, 2, 1}, {4, 24, 40}},
        {"path_append", {made, ptRoute}, {4, 24, 40, 0, 30}},
        {"path_append", {made, kMissing}, {4, 24, 40, 0, 30}},
        {"path_clear_points", {made}, {}},
    };
    for (const Edit& e : edits)
    {
        EXPECT_EQ(CallRow(e.row, PathArgs(e.args)).error, "") << e.row;
        std::vector<double> xs;
        // The number of points is asked for afresh each time, so a cleared path gives an empty
        // list to compare.
        for (double i = 0; i < Num("path_get_number", {Real(made)}); ++i)
            xs.push_back(Num("path_get_point_x", {Real(made), Real(i)}));
        EXPECT_EQ(xs, e.xs) << e.row;
    }
    // Values out of range are not stored as given: kind 5 reads back as 0 and precision 12 as 8.
    Do("path_set_kind", PathArgs({made, 5}));
    Do("path_set_closed", {Real(made), Bool(false)});
    Do("path_set_precision", PathArgs({made, 12}));
    EXPECT_EQ(Num("path_get_kind", {Real(made)}), 0);
    EXPECT_EQ(Num("path_get_closed", {Real(made)}), 0);
    EXPECT_EQ(Num("path_get_precision", {Real(made)}), 8);

    // The copy goes into the next slot, 3, and carries the route's points, as its length of 50
    // shows.
    const double copy = Num("path_duplicate", {Real(ptRoute)});
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(Num("path_get_length", {Real(copy)}), 50);
    // The path was emptied by the last edit, so its two points can only come from the assignment.
    Do("path_assign", PathArgs({made, ptRoute}));
    EXPECT_EQ(Num("path_get_number", {Real(made)}), 2);
    EXPECT_EQ(Num("path_delete", {Real(copy)}), 1);
    EXPECT_EQ(Num("path_exists", {Real(copy)}), 0);

    // `copy` was deleted just above, so deleting it again must fail. Appending to a missing path
    // is an error, whereas appending a missing path to an existing one, tried among the edits,
    // passes silently.
    struct Failure
    {
        const char* row;
        std::vector<double> args;
        const char* error;
    } const failures[] = {
        {"path_duplicate", {kMissing}, "Trying to duplicate non-existing path."},
        {"path_append", {kMissing, ptRoute}, "Appending to non-existing path."},
        {"path_delete", {copy}, "Trying to delete non-existing path."},
        {"path_assign", {made, made}, "ERROR: Can not assign a path to itself!"},
        {"path_assign", {made, kMissing}, "Error assigning a path."},
        {"path_assign", {kMissing, ptRoute}, "Error assigning a path."},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(ErrorOfRow(f.row, PathArgs(f.args)), f.error) << f.row;
}
