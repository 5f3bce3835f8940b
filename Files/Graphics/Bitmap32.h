#pragma once
// CBitmap32: the CPU-side 32-bit image of sprites, backgrounds and fonts made at run time.
// Pixels are 32-bit words, row by row from the top, alpha in bits 24-31; a pixel is transparent
// when its word is at most 0x00FFFFFF (alpha 0). A script colour 0xBBGGRR becomes the word
// 0xFF000000 | R << 16 | G << 8 | B; pixels converted from platform bitmaps keep the platform
// bitmap's byte order (its byte 0 in bits 0-7). Texture creation uploads the words unchanged.
// Every operation but construction does nothing on an invalid bitmap. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Base/Rect.h"

class CStream;
class IBitmap;

class CBitmap32
{
public:
    // Gradient kinds.
    enum : int32_t
    {
        kGradientHorizontal = 0,
        kGradientVertical = 1,
        kGradientRectangle = 2,
        kGradientEllipse = 3,
        kGradientDoubleHorizontal = 4,
        kGradientDoubleVertical = 5,
    };

    // An invalid bitmap: no pixels.
    CBitmap32() = default;
    // width × height words copied from `pixels` (at least width × height of them), or all zero
    // (transparent) for null. A side below 1, or a size past the image limit, gives an invalid
    // bitmap.
    CBitmap32(const uint32_t* pixels, int32_t width, int32_t height);
    // The stream form: version 800 (valid, width, height, a sub-stream of the pixels) or 540 (a
    // valid flag; when set, width, height and a compressed sub-stream of the pixels). Any other
    // version, a negative size, pixels past the sub-stream or past the image limit: invalid.
    explicit CBitmap32(CStream* stream);
    // A copy (pixels only when valid).
    CBitmap32(const CBitmap32& other);
    // The rectangle at (x, y) of `source`; invalid when the source is invalid or the rectangle
    // does not lie inside it.
    CBitmap32(const CBitmap32* source, int32_t x, int32_t y, int32_t w, int32_t h);
    // One opaque colour (script colour); sides below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour);
    // A gradient from colour 1 to colour 2 (script colours) of the given kind; every pixel opaque;
    // another kind leaves it black. Sides below 1 become 1.
    CBitmap32(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);
    // From a platform bitmap of 24 or 32 bits (the fourth byte is ignored; other formats give an
    // invalid bitmap): opaque, then with `transparent` the background removed and with both flags
    // the edges smoothed.
    CBitmap32(IBitmap* bitmap, bool transparent, bool smooth);
    // With `keepAlpha`, a 32-bit platform bitmap's bytes are copied as they are (alpha kept;
    // other formats give an invalid bitmap); without, the form above.
    CBitmap32(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    CBitmap32& operator=(const CBitmap32&) = delete;
    virtual ~CBitmap32() = default;

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel words (width × height), owned by the bitmap; empty for an invalid bitmap.
    const uint32_t* GetData() const { return m_pixels.data(); }
    uint32_t* GetData() { return m_pixels.data(); }
    // Bytes of the pixels: width × height × 4.
    size_t GetDataLength() const { return m_pixels.size() * 4; }
    // The word at column x, row y, which must lie inside.
    uint32_t Pixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

    // Copies valid flag, size and pixels of `other` (nothing for null).
    void Assign(const CBitmap32* other);
    // Frees the pixels; invalid.
    void __Free();

    // The bottom-left pixel's colour is the background: every pixel of that colour becomes it
    // with alpha 0; then ImproveBoundary.
    void RemoveBackground();
    // Row by row, each transparent pixel takes the colour (alpha stays 0) of its first visible
    // neighbour of left, right, above, below.
    void ImproveBoundary();
    // Row by row, each transparent pixel takes 0x20 of alpha from every pixel of its 3 × 3 block
    // whose alpha is at least 0x20; the changes apply at once.
    void SmoothEdges();
    void SetAlpha(uint8_t alpha);
    // Over the rows and columns both have: alpha = min(alpha, average of other's three colour
    // bytes).
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Nearest-neighbour resize; nothing for the same size or a size below 1 or past the limit.
    void Stretch(int32_t width, int32_t height);
    // The box of the pixels that are not transparent: starts as {width - 1, height - 1, 0, 0}
    // and widens by each visible pixel, so a fully transparent bitmap gives left > right.
    // All zero for an invalid or empty bitmap.
    tagQXRECT BoundingBox() const;
    // New platform bitmaps (the caller deletes them) of 24 or 32 bits: each word's bytes from the
    // lowest. Null for an invalid bitmap.
    IBitmap* CreateBitmap24() const;
    IBitmap* CreateBitmap32() const;
    // Writes the version-540 stream form; true.
    bool SaveToStream(CStream* stream) const;
    // Writes a PNG file at `path` (used as given), encoded in memory and written atomically: an
    // earlier file survives a failed write. False (with its line) when nothing was written.
    bool SaveToFile(const char* path) const;

private:
    void Resize(int32_t width, int32_t height);
    void FromPlatformBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};
