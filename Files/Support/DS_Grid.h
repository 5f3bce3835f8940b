#pragma once
// ds_grid: a two-dimensional array of script values, column x and row y, cell (x, y) at slot
// x + y x width. Rectangles are given by two corners in any order and clipped to the grid;
// disks by a centre and a radius (cells at integer coordinates within the radius), clipped.
// Both are visited column by column: x outer, y inner. Unlike the other containers, a grid keeps
// its proxy while it lives: sizing and clearing leave it in place.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// Cell operations: what an operand does to a cell.
enum GridOperation : int32_t
{
    GRID_OP_SET = 1,      // the cell becomes a copy of the operand
    GRID_OP_ADD = 2,      // strings join (cut to 1023 bytes), numbers add; otherwise set
    GRID_OP_MULTIPLY = 3, // numbers multiply; a string on either side leaves the cell
};

class CDS_Grid
{
public:
    RValue* m_pCells = nullptr; // width x height slots on the engine heap, null when empty
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_pProxy = nullptr;

    // A grid of that size (negative sizes count as 0), every cell the real 0.
    CDS_Grid(int32_t width, int32_t height);
    // Releases every cell, frees the cells, detaches the proxy.
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
    // The cell, unchecked: the caller guarantees Inside(x, y).
    RValue* CellAt(int32_t x, int32_t y) const { return &m_pCells[int64_t(x) + int64_t(y) * m_width]; }
    // The cell, null outside the grid.
    RValue* GetCell(int32_t x, int32_t y) const { return Inside(x, y) ? CellAt(x, y) : nullptr; }

    // Releases every cell fully and gives the grid the new size (negative sizes count as 0),
    // every cell the real 0. A size whose cell count does not fit an int32, or whose storage
    // cannot be had, reports the failure to the heap and leaves the grid 0 x 0.
    //
    // Every change that frees or moves the cells (SetSize, Resize, Clear, Assign, Shuffle, Sort,
    // ReadFromString) raises "... the grid is in use by <row>" and changes nothing while a
    // built-in that runs script code holds the grid (Hold_Refuses); writes into cells do not.
    void SetSize(int32_t width, int32_t height);
    // Stores a copy of `value` in cell (x, y); the caller guarantees Inside(x, y).
    void Set(int32_t x, int32_t y, const RValue* value);
    // The new size, keeping the cells inside both sizes; new cells are the real 0.
    void Resize(int32_t width, int32_t height);
    // Every cell becomes a copy of `value`.
    void Clear(const RValue* value);
    // The size of `source` and a copy of every cell (itself: nothing).
    void Assign(const CDS_Grid* source);

    // The operation on cell (x, y); outside the grid the line "Grid %d, index out of bounds
    // writing [%d,%d] - size is [%d,%d]\n" naming `handle` goes to the release console.
    void Cell_Operation(int32_t handle, int32_t code, int32_t x, int32_t y, const RValue* value);
    // The operation on every cell of a rectangle or a disk.
    void Region_Operation(int32_t code, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void Disk_Operation(int32_t code, double x, double y, double radius, const RValue* value);
    // The operation on the cells of this grid with the cells of a rectangle of `source` (this
    // grid too) as operands, its smallest corner at (x, y); cells falling outside are skipped,
    // and overlapping areas of one grid are read before they are written.
    void Grid_Operation(int32_t code, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t x, int32_t y);
    // 8 x width x height random swaps of cells from the engine generator.
    void Shuffle();
    // Reorders whole rows by the values in `column` (stable; `direction` +1 ascending, -1
    // descending); a column outside the grid leaves it unchanged.
    void Sort(int32_t column, int32_t direction);

    // The text form (version 602: width, height, then the cells column by column) as a new
    // engine-heap text the caller frees with MemoryManager::Free.
    char* WriteToString() const;
    // Replaces size and cells from a text of version 601 or 602 (`legacy`: oldest records).
    // False, with the grid unchanged, for another version or a size that cannot be.
    bool ReadFromString(const char* text, bool legacy);

    // Region queries. Sums and means give a real in `result` (released first): Get_Sum reads
    // every cell as a number (a cell without one raises the reader's error); the others add only
    // plain reals (whole kind word 0); 0 when nothing was added.
    void Get_Sum(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void Get_Mean(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void Get_Disk_Sum(RValue* result, double x, double y, double radius) const;
    void Get_Disk_Mean(RValue* result, double x, double y, double radius) const;
    // A copy of the largest (smallest) cell, the first of equal ones, into `result` (released
    // first); no cell leaves `result` as it was. While g_DebugMode is set, a comparison of a
    // string with another kind prints a warning naming the built-in.
    void Get_Max(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void Get_Min(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void Get_Disk_Max(RValue* result, double x, double y, double radius) const;
    void Get_Disk_Min(RValue* result, double x, double y, double radius) const;
    // The first cell comparing equal to `value`: the real 1 or 0, its column or its row (-1
    // when there is none), into `result` (released first).
    void Value_Exists(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      const RValue* value) const;
    void Value_X(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void Value_Y(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void Value_Disk_Exists(RValue* result, double x, double y, double radius, const RValue* value) const;
    void Value_Disk_X(RValue* result, double x, double y, double radius, const RValue* value) const;
    void Value_Disk_Y(RValue* result, double x, double y, double radius, const RValue* value) const;

private:
    // SetSize without the hold check: construction and destruction.
    void ReplaceCells(int32_t width, int32_t height);
};
