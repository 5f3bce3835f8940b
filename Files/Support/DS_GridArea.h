#pragma once
// The cells a grid rectangle or disk covers, clipped to the grid, and the walk over them:
// column by column, x outer and y inner, from the low bounds up.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Support/DS_Grid.h"

struct GridArea
{
    int32_t x0 = 0, x1 = -1; // columns, both included; empty when x1 < x0
    int32_t y0 = 0, y1 = -1;
    bool disk = false; // a cell also has to lie within the radius of the centre
    double cx = 0, cy = 0, radiusSquared = 0;
};

// A rectangle from two corners in any order.
inline GridArea GridRectangle(const CDS_Grid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    GridArea area;
    area.x0 = std::max(0, std::min(x1, x2));
    area.x1 = std::min(grid.m_width - 1, std::max(x1, x2));
    area.y0 = std::max(0, std::min(y1, y2));
    area.y1 = std::min(grid.m_height - 1, std::max(y1, y2));
    return area;
}

// A bound of a disk clamped to 0..size - 1 before it becomes an integer, so no centre or radius
// converts out of range; false when it lies outside, or is NaN.
inline bool ClampDiskBound(double bound, int32_t size, int32_t* out)
{
    if (size <= 0 || std::isnan(bound)) return false;
    *out = int32_t(std::clamp(bound, 0.0, double(size) - 1));
    return true;
}

// A disk of cells at integer coordinates within `radius` of the centre (x, y).
inline GridArea GridDisk(const CDS_Grid& grid, double x, double y, double radius)
{
    GridArea area;
    area.disk = true;
    area.cx = x;
    area.cy = y;
    area.radiusSquared = radius * radius;
    const double left = std::floor(x - radius), right = std::ceil(x + radius);
    const double top = std::floor(y - radius), bottom = std::ceil(y + radius);
    // NaN anywhere, or a range wholly outside, covers nothing.
    if (!(left <= right) || !(top <= bottom) || right < 0 || bottom < 0 || left > grid.m_width - 1.0 ||
        top > grid.m_height - 1.0)
        return area;
    if (!ClampDiskBound(left, grid.m_width, &area.x0) || !ClampDiskBound(right, grid.m_width, &area.x1) ||
        !ClampDiskBound(top, grid.m_height, &area.y0) || !ClampDiskBound(bottom, grid.m_height, &area.y1))
    {
        area.x0 = 0;
        area.x1 = -1;
    }
    return area;
}

// Calls visit(x, y, cell) for every cell of the area in order until it returns false; returns
// false when the walk was stopped.
template <typename Visit> bool ForEachGridCell(const CDS_Grid& grid, const GridArea& area, Visit visit)
{
    for (int32_t x = area.x0; x <= area.x1; ++x)
        for (int32_t y = area.y0; y <= area.y1; ++y)
        {
            if (area.disk)
            {
                const double dx = x - area.cx, dy = y - area.cy;
                if (dx * dx + dy * dy > area.radiusSquared) continue;
            }
            if (!visit(x, y, grid.CellAt(x, y))) return false;
        }
    return true;
}
