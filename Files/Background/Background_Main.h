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
#include <memory>

#include "Files/Graphics/TexturePages.h"
#include "Files/Support/WadReader.h"

class CBitmap32;
class IBitmap;
struct HTTP_REQ_CONTEXT;

class CBackground
{
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;
    // Deletes a background; null is ignored.
    static void Free(CBackground* background) { delete background; }

    int32_t m_width = 0, m_height = 0; // the image size (a page entry's untrimmed size)
    bool m_transparent = false, m_smooth = false, m_preload = false;
    QXTPageEntry* m_pageEntry = nullptr; // in the data file, or m_localEntry; null for none
    bool m_ownsPageEntry = false;        // m_pageEntry is m_localEntry
    QXTPageEntry m_localEntry{};         // the owned entry of a CPU-side image
    std::unique_ptr<CBitmap32> m_bitmap; // CPU-side image; null for a data-file background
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

    // Run-time images (Background_Image.cpp). Each rebuild first resets: the image, owned entry
    // and texture are released, size and flags cleared, tile size, borders and columns cleared.
    void Clear();
    // The CPU-side image made from `bitmap` (its own alpha with `keepAlpha`, else the background
    // colour removed), with its texture (preloaded when asked) and owned page entry. A side past
    // the maximum texture size prints "Error creating background: image width or height exceeds
    // maximum texture size of <n>" and gives a clamped image of the colour 0xFF0000FF instead.
    void CreateFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // The file (save area first, then the bundle) through LoadFromFileData; true even when the
    // file is missing or does not decode (the background is then 0 × 0).
    bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Encoded bytes by their first bytes (JPEG, GIF, PNG); anything else, or a failed decode,
    // prints "Failed to decode background data in <path>" and answers false.
    bool LoadFromFileData(const char* path, const void* bytes, int32_t length, bool transparent, bool smooth,
                          bool preload, bool keepAlpha);
    bool LoadFromJPEGData(const void* bytes, int32_t length, bool transparent, bool smooth, bool preload,
                          bool keepAlpha);
    bool LoadFromGIFData(const void* bytes, int32_t length, bool transparent, bool smooth, bool preload,
                         bool keepAlpha);
    bool LoadFromPNGData(const void* bytes, int32_t length, bool transparent, bool smooth, bool preload,
                         bool keepAlpha);
    // width × height 32-bit pixels; true.
    bool LoadFromData(const void* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                      bool preload, bool keepAlpha);
    // One opaque script colour, or a two-colour gradient of a CBitmap32 gradient kind; not
    // transparent, not smooth.
    void CreateColor(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                        bool preload);
    // This image's alpha from the other's brightness, when both hold CPU-side images; otherwise
    // "Both bitmaps need to be duplicated first" on the debug console.
    void SetAlphaFromBackground(const CBackground* other);
    // A texture from the CPU-side image (freeing the held one; preloaded when m_preload).
    void InitTexture();
    // A new owned page entry covering the CPU-side image's texture; nothing for a data-file
    // entry or without an image.
    void InitLocalTPE();
    // The CPU-side image read back from a data-file page (the entry let go of; the new entry
    // draws at the old entry's size). False when an image exists, there is no entry, or the
    // page cannot be read.
    bool GenerateBitmapData();
    // A copy of the source's image and flags: a data-file entry shared, a CPU-side image
    // copied with a texture and entry of its own. Tileset fields are not copied.
    void Assign(const CBackground& source);
    // A new 24-bit platform bitmap of the CPU-side image (the caller deletes it), or null.
    IBitmap* GetBitmap24() const;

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

// Run-time backgrounds. Each new slot is appended, named "__newbackground<index>" (deleted
// indices are never reused). Files are looked for in the save area, then the bundle.
int32_t Background_CreateNew();
// A file (keep-alpha = not transparent): the new index, even when the file does not decode
// (a 0 × 0 background); -1 for null or a file in neither place (the table unchanged). An
// "http://" / "https://" URL: the index at once with an empty background, filled when the
// download completes (ASYNCFunc_BackgroundAdd).
int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload);
// Into an existing slot (an empty one gets a background); a URL starts the download and
// answers false. False for an index outside the table, null or a missing file; else true.
bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload);
// The image's own alpha (transparent, not smooth); the file must exist before anything changes.
int32_t Background_Add_Alpha(const char* name, bool preload);
bool Background_Replace_Alpha(int32_t index, const char* name, bool preload);
// Frees the background and its name; false outside the table or for an empty slot.
bool Background_Delete(int32_t index);
// A copy with its own CPU-side image; -1 when the source does not exist.
int32_t Background_Duplicate(int32_t index);
// The destination (an empty slot gets a background) becomes a copy of the source; false when
// the source does not exist or the destination lies outside the table.
bool Background_Assign(int32_t destination, int32_t source);
int32_t Background_AddEmpty();
// The request callbacks of URL adds: the image-loaded event map as for sprites, the data decoded
// on status 200 ("Failed to decode data in Sprite_Add <url>" otherwise); always subtype 60.
int32_t ASYNCFunc_BackgroundAdd(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut);
void ASYNCFunc_BackgroundCleanup(HTTP_REQ_CONTEXT* request);
