#pragma once
// Image decoding and encoding: PNG (one shared decoded image at a time), JPEG and GIF to RGBA
// pixels, the global texture scale's halving, PNG files in the save area and an in-memory BMP.
//
// Every decoder is given outside bytes. It checks the image's size before it allocates anything
// for its pixels: each side 1..kImageMaxSide and width × height × 4 at most g_MaxDecompressedSize
// (Image_SizeAllowed); a larger image is refused with one debug-console line naming the decoder
// and the size. Decoders never read past the length they are given, and a damaged image gives
// null, never an exit. Main thread only.
//
//   int w, h;
//   uint8_t* pixels = ReadPNGFile(data, length, &w, &h, true); // rows top first, R G B A
//   ... use w × h pixels ...
//   FreePNGFile();                                            // before the next decode
#include <cstdint>
#include <cstring>
#include <vector>

// The largest side of an image any decoder or texture header accepts.
constexpr int32_t kImageMaxSide = 16384;

// True when a width × height RGBA image may be allocated (sides 1..kImageMaxSide, w × h × 4 at
// most g_MaxDecompressedSize). Otherwise prints "<decoder>: image of <w> x <h> refused (...)"
// on the debug console and answers false.
bool Image_SizeAllowed(const char* decoder, int64_t width, int64_t height);

// The global texture scale (1 = none; 2 or more halves decoded pages, see ReadPNGFile), set by
// a script built-in.
extern int32_t g_TextureScale;

// Decodes a PNG held in memory (`length` bytes at `data`) into 8-bit RGBA, rows top first, and
// keeps it as the shared decoded image; returns its pixels (owned by the image) and stores its
// size. Grey is expanded to RGB, palettes to RGB with the transparency chunk as alpha, images
// without alpha get alpha 255, 16-bit channels are reduced to 8 and interlaced images are read
// whole. With `allowScale` and g_TextureScale s above 1 the image is halved (HalfTextureRGBA)
// while its width is above 1 and its height at least 2, at most floor(log2 s) times.
// While an image is held it is returned again whatever `data` holds. Failure: "Not a PNG" (no
// signature) or "ReadPNG :: a PNG error occured" on the debug console, null, sizes -1.
uint8_t* ReadPNGFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool allowScale);
// As ReadPNGFile, decoding into `pixels` (the caller's, at least width × height × 4 bytes,
// never freed here).
uint8_t* ReadPNGFilePreallocated(const void* data, int32_t length, int32_t* width, int32_t* height,
                                 uint8_t* pixels, bool allowScale);
// Releases the shared decoded image (nothing when none is held).
void FreePNGFile();
// Reads only the header: true with the size, or false with sizes -1. While an image is held it
// answers that image's size and releases it.
bool ReadPNGFileHeader(const void* data, int32_t length, int32_t* width, int32_t* height);

// The size in a PNG's header, read without decoding and without touching the shared image:
// 0 read (sizes set); 1 no PNG signature; 2 a damaged header (sizes -1 for both failures).
int32_t PNG_HeaderSize(const void* data, int32_t length, int32_t* width, int32_t* height);

// Box-filtered reduction of an sw × sh RGBA image to dw × dh: destination pixel (i, j) is the
// average (each channel summed and shifted right by 2) of the 2 × 2 source block at
// ((i × sx) >> 16, (j × sy) >> 16), sx = sw × 65536 / dw, sy = sh × 65536 / dh; the block's far
// column and row stay inside the source. `dst` may be `src`. Nothing when dw or dh is below 1.
void HalfTextureRGBA(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src);

// The PNG encoding (8-bit RGBA, no interlace) of width × height pixels, rows top first, each
// pixel's four bytes taken as R, G, B, A. False (with `out` empty) when the library fails.
// `stage` receives the failing stage's line: "[write_png_file] ... failed\n" and so on.
bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out,
                const char** stage = nullptr);
// Writes width × height RGBA pixels as a PNG file named `name` in the save area, encoded in
// memory and written atomically (LoadSave::WriteFile): an earlier file survives a refused write.
// False when nothing was written (encoder failures print their stage's line).
bool WritePNG32(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// A new engine-heap block (the caller frees it) holding a 24-bit BMP file of w × h pixels whose
// first three bytes are written in their order (the source supplies blue, green, red); source
// pixels are `bytesPerPixel` apart, rows w × bytesPerPixel. Rows are stored bottom-up, each
// padded with zeros to a multiple of 4 bytes. *length receives the block's size. Null for a
// size below 1 or above the image limit.
uint8_t* CreateBMP(const uint8_t* pixels, int32_t w, int32_t h, int32_t* length, int32_t bytesPerPixel);

// JPEG and GIF files held in memory to width × height 32-bit pixels (engine heap, the caller
// frees with MemoryManager::Free), or null. The flag is not used.
// JPEG: grey g gives bytes g, g, g, 255; RGB gives R, G, B, 255; four components are copied.
// GIF: the first image over the logical screen; index i gives the colour map's R, G, B and
// alpha 0 for the transparent index of the first image's graphics-control blocks (the last
// wins), else 255. Pixels past the first image's raster, and indices past the map, stay 0.
uint8_t* ReadJPEGFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool unused);
uint8_t* ReadGIFFile(const void* data, int32_t length, int32_t* width, int32_t* height, bool unused);

// The image kind by the first bytes of encoded data (`length` bytes at `bytes`): FF D8 FF for
// JPEG, "GIF8" for GIF, 89 "PNG" for PNG.
inline bool LooksLikeJPEG(const uint8_t* bytes, int32_t length)
{
    return length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}
inline bool LooksLikeGIF(const uint8_t* bytes, int32_t length)
{
    return length >= 4 && std::memcmp(bytes, "GIF8", 4) == 0;
}
inline bool LooksLikePNG(const uint8_t* bytes, int32_t length)
{
    return length >= 4 && bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0;
}
