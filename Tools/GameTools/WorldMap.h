#pragma once
// The world room's generated tile maps: a main island whose coast wanders between two distances
// from each edge of the room (so a square in the middle is always grass), the sea around it,
// desert islands in the sea, a beach ring of blocking "Coll" cells just inside every coast, and
// "borderColl" cells along the room's edges. The same manifest always gives the same cells.
#include <cstdint>
#include <vector>

#include "Tools/GameTools/Manifest.h"

struct WorldMap
{
    int32_t width = 0, height = 0; // cells
    int32_t cell = 16;             // pixels per cell
    // Cell words, row by row (0 empty, else the tile index of the layer's tileset).
    std::vector<uint32_t> water, sand, border, coll;

    uint32_t At(const std::vector<uint32_t>& layer, int32_t x, int32_t y) const
    {
        return layer[size_t(y) * width + x];
    }
    // The cells of the layer a room's tile map names ("water", "sand", "border", "coll").
    const std::vector<uint32_t>* Layer(const std::string& name) const;
};

// The map of a room of `roomWidth` x `roomHeight` pixels.
WorldMap WorldMap_Make(const ManifestMap& params, int32_t roomWidth, int32_t roomHeight);
