/*
 * Keeps a table of cell grids, edits their cells and searches them for routes. The handle
 * functions at the end look a grid up and pass the call to its CGrid method. FindPath floods
 * outwards from the start through the shared queue and writes step numbers into the same cells
 * that hold the free and forbidden marks. BuildPath then follows those numbers back from the goal,
 * so it has to run before FindPath wipes them.
 */
#include "Files/Motion/Motion_Grid.h"

#include <algorithm>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_Grid.h"

namespace
{
// Free is 0 and forbidden is negative, which leaves the values above 0 for the step numbers of a
// search.
constexpr int32_t kFree = 0;
constexpr int32_t kForbidden = -1;
constexpr uint32_t kForbiddenColour = 0x0000FF; // red (colours are 0xBBGGRR)
constexpr uint32_t kFreeColour = 0x008000;      // green

// The table: a new grid takes the first empty slot, else one more slot.
std::vector<std::unique_ptr<CGrid>> g_grids;

// The search queue every grid shares: a ring of cell numbers whose size is a power of two, made
// with 4096 entries on the first push and doubled (queued entries moved to the front, in order)
// whenever a push finds it full. It stays allocated between searches.
struct SearchQueue
{
    std::vector<int32_t> ring;
    // The next push writes at `head` and the next pop reads at `tail`; both wrap around the ring.
    uint32_t head = 0, tail = 0, count = 0;

    void Clear() { head = tail = count = 0; }
    void Push(int32_t cell)
    {
        // A ring counts as full with one slot still empty, since head == tail would otherwise mean
        // both full and empty. A ring of 4096 therefore holds 4095 cells before it grows.
        if (ring.empty())
            ring.resize(4096);
        else if (((head + 1) & Mask()) == tail)
            Grow();
        ring[head] = cell;
        head = (head + 1) & Mask();
        ++count;
    }
    int32_t Pop()
    {
        // There is no test for an empty queue here, so the caller must see `count` above 0 first.
        const int32_t cell = ring[tail];
        tail = (tail + 1) & Mask();
        --count;
        return cell;
    }

private:
    // Works as a wrap-around only while the size is a power of two: 4096 gives the mask 4095, and
    // index 4096 becomes 0.
    uint32_t Mask() const { return uint32_t(ring.size()) - 1; }
    void Grow()
    {
        // Unwraps the ring from the oldest entry. Growing from 4096 moves 4095 entries to indices
        // 0 to 4094, leaving tail at 0 and head at 4095.
        std::vector<int32_t> grown(ring.size() * 2);
        for (uint32_t k = 0; k < count; ++k)
            grown[k] = ring[(tail + k) & Mask()];
        ring.swap(grown);
        tail = 0;
        head = count;
    }
};
SearchQueue g_queue;

// The cells of the range [low, high] of grid indices clamped to [0, count - 1].
struct CellRange
{
    int32_t first, last;
};
CellRange Clamped(int64_t low, int64_t high, int32_t count)
{
    // A range wholly beyond the grid comes out with first above last, so the callers' loops do not
    // run: columns 12 to 14 of a 10-column grid become 12 to 9.
    return {int32_t(std::max<int64_t>(0, low)), int32_t(std::min<int64_t>(count - 1, high))};
}
} // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellwidth, int32_t cellheight)
    : m_left(left), m_top(top), m_cellWidth(cellwidth), m_cellHeight(cellheight), m_hcells(hcells),
      m_vcells(vcells), m_cells(size_t(hcells) * size_t(vcells), kFree), m_cellTotal(hcells * vcells)
{
}

int32_t CGrid::GetCell(int32_t i, int32_t j) const
{
    if (i < 0 || i >= m_hcells || j < 0 || j >= m_vcells) return kForbidden;
    return At(i, j);
}

void CGrid::SetCell(int32_t i, int32_t j, int32_t value)
{
    if (i < 0 || i >= m_hcells || j < 0 || j >= m_vcells) return;
    At(i, j) = value;
}

void CGrid::ClearAll()
{
    std::fill(m_cells.begin(), m_cells.end(), kFree);
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    // The corners may come in either order. With 32-pixel cells from 0, x from 160 to 191 is
    // column 5 alone, and y from 0 to 287 is rows 0 to 8.
    const CellRange columns = Clamped(Column(std::min(x1, x2)), Column(std::max(x1, x2)), m_hcells);
    const CellRange rows = Clamped(Row(std::min(y1, y2)), Row(std::max(y1, y2)), m_vcells);
    for (int32_t i = columns.first; i <= columns.last; ++i)
        for (int32_t j = rows.first; j <= rows.last; ++j)
            At(i, j) = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    // The cell range is taken from the bounding box, so a stale box has to be recomputed before it
    // is read.
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    const tagQXRECT box = instance->m_bbox;
    const CellRange columns = Clamped(Column(box.left), Column(box.right), m_hcells);
    const CellRange rows = Clamped(Row(box.top), Row(box.bottom), m_vcells);
    if (!precise)
    {
        // Only a precise sprite that is its own mask is tested cell by cell.
        const CSprite* sprite = Sprite_Data(instance->m_SpriteIndex);
        // A mask index of 0 or more, a missing sprite or an imprecise one all lead to the whole
        // box being forbidden.
        precise = instance->m_MaskIndex < 0 && sprite && sprite->m_precise;
        if (!precise)
        {
            for (int32_t i = columns.first; i <= columns.last; ++i)
                for (int32_t j = rows.first; j <= rows.last; ++j)
                    At(i, j) = kForbidden;
            return;
        }
    }
    for (int32_t i = columns.first; i <= columns.last; ++i)
    {
        for (int32_t j = rows.first; j <= rows.last; ++j)
        {
            // This method only ever adds forbidden cells, so one already marked needs no collision
            // test.
            if (At(i, j) == kForbidden) continue;
            const int64_t x1 = int64_t(m_left) + int64_t(i) * m_cellWidth;
            const int64_t y1 = int64_t(m_top) + int64_t(j) * m_cellHeight;
            // The tested rectangle ends on the cell's last pixel: column 2 of 32-pixel cells from
            // 0 spans 64 to 95, not 96, which belongs to column 3.
            if (instance->Collision_Rectangle(float(x1), float(y1), float(x1 + m_cellWidth - 1),
                                              float(y1 + m_cellHeight - 1), true))
                At(i, j) = kForbidden;
        }
    }
}

bool CGrid::Inside(int32_t x, int32_t y) const
{
    // The right and bottom edges are outside: ten 32-pixel columns from 0 accept x from 0 to 319.
    // The lower bound must be tested on the coordinate itself, because Column truncates -5 to
    // column 0. The 64-bit sums keep a far edge from overflowing.
    return x >= m_left && int64_t(x) < int64_t(m_left) + int64_t(m_hcells) * m_cellWidth && y >= m_top &&
           int64_t(y) < int64_t(m_top) + int64_t(m_vcells) * m_cellHeight;
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal)
{
    if (!path || !Inside(xs, ys) || !Inside(xg, yg)) return false;
    const int32_t si = int32_t(Column(xs)), sj = int32_t(Row(ys));
    const int32_t gi = int32_t(Column(xg)), gj = int32_t(Row(yg));
    if (At(si, sj) < 0 || At(gi, gj) < 0) return false;

    // A cell travels through the queue as one number, i * vcells + j, the same layout as m_cells.
    // With 10 rows, cell (9, 0) is 90, and 90 / 10 and 90 % 10 give it back.
    const int32_t start = si * m_vcells + sj, goal = gi * m_vcells + gj;
    bool found = false;
    g_queue.Clear();
    // The start counts as 1 rather than 0, because 0 would read as free and the search would enter
    // it again.
    At(si, sj) = 1;
    g_queue.Push(start);
    while (g_queue.count > 0)
    {
        // Cells leave the queue in the order they were reached, so step numbers never fall from
        // one pop to the next.
        const int32_t cell = g_queue.Pop();
        if (cell == goal)
        {
            found = true;
            break;
        }
        const int32_t i = cell / m_vcells, j = cell % m_vcells;
        const int32_t next = At(i, j) + 1;
        // Which neighbours are free and unreached, noted before any of them is given a value.
        const bool left = Free(i - 1, j), right = Free(i + 1, j), up = Free(i, j - 1), down = Free(i, j + 1);
        const bool leftDown = Free(i - 1, j + 1), leftUp = Free(i - 1, j - 1);
        const bool rightDown = Free(i + 1, j + 1), rightUp = Free(i + 1, j - 1);
        // The value is written at the moment of queuing, which stops another cell from queuing the
        // same neighbour again.
        auto reach = [&](int32_t ni, int32_t nj)
        {
            At(ni, nj) = next;
            g_queue.Push(ni * m_vcells + nj);
        };
        if (left) reach(i - 1, j);
        if (right) reach(i + 1, j);
        if (up) reach(i, j - 1);
        if (down) reach(i, j + 1);
        if (!diagonal) continue;
        // The saved flags are needed here: the straight neighbours have just been given values, so
        // a fresh Free would refuse them and block every diagonal move. A diagonal step counts as
        // one step, like a straight one.
        if (leftDown && left && down) reach(i - 1, j + 1);
        if (leftUp && left && up) reach(i - 1, j - 1);
        if (rightDown && right && down) reach(i + 1, j + 1);
        if (rightUp && right && up) reach(i + 1, j - 1);
    }
    // The step numbers are still in the cells at this point, and the loop below erases them.
    if (found) BuildPath(path, xs, ys, xg, yg, start, goal, diagonal);
    // The grid is left as it was found: reached cells go back to free.
    for (int32_t& value : m_cells)
        if (value > 0) value = kFree;
    return found;
}

void CGrid::BuildPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int32_t start,
                      int32_t goal, bool diagonal)
{
    path->Clear();
    path->SetKind(CPath::kStraight);
    path->SetClosed(false);
    // The route is built backwards from the exact goal position, not the centre of its cell, and
    // turned round at the end.
    path->AddPoint(float(xg), float(yg), 100);
    // Back from the goal, each time to a neighbour one step nearer the start, in this order.
    static constexpr int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                             {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const int32_t steps = diagonal ? 8 : 4;
    int32_t i = goal / m_vcells, j = goal % m_vcells;
    // When start and goal share a cell this loop does not run, and the path is just the two given
    // positions.
    while (i * m_vcells + j != start)
    {
        // Any cell other than the start holds at least 2, so the wanted value is at least 1 and
        // cannot match a free cell, a forbidden one, or the -1 that GetCell answers outside the
        // grid.
        const int32_t wanted = At(i, j) - 1;
        int32_t k = 0;
        // The straight steps come first in the table, so a diagonal is taken only when no straight
        // neighbour has the wanted value.
        while (k < steps && GetCell(i + kSteps[k][0], j + kSteps[k][1]) != wanted)
            ++k;
        if (k == steps) break; // no lower neighbour: cannot happen after a search, stop anyway
        i += kSteps[k][0];
        j += kSteps[k][1];
        // The start cell adds no centre, because the exact start position is added after the loop.
        if (i * m_vcells + j == start) break;
        // Half an odd cell size is rounded down: a 15-pixel cell at 0 has its centre at 7.
        const int64_t cx = int64_t(m_left) + int64_t(i) * m_cellWidth + m_cellWidth / 2;
        const int64_t cy = int64_t(m_top) + int64_t(j) * m_cellHeight + m_cellHeight / 2;
        path->AddPoint(float(cx), float(cy), 100);
    }
    path->AddPoint(float(xs), float(ys), 100);
    path->Reverse();
}

void CGrid::Draw() const
{
    for (int32_t i = 0; i < m_hcells; ++i)
    {
        for (int32_t j = 0; j < m_vcells; ++j)
        {
            const uint32_t colour = At(i, j) < 0 ? kForbiddenColour : kFreeColour;
            const int64_t x = int64_t(m_left) + int64_t(i) * m_cellWidth;
            const int64_t y = int64_t(m_top) + int64_t(j) * m_cellHeight;
            GR_Draw_Rectangle_Ext(float(x), float(y), float(x + m_cellWidth), float(y + m_cellHeight), colour,
                                  colour, colour, colour, false);
        }
    }
}

int32_t Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellwidth,
                           int32_t cellheight)
{
    // The product is formed in 64 bits, so 50000 x 50000 is refused instead of overflowing. The
    // limit also keeps every cell number within the int32_t entries of the queue.
    if (cellwidth == 0 || cellheight == 0 || hcells < 1 || vcells < 1 || int64_t(hcells) * vcells > INT32_MAX)
    {
        dbg_csol->Output("mp_grid_create: refused a grid of %d x %d cells of %d x %d pixels\n", hcells,
                         vcells, cellwidth, cellheight);
        return -1;
    }
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellwidth, cellheight);
    // Handles are slot indices, so after grid 1 of 0, 1 and 2 is destroyed, the next grid gets
    // handle 1.
    for (size_t slot = 0; slot < g_grids.size(); ++slot)
    {
        if (g_grids[slot]) continue;
        g_grids[slot] = std::move(grid);
        return int32_t(slot);
    }
    g_grids.push_back(std::move(grid));
    return int32_t(g_grids.size() - 1);
}

CGrid* Motion_Grid_Data(int32_t grid)
{
    // The table keeps ownership; the pointer holds until the grid is destroyed, even if the table
    // grows meanwhile, because the slots store pointers and not the grids themselves.
    return grid >= 0 && size_t(grid) < g_grids.size() ? g_grids[size_t(grid)].get() : nullptr;
}

void Motion_Grid_Destroy(int32_t grid)
{
    // The slot is emptied but not erased, since erasing would shift the later grids and change
    // their handles.
    if (Motion_Grid_Data(grid)) g_grids[size_t(grid)].reset();
}

void FINALIZE_Motion_Grid()
{
    g_grids.clear();
    g_grids.shrink_to_fit();
}

int32_t CountMpGridEntries()
{
    // Counts occupied slots, as the table's size also includes emptied ones.
    return int32_t(
        std::count_if(g_grids.begin(), g_grids.end(), [](const auto& grid) { return grid != nullptr; }));
}

void Motion_Grid_ClearAll(int32_t grid)
{
    if (CGrid* g = Motion_Grid_Data(grid)) g->ClearAll();
}

void Motion_Grid_ClearCell(int32_t grid, int32_t i, int32_t j)
{
    if (CGrid* g = Motion_Grid_Data(grid)) g->SetCell(i, j, kFree);
}

void Motion_Grid_AddCell(int32_t grid, int32_t i, int32_t j)
{
    if (CGrid* g = Motion_Grid_Data(grid)) g->SetCell(i, j, kForbidden);
}

int32_t Motion_Grid_GetCell(int32_t grid, int32_t i, int32_t j)
{
    const CGrid* g = Motion_Grid_Data(grid);
    // A bad handle gives the same -1 as a forbidden cell, so the result alone cannot tell them
    // apart.
    return g ? g->GetCell(i, j) : kForbidden;
}

void Motion_Grid_ClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Motion_Grid_Data(grid)) g->SetRectangle(x1, y1, x2, y2, kFree);
}

void Motion_Grid_AddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Motion_Grid_Data(grid)) g->SetRectangle(x1, y1, x2, y2, kForbidden);
}

void Motion_Grid_AddInstance(int32_t grid, CInstance* instance, bool precise)
{
    CGrid* g = Motion_Grid_Data(grid);
    if (g && instance) g->AddInstance(instance, precise);
}

bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal)
{
    CGrid* g = Motion_Grid_Data(grid);
    return g && g->FindPath(path, xstart, ystart, xgoal, ygoal, diagonal);
}

void Motion_Grid_Draw(int32_t grid)
{
    if (const CGrid* g = Motion_Grid_Data(grid)) g->Draw();
}

void Motion_Grid_to_dsGrid(int32_t grid, int32_t dsgrid)
{
    const CGrid* source = Motion_Grid_Data(grid);
    CDS_Grid* target = g_DSTableHooks.findGrid ? g_DSTableHooks.findGrid(dsgrid) : nullptr;
    // The lookup hook may be unset, which is reported in the same way as an unknown ds_grid.
    if (!source || !target) return QXError("Invalid source or destination grid");
    // Sizes are compared before the first write, so a mismatch leaves the target unchanged.
    if (target->GetWidth() != source->HCells() || target->GetHeight() != source->VCells())
        return QXError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    for (int32_t i = 0; i < source->HCells(); ++i)
    {
        for (int32_t j = 0; j < source->VCells(); ++j)
        {
            RValue value;
            SetReal(&value, source->GetCell(i, j));
            target->Set(i, j, &value);
        }
    }
}
