// The legacy tiles of a run-time room: one growable array on the engine heap, with lookups by
// id, by depth and by depth and point for the tile built-ins.
#include <algorithm>
#include <cstring>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace
{
// The covered span of one axis: [position, position + size × scale), ends swapped when the
// scale is negative.
bool SpanHolds(float position, int32_t size, float scale, float at)
{
    // With position 100, size 16 and scale -2 the end is 68, so the span is [68, 100): 68 is held
    // and 100 is not. A size or scale of zero leaves both ends equal, and such a span holds no
    // point.
    const float end = position + float(size) * scale;
    return at >= std::min(position, end) && at < std::max(position, end);
}

bool TileHolds(const RTile& tile, float x, float y)
{
    return SpanHolds(tile.x, tile.w, tile.xscale, x) && SpanHolds(tile.y, tile.h, tile.yscale, y);
}
} // namespace

// Stores a copy of the tile and returns its index. Whatever id the caller set is replaced by the
// next one from the room's counter.
int32_t CRoom::AddTile(const RTile& tile)
{
    if (m_tileCount >= m_tileCapacity)
    {
        // Room for ten more at a time: a full array of 10 grows to 20. The block may move here, so
        // indices stay good across an add but pointers into the array do not.
        const int32_t capacity = m_tileCount + 10;
        m_pTiles = static_cast<RTile*>(
            MemoryManager::ReAlloc(m_pTiles, uint64_t(capacity) * sizeof(RTile), __FILE__, __LINE__, true));
        m_tileCapacity = capacity;
    }
    RTile& added = m_pTiles[m_tileCount];
    added = tile;
    added.id = Room_Get_maxtileid() + 1;
    Room_Set_maxtileid(added.id);
    m_LastTile = m_tileCount++;
    return m_LastTile;
}

int32_t CRoom::FindTile(int32_t id)
{
    // The remembered index is only a hint. Deleting and sorting move tiles without updating it, so
    // its range and the id found there are checked before it is trusted; otherwise the scan runs.
    if (m_LastTile >= 0 && m_LastTile < m_tileCount && m_pTiles[m_LastTile].id == id) return m_LastTile;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].id == id)
        {
            m_LastTile = i;
            return i;
        }
    return -1;
}

void CRoom::DeleteTile(int32_t index)
{
    if (index < 0 || index >= m_tileCount) return;
    // Closes the gap and keeps the order: deleting index 1 of 5 moves three tiles down, and
    // deleting the last moves none.
    std::memmove(static_cast<void*>(m_pTiles + index), m_pTiles + index + 1,
                 sizeof(RTile) * size_t(m_tileCount - index - 1));
    if (--m_tileCount > 0) return;
    MemoryManager::Free(m_pTiles);
    m_pTiles = nullptr;
    // A capacity of zero makes the next AddTile allocate again instead of writing through the null
    // pointer.
    m_tileCapacity = 0;
}

// Puts the greatest depth first: depths 10, 30, 20 become 30, 20, 10.
void CRoom::SortTiles()
{
    if (m_tileCount < 2) return;
    if (std::is_sorted(m_pTiles, m_pTiles + m_tileCount,
                       [](const RTile& a, const RTile& b) { return a.depth > b.depth; }))
        return;
    // Insertion sort: stable, and a room's tiles are mostly in order already.
    for (int32_t i = 1; i < m_tileCount; ++i)
    {
        const RTile moving = m_pTiles[i];
        int32_t j = i;
        // The strict comparison stops at an equal depth, which keeps tiles of one depth in their
        // existing order.
        for (; j > 0 && m_pTiles[j - 1].depth < moving.depth; --j)
            m_pTiles[j] = m_pTiles[j - 1];
        m_pTiles[j] = moving;
    }
}

void CRoom::HideTilesDepth(float depth)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth) m_pTiles[i].visible = false;
}

void CRoom::ShowTilesDepth(float depth)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth) m_pTiles[i].visible = true;
}

void CRoom::ShiftTilesDepth(float depth, float dx, float dy)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == depth)
        {
            m_pTiles[i].x += dx;
            m_pTiles[i].y += dy;
        }
}

// Only the depth value changes here; array positions stay as they were until SortTiles runs.
void CRoom::ChangeTilesDepth(float from, float to)
{
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_pTiles[i].depth == from) m_pTiles[i].depth = to;
}

namespace
{
// Keeps the tiles `remove` does not pick, in their order; the array is freed when none is kept.
template <typename Remove> void KeepTiles(RTile*& tiles, int32_t& count, int32_t& capacity, Remove remove)
{
    int32_t kept = 0;
    // `kept` never passes `i`, so a tile is only overwritten after it has been tested.
    for (int32_t i = 0; i < count; ++i)
        if (!remove(tiles[i])) tiles[kept++] = tiles[i];
    count = kept;
    if (kept > 0) return;
    MemoryManager::Free(tiles);
    tiles = nullptr;
    capacity = 0;
}
} // namespace

void CRoom::DeleteTilesDepth(float depth)
{
    KeepTiles(m_pTiles, m_tileCount, m_tileCapacity, [&](const RTile& tile) { return tile.depth == depth; });
}

void CRoom::DeleteTilesAtDepth(float depth, float x, float y)
{
    KeepTiles(m_pTiles, m_tileCount, m_tileCapacity,
              [&](const RTile& tile) { return tile.depth == depth && TileHolds(tile, x, y); });
}

// Among the tiles covering the point, picks the one whose centre is closest, or returns -1 when
// none does. Hidden tiles count too.
int32_t CRoom::FindTileAtDepth(float depth, float x, float y)
{
    int32_t found = -1;
    float nearest = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
    {
        const RTile& tile = m_pTiles[i];
        if (tile.depth != depth || !TileHolds(tile, x, y)) continue;
        // The signed scale puts the centre on the covered side: x 100, width 16 and scale -2 give
        // 84.
        const float cx = tile.x + float(tile.w) * tile.xscale * 0.5f - x;
        const float cy = tile.y + float(tile.h) * tile.yscale * 0.5f - y;
        const float distance = cx * cx + cy * cy;
        // Squared distances order the same as real ones, so no root is needed; on a tie the
        // earlier tile stays.
        if (found < 0 || distance < nearest)
        {
            found = i;
            nearest = distance;
        }
    }
    return found;
}
