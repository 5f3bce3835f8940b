#pragma once
// Vector sprite blocks written from pre-triangulated shapes (the layout is the runner's, described
// in Files/Sprite/Sprite_Vector.h). Shapes arrive already triangulated, strokes already expanded
// into triangles and fringe offsets already computed: nothing is tessellated here. A block is a
// ".qxs" file as it stands, and the vector part of a vector sprite's SPRT record (PackSprite).
//
// Counts are taken from the array sizes; index words are written as given, so a test may write
// indices that name no point.
#include <array>
#include <cstdint>
#include <vector>

struct PackVectorPoint
{
    float x = 0, y = 0; // twips
    bool operator==(const PackVectorPoint&) const = default;
};

// Rows m00 m01 m02 / m10 m11 m12 / m20 m21 m22: x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12.
using PackVectorMatrix = std::array<float, 9>;
inline constexpr PackVectorMatrix kPackVectorIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct PackVectorFill
{
    int32_t type = 1;             // 1 solid, 2 gradient, 3 bitmap; another type writes only its type word
    uint32_t colour = 0xFF000000; // solid: 0xAABBGGRR
    int32_t kind = 0;             // gradient: 0 linear, 1 radial; bitmap: 0 and 2 repeat, 1 and 3 clamp
    int32_t pageEntry = -1;       // gradient, version 8 and up: the sprite's page entry, -1 none
    PackVectorMatrix matrix = kPackVectorIdentity;
    std::vector<std::pair<int32_t, uint32_t>> records; // gradient: (ratio 0-255, colour)
    int32_t bitmapId = 0;                              // bitmap
    bool operator==(const PackVectorFill&) const = default;
};

struct PackVectorSubShape
{
    int32_t fill = -1, line = -1; // style indices in the group, -1 none
    std::vector<PackVectorPoint> points, linePoints;
    std::vector<uint32_t> edges, triangles, lineTriangles; // index words: 2 per edge, 3 per triangle
    // Version 5 and up: fill fringe; version 6 and up: line fringe (one offset per point).
    std::vector<uint32_t> fillFringeEdges, lineFringeEdges;
    std::vector<PackVectorPoint> fillFringeOffsets, lineFringeOffsets;
    bool operator==(const PackVectorSubShape&) const = default;
};

struct PackVectorStyleGroup
{
    std::vector<PackVectorFill> fills;
    std::vector<uint32_t> lines; // line colours
    std::vector<PackVectorSubShape> subshapes;
    bool operator==(const PackVectorStyleGroup&) const = default;
};

struct PackVectorItem
{
    int32_t type = 1; // 1 shape, 2 bitmap, another type: an empty item
    int32_t id = 0;
    std::vector<PackVectorStyleGroup> groups; // shape
    // Bitmap: kind (0-9, see the runner), size; version 8 and up a page-entry index, below 8 the
    // three data blocks inline.
    int32_t kind = 3, width = 0, height = 0;
    int32_t pageEntry = 0;
    std::array<std::vector<uint8_t>, 3> data;
    bool operator==(const PackVectorItem&) const = default;
};

struct PackVectorObject
{
    int32_t draw = 1, item = 0, depth = 1, clipDepth = 0; // item: dictionary index
    std::array<int32_t, 4> mult = {256, 256, 256, 256};
    std::array<int32_t, 4> add = {0, 0, 0, 0};
    std::array<float, 4> bounds = {0, 0, 0, 0};
    PackVectorMatrix matrix = kPackVectorIdentity;
    bool operator==(const PackVectorObject&) const = default;
};

struct PackVectorFrame
{
    std::vector<PackVectorObject> objects;
    std::array<float, 4> bounds = {0, 0, 0, 0};
    bool operator==(const PackVectorFrame&) const = default;
};

struct PackVectorBlock
{
    int32_t version = 4;         // 4 writes the one-word header
    std::vector<uint8_t> tables; // shared JPEG tables
    std::vector<PackVectorItem> items;
    std::vector<PackVectorFrame> frames;
    std::array<float, 4> bounds = {0, 0, 0, 0}; // twips: x-min, x-max, y-min, y-max
    // Collision masks: width × height bytes of 0 or 1 each, run-length encoded when written.
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;
    bool operator==(const PackVectorBlock&) const = default;
};

// The block's bytes.
std::vector<uint8_t> Pack_VectorBlock(const PackVectorBlock& block);
// The run-length form of a mask: byte b covers (b & 0x7F) + 1 bytes of value b >> 7.
std::vector<uint8_t> Pack_MaskRuns(const std::vector<uint8_t>& mask);
