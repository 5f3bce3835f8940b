// The draw colour and the 2-D primitives, checked on the batches they send (no GL context):
// colour packing, the 0.01 shift and whole-pixel edges, circle tables, health bars and the
// user primitive's limits and textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Option/Option_Main.h"
#include "support/Raised.h"
#include "support/ScopedOverride.h"

namespace
{
// One batch as sent: its kind and its vertices read as position, colour and (stride 24) u, v.
struct SentBatch
{
    ePrimType type;
    int32_t format;
    std::vector<SVertex> v;
};
std::vector<SentBatch> g_sent;

void Record(ePrimType type, int32_t count, const void* vertices, int32_t format)
{
    SentBatch batch{type, format, {}};
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    for (int32_t i = 0; i < count; ++i)
    {
        SVertex vertex{};
        std::memcpy(&vertex, bytes + size_t(i) * size_t(format), size_t(std::min(format, 24)));
        batch.v.push_back(vertex);
    }
    g_sent.push_back(std::move(batch));
}

class DrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graphics::ResetVBuffers();
        g_sent.clear();
        g_BatchObserver.drawn = Record;
        GR_Depth = 0;
        Draw_Alpha = 255;
        Draw_Color = int32_t(0xFF000000u);
        INITIALIZE_Graphics_Draw();
    }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        g_BatchObserver = Batch_DefaultObserverHooks();
        INITIALIZE_Graphics_Draw();
        GR_Texture_Init();
    }

    // Everything a call sends.
    static std::vector<SentBatch> Sent(const std::function<void()>& draw)
    {
        g_sent.clear();
        draw();
        Graphics::Flush();
        return g_sent;
    }

    static std::pair<float, float> SpanX(const SentBatch& batch)
    {
        float low = batch.v[0].x, high = batch.v[0].x;
        for (const SVertex& v : batch.v)
        {
            low = std::min(low, v.x);
            high = std::max(high, v.x);
        }
        return {low, high};
    }

    ScopedOverride<int32_t> m_colour{Draw_Color};
    ScopedOverride<float> m_depth{GR_Depth};
};

TEST_F(DrawTest, ColourState)
{
    QXKSC_draw_set_colour(0xFF123456); // the argument's alpha is not kept
    EXPECT_EQ(GR_Draw_Get_Color(), 0xFF123456u);
    QXKSC_draw_set_alpha(0.5f);
    EXPECT_EQ(Draw_Alpha, 127); // truncated
    EXPECT_EQ(GR_Draw_Get_D3DColor(), 0x7F123456u);
    QXKSC_draw_set_colour(0x0000FF);
    EXPECT_EQ(GR_Draw_Get_Color(), 0x7F0000FFu);

    const struct
    {
        float alpha;
        int32_t stored;
    } alphas[] = {{1.5f, 255}, {-1.0f, 0}, {1.0f, 255}, {0.999f, 254}, {std::nanf(""), 0}};
    for (const auto& c : alphas)
    {
        QXKSC_draw_set_alpha(c.alpha);
        EXPECT_EQ(Draw_Alpha, c.stored) << c.alpha;
        EXPECT_EQ(GR_Draw_Get_Color() >> 24, uint32_t(c.stored)) << c.alpha;
    }

    // Color3/Color4 pack red high; the channel getters read it back.
    GR_Draw_Set_Color4(255, 0, 0, 1);
    EXPECT_EQ(GR_Draw_Get_Color_Red(), 255);
    EXPECT_EQ(GR_Draw_Get_Color(), 0xFFFF0000u);
    GR_Draw_Set_Color4(1, 2, 3, 0.2f);
    EXPECT_EQ(GR_Draw_Get_Color(), 0x33010203u);
    EXPECT_EQ(GR_Draw_Get_Color_Green(), 2);
    EXPECT_EQ(GR_Draw_Get_Color_Blue(), 3);
    EXPECT_FLOAT_EQ(GR_Draw_Get_Alpha(), 0.2f);
    GR_Draw_Set_Color3(0x110, 0x20, 0x30); // bytes only
    EXPECT_EQ(GR_Draw_Get_Color(), 0x33102030u);

    EXPECT_EQ(GR_Draw_Create_Color(0x101, 2, 3), 0x030201u);
    EXPECT_EQ(GR_Color_To_D3DColor(0xAA123456, 0x80), 0x80123456u);
    EXPECT_EQ(ConvertAlpha(0.5f), 127);
    // Merging rounds to the nearest (halves to even) and leaves the top byte 0.
    EXPECT_EQ(GR_Color_Merge(0xFF00FFFF, 0xFF00FF00, 0.5f), 0x00FF80u);
    EXPECT_EQ(GR_Color_Merge(0x000000, 0x0000FF, 0.25f), 0x000040u); // 63.75
    EXPECT_EQ(GR_Color_Merge(0x102030, 0x405060, 0.0f), 0x102030u);
}

// Which batches each shape sends: kind and vertex count, in order.
TEST_F(DrawTest, ShapesSendTheirBatches)
{
    struct Expected
    {
        ePrimType type;
        size_t count;
    };
    const struct
    {
        const char* name;
        std::function<void()> draw;
        std::vector<Expected> batches;
    } cases[] = {
        {"point", [] { QXKSC_draw_point(1, 2); }, {{ePrim_PointList, 1}}},
        {"line", [] { GR_Draw_Line(1, 2, 3, 4); }, {{ePrim_LineList, 2}}},
        {"wide line", [] { GR_Draw_Line_Width(0, 0, 10, 0, 4); }, {{ePrim_TriangleFan, 4}}},
        {"zero-length wide line", [] { GR_Draw_Line_Width(5, 5, 5, 5, 4); }, {}},
        {"triangle", [] { GR_Draw_Triangle(0, 0, 1, 0, 0, 1, false); }, {{ePrim_TriangleList, 3}}},
        {"triangle outline", [] { GR_Draw_Triangle(0, 0, 1, 0, 0, 1, true); }, {{ePrim_LineStrip, 4}}},
        {"rectangle", [] { QXKSC_draw_rectangle(10, 10, 20, 20, false); }, {{ePrim_TriangleFan, 5}}},
        {"rectangle outline",
         [] { QXKSC_draw_rectangle(10, 10, 20, 20, true); },
         {{ePrim_LineStrip, 5}, {ePrim_PointList, 4}}},
        {"circle", [] { GR_Draw_Circle(0, 0, 5, false); }, {{ePrim_TriangleList, 24 * 3}}},
        {"circle outline", [] { GR_Draw_Circle(0, 0, 5, true); }, {{ePrim_LineStrip, 25}}},
        {"round rectangle", [] { GR_Draw_RoundRect(0, 0, 40, 20, 8, 8, false); }, {{ePrim_TriangleFan, 30}}},
        {"arrow", [] { GR_Draw_Arrow(0, 0, 30, 0, 6); }, {{ePrim_LineList, 2}, {ePrim_TriangleList, 3}}},
        {"zero-length arrow", [] { GR_Draw_Arrow(3, 3, 3, 3, 6); }, {}},
        {"button",
         [] { GR_Draw_Button(0, 0, 20, 10, true); },
         {{ePrim_TriangleList, 6}, {ePrim_TriangleFan, 5}}},
        {"health bar",
         [] { GR_Draw_Healthbar(0, 0, 100, 10, 75, 0x404040, 0xFF, 0xFFFF, 0xFF00, 0, true, true); },
         {{ePrim_TriangleFan, 5},
          {ePrim_LineStrip, 5},
          {ePrim_PointList, 4},
          {ePrim_TriangleFan, 5},
          {ePrim_LineStrip, 5},
          {ePrim_PointList, 4}}},
        {"empty health bar",
         [] { GR_Draw_Healthbar(0, 0, 100, 10, -5, 0x404040, 0xFF, 0xFFFF, 0xFF00, 0, true, false); },
         {{ePrim_TriangleFan, 5}}},
    };
    for (const auto& c : cases)
    {
        const std::vector<SentBatch> sent = Sent(c.draw);
        ASSERT_EQ(sent.size(), c.batches.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i].type, c.batches[i].type) << c.name << " " << i;
            EXPECT_EQ(sent[i].v.size(), c.batches[i].count) << c.name << " " << i;
        }
    }
}

TEST_F(DrawTest, ThinShapesShiftAndFilledRectanglesTakeTheFarEdge)
{
    // Filled: 10 to 21.01 (the far edge widened to 21, a whole number, so + 0.01).
    std::vector<SentBatch> sent = Sent([] { QXKSC_draw_rectangle(10, 10, 20, 20, false); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(SpanX(sent[0]).first, 10.0f);
    EXPECT_FLOAT_EQ(SpanX(sent[0]).second, 21.01f);
    EXPECT_FLOAT_EQ(sent[0].v[2].y, 21.01f);
    EXPECT_FLOAT_EQ(sent[0].v[4].x, sent[0].v[0].x); // closed

    // Outline: 10.01 to 20.02, corners as points.
    sent = Sent([] { QXKSC_draw_rectangle(10, 10, 20, 20, true); });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FLOAT_EQ(SpanX(sent[0]).first, 10.01f);
    EXPECT_FLOAT_EQ(SpanX(sent[0]).second, 20.02f);
    EXPECT_FLOAT_EQ(sent[0].v[2].y, 20.02f);
    EXPECT_FLOAT_EQ(sent[1].v[2].x, 20.02f);

    // A fractional far edge is left alone.
    sent = Sent([] { QXKSC_draw_rectangle(0, 0, 4.5f, 4.5f, false); });
    EXPECT_FLOAT_EQ(SpanX(sent[0]).second, 5.5f);

    // Corner colours take the draw alpha in place of their own.
    QXKSC_draw_set_alpha(0.5f);
    sent = Sent([] { GR_Draw_Rectangle_Ext(0, 0, 4, 4, 0xFF000001, 2, 3, 4, false); });
    EXPECT_EQ(sent[0].v[0].colour, 0x7F000001u);
    EXPECT_EQ(sent[0].v[1].colour, 0x7F000002u);
    EXPECT_EQ(sent[0].v[2].colour, 0x7F000003u);
    EXPECT_EQ(sent[0].v[3].colour, 0x7F000004u);
    EXPECT_EQ(sent[0].v[4].colour, 0x7F000001u);

    // Lines and points shift by 0.01; Ext colours get the draw alpha.
    sent = Sent([] { GR_Draw_Line_Ext(1, 2, 3, 4, 0x0000FF, 0x00FF00); });
    EXPECT_FLOAT_EQ(sent[0].v[0].x, 1.01f);
    EXPECT_FLOAT_EQ(sent[0].v[1].y, 4.01f);
    EXPECT_EQ(sent[0].v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(sent[0].v[1].colour, 0x7F00FF00u);

    // Wide line along x, width 4: the corners 2 above and below, colour 1 at the start.
    sent = Sent([] { GR_Draw_Line_Width_Ext(0, 0, 10, 0, 4, 1, 2); });
    const float expected[4][2] = {{0.01f, 2.01f}, {10.01f, 2.01f}, {10.01f, -1.99f}, {0.01f, -1.99f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(sent[0].v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(sent[0].v[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(sent[0].v[0].colour & 0xFFFFFF, 1u);
    EXPECT_EQ(sent[0].v[1].colour & 0xFFFFFF, 2u);
    EXPECT_EQ(sent[0].v[2].colour & 0xFFFFFF, 2u);
    EXPECT_EQ(sent[0].v[3].colour & 0xFFFFFF, 1u);

    // Arrow head: a triangle ending at the tip, 6 back and 2 (6 / 3) to each side.
    sent = Sent([] { GR_Draw_Arrow(0, 0, 30, 0, 6); });
    EXPECT_FLOAT_EQ(sent[1].v[0].x, 24.01f);
    EXPECT_FLOAT_EQ(sent[1].v[0].y, 2.01f);
    EXPECT_FLOAT_EQ(sent[1].v[1].x, 30.01f);
    EXPECT_FLOAT_EQ(sent[1].v[2].y, -1.99f);

    // Raised button: light top-left triangle, dark bottom-right, face 2 inside.
    QXKSC_draw_set_alpha(1);
    sent = Sent([] { GR_Draw_Button(0, 0, 20, 10, true); });
    EXPECT_EQ(sent[0].v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(sent[0].v[3].colour, 0xFF808080u);
    EXPECT_FLOAT_EQ(SpanX(sent[1]).first, 2.0f);
    EXPECT_FLOAT_EQ(SpanX(sent[1]).second, 19.01f);
    sent = Sent([] { GR_Draw_Button(0, 0, 20, 10, false); });
    EXPECT_EQ(sent[0].v[0].colour, 0xFF808080u);
}

TEST_F(DrawTest, CirclePrecisionAndShapes)
{
    const struct
    {
        int32_t asked, steps;
    } precisions[] = {{2, 4}, {65, 64}, {30, 28}, {5, 4}, {63, 60}, {-7, 4}, {64, 64}};
    for (const auto& c : precisions)
    {
        GR_Draw_Circle_Precision(c.asked);
        EXPECT_EQ(GR_Draw_Get_Circle_Precision(), c.steps) << c.asked;
        EXPECT_EQ(g_circle_cos[c.steps], g_circle_cos[0]) << c.asked;
        EXPECT_EQ(g_circle_sin[c.steps], g_circle_sin[0]) << c.asked;
        EXPECT_NEAR(g_circle_cos[c.steps / 2], -1.0f, 1e-6f) << c.asked;
        EXPECT_NEAR(g_circle_sin[c.steps / 4], 1.0f, 1e-6f) << c.asked;
    }

    // Outline: steps + 1 points on the ellipse, not shifted; filled: centre, i, i + 1.
    GR_Draw_Circle_Precision(8);
    std::vector<SentBatch> sent = Sent([] { GR_Draw_Ellipse(0, 0, 20, 10, true); });
    ASSERT_EQ(sent[0].v.size(), 9u);
    EXPECT_FLOAT_EQ(sent[0].v[0].x, 20.0f);
    EXPECT_FLOAT_EQ(sent[0].v[0].y, 5.0f);
    EXPECT_NEAR(sent[0].v[2].x, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sent[0].v[2].y, 10.0f);
    EXPECT_EQ(sent[0].v[8].x, sent[0].v[0].x);

    sent = Sent([] { GR_Draw_Circle_Ext(5, 5, 2, 0x0000FF, 0x00FF00, false); });
    ASSERT_EQ(sent[0].v.size(), 24u);
    EXPECT_FLOAT_EQ(sent[0].v[3].x, 5.0f);
    EXPECT_EQ(sent[0].v[3].colour, 0xFF0000FFu);
    EXPECT_EQ(sent[0].v[4].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(sent[0].v[4].y, sent[0].v[2].y); // point 1 ends one triangle and starts the next
    EXPECT_FLOAT_EQ(sent[0].v[1].x, 7.0f);

    // Round rectangle (0, 0)-(40, 20), corners 8: steps + 6 vertices; the first arc starts at the
    // right edge of the bottom-right corner; an outline starts and ends on that point.
    sent = Sent([] { GR_Draw_RoundRect(0, 0, 40, 20, 8, 8, false); });
    ASSERT_EQ(sent[0].v.size(), 14u);
    EXPECT_FLOAT_EQ(sent[0].v[0].x, 20.005f);
    EXPECT_FLOAT_EQ(sent[0].v[1].x, 40.01f);
    EXPECT_FLOAT_EQ(sent[0].v[1].y, 16.01f);
    EXPECT_NEAR(sent[0].v[3].x, 36.01f, 1e-4f);
    EXPECT_FLOAT_EQ(sent[0].v[3].y, 20.01f);
    EXPECT_EQ(sent[0].v[13].x, sent[0].v[1].x);
    sent = Sent([] { GR_Draw_RoundRect(0, 0, 40, 20, 8, 8, true); });
    EXPECT_EQ(sent[0].v[0].x, sent[0].v[1].x);
    EXPECT_EQ(sent[0].v[0].y, sent[0].v[1].y);
}

TEST_F(DrawTest, HealthBars)
{
    constexpr uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00;
    // 75: halfway between yellow and green.
    std::vector<SentBatch> sent =
        Sent([] { GR_Draw_Healthbar(0, 0, 100, 10, 75, 0, kRed, kYellow, kGreen, 0, false, false); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].v[0].colour, 0xFF00FF80u);

    // The shortened box by direction (filled: far edges + 1, whole ones + 0.01).
    const struct
    {
        int32_t direction;
        float left, top, right, bottom;
    } directions[] = {
        {0, 0, 0, 76.01f, 11.01f}, // from the left
        {1, 25, 0, 101.01f, 11.01f},
        {2, 0, 0, 101.01f, 8.5f},
        {3, 0, 2.5f, 101.01f, 11.01f},
    };
    for (const auto& c : directions)
    {
        sent = Sent(
            [&]
            { GR_Draw_Healthbar(0, 0, 100, 10, 75, 0, kRed, kYellow, kGreen, c.direction, false, false); });
        ASSERT_EQ(sent.size(), 1u) << c.direction;
        EXPECT_FLOAT_EQ(sent[0].v[0].x, c.left) << c.direction;
        EXPECT_FLOAT_EQ(sent[0].v[0].y, c.top) << c.direction;
        EXPECT_FLOAT_EQ(sent[0].v[2].x, c.right) << c.direction;
        EXPECT_FLOAT_EQ(sent[0].v[2].y, c.bottom) << c.direction;
    }

    // Below 50 the low and middle colours; above 100 counts as 100; back and borders in order.
    sent = Sent([] { GR_Draw_Healthbar(0, 0, 100, 10, 25, 0x404040, kRed, kYellow, kGreen, 0, true, true); });
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].v[0].colour, 0xFF404040u);
    EXPECT_EQ(sent[1].v[0].colour, 0xFF000000u);
    EXPECT_EQ(sent[3].v[0].colour, 0xFF0080FFu);
    EXPECT_FLOAT_EQ(sent[4].v[2].x, 25.02f);
    sent = Sent([] { GR_Draw_Healthbar(0, 0, 100, 10, 250, 0, kRed, kYellow, kGreen, 0, false, false); });
    EXPECT_EQ(sent[0].v[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(sent[0].v[2].x, 101.01f);
}

TEST_F(DrawTest, UserPrimitives)
{
    // Kind 2 with 5 vertices: all 5 sent; colour forms take their own alpha.
    std::vector<SentBatch> sent = Sent(
        []
        {
            GR_Draw_Primitive_Begin(ePrim_LineList, -1);
            for (int i = 0; i < 4; ++i)
                GR_Draw_Vertex(float(i), 0);
            GR_Draw_Vertex_Color(9, 9, 0x00FF00, 0.5f);
            GR_Draw_Primitive_End();
        });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, ePrim_LineList);
    EXPECT_EQ(sent[0].format, kVertexFormatTextured);
    ASSERT_EQ(sent[0].v.size(), 5u);
    EXPECT_EQ(sent[0].v[0].colour, 0xFF000000u);
    EXPECT_EQ(sent[0].v[4].colour, 0x7F00FF00u);

    // The 1002nd vertex is dropped; a kind without primitives, or too few vertices, send nothing.
    GR_Draw_Primitive_Begin(ePrim_PointList, -1);
    for (int i = 0; i < 1002; ++i)
        GR_Draw_Vertex(float(i), 0);
    EXPECT_EQ(g_NumPrims, 1001);
    EXPECT_FLOAT_EQ(prim_v[1000].x, 1000.0f);
    sent = Sent(GR_Draw_Primitive_End);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].v.size(), 1001u);
    EXPECT_EQ(g_NumPrims, 1001); // kept until the next begin
    const struct
    {
        int32_t kind, vertices;
    } nothing[] = {{7, 6}, {0, 6}, {ePrim_TriangleList, 2}, {ePrim_TriangleFan, 2}, {ePrim_LineStrip, 1}};
    for (const auto& c : nothing)
    {
        GR_Draw_Primitive_Begin(c.kind, -1);
        for (int i = 0; i < c.vertices; ++i)
            GR_Draw_Vertex(0, 0);
        EXPECT_TRUE(Sent(GR_Draw_Primitive_End).empty()) << c.kind;
    }

    // Textures: a live index; a page entry the table knows maps (u, v) onto its place on the page;
    // any other value raises.
    std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
    const int32_t page = GR_Texture_Create_And_Fill(64, 32, pixels.data(), uint32_t(pixels.size() * 4));
    GR_Draw_Primitive_Begin(ePrim_TriangleList, page);
    EXPECT_EQ(g_PrimTexture, page);
    GR_Draw_Vertex_Texture(0, 0, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(prim_v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(prim_v[0].v, 0.25f);

    const QXTPageEntry entry{8, 4, 10, 6, 0, 0, 16, 8, 16, 8, int16_t(page)};
    TPageEntry_Register(&entry);
    GR_Draw_Primitive_Begin(ePrim_TriangleList, int64_t(reinterpret_cast<uintptr_t>(&entry)));
    EXPECT_EQ(g_pPrimTPE, &entry);
    EXPECT_FLOAT_EQ(g_PrimTexturewidth, 64.0f);
    GR_Draw_Vertex_Texture(0, 0, 0, 0);
    GR_Draw_Vertex_Texture_Color(1, 0, 1, 1, 0x0000FF, 2.0f);
    GR_Draw_Vertex(2, 2); // untextured forms keep (0, 0)
    EXPECT_FLOAT_EQ(prim_v[0].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(prim_v[0].v, 4.0f / 32);
    EXPECT_FLOAT_EQ(prim_v[1].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(prim_v[1].v, 12.0f / 32);
    EXPECT_EQ(prim_v[1].colour, 0xFF0000FFu);
    EXPECT_FLOAT_EQ(prim_v[2].u, 0.0f);
    sent = Sent(GR_Draw_Primitive_End);
    EXPECT_EQ(sent.size(), 1u);
    TPageEntry_Unregister(&entry);

    for (int64_t illegal : {int64_t(20000), int64_t(200), int64_t(-2)})
    {
        EXPECT_EQ(Raised([&] { GR_Draw_Primitive_Begin(ePrim_TriangleList, illegal); }),
                  "Illegal texture supplied.")
            << illegal;
        EXPECT_EQ(g_PrimTexture, -1) << illegal;
    }
}
} // namespace
