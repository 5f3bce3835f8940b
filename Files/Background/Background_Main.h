#pragma once
// Backgrounds and tilesets: one table of background resources read from the data file's BGND
// chunk, with a parallel table of names. A background is one image (a texture-page entry); in the
// newer layout it may also describe a tileset, the sheet tile layers draw from. The images are
// drawn and given textures once sprite drawing lands; this holds what tile layers need. Main
// thread only.
//
// BGND payload: a count N and N absolute record offsets (0 = an empty slot). A record (32-bit
// little-endian words): 0 name (text offset), 4 transparent, 8 smooth, 12 preload, 16 page-entry
// offset (0 = none), 20 version (read only in a newer-layout file). From version 2: 24 tile
// width, 28 tile height, 32 output border x, 36 output border y, 40 tile columns, 44 frames per
// tile, 48 tile count, 52 not read, 56 frame time (64-bit, microseconds), 64 the tile ids: tile
// count × frames per tile words, used in place, which must lie inside the chunk.
#include <cstdint>

#include "Files/Support/WadReader.h"

struct QXTPageEntry;

class CBackground
{
public:
    int32_t m_width = 0, m_height = 0; // the page entry's untrimmed size
    bool m_transparent = false, m_smooth = false, m_preload = false;
    QXTPageEntry* m_pageEntry = nullptr; // in the data file; null for none
    int32_t m_version = 0;
    // Tileset fields, 0 unless the record is of version 2 or more.
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_tileBorderX = 0, m_tileBorderY = 0;
    int32_t m_tileColumns = 0;
    int32_t m_tileFrames = 0; // animation frames per tile
    int32_t m_tileCount = 0;
    int64_t m_tileFrameTime = 0;         // microseconds per frame
    const uint32_t* m_tileIds = nullptr; // in the data file: entry t × frames + f is the sheet
                                         // tile shown for tile t in frame f (0 = nothing)

    // Fills the background from the record at file offset `record` of `chunk`, checking every
    // field against the file and the tile ids against the chunk; `name` receives the name text
    // (in the file). False on damage (the reader holds the fault).
    bool LoadFromChunk(WadReader& wad, const WadChunk& chunk, uint64_t record, const char*& name);
};

// Deletes every background and name; count 0.
void Background_Init();
// "BGND": replaces the table with the chunk's slots. A bad record fails the load naming it; the
// table is then left empty.
bool Background_Load(WadReader& wad, const WadChunk& chunk);
// Deletes every background and name; count 0.
void FINALIZE_Background();

// Table access; an index outside the table or an empty slot is never an error.
int32_t Background_Number();
bool Background_Exists(int32_t index);
// The background (owned by the table), or null.
CBackground* Background_Data(int32_t index);
// The name (owned by the table), or "<undefined>" when the background does not exist.
const char* Background_Name(int32_t index);
