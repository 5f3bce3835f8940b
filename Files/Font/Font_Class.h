#pragma once
// CFontVT: the font behind a font index. Four kinds share the class:
// - bitmap fonts from the data file's FONT chunk: glyph records read in place from the file,
//   glyph images on a texture page;
// - sprite fonts: one sprite frame per character (the glyph's width field is the frame index);
// - TrueType fonts read from a font file through FreeType, glyphs rendered on demand into the
//   font's glyph cache (Font_GlyphCache.h);
// - the two built-in fonts the default font is made from (the data-table font over the debug
//   font image, and the embedded font).
//
// Texts the font measures and draws are UTF-32 code points ended by a 0. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Font/Font_GlyphCache.h"
#include "Files/Graphics/TexturePages.h"

struct WadReader;

// One kerning pair of a glyph: the other character's code and the amount in pixels.
struct QXKerningPair
{
    uint16_t other;
    int16_t amount;
};

// A glyph record, 16 bytes followed by its kerning pairs; the same layout in the data file and
// in memory. x and y are -1 for a TrueType glyph that is not in the cache.
struct QXGlyph2
{
    uint16_t ch;
    int16_t x, y;
    int16_t w, h;
    int16_t shift;  // the advance, pixels
    int16_t offset; // the horizontal bearing, pixels
    int16_t kerningCount;

    const QXKerningPair* Pairs() const { return reinterpret_cast<const QXKerningPair*>(this + 1); }
};
static_assert(sizeof(QXGlyph2) == 16 && alignof(QXGlyph2) == 2, "glyph records are read in place");

// Kept per glyph of a TrueType face; further pairs are dropped.
inline constexpr int kMaxKerningPairs = 128;

// A glyph entry of the embedded font: the record head and its kerning pairs.
struct QXEmbeddedGlyph
{
    QXGlyph2 head;
    const QXKerningPair* pairs;
};

// The embedded font, program data made at build time.
struct QXEmbeddedFont
{
    const char* name;
    const char* displayName;
    int32_t size;
    int32_t bold, italic;
    uint32_t firstWord; // first character, charset and antialias + 1, as in a FONT record
    int32_t last;
    float xScale, yScale;
    int32_t glyphCount;
    const QXEmbeddedGlyph* glyphs;
    int32_t kerningCount;
    int32_t imageLength;
    const uint8_t* image; // PNG
};
extern const QXEmbeddedFont Font_builtin;

// Antialias for TrueType fonts made from now on ("font_add_enable_aa"); set at start.
extern bool g_FontAntialias;

class CFontVT
{
public:
    // A cleared font (filled by LoadFromChunk).
    CFontVT();
    // A TrueType font from `file` (save area, then bundle), `size` in points. Invalid (with
    // its line on the debug console) when the file cannot be read or FreeType refuses it.
    CFontVT(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
    // A sprite font: character i of the UTF-8 `map` is frame i of sprite `sprite`. Invalid when
    // the sprite does not exist or has no page entries.
    CFontVT(int32_t sprite, const char* map, bool proportional, int32_t separation);
    // The data-table font: four bytes (x, y, width, height) per code first..last on a 256 × 128
    // image held by texture-table entry `texture`, which the font then owns.
    CFontVT(const uint8_t* glyphBytes, int32_t first, int32_t last, int32_t texture);
    // The embedded font: its PNG becomes a texture the font owns.
    explicit CFontVT(const QXEmbeddedFont& font);
    virtual ~CFontVT();
    CFontVT(const CFontVT&) = delete;
    CFontVT& operator=(const CFontVT&) = delete;

    // Fills the font from the FONT record at file offset `record`, in the layout of the data
    // file's version. Every field, offset and count goes through the reader; false (fault on the
    // reader, the font cleared) for a bad record.
    bool LoadFromChunk(WadReader& wad, uint64_t record);
    bool LoadFromChunk_Prev(WadReader& wad, uint64_t record);
    // Releases everything the font owns and resets it (valid again).
    void Clear();

    // The glyph for `code`, else the replacement glyph U+25AF, else null. A TrueType glyph not in
    // the cache is rendered into it; the glyph's slot is stamped with the current frame.
    QXGlyph2* GetGlyph(uint32_t code);
    // The glyph's shift, 0 when there is none.
    int32_t GetShift(uint32_t code);
    // Width in pixels: per code w = truncate(w + shift × x scale).
    int32_t TextWidth(const uint32_t* text);
    // truncate(line height × y scale); the text is not looked at.
    int32_t TextHeight(const uint32_t* text) const;

    // One line of text at (x, y), its top-left before the vertical offset; colours are script
    // colours (0xBBGGRR), alpha 0..1, angles degrees. Colour 1 is the top-left corner, 2 the
    // top-right, 3 the bottom-right, 4 the bottom-left.
    void Draw_String(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    void Draw_String_Transformed(float x, float y, const uint32_t* text, float xscale, float yscale,
                                 float angle, uint32_t colour, float alpha);
    void Draw_String_Color(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha);
    void Draw_String_Transformed_Color(float x, float y, const uint32_t* text, float xscale, float yscale,
                                       float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                       float alpha);

    const char* GetName() const { return m_name.c_str(); }
    float GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    // The page entry when there is one, else the texture index.
    intptr_t GetTexture() const;
    // Frees the font's own texture; index -1.
    void FreeTexture();
    bool IsTrueType() const { return m_face != nullptr; }

    std::string m_name;
    QXTPageEntry* m_pTPE = nullptr;  // the font image on a page (in the file, or m_localEntry)
    std::vector<QXGlyph2*> m_glyphs; // sorted by code
    std::vector<uint8_t> m_fileData; // TrueType file bytes, read by the face for its lifetime
    QXFTGlyphCache m_cache;
    std::vector<QXFTGlyphCache::Slot*> m_glyphSlots; // TrueType: the slot of each glyph
    float m_size = 12.0f;
    int32_t m_yOffset = 0;
    int32_t m_charset = 0, m_antialias = 0;
    int32_t m_first = 32, m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_imageWidth = 0, m_imageHeight = 0;
    int32_t m_lineHeight = 0;
    int32_t m_texture = -1;
    float m_xScale = 1.0f, m_yScale = 1.0f;
    float m_margin = 0.0f;
    bool m_bold = false, m_italic = false;
    bool m_valid = true;

private:
    FT_FaceRec_* m_face = nullptr;
    std::vector<std::unique_ptr<QXGlyph2[]>> m_ownedGlyphs;
    QXTPageEntry m_localEntry{};
    bool m_localEntryRegistered = false;

    bool LoadLayout(WadReader& wad, uint64_t record, bool newer);
    // A new owned glyph with room for `pairs` kerning pairs; the caller lists it in m_glyphs.
    QXGlyph2* NewGlyph(int32_t pairs);
    void SortGlyphs();
    void LargestGlyphHeight();
    void UseLocalEntry(int32_t texture, int32_t width, int32_t height);
    bool BuildTrueType(const char* file);
    // The index of `code` in the glyph table, or -1.
    int32_t FindGlyph(uint32_t code) const;
};

// Codes before the terminating 0.
size_t qxwcslen(const uint32_t* text);
// The 0..255 alpha byte of an alpha 0..1: truncated, clamped.
uint32_t Font_AlphaByte(float alpha);
