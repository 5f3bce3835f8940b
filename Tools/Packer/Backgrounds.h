#pragma once
// Backgrounds and tilesets: the "BGND" chunk.
//
// A count, the record offsets (0 for an empty slot), then the records: name (text offset),
// transparent, smooth, preload, page-entry offset (0: no image; a tileset's sheet otherwise), and
// in the newer runtime layout
// a version word. A tileset is written as version 2 with its fields: tile width, tile height,
// output borders x and y, tile columns, frames per tile, tile count, an unused word, the frame
// time (64-bit, microseconds) and the tile ids (tile count × frames per tile words). Other
// backgrounds are version 1.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Png.h"
#include "Tools/Packer/Sprites.h"

struct PackTileset
{
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    int32_t count = 1; // tiles, the empty tile 0 included
    uint64_t frameTime = 0;
    // count × framesPerTile sheet tile ids (entry t × frames + f shows tile t in frame f); empty:
    // tile t shows sheet tile t in every frame.
    std::vector<uint32_t> ids;
    bool operator==(const PackTileset&) const = default;
};

struct PackBackground
{
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    std::optional<PackTileset> tileset;            // present: a version-2 record
    std::optional<PackImage> image = std::nullopt; // the sheet, on a page of `textureGroup`
    std::string textureGroup = kPackDefaultTextureGroup;
    bool operator==(const PackBackground&) const = default;
};

// The tile ids the record holds: the given ones, or the identity table.
std::vector<uint32_t> Pack_TilesetIds(const PackTileset& tileset);

// Adds "BGND" for the slots (nullopt = empty slot). `newerRuntime`: the header's runtime major
// version is above 1 (the records carry their version and tileset fields). `pageEntries`, when
// given, holds per slot the "TPAG" payload position of its image's page entry (-1: none).
void Pack_Backgrounds(PackFile& file, const std::vector<std::optional<PackBackground>>& backgrounds,
                      bool newerRuntime = true, const std::vector<int64_t>& pageEntries = {});
