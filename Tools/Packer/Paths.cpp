// Paths.
#include "Tools/Packer/Paths.h"

// Writes the count and a whole table of slots before the first record, so the table stays
// contiguous and a path's index is its slot number.
void Pack_Paths(PackFile& file, const std::vector<std::optional<PackPath>>& paths)
{
    PackChunk& chunk = file.Add("PATH");
    chunk.U32(static_cast<uint32_t>(paths.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < paths.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // An empty path keeps its place in the table but gets no record, so later indices do not
        // shift.
        if (!paths[i]) continue;
        const PackPath& path = *paths[i];
        chunk.PointHere(slots[i]);
        chunk.Text(path.name.c_str());
        chunk.I32(path.kind);
        chunk.U32(path.closed ? 1 : 0);
        chunk.I32(path.precision);
        chunk.U32(static_cast<uint32_t>(path.points.size()));
        for (const PackPathPoint& point : path.points)
        {
            chunk.F32(point.x);
            chunk.F32(point.y);
            chunk.F32(point.speed);
        }
    }
}
