// Glyph metrics, kerning and rendered-glyph writing over FreeType, and rasterising a code range
// onto one image for the packer.
#include "Files/Font/Font_Raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace
{
// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t ToInt16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// The alpha of source pixel `column` of a bitmap row in the bitmap's pixel mode; false for a
// mode that writes nothing.
bool CoverageAt(const uint8_t* row, int64_t column, unsigned char mode, uint8_t& alpha)
{
    switch (mode)
    {
    case FT_PIXEL_MODE_MONO:
        // Eight pixels share a byte, leftmost in the top bit: column 10 tests byte 1 with mask
        // 0x20.
        alpha = (row[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
        return true;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        alpha = row[column];
        return true;
    case FT_PIXEL_MODE_GRAY2:
        // Four pixels share a byte, leftmost in the top bits: column 5 reads byte 1 shifted right
        // by 4.
        alpha = static_cast<uint8_t>(((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 63);
        return true;
    case FT_PIXEL_MODE_GRAY4:
        // Two pixels share a byte, the left one in the high half: column 3 reads the low half of
        // byte 1.
        alpha = static_cast<uint8_t>(((row[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 7);
        return true;
    default:
        return false;
    }
}

// Closes a face when the scope ends.
struct FaceHold
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceHold()
    {
        // The face goes before the library, because FT_Done_FreeType also destroys the library's
        // faces and would leave this handle dangling.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};
} // namespace

int32_t Font_Ceil26_6(long value)
{
    // Rounds towards positive infinity, also below zero: 65 gives 2 and -65 gives -1.
    return static_cast<int32_t>(std::ceil(static_cast<double>(value) / 64.0));
}

FontGlyphBox Font_LoadedGlyphBox(FT_FaceRec_* face)
{
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    FontGlyphBox box;
    box.width = ToInt16(Font_Ceil26_6(metrics.width));
    // Adds the gap between the ascender line and the glyph's top to the glyph's own height.
    // Ascender 1024, bearing 640 and height 768 give 1152 / 64 = 18 pixels, 6 of them gap.
    box.height = ToInt16(Font_Ceil26_6(metrics.height + face->size->metrics.ascender - metrics.horiBearingY));
    box.shift = ToInt16(Font_Ceil26_6(metrics.horiAdvance));
    box.offset = ToInt16(Font_Ceil26_6(metrics.horiBearingX));
    return box;
}

int32_t Font_PairKerning(FT_FaceRec_* face, uint32_t leftIndex, uint32_t rightIndex)
{
    FT_Vector kerning{};
    if (FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return kerning.x == 0 ? 0 : Font_Ceil26_6(kerning.x);
}

void Font_WriteRendered(FT_FaceRec_* face, uint8_t* rgba, int64_t rowPixels, int64_t x, int64_t y,
                        const FontClip& clip)
{
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // A blank glyph such as a space has no rows, so there is nothing to write.
    if (bitmap.rows == 0 || !bitmap.buffer || !rgba) return;
    // Rows to skip below the ascender line, matching the gap in Font_LoadedGlyphBox: (1024 - 640)
    // / 64 = 6. A glyph rising above the ascender would give a negative value and starts at 0
    // instead.
    const int64_t drop =
        std::max<int64_t>(0, Font_Ceil26_6(face->size->metrics.ascender - face->glyph->metrics.horiBearingY));
    const int64_t pitch = bitmap.pitch;
    for (int64_t row = 0; row < bitmap.rows; ++row)
    {
        const int64_t ty = y + drop + row;
        if (ty < clip.top || ty >= clip.bottom) continue;
        // With a negative pitch the rows are read from the end of the buffer: for 3 rows of pitch
        // -4, row 0 starts at byte 8.
        const uint8_t* source =
            bitmap.buffer + (pitch >= 0 ? row * pitch : (int64_t(bitmap.rows) - 1 - row) * -pitch);
        for (int64_t column = 0; column < bitmap.width; ++column)
        {
            const int64_t tx = x + column;
            if (tx < clip.left || tx >= clip.right) continue;
            uint8_t alpha = 0;
            // The mode holds for the whole bitmap, so an unsupported one ends the copy at once.
            if (!CoverageAt(source, column, bitmap.pixel_mode, alpha)) return;
            uint8_t* pixel = rgba + (ty * rowPixels + tx) * 4;
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = alpha;
        }
    }
}

bool Font_Rasterise(const uint8_t* file, size_t length, float size, bool antialias, uint32_t first,
                    uint32_t last, uint32_t maxWidth, FontRaster& out, std::string& error)
{
    // Clears what a reused struct held. A false return can still leave glyphs and a size in it,
    // without pixels.
    out = FontRaster{};
    FaceHold hold;
    if (FT_Init_FreeType(&hold.library) != 0)
    {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Memory_Face(hold.library, file, static_cast<FT_Long>(length), 0, &hold.face) != 0)
    {
        error = "not a font FreeType reads";
        return false;
    }
    FT_Face face = hold.face;
    // The size is passed in 26.6 points, and the width 0 means the same as the height. At 96 dpi,
    // 12 points become 768 units and 16 pixels per em.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 96, 96) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        error = "the face has no Unicode map at that size";
        return false;
    }

    // The range's characters in code order with their glyph indices.
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    // The cap at 0xFFFF lets codes fit uint16_t and keeps the counter from wrapping. Index 0 means
    // the face does not map the character, so it is left out.
    for (uint32_t code = first; code <= std::min<uint32_t>(last, 0xFFFF); ++code)
        if (const FT_UInt index = FT_Get_Char_Index(face, code)) codes.push_back({code, index});
    if (codes.empty())
    {
        error = "no character of the range in the face";
        return false;
    }

    // Cells of glyph width × height on shelves, 2 clear pixels between and around them.
    const bool kerns = FT_HAS_KERNING(face);
    uint32_t x = 2, y = 2, shelf = 0, width = 0;
    for (size_t i = 0; i < codes.size(); ++i)
    {
        // A glyph that does not load gets neither a record nor a cell.
        if (FT_Load_Glyph(face, codes[i].second, FT_LOAD_DEFAULT) != 0) continue;
        FontRasterGlyph glyph;
        glyph.code = static_cast<uint16_t>(codes[i].first);
        glyph.box = Font_LoadedGlyphBox(face);
        // Clamped before the cast, since a negative value would become a huge unsigned width.
        const uint32_t w = uint32_t(std::max<int16_t>(glyph.box.width, 0));
        const uint32_t h = uint32_t(std::max<int16_t>(glyph.box.height, 0));
        // Starts a new shelf below the tallest cell of this one. With maxWidth 256, x = 240 and w
        // = 20 give 262 and wrap. A glyph wider than the page is still placed at x = 2 and makes
        // the size check below fail.
        if (x + w + 2 > maxWidth)
        {
            x = 2;
            y += shelf + 2;
            shelf = 0;
        }
        glyph.x = ToInt16(x);
        glyph.y = ToInt16(y);
        x += w + 2;
        shelf = std::max(shelf, h);
        width = std::max(width, x);
        // Tries the range's codes as left neighbours of this glyph, so the work grows with the
        // square of the range. Pairs with amount 0 are not stored.
        for (size_t k = 0; kerns && k < codes.size() && glyph.kerning.size() < 128; ++k)
            if (const int32_t amount = Font_PairKerning(face, codes[k].second, codes[i].second))
                glyph.kerning.push_back({static_cast<uint16_t>(codes[k].first), ToInt16(amount)});
        out.glyphs.push_back(std::move(glyph));
    }
    out.width = std::max<uint32_t>(width, 4);
    out.height = y + shelf + 2;
    // Checked before the pixel buffer is allocated, so maxWidth also bounds the memory used.
    if (out.width > maxWidth || out.height > maxWidth)
    {
        error = "the glyphs do not fit on one page";
        return false;
    }

    std::vector<uint8_t> rgba(size_t(out.width) * out.height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const FontRasterGlyph& glyph : out.glyphs)
    {
        // Loaded again because the face holds one glyph at a time and the first pass only
        // measured. If this fails, the record stays and its cell remains transparent.
        const FT_UInt index = FT_Get_Char_Index(face, glyph.code);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            continue;
        // The glyph's own cell only.
        const FontClip clip{glyph.x, glyph.y, int64_t(glyph.x) + std::max<int16_t>(glyph.box.width, 0),
                            int64_t(glyph.y) + std::max<int16_t>(glyph.box.height, 0)};
        Font_WriteRendered(face, rgba.data(), out.width, glyph.x, glyph.y, clip);
    }
    out.pixels.resize(size_t(out.width) * out.height);
    // Packs by shifts, so the words do not depend on the host's byte order: white with alpha 128
    // becomes 0x80FFFFFF.
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(rgba[i * 4]) | uint32_t(rgba[i * 4 + 1]) << 8 |
                        uint32_t(rgba[i * 4 + 2]) << 16 | uint32_t(rgba[i * 4 + 3]) << 24;
    return true;
}
