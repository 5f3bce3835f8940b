// The font rows on a packed game with a TrueType font: queries of packed, added and missing fonts;
// TrueType and sprite fonts added, replaced and deleted with their errors; anti-aliasing chosen
// when a font is made; the glyph-cache texture size.
#include <climits>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TextureWorld.h"
#include "support/ScopedOverride.h"

namespace
{
// Derives from TextureWorld for the packed game and its kSans, kHero and kTree assets, and adds
// two measuring helpers. Query calls a row whose only argument is a font index, InBetweenLevels
// judges smoothing from drawn pixels, and Glyphs exposes the character codes a font really holds.
class FontRows : public TextureWorld
{
protected:
    static double Query(const char* row, int32_t font) { return Num(row, {Real(font)}); }

    // The grey levels strictly between black and white in the red channel of the window's
    // 64 × 32 block at the top left, after `font` drew "Wm" in white there at 1:1 scale.
    static int InBetweenLevels(int32_t font)
    {
        // Drawing is batched, so anything still pending is sent out first; otherwise it could land
        // in the block after the clear and be counted.
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, 640, 480);
        // The view area matches the 640 × 480 view port, so one unit is one pixel and text at (2,
        // 2) with scale 1 falls inside the block read back.
        GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
        Graphics::Clear(kBlack, 1, 0, 3);
        const uint32_t text[] = {'W', 'm', 0};
        Font_Data(font)->Draw_String(2, 2, text, 0xFFFFFF, 1.0f);
        // Without this second flush the text could still be waiting in the batch when the pixels
        // are read.
        Graphics::Flush();
        int levels = 0, white = 0;
        for (const uint32_t pixel : GLContext_Read(0, 0, 64, 32))
        {
            // The text is white on black, so the lowest byte alone gives coverage: 0 is
            // background, 0xFF is full ink, and a value such as 0x80 is a smoothed edge.
            levels += (pixel & 0xFF) != 0 && (pixel & 0xFF) != 0xFF;
            white += (pixel & 0xFF) == 0xFF;
        }
        // Guards the callers that expect zero in-between levels: a font that drew nothing would
        // also give zero, so some solid white must be present.
        EXPECT_GT(white, 20) << "font " << font << " drew nothing";
        return levels;
    }

    // The codes of the font's glyphs in order.
    static std::vector<uint32_t> Glyphs(int32_t font)
    {
        std::vector<uint32_t> codes;
        for (const QXGlyph2* glyph : Font_Data(font)->m_glyphs)
            codes.push_back(glyph->ch);
        return codes;
    }

    // Tests change both of these globals through rows, so the overrides keep a change from
    // reaching later tests.
    ScopedOverride<bool> m_antialias{g_FontAntialias};
    ScopedOverride<int32_t> m_textureSize{g_nFontTextureSize};
};
} // namespace

TEST_F(FontRows, QueriesOfPackedAddedAndMissingFonts)
{
    EXPECT_EQ(Query("font_exists", kSans), 1);
    EXPECT_EQ(RowText("font_get_name", {Real(kSans)}), "fnt_sans");
    EXPECT_EQ(Query("font_get_size", kSans), 12);
    EXPECT_EQ(Query("font_get_first", kSans), 32);
    EXPECT_EQ(Query("font_get_last", kSans), 127);

    // Taken before adding, because a new font goes at the end of the list and its index must equal
    // the old count.
    const int32_t count = Font_Number();
    // The odd values show what is kept: a fractional size of 20.5, bold set while italic is clear,
    // and the range 48 to 90 ('0' to 'Z').
    const int32_t added =
        int32_t(Num("font_add", {Str("sans.ttf"), Real(20.5), Bool(1), Bool(0), Real(48), Real(90)}));
    EXPECT_EQ(added, count);
    EXPECT_EQ(RowText("font_name", {Real(added)}), "__newfont" + std::to_string(added));
    EXPECT_EQ(RowText("font_get_fontname", {Real(added)}), "sans.ttf");
    EXPECT_EQ(Query("font_get_size", added), 20.5);
    EXPECT_EQ(Query("font_get_bold", added), 1);
    EXPECT_EQ(Query("font_get_italic", added), 0);
    EXPECT_EQ(Query("font_get_first", added), 48);
    EXPECT_EQ(Query("font_get_last", added), 90);
    // A face that is nowhere adds nothing.
    EXPECT_EQ(Num("font_add", {Str("none.ttf"), Real(12), Bool(0), Bool(0), Real(32), Real(127)}), -1);
    EXPECT_EQ(Font_Number(), count + 1);

    // One index below the list, the first past its end, and the largest int. Font_Number() is read
    // after the add, so the new font does not count as missing.
    for (const int32_t missing : {-1, Font_Number(), INT_MAX})
    {
        EXPECT_EQ(Query("font_exists", missing), 0) << missing;
        EXPECT_EQ(RowText("font_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(RowText("font_get_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(RowText("font_get_fontname", {Real(missing)}), "");
        EXPECT_EQ(Query("font_get_size", missing), 0);
        EXPECT_EQ(Query("font_get_bold", missing), 0);
        EXPECT_EQ(Query("font_get_italic", missing), 0);
        EXPECT_EQ(Query("font_get_first", missing), -1);
        EXPECT_EQ(Query("font_get_last", missing), -1);
        EXPECT_EQ(Num("font_set_cache_size", Reals({double(missing), 10})), 0);
    }
}

TEST_F(FontRows, SpriteFontsAddReplaceAndDelete)
{
    const int32_t count = Font_Number();
    // The first glyph's code is 65, and each further frame takes the next one: frame 0 is 'A'
    // (65), frame 1 is 'B' (66).
    const int32_t font = int32_t(Num("font_add_sprite", {Real(kHero), Real(65), Bool(1), Real(1)}));
    EXPECT_EQ(font, count);
    // The hero's two frames become 'A' and 'B'; a sprite font always has a space.
    EXPECT_EQ(Glyphs(font), (std::vector<uint32_t>{' ', 'A', 'B'}));
    // Here the string assigns the codes instead of a starting number: frame 0 becomes 'x' and
    // frame 1 'y'.
    const int32_t mapped = int32_t(Num("font_add_sprite_ext", {Real(kHero), Str("xy"), Bool(0), Real(0)}));
    EXPECT_EQ(mapped, count + 1);
    EXPECT_EQ(Glyphs(mapped), (std::vector<uint32_t>{' ', 'x', 'y'}));

    // Replacing works in place: the index stays valid while the glyphs and sprite change. Starting
    // at 48, the tree gives just '0', and the old 'A' and 'B' are gone.
    EXPECT_EQ(Num("font_replace_sprite", {Real(font), Real(kTree), Real(48), Bool(0), Real(0)}), 1);
    EXPECT_EQ(Glyphs(font), (std::vector<uint32_t>{' ', '0'}));
    EXPECT_EQ(Font_Data(font)->m_sprite, kTree);
    EXPECT_EQ(Num("font_replace_sprite_ext", {Real(font), Real(kHero), Str("ab"), Bool(0), Real(0)}), 1);
    EXPECT_EQ(Glyphs(font), (std::vector<uint32_t>{' ', 'a', 'b'}));

    EXPECT_EQ(Query("font_delete", font), 1);
    EXPECT_EQ(Query("font_exists", font), 0);
    // Deleting one font must not shift the others: the later index still names the same font.
    EXPECT_EQ(Query("font_exists", mapped), 1);

    // Errors: the font is checked before the sprite.
    const std::string noSprite = "Trying to create font from non-existing sprite.";
    // The replace rows get `mapped`, a font that still exists, so the call passes the font check
    // and reaches the sprite check.
    for (const int32_t missing : {-1, Sprite_Number(), INT_MAX})
    {
        EXPECT_EQ(ErrorOfRow("font_add_sprite", {Real(missing), Real(65), Bool(1), Real(1)}), noSprite);
        EXPECT_EQ(ErrorOfRow("font_add_sprite_ext", {Real(missing), Str("ab"), Bool(1), Real(1)}), noSprite);
        EXPECT_EQ(
            ErrorOfRow("font_replace_sprite", {Real(mapped), Real(missing), Real(65), Bool(1), Real(1)}),
            "Trying to replace font from non-existing sprite.");
        EXPECT_EQ(
            ErrorOfRow("font_replace_sprite_ext", {Real(mapped), Real(missing), Str("a"), Bool(1), Real(1)}),
            "Trying to replace font from non-existing sprite.");
    }
    // The list includes `font`, deleted above: its slot lies inside the range but must be refused
    // like an index outside it.
    for (const int32_t missing : {-1, font, Font_Number(), INT_MAX})
    {
        // Both the font and sprite -1 are missing here, so the message tells which check runs
        // first.
        EXPECT_EQ(ErrorOfRow("font_replace_sprite", {Real(missing), Real(-1), Real(65), Bool(1), Real(1)}),
                  "Trying to replace non-existing font.");
        EXPECT_EQ(
            ErrorOfRow("font_replace_sprite_ext", {Real(missing), Real(kHero), Str("a"), Bool(1), Real(1)}),
            "Trying to replace non-existing font.");
        EXPECT_EQ(ErrorOfRow("font_delete", {Real(missing)}), "Trying to delete non-existing font.");
    }
    // Two fonts were added and one deleted, yet the count is up by two: deletion keeps the slot,
    // and none of the failed calls added a font.
    EXPECT_EQ(Font_Number(), count + 2);
}

TEST_F(FontRows, AntiAliasingAppliesToLaterFontsOnly)
{
    EXPECT_EQ(Num("font_add_get_enable_aa"), 1);
    const int32_t smooth =
        int32_t(Num("font_add", {Str("sans.ttf"), Real(20), Bool(0), Bool(0), Real(32), Real(127)}));
    Do("font_add_enable_aa", {Bool(0)});
    EXPECT_EQ(Num("font_add_get_enable_aa"), 0);
    const int32_t sharp =
        int32_t(Num("font_add", {Str("sans.ttf"), Real(20), Bool(0), Bool(0), Real(32), Real(127)}));

    // Both fonts are measured while the switch is off, so the smooth one shows that it keeps the
    // setting it was made with.
    EXPECT_EQ(InBetweenLevels(sharp), 0);
    EXPECT_GT(InBetweenLevels(smooth), 10);
    Do("font_add_enable_aa", {Bool(1)});
    // Turning the switch back on must not smooth a font made without it.
    EXPECT_EQ(InBetweenLevels(sharp), 0);
}

TEST_F(FontRows, GlyphCacheTextureSize)
{
    EXPECT_EQ(Num("font_get_dynamic_texture_size"), 1024);
    Do("font_set_dynamic_texture_size", {Real(256)});
    EXPECT_EQ(Num("font_get_dynamic_texture_size"), 256);
    // The row must change the global itself, not just the value its getter reports.
    EXPECT_EQ(g_nFontTextureSize, 256);
}
