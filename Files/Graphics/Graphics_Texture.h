#pragma once
// The texture table and drawing through it.
//
// The table is the index-addressed list by which resources and scripts name textures: every
// data-file page, every texture made at run time (fonts, sprites and backgrounds built from
// bitmaps, surfaces) gets an entry, which owns its Texture (Texture.h). A texture page entry
// (QXTPageEntry, TexturePages.h) locates one image on a page; everything 2-D (sprites,
// backgrounds, tiles, fonts, particles) draws through the page-entry operations below, which
// append two textured triangles per image to the vertex batch, so consecutive draws from one
// page are one draw call. A parallel family draws whole or partial table entries.
//
//   int32_t page = GR_Texture_Create_And_Fill(w, h, pixels, w * h * 4);  // a new entry
//   GR_Texture_Draw(entry, xorigin, yorigin, x, y, 2, 2, angle, 0xFFFFFF, 1.0f);
//   GR_Texture_Free(page);
//
// Angles are radians; colours are script colours 0xBBGGRR with a separate alpha 0..1; vertices
// take z = GR_Depth. An index that is not live, or a page entry whose page is not live, draws
// nothing and answers false. Script numbers never become pointers without TPageEntry_IsValid.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

class CBitmap32;
class IBitmap;
struct QXTPageEntry;
struct Texture;

// One entry of the table; allocated one at a time and never moved.
struct TextureSlot
{
    Texture* texture = nullptr;              // owned by the entry; null once freed
    int16_t width = 0, height = 0;           // the image's size in pixels
    float invTexWidth = 0, invTexHeight = 0; // 1 / the GPU texture's size (which may be larger)
    uint8_t inUse = 0;                       // 1 = live
};

// The table: tex_textures[i] is entry i; tex_numb is the entry count.
extern std::vector<std::unique_ptr<TextureSlot>> tex_textures;
extern int32_t tex_numb;

// Vertex corner marking: bits 0 and 16 of the corner colours tell a shader the corners apart
// (switched by a script built-in).
extern bool g_MarkVerts;
// The draw alpha, 0..255 (kept by the 2-D primitives' draw colour).
extern int32_t Draw_Alpha;
// Render targets made by GR_Texture_Create_Empty get depth and stencil buffers.
extern bool g_createsurfacedepthbuffers;

// Frees every entry's texture, the entries and the array; count 0. End also empties the
// surface table.
void GR_Texture_Init();
void GR_Texture_End();
// An entry for a data-file blob (`size` bytes at `blob`, not owned: the file outlives the
// table); `unused` has no effect; `scaled` allows the global texture scale. Size from the blob's
// header. Returns the index (the first free entry from the start, else a new one at the end).
int32_t GR_Texture_Create(const void* blob, uint32_t size, bool unused, bool scaled);
// The same for encoded bytes with scaling not allowed (the bytes must outlive the entry).
int32_t GR_Texture_Create_From_File(const void* bytes, uint32_t size);
// The makers below that take a size make their texture whole or not at all: a size past the
// device's limits (Graphics_TextureFits: sides and bytes) or a texture the driver refuses gives
// -1 and no entry.
// An entry of width × height: RGBA pixels when size = width × height × 4 (uploaded at once),
// otherwise encoded bytes (which must outlive the entry). The entry's size is the arguments.
int32_t GR_Texture_Create_And_Fill(int32_t width, int32_t height, const void* data, uint32_t size);
// An entry filled from a 32-bit bitmap; -1 for null or an invalid bitmap.
int32_t GR_Texture_Create_Direct(const CBitmap32* bitmap);
// An entry from a platform bitmap converted with the two flags (transparent, smooth); -1 for null.
int32_t GR_Texture_Create_Bitmap(IBitmap* bitmap, bool transparent, bool smooth);
// An alpha map: each of the width × height bytes b becomes white with alpha b.
int32_t GR_Texture_Create_Bytes(int32_t width, int32_t height, const uint8_t* bytes);
// An entry with a new texture: a render target when asked (depth buffers as
// g_createsurfacedepthbuffers says; `unused` has no effect), else a CPU-backed texture; kind 1
// and 2 record formats 12 and 13, other kinds 6.
int32_t GR_Texture_Create_Empty(int32_t width, int32_t height, bool renderTarget, bool unused, int32_t kind);
// Puts an existing texture into an entry (reciprocals 1/width, 1/height); the entry owns it.
int32_t GR_Texture_Add(Texture* texture, int32_t width, int32_t height);
// Copies width × height RGBA pixels into the entry's texture.
void GR_Texture_Fill(int32_t index, const void* pixels);
// Frees the entry's texture and marks the entry free.
void GR_Texture_Free(int32_t index);
bool GR_Texture_Exists(int32_t index);
// The live entry, or null.
TextureSlot* GR_Texture_Get(int32_t index);
// The live entry's texture, or null.
Texture* GR_Texture_Get_Surface(int32_t index);
// The share of the GPU texture the image covers (width × invTexWidth); 1.0 for an index that is
// not live.
float GR_Texture_Get_Width(int32_t index);
float GR_Texture_Get_Height(int32_t index);
// Binds the entry's texture (none for an index that is not live) on g_DefaultTextureStage.
void GR_Texture_Set(int32_t index);
void GR_Texture_Preload(int32_t index);
void GR_Texture_Set_Priority(int32_t index, int32_t priority);

// Page-entry drawing: two triangles with the page's texture; true when the entry's page is live
// (whether or not anything was emitted), false for null or a page that is not live.
bool GR_Texture_Draw_Simple(QXTPageEntry* entry, float x, float y);
bool GR_Texture_Draw(QXTPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
// Corners top-left, top-right, bottom-right, bottom-left; the trim offsets are not applied.
bool GR_Texture_Draw_Pos(QXTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha);
// A rectangle (left, top, width, height) of the untrimmed image.
bool GR_Texture_Draw_Part(QXTPageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part_Color(QXTPageEntry* entry, float left, float top, float width, float height,
                                float x, float y, float xscale, float yscale, float angle, uint32_t colourTL,
                                uint32_t colourTR, uint32_t colourBR, uint32_t colourBL, float alpha);
// The most tiles one tiled draw emits: a million one-pixel tiles still fit. A draw that would need
// more (a tiny scale or image over a large area) is skipped with one console line, so one draw
// can never stall the frame.
constexpr int64_t kMaxTiledQuads = int64_t(1) << 20;
// Tiles the image over the visible room extents on the axes asked; the region arguments are not
// used by this form. False for a null entry, a scale below 0.0001 or an entry with no size.
bool GR_Texture_Draw_Tiled(QXTPageEntry* entry, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, uint32_t colour, float alpha);

// Table-entry drawing (false for an index that is not live).
bool GR_Texture_Draw_Simple(int32_t index, float x, float y);
bool GR_Texture_Draw_Stretched(int32_t index, float x, float y, float w, float h, uint32_t colour,
                               float alpha);
bool GR_Texture_Draw(int32_t index, float xorigin, float yorigin, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int32_t index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part_Color(int32_t index, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t colourTL,
                                uint32_t colourTR, uint32_t colourBR, uint32_t colourBL, float alpha);
// Tiles over the region (left, top, width, height) in whole-pixel steps, at most kMaxTiledQuads.
bool GR_Texture_Draw_Tiled(int32_t index, float xorigin, float yorigin, float x, float y, float xscale,
                           float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, uint32_t colour, float alpha);
// One quad TL, TR, BR, BL at the four points with the four colours and the texture rectangle
// (uL, vT)-(uR, vB).
void DrawIt_Color(Texture* texture, const uint32_t colours[4], const float points[4][2], float uL, float vT,
                  float uR, float vB);

namespace Graphics
{
// The four corner colours of a textured draw: alpha × 255 (truncated, clamped) over the colour's
// low 24 bits, with the corner marks when g_MarkVerts. White is cached per alpha.
const uint32_t* GetColourArray(uint32_t colour, float alpha);
} // namespace Graphics

// Whether `entry` is a page entry the table knows: one of the loaded "TPAG" or "EMBI" entries,
// or a local entry its owner registered. Nothing is read through a pointer before this says so.
bool TPageEntry_IsValid(const QXTPageEntry* entry);
// The texture coordinates of `entry` on its page: left, top, right and bottom as shares of the
// page's GPU texture (computed in single precision), the trimmed image's x and y offsets in
// pixels, and the width and height on the page over the untrimmed ones (0 for an untrimmed side
// of 0). 0, 0, 1, 1, 0, 0, 1, 1 for null or an entry whose page is not live. The caller vouches
// for the pointer.
void TPageEntry_UVs(const QXTPageEntry* entry, double uvs[8]);
// Owners of local page entries (resources built at run time) register them while they live.
void TPageEntry_Register(const QXTPageEntry* entry);
void TPageEntry_Unregister(const QXTPageEntry* entry);
