/*
 * Keeps a two-dimensional table of script values in one row-major block and builds, resizes,
 * fills, sorts, shuffles and serialises it. Changes to the whole table check for a hold first,
 * then replace, move or refill the block. Writes by cell, rectangle, disk or source grid all end
 * in one shared operation routine, which leaves the block where it is. A value copied in goes
 * through a store that is handed the grid's proxy, so the proxy is ensured or shared beforehand,
 * while values that only change place inside the grid move raw.
 */
#include "Files/Support/DS_Grid.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_GridArea.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
// WriteToString puts this number first and ReadFromString hands it to DS_OpenText, so a change to
// the record layout concerns both.
constexpr int32_t kGridVersion = 602;
// Joined texts of an add are cut to this many bytes.
constexpr size_t kMaxJoinedText = 1023;

double AsReal(const RValue* value)
{
    return KIND_RValue(value) == VALUE_REAL ? value->val : REAL_RValue_Ex(value);
}

} // namespace

// The member initialisers have already made the grid 0 x 0 with a null block, so ReplaceCells
// finds nothing to release and simply allocates.
CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    ReplaceCells(width, height);
}

// Goes straight to ReplaceCells, so a hold cannot stop destruction. The cells are released before
// the proxy is detached.
CDS_Grid::~CDS_Grid()
{
    ReplaceCells(0, 0);
    DS_DetachProxy(m_pProxy);
}

void CDS_Grid::SetSize(int32_t width, int32_t height)
{
    if (Hold_Refuses(this, DS_GRID_IN_USE)) return;
    ReplaceCells(width, height);
}

void CDS_Grid::ReplaceCells(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The old count is taken in 64 bits before the size members change, because the release loop
    // needs the size the block still has.
    const int64_t oldCells = int64_t(m_width) * m_height;
    for (int64_t i = 0; m_pCells && i < oldCells; ++i)
        FREE_RValue(&m_pCells[i]);

    const int64_t cells = int64_t(width) * height;
    // An empty size and an oversized one both drop the block, but only the empty one keeps its
    // dimensions: 5 x 0 stays 5 wide and 0 high, while too many cells give 0 x 0.
    if (cells == 0 || cells > kDSMaxSlots)
    {
        MemoryManager::Free(m_pCells);
        m_pCells = nullptr;
        m_width = cells == 0 ? width : 0;
        m_height = cells == 0 ? height : 0;
        if (cells > kDSMaxSlots) MemoryManager::ReportFailure(uint64_t(cells) * sizeof(RValue));
        return;
    }
    void* block =
        MemoryManager::ReAlloc(m_pCells, uint64_t(cells) * sizeof(RValue), __FILE__, __LINE__, true);
    // The old values are already released here, so the old contents cannot be kept. The block is
    // freed and the size zeroed to keep pointer and dimensions in agreement.
    if (!block)
    {
        MemoryManager::Free(m_pCells);
        m_pCells = nullptr;
        m_width = m_height = 0;
        return;
    }
    m_pCells = static_cast<RValue*>(block);
    // A reused block still holds the bytes of released values. All-zero bytes read as the real 0,
    // so clearing them stops a later release from touching a value twice.
    std::memset(static_cast<void*>(m_pCells), 0, size_t(cells) * sizeof(RValue));
    m_width = width;
    m_height = height;
}

void CDS_Grid::Set(int32_t x, int32_t y, const RValue* value)
{
    // This may set m_pProxy, so it has to come before the store that is passed it.
    DS_EnsureProxy(m_pProxy, DS_KIND_GRID, this, value);
    DS_StoreValue(CellAt(x, y), value, m_pProxy);
}

void CDS_Grid::Resize(int32_t width, int32_t height)
{
    if (Hold_Refuses(this, DS_GRID_IN_USE)) return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int64_t cells = int64_t(width) * height;
    // Size and allocation failures return before any cell is touched, so unlike SetSize a failed
    // Resize leaves the grid as it was.
    if (cells > kDSMaxSlots)
    {
        MemoryManager::ReportFailure(uint64_t(cells) * sizeof(RValue));
        return;
    }
    RValue* fresh = nullptr;
    if (cells > 0)
    {
        fresh = static_cast<RValue*>(
            MemoryManager::Alloc(uint64_t(cells) * sizeof(RValue), __FILE__, __LINE__, true));
        if (!fresh) return;
    }
    // Kept cells move as raw values: they stay in this grid, under the same proxy.
    for (int32_t y = 0; y < std::min(m_height, height); ++y)
        for (int32_t x = 0; x < std::min(m_width, width); ++x)
        {
            RValue* old = CellAt(x, y);
            // The slot is recomputed with the new width, since the row stride changes. Going from
            // 3 x 2 to 2 x 4, cell (1, 1) moves from slot 1 + 1 x 3 = 4 to slot 1 + 1 x 2 = 3.
            fresh[int64_t(x) + int64_t(y) * width] = *old;
            // The new block now owns the value. Turning the old slot into a plain real keeps the
            // release loop below from freeing it, so that loop only affects cells cut off by the
            // new size.
            SetReal(old, 0);
        }
    for (int64_t i = 0; m_pCells && i < int64_t(m_width) * m_height; ++i)
        FREE_RValue(&m_pCells[i]);
    MemoryManager::Free(m_pCells);
    m_pCells = fresh;
    m_width = width;
    m_height = height;
}

void CDS_Grid::Clear(const RValue* value)
{
    if (Hold_Refuses(this, DS_GRID_IN_USE)) return;
    DS_EnsureProxy(m_pProxy, DS_KIND_GRID, this, value);
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            DS_StoreValue(CellAt(x, y), value, m_pProxy);
}

void CDS_Grid::Assign(const CDS_Grid* source)
{
    if (!source || source == this || Hold_Refuses(this, DS_GRID_IN_USE)) return;
    ReplaceCells(source->m_width, source->m_height);
    // ReplaceCells leaves 0 x 0 when it cannot get storage. Copying by the source's size would
    // then write through a null block.
    if (m_width != source->m_width || m_height != source->m_height) return;
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_GRID, this);
    const int64_t cells = int64_t(m_width) * m_height;
    // Both grids have the same width by now, so one linear index names the same cell in each and
    // no coordinates are needed.
    for (int64_t i = 0; i < cells; ++i)
        DS_StoreValue(&m_pCells[i], &source->m_pCells[i], m_pProxy);
}

namespace
{
// The cell operations. `cell` and `operand` may be one value.
void DoOperation(int32_t code, RValue* cell, const RValue* operand, DS_GCProxy*& proxy, CDS_Grid* grid)
{
    // Both kinds are read before anything is written, because writing the cell also changes the
    // operand when the two are one value.
    const uint32_t cellKind = KIND_RValue(cell), operandKind = KIND_RValue(operand);
    switch (code)
    {
    case GRID_OP_SET:
        DS_EnsureProxy(proxy, DS_KIND_GRID, grid, operand);
        DS_StoreValue(cell, operand, proxy);
        return;
    case GRID_OP_ADD:
        if (cellKind == VALUE_STRING && operandKind == VALUE_STRING)
        {
            const char* first = RValue_Text(cell) ? RValue_Text(cell) : "";
            const char* second = RValue_Text(operand) ? RValue_Text(operand) : "";
            char joined[kMaxJoinedText + 1];
            const size_t firstLength = std::min(std::strlen(first), kMaxJoinedText);
            // The second text gets only the room the first one leaves: with 1000 and 50 bytes, 23
            // of the second are kept and the total is 1023. The buffer's extra byte holds the
            // terminator.
            const size_t secondLength = std::min(std::strlen(second), kMaxJoinedText - firstLength);
            std::memcpy(joined, first, firstLength);
            std::memcpy(joined + firstLength, second, secondLength);
            joined[firstLength + secondLength] = '\0';
            // The joined text lives in the local buffer, so replacing the cell's string is fine
            // even when the operand is that same cell.
            QXCreateString(cell, joined);
            return;
        }
        // Text and numbers are not converted into each other here: adding 5 to a cell holding "a"
        // leaves 5.
        if (cellKind == VALUE_STRING || cellKind == VALUE_OBJECT || operandKind == VALUE_STRING ||
            operandKind == VALUE_OBJECT)
        {
            DS_EnsureProxy(proxy, DS_KIND_GRID, grid, operand);
            DS_StoreValue(cell, operand, proxy);
            return;
        }
        {
            const double sum = AsReal(cell) + AsReal(operand);
            SetReal(cell, sum);
        }
        return;
    case GRID_OP_MULTIPLY:
        if (cellKind == VALUE_STRING || operandKind == VALUE_STRING) return;
        {
            const double product = AsReal(cell) * AsReal(operand);
            SetReal(cell, product);
        }
        return;
    default:
        return;
    }
}
} // namespace

void CDS_Grid::Cell_Operation(int32_t handle, int32_t code, int32_t x, int32_t y, const RValue* value)
{
    if (!Inside(x, y))
    {
        rel_csol->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", handle, x, y,
                         m_width, m_height);
        return;
    }
    DoOperation(code, CellAt(x, y), value, m_pProxy, this);
}

void CDS_Grid::Region_Operation(int32_t code, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                const RValue* value)
{
    // The rectangle is clipped before the walk, so corners beyond the edges are accepted silently,
    // unlike in Cell_Operation. The visitor returns true each time so that the walk never stops
    // early.
    ForEachGridCell(*this, GridRectangle(*this, x1, y1, x2, y2),
                    [&](int32_t, int32_t, RValue* cell)
                    {
                        DoOperation(code, cell, value, m_pProxy, this);
                        return true;
                    });
}

void CDS_Grid::Disk_Operation(int32_t code, double x, double y, double radius, const RValue* value)
{
    ForEachGridCell(*this, GridDisk(*this, x, y, radius),
                    [&](int32_t, int32_t, RValue* cell)
                    {
                        DoOperation(code, cell, value, m_pProxy, this);
                        return true;
                    });
}

void CDS_Grid::Grid_Operation(int32_t code, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, int32_t x, int32_t y)
{
    if (!source) return;
    // Clipping is against the source, and the clipped corner is what lands on (x, y): columns -2
    // to 1 become 0 to 1, and column 0 goes to x.
    const GridArea area = GridRectangle(*source, x1, y1, x2, y2);
    if (area.x1 < area.x0 || area.y1 < area.y0) return;
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_GRID, this);
    // Visited so that an overlapping area of one grid is read before it is written: columns
    // (rows) from high to low when the target lies after the source.
    const bool columnsDown = x > area.x0, rowsDown = y > area.y0;
    // Counted after the empty check above, so both are at least 1.
    const int32_t columns = area.x1 - area.x0 + 1, rows = area.y1 - area.y0 + 1;
    for (int32_t i = 0; i < columns; ++i)
    {
        // Copying columns 0 to 2 onto x = 1 within one grid runs 2 to 3, 1 to 2, 0 to 1. Going
        // upwards would overwrite column 1 before it had been read.
        const int32_t sx = columnsDown ? area.x1 - i : area.x0 + i;
        // Summed in 64 bits, so a target near the int32 limits cannot wrap round into the grid.
        const int64_t tx = int64_t(x) + sx - area.x0;
        if (tx < 0 || tx >= m_width) continue;
        for (int32_t j = 0; j < rows; ++j)
        {
            const int32_t sy = rowsDown ? area.y1 - j : area.y0 + j;
            const int64_t ty = int64_t(y) + sy - area.y0;
            if (ty < 0 || ty >= m_height) continue;
            DoOperation(code, CellAt(int32_t(tx), int32_t(ty)), source->CellAt(sx, sy), m_pProxy, this);
        }
    }
}

void CDS_Grid::Shuffle()
{
    if (Hold_Refuses(this, DS_GRID_IN_USE)) return;
    // An empty grid makes no steps, so the generator is not asked for a number below 0. A 2 x 3
    // grid makes 48 steps of four draws each, and the draws happen even when both picks are the
    // same cell.
    for (int64_t step = 0; step < int64_t(m_width) * m_height * 8; ++step)
    {
        const int32_t x1 = QXRandom(m_width);
        const int32_t x2 = QXRandom(m_width);
        const int32_t y1 = QXRandom(m_height);
        const int32_t y2 = QXRandom(m_height);
        if (x1 != x2 || y1 != y2) std::swap(*CellAt(x1, y1), *CellAt(x2, y2));
    }
}

void CDS_Grid::Sort(int32_t column, int32_t direction)
{
    // Fewer than two rows have no order to change, so nothing is allocated for them.
    if (column < 0 || column >= m_width || m_height < 2 || Hold_Refuses(this, DS_GRID_IN_USE)) return;
    const size_t rowBytes = size_t(m_width) * sizeof(RValue);
    auto* order = static_cast<int32_t*>(
        MemoryManager::Alloc(uint64_t(m_height) * 2 * sizeof(int32_t), __FILE__, __LINE__));
    auto* scratch =
        static_cast<RValue*>(MemoryManager::Alloc(uint64_t(m_height) * rowBytes, __FILE__, __LINE__));
    if (order && scratch)
    {
        for (int32_t i = 0; i < m_height; ++i)
            order[i] = i;
        // Only row numbers are sorted, so the cells the comparison reads stay put throughout.
        // Ascending, the values 30, 10, 20 give the order 1, 2, 0, meaning that row 0 takes old
        // row 1.
        DS_MergeSort(
            order, order + m_height, m_height,
            [this, column, direction](int32_t a, int32_t b)
            { return QXCompareVal(CellAt(column, a), CellAt(column, b), theprec, false) * direction; });
        // Rows are contiguous: they move whole, as raw values.
        std::memcpy(static_cast<void*>(scratch), m_pCells, size_t(m_height) * rowBytes);
        // Rows are read from the scratch copy because the grid's own rows are being overwritten.
        // Rows already in place are skipped.
        for (int32_t i = 0; i < m_height; ++i)
            if (order[i] != i)
                std::memcpy(static_cast<void*>(CellAt(0, i)), &scratch[int64_t(order[i]) * m_width],
                            rowBytes);
    }
    MemoryManager::Free(order);
    MemoryManager::Free(scratch);
}

char* CDS_Grid::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(kGridVersion);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    // Column order is not memory order: in a 3 x 2 grid, cell (1, 0) is record 2 but slot 1.
    // ReadFromString relies on this order.
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            WriteValue(&stream, CellAt(x, y));
    return DS_EncodeText(&stream);
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy)
{
    if (Hold_Refuses(this, DS_GRID_IN_USE)) return false;
    CStream stream;
    int32_t mode;
    if (!DS_OpenText(&stream, text, kGridVersion, legacy, &mode)) return false;
    const int32_t width = stream.ReadInteger();
    const int32_t height = stream.ReadInteger();
    if (width < 0 || height < 0) return false;
    const int64_t cells = int64_t(width) * height;
    if (cells > kDSMaxSlots || !DS_CountFits(&stream, cells, 4)) return false;
    DS_RecordBatch batch; // column by column
    // All records are read before the grid is touched, so a text that breaks off midway leaves the
    // old cells intact.
    if (!batch.Read(&stream, cells, mode)) return false;

    ReplaceCells(width, height);
    // The old contents are gone by now: if storage could not be had, the grid is 0 x 0 and the
    // caller gets false.
    if (m_width != width || m_height != height) return false;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
        {
            // Turns the column-by-column record order back into coordinates: with height 2, cell
            // (1, 0) is record 1 x 2 + 0 = 2.
            const RValue* value = batch[int64_t(x) * height + y];
            DS_EnsureProxy(m_pProxy, DS_KIND_GRID, this, value);
            DS_StoreValue(CellAt(x, y), value, m_pProxy);
        }
    return true;
}
