#pragma once
// Fonts: "FONT" (a count, the record offsets, 0 for an empty slot, then the records, each
// followed by its glyph records; layout in Files/Font/Font_Class.cpp). A font's image lies
// untrimmed on a texture page like a sprite frame; its record points at the image's page entry.
// Glyph records are 16 bytes (code, x, y, width, height, shift, offset, kerning-pair count, each
// 16-bit) followed by the pairs (other code, amount), in ascending code order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Png.h"
#include "Tools/Packer/Sprites.h"

struct PackKerning
{
    uint16_t other = 0;
    int16_t amount = 0;
    bool operator==(const PackKerning&) const = default;
};

struct PackGlyph
{
    uint16_t code = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t shift = 0, offset = 0;
    std::vector<PackKerning> kerning;
    bool operator==(const PackGlyph&) const = default;
};

struct PackFont
{
    std::string name;        // the table's name
    std::string displayName; // the font's own name
    float size = 12.0f;      // whole sizes are written as an int, others as the bits of -size
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    int32_t antialias = -1; // -1: the record leaves it (0 in bits 24-31)
    int32_t last = 127;
    float xScale = 1.0f, yScale = 1.0f;
    int32_t verticalOffset = 0;    // newer layout only
    std::vector<PackGlyph> glyphs; // sorted by code when written
    PackImage image;               // the glyphs' page image
    std::string textureGroup = kPackDefaultTextureGroup;
    bool operator==(const PackFont&) const = default;
};

// Fills the glyphs and image of `font` from a TrueType file's bytes: the characters first..last
// the face maps, at the font's size (points, 96 dpi), anti-aliased unless `antialias` is 0, each
// in its own cell with a clear border, glyphs in code order with their kerning pairs. The
// record's first and last become the range. False with `error` set when FreeType refuses the
// face, no character of the range is in it or the glyphs pass one page.
bool Pack_RasteriseFont(const std::vector<uint8_t>& ttf, uint16_t first, int32_t last, int32_t antialias,
                        PackFont& font, std::string& error);

// The packed first-character word: first, charset << 16, (antialias + 1) << 24.
uint32_t Pack_FontFirstWord(const PackFont& font);
// Adds "FONT" for the slots (nullopt = empty slot); font k, counted over the fonts in order, uses
// page entry entryPositions[firstEntry + k] of `pages`. `newerLayout`: the layout of data files
// above version 16 (with the vertical offset).
void Pack_FontChunk(PackFile& file, const std::vector<std::optional<PackFont>>& fonts, const PackPages& pages,
                    size_t firstEntry, bool newerLayout = true);
// Both, for a file holding only fonts as art: their images on pages, then their records.
PackPages Pack_Fonts(PackFile& file, const std::vector<std::optional<PackFont>>& fonts,
                     bool newerLayout = true);
