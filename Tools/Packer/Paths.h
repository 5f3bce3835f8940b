#pragma once
// Paths: the "PATH" chunk.
//
// A count, the record offsets (0 for an empty slot), then per path its record: the name (text
// offset), kind (0 straight, 1 smooth), closed (0 or 1), precision and the point count, then
// the points, each x, y and speed as 32-bit floats.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackPathPoint
{
    float x = 0, y = 0, speed = 100;
    bool operator==(const PackPathPoint&) const = default;
};

// Written as given: the builder checks nothing (the description reader does), so tests can write
// kinds and precisions the runner must cope with.
struct PackPath
{
    std::string name;
    int32_t kind = 0;
    bool closed = true;
    int32_t precision = 4;
    std::vector<PackPathPoint> points;
    bool operator==(const PackPath&) const = default;
};

// Adds "PATH" for the slots (nullopt = empty slot).
void Pack_Paths(PackFile& file, const std::vector<std::optional<PackPath>>& paths);
