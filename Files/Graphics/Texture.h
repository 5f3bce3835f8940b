#pragma once
// GPU textures: every texture the renderer samples or draws into.
//
// A Texture is made off the GPU, backed by a blob of the data file (PNG, "RAW " or PVR, read in
// place) or by a CPU-side RGBA copy, and reaches the GPU lazily: at its first bind or prefetch,
// with mip levels as the binding stage's mip-enable sampler state asks. Pixel fills and the blank
// texture upload at once. A render target is made on the GPU with a framebuffer (and a depth
// and stencil buffer when asked); the render-buffer stack (RenderTarget.h) binds it.
// FlushTexture takes a texture off the GPU again (render targets only when forced); its next use
// uploads it anew. Without graphics initialised or without a GL context nothing reaches the GPU:
// textures keep their CPU copy or blob and upload at their first bind once there is one, and a
// render target comes up then as an empty texture with a new framebuffer.
//
// Resources and scripts name textures through the texture table (Graphics_Texture.h), which owns
// the Texture records it hands out. Main thread only, with the context current when there is one.
//
//   Texture* t = Graphics::CreateTextureFromData(pixels, 64, 32, info, 6); // uploaded at once
//   Graphics::SetTexture(0, t);  // bound on stage 0 (null binds the blank white texture)
//   Graphics::FreeTexture(t);
#include <cstdint>

enum eTextureFormat : int32_t
{
    eTextureFormat_A8R8G8B8 = 6,  // RGBA, 8 bits a channel
    eTextureFormat_A4R4G4B4 = 11, // RGBA 4-4-4-4 from a "RAW " blob: no mip levels, no CPU pixels
    eTextureFormat_Surface1 = 12, // special surface formats: recorded only, made as RGBA 8-bit
    eTextureFormat_Surface2 = 13,
};

// Flags of Graphics::CreateTexture.
enum eTextureFlags : int32_t
{
    eTextureFlags_RenderTarget = 0x02, // made on the GPU with a framebuffer
    eTextureFlags_DepthBuffer = 0x04,  // a render target with a depth (and stencil) buffer
    eTextureFlags_Ignored = 0x08,      // accepted, no effect
};

// Bits of Texture::flags.
constexpr uint32_t kTexFlag_Depth = 0x01;        // a depth attachment is wanted (with 0x08)
constexpr uint32_t kTexFlag_NoScale = 0x02;      // exempt from the global texture scale
constexpr uint32_t kTexFlag_NPOT = 0x04;         // a side is not a power of two
constexpr uint32_t kTexFlag_Stencil = 0x08;      // a stencil attachment is wanted (with 0x01)
constexpr uint32_t kTexFlag_MipsAsked = 0x10;    // the data file asked for mip-maps
constexpr uint32_t kTexFlag_MipsPresent = 0x20;  // levels 1..n are on the GPU
constexpr uint32_t kTexFlag_Mippable = 0x40;     // level 0 came from 8-bit RGBA: mips can be made
constexpr uint32_t kTexFlag_Resident = 0x80;     // the ready message was issued; cleared off the GPU
constexpr uint32_t kTexFlag_KeepOnFlush = 0x100; // left alone by a partial TextureFlush

// A GL name that does not exist.
constexpr uint32_t kNoGLName = 0xFFFFFFFFu;

// What a texture was made from: its GPU size, 32 bits per pixel for format 6 (else 16), format.
struct ImageInfo
{
    int32_t width = 0, height = 0;
    int32_t bpp = 0;
    int32_t format = 0;
};

// A number no other texture of this process has had: tells a texture apart from a later one
// made at the same address.
inline uint64_t Texture_NextSerial()
{
    static uint64_t next = 0;
    return ++next;
}

struct Texture
{
    int32_t format = eTextureFormat_A8R8G8B8;
    int32_t width = 0, height = 0; // GPU image size (powers of two without NPOT support)
    int32_t levels = 0;            // mip levels asked for (recorded, not used by the upload)
    int32_t tableIndex = -1;       // the texture-table entry that owns it
    uint32_t flags = 0;
    uint32_t glTexture = kNoGLName; // kNoGLName: not on the GPU
    int32_t glFramebuffer = -1;     // -1: none
    uint32_t glDepthBuffer = kNoGLName, glStencilBuffer = kNoGLName;
    // Sampler values last sent to GL for this texture (-1: never).
    int32_t magFilter = -1, minFilter = -1, mipFilter = -1, wrapU = -1, wrapV = -1;
    float minLod = -1.0f, maxLod = -1.0f, lodBias = -1.0f;
    int32_t aniso = -1;
    uint8_t forceParams = 1;       // send every sampler parameter at the next bind
    int64_t paramsId = -1;         // g_TexParamUpdateID when the parameters were last applied
    uint8_t* cpuPixels = nullptr;  // owned RGBA copy, width × height × 4 (+ 16) bytes, or null
    const uint8_t* blob = nullptr; // encoded blob (not owned; outlives the texture), or null
    uint32_t blobSize = 0;
    Texture* next = nullptr;
    uint64_t serial = Texture_NextSerial();

    // Every texture, newest first.
    static Texture* ms_pFirst;

    bool OnGPU() const { return glTexture != kNoGLName; }
};

// The 16 × 16 opaque white texture bound for "no texture"; null until made.
extern Texture* g_pBlankTexture;
// The texture recorded as bound on each of the 8 stages (null: none known) and the stage the
// texture layer has active.
extern Texture* _pLastTexture[8];
extern int32_t g_CurrActiveTexture;
// A stage's GL binding may differ from its recorded texture: the draw re-binds it first.
extern uint8_t g_LastTextureDirty[8];
// Binds even when the stage already records the texture.
extern bool g_ForceTextureSet;
// FlushTexture takes render targets off the GPU too (set while the context is lost or ends).
extern bool g_bForceSurfaceFlush;
// Texture debug messages: 0 none, 1 textures of a group, 2 or more all textures.
extern int32_t g_TextureDebugMessages;

namespace Graphics
{
// A new texture of width × height (raised to powers of two, at most MAX_TEXTURE_SIZE, when the
// device lacks NPOT support). Without eTextureFlags_RenderTarget it gets a zeroed CPU copy and
// uploads at first use; with it, a GL texture and a framebuffer at once (eTextureFlags_DepthBuffer
// adds depth and stencil). A side of 0 or less gives an empty record (size 0, no pixels); a
// size past the image limit or the device's (its largest texture, or render target) too, with
// its line.
Texture* CreateTexture(int32_t width, int32_t height, int32_t levels, int32_t flags, int32_t format);
// A texture over an encoded blob (`size` bytes at `blob`, not owned: it must outlive the
// texture); its size comes from the blob's header (0 for a blob not recognised, or one past the
// device's largest texture, which is dropped with its line). `scaled` false exempts it from the
// global texture scale. Nothing is uploaded.
Texture* CreateTextureFromFile(const void* blob, uint32_t size, ImageInfo& info, int32_t format, bool scaled);
// A format-6 texture filled from tightly packed RGBA rows and uploaded at once (when possible);
// `format` is not read.
Texture* CreateTextureFromData(const void* pixels, int32_t width, int32_t height, ImageInfo& info,
                               int32_t format);
// Copies width × height RGBA rows into the texture's CPU copy (rows of the texture's width,
// zeroed first when the texture is larger) and uploads it; true.
bool CopySurface(Texture* texture, int32_t unused, int32_t width, int32_t height, const void* pixels);
// Re-uploads the rectangle (clipped to the texture) of the CPU copy; false without a texture
// or CPU copy.
bool UpdateRegion(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// Frees the GL objects, the CPU copy and the record.
void FreeTexture(Texture* texture);
// Takes the texture off the GPU (render targets only with g_bForceSurfaceFlush); the CPU copy
// or blob stays, so the next use uploads again.
void FlushTexture(Texture* texture);
// Uploads the texture now if its next bind would (mip-enable of stage 0).
void PrefetchTexture(Texture* texture);
// Binds `texture` on stage 0-7 (null: the blank texture), uploading it first when needed, and
// applies the stage's sampler settings. Skipped when the stage already holds it, unless
// g_ForceTextureSet. A texture that is the live render target is refused with a line.
void SetTexture(int32_t stage, Texture* texture);
// Releases every texture's GPU objects (all = false: those without kTexFlag_KeepOnFlush).
void TextureFlush(bool all);
int32_t GetMaxTextureSize();
// Nothing on this platform.
void PreLoadTexture(Texture* texture);
void SetTexturePriority(Texture* texture, int32_t priority);
void SetTextureBlending(bool on);
// Clears flag 0x01.
void UpdateTexture(Texture* texture);
// A new w × h × 4 RGBA block (engine heap, the caller frees it) of the rectangle at (x, y),
// clipped to the texture (the part outside stays 0). CPU pixels (the CPU copy, a "RAW " blob's
// pixels or its PNG decoded) are read when the texture has no framebuffer and is off the GPU or
// the texture scale is not 1; otherwise the GPU image is read, rows in GL's order. Null when
// neither can be read or the rectangle is empty.
uint8_t* Texture_GrabRect(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
} // namespace Graphics

// Creates the blank texture again (context made); frees it (context lost or ended).
void InitTextureResources();
void FreeTextureResources();
// Binds the blank texture on the active stage (frame start).
void _InvalidateTextureState();
// Activates `stage` and applies its sampler settings to the texture bound there.
void UpdateCurrentTextureSettings(int32_t stage);
// Makes `stage` the active texture unit.
void SetActiveTextureStage(int32_t stage);
// Marks the active stage's binding as changed outside the texture layer.
void SetLastTextureDirty();
// Re-binds the recorded texture of each dirty stage below `count`, then clears the marks
// (before each draw).
void _RebindDirtyTextureStages(int32_t count);
// Readable RGBA pixels of a texture, or null: its CPU copy; a PNG blob decoded unscaled (the
// shared decoded image: *decoded is set and the caller calls FreePNGFile); a "RAW " 8-bit
// blob's pixels. Null for 4-4-4-4 and PVR blobs and textures without pixels. *width and *height
// (when not null) receive the size of the pixels returned.
const uint8_t* _GetCPUSideTextureData(const Texture* texture, bool* decoded, int32_t* width = nullptr,
                                      int32_t* height = nullptr);

// The texture debug lines: "Texture unpacked - Group: ..." after an upload and "Texture flushed -
// Group: ..." after a release, for textures of a texture group (named) and, with
// g_TextureDebugMessages above 1, for the others ("None"). Nothing for a null texture or one in
// no table.
void TextureDebugReady(const Texture* texture);
void TextureDebugFlushed(const Texture* texture);

// What a texture blob holds, read from its header and checked against its size.
enum eTextureBlobKind : int32_t
{
    eTextureBlob_Unknown = 0,
    eTextureBlob_PNG,
    eTextureBlob_RAW,
    eTextureBlob_PVR,
};
struct TextureBlobInfo
{
    eTextureBlobKind kind = eTextureBlob_Unknown;
    int32_t width = 0, height = 0;
    bool fourBit = false;    // "RAW " pixel format 1 (RGBA 4-4-4-4)
    bool twoBitPVR = false;  // PVR with 2 bits per pixel
    uint32_t dataOffset = 0; // "RAW " pixels or PVR data
    uint32_t firstWord = 0;  // the blob's first 32-bit word (0 when shorter)
};
// Recognises a blob of `size` bytes: PNG by its signature (size from its header), "RAW " (a
// 16-byte header and the pixels must fit) and PVR (the tag at 44, its header length and data
// must fit). A blob of another kind, a damaged or short one, or one past the image limit is
// eTextureBlob_Unknown (the limit prints its line).
TextureBlobInfo TextureBlob_Read(const void* blob, uint32_t size);
// Bytes of PVRTC data a w × h image needs (2 or 4 bits a pixel, blocks padded to powers of two).
uint64_t PVRTC_DataSize(int32_t width, int32_t height, bool twoBit);
// Decodes PVRTC data (2 or 4 bits a pixel) to width × height RGBA8 pixels; `data` holds at least
// PVRTC_DataSize bytes.
void PVRTDecompressPVRTC(const void* data, bool twoBit, int32_t width, int32_t height, uint8_t* rgba);

// One level of a mip chain: halves an RGBA image (sides of 1 stay 1), each destination pixel the
// truncated average of its 2 × 2 block (or of two pixels when a side is 1).
void Texture_HalveLevel(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
