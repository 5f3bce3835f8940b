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

    int32_t m_texture = -1; // texture-table index of a CPU-side image; -1 none (data-file
                            // backgrounds draw through m_pageEntry)

    // The page entry when there is one, else the texture index (as a pointer-sized value).
    intptr_t GetTexture() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Frees the held texture (index -1 afterwards).
    void FreeTexture();

    // Drawing (Background_Draw.cpp): each forwards to the page drawing of the texture table with
    // the page entry, else the texture index; origin 0,0, never culled; angles in degrees,
    // colours 0xBBGGRR with an alpha 0..1. Each answers the page drawing's success.
    bool DrawSimple(float x, float y) const;
    bool Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) const;
    // Nothing (false) unless width, height and the background's size are all positive.
    bool DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha) const;
    bool DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colourTL, uint32_t colourTR, uint32_t colourBR,
                     uint32_t colourBL, float alpha) const;
    bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const;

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

// Textures of CPU-side images: made again for every background (data-file backgrounds draw
// from their pages and hold none), or freed.
void Background_InitTextures();
void Background_FreeTextures();

// The first index whose slot holds a background named exactly `name` (case-sensitive); -1 when
// none or for null.
int32_t Background_Find(const char* name);

// Table access; an index outside the table or an empty slot is never an error.
int32_t Background_Number();
bool Background_Exists(int32_t index);
// The background (owned by the table), or null.
CBackground* Background_Data(int32_t index);
// The name (owned by the table), or "<undefined>" when the background does not exist.
const char* Background_Name(int32_t index);
