#pragma once
// Vector blocks for tests, built with the packer: squares of a fill style, with fringes, placed
// by frames of objects.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/Packer/VectorSprites.h"

// A square of `side` twips at (x, y) (twips), filled with fill style 0 of its group; fringe
// offsets point out of the corners (half a unit diagonally) and fringe edges run round it.
inline PackVectorSubShape Square(float x, float y, float side, int32_t fill = 0)
{
    PackVectorSubShape s;
    s.fill = fill;
    s.points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    s.triangles = {0, 1, 2, 0, 2, 3};
    s.edges = {0, 1, 1, 2, 2, 3, 3, 0};
    s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    s.fillFringeOffsets = {
        {-0.7071f, -0.7071f}, {0.7071f, -0.7071f}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f}};
    return s;
}

inline PackVectorFill Solid(uint32_t colour)
{
    PackVectorFill f;
    f.type = 1;
    f.colour = colour;
    return f;
}

// A shape item of one group holding `fill` and the subshapes.
inline PackVectorItem ShapeItem(int32_t id, const PackVectorFill& fill,
                                std::vector<PackVectorSubShape> subshapes)
{
    PackVectorItem item;
    item.type = 1;
    item.id = id;
    item.groups.push_back({{fill}, {}, std::move(subshapes)});
    return item;
}

inline PackVectorObject Place(int32_t item, int32_t depth, int32_t clipDepth = 0)
{
    PackVectorObject o;
    o.item = item;
    o.depth = depth;
    o.clipDepth = clipDepth;
    return o;
}

// One frame showing a red 20 × 20 pixel square at the origin.
inline PackVectorBlock RedSquareBlock(int32_t version)
{
    PackVectorBlock block;
    block.version = version;
    block.items.push_back(ShapeItem(1, Solid(0xFF0000FFu), {Square(0, 0, 400)}));
    block.frames.push_back({{Place(0, 1)}, {0, 400, 0, 400}});
    block.bounds = {0, 400, 0, 400};
    return block;
}

inline std::string BlockText(const PackVectorBlock& block)
{
    const std::vector<uint8_t> bytes = Pack_VectorBlock(block);
    return std::string(bytes.begin(), bytes.end());
}
