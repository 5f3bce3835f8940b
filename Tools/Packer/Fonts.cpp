/*
 * Writes fonts as the FONT chunk and can first fill a font's glyphs and image from the bytes of a
 * TrueType face. Images go onto texture pages before the records are written, because each record
 * refers to its image's entry in the TPAG chunk. Images and records are matched by order alone:
 * both passes walk the slots in order and skip the empty ones, so they must keep the same filter.
 */
#include "Tools/Packer/Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Font/Font_Raster.h"

uint32_t Pack_FontFirstWord(const PackFont& font)
{
    // With first 32, charset 1 and antialias 0 the word is 0x01010020; with antialias -1 the top
    // byte stays 0 and it is 0x00010020.
    uint32_t word = font.first | (uint32_t(font.charset) << 16);
    if (font.antialias >= 0) word |= uint32_t(font.antialias + 1) << 24;
    return word;
}

bool Pack_RasteriseFont(const std::vector<uint8_t>& ttf, uint16_t first, int32_t last, int32_t antialias,
                        PackFont& font, std::string& error)
{
    FontRaster raster;
    // The range test comes first, so a negative last never reaches the unsigned cast. The font's
    // size must be set beforehand, and its other fields change only once rasterising has
    // succeeded.
    if (last < first || !Font_Rasterise(ttf.data(), ttf.size(), font.size, antialias != 0, first,
                                        static_cast<uint32_t>(last), kPackMaxPageSide, raster, error))
    {
        if (error.empty()) error = "the code range is empty";
        return false;
    }
    font.first = first;
    font.last = last;
    font.antialias = antialias;
    font.glyphs.clear();
    for (const FontRasterGlyph& source : raster.glyphs)
    {
        PackGlyph glyph = {source.code,       source.x,         source.y,          source.box.width,
                           source.box.height, source.box.shift, source.box.offset, {}};
        for (const FontRasterKerning& pair : source.kerning)
            glyph.kerning.push_back({pair.other, pair.amount});
        font.glyphs.push_back(std::move(glyph));
    }
    font.image.width = raster.width;
    font.image.height = raster.height;
    font.image.pixels = std::move(raster.pixels);
    return true;
}

namespace
{
uint32_t SizeWord(float size)
{
    // 12 is stored as the integer 12, 12.5 as the bits of -12.5, 0xC1480000. The set sign bit
    // tells the two forms apart; a negative whole size also takes the float form.
    if (size >= 0 && std::floor(size) == size) return static_cast<uint32_t>(static_cast<int32_t>(size));
    const float negative = -std::fabs(size);
    uint32_t bits = 0;
    std::memcpy(&bits, &negative, 4);
    return bits;
}

void U16(PackChunk& chunk, uint16_t value)
{
    chunk.U8(static_cast<uint8_t>(value));
    chunk.U8(static_cast<uint8_t>(value >> 8));
}
} // namespace

void Pack_FontChunk(PackFile& file, const std::vector<std::optional<PackFont>>& fonts, const PackPages& pages,
                    size_t firstEntry, bool newerLayout)
{
    PackChunk& chunk = file.Add("FONT");
    chunk.U32(static_cast<uint32_t>(fonts.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < fonts.size(); ++i)
        slots.push_back(chunk.Slot());
    size_t entry = firstEntry;
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        if (!fonts[i]) continue;
        const PackFont& font = *fonts[i];
        // The font is const, so a copy is sorted. The stable sort keeps glyphs that share a code
        // in their given order.
        std::vector<PackGlyph> glyphs = font.glyphs;
        std::stable_sort(glyphs.begin(), glyphs.end(),
                         [](const PackGlyph& a, const PackGlyph& b) { return a.code < b.code; });
        // Padding has to precede PointHere, or the slot would point at the padding instead of the
        // record.
        chunk.Align4();
        chunk.PointHere(slots[i]);
        chunk.Text(font.name.c_str());
        chunk.Text(font.displayName.c_str());
        chunk.U32(SizeWord(font.size));
        chunk.U32(font.bold ? 1 : 0);
        chunk.U32(font.italic ? 1 : 0);
        chunk.U32(Pack_FontFirstWord(font));
        chunk.I32(font.last);
        // The entry index advances only for fonts that are present. Too few page entries make at()
        // throw instead of writing a wrong offset.
        chunk.Other("TPAG", pages.entryPositions.at(entry++));
        chunk.F32(font.xScale);
        chunk.F32(font.yScale);
        if (newerLayout) chunk.I32(font.verticalOffset);
        chunk.U32(static_cast<uint32_t>(glyphs.size()));
        std::vector<uint32_t> glyphSlots;
        for (size_t g = 0; g < glyphs.size(); ++g)
            glyphSlots.push_back(chunk.Slot());
        for (size_t g = 0; g < glyphs.size(); ++g)
        {
            const PackGlyph& glyph = glyphs[g];
            chunk.Align4();
            chunk.PointHere(glyphSlots[g]);
            U16(chunk, glyph.code);
            // The cast keeps the two's complement bits, so an offset of -1 is written as FF FF.
            for (int16_t field : {glyph.x, glyph.y, glyph.width, glyph.height, glyph.shift, glyph.offset})
                U16(chunk, static_cast<uint16_t>(field));
            U16(chunk, static_cast<uint16_t>(glyph.kerning.size()));
            for (const PackKerning& pair : glyph.kerning)
            {
                U16(chunk, pair.other);
                U16(chunk, static_cast<uint16_t>(pair.amount));
            }
        }
    }
    chunk.Align4();
}

PackPages Pack_Fonts(PackFile& file, const std::vector<std::optional<PackFont>>& fonts, bool newerLayout)
{
    // These pointers borrow from `fonts`, so no pixels are copied here.
    std::vector<const PackImage*> images;
    for (const auto& font : fonts)
        if (font) images.push_back(&font->image);
    PackPages pages = Pack_TexturePages(file, images, newerLayout);
    Pack_FontChunk(file, fonts, pages, 0, newerLayout);
    return pages;
}
