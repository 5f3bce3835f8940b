#pragma once
// The font table: font indices as scripts use them, each naming a CFontVT (Font_Class.h) and a
// name. Filled from the data file's FONT chunk and extended at run time by the font built-ins.
// An index, once given, is never given again: deleted entries stay empty and new fonts are
// appended. An index outside the table or an empty entry gives null, false, -1 or "<undefined>".
// It also owns the FreeType library every TrueType font is opened with. Main thread only.
#include <cstdint>

#include "Files/Support/WadReader.h"

class CFontVT;
struct FT_LibraryRec_;

// The texture page size of fonts made at run time, pixels (1024 at start).
extern int32_t g_nFontTextureSize;
// The FreeType library (null when it could not be initialised).
extern FT_LibraryRec_* g_FreeTypeLibrary;

// Initialises FreeType once (a failure prints "Error while initialising FreeType %d\n") and
// empties the table: fonts and names go, capacity and number 0.
void Font_Init();
// Fills the table from the FONT chunk: a count, then that many record offsets (0 an empty
// entry). Every record goes through the checked reader; a bad one fails the load naming FONT and
// the record, and the table is left empty.
bool Font_Load(WadReader& wad, const WadChunk& chunk);
int32_t Font_Number();
// Entries the arrays hold room for (grows to number + 5 when an add finds it full).
int32_t Font_Capacity();
// Non-empty entries.
int32_t CountFonts();
bool Font_Exists(int32_t index);
// The entry's name (the table's name, not the font's display name), or "<undefined>".
const char* Font_Name(int32_t index);
// The first index holding a font whose name equals `name` byte for byte, else -1.
int32_t Font_Find(const char* name);
CFontVT* Font_Data(int32_t index);

// Run-time fonts, named "__newfont<index>"; -1 when the font cannot be built (table unchanged).
int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
// Build the new font first; on failure the old one stays. False for an index outside
// 0..number - 1. The entry's name is kept.
bool Font_Replace(int32_t index, const char* file, float size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional,
                           int32_t separation);
// Destroys the font of the entry, which stays empty for good; false when there was none.
bool Font_Delete(int32_t index);
// Frees every font's own texture.
void Font_FreeTextures();
// Frees every font's texture, then empties the table as Font_Init does.
void FINALIZE_Font_Main();
