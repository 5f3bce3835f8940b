// Motion-planning grids: cells of rectangles, the breadth-first search and the route it writes,
// the grid left as found, refused sizes, bad handles, and the copy into a ds_grid.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Exception.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Class.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_Grid.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"

namespace
{
struct XY
{
    float x, y;
    bool operator==(const XY&) const = default;
};

std::ostream& operator<<(std::ostream& out, const XY& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

std::vector<XY> Points(const CPath& path)
{
    std::vector<XY> out;
    for (int32_t i = 0; i < path.GetCount(); ++i)
        out.push_back({path.GetPoint(i).x, path.GetPoint(i).y});
    return out;
}

// Every cell 0 or -1 (nothing left over from a search).
bool OnlyFreeOrForbidden(int32_t grid)
{
    const CGrid* g = Motion_Grid_Data(grid);
    for (int32_t i = 0; i < g->HCells(); ++i)
        for (int32_t j = 0; j < g->VCells(); ++j)
            if (g->GetCell(i, j) != 0 && g->GetCell(i, j) != -1) return false;
    return true;
}

class Grid : public ::testing::Test
{
protected:
    void TearDown() override { FINALIZE_Motion_Grid(); }
};
} // namespace

// 10 × 10 cells of 32 pixels at (0, 0); each row sets up the grid, plans from one point to
// another and states the route (empty: no route, the path untouched).
TEST_F(Grid, SearchesAndTheRoutesTheyWrite)
{
    const std::vector<XY> untouched = {{-1, -1}};
    struct Case
    {
        const char* what;
        std::function<void(int32_t)> setup;
        int32_t xs, ys, xg, yg;
        bool diagonal;
        std::vector<XY> route;
    };
    auto wallButRow9 = [](int32_t g)
    {
        for (int32_t j = 0; j < 9; ++j)
            Motion_Grid_AddCell(g, 5, j);
    };
    const Case cases[] = {
        {"column 5 forbidden but (5, 9): down to row 9 and back up",
         wallButRow9,
         16,
         16,
         300,
         16,
         false,
         {{16, 16},   {16, 48},   {16, 80},   {16, 112},  {16, 144},  {16, 176},  {16, 208},
          {16, 240},  {16, 272},  {16, 304},  {48, 304},  {80, 304},  {112, 304}, {144, 304},
          {176, 304}, {208, 304}, {208, 272}, {208, 240}, {208, 208}, {208, 176}, {208, 144},
          {208, 112}, {208, 80},  {208, 48},  {208, 16},  {240, 16},  {272, 16},  {300, 16}}},
        {"start and goal in one cell: the two points",
         [](int32_t) {},
         3,
         4,
         30,
         31,
         false,
         {{3, 4}, {30, 31}}},
        {"a straight run", [](int32_t) {}, 16, 16, 112, 16, false, {{16, 16}, {48, 16}, {80, 16}, {112, 16}}},
        {"diagonals when both sides are free",
         [](int32_t) {},
         16,
         16,
         80,
         80,
         true,
         {{16, 16}, {48, 48}, {80, 80}}},
        {"no diagonal past a forbidden side",
         [](int32_t g) { Motion_Grid_AddCell(g, 1, 0); },
         16,
         16,
         48,
         48,
         true,
         {{16, 16}, {16, 48}, {48, 48}}},
        {"goal forbidden", [](int32_t g) { Motion_Grid_AddCell(g, 3, 0); }, 16, 16, 100, 16, false, {}},
        {"start forbidden", [](int32_t g) { Motion_Grid_AddCell(g, 0, 0); }, 16, 16, 100, 16, false, {}},
        {"goal outside", [](int32_t) {}, 16, 16, 320, 16, false, {}},
        {"start outside", [](int32_t) {}, -1, 16, 100, 16, false, {}},
        {"walled in",
         [](int32_t g) { Motion_Grid_AddRectangle(g, 0, 64, 319, 64); },
         16,
         16,
         16,
         300,
         true,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int32_t grid = Motion_Grid_Create(0, 0, 10, 10, 32, 32);
        c.setup(grid);
        CPath path;
        path.AddPoint(-1, -1, 7);
        const bool found = Motion_Grid_Path(grid, &path, c.xs, c.ys, c.xg, c.yg, c.diagonal);
        EXPECT_EQ(found, !c.route.empty());
        EXPECT_EQ(Points(path), c.route.empty() ? untouched : c.route);
        if (found)
        {
            EXPECT_FALSE(path.GetClosed());
            EXPECT_EQ(path.GetKind(), 0);
            EXPECT_EQ(path.GetPoint(1).speed, 100);
        }
        EXPECT_TRUE(OnlyFreeOrForbidden(grid));
        Motion_Grid_Destroy(grid);
    }
    EXPECT_FALSE(Motion_Grid_Path(0, nullptr, 16, 16, 48, 16, false)) << "no grid";
}

// With diagonals, no step crosses the corner of a forbidden cell: on a random grid every route
// step moves one cell, and a diagonal one has both orthogonal cells free.
TEST_F(Grid, DiagonalStepsNeverCutCorners)
{
    const int32_t grid = Motion_Grid_Create(0, 0, 24, 24, 10, 10);
    uint32_t seed = 79;
    for (int32_t i = 0; i < 24; ++i)
        for (int32_t j = 0; j < 24; ++j)
            if ((seed = seed * 1103515245u + 12345u) >> 29 == 0) Motion_Grid_AddCell(grid, i, j);
    Motion_Grid_ClearCell(grid, 0, 0);
    Motion_Grid_ClearCell(grid, 23, 23);
    CPath path;
    ASSERT_TRUE(Motion_Grid_Path(grid, &path, 5, 5, 235, 235, true));
    for (int32_t k = 1; k + 1 < path.GetCount(); ++k)
    {
        const int32_t i0 = int32_t(path.GetPoint(k).x) / 10, j0 = int32_t(path.GetPoint(k).y) / 10;
        const int32_t i1 = int32_t(path.GetPoint(k + 1).x) / 10, j1 = int32_t(path.GetPoint(k + 1).y) / 10;
        ASSERT_LE(std::abs(i1 - i0), 1);
        ASSERT_LE(std::abs(j1 - j0), 1);
        EXPECT_EQ(Motion_Grid_GetCell(grid, i0, j0), 0);
        if (i0 != i1 && j0 != j1)
        {
            EXPECT_EQ(Motion_Grid_GetCell(grid, i1, j0), 0) << k;
            EXPECT_EQ(Motion_Grid_GetCell(grid, i0, j1), 0) << k;
        }
    }
    EXPECT_TRUE(OnlyFreeOrForbidden(grid));
}

// A search from the middle of an open grid holds a diamond of more than the queue's first 4096
// entries: the queue grows and the search still finds the shortest route to the corner.
TEST_F(Grid, ALargeFrontierGrowsTheQueue)
{
    const int32_t grid = Motion_Grid_Create(0, 0, 2050, 2050, 1, 1);
    CPath path;
    ASSERT_TRUE(Motion_Grid_Path(grid, &path, 1025, 1025, 0, 0, false));
    EXPECT_EQ(path.GetCount(), 2051) << "2050 steps";
    EXPECT_TRUE(OnlyFreeOrForbidden(grid));
}

// Cells of rectangles: truncation towards zero maps a coordinate less than a cell left of the
// grid to column 0; cells outside read -1 and ignore writes.
TEST_F(Grid, CellsOfRectanglesAndBadIndices)
{
    const int32_t grid = Motion_Grid_Create(0, 0, 4, 3, 32, 32);
    Motion_Grid_AddRectangle(grid, -20, 0, -5, 0);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 0, 0), -1) << "-20 .. -5 is column 0";
    EXPECT_EQ(Motion_Grid_GetCell(grid, 1, 0), 0);
    Motion_Grid_AddRectangle(grid, 100, 90, 33, 40);
    for (int32_t i : {1, 2, 3})
        for (int32_t j : {1, 2})
            EXPECT_EQ(Motion_Grid_GetCell(grid, i, j), -1) << i << "," << j;
    Motion_Grid_ClearRectangle(grid, 64, 64, 5000, 5000);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 3, 2), 0);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 3, 1), -1);
    Motion_Grid_AddRectangle(grid, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 3, 2), -1) << "extents in 64 bits";
    Motion_Grid_ClearAll(grid);
    EXPECT_EQ(Motion_Grid_GetCell(grid, 0, 0), 0);

    for (auto [i, j] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}})
    {
        Motion_Grid_AddCell(grid, i, j);
        EXPECT_EQ(Motion_Grid_GetCell(grid, i, j), -1) << i << "," << j;
    }
    EXPECT_EQ(Motion_Grid_GetCell(grid + 1, 0, 0), -1) << "no such grid";
    Motion_Grid_AddCell(grid + 1, 0, 0);
    Motion_Grid_Draw(-1);
}

// Sizes that would divide by zero or overflow are refused with one line naming them; handles
// reuse the first empty slot.
TEST_F(Grid, RefusedSizesAndHandles)
{
    CaptureConsole debug;
    ScopedOverride<tagIConsole*> console(dbg_csol, &debug);
    struct Size
    {
        int32_t h, v, w, height;
    } const refused[] = {{4, 4, 0, 8}, {4, 4, 8, 0}, {0, 4, 8, 8}, {4, -1, 8, 8}, {65536, 65536, 1, 1}};
    for (const Size& s : refused)
    {
        debug.text.clear();
        EXPECT_EQ(Motion_Grid_Create(0, 0, s.h, s.v, s.w, s.height), -1);
        EXPECT_EQ(debug.text, "mp_grid_create: refused a grid of " + std::to_string(s.h) + " x " +
                                  std::to_string(s.v) + " cells of " + std::to_string(s.w) + " x " +
                                  std::to_string(s.height) + " pixels\n");
    }
    EXPECT_EQ(CountMpGridEntries(), 0);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 1, 1, -8, 8), 0) << "a negative cell size divides safely";
    EXPECT_EQ(Motion_Grid_Create(0, 0, 2, 2, 8, 8), 1);
    Motion_Grid_Destroy(0);
    Motion_Grid_Destroy(0);
    EXPECT_EQ(CountMpGridEntries(), 1);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 2, 2, 8, 8), 0) << "the first empty slot";
    EXPECT_EQ(Motion_Grid_Create(0, 0, 2, 2, 8, 8), 2);
    EXPECT_EQ(Motion_Grid_GetCell(-1, 0, 0), -1);
}

// The copy into a ds_grid: every cell as a real; bad handles and other sizes raise.
TEST_F(Grid, CopiesIntoADsGrid)
{
    static CDS_Grid* s_target = nullptr;
    CDS_Grid target(2, 3);
    s_target = &target;
    ScopedOverride<CDS_Grid* (*)(int32_t)> find(g_DSTableHooks.findGrid, [](int32_t handle)
                                                { return handle == 5 ? s_target : nullptr; });
    const int32_t grid = Motion_Grid_Create(0, 0, 2, 3, 8, 8);
    Motion_Grid_AddCell(grid, 1, 2);
    Motion_Grid_to_dsGrid(grid, 5);
    EXPECT_EQ(target.CellAt(1, 2)->val, -1);
    EXPECT_EQ(target.CellAt(0, 2)->val, 0);

    auto raised = [](int32_t g, int32_t d)
    {
        try
        {
            Motion_Grid_to_dsGrid(g, d);
        }
        catch (const QXKSCException& e)
        {
            return std::string(e.Message() ? e.Message() : "");
        }
        return std::string();
    };
    EXPECT_EQ(raised(grid, 4), "Invalid source or destination grid");
    EXPECT_EQ(raised(grid + 1, 5), "Invalid source or destination grid");
    target.SetSize(3, 2);
    EXPECT_EQ(raised(grid, 5), "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
}
