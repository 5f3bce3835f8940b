// The read-only queries of a grid over a rectangle or a disk.
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_GridArea.h"

namespace
{
// The sum of the plain reals (whole kind word 0) of the area, or their mean.
void SumOfReals(const CDS_Grid& grid, const GridArea& area, RValue* result, bool mean)
{
    double sum = 0;
    // Counts only the cells that were added, so the others do not dilute a mean: 2, "x" and 4 give
    // 6 / 2 = 3.
    int64_t added = 0;
    ForEachGridCell(grid, area,
                    [&](int32_t, int32_t, const RValue* cell)
                    {
                        // Tests the whole kind word, whereas Get_Sum tests what KIND_RValue
                        // returns and converts other cells through the reader.
                        if (cell->kind == VALUE_REAL)
                        {
                            sum += cell->val;
                            ++added;
                        }
                        return true;
                    });
    // With nothing added the sum of 0 is returned as it is, which avoids dividing 0 by 0.
    ReplaceReal(result, mean && added > 0 ? sum / double(added) : sum);
}

// The largest (`sign` +1) or smallest (-1) cell of the area, the first of equal ones. While
// the engine is in debug mode a string compared with another kind draws one warning naming
// `builtin`.
void Extreme(const CDS_Grid& grid, const GridArea& area, RValue* result, int32_t sign, const char* builtin)
{
    // Points into the grid during the walk; a copy is made only at the end, once the winner is
    // known.
    const RValue* best = nullptr;
    bool mixed = false;
    ForEachGridCell(grid, area,
                    [&](int32_t, int32_t, const RValue* cell)
                    {
                        if (!best)
                        {
                            best = cell;
                            return true;
                        }
                        const int32_t order = QXCompareVal(best, cell, theprec, false);
                        // Checked before `best` may change, so it looks at the same pair that was
                        // just compared. The flag gathers all such pairs into a single warning.
                        if (g_DebugMode && (best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING))
                            mixed = true;
                        // Strictly less, so an equal cell does not displace an earlier one. With
                        // best 3 and cell 7 the comparison is negative: times +1 it takes the 7,
                        // times -1 it keeps the 3.
                        if (order * sign < 0) best = cell;
                        return true;
                    });
    // An area without cells returns here, so the caller has to give `result` a meaningful value
    // beforehand if it may be empty.
    if (!best) return;
    if (mixed)
        rel_csol->Output("Warning:: %s called on grid with mix of strings and numerical values\n", builtin);
    ASSIGN_RValue(result, best);
}

// Selects what Search reports about the one cell it finds, and also its answer when there is none.
enum class Answer
{
    Exists,
    Column,
    Row,
};

// Walks until the first match and stops there. With matches at (0, 5) and (1, 0), the walk meets
// (0, 5) first, because column 0 is finished before column 1 starts.
void Search(const CDS_Grid& grid, const GridArea& area, RValue* result, const RValue* value, Answer answer)
{
    double found = answer == Answer::Exists ? 0 : -1;
    ForEachGridCell(grid, area,
                    [&](int32_t x, int32_t y, const RValue* cell)
                    {
                        if (QXCompareVal(cell, value, theprec, false) != 0) return true;
                        // Coordinates become reals here, as the result is a script number.
                        found = answer == Answer::Exists ? 1 : (answer == Answer::Column ? x : y);
                        return false;
                    });
    ReplaceReal(result, found);
}
} // namespace

void CDS_Grid::Get_Sum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    // Makes the result a valid real before the walk, as the reader may raise an error partway. It
    // also lets the last line store the payload alone.
    ReplaceReal(result, 0);
    double sum = 0;
    ForEachGridCell(*this, GridRectangle(*this, x1, y1, x2, y2),
                    [&sum](int32_t, int32_t, const RValue* cell)
                    {
                        // Plain reals skip the reader, which would give their payload too.
                        sum += KIND_RValue(cell) == VALUE_REAL ? cell->val : QXGetReal(cell, 0);
                        return true;
                    });
    result->val = sum;
}

void CDS_Grid::Get_Mean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    SumOfReals(*this, GridRectangle(*this, x1, y1, x2, y2), result, true);
}

void CDS_Grid::Get_Disk_Sum(RValue* result, double x, double y, double radius) const
{
    // A disk that covers no cell gives 0, the same answer as cells that add up to 0.
    SumOfReals(*this, GridDisk(*this, x, y, radius), result, false);
}

void CDS_Grid::Get_Disk_Mean(RValue* result, double x, double y, double radius) const
{
    SumOfReals(*this, GridDisk(*this, x, y, radius), result, true);
}

void CDS_Grid::Get_Max(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    // The name is only text for the mixed-kinds warning, so it should match the built-in the
    // script called.
    Extreme(*this, GridRectangle(*this, x1, y1, x2, y2), result, 1, "ds_grid_get_max");
}

void CDS_Grid::Get_Min(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme(*this, GridRectangle(*this, x1, y1, x2, y2), result, -1, "ds_grid_get_min");
}

void CDS_Grid::Get_Disk_Max(RValue* result, double x, double y, double radius) const
{
    Extreme(*this, GridDisk(*this, x, y, radius), result, 1, "ds_grid_get_disk_max");
}

void CDS_Grid::Get_Disk_Min(RValue* result, double x, double y, double radius) const
{
    Extreme(*this, GridDisk(*this, x, y, radius), result, -1, "ds_grid_get_disk_min");
}

void CDS_Grid::Value_Exists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const RValue* value) const
{
    Search(*this, GridRectangle(*this, x1, y1, x2, y2), result, value, Answer::Exists);
}

// Value_X and Value_Y each search anew. Given the same area and value on an unchanged grid they
// stop at the same cell, so their answers form one coordinate pair.
void CDS_Grid::Value_X(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const RValue* value) const
{
    Search(*this, GridRectangle(*this, x1, y1, x2, y2), result, value, Answer::Column);
}

void CDS_Grid::Value_Y(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const RValue* value) const
{
    Search(*this, GridRectangle(*this, x1, y1, x2, y2), result, value, Answer::Row);
}

// Only cells within the radius are compared, not the whole bounding square: centre (2, 2) with
// radius 1 covers five cells, and corner (1, 1) is left out because 1 + 1 exceeds 1.
void CDS_Grid::Value_Disk_Exists(RValue* result, double x, double y, double radius, const RValue* value) const
{
    Search(*this, GridDisk(*this, x, y, radius), result, value, Answer::Exists);
}

void CDS_Grid::Value_Disk_X(RValue* result, double x, double y, double radius, const RValue* value) const
{
    Search(*this, GridDisk(*this, x, y, radius), result, value, Answer::Column);
}

// The row is counted from the top of the grid, not from the disk's edge, so it can be passed to
// GetCell directly once -1 has been ruled out.
void CDS_Grid::Value_Disk_Y(RValue* result, double x, double y, double radius, const RValue* value) const
{
    Search(*this, GridDisk(*this, x, y, radius), result, value, Answer::Row);
}
