// The 3-D primitive builder, its overflow pieces, the shapes and the recorder's lists, on the
// renderer without a GL context. Emitted pieces are captured through the builder's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Option/Option_Main.h"
#include "support/ScopedOverride.h"

namespace
{
// One emission of the builder, kept as a copy so that it can be checked after the primitive has
// ended.
struct Piece
{
    int32_t type;
    std::vector<SVertexNormal_Float> vertices;
};
std::vector<Piece> g_pieces;

// Stands in for drawing through the builder's hook. It copies the vertices because the pointer is
// only handed over for the call.
void CapturePiece(int32_t type, int32_t count, const SVertexNormal_Float* vertices)
{
    g_pieces.push_back(Piece{type, std::vector<SVertexNormal_Float>(vertices, vertices + count)});
}

// Sends emitted pieces to CapturePiece for the length of a test and starts each test with an empty
// list.
struct Legacy3DPrimitiveTest : ::testing::Test
{
    ScopedOverride<Prim3DHooks> hooks{g_Prim3DHooks, Prim3DHooks{CapturePiece}};
    int32_t savedColour = Draw_Color;
    void SetUp() override
    {
        ASSERT_FALSE(GL_HasContext());
        Graphics_SetDeviceSize(0, 0);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0x8));
        // The list is a global shared by the tests, so pieces of the test before would otherwise
        // be counted again.
        g_pieces.clear();
    }
    void TearDown() override
    {
        Draw_Color = savedColour;
        g_pRecorder = nullptr;
        Graphics::ResetVBuffers();
    }
};

// Vertex i of a long primitive sits at x = i, so a triangle is three vertex numbers.
using Triangle = std::array<int32_t, 3>;

// Turned so the smallest number leads: the same triangle with the same winding compares equal.
Triangle Canonical(Triangle t)
{
    // Rotation keeps the cyclic order: {5, 3, 4} becomes {3, 4, 5}, while {5, 4, 3} becomes {3, 5,
    // 4} and stays different. Sorting would hide a wrong winding.
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// Expands vertex numbers into triangles, so that a primitive sent in pieces can be compared with
// the whole. The type is part of each loop condition, so at most one of the three loops runs, and
// line and point types give nothing.
std::vector<Triangle> TrianglesOf(int32_t type, const std::vector<int32_t>& v)
{
    std::vector<Triangle> out;
    const size_t n = v.size();
    // Odd triangles swap their first two vertices, since a strip's winding alternates: for 0 1 2 3
    // the second triangle is {2, 1, 3}. Writing i + 2 < n avoids the wrap that n - 2 would have on
    // short input.
    for (size_t i = 0; type == ePrim_TriangleStrip && i + 2 < n; ++i)
        out.push_back(i % 2 ? Triangle{v[i + 1], v[i], v[i + 2]} : Triangle{v[i], v[i + 1], v[i + 2]});
    for (size_t i = 1; type == ePrim_TriangleFan && i + 1 < n; ++i)
        out.push_back(Triangle{v[0], v[i], v[i + 1]});
    // Vertices left over at the end form no triangle, so a list piece with a single vertex adds
    // nothing.
    for (size_t i = 0; type == ePrim_TriangleList && i + 2 < n; i += 3)
        out.push_back(Triangle{v[i], v[i + 1], v[i + 2]});
    // Triangles with a repeated vertex cover no area. They are dropped so that the ones a piece
    // starts with to keep its winding don't count as a difference.
    std::vector<Triangle> kept;
    for (const Triangle& t : out)
        if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) kept.push_back(Canonical(t));
    return kept;
}

// Gets the vertex numbers back from x. The counts used here are small enough for a float to hold
// them exactly.
std::vector<int32_t> Numbers(const std::vector<SVertexNormal_Float>& vertices)
{
    std::vector<int32_t> out;
    for (const SVertexNormal_Float& v : vertices)
        out.push_back(int32_t(v.x));
    return out;
}

TEST_F(Legacy3DPrimitiveTest, LongPrimitivesAreEmittedInPiecesThatCoverTheWholeWithItsWinding)
{
    // Carried vertices count in the sizes. The strip of 2500 sends 1000, then 2 carried and 998
    // new, then 2 carried and the last 502. A list is cut at 999, a multiple of three, and 2997
    // vertices leave no empty fourth piece.
    struct Row
    {
        int32_t type, count;
        std::vector<size_t> pieces;
        int32_t overflowAt; // a forced overflow after this many vertices (0: none)
    } rows[] = {
        {ePrim_TriangleStrip, 2500, {1000, 1000, 504}, 0},
        {ePrim_TriangleFan, 1500, {1000, 502}, 0},
        {ePrim_TriangleList, 1000, {999, 1}, 0},
        {ePrim_TriangleList, 2997, {999, 999, 999}, 0},
        // An odd piece carries [A, A, B]: the degenerate triangle keeps the strip's winding.
        {ePrim_TriangleStrip, 12, {5, 10}, 5},
        {ePrim_TriangleStrip, 12, {6, 8}, 6},
    };
    for (const Row& row : rows)
    {
        g_pieces.clear();
        GR_3D_Primitive_Begin(row.type, -1);
        for (int32_t i = 0; i < row.count; ++i)
        {
            // The overflow is forced before vertex i is added, so exactly overflowAt vertices are
            // in the first piece. With 5, the second piece starts 3 3 4 5: its first triangle is
            // degenerate and its second is {4, 3, 5}, the same as in the unbroken strip.
            if (row.overflowAt && i == row.overflowAt) HandleOverflow();
            GR_3D_Vertex(float(i), 0, 0);
        }
        GR_3D_Primitive_End();
        std::vector<size_t> sizes;
        std::vector<Triangle> pieced;
        for (const Piece& piece : g_pieces)
        {
            EXPECT_EQ(piece.type, row.type);
            sizes.push_back(piece.vertices.size());
            for (const Triangle& t : TrianglesOf(piece.type, Numbers(piece.vertices)))
                pieced.push_back(t);
        }
        EXPECT_EQ(sizes, row.pieces) << row.type << " " << row.count;
        std::vector<int32_t> whole(size_t(row.count));
        for (int32_t i = 0; i < row.count; ++i)
            whole[size_t(i)] = i;
        // The order is compared too, so a triangle that is missing, doubled, turned over or out of
        // place makes the lists differ.
        EXPECT_EQ(pieced, TrianglesOf(row.type, whole)) << row.type << " " << row.count;
    }
    // The fan's second piece starts at the centre and the first piece's last vertex.
    g_pieces.clear();
    GR_3D_Primitive_Begin(ePrim_TriangleFan, -1);
    for (int32_t i = 0; i < 1500; ++i)
        GR_3D_Vertex(float(i), 0, 0);
    GR_3D_Primitive_End();
    // Stops the test here if the piece is missing, because the next lines index into it.
    ASSERT_EQ(g_pieces.size(), 2u);
    EXPECT_EQ(Numbers(g_pieces[1].vertices)[0], 0);
    // Without both carried vertices the triangle {0, 999, 1000} would be missing where the pieces
    // meet.
    EXPECT_EQ(Numbers(g_pieces[1].vertices)[1], 999);
}

TEST_F(Legacy3DPrimitiveTest, LineStripsCarryTheirLastVertexAndListsCarryNothing)
{
    GR_3D_Primitive_Begin(ePrim_LineStrip, -1);
    for (int32_t i = 0; i < 1500; ++i)
        GR_3D_Vertex(float(i), 0, 0);
    GR_3D_Primitive_End();
    ASSERT_EQ(g_pieces.size(), 2u);
    EXPECT_EQ(g_pieces[0].vertices.size(), 1000u);
    // Vertex 999 ends the first piece and starts the second, so the segment from 999 to 1000 isn't
    // lost. The second piece then holds that vertex and 500 new ones.
    EXPECT_EQ(Numbers(g_pieces[1].vertices).front(), 999);
    EXPECT_EQ(g_pieces[1].vertices.size(), 501u);

    g_pieces.clear();
    GR_3D_Primitive_Begin(ePrim_PointList, -1);
    for (int32_t i = 0; i < 1001; ++i)
        GR_3D_Vertex(float(i), 0, 0);
    GR_3D_Primitive_End();
    ASSERT_EQ(g_pieces.size(), 2u);
    // Points share no vertices, and one sent twice would be drawn twice, so the second piece holds
    // only the new point.
    EXPECT_EQ(Numbers(g_pieces[1].vertices), std::vector<int32_t>{1000});
}

TEST_F(Legacy3DPrimitiveTest, TypesOutsideOneToSixAreAcceptedAndNeverDrawn)
{
    for (int32_t type : {0, 7, -1, 1000000})
    {
        GR_3D_Primitive_Begin(type, -1);
        // The count is more than twice the largest piece, so an overflow would have to show if
        // vertices were being collected.
        for (int32_t i = 0; i < 2500; ++i)
            GR_3D_Vertex(float(i), 0, 0);
        // Checked before the primitive ends: vertices of such a type don't pile up in the builder.
        EXPECT_LE(prim_numb, 1);
        GR_3D_Primitive_End();
    }
    EXPECT_TRUE(g_pieces.empty());
}

TEST_F(Legacy3DPrimitiveTest, DrawColourVerticesClearBitZeroAndExplicitColoursSetIt)
{
    // Bit 0 is set on purpose. The explicit colour and the draw colour below are then the same
    // except for the bit that tells them apart.
    Draw_Color = int32_t(0xFF0000FFu);
    GR_3D_Primitive_Begin(ePrim_PointList, -1);
    GR_3D_Vertex_Color(0, 0, 0, 0x0000FF, 1.0f);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_Vertex_N_Texture_Color(0, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0x00FF00, 0.5f);
    GR_3D_Vertex_Color(0, 0, 0, 0x000000, -3.0f);
    GR_3D_Vertex_N_Texture(1, 2, 3, 4, 5, 6, 7, 8);
    GR_3D_Primitive_End();
    ASSERT_EQ(g_pieces.size(), 1u);
    const auto& v = g_pieces[0].vertices;
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);
    EXPECT_EQ(v[1].colour, 0xFF0000FEu);
    // Half alpha is 127.5 and is cut to 0x7F. Bit 0 is then set, which turns 0x00FF00 into
    // 0x00FF01.
    EXPECT_EQ(v[2].colour, 0x7F00FF01u);
    EXPECT_EQ((std::vector<float>{v[2].u, v[2].v}), (std::vector<float>{0.5f, 0.25f}));
    // An alpha of -3 is clamped to 0, and even black gets the marker bit.
    EXPECT_EQ(v[3].colour, 0x00000001u);
    EXPECT_EQ((std::vector<float>{v[4].x, v[4].y, v[4].z, v[4].nx, v[4].ny, v[4].nz, v[4].u, v[4].v}),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Normal and texture coordinates that a call doesn't give are zero.
    EXPECT_EQ((std::vector<float>{v[0].nx, v[0].ny, v[0].nz, v[0].u, v[0].v}), (std::vector<float>(5, 0)));
}

TEST_F(Legacy3DPrimitiveTest, APageEntryMapsTextureCoordinatesIntoItsPageAndOtherNumbersDrawUntextured)
{
    const int32_t page = GR_Texture_Create_Empty(256, 128, false, false, 0);
    ASSERT_GE(page, 0);
    // The entry describes a 50 by 60 area at (10, 20) on the page, whose texture is 256 by 128.
    QXTPageEntry entry{10, 20, 50, 60, 0, 0, 50, 60, 50, 60, int16_t(page)};
    TPageEntry_Register(&entry);
    // The entry's address is passed as a plain number. It is recognised because the entry was
    // registered just before.
    GR_3D_Primitive_Begin(ePrim_PointList, int64_t(reinterpret_cast<uintptr_t>(&entry)));
    EXPECT_EQ(prim_tex, page);
    GR_3D_Vertex_Texture(0, 0, 0, 2, 3);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_Primitive_End();
    ASSERT_EQ(g_pieces.size(), 1u);
    // The coordinates count in widths and heights of the entry: u is (10 + 2 * 50) / 256 and v is
    // (20 + 3 * 60) / 128. A v above 1 is left as it is.
    EXPECT_FLOAT_EQ(g_pieces[0].vertices[0].u, 110.0f / 256);
    EXPECT_FLOAT_EQ(g_pieces[0].vertices[0].v, 200.0f / 128);
    // A vertex without texture coordinates keeps 0 and isn't moved to the entry's corner, which
    // would give 10 / 256.
    EXPECT_EQ(g_pieces[0].vertices[1].u, 0);

    // A table index textures by index; an unknown entry, a freed index and an arbitrary number
    // draw untextured and nothing is read through them.
    GR_3D_Primitive_Begin(ePrim_PointList, page);
    EXPECT_EQ(prim_tex, page);
    EXPECT_EQ(g_pPrimTPE, nullptr);
    // The entry itself still exists on the stack, so what makes its address unknown below is the
    // missing registration.
    TPageEntry_Unregister(&entry);
    for (int64_t texture : {int64_t(reinterpret_cast<uintptr_t>(&entry)), int64_t(0x4001), int64_t(-7)})
    {
        GR_3D_Primitive_Begin(ePrim_PointList, texture);
        EXPECT_EQ(prim_tex, -1) << texture;
        EXPECT_EQ(g_pPrimTPE, nullptr);
    }
    GR_Texture_Free(page);
    GR_3D_Primitive_Begin(ePrim_PointList, page);
    // This is the same index that gave a texture above, so the index is checked at each begin.
    EXPECT_EQ(prim_tex, -1);
}

// Piece sizes of the shapes, by type.
std::vector<std::pair<int32_t, size_t>> PieceSizes()
{
    std::vector<std::pair<int32_t, size_t>> out;
    for (const Piece& piece : g_pieces)
        out.emplace_back(piece.type, piece.vertices.size());
    return out;
}

TEST_F(Legacy3DPrimitiveTest, ShapesBuildTheirPrimitivesWithStepsClamped)
{
    using Sizes = std::vector<std::pair<int32_t, size_t>>;
    // With n steps a strip has 2 * (n + 1) vertices and a closing fan n + 2, for the centre and a
    // rim that returns to its start. The step count is held between 3 and 128: 2 steps give 8 and
    // 5, and 500 steps give 258. An ellipsoid has half as many strips as steps, rounded up, so 5
    // steps give 3.
    const int32_t F = ePrim_TriangleFan, S = ePrim_TriangleStrip;
    struct Row
    {
        const char* name;
        void (*draw)();
        Sizes sizes;
    } rows[] = {
        {"cylinder 2 open", [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 2); }, {{S, 8}}},
        {"cylinder 2 closed",
         [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 2); },
         {{F, 5}, {S, 8}, {F, 5}}},
        {"cylinder 500", [] { GR_3D_Draw_Cylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 500); }, {{S, 258}}},
        {"cone 4 closed", [] { GR_3D_Draw_Cone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 4); }, {{S, 10}, {F, 6}}},
        {"ellipsoid 4", [] { GR_3D_Draw_Ellipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 4); }, {{S, 10}, {S, 10}}},
        {"ellipsoid 5",
         [] { GR_3D_Draw_Ellipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 5); },
         {{S, 12}, {S, 12}, {S, 12}}},
        {"block", [] { GR_3D_Draw_Block(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {{ePrim_TriangleList, 36}}},
        {"wall", [] { GR_3D_Draw_Wall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {{F, 4}}},
        {"floor", [] { GR_3D_Draw_Floor(0, 0, 0, 3, 1, 4, -1, 1, 1); }, {{F, 4}}},
        {"flat wall", [] { GR_3D_Draw_Wall(2, 3, 0, 2, 3, 9, -1, 1, 1); }, {}},
        {"flat floor", [] { GR_3D_Draw_Floor(2, 0, 3, 2, 9, 3, -1, 1, 1); }, {}},
    };
    for (const Row& row : rows)
    {
        g_pieces.clear();
        // Repeat is switched off first, so the check after the draw shows that a shape doesn't
        // leave it switched on.
        GR_D3D_Set_Texture_Repeat(false);
        Draw_Color = int32_t(0xFF336699u);
        row.draw();
        EXPECT_EQ(PieceSizes(), row.sizes) << row.name;
        EXPECT_FALSE(GR_D3D_Get_Texture_Repeat()) << row.name;
        for (const Piece& piece : g_pieces)
            for (const SVertexNormal_Float& v : piece.vertices)
                EXPECT_EQ(v.colour, 0xFF336698u) << row.name;
    }
}

TEST_F(Legacy3DPrimitiveTest, ShapeGeometry)
{
    // The block's first face is z1 facing -z, corners c0 c1 c2 c2 c3 c0.
    GR_3D_Draw_Block(1, 2, 3, 4, 5, 6, -1, 2, 3);
    const auto& b = g_pieces.at(0).vertices;
    // Index 4 is c3, because c2 appears twice in the six corners. The different repeats, 2 and 3,
    // show that u and v aren't mixed up.
    EXPECT_EQ((std::vector<float>{b[0].x, b[0].y, b[0].z, b[1].x, b[1].y, b[2].x, b[2].y, b[4].x, b[4].y}),
              (std::vector<float>{1, 2, 3, 1, 5, 4, 5, 4, 2}));
    EXPECT_EQ((std::vector<float>{b[0].nz, b[2].u, b[2].v, b[4].u, b[4].v}),
              (std::vector<float>{-1, 2, 3, 2, 0}));
    EXPECT_EQ((std::vector<float>{b[35].x, b[35].y, b[35].z, b[35].nx}), (std::vector<float>{1, 2, 3, -1}));

    // The wall's normal is (dy, -dx, 0) / length; the floor's (-dz, 0, dx) / length.
    g_pieces.clear();
    GR_3D_Draw_Wall(0, 0, 0, 3, 4, 1, -1, 1, 1);
    // Here dx is 3 and dy is 4, so the length is 5 and the normal (4 / 5, -3 / 5).
    EXPECT_EQ((std::vector<float>{g_pieces[0].vertices[0].nx, g_pieces[0].vertices[0].ny}),
              (std::vector<float>{0.8f, -0.6f}));
    g_pieces.clear();
    GR_3D_Draw_Floor(0, 0, 0, 3, 1, 4, -1, 1, 1);
    EXPECT_EQ((std::vector<float>{g_pieces[0].vertices[0].nx, g_pieces[0].vertices[0].nz}),
              (std::vector<float>{-0.8f, 0.6f}));

    // The ellipsoid's first latitude is the z2 pole; the cylinder's bottom turns the other way.
    g_pieces.clear();
    GR_3D_Draw_Ellipsoid(-1, -1, -1, 1, 1, 1, -1, 1, 1, 4);
    EXPECT_FLOAT_EQ(g_pieces[0].vertices[0].z, 1);
    // A strip alternates between its two latitudes, so vertex 1 of the last strip lies on the
    // opposite pole.
    EXPECT_FLOAT_EQ(g_pieces[1].vertices[1].z, -1);
    g_pieces.clear();
    GR_3D_Draw_Cylinder(-1, -1, 0, 1, 1, 2, -1, 1, 1, true, 4);
    // With four steps, vertex 2 of a fan is a quarter turn from the first rim vertex. It lies at y
    // = 1 on the top and at y = -1 on the bottom, so each cap faces outwards.
    EXPECT_NEAR(g_pieces[0].vertices[2].y, 1, 1e-6f);
    EXPECT_NEAR(g_pieces[2].vertices[2].y, -1, 1e-6f);
    EXPECT_EQ(g_pieces[2].vertices[2].nz, -1);
}

TEST_F(Legacy3DPrimitiveTest, TheRecorderTurnsStripsFansAndLineStripsIntoLists)
{
    // Five vertices are enough for each row, since AddPrims is given a count of at most 5.
    std::vector<SVertexNormal_Float> five;
    for (int32_t i = 0; i < 5; ++i)
        five.push_back(SVertexNormal_Float{float(i), 0, 0, 0, 0, 0, 0, 0, 0});
    struct Row
    {
        // The second triangle of the strip, 3 2 1, is 2 1 3 turned round, so its winding is kept.
        // Too few vertices for one shape, or an unknown type such as 9, add nothing.
        int32_t type, count;
        std::vector<int32_t> triangles, lines, points;
    } rows[] = {
        {ePrim_TriangleStrip, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
        {ePrim_TriangleFan, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {}, {}},
        {ePrim_LineStrip, 3, {}, {0, 1, 1, 2}, {}},
        {ePrim_TriangleList, 3, {0, 1, 2}, {}, {}},
        {ePrim_LineList, 4, {}, {0, 1, 2, 3}, {}},
        {ePrim_PointList, 2, {}, {}, {0, 1}},
        {ePrim_TriangleStrip, 2, {}, {}, {}},
        {ePrim_TriangleFan, 2, {}, {}, {}},
        {ePrim_LineStrip, 1, {}, {}, {}},
        {9, 5, {}, {}, {}},
    };
    for (const Row& row : rows)
    {
        // A new recorder for each row keeps the lists free of vertices from the row before.
        GraphicsRecorder recorder;
        recorder.AddPrims(row.type, row.count, five.data());
        EXPECT_EQ(Numbers(recorder.triangles.vertices), row.triangles) << row.type << " " << row.count;
        EXPECT_EQ(Numbers(recorder.lines.vertices), row.lines) << row.type;
        EXPECT_EQ(Numbers(recorder.points.vertices), row.points) << row.type;
    }
}

TEST_F(Legacy3DPrimitiveTest, RecolouringTouchesOnlyTheDrawColourVertices)
{
    GraphicsRecorder recorder;
    recorder.colour = 0xFF0000FE;
    // Only the middle vertex has bit 0 set, so it counts as explicitly coloured, although its
    // colour differs from its neighbours in that bit alone.
    const SVertexNormal_Float v[3] = {{0, 0, 0, 0, 0, 0, 0xFF0000FE, 0, 0},
                                      {0, 0, 0, 0, 0, 0, 0xFF0000FF, 0, 0},
                                      {0, 0, 0, 0, 0, 0, 0xFF0000FE, 0, 0}};
    recorder.AddPrims(ePrim_TriangleList, 3, v);
    recorder.AddPrims(ePrim_PointList, 3, v);
    recorder.ChangeColour(0xFF00FF01);
    // The new colour loses bit 0 as well. Otherwise the rewritten vertices would look explicitly
    // coloured and the next change would pass them by.
    EXPECT_EQ(recorder.colour, 0xFF00FF00u);
    for (const auto* list : {&recorder.triangles, &recorder.points})
    {
        EXPECT_EQ(list->vertices[0].colour, 0xFF00FF00u);
        EXPECT_EQ(list->vertices[1].colour, 0xFF0000FFu);
        EXPECT_EQ(list->vertices[2].colour, 0xFF00FF00u);
    }
}
} // namespace
