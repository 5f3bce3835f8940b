#pragma once
// Glyph rasterising shared by the runtime's TrueType fonts and the packer: the metrics of a glyph
// as fonts record them, kerning in whole pixels, writing a rendered glyph into RGBA pixels, and
// a whole code range rasterised onto one image for a FONT record made at pack time.
//
// This file is the runtime's only FreeType user besides the font class and glyph cache, and it
// depends on nothing else of the runtime, so the packer links it on its own (library
// font_raster). Faces are passed as FreeType's face record, declared here without its header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;

// ceil(value / 64) of a FreeType 26.6 fixed-point value.
int32_t Font_Ceil26_6(long value);

// What a font records of a glyph: width, the height of its cell from the face's ascender line to
// the glyph's bottom, the advance (shift) and the horizontal bearing (offset), whole pixels.
struct FontGlyphBox
{
    int16_t width = 0, height = 0, shift = 0, offset = 0;
};
// The box of the glyph loaded in the face's slot (after FT_Load_Glyph).
FontGlyphBox Font_LoadedGlyphBox(FT_FaceRec_* face);
// The kerning of a pair of glyph indices in whole pixels (ceil), 0 when there is none.
int32_t Font_PairKerning(FT_FaceRec_* face, uint32_t leftIndex, uint32_t rightIndex);

// A rectangle of pixels, right and bottom exclusive.
struct FontClip
{
    int64_t left, top, right, bottom;
};
// Writes the bitmap rendered in the face's slot into `rgba` (rows of `rowPixels` RGBA pixels)
// with its first column at x and its first row at y + max(0, ceil((ascender - bearing y) / 64)):
// white with the coverage in alpha (mono 0/255, gray as is, gray2 × 63, gray4 × 7; other modes
// write nothing). Only pixels inside `clip` are written.
void Font_WriteRendered(FT_FaceRec_* face, uint8_t* rgba, int64_t rowPixels, int64_t x, int64_t y,
                        const FontClip& clip);

// A code range of a face rasterised at pack time: glyph records in code order (x, y on the image,
// every glyph in its own cell with a 2-pixel clear border) and the image, white with coverage in
// alpha (0xAABBGGRR words, top row first).
struct FontRasterKerning
{
    uint16_t other;
    int16_t amount;
};
struct FontRasterGlyph
{
    uint16_t code = 0;
    int16_t x = 0, y = 0;
    FontGlyphBox box;
    std::vector<FontRasterKerning> kerning; // at most 128, left characters in code order
};
struct FontRaster
{
    std::vector<FontRasterGlyph> glyphs;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
// Rasterises the characters first..last (at most 0xFFFF) the face maps, at `size` points and 96
// dpi, anti-aliased or mono, onto an image at most `maxWidth` wide. False with `error` set for a
// face FreeType refuses, no character in the range or an image past maxWidth × maxWidth.
bool Font_Rasterise(const uint8_t* file, size_t length, float size, bool antialias, uint32_t first,
                    uint32_t last, uint32_t maxWidth, FontRaster& out, std::string& error);
