#pragma once
// Vector sprite data: a dictionary of pre-triangulated shapes and bitmaps and a timeline of
// frames, each frame a depth-ordered list of placed objects with a transform and a colour
// transform. Built from a vector block (Sprite_Vector.cpp), drawn by Sprite_VectorDraw.cpp.
//
// The vector block (32-bit little-endian words; coordinates in twips, 1/20 pixel; colours
// 0xAABBGGRR):
//   header: word 0 with bit 31 set: its low 31 bits are the shared JPEG tables' length L and
//     word 1 the version V; otherwise word 0 is L and V is 4. Then the L bytes of tables, padded
//     to 4.
//   dictionary: a count N, then N items {type, id, ...}:
//     2 bitmap: kind, width, height; V >= 8 a page-entry index into the sprite's page entries;
//       V < 8 three lengths L1, L2, L3 and their bytes, padded together to 4.
//     1 shape: four unused floats, a style-group count G and G groups {fill count FS, line count
//       LS, subshape count SS, FS fill styles, LS line colours, SS subshapes}.
//     other: nothing more (an empty item).
//   fill style: 1 solid {colour}; 2 gradient {kind (0 linear, 1 radial), V >= 8 page-entry index
//     or -1, 9 matrix floats, record count R, R records {ratio 0-255, colour}}; 3 bitmap {kind
//     (0 and 2 repeat), bitmap id, 9 matrix floats}; other: empty.
//   subshape: unused word, fill-style index (-1 none), line-style index (-1 none), counts P, E,
//     T, LP, LT, (V >= 5) FE, FO, (V >= 6) LE, LO; then P points, E edges (2 indices), T
//     triangles (3 indices), LP line points, LT line triangles, FE fill fringe edges, FO fill
//     fringe offsets, LE line fringe edges, LO line fringe offsets. Index words index their point
//     array (points, or line points for line triangles and line fringe edges).
//   timeline: an unused word, frame count F, bounds x-min, x-max, y-min, y-max (floats), mask
//     count K, mask width, mask height; F frames {object count n, 4 bound floats, n objects of 25
//     words: draw flag, dictionary index, depth, clip depth, colour multipliers RGBA (256 = 1.0),
//     colour additions RGBA, 4 bound floats, 9 matrix floats}; K masks {byte length M, M bytes of
//     runs padded to 4: byte b is (b & 0x7F) + 1 mask bytes of b >> 7}.
//   A 3 × 3 matrix (rows m00 m01 m02 / m10 m11 m12 / unused) maps x' = m00 x + m01 y + m02,
//   y' = m10 x + m11 y + m12.
//
// The block is outside input: every count, length and index is checked against the bytes and
// the arrays it refers to, and a fault refuses the whole block. Image data that does not decode
// only leaves its bitmap without a texture.
#include <cstdint>
#include <vector>

#include "Platform/Matrix.h"

// The anti-aliasing fringe of vector drawing: on or off ("draw_enable_swf_aa"), and its width
// factor 0..1 ("draw_set_swf_aa_level").
extern bool g_SWF_AA;
extern float g_AA_extrascale;

// Twips to pixels and back.
constexpr float g_SWF_twipscale = 0.05f;
constexpr float g_inv_SWF_twipscale = 20.0f;

struct SWF_Point
{
    float x, y;
};

struct SWF_GradientRecord
{
    int32_t ratio;
    uint32_t colour;
};

// One fill style; the fields of its type are used.
struct SWF_FillStyle
{
    int32_t type = 0; // 1 solid, 2 gradient, 3 bitmap, 0 empty
    uint32_t colour = 0;
    int32_t kind = 0;       // gradient: 0 linear, 1 radial; bitmap: 0 and 2 repeat, others clamp
    int32_t pageEntry = -1; // gradient: index into the sprite's page entries, -1 none
    qxMatrix matrix{};
    std::vector<SWF_GradientRecord> records;
    int32_t texture = -1;     // gradient: texture-table index of its image, -1 none
    int32_t bitmapId = 0;     // bitmap: the dictionary id named
    int32_t bitmapIndex = -1; // bitmap: the dictionary index of that bitmap, -1 none
};

struct SWF_SubShape
{
    int32_t unused = 0, fill = -1, line = -1;
    std::vector<SWF_Point> points, fillFringeOffsets, linePoints, lineFringeOffsets;
    std::vector<uint16_t> edges, triangles, lineTriangles, fillFringeEdges, lineFringeEdges;
};

struct SWF_StyleGroup
{
    std::vector<SWF_SubShape> subshapes;
    std::vector<SWF_FillStyle> fills;
    std::vector<uint32_t> lines; // line colours
};

enum : int32_t
{
    kSWFItemEmpty = 0,
    kSWFItemShape = 1,
    kSWFItemBitmap = 2,
};

struct SWF_DictionaryItem
{
    int32_t type = kSWFItemEmpty, id = 0;
    // Bitmap: its texture-table index (-1 none), page-entry index (-1 none), decoded size.
    int32_t texture = -1, pageEntry = -1, width = 0, height = 0;
    // Shape.
    float unused[4] = {};
    std::vector<SWF_StyleGroup> groups;
};

struct SWF_TimelineObject
{
    int32_t draw = 0, item = 0, depth = 0, clipDepth = 0;
    int32_t mult[4] = {}, add[4] = {}, fringeAdd[4] = {};
    float bounds[4] = {}; // pixels
    qxMatrix matrix{};
};

struct SWF_Frame
{
    std::vector<SWF_TimelineObject> objects;
    float bounds[4] = {}; // pixels
};

struct SWF_Timeline
{
    std::vector<SWF_Frame> frames;
    int32_t unused = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0; // pixels
};

// A sprite's vector data; owns the textures of its gradients and bitmaps.
struct SWF_Data
{
    SWF_Data() = default;
    SWF_Data(const SWF_Data&) = delete;
    SWF_Data& operator=(const SWF_Data&) = delete;
    ~SWF_Data();

    int32_t version = 4;
    std::vector<SWF_DictionaryItem> items;
    SWF_Timeline timeline;

    // The dictionary index of the first item with this id, or -1.
    int32_t FindItem(int32_t id) const;
};

// The 4 × 4 form of a block's 3 × 3 matrix (m00 m01 m02 m10 m11 m12 in row order).
qxMatrix SWF_Matrix(const float* nine);
