#pragma once
// CBitmap32: the CPU-side 32-bit image of sprites made at run time and of masks made from
// frames. Pixels are 32-bit words, row by row from the top: alpha in bits 24-31, the colour in
// the three low bytes (in memory R, G, B, A). A pixel is transparent when its word is at most
// 0x00FFFFFF (alpha 0). This is the minimal form: size, pixels and the bounding box of the
// visible pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

// An integer rectangle with inclusive bounds (pixels).
struct tagQXRECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const tagQXRECT&) const = default;
};

class CBitmap32
{
public:
    // An invalid bitmap: no pixels.
    CBitmap32() = default;
    // width × height pixels copied from `pixels` (which holds at least width × height words), or
    // all zero (transparent) when `pixels` is null. A size below 1 gives an invalid bitmap.
    CBitmap32(int32_t width, int32_t height, const uint32_t* pixels = nullptr);
    virtual ~CBitmap32() = default;

    bool IsValid() const { return m_valid; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The pixel words (width × height); empty for an invalid bitmap. Owned by the bitmap.
    const uint32_t* GetData() const { return m_pixels.data(); }
    uint32_t* GetData() { return m_pixels.data(); }
    // The word at column x, row y, which must lie inside.
    uint32_t Pixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }

    // The box of the pixels that are not transparent: starts as {width - 1, height - 1, 0, 0}
    // and widens by each visible pixel, so a fully transparent bitmap gives left > right.
    // All zero for an invalid bitmap.
    tagQXRECT BoundingBox() const;

private:
    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
};
