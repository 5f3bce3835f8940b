// CFontVT: building fonts of every kind, glyph lookup and measuring. Drawing is Font_Draw.cpp.
//
// FONT record, offsets from the record's start (texts are absolute offsets of NUL-terminated
// texts; version 16 and below has no vertical offset, so its last three words move up by one):
//   0 name (the table's), 4 display name, 8 size (an int, or when negative the bits of a
//   negative float whose magnitude is the size), 12 bold, 16 italic, 20 first character in bits
//   0-15, charset in 16-23 and antialias + 1 in 24-31 (each taken only when not 0), 24 last
//   character, 28 offset of the page entry, 32 x scale, 36 y scale, 40 vertical offset,
//   44 glyph count, 48 the glyph records' offsets.
#include "Files/Font/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Base/RunFlags.h"
#include "Files/Font/Font_Main.h"
#include "Files/Font/Font_Raster.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/UTF8.h"
#include "Platform/MemoryManager.h"

// Builds fonts from data-file records, built-in tables, sprites or TrueType files into one common
// form: glyph pointers ordered by code, a texture or page entry, and scales and line height. Each
// builder starts from Clear and must leave m_glyphs in ascending order, because FindGlyph searches
// by halving. Glyph records lie either in the data file's memory or in m_ownedGlyphs, and m_glyphs
// merely points at them. Measuring goes through GetGlyph, which for TrueType fonts also requests
// cache slots for glyphs not yet placed.
bool g_FontAntialias = true;

namespace
{
// GetGlyph tries this code when the wanted one has no glyph; a font without it yields null for
// unknown codes.
constexpr uint32_t kReplacementGlyph = 0x25AF;

// Saturates instead of wrapping: 40000 becomes 32767. The 64-bit parameter lets callers add 32-bit
// values without overflow before the clamp.
int16_t Clamp16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}
} // namespace

// Counts the 32-bit elements before the terminating 0; null counts as an empty text.
size_t qxwcslen(const uint32_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n] != 0)
            ++n;
    return n;
}

CFontVT::CFontVT()
{
    // Clear tests m_face, m_texture and m_localEntryRegistered before resetting them, so these
    // need their initial values before a constructor body runs.
    Clear();
    // A new font starts with charset and antialias 0 (clearing leaves them).
    m_charset = m_antialias = 0;
}

CFontVT::~CFontVT()
{
    Clear();
    m_cache.Release();
}

// Returns the font to its empty state and is used both before a build and after a failed load. The
// order matters: the cache is released while its face is still open, and the face is closed before
// the file bytes it reads from are dropped.
void CFontVT::Clear()
{
    m_name.clear();
    m_cache.Release();
    if (m_face) FT_Done_Face(m_face);
    m_face = nullptr;
    m_cache.face = nullptr;
    m_fileData.clear();
    m_fileData.shrink_to_fit();
    // These are bare pointers, many of them into m_ownedGlyphs, so the two lists are emptied
    // together.
    m_glyphs.clear();
    m_ownedGlyphs.clear();
    m_glyphSlots.clear();
    FreeTexture();
    // The registered entry is a member of this object; left registered, its address would outlive
    // the font.
    if (m_localEntryRegistered) TPageEntry_Unregister(&m_localEntry);
    m_localEntryRegistered = false;
    m_pTPE = nullptr;
    m_size = 12.0f;
    m_yOffset = 0;
    m_xScale = m_yScale = 1.0f;
    m_first = 32;
    m_last = 128;
    m_bold = m_italic = false;
    m_sprite = -1;
    m_lineHeight = 0;
    m_imageWidth = m_imageHeight = 0;
    m_margin = 0.0f;
    // Constructors that fail set this to false after calling Clear.
    m_valid = true;
}

// The cache's fields are reset as well because a TrueType font's m_texture is the cache's own
// texture index.
void CFontVT::FreeTexture()
{
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
    m_cache.texture = nullptr;
    m_cache.textureIndex = -1;
}

// The result is either the address of a page entry or a texture index, with -1 for neither; the
// page entry wins when both exist.
intptr_t CFontVT::GetTexture() const
{
    if (m_pTPE) return reinterpret_cast<intptr_t>(m_pTPE);
    return m_texture;
}

QXGlyph2* CFontVT::NewGlyph(int32_t pairs)
{
    // Four pairs fill one 16-byte record's room.
    const size_t records = 1 + (static_cast<size_t>(std::max(pairs, 0)) + 3) / 4;
    // A record and its kerning pairs share one zeroed block, the pairs starting right after the
    // record. Five pairs take 1 + (5 + 3) / 4 = 3 records: 16 bytes of head and 32 of room for 20
    // bytes of pairs. Each block is allocated on its own, so its address holds when m_ownedGlyphs
    // grows.
    m_ownedGlyphs.emplace_back(new QXGlyph2[records]());
    return m_ownedGlyphs.back().get();
}

void CFontVT::SortGlyphs()
{
    // The sort is stable, so glyphs with equal codes keep the order in which they were added.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const QXGlyph2* a, const QXGlyph2* b) { return a->ch < b->ch; });
}

void CFontVT::LargestGlyphHeight()
{
    m_lineHeight = 0;
    for (const QXGlyph2* glyph : m_glyphs)
        m_lineHeight = std::max<int32_t>(m_lineHeight, glyph->h);
}

// Describes the whole texture as one page entry, so the font can be used like one from the data
// file. The entry is registered by address and m_pTPE points at it, so the font must not be moved
// in memory afterwards.
void CFontVT::UseLocalEntry(int32_t texture, int32_t width, int32_t height)
{
    m_localEntry = QXTPageEntry{0,
                                0,
                                Clamp16(width),
                                Clamp16(height),
                                0,
                                0,
                                Clamp16(width),
                                Clamp16(height),
                                Clamp16(width),
                                Clamp16(height),
                                Clamp16(texture)};
    TPageEntry_Register(&m_localEntry);
    m_localEntryRegistered = true;
    m_pTPE = &m_localEntry;
}

// ---------------------------------------------------------------------------------------------
// The data file

bool CFontVT::LoadFromChunk(WadReader& wad, uint64_t record)
{
    return LoadLayout(wad, record, g_wadVersion > 16);
}

bool CFontVT::LoadFromChunk_Prev(WadReader& wad, uint64_t record)
{
    // Forces the layout without the vertical offset whatever the file's version.
    return LoadLayout(wad, record, false);
}

// Checks the record completely before taking any values from its head; a fault clears the font and
// returns false. The glyph records and the page entry are used in place, so the data file's memory
// must outlive the font.
bool CFontVT::LoadLayout(WadReader& wad, uint64_t record, bool newer)
{
    Clear();
    const uint64_t head = newer ? 48 : 44;
    uint32_t nameOffset = 0, displayOffset = 0, sizeWord = 0, bold = 0, italic = 0, packed = 0, entry = 0,
             glyphCount = 0;
    int32_t last = 0, yOffset = 0;
    float xScale = 1.0f, yScale = 1.0f;
    const char* name = nullptr;
    const char* display = nullptr;
    bool ok = wad.Range(record, head) && wad.U32(record, nameOffset) && wad.U32(record + 4, displayOffset) &&
              wad.U32(record + 8, sizeWord) && wad.U32(record + 12, bold) && wad.U32(record + 16, italic) &&
              wad.U32(record + 20, packed) && wad.I32(record + 24, last) && wad.U32(record + 28, entry) &&
              wad.F32(record + 32, xScale) && wad.F32(record + 36, yScale) && wad.Text(nameOffset, name) &&
              wad.Text(displayOffset, display);
    if (ok && newer) ok = wad.I32(record + 40, yOffset);
    // The glyph count is the last word of the head, at byte 44 or 40 depending on the layout, and
    // the offset list follows it. Its extent is checked here, before the count is used to reserve
    // memory.
    if (ok)
        ok =
            wad.U32(record + head - 4, glyphCount) && wad.CountFits(glyphCount, 4, record + head, wad.length);
    // The entry is later read through a cast pointer to 16-bit fields, hence the demand for an
    // even offset. Offset 0 means no entry and is allowed.
    if (ok && entry != 0)
        ok = (entry % 2 == 0 || wad.Fail("page entry not on a 2-byte boundary", record + 28)) &&
             wad.Range(entry, sizeof(QXTPageEntry));
    if (!ok)
    {
        Clear();
        return false;
    }

    m_glyphs.reserve(glyphCount);
    for (uint32_t i = 0; i < glyphCount; ++i)
    {
        uint32_t at = 0;
        int32_t pairsAndCode[2] = {};
        // A break leaves the loop with the fault noted in the reader; the test of wad.failed after
        // the loop turns it into a failed load.
        if (!wad.U32(record + head + 4ull * i, at)) break;
        if (at % 2 != 0)
        {
            wad.Fail("glyph record not on a 2-byte boundary", record + head + 4ull * i);
            break;
        }
        if (!wad.Range(at, sizeof(QXGlyph2))) break;
        QXGlyph2* glyph = reinterpret_cast<QXGlyph2*>(wad.At(at));
        pairsAndCode[0] = glyph->kerningCount;
        pairsAndCode[1] = glyph->ch;
        if (pairsAndCode[0] < 0)
        {
            wad.Fail("negative kerning-pair count", at + 14);
            break;
        }
        // The pairs follow the record directly, 4 bytes each, so a glyph with 3 pairs needs 12
        // more bytes in the file.
        if (!wad.Range(at + sizeof(QXGlyph2), 4ull * static_cast<uint32_t>(pairsAndCode[0]))) break;
        // The glyph search halves the table: codes must rise strictly.
        if (!m_glyphs.empty() && m_glyphs.back()->ch >= pairsAndCode[1])
        {
            wad.Fail("glyph codes not in ascending order", at);
            break;
        }
        m_glyphs.push_back(glyph);
    }
    if (wad.failed)
    {
        Clear();
        return false;
    }

    const int32_t size = static_cast<int32_t>(sizeWord);
    // The sign bit tells the two forms apart. The word 12 is size 12; the word 0xC1400000 is
    // negative as an integer and, read as a float, is -12.0, which also gives size 12.
    if (size < 0)
    {
        float bits = 0;
        std::memcpy(&bits, &sizeWord, 4);
        m_size = std::fabs(bits);
    }
    else
        m_size = static_cast<float>(size);
    m_bold = bold != 0;
    m_italic = italic != 0;
    m_first = static_cast<int32_t>(packed & 0xFFFF);
    // A word of 0x03010020 gives first character 32, charset 1 and antialias 3 - 1 = 2. A zero
    // byte leaves the earlier value, since Clear does not touch these two members.
    if ((packed >> 16) & 0xFF) m_charset = static_cast<int32_t>((packed >> 16) & 0xFF);
    if (packed >> 24) m_antialias = static_cast<int32_t>(packed >> 24) - 1;
    m_last = last;
    m_pTPE = entry ? reinterpret_cast<QXTPageEntry*>(wad.At(entry)) : nullptr;
    m_xScale = xScale;
    m_yScale = yScale;
    m_yOffset = yOffset;
    m_name = display;
    if (m_pTPE)
    {
        m_imageWidth = m_pTPE->width;
        m_imageHeight = m_pTPE->height;
    }
    LargestGlyphHeight();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Built-in fonts

CFontVT::CFontVT(const uint8_t* glyphBytes, int32_t first, int32_t last, int32_t texture)
{
    Clear();
    m_name = "debug";
    m_size = 10.0f;
    m_charset = 0;
    m_antialias = 3;
    m_margin = 0.5f;
    m_first = first;
    m_last = last;
    // Codes are added in rising order, so this table needs no sort.
    for (int32_t code = first; code <= last; ++code)
    {
        // Four bytes per glyph: x, y, width, height. With first 32, code 35 starts at byte 12. The
        // advance is taken from the width.
        const uint8_t* bytes = glyphBytes + 4 * (code - first);
        QXGlyph2* glyph = NewGlyph(0);
        glyph->ch = static_cast<uint16_t>(code);
        glyph->x = bytes[0];
        glyph->y = bytes[1];
        glyph->w = bytes[2];
        glyph->h = bytes[3];
        glyph->shift = bytes[2];
        m_glyphs.push_back(glyph);
    }
    // The font takes over the caller's texture: FreeTexture will free it. The fixed 256 x 128
    // below has to match that texture, as its real size is not queried.
    m_texture = texture;
    m_imageWidth = 256;
    m_imageHeight = 128;
    UseLocalEntry(texture, 256, 128);
    LargestGlyphHeight();
}

// Decodes the embedded image into a texture of its own and copies the glyphs. The copy is needed
// because the source keeps its pairs behind a separate pointer, while glyph records here have them
// directly after the head.
CFontVT::CFontVT(const QXEmbeddedFont& font)
{
    Clear();
    m_charset = m_antialias = 0;
    m_texture = GR_Texture_Create_From_File(font.image, static_cast<uint32_t>(std::max(font.imageLength, 0)));
    const TextureSlot* slot = GR_Texture_Get(m_texture);
    // A texture that could not be found leaves a size of 0 x 0, and the glyphs are still built.
    m_imageWidth = slot ? slot->width : 0;
    m_imageHeight = slot ? slot->height : 0;
    UseLocalEntry(m_texture, m_imageWidth, m_imageHeight);
    m_size = static_cast<float>(font.size);
    m_bold = font.bold != 0;
    m_italic = font.italic != 0;
    m_first = static_cast<int32_t>(font.firstWord & 0xFFFF);
    if ((font.firstWord >> 16) & 0xFF) m_charset = static_cast<int32_t>((font.firstWord >> 16) & 0xFF);
    if (font.firstWord >> 24) m_antialias = static_cast<int32_t>(font.firstWord >> 24) - 1;
    m_last = font.last;
    m_xScale = font.xScale;
    m_yScale = font.yScale;
    for (int32_t i = 0; i < font.glyphCount; ++i)
    {
        const QXEmbeddedGlyph& source = font.glyphs[i];
        const int32_t pairs = std::max<int32_t>(source.head.kerningCount, 0);
        QXGlyph2* glyph = NewGlyph(pairs);
        *glyph = source.head;
        // A negative count in the source is stored as 0, so later readers find no pairs.
        glyph->kerningCount = static_cast<int16_t>(pairs);
        if (pairs > 0) std::memcpy(glyph + 1, source.pairs, sizeof(QXKerningPair) * pairs);
        m_glyphs.push_back(glyph);
    }
    SortGlyphs();
    m_name = font.displayName ? font.displayName : "";
    LargestGlyphHeight();
}

// ---------------------------------------------------------------------------------------------
// Sprite fonts

CFontVT::CFontVT(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    Clear();
    CSprite* source = Sprite_Data(sprite);
    // A missing sprite or one without page entries leaves an empty font marked invalid.
    if (!source || source->m_pageEntries.empty())
    {
        m_valid = false;
        return;
    }
    m_sprite = sprite;

    std::vector<uint32_t> codes;
    for (const char* cursor = map ? map : ""; *cursor;)
    {
        const uint32_t code = utf8_extract_char(&cursor);
        if (code == 0) break;
        codes.push_back(code);
    }
    // Characters are paired with frames by position, and the surplus on either side is ignored: a
    // map of 10 characters on 8 frames gives 8 glyphs.
    const size_t count =
        std::min<size_t>(codes.size(), static_cast<size_t>(std::max(source->m_numFrames, 0)));
    bool hasSpace = false;
    int32_t widest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        QXGlyph2* glyph = NewGlyph(0);
        glyph->ch = static_cast<uint16_t>(codes[i]);
        // In a sprite font w holds the frame number, not a width.
        glyph->w = static_cast<int16_t>(i);
        glyph->h = Clamp16(source->m_height);
        if (codes[i] == ' ') hasSpace = true;
        if (!proportional)
            glyph->shift = Clamp16(int64_t(source->m_width) + separation);
        else
        {
            // The right edge of the bounding box is inclusive, hence the 1 added to it. For kind 0
            // the page entry's rectangle is used instead: xOffset 3, targetWidth 10 and separation
            // 2 give left 3, right 13, an advance of 12 and an offset of -3.
            int64_t left = source->m_bbox.left, right = int64_t(source->m_bbox.right) + 1;
            const QXTPageEntry* entry = i < source->m_pageEntries.size() ? source->m_pageEntries[i] : nullptr;
            if (entry && source->m_kind == 0)
            {
                left = entry->xOffset;
                right = int64_t(entry->xOffset) + entry->targetWidth;
            }
            glyph->shift = Clamp16(right - left + separation);
            glyph->offset = Clamp16(-left);
        }
        widest = std::max<int32_t>(widest, glyph->shift);
        m_glyphs.push_back(glyph);
    }
    if (!hasSpace)
    {
        // A space with no frame, as wide as the widest glyph.
        QXGlyph2* space = NewGlyph(0);
        space->ch = ' ';
        space->w = Clamp16(int64_t(count));
        space->h = Clamp16(source->m_height);
        // With no mapped characters there is no widest glyph, so the sprite's width plus
        // separation is used.
        space->shift = Clamp16(count > 0 ? widest : int64_t(source->m_width) + separation);
        m_glyphs.push_back(space);
    }
    m_lineHeight = source->m_height;
    // Sorting is possible only because each glyph already carries its frame number; position in
    // the table no longer says which frame it is.
    SortGlyphs();
    m_first = m_glyphs.empty() ? 0 : m_glyphs.front()->ch;
    m_last = m_first + static_cast<int32_t>(m_glyphs.size());
}

// ---------------------------------------------------------------------------------------------
// TrueType fonts

CFontVT::CFontVT(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    Clear();
    m_name = file ? file : "";
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The range is merely recorded, limited to 0 .. 255; BuildTrueType takes in characters of the
    // face beyond it.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = g_FontAntialias ? 3 : 0;
    if (!BuildTrueType(file)) m_valid = false;
}

bool CFontVT::BuildTrueType(const char* file)
{
    int length = 0;
    char* bytes = file ? LoadSave::ReadSaveOrBundleFile(file, &length) : nullptr;
    if (!bytes)
    {
        dbg_csol->Output("FreeType :: unable to find font file %s\n", file ? file : "");
        return false;
    }
    // FT_New_Memory_Face does not copy its input, so the bytes are kept in m_fileData for as long
    // as the face is open, and the loader's buffer can be freed.
    m_fileData.assign(bytes, bytes + length);
    MemoryManager::Free(bytes);

    FT_Face face = nullptr;
    FT_Error error = g_FreeTypeLibrary ? FT_New_Memory_Face(g_FreeTypeLibrary, m_fileData.data(),
                                                            static_cast<FT_Long>(m_fileData.size()), 0, &face)
                                       : FT_Err_Invalid_Library_Handle;
    if (error)
    {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error,
                         m_name.c_str());
        return false;
    }
    // Stored at once, so that Clear closes the face even when one of the next steps fails.
    m_face = face;
    // FreeType takes the size in 64ths of a point: size 12 is passed as 768 and comes to 16 pixels
    // at 96 dpi. The 0 means the width equals the height.
    error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(m_size * 64.0f), 96, 96);
    if (error)
    {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
        return false;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error)
    {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                         error, error);
        return false;
    }

    // Slot 0: the space.
    QXGlyph2* space = NewGlyph(0);
    space->ch = ' ';
    // A face without a space yields index 0, its missing-glyph shape, whose advance is then used.
    // If loading fails the advance stays 0 and the build goes on.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, ' '), FT_LOAD_DEFAULT) == 0)
        space->shift = Clamp16(Font_Ceil26_6(face->glyph->advance.x));
    m_glyphs.push_back(space);

    struct Met
    {
        FT_ULong code;
        FT_UInt index;
    };
    std::vector<Met> met;
    FT_UInt index = 0;
    // FreeType returns the codes in rising order and signals the end with index 0.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
         code = FT_Get_Next_Char(face, code, &index))
    {
        // Recorded before the tests below, so characters that get no glyph still count towards the
        // size of the cache texture.
        met.push_back({code, index});
        // Glyph records hold 16-bit codes, so higher characters cannot be stored.
        if (code >= 65536) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        const FontGlyphBox box = Font_LoadedGlyphBox(face);
        int32_t pairs = 0;
        QXKerningPair kept[kMaxKerningPairs];
        if (FT_HAS_KERNING(face))
        {
            // The bound k + 1 leaves out the current character, which was pushed last, so pairs
            // are sought with lower codes alone. The loop also stops when kept is full.
            for (size_t k = 0; k + 1 < met.size() && pairs < kMaxKerningPairs; ++k)
            {
                if (met[k].code >= 65536) continue;
                const int32_t amount = Font_PairKerning(face, met[k].index, index);
                if (amount != 0) kept[pairs++] = {static_cast<uint16_t>(met[k].code), Clamp16(amount)};
            }
        }
        QXGlyph2* glyph = NewGlyph(pairs);
        glyph->ch = static_cast<uint16_t>(code);
        // Position -1, -1 marks a glyph that has no place in the cache texture yet; GetGlyph tests
        // for it.
        glyph->x = glyph->y = -1;
        glyph->w = box.width;
        glyph->h = box.height;
        glyph->shift = box.shift;
        glyph->offset = box.offset;
        glyph->kerningCount = static_cast<int16_t>(pairs);
        if (pairs > 0) std::memcpy(glyph + 1, kept, sizeof(QXKerningPair) * pairs);
        m_glyphs.push_back(glyph);
    }
    SortGlyphs();
    m_lineHeight = Font_Ceil26_6(face->size->metrics.height);

    // The cache texture: the first of the asked side, its half, its quarter ... whose cells
    // number at most four times the characters met.
    const int64_t characters = 1 + static_cast<int64_t>(met.size());
    const int64_t cell =
        (int64_t(Font_Ceil26_6(face->size->metrics.max_advance)) + 4) * (int64_t(m_lineHeight) + 4);
    int64_t side = g_nFontTextureSize;
    // For a largest advance of 16 and a line height of 20, a cell is 20 x 24 = 480. With 100
    // characters the limit is 400 cells: side 1024 holds 2184, 512 holds 546, and 256 holds 136,
    // so 256 is taken. The test for a positive cell avoids a division by zero.
    if (cell > 0)
        while (side > 0 && side * side / cell > 4 * characters)
            side /= 2;
    m_cache.Init(static_cast<int32_t>(side), static_cast<int32_t>(side), 0, face,
                 static_cast<int32_t>(characters));
    // Runs parallel to m_glyphs by index, so it is sized after the sort and the glyphs must not be
    // reordered afterwards.
    m_glyphSlots.assign(m_glyphs.size(), nullptr);
    m_texture = m_cache.textureIndex;
    m_imageWidth = m_imageHeight = static_cast<int32_t>(side);
    m_margin = 0.0f;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lookup and measuring

int32_t CFontVT::FindGlyph(uint32_t code) const
{
    // An empty table gives hi = -1 and the loop is skipped. For codes 32, 65, 97 a search for 97
    // looks at index 1, moves lo to 2 and finds it there.
    int32_t lo = 0, hi = static_cast<int32_t>(m_glyphs.size()) - 1;
    while (lo <= hi)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t at = m_glyphs[mid]->ch;
        if (at == code) return mid;
        if (at < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Looks up the code, then the replacement, and returns null when the font has neither. For a
// TrueType font it also asks the cache for a slot when the glyph has no place yet, so measuring a
// text can change the cache too.
QXGlyph2* CFontVT::GetGlyph(uint32_t code)
{
    int32_t index = FindGlyph(code);
    if (index < 0) index = FindGlyph(kReplacementGlyph);
    if (index < 0) return nullptr;
    QXGlyph2* glyph = m_glyphs[index];
    if (m_face && static_cast<size_t>(index) < m_glyphSlots.size())
    {
        const int32_t frame = GraphicsPerf::ms_frameCount;
        if (glyph->x == -1 && glyph->y == -1)
            m_glyphSlots[index] = m_cache.GetLRUSlot(glyph, frame, m_antialias != 0);
        // Stamped on each lookup, so the cache can tell glyphs in current use from old ones.
        if (m_glyphSlots[index]) m_glyphSlots[index]->lastUsed = frame;
    }
    return glyph;
}

int32_t CFontVT::GetShift(uint32_t code)
{
    const QXGlyph2* glyph = GetGlyph(code);
    return glyph ? glyph->shift : 0;
}

int32_t CFontVT::TextWidth(const uint32_t* text)
{
    if (!text) return 0;
    float width = 0;
    for (; *text; ++text)
    {
        const QXGlyph2* glyph = GetGlyph(*text);
        if (!glyph) continue;
        // The sum is truncated after each glyph, not once at the end: two glyphs of shift 5 at
        // scale 1.5 give 7, then 14, where the plain sum is 15. Kerning pairs are not counted, and
        // a line break is looked up like any other code.
        width = std::trunc(width + static_cast<float>(glyph->shift) * m_xScale);
    }
    return TruncToInt32(width);
}

int32_t CFontVT::TextHeight(const uint32_t*) const
{
    // The text is ignored: the result is one scaled line height, so 13 at scale 1.5 gives 19.
    return TruncToInt32(static_cast<float>(m_lineHeight) * m_yScale);
}
