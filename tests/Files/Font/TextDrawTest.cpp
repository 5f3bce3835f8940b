// Text drawn on a real context and read back: bitmap fonts at every alignment, wrapped,
// gradients, rotated, sprite fonts, both default fonts and TrueType fonts through the glyph cache.
#include <epoxy/gl.h>

#include <fstream>
#include <iterator>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Texture.h"
#include "Files/Option/Option_Main.h"
#include "FontTestSupport.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/TextureGroups.h"
#include "support/GLContext.h"
#include "support/SpritePictures.h"

namespace
{
// The ink of a region: the box of pixels whose alpha passes half (empty when there is none).
struct Ink
{
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN; // inclusive
    bool Empty() const { return left > right; }
    bool operator==(const Ink&) const = default;
};

Ink InkIn(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const std::vector<uint32_t> pixels = GLContext_Read(x, y, w, h);
    Ink ink;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            if ((pixels[size_t(row) * w + column] >> 24) > 0x80)
            {
                ink.left = std::min(ink.left, x + column);
                ink.right = std::max(ink.right, x + column);
                ink.top = std::min(ink.top, y + row);
                ink.bottom = std::max(ink.bottom, y + row);
            }
    return ink;
}

void ClearScreen()
{
    Graphics::Flush();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A bitmap font of two solid glyphs: 'A' 6 × 8 advancing 8, 'B' 4 × 8 advancing 6.
PackFont BlockFont()
{
    PackFont font;
    font.name = "fnt_block";
    font.displayName = "Block";
    font.glyphs = {Glyph('A', 2, 2, 6, 8, 8), Glyph('B', 12, 2, 4, 8, 6)};
    font.image = InkImage(20, 12, {{2, 2, 6, 8}, {12, 2, 4, 8}});
    return font;
}

class TextDrawTest : public FontFileTest
{
protected:
    void SetUp() override
    {
        FontFileTest::SetUp();
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        Draw_Color = 0xFFFFFF;
        Draw_Alpha = 255;
        ClearScreen();
    }
    void TearDown() override
    {
        GR_Text_ResetToDefault();
        g_nFontTextureSize = 1024;
        g_FontAntialias = true;
        FontFileTest::TearDown();
    }
};
} // namespace

// "AB" (14 wide, 8 high) at (200, 100) under each of the nine alignment pairs.
TEST_F(TextDrawTest, ABitmapLineLandsAtEachAlignment)
{
    LoadFonts({BlockFont()});
    GR_Text_Set_Font(0);
    const int32_t lefts[3] = {200, 193, 186}, tops[3] = {100, 96, 92};
    for (int32_t h = 0; h < 3; ++h)
        for (int32_t v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(testing::Message() << "halign " << h << " valign " << v);
            ClearScreen();
            GR_Text_Set_HAlign(h);
            GR_Text_Set_VAlign(v);
            GR_Text_Draw(200, 100, "AB", -1, -1);
            Graphics::Flush();
            EXPECT_EQ(InkIn(150, 60, 100, 80), (Ink{lefts[h], tops[v], lefts[h] + 11, tops[v] + 7}));
        }
}

// Wrapped at 20 pixels "AA AA AA" is three lines of "AA", one line height apart.
TEST_F(TextDrawTest, AWrappedBlockDrawsOneLineUnderAnother)
{
    LoadFonts({BlockFont()});
    GR_Text_Set_Font(0);
    GR_Text_Draw(40, 40, "AA AA AA", -1, 20);
    Graphics::Flush();
    for (int32_t line = 0; line < 3; ++line)
        EXPECT_EQ(InkIn(30, 40 + 8 * line, 60, 8), (Ink{40, 40 + 8 * line, 53, 47 + 8 * line})) << line;
    EXPECT_TRUE(InkIn(30, 64, 60, 20).Empty());
}

// Colours 1 and 2 differ, 3 and 4 agree: the top edge shows the part of the gradient under each
// glyph, the bottom edge is one colour.
TEST_F(TextDrawTest, AGradientVariesAlongTheTopEdgeOnly)
{
    LoadFonts({BlockFont()});
    GR_Text_Set_Font(0);
    GR_Text_Draw_Color(40, 40, "AAAA", -1, -1, 0x0000FF, 0xFF0000, 0x00FF00, 0x00FF00, 1.0f);
    Graphics::Flush();
    const uint32_t firstTop = GLContext_Pixel(41, 40), lastTop = GLContext_Pixel(69, 40);
    const uint32_t firstBottom = GLContext_Pixel(41, 47), lastBottom = GLContext_Pixel(69, 47);
    // Red (low byte) fades to blue (third byte) across the top.
    EXPECT_GT(firstTop & 0xFF, 0xA0u);
    EXPECT_LT((firstTop >> 16) & 0xFF, 0x40u);
    EXPECT_LT(lastTop & 0xFF, 0x40u);
    EXPECT_GT((lastTop >> 16) & 0xFF, 0xA0u);
    // The bottom row: green under every glyph (the row still mixes a little of the top colours,
    // which the quad interpolates down to the bottom edge).
    const auto channel = [](uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); };
    EXPECT_LT(std::abs(channel(firstBottom, 0) - channel(lastBottom, 0)), 0x30);
    EXPECT_LT(std::abs(channel(firstBottom, 16) - channel(lastBottom, 16)), 0x30);
    EXPECT_GT(channel(firstBottom, 8), 0xA0);
    EXPECT_GT(channel(lastBottom, 8), 0xA0);
}

// Turned 90 degrees the line runs up the screen: 'A' above the pen, 'B' above 'A'.
TEST_F(TextDrawTest, ATransformedLineAt90DegreesRunsUpward)
{
    LoadFonts({BlockFont()});
    GR_Text_Set_Font(0);
    GR_Text_Draw_Transformed(300, 300, "AB", -1, -1, 1, 1, 90);
    Graphics::Flush();
    const Ink a = InkIn(280, 292, 40, 12), b = InkIn(280, 280, 40, 12);
    EXPECT_EQ(a, (Ink{300, 294, 307, 299}));
    EXPECT_EQ(b, (Ink{300, 288, 307, 291}));
    EXPECT_TRUE(InkIn(280, 300, 40, 20).Empty());
}

// One frame per character of the map while frames last; the space the map lacks is appended
// with no frame and advances by the widest glyph.
TEST_F(TextDrawTest, ASpriteFontDrawsFramesAndSkipsTheSpace)
{
    PackSprite letters;
    letters.name = "spr_letters";
    letters.frames = {Picture({"####", "####", "####"}), Picture({"##..", "##..", "##.."})};
    m_bytes = Build([&](PackFile& file) { Pack_Sprites(file, {letters}); });
    ASSERT_TRUE(Load(m_bytes)) << LoadGameData_Error();
    const int32_t font = Font_AddSpriteExt(0, "ABC", false, 2);
    ASSERT_EQ(font, 0);
    EXPECT_EQ(Font_Data(font)->m_glyphs.size(), 3u);
    EXPECT_EQ(Font_Data(font)->GetGlyph('C'), nullptr);
    EXPECT_EQ(Font_Data(font)->GetShift(' '), 6);
    GR_Text_Set_Font(font);
    GR_Text_Draw(100, 100, "A B", -1, -1);
    Graphics::Flush();
    EXPECT_EQ(InkIn(90, 90, 40, 20), (Ink{100, 100, 113, 102}));
    EXPECT_EQ(InkIn(104, 90, 8, 20), Ink{}); // the space drew nothing
    EXPECT_EQ(InkIn(112, 90, 8, 20), (Ink{112, 100, 113, 102}));
}

// The four-colour form places glyphs as the plain form does, for a bitmap font and a sprite font
// (whose space advances undrawn): the same pixels are inked. Both fonts come from one file whose
// art is laid out by texture group, the font's image after the sprite's frames.
TEST_F(TextDrawTest, TheFourColourFormInksThePixelsOfThePlainForm)
{
    PackArt art;
    PackSprite letters;
    letters.name = "spr_letters";
    letters.frames = {Picture({"####", "####", "####"}), Picture({"##..", "##..", "##.."})};
    art.sprites = {letters};
    art.fonts = {BlockFont()};
    m_bytes = Build([&](PackFile& file) { Pack_Art(file, art); });
    ASSERT_TRUE(Load(m_bytes)) << LoadGameData_Error();
    const int32_t sprite = Font_AddSpriteExt(0, "ABC", false, 2);
    ASSERT_EQ(sprite, 1);
    const auto inked = []
    {
        std::vector<bool> mask;
        for (const uint32_t pixel : GLContext_Read(80, 80, 80, 40))
            mask.push_back((pixel >> 24) > 0x80);
        return mask;
    };
    for (const int32_t font : {0, sprite})
    {
        SCOPED_TRACE(font);
        GR_Text_Set_Font(font);
        ClearScreen();
        GR_Text_Draw(100, 100, "A BA", -1, -1);
        Graphics::Flush();
        const std::vector<bool> plain = inked();
        EXPECT_FALSE(InkIn(80, 80, 80, 40).Empty());
        ClearScreen();
        GR_Text_Draw_Color(100, 100, "A BA", -1, -1, 0x0000FF, 0xFF0000, 0x00FF00, 0xFFFFFF, 1.0f);
        Graphics::Flush();
        EXPECT_EQ(inked(), plain);
    }
}

// The default font of each data layout draws ink near the pen.
TEST_F(TextDrawTest, BothDefaultFontsDraw)
{
    for (const bool newer : {true, false})
    {
        SCOPED_TRACE(newer ? "embedded font" : "data-table font");
        ClearScreen();
        FINALIZE_Graphics_Text();
        g_isTarn = newer;
        GR_Text_Set_Font(-1);
        GR_Text_Draw(50, 50, "HH", -1, -1);
        Graphics::Flush();
        const Ink ink = InkIn(30, 30, 60, 40);
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, 47);
        EXPECT_GE(ink.top, 47);
        EXPECT_LE(ink.bottom, 70);
        EXPECT_LE(ink.right, 80);
    }
    g_isTarn = true;
}

// A TrueType line: each glyph's ink starts at the pen plus its bearing and the pen moves by the
// shifts; glyphs rendered in mono have only fully clear or fully inked texels.
TEST_F(TextDrawTest, TrueTypeInkFollowsOffsetsAndShifts)
{
    const std::string face = BundleFace("DejaVuSans.ttf");
    g_FontAntialias = false;
    const int32_t font = Font_Add(face.c_str(), 16, false, false, 32, 127);
    ASSERT_GE(font, 0);
    CFontVT* tt = Font_Data(font);
    GR_Text_Set_Font(font);
    const int32_t shiftL = tt->GetShift('l'), offsetL = tt->GetGlyph('l')->offset;
    GR_Text_Draw(100, 100, "l", -1, -1);
    Graphics::Flush();
    const Ink one = InkIn(80, 80, 60, 60);
    ASSERT_FALSE(one.Empty());
    EXPECT_NEAR(one.left, 100 + offsetL, 1);
    ClearScreen();
    GR_Text_Draw(100, 100, "ll", -1, -1);
    Graphics::Flush();
    EXPECT_EQ(InkIn(80, 80, 60, 60).right, one.right + shiftL);

    Texture* texture = GR_Texture_Get_Surface(tt->m_texture);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->cpuPixels, nullptr);
    int32_t inked = 0;
    for (size_t i = 0; i < size_t(texture->width) * texture->height; ++i)
    {
        const uint8_t alpha = texture->cpuPixels[i * 4 + 3];
        ASSERT_TRUE(alpha == 0 || alpha == 255) << int(alpha);
        inked += alpha == 255;
    }
    EXPECT_GT(inked, 0);
}

// A cache of one slot: drawing "ABAB WAVE" in one frame refills the slot for every glyph but the
// first (the space is never cached), each refill flushing first, and the screen matches the same
// text drawn from a cache that holds every glyph.
TEST_F(TextDrawTest, AOneSlotCacheAlternatesGlyphsWithAFlushPerReuse)
{
    const std::string face = BundleFace("DejaVuSansMono.ttf");
    const int32_t roomy = Font_Add(face.c_str(), 14, false, false, 32, 127);
    ASSERT_GE(roomy, 0);
    // A texture that holds exactly one slot.
    g_nFontTextureSize =
        std::max(Font_Data(roomy)->m_cache.slotWidth, Font_Data(roomy)->m_cache.slotHeight) + 4;
    const int32_t tight = Font_Add(face.c_str(), 14, false, false, 32, 127);
    ASSERT_GE(tight, 0);
    ASSERT_EQ(Font_Data(tight)->m_cache.slotCount, 1);

    GR_Text_Set_Font(roomy);
    GR_Text_Draw(100, 100, "ABAB WAVE", -1, -1);
    Graphics::Flush();
    const std::vector<uint32_t> expected = GLContext_Read(90, 90, 200, 40);
    ClearScreen();

    ++GraphicsPerf::ms_frameCount;
    const QXGlyph2* b = Font_Data(tight)->GetGlyph('B');
    GR_Text_Set_Font(tight);
    const int32_t batches = g_numVertexBatches;
    GR_Text_Draw(100, 100, "ABAB WAVE", -1, -1);
    Graphics::Flush();
    // B (in the slot this frame) gives way to A with the batch still empty; then B, A, B, W, A,
    // V and E each flush the quads before them, and the final flush draws E.
    EXPECT_EQ(g_numVertexBatches - batches, 8);
    EXPECT_EQ(GLContext_Read(90, 90, 200, 40), expected);
    EXPECT_EQ(b->x, -1); // evicted
    EXPECT_EQ(b->y, -1);
}

// A face far larger than its texture: every write is clipped to the slot and the texture.
TEST_F(TextDrawTest, AHugeFaceInATinyTextureWritesNothingOutside)
{
    const std::string face = BundleFace("DejaVuSans.ttf");
    g_nFontTextureSize = 64;
    const int32_t font = Font_Add(face.c_str(), 500, false, false, 32, 127);
    ASSERT_GE(font, 0);
    CFontVT* huge = Font_Data(font);
    EXPECT_EQ(huge->m_cache.slotCount, 1);
    GR_Text_Set_Font(font);
    GR_Text_Draw(0, 0, "W@g", -1, -1);
    Graphics::Flush();
    const Texture* texture = GR_Texture_Get_Surface(huge->m_texture);
    ASSERT_NE(texture, nullptr);
    // The two rows and columns before the slot stay clear.
    for (int32_t i = 0; i < texture->width * 2; ++i)
        EXPECT_EQ(texture->cpuPixels[size_t(i) * 4 + 3], 0);
    for (int32_t y = 0; y < texture->height; ++y)
        EXPECT_EQ(texture->cpuPixels[(size_t(y) * texture->width) * 4 + 3], 0);

    g_nFontTextureSize = 0;
    const int32_t empty = Font_Add(face.c_str(), 20, false, false, 32, 127);
    ASSERT_GE(empty, 0);
    GR_Text_Set_Font(empty);
    GR_Text_Draw(0, 0, "Wg", -1, -1);
    Graphics::Flush();
}

// A FONT rasterised at pack time from a face draws the same ink as the face loaded at run time.
TEST_F(TextDrawTest, APackRasterisedFontDrawsLikeTheRunTimeFace)
{
    const std::string face = BundleFace("DejaVuSansMono.ttf");
    std::ifstream in(bundle.Path() + "/" + face, std::ios::binary);
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PackFont packed;
    packed.name = "fnt_mono";
    packed.displayName = "DejaVu Sans Mono";
    packed.size = 14;
    std::string error;
    ASSERT_TRUE(Pack_RasteriseFont(ttf, 32, 126, 0, packed, error)) << error;
    EXPECT_EQ(packed.glyphs.size(), 95u);
    LoadFonts({packed});

    g_FontAntialias = false;
    const int32_t runTime = Font_Add(face.c_str(), 14, false, false, 32, 126);
    ASSERT_EQ(runTime, 1);
    EXPECT_EQ(Font_Data(0)->GetShift('W'), Font_Data(runTime)->GetShift('W'));
    EXPECT_EQ(Font_Data(0)->GetGlyph('g')->h, Font_Data(runTime)->GetGlyph('g')->h);

    GR_Text_Set_Font(0);
    GR_Text_Draw(100, 100, "Wig!", -1, -1);
    Graphics::Flush();
    const std::vector<uint32_t> packedPixels = GLContext_Read(90, 90, 80, 40);
    ClearScreen();
    GR_Text_Set_Font(runTime);
    GR_Text_Draw(100, 100, "Wig!", -1, -1);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Read(90, 90, 80, 40), packedPixels);
}
