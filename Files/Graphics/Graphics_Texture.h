#pragma once
// The texture table: the index-addressed list by which resources and scripts name textures.
//
// This is the null backend: nothing is decoded and nothing reaches a GPU. An entry records what
// it was made from (the blob in the data file and its length, the scaling flag and mip-level
// count, or the size of a CPU-side image), so that loaders can be checked against it; the
// renderer replaces the recording with real uploads behind the same calls.
#include <cstdint>
#include <memory>
#include <vector>

class CBitmap32;
struct Texture; // the GPU texture; none exist in the null backend

// One entry of the table; allocated one at a time and never moved.
struct TextureSlot
{
    Texture* texture = nullptr;    // always null here
    const uint8_t* blob = nullptr; // encoded blob in the data file (not owned), or null
    uint32_t blobLength = 0;       // bytes of the blob the entry may read
    bool scaled = false;           // the page may be scaled down by the global texture scale
    uint32_t flags = 0;            // 0x10: mip-maps asked for
    int32_t levels = 0;            // mip-level count asked for (0 = none)
    int32_t width = 0, height = 0; // image size when known (CPU-side images), else 0
    uint8_t inUse = 0;             // 1 = entry live
};

// The table: tex_textures[i] is entry i; tex_numb is the entry count.
extern std::vector<std::unique_ptr<TextureSlot>> tex_textures;
extern int32_t tex_numb;

// Frees every entry and the array; count 0.
void GR_Texture_Init();
// The same at shut-down.
void GR_Texture_End();
// An entry for an encoded blob of the data file (`size` bytes at `blob`, not owned: the file
// outlives the table). `unused` has no effect; `scaled` allows the global texture scale. The
// entry is the first free one from the start, else a new one at the end. Returns its index.
int32_t GR_Texture_Create(const uint8_t* blob, uint32_t size, bool unused, bool scaled);
// An entry for a CPU-side image (size recorded); -1 for a null or invalid bitmap.
int32_t GR_Texture_Create_Direct(const CBitmap32* bitmap);
// Marks the entry free; nothing for an index that is not live.
void GR_Texture_Free(int32_t index);
// True when the index names a live entry.
bool GR_Texture_Exists(int32_t index);
// The live entry, or null.
TextureSlot* GR_Texture_Get(int32_t index);

namespace Graphics
{
// A new w × h × 4 RGBA block read back from a texture (engine heap, the caller frees it), or
// null. The null backend holds no pixels, so it always answers null.
uint8_t* Texture_GrabRect(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);

// The texture layer's seams of the batch and the render states. In the null backend they do
// nothing: no texture is ever bound, so whatever GL has bound stays.
// Binds `texture` on `stage` (null: none) for the next draw.
void SetTexture(int32_t stage, Texture* texture);
// Texture colour blending on or off.
void SetTextureBlending(bool on);
} // namespace Graphics

// Re-applies the sampler parameters to the texture bound on `stage`.
void UpdateCurrentTextureSettings(int32_t stage);
// Makes `stage` the active texture unit (the texture layer's current unit).
void SetActiveTextureStage(int32_t stage);
// Forgets the cached bindings of every stage (each frame start).
void _InvalidateTextureState();
// Marks the binding of the active stage as changed outside the texture layer.
void SetLastTextureDirty();
// Re-binds the textures of the stages below `count` whose binding is marked changed, then clears
// the marks (before each draw).
void _RebindDirtyTextureStages(int32_t count);

struct QXTPageEntry;
// Whether `entry` is a texture page entry the table knows (never read through before this says
// so). The null backend knows none.
bool TPageEntry_IsValid(const QXTPageEntry* entry);
