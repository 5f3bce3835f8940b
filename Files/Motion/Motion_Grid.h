#pragma once
// Motion-planning grids: a grid of cells over a room rectangle, each free (0) or forbidden (-1),
// on which a breadth-first search finds a path of cell centres around forbidden cells. Grids are
// integer handles into a table that reuses the first empty slot; a handle that names no grid
// makes every operation do nothing (or answer -1 or false). Main thread only: all grids share one
// search queue.
//
//   int32_t grid = Motion_Grid_Create(0, 0, 10, 10, 32, 32);
//   Motion_Grid_AddRectangle(grid, 160, 0, 191, 287);   // a wall in column 5
//   Motion_Grid_Path(grid, Path_Data(path), 16, 16, 300, 16, false);
#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

class CGrid
{
public:
    // A grid of hcells × vcells cells of cellwidth × cellheight pixels with its top-left corner at
    // (left, top), every cell free. The caller has checked the sizes (Motion_Grid_Create).
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellwidth, int32_t cellheight);

    // Cell (i, j); -1 outside the grid.
    int32_t GetCell(int32_t i, int32_t j) const;
    // Sets cell (i, j); nothing outside the grid.
    void SetCell(int32_t i, int32_t j, int32_t value);
    // Every cell free, forbidden ones included.
    void ClearAll();
    // Sets every cell the room rectangle between two opposite corners touches.
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Forbids the cells the instance covers: every cell of its bounding box, or, when `precise`
    // (or its precise sprite is its mask), only those its collision area meets.
    void AddInstance(CInstance* instance, bool precise);
    // Breadth-first search from the start cell to the goal cell; on success the path becomes the
    // straight open route start, cell centres, goal (speed 100). False, the path untouched, for a
    // null path, an end outside the grid or on a forbidden cell, or no route. Diagonal moves pass
    // only between two free orthogonal neighbours.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
    // Each cell as a filled rectangle: red when forbidden, green when free.
    void Draw() const;

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }

private:
    // The cell column (or row) of a room coordinate, truncated towards zero.
    int64_t Column(int64_t x) const { return (x - m_left) / m_cellWidth; }
    int64_t Row(int64_t y) const { return (y - m_top) / m_cellHeight; }
    bool Inside(int32_t x, int32_t y) const;
    bool Free(int32_t i, int32_t j) const
    {
        return i >= 0 && i < m_hcells && j >= 0 && j < m_vcells && At(i, j) == 0;
    }
    int32_t& At(int32_t i, int32_t j) { return m_cells[size_t(i) * size_t(m_vcells) + size_t(j)]; }
    int32_t At(int32_t i, int32_t j) const { return m_cells[size_t(i) * size_t(m_vcells) + size_t(j)]; }
    void BuildPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int32_t start, int32_t goal,
                   bool diagonal);

    int32_t m_left, m_top;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_hcells, m_vcells;
    // Cell (i, j) at i × vcells + j; 0 free, -1 forbidden, during a search the distance from the
    // start plus 1.
    std::vector<int32_t> m_cells;
    int32_t m_cellTotal;
};

// A new grid, all cells free: its handle. Cell sizes of 0, counts below 1 and more than
// 2^31 - 1 cells are refused with one debug-console line naming the sizes: -1.
int32_t Motion_Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellwidth,
                           int32_t cellheight);
void Motion_Grid_Destroy(int32_t grid);
// Destroys every grid (shut-down).
void FINALIZE_Motion_Grid();
// Grids in the table.
int32_t CountMpGridEntries();
// The grid of a handle, null when none.
CGrid* Motion_Grid_Data(int32_t grid);

void Motion_Grid_ClearAll(int32_t grid);
void Motion_Grid_ClearCell(int32_t grid, int32_t i, int32_t j);
void Motion_Grid_AddCell(int32_t grid, int32_t i, int32_t j);
// The cell's value; -1 for a bad grid or index.
int32_t Motion_Grid_GetCell(int32_t grid, int32_t i, int32_t j);
void Motion_Grid_ClearRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddRectangle(int32_t grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_Grid_AddInstance(int32_t grid, CInstance* instance, bool precise);
bool Motion_Grid_Path(int32_t grid, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool diagonal);
void Motion_Grid_Draw(int32_t grid);
// Copies every cell, as a real, into cell (i, j) of the ds_grid `dsgrid`. Raises "Invalid source
// or destination grid" when either handle names none, and "Error, grid sizes do not match
// (mp_grid_to_ds_grid) " when the sizes differ.
void Motion_Grid_to_dsGrid(int32_t grid, int32_t dsgrid);
