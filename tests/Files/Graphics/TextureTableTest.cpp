// The texture table and page drawing, checked on the vertices the batch queues (no GL context):
// trims, origins, scales, rotation thresholds, part clips, tiling, vertex orders and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"

namespace
{
class TextureTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GR_Texture_Init();
        Graphics::ResetVBuffers();
        GR_Depth = 0;
        g_MarkVerts = false;
        Draw_Alpha = 255;
        // A 64 × 32 page.
        std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
        m_page = GR_Texture_Create_And_Fill(64, 32, pixels.data(), uint32_t(pixels.size() * 4));
    }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        GR_Texture_Init();
        g_SupportNPOT = true;
    }

    // An entry at (8, 4) on the page, 10 × 6 drawn at its size, trimmed by (xOffset, yOffset)
    // out of an untrimmed 16 × 12 image.
    QXTPageEntry Entry(int16_t xOffset = 3, int16_t yOffset = 2) const
    {
        return QXTPageEntry{8, 4, 10, 6, xOffset, yOffset, 10, 6, 16, 12, int16_t(m_page)};
    }

    // The vertices the last draw queued (its own `count`, at the end of the batch).
    static std::vector<SVertex> Last(int count)
    {
        const int32_t queued = Graphics::CurrentVertexCount();
        const auto* all = static_cast<const SVertex*>(Graphics::CurrentVertices());
        if (queued < count) return {};
        return std::vector<SVertex>(all + queued - count, all + queued);
    }

    int32_t m_page = -1;
};

void ExpectCorner(const SVertex& v, float x, float y, float u, float t)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.u, u, 1e-6f);
    EXPECT_NEAR(v.v, t, 1e-6f);
}
} // namespace

TEST_F(TextureTableTest, FreedEntriesAreReusedAndSizesAreTheImageShare)
{
    for (int i = 0; i < 4; ++i)
        GR_Texture_Create_Empty(4, 4, false, false, 0);
    ASSERT_EQ(tex_numb, 5);
    GR_Texture_Free(2);
    EXPECT_FALSE(GR_Texture_Exists(2));
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 1), 2);
    EXPECT_EQ(GR_Texture_Get_Surface(2)->format, eTextureFormat_Surface1);
    EXPECT_EQ(GR_Texture_Get_Surface(2)->tableIndex, 2);

    // Without NPOT support a 100-pixel image sits on a 128-pixel texture.
    g_SupportNPOT = false;
    const int32_t index = GR_Texture_Create_Empty(100, 60, false, false, 0);
    EXPECT_EQ(GR_Texture_Get_Surface(index)->width, 128);
    EXPECT_EQ(GR_Texture_Get_Surface(index)->height, 64);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(index), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Height(index), 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Width(-1), 1.0f);
    EXPECT_EQ(GR_Texture_Get(99), nullptr);
    MAX_TEXTURE_SIZE = 2048;
    const int32_t wide = GR_Texture_Create_Empty(3000, 1, false, false, 0);
    EXPECT_EQ(GR_Texture_Get_Surface(wide)->width, 2048);

    // An alpha map: white with each byte as alpha.
    const uint8_t alphas[2] = {0x10, 0xF0};
    const Texture* map = GR_Texture_Get_Surface(GR_Texture_Create_Bytes(2, 1, alphas));
    const std::vector<uint8_t> expected = {255, 255, 255, 0x10, 255, 255, 255, 0xF0};
    EXPECT_EQ(std::vector<uint8_t>(map->cpuPixels, map->cpuPixels + 8), expected);
}

// GR_Texture_Draw: trim offset 3, target width 10, x 100, x origin 5, x scale 2 spans 96 to 116;
// below 0.001 radians nothing turns, above it the corners turn about (x, y).
TEST_F(TextureTableTest, DrawPlacesTrimmedImagesAboutTheirOrigin)
{
    QXTPageEntry entry = Entry();
    ASSERT_TRUE(GR_Texture_Draw(&entry, 5, 4, 100, 50, 2, 1, 0.0005f, 0xFFFFFF, 1.0f));
    std::vector<SVertex> v = Last(6);
    ASSERT_EQ(v.size(), 6u);
    const float uL = 8.0f / 64, uR = 18.0f / 64, vT = 4.0f / 32, vB = 10.0f / 32;
    // TL TR BR BR BL TL.
    ExpectCorner(v[0], 96, 48, uL, vT);
    ExpectCorner(v[1], 116, 48, uR, vT);
    ExpectCorner(v[2], 116, 54, uR, vB);
    ExpectCorner(v[3], 116, 54, uR, vB);
    ExpectCorner(v[4], 96, 54, uL, vB);
    ExpectCorner(v[5], 96, 48, uL, vT);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    const float a = 0.5f, s = std::sin(a), c = std::cos(a);
    ASSERT_TRUE(GR_Texture_Draw(&entry, 5, 4, 100, 50, 2, 1, a, 0x0000FF, 0.5f));
    v = Last(6);
    // The top-left corner is (-4, -2) from (x, y), turned.
    EXPECT_NEAR(v[0].x, 100 + -4 * c + -2 * s, 1e-3f);
    EXPECT_NEAR(v[0].y, 50 - -4 * s + -2 * c, 1e-3f);
    EXPECT_EQ(v[0].colour, 0x7F0000FFu); // alpha 0.5 truncates to 127

    // Simple draws sit at the trim offset, white with the draw alpha.
    Draw_Alpha = 128;
    ASSERT_TRUE(GR_Texture_Draw_Simple(&entry, 10, 20));
    v = Last(6);
    ExpectCorner(v[0], 13, 22, uL, vT);
    ExpectCorner(v[2], 23, 28, uR, vB);
    EXPECT_EQ(v[0].colour, 0x80FFFFFFu);

    // A target size of 0 is drawn (and kept) as 1.
    entry.targetWidth = 0;
    ASSERT_TRUE(GR_Texture_Draw_Simple(&entry, 0, 0));
    EXPECT_EQ(entry.targetWidth, 1);

    // Positions: the four corners as given, the trim not applied.
    ASSERT_TRUE(GR_Texture_Draw_Pos(&entry, 0, 0, 5, 0, 5, 5, 0, 5, 0xFFFFFF, 1.0f));
    ExpectCorner(Last(6)[4], 0, 5, uL, vB);

    // A page that is not live draws nothing.
    const int32_t before = Graphics::CurrentVertexCount();
    QXTPageEntry dead = Entry();
    dead.texturePage = 77;
    EXPECT_FALSE(GR_Texture_Draw(&dead, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_Draw(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(Graphics::CurrentVertexCount(), before);
}

// Part draws: a rectangle starting in the trimmed-away border moves the draw by the cut part
// (truncated) and starts at the trimmed image; one lying wholly in the border emits nothing.
TEST_F(TextureTableTest, PartDrawsClipToTheTrimmedImage)
{
    QXTPageEntry entry = Entry(4, 0);
    ASSERT_TRUE(GR_Texture_Draw_Part(&entry, 0, 0, 8, 6, 100, 50, 1.5f, 1, 0, 0xFFFFFF, 1.0f));
    std::vector<SVertex> v = Last(6);
    ASSERT_EQ(v.size(), 6u);
    // 4 pixels cut: x + trunc(1.5 × 4) = 106, width 8 - 4 = 4 drawn 1.5 times: to 112. TL TR BL TR BR BL.
    ExpectCorner(v[0], 106, 50, 8.0f / 64, 4.0f / 32);
    ExpectCorner(v[1], 112, 50, 12.0f / 64, 4.0f / 32);
    ExpectCorner(v[2], 106, 56, 8.0f / 64, 10.0f / 32);
    ExpectCorner(v[3], 112, 50, 12.0f / 64, 4.0f / 32);
    ExpectCorner(v[4], 112, 56, 12.0f / 64, 10.0f / 32);
    ExpectCorner(v[5], 106, 56, 8.0f / 64, 10.0f / 32);

    // The x offset truncates: 1.3 × 4 = 5.2 moves by 5.
    ASSERT_TRUE(GR_Texture_Draw_Part(&entry, 0, 0, 8, 6, 100, 50, 1.3f, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_NEAR(Last(6)[0].x, 105, 1e-4f);

    const int32_t before = Graphics::CurrentVertexCount();
    EXPECT_TRUE(GR_Texture_Draw_Part(&entry, 0, 0, 3, 6, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_TRUE(GR_Texture_Draw_Part_Color(&entry, 0, 0, 4, 6, 0, 0, 1, 1, 0, 1, 2, 3, 4, 1.0f));
    EXPECT_EQ(Graphics::CurrentVertexCount(), before);

    // Part_Color: its own corner colours, the alpha rounded, texture coordinates without the
    // page scale, TL TR BR BR BL TL, and rotation from 0.0001 radians.
    QXTPageEntry scaled = Entry(0, 0);
    scaled.targetWidth = 20; // a page scaled by 2: Draw_Part samples 0.5 page pixels a pixel
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&scaled, 2, 0, 4, 6, 0, 0, 1, 1, 0, 0x11, 0x22, 0x33, 0x44, 0.5f));
    v = Last(6);
    EXPECT_EQ(v[0].colour, 0x80000011u);
    EXPECT_EQ(v[2].colour, 0x80000033u);
    EXPECT_EQ(v[4].colour, 0x80000044u);
    EXPECT_NEAR(v[1].u, 14.0f / 64, 1e-6f);
    ASSERT_TRUE(GR_Texture_Draw_Part(&scaled, 2, 0, 4, 6, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_NEAR(Last(6)[1].u, 11.0f / 64, 1e-6f); // 8 + 2 × 0.5, then 4 × 0.5 more

    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&scaled, 0, 0, 4, 6, 0, 0, 1, 1, 0.0005f, 1, 1, 1, 1, 1.0f));
    EXPECT_GT(std::fabs(Last(6)[1].y), 1e-4f); // turned
    ASSERT_TRUE(GR_Texture_Draw_Part(&scaled, 0, 0, 4, 6, 0, 0, 1, 1, 0.0005f, 1, 1.0f));
    EXPECT_EQ(Last(6)[1].y, 0.0f); // below Draw_Part's threshold
}

// Tiling: with neither axis it is one GR_Texture_Draw at angle 0; a scale below 0.0001 or an entry
// without an untrimmed size draws nothing (false); tiles cover the room extents, BL TL TR TR BR BL.
TEST_F(TextureTableTest, TiledDrawsCoverTheViewAndRefuseNoStep)
{
    QXTPageEntry entry = Entry(0, 0);
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&entry, 0, 0, 5, 7, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
    std::vector<SVertex> single = Last(6);
    ASSERT_TRUE(GR_Texture_Draw(&entry, 0, 0, 5, 7, 1, 1, 0, 0xFFFFFF, 1.0f));
    const std::vector<SVertex> direct = Last(6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::memcmp(&single[i], &direct[i], sizeof(SVertex)), 0) << i;

    const int32_t before = Graphics::CurrentVertexCount();
    EXPECT_FALSE(GR_Texture_Draw_Tiled(&entry, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 0, 0, 0, 1));
    QXTPageEntry damaged = entry;
    damaged.untrimmedWidth = 0;
    EXPECT_FALSE(GR_Texture_Draw_Tiled(&damaged, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(Graphics::CurrentVertexCount(), before);

    // Extents 0..32 × 0..12 with 16 × 12 tiles: (32 + 16 - 1) / 16 + 2 columns of span, truncated.
    g_roomExtents = {0, 0, 32, 12};
    Graphics::ResetVBuffers();
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&entry, 0, 0, 4, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
    const int32_t count = Graphics::CurrentVertexCount();
    const auto* v = static_cast<const SVertex*>(Graphics::CurrentVertices());
    ASSERT_EQ(count % 6, 0);
    const int columns = int(std::trunc(((16 - 1 + 32) / 16.0f + 2) * 16 / 16));
    ASSERT_EQ(count, columns * 6);
    // The first tile starts at left - step + fmod(x - left, step) = -12; BL first.
    ExpectCorner(v[0], -12, 6, 8.0f / 64, 10.0f / 32);
    ExpectCorner(v[1], -12, 0, 8.0f / 64, 4.0f / 32);
    ExpectCorner(v[2], -2, 0, 18.0f / 64, 4.0f / 32);
    ExpectCorner(v[6], 4, 6, 8.0f / 64, 10.0f / 32);
}

// One tiled draw emits at most kMaxTiledQuads tiles: past it (a tiny scale over the view, a table
// entry over a vast region) it is skipped with one console line, which a repeat of the same draw
// does not print again; a region beyond every position draws nothing.
TEST_F(TextureTableTest, TiledDrawsStopAtTheirBound)
{
    CaptureConsole console;
    ScopedOverride<tagIConsole*> csol{dbg_csol, &console};
    ScopedOverride<tagQXRECT> extents{g_roomExtents, tagQXRECT{0, 0, 1024, 2048}};
    QXTPageEntry entry = Entry(0, 0); // steps of 16 × 12 at scale 1
    const auto page = [&](float scale)
    {
        return [&entry, scale] {
            return GR_Texture_Draw_Tiled(&entry, 0, 0, 0, 0, scale, scale, true, true, 0, 0, 0, 0, 0xFFFFFF,
                                         1);
        };
    };
    const auto table = [this](float left, float size)
    {
        return [this, left, size] {
            return GR_Texture_Draw_Tiled(m_page, 0, 0, 0, 0, 1, 1, true, true, left, 0, size, size, 0xFFFFFF,
                                         1);
        };
    };
    struct Case
    {
        const char* name;
        std::function<bool()> draw;
        int64_t vertices;
        bool skipped;
    };
    const Case cases[] = {
        // (1024 + 15) / 16 + 2 columns by (2048 + 11) / 12 + 2 rows, truncated.
        {"page at scale 1", page(1), 66 * 173 * 6, false},
        {"page at scale 0.1, just over", page(0.1f), 0, true},
        {"page at scale 0.0001", page(0.0001f), 0, true},
        // Columns from 960 (the first tile to reach 1000) to below 1100, rows 0 to below 100.
        {"table over a region far from the origin", table(1000, 100), 3 * 4 * 6, false},
        {"table over a region of 10^6 squared", table(0, 1e6f), 0, true},
        {"table over a region beyond every position", table(3e38f, 64), 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        console.text.clear();
        Graphics::ResetVBuffers();
        EXPECT_TRUE(c.draw());
        EXPECT_TRUE(c.draw());
        EXPECT_EQ(g_TrianglesDrawn + Graphics::CurrentVertexCount(), 2 * c.vertices);
        size_t lines = 0;
        for (size_t at = console.text.find("tiles skipped"); at != std::string::npos;
             at = console.text.find("tiles skipped", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.skipped ? 1u : 0u) << console.text;
    }
}

// The frame's vertex counter goes past 32 bits without overflowing.
TEST_F(TextureTableTest, TheTriangleCounterHoldsMoreThan32Bits)
{
    g_TrianglesDrawn = INT32_MAX;
    Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6);
    Graphics::Flush();
    EXPECT_EQ(g_TrianglesDrawn, int64_t(INT32_MAX) + 6);
}

// Table-entry forms draw the entry's image at texture coordinates 0 .. its share.
TEST_F(TextureTableTest, TableFormsDrawTheWholeEntry)
{
    ASSERT_TRUE(GR_Texture_Draw_Stretched(m_page, 1, 2, 10, 20, 0x123456, 1.0f));
    std::vector<SVertex> v = Last(6);
    ExpectCorner(v[2], 11, 22, 1, 1);
    EXPECT_EQ(v[0].colour, 0xFF123456u);
    ASSERT_TRUE(GR_Texture_Draw_Part(m_page, 16, 8, 32, 16, 0, 0, 2, 1, 0, 0xFFFFFF, 1.0f));
    ExpectCorner(Last(6)[2], 64, 16, 0.75f, 0.75f);

    // A region 0..40 tiled by the 64-wide image at x -70: the column at -6 covers it.
    Graphics::ResetVBuffers();
    ASSERT_TRUE(GR_Texture_Draw_Tiled(m_page, 0, 0, -70, 3, 1, 1, true, false, 0, 0, 40, 40, 0xFFFFFF, 0.5f));
    v = Last(6);
    ASSERT_EQ(Graphics::CurrentVertexCount(), 6);
    ExpectCorner(v[0], -6, 3, 0, 0);
    ExpectCorner(v[2], 58, 35, 1, 1);
    EXPECT_EQ(v[0].colour >> 24, 128u); // rounded

    EXPECT_FALSE(GR_Texture_Draw_Stretched(-1, 0, 0, 1, 1, 0, 1));
}

// Corner marking sets bits 0 and 16 of the corners TL (0,0), TR (1,0), BR (0,1), BL (1,1).
TEST_F(TextureTableTest, CornerMarksTellTheCornersApart)
{
    g_MarkVerts = true;
    const uint32_t* colours = Graphics::GetColourArray(0xFFFFFF, 1.0f);
    EXPECT_EQ(colours[0], 0xFFFEFFFEu);
    EXPECT_EQ(colours[1], 0xFFFEFFFFu);
    EXPECT_EQ(colours[2], 0xFFFFFFFEu);
    EXPECT_EQ(colours[3], 0xFFFFFFFFu);
    g_MarkVerts = false;
    EXPECT_EQ(Graphics::GetColourArray(0xFFFFFF, 1.0f)[0], 0xFFFFFFFFu);
    EXPECT_EQ(Graphics::GetColourArray(0x0000FF, 2.0f)[3], 0xFF0000FFu); // clamped
}

// Script numbers become page entries only when the table knows them.
TEST_F(TextureTableTest, OnlyKnownEntriesAreValid)
{
    QXTPageEntry local = Entry();
    EXPECT_FALSE(TPageEntry_IsValid(&local));
    TPageEntry_Register(&local);
    EXPECT_TRUE(TPageEntry_IsValid(&local));
    TPageEntry_Unregister(&local);
    EXPECT_FALSE(TPageEntry_IsValid(&local));
    EXPECT_FALSE(TPageEntry_IsValid(nullptr));
}
