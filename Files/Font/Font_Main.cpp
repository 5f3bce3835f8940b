// The font table and the FreeType library.
#include "Files/Font/Font_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Hold.h"
#include "Files/Font/Font_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/UTF8.h"

int32_t g_nFontTextureSize = 1024;
FT_LibraryRec_* g_FreeTypeLibrary = nullptr;

namespace
{
// One table index. A null font marks an empty entry, which still occupies its index.
struct FontEntry
{
    std::unique_ptr<CFontVT> font;
    std::string name;
    bool named = false;
};

// The arrays' room is `capacity` entries; `number` are in use.
std::vector<FontEntry> g_Fonts;
int32_t g_FontNumber = 0;

bool InTable(int32_t index)
{
    return index >= 0 && index < g_FontNumber;
}

// The map of a sprite font made from a first character: first + i per frame, as UTF-8.
std::string SpriteMap(int32_t sprite, int32_t first)
{
    const CSprite* source = Sprite_Data(sprite);
    std::string map;
    // A sprite that does not exist counts as zero frames and gives an empty map.
    const int32_t frames = source ? source->m_numFrames : 0;
    for (int32_t i = 0; i < frames; ++i)
    {
        char bytes[8];
        char* cursor = bytes;
        // Moves cursor past the bytes it writes, so the range appended is exactly one character.
        // First 48 with 3 frames gives "012".
        utf8_add_char(&cursor, static_cast<unsigned>(first + i));
        map.append(bytes, cursor);
    }
    return map;
}

// Appends a built font, or destroys it and answers -1 when it is not valid.
int32_t Append(std::unique_ptr<CFontVT> font)
{
    // Tested before an index is taken, so a failed build uses up no number.
    if (!font->m_valid) return -1;
    // Grows five entries at a time: a full table of 5 gets room for 10, and the next four adds
    // need no resize. Growing moves the entries but not the fonts they point to, so CFontVT
    // pointers stay valid.
    if (g_FontNumber == static_cast<int32_t>(g_Fonts.size())) g_Fonts.resize(size_t(g_FontNumber) + 5);
    const int32_t index = g_FontNumber++;
    FontEntry& entry = g_Fonts[index];
    entry.font = std::move(font);
    char name[32];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    entry.name = name;
    entry.named = true;
    return index;
}

// True (after raising) when script code run by a built-in holding the font (Font_Data holds what
// it finds) would free it.
bool RefusesFontChange(int32_t index)
{
    // An empty entry has no font to hold, so a replacement for it goes through.
    return g_Fonts[index].font && Hold_Refuses(g_Fonts[index].font.get(), "the font");
}

bool Replace(int32_t index, std::unique_ptr<CFontVT> font)
{
    // Validity is tested first, so a font that failed to build returns false without raising the
    // hold error.
    if (!font->m_valid || RefusesFontChange(index)) return false;
    // The assignment destroys the old font, which is why it comes after both checks.
    g_Fonts[index].font = std::move(font);
    return true;
}
} // namespace

void Font_Init()
{
    // The library outlives table resets: later calls only empty the table. After a failure the
    // pointer stays null and the next call tries again.
    if (!g_FreeTypeLibrary)
    {
        FT_Library library = nullptr;
        const FT_Error error = FT_Init_FreeType(&library);
        if (error)
            dbg_csol->Output("Error while initialising FreeType %d\n", error);
        else
            g_FreeTypeLibrary = library;
    }
    g_Fonts.clear();
    g_Fonts.shrink_to_fit();
    g_FontNumber = 0;
}

bool Font_Load(WadReader& wad, const WadChunk& chunk)
{
    // Empties the table before anything is read, so every failing return below leaves it empty.
    Font_Init();
    uint32_t count = 0;
    // The count is checked against the chunk before it sizes the vector, so a damaged file cannot
    // ask for an arbitrary allocation.
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    // Fonts collect in a local vector and reach the table only if the reader has not failed.
    std::vector<FontEntry> fonts(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // The entry stays empty but keeps its place, so the fonts after it keep the indices the
        // file gives them.
        if (record == 0) continue;
        auto font = std::make_unique<CFontVT>();
        const char* name = nullptr;
        if (!font->LoadFromChunk(wad, record) || !wad.Text(Wad_Word(wad.At(record), 0), name)) break;
        fonts[i].font = std::move(font);
        fonts[i].name = name;
        fonts[i].named = true;
    }
    if (wad.failed) return false;
    wad.record = -1;
    g_Fonts = std::move(fonts);
    g_FontNumber = static_cast<int32_t>(count);
    return true;
}

int32_t Font_Number()
{
    return g_FontNumber;
}

int32_t Font_Capacity()
{
    return static_cast<int32_t>(g_Fonts.size());
}

int32_t CountFonts()
{
    int32_t count = 0;
    for (int32_t i = 0; i < g_FontNumber; ++i)
        if (g_Fonts[i].font) ++count;
    return count;
}

bool Font_Exists(int32_t index)
{
    return InTable(index) && g_Fonts[index].font != nullptr;
}

const char* Font_Name(int32_t index)
{
    if (!InTable(index) || !g_Fonts[index].named) return "<undefined>";
    // Points into the entry's own string: deleting the entry, or an append that grows the table,
    // can invalidate it.
    return g_Fonts[index].name.c_str();
}

int32_t Font_Find(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < g_FontNumber; ++i)
        if (g_Fonts[i].font && g_Fonts[i].named && g_Fonts[i].name == name) return i;
    return -1;
}

// Held by the running built-in: script code it runs can neither delete nor replace the font.
CFontVT* Font_Data(int32_t index)
{
    if (!InTable(index) || !g_Fonts[index].font) return nullptr;
    Hold_Take(g_Fonts[index].font.get());
    return g_Fonts[index].font.get();
}

int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    return Append(std::make_unique<CFontVT>(file, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // The temporary map string lives until the end of this full expression, so the pointer is good
    // for the whole call.
    return Font_AddSpriteExt(sprite, SpriteMap(sprite, first).c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    return Append(std::make_unique<CFontVT>(sprite, map, proportional, separation));
}

bool Font_Replace(int32_t index, const char* file, float size, bool bold, bool italic, int32_t first,
                  int32_t last)
{
    // Replace indexes the table without a range check, so the index must be tested here; a bad one
    // also costs no font build.
    if (!InTable(index)) return false;
    return Replace(index, std::make_unique<CFontVT>(file, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    if (!InTable(index)) return false;
    return Font_ReplaceSpriteExt(index, sprite, SpriteMap(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional,
                           int32_t separation)
{
    if (!InTable(index)) return false;
    return Replace(index, std::make_unique<CFontVT>(sprite, map, proportional, separation));
}

bool Font_Delete(int32_t index)
{
    // Font_Exists goes first because RefusesFontChange indexes the table unchecked.
    if (!Font_Exists(index) || RefusesFontChange(index)) return false;
    // g_FontNumber is not lowered, so the index is not handed out again.
    g_Fonts[index].font.reset();
    g_Fonts[index].name.clear();
    g_Fonts[index].named = false;
    return true;
}

void Font_FreeTextures()
{
    for (int32_t i = 0; i < g_FontNumber; ++i)
        if (g_Fonts[i].font) g_Fonts[i].font->FreeTexture();
}

void FINALIZE_Font_Main()
{
    // Must precede Font_Init, which empties the table the fonts are reached through. The FreeType
    // library stays open.
    Font_FreeTextures();
    Font_Init();
}
