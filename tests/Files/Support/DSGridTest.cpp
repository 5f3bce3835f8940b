// Grids: cell operations, rectangles, disks, grid-to-grid operations with overlap, resizing,
// sorting, text form and hostile texts, and the region queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "support/ObjectWorld.h"

namespace
{
// Row by row: the text of every cell, rows joined with '|' and cells with ','.
std::string Cells(const CDS_Grid& grid)
{
    // The outer loop runs over y, so the text reads like the grid on paper. A 2 x 3 grid gives
    // three groups of two cells, such as "1,2|3,4|5,6".
    std::string out;
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
    {
        if (y) out += "|";
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            out += (x ? "," : "") + Shown(grid.CellAt(x, y));
    }
    return out;
}

// Fills the grid row by row with the reals given.
void Fill(CDS_Grid& grid, std::initializer_list<double> reals)
{
    // The index becomes a column by remainder and a row by division: in a grid 4 wide, i = 5 lands
    // at (1,1). The width must therefore not be 0.
    int32_t i = 0;
    for (double real : reals)
    {
        // This value lives for one pass only, so the cell must end up holding its own copy of the
        // number.
        TestValue value = Real(real);
        grid.Set(i % grid.GetWidth(), i / grid.GetWidth(), &value.v);
        ++i;
    }
}

// The cells a region or disk operation touches, marked 1 in a 5 x 5 grid of zeros.
std::string Touched(void (*operation)(CDS_Grid&, const RValue*))
{
    // A new grid for each operation keeps the rows independent. With GRID_OP_ADD, a cell visited
    // twice would show 2 instead of 1, so the picture also reveals double visits. The operation is
    // a plain function pointer, so the lambdas passed in cannot capture anything.
    CDS_Grid grid(5, 5);
    TestValue one = Real(1);
    operation(grid, &one.v);
    return Cells(grid);
}

// Sets the global debug flag for one scope and puts the old value back at its end, even when the
// test leaves the scope early.
struct DebugMode
{
    // The member initialiser runs before the constructor body, so the old flag is saved before it
    // is overwritten.
    uint8_t saved = g_DebugMode;
    explicit DebugMode(bool on) { g_DebugMode = on ? 1 : 0; }
    ~DebugMode() { g_DebugMode = saved; }
};
} // namespace

TEST(DSGrid, CellOperations)
{
    struct Row
    {
        const char* label;
        TestValue cell;
        int32_t code;
        TestValue operand;
        std::string expected;
    };
    // Adding depends on both kinds: two strings join, two numbers add, and a mixed pair replaces
    // the cell with the operand. Multiplying leaves a string cell as it was. The code 9 is none of
    // the known operations.
    const Row rows[] = {
        {"strings join", Str("cd"), GRID_OP_ADD, Str("ab"), "cdab"},
        {"a number on a string sets", Str("x"), GRID_OP_ADD, Real(3), RealText(3)},
        {"a string on a number sets", Real(2), GRID_OP_ADD, Str("x"), "x"},
        {"numbers add into a real", Int32(2), GRID_OP_ADD, Real(3), RealText(5)},
        {"multiply leaves strings", Str("x"), GRID_OP_MULTIPLY, Real(2), "x"},
        {"numbers multiply", Real(2), GRID_OP_MULTIPLY, Int64(3), RealText(6)},
        {"set", Real(2), GRID_OP_SET, Str("s"), "s"},
        {"unknown codes do nothing", Real(2), 9, Str("s"), RealText(2)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        CDS_Grid grid(1, 1);
        grid.Set(0, 0, &row.cell.v);
        // The first argument is the grid's number, which is used in the out-of-bounds message. It
        // does not choose the grid; the object does.
        grid.Cell_Operation(0, row.code, 0, 0, &row.operand.v);
        EXPECT_EQ(Shown(grid.CellAt(0, 0)), row.expected);
    }

    CDS_Grid grid(1, 1);
    // An undefined cell is neither number nor string, so adding to it raises an error instead of
    // falling back to a set.
    TestValue undefined = Kind(VALUE_UNDEFINED), one = Real(1);
    grid.Set(0, 0, &undefined.v);
    EXPECT_NE(ErrorOf([&] { grid.Cell_Operation(0, GRID_OP_ADD, 0, 0, &one.v); }), "");

    // 1000 + 100 bytes exceed the limit of 1023, so all of the first text and only 23 bytes of the
    // second remain.
    const std::string long1(1000, 'a'), long2(100, 'b');
    TestValue first = Str(long1.c_str()), second = Str(long2.c_str());
    grid.Set(0, 0, &first.v);
    grid.Cell_Operation(0, GRID_OP_ADD, 0, 0, &second.v);
    EXPECT_EQ(Shown(grid.CellAt(0, 0)), long1 + std::string(23, 'b')) << "joined texts are cut to 1023 bytes";
    // Here the operand is the cell itself. Its text has to be read before the cell is overwritten
    // or released, or the join would read freed memory.
    grid.Cell_Operation(0, GRID_OP_ADD, 0, 0, grid.CellAt(0, 0));
    EXPECT_EQ(Shown(grid.CellAt(0, 0)).size(), 1023u) << "a cell added to itself";
    // Setting has the same hazard: letting go of the old text before taking the new one would
    // destroy the only copy.
    grid.Cell_Operation(0, GRID_OP_SET, 0, 0, grid.CellAt(0, 0));
    EXPECT_EQ(Shown(grid.CellAt(0, 0)).size(), 1023u) << "a cell set from itself keeps its text";
}

TEST(DSGrid, OutOfBoundsWritesPrintAndChangeNothing)
{
    // Valid columns are 0 to 6, so the write to x = 7 below is the first one past the edge and x =
    // -1 the first one before it.
    CDS_Grid grid(7, 2);
    EXPECT_EQ(Cells(grid), "0,0,0,0,0,0,0|0,0,0,0,0,0,0");
    TestValue value = Real(5);
    ::testing::internal::CaptureStdout();
    grid.Cell_Operation(0, GRID_OP_SET, 7, 0, &value.v);
    grid.Cell_Operation(3, GRID_OP_ADD, -1, 0, &value.v);
    // Both attempts are reported on standard output, with the grid number, the position and the
    // size. The operation code does not appear, so set and add give the same wording.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Grid 0, index out of bounds writing [7,0] - size is [7,2]\n"
              "Grid 3, index out of bounds writing [-1,0] - size is [7,2]\n");
    EXPECT_EQ(Cells(grid), "0,0,0,0,0,0,0|0,0,0,0,0,0,0");

    // A negative width becomes 0 while the height is kept. Such a grid has rows but no cells, so
    // even (0,0) gives a null pointer.
    CDS_Grid negative(-3, 4);
    EXPECT_EQ(negative.GetWidth(), 0);
    EXPECT_EQ(negative.GetHeight(), 4);
    EXPECT_EQ(negative.GetCell(0, 0), nullptr);
}

TEST(DSGrid, RectanglesAndDisks)
{
    struct Row
    {
        const char* label;
        void (*operation)(CDS_Grid&, const RValue*);
        const char* expected;
    };
    // Both corners of a rectangle are included: 3,2 to 1,0 covers columns 1 to 3 and rows 0 to 2.
    // A disk includes cells exactly one radius away, so radius 1 takes the four direct neighbours
    // but not the diagonals, at about 1.41. Radius 1.5 takes those diagonals too, but not cells 2
    // away. The huge, NaN and infinite arguments check that the bounds are clipped before they
    // become cell indexes.
    const Row rows[] = {
        {"corners in any order",
         [](CDS_Grid& g, const RValue* v) { g.Region_Operation(GRID_OP_SET, 3, 2, 1, 0, v); },
         "0,1,1,1,0|0,1,1,1,0|0,1,1,1,0|0,0,0,0,0|0,0,0,0,0"},
        {"clipped", [](CDS_Grid& g, const RValue* v) { g.Region_Operation(GRID_OP_SET, -3, -3, 1, 1, v); },
         "1,1,0,0,0|1,1,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"outside", [](CDS_Grid& g, const RValue* v) { g.Region_Operation(GRID_OP_SET, 6, 0, 9, 4, v); },
         "0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"disk of radius 1", [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, 2, 2, 1, v); },
         "0,0,0,0,0|0,0,1,0,0|0,1,1,1,0|0,0,1,0,0|0,0,0,0,0"},
        {"disk of radius 0", [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, 2, 2, 0, v); },
         "0,0,0,0,0|0,0,0,0,0|0,0,1,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"disk of radius 0 between cells",
         [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, 2.5, 2, 0, v); },
         "0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"disk at the corner, clipped",
         [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_ADD, 0, 0, 1.5, v); },
         "1,1,0,0,0|1,1,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"far centre",
         [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, 1e300, -1e300, 1, v); },
         "0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"NaN centre",
         [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, std::nan(""), 0, 3, v); },
         "0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0|0,0,0,0,0"},
        {"infinite radius",
         [](CDS_Grid& g, const RValue* v) { g.Disk_Operation(GRID_OP_SET, 0, 0, INFINITY, v); },
         "1,1,1,1,1|1,1,1,1,1|1,1,1,1,1|1,1,1,1,1|1,1,1,1,1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Touched(row.operation), row.expected);
    }
}

TEST(DSGrid, GridOperationsReadOverlapsBeforeWritingThem)
{
    struct Row
    {
        const char* label;
        // x1, y1, x2 and y2 are the corners of the source rectangle, both included; x and y say
        // where its top left cell lands in the target.
        int32_t x1, y1, x2, y2, x, y;
        const char* expected;
    };
    // Copying "right, onto itself" cell by cell from the left would spread the first value and
    // give 1,1,1,1 instead of 1,1,2,3. Placed at x = -1, source columns 0 to 2 map to -1 to 1, so
    // the 1 is lost and 2 and 3 land in columns 0 and 1. Past the edge, only the source cell (0,0)
    // still fits, at (3,1).
    const Row rows[] = {
        {"right, onto itself", 0, 0, 2, 0, 1, 0, "1,1,2,3|5,6,7,8"},
        {"left, onto itself", 1, 0, 3, 0, 0, 0, "2,3,4,4|5,6,7,8"},
        {"down, onto itself", 0, 0, 3, 0, 0, 1, "1,2,3,4|1,2,3,4"},
        {"up, onto itself", 0, 1, 3, 1, 0, 0, "5,6,7,8|5,6,7,8"},
        {"diagonal", 0, 0, 2, 0, 1, 1, "1,2,3,4|5,1,2,3"},
        {"placed at x = -1 skips the first column", 0, 0, 2, 0, -1, 1, "1,2,3,4|2,3,7,8"},
        {"placed past the edge", 0, 0, 3, 1, 3, 1, "1,2,3,4|5,6,7,1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        // The operation overwrites its own source, so every row needs a freshly filled grid.
        CDS_Grid grid(4, 2);
        Fill(grid, {1, 2, 3, 4, 5, 6, 7, 8});
        grid.Grid_Operation(GRID_OP_SET, &grid, row.x1, row.y1, row.x2, row.y2, row.x, row.y);
        EXPECT_EQ(Cells(grid), row.expected);
    }

    // With two separate grids the receiver is the target and the argument the source: 10 + 1 and
    // 20 + 2.
    CDS_Grid target(2, 1), source(2, 1);
    Fill(target, {10, 20});
    Fill(source, {1, 2});
    target.Grid_Operation(GRID_OP_ADD, &source, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(Cells(target), "11,22");
}

TEST(DSGrid, ResizeSortShuffleAndCopy)
{
    CDS_Grid grid(3, 3);
    Fill(grid, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Cells keep their coordinates and not their place in memory. Column 2 (3, 6, 9) is dropped,
    // and the new fourth row is filled with zeros.
    grid.Resize(2, 4);
    EXPECT_EQ(Cells(grid), "1,2|4,5|7,8|0,0");

    // The second column is ten times the first, so a sort that moved only the key column would
    // show up as mismatched pairs.
    CDS_Grid rows(2, 3);
    Fill(rows, {3, 30, 1, 10, 2, 20});
    // The first argument is the key column. A direction of 1 sorts upwards, and -1 below sorts
    // downwards.
    rows.Sort(0, 1);
    EXPECT_EQ(Cells(rows), "1,10|2,20|3,30");
    rows.Sort(1, -1);
    EXPECT_EQ(Cells(rows), "3,30|2,20|1,10");
    // The grid has two columns, so 2 and -1 lie just outside on either side.
    rows.Sort(2, 1);
    rows.Sort(-1, 1);
    EXPECT_EQ(Cells(rows), "3,30|2,20|1,10") << "a column outside the grid changes nothing";
    // The keys 1 and 1.000000001 are within the comparison tolerance and count as equal. An exact
    // comparison would move the row 1,3 ahead of 1.000000001,2.
    CDS_Grid ties(2, 3);
    Fill(ties, {1, 1, 1.000000001, 2, 1, 3});
    ties.Sort(0, 1);
    EXPECT_EQ(Cells(ties), "1,1|1.000000001,2|1,3") << "rows with equal keys keep their order";

    // A fixed seed makes the shuffle the same on each run.
    InitRandom(3);
    grid.Shuffle();
    // The new order is not predicted. Sorting the characters of both texts compares their contents
    // only, so a lost or duplicated cell fails the test and a moved one does not.
    std::string shuffled = Cells(grid);
    std::sort(shuffled.begin(), shuffled.end());
    std::string original = "1,2|4,5|7,8|0,0";
    std::sort(original.begin(), original.end());
    EXPECT_EQ(shuffled, original);

    CDS_Grid copy(1, 1);
    // The copy starts at 1 x 1, so Assign has to take over the size as well as the cells.
    copy.Assign(&rows);
    EXPECT_EQ(Cells(copy), "3,30|2,20|1,10");
    // Assigning a grid to itself must not clear the cells before reading them.
    copy.Assign(&copy);
    EXPECT_EQ(Cells(copy), "3,30|2,20|1,10");
    TestValue text = Str("t");
    // Clear writes the value into each cell and leaves the size at 2 x 3.
    copy.Clear(&text.v);
    EXPECT_EQ(Cells(copy), "t,t|t,t|t,t");
}

// Arrays of hostile texts are collected objects: they need a collector to go.
class DSGridTexts : public ObjectWorld
{
};

TEST_F(DSGridTexts, TextFormRunsColumnByColumnAndHostileTextsChangeNothing)
{
    CDS_Grid grid(2, 3);
    // Filled row by row, the grid is 1,2|3,4|5,6. The written text goes down each column first, so
    // its values come in the order 1, 3, 5, 2, 4, 6.
    Fill(grid, {1, 2, 3, 4, 5, 6});
    const std::string text = Taken(grid.WriteToString());
    auto real = [](const char* bytes) { return std::string("00000000") + bytes; };
    EXPECT_EQ(text, "5A020000"
                    "02000000"
                    "03000000" +
                        real("000000000000F03F") + real("0000000000000840") + real("0000000000001440") +
                        real("0000000000000040") + real("0000000000001040") + real("0000000000001840"));
    // Starting empty shows that the size comes from the text. The assertion stops the test if
    // reading fails, since the cells would then mean nothing.
    CDS_Grid copy(0, 0);
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), false));
    EXPECT_EQ(Cells(copy), "1,2|3,4|5,6");

    // A 1 x 1 grid whose single cell holds an array within an array, 300 levels deep. A reader
    // that calls itself for each level needs a depth limit, or a short text could exhaust the
    // stack.
    std::string deep = "5A020000"
                       "01000000"
                       "01000000";
    for (int i = 0; i < 300; ++i)
        deep += "0200000001000000";
    deep += "05000000";
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so a cell count worked out in that width
    // would look harmless. The text with too few records fails only once reading has begun, which
    // tests that a half-read grid is not kept.
    const std::string hostile[] = {
        "5B020000"
        "00000000"
        "00000000", // another version
        "5A020000"
        "00000100"
        "00000100", // 65536 x 65536 cells
        "5A020000"
        "FFFFFF7F"
        "FFFFFF7F", // width x height past 32 bits
        "5A020000"
        "FFFFFFFF"
        "01000000", // negative width
        "5A020000"
        "01000000"
        "02000000"
        "05000000", // fewer records than cells
        deep,       // arrays nested past the limit
    };
    for (const std::string& bad : hostile)
    {
        // The nested text is almost 5000 characters long, so only its beginning is used as the
        // label.
        SCOPED_TRACE(bad.substr(0, 40));
        EXPECT_FALSE(grid.ReadFromString(bad.c_str(), false));
        // The same grid serves for all the texts, so damage done by one of them would also be
        // caught here on the later passes.
        EXPECT_EQ(Taken(grid.WriteToString()), text);
    }
}

TEST(DSGrid, SumsAndMeansCountWhatTheyShould)
{
    CDS_Grid grid(3, 1);
    // The third cell is an int32 on purpose, because the sum and the mean treat that kind
    // differently: 1 + 2 + 3 = 6, but (1 + 2) / 2 = 1.5.
    TestValue one = Real(1), two = Real(2), three = Int32(3);
    grid.Set(0, 0, &one.v);
    grid.Set(1, 0, &two.v);
    grid.Set(2, 0, &three.v);
    TestValue result;
    grid.Get_Sum(&result.v, 0, 0, 2, 0);
    EXPECT_EQ(result.v.val, 6);
    grid.Get_Mean(&result.v, 0, 0, 2, 0);
    EXPECT_EQ(result.v.val, 1.5) << "the int32 is skipped";
    // The disk reaches all three cells, yet gives 1 + 2 = 3: unlike the rectangle's sum, the
    // disk's sum leaves the int32 out.
    grid.Get_Disk_Sum(&result.v, 1, 0, 1);
    EXPECT_EQ(result.v.val, 3);
    // No cell lies within 1 of (9,9), so nothing is counted and the result is 0 instead of a
    // division by zero.
    grid.Get_Disk_Mean(&result.v, 9, 9, 1);
    EXPECT_EQ(result.v.val, 0) << "nothing added";

    // An undefined cell makes the sum raise an error, while the mean passes over it as it did over
    // the int32.
    TestValue undefined = Kind(VALUE_UNDEFINED);
    grid.Set(2, 0, &undefined.v);
    EXPECT_NE(ErrorOf([&] { grid.Get_Sum(&result.v, 0, 0, 2, 0); }), "");
    grid.Get_Mean(&result.v, 0, 0, 2, 0);
    EXPECT_EQ(result.v.val, 1.5);

    // Int64 cells do count in the sum, 2 + 4 + 6 = 12. The mean is not that sum over the number of
    // cells, which would be 4.
    CDS_Grid wide(3, 1);
    TestValue i2 = Int64(2), i4 = Int64(4), six = Real(6);
    wide.Set(0, 0, &i2.v);
    wide.Set(1, 0, &i4.v);
    wide.Set(2, 0, &six.v);
    wide.Get_Sum(&result.v, 0, 0, 2, 0);
    EXPECT_EQ(result.v.val, 12);
    wide.Get_Mean(&result.v, 0, 0, 2, 0);
    EXPECT_EQ(result.v.val, 6);
}

TEST(DSGrid, MaximumMinimumAndTheirWarnings)
{
    CDS_Grid grid(3, 1);
    TestValue two = Real(2), x = Str("x"), five = Real(5);
    grid.Set(0, 0, &two.v);
    grid.Set(1, 0, &x.v);
    grid.Set(2, 0, &five.v);
    TestValue result;
    {
        // The inner braces end the debug setting before the next block chooses its own.
        DebugMode debug(true);
        ::testing::internal::CaptureStdout();
        // The disk at (1,0) with radius 1 covers the same three cells as the rectangle, so each of
        // the three calls meets the string between two numbers and prints one warning.
        grid.Get_Max(&result.v, 0, 0, 2, 0);
        grid.Get_Disk_Max(&result.v, 1, 0, 1);
        grid.Get_Disk_Min(&result.v, 1, 0, 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"
                  "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values\n"
                  "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    }
    {
        DebugMode release(false);
        ::testing::internal::CaptureStdout();
        grid.Get_Max(&result.v, 0, 0, 2, 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        // The string in the middle does not disturb the result: the largest number, 5, is still
        // found after it.
        EXPECT_EQ(Shown(&result.v), RealText(5));
    }

    CDS_Grid ties(2, 1);
    // 3.000000001 is the larger number but lies within the tolerance of 3, so it does not replace
    // the maximum already found.
    TestValue plainThree = Real(3), nearThree = Real(3.000000001);
    ties.Set(0, 0, &plainThree.v);
    ties.Set(1, 0, &nearThree.v);
    ties.Get_Max(&result.v, 0, 0, 1, 0);
    EXPECT_EQ(result.v.val, 3) << "a tie keeps the first cell";
    ties.Get_Min(&result.v, 0, 0, 1, 0);
    EXPECT_EQ(result.v.val, 3);
    // A string that no search could produce makes an untouched result recognisable. The rectangle
    // 5,5 to 6,6 lies wholly outside the 2 x 1 grid.
    result = Str("kept");
    ties.Get_Min(&result.v, 5, 5, 6, 6);
    EXPECT_EQ(Shown(&result.v), "kept") << "no cell leaves the result";
}

TEST(DSGrid, ValueSearchesRunColumnsFirst)
{
    // The two sevens tell the search orders apart. Going down column 1 before column 2 meets (1,4)
    // first, while going along the rows would meet (2,0) first.
    CDS_Grid grid(3, 5);
    TestValue seven = Real(7), nearSeven = Real(7.000000001);
    grid.Set(1, 4, &seven.v);
    grid.Set(2, 0, &seven.v);
    TestValue result;
    // The value searched for differs from the stored 7 by 1e-09, so a match shows that the search
    // uses a tolerance.
    grid.Value_X(&result.v, 0, 0, 2, 4, &nearSeven.v);
    EXPECT_EQ(result.v.val, 1);
    grid.Value_Y(&result.v, 0, 0, 2, 4, &seven.v);
    EXPECT_EQ(result.v.val, 4);
    // Only column 0 is searched, and it holds no seven. Value_Exists answers 0, while Value_X
    // answers -1, because 0 is a valid column.
    grid.Value_Exists(&result.v, 0, 0, 0, 4, &seven.v);
    EXPECT_EQ(result.v.val, 0);
    grid.Value_X(&result.v, 0, 0, 0, 4, &seven.v);
    EXPECT_EQ(result.v.val, -1);
    grid.Value_Disk_Exists(&result.v, 2, 0, 0, &seven.v);
    EXPECT_EQ(result.v.val, 1);
    // Moving the centre to 2.5 leaves the nearest cells half a cell away, so a disk of radius 0
    // covers none.
    grid.Value_Disk_Exists(&result.v, 2.5, 0, 0, &seven.v);
    EXPECT_EQ(result.v.val, 0);
    // From (1,3) the seven at (1,4) is exactly one radius away and still counts; the other, at
    // (2,0), is out of reach.
    grid.Value_Disk_X(&result.v, 1, 3, 1, &seven.v);
    EXPECT_EQ(result.v.val, 1);
    grid.Value_Disk_Y(&result.v, 1, 3, 1, &seven.v);
    EXPECT_EQ(result.v.val, 4);
}
