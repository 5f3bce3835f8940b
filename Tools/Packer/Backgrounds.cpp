// Backgrounds and tilesets.
#include "Tools/Packer/Backgrounds.h"

// Writes the background records, with an offset table in front and tileset fields where the
// runtime layout has them. Pack_Backgrounds reserves the offsets first and points each one at its
// record as it gets there, taking the tile table from Pack_TilesetIds, which builds one when the
// tileset brings none.
std::vector<uint32_t> Pack_TilesetIds(const PackTileset& tileset)
{
    if (!tileset.ids.empty()) return tileset.ids;
    std::vector<uint32_t> ids;
    // Two tiles of two frames give 0, 0, 1, 1.
    for (int32_t tile = 0; tile < tileset.count; ++tile)
        for (int32_t frame = 0; frame < tileset.framesPerTile; ++frame)
            ids.push_back(static_cast<uint32_t>(tile));
    return ids;
}

void Pack_Backgrounds(PackFile& file, const std::vector<std::optional<PackBackground>>& backgrounds,
                      bool newerRuntime, const std::vector<int64_t>& pageEntries)
{
    PackChunk& chunk = file.Add("BGND");
    chunk.U32(static_cast<uint32_t>(backgrounds.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < backgrounds.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < backgrounds.size(); ++i)
    {
        // The slot is never pointed at a record, yet it keeps its place so that later indices do
        // not shift.
        if (!backgrounds[i]) continue;
        const PackBackground& background = *backgrounds[i];
        chunk.PointHere(slots[i]);
        chunk.Text(background.name.c_str());
        chunk.U32(background.transparent ? 1 : 0);
        chunk.U32(background.smooth ? 1 : 0);
        chunk.U32(background.preload ? 1 : 0);
        // The list may be empty or shorter than the backgrounds; a missing entry counts as no
        // image.
        if (i < pageEntries.size() && pageEntries[i] >= 0)
            chunk.Other("TPAG", static_cast<uint32_t>(pageEntries[i]));
        else
            chunk.U32(0); // no page entry
        // The older layout ends after the page entry.
        if (!newerRuntime) continue;
        chunk.U32(background.tileset ? 2 : 1);
        if (!background.tileset) continue;
        const PackTileset& tileset = *background.tileset;
        chunk.I32(tileset.tileWidth);
        chunk.I32(tileset.tileHeight);
        chunk.I32(tileset.borderX);
        chunk.I32(tileset.borderY);
        chunk.I32(tileset.columns);
        chunk.I32(tileset.framesPerTile);
        chunk.I32(tileset.count);
        chunk.U32(0);
        chunk.U64(tileset.frameTime);
        for (uint32_t id : Pack_TilesetIds(tileset))
            chunk.U32(id);
    }
}
