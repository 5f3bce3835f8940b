// Our PVRTC decoder (version 1 blocks, 2 and 4 bits a pixel) to RGBA8, for PVR texture blobs,
// which this platform cannot upload compressed.
//
// Each 64-bit block holds a 32-bit modulation word and a 32-bit colour word: bit 0 the
// modulation mode, bits 1-15 colour A (bit 15 set: opaque RGB 5-5-4, else ARGB 3-4-4-3), bits
// 16-31 colour B (bit 31 set: opaque RGB 5-5-5, else ARGB 3-4-4-4). A block covers 4 × 4 pixels
// (8 × 4 at 2 bits); blocks are stored in Morton order. Colours A and B are each a low-resolution
// image, upscaled bilinearly between block centres (wrapping at the edges), and each pixel mixes
// the two by its modulation weight in eighths.
#include <cstring>
#include <vector>

#include "Files/Graphics/Texture.h"

namespace
{
struct Colour
{
    int r, g, b, a; // 5 bits each (alpha widened from 4)
};

int Widen4(int v)
{
    return (v << 1) | (v >> 3);
}

int Widen3(int v)
{
    return (v << 2) | (v >> 1);
}

Colour ColourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) return {int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), Widen4(int((c >> 1) & 0xF)), 31};
    return {Widen4(int((c >> 8) & 0xF)), Widen4(int((c >> 4) & 0xF)), Widen3(int((c >> 1) & 0x7)),
            Widen4(int((c >> 12) & 0x7) << 1)};
}

Colour ColourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000) return {int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int(c & 0x1F), 31};
    return {Widen4(int((c >> 8) & 0xF)), Widen4(int((c >> 4) & 0xF)), Widen4(int(c & 0xF)),
            Widen4(int((c >> 12) & 0x7) << 1)};
}

struct Decoder
{
    const uint8_t* data;
    bool twoBit;
    int blockWidth, blockHeight; // pixels a block covers
    int blocksX, blocksY;        // powers of two, at least 2

    uint64_t Morton(int bx, int by) const
    {
        // y takes the even bits and x the odd ones up to the smaller side; the larger side's
        // remaining bits follow above.
        const int minimum = blocksX < blocksY ? blocksX : blocksY;
        uint64_t index = 0;
        int shift = 0;
        for (int bit = 1; bit < minimum; bit <<= 1, shift += 2)
        {
            if (by & bit) index |= uint64_t(1) << shift;
            if (bx & bit) index |= uint64_t(1) << (shift + 1);
        }
        const int larger = blocksX > blocksY ? bx : by;
        index |= uint64_t(larger / minimum) << shift;
        return index;
    }
    uint32_t Word(int bx, int by, int which) const
    {
        bx = ((bx % blocksX) + blocksX) % blocksX;
        by = ((by % blocksY) + blocksY) % blocksY;
        uint32_t value;
        std::memcpy(&value, data + Morton(bx, by) * 8 + which * 4, 4);
        return value;
    }
    // Modulation weight (0-8) of pixel (x, y) inside block (bx, by), stored values only; -1 for
    // a pixel the 2-bit interpolating mode leaves to its neighbours. *punch: alpha forced to 0.
    int StoredWeight(int bx, int by, int x, int y, bool* punch) const
    {
        const uint32_t modulation = Word(bx, by, 0);
        const bool mode = Word(bx, by, 1) & 1;
        *punch = false;
        if (!twoBit)
        {
            const int m = int((modulation >> (2 * (y * 4 + x))) & 3);
            if (!mode)
            {
                static const int kWeights[4] = {0, 3, 5, 8};
                return kWeights[m];
            }
            *punch = m == 2;
            static const int kPunchWeights[4] = {0, 4, 4, 8};
            return kPunchWeights[m];
        }
        if (!mode) return ((modulation >> (y * 8 + x)) & 1) ? 8 : 0;
        if (((x ^ y) & 1) != 0) return -1;
        const int index = (y * 8 + x) / 2;
        int m = int((modulation >> (2 * index)) & 3);
        // The low bits of the first and the tenth stored values carry the interpolation mode.
        if (index == 0) m = (m & 2) ? 3 : 0;
        if (index == 10) m = (m & 2) ? 3 : 0;
        static const int kWeights[4] = {0, 3, 5, 8};
        return kWeights[m];
    }
    // Weight of pixel (px, py) of the image, interpolating the 2-bit mode's missing pixels.
    int Weight(int px, int py, bool* punch) const
    {
        const int bx = Floor(px, blockWidth), by = Floor(py, blockHeight);
        const int x = px - bx * blockWidth, y = py - by * blockHeight;
        const int stored = StoredWeight(bx, by, x, y, punch);
        if (stored >= 0) return stored;
        const uint32_t modulation = Word(bx, by, 0);
        bool ignored;
        auto at = [&](int qx, int qy)
        {
            const int qbx = Floor(qx, blockWidth), qby = Floor(qy, blockHeight);
            return StoredWeight(qbx, qby, qx - qbx * blockWidth, qy - qby * blockHeight, &ignored);
        };
        const int left = at(px - 1, py), right = at(px + 1, py), up = at(px, py - 1), down = at(px, py + 1);
        if ((modulation & 1) == 0) return (left + right + up + down + 2) / 4;
        if (modulation & (1u << 20)) return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }
    static int Floor(int value, int step)
    {
        return value >= 0 ? value / step : -((-value + step - 1) / step);
    }
};
} // namespace

void PVRTDecompressPVRTC(const void* data, bool twoBit, int32_t width, int32_t height, uint8_t* rgba)
{
    if (!data || !rgba || width <= 0 || height <= 0) return;
    Decoder d{static_cast<const uint8_t*>(data), twoBit, twoBit ? 8 : 4, 4, 0, 0};
    // A one-pixel side takes two blocks: the data size of a row and of a column give the counts.
    d.blocksX = int(PVRTC_DataSize(width, 1, twoBit) / 16);
    d.blocksY = int(PVRTC_DataSize(1, height, twoBit) / 16);
    const int bw = d.blockWidth, bh = d.blockHeight;
    const int weightTotal = bw * bh;
    for (int32_t py = 0; py < height; ++py)
    {
        for (int32_t px = 0; px < width; ++px)
        {
            // The four blocks whose centres surround the pixel, and its place between them.
            const int sx = px - bw / 2, sy = py - bh / 2;
            const int bx = Decoder::Floor(sx, bw), by = Decoder::Floor(sy, bh);
            const int fx = sx - bx * bw, fy = sy - by * bh;
            const int weights[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
            const int corners[4][2] = {{bx, by}, {bx + 1, by}, {bx, by + 1}, {bx + 1, by + 1}};
            int a[4] = {}, b[4] = {};
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t colour = d.Word(corners[k][0], corners[k][1], 1);
                const Colour ca = ColourA(colour), cb = ColourB(colour);
                const int ac[4] = {ca.r, ca.g, ca.b, ca.a}, bc[4] = {cb.r, cb.g, cb.b, cb.a};
                for (int c = 0; c < 4; ++c)
                {
                    a[c] += ac[c] * weights[k];
                    b[c] += bc[c] * weights[k];
                }
            }
            bool punch = false;
            const int m = d.Weight(px, py, &punch);
            uint8_t* out = rgba + (size_t(py) * size_t(width) + size_t(px)) * 4;
            for (int c = 0; c < 4; ++c)
            {
                // 5-bit values times the weight total, to 8 bits, then mixed in eighths.
                const int a8 = (a[c] * 255 + (31 * weightTotal) / 2) / (31 * weightTotal);
                const int b8 = (b[c] * 255 + (31 * weightTotal) / 2) / (31 * weightTotal);
                out[c] = uint8_t((a8 * (8 - m) + b8 * m + 4) / 8);
            }
            if (punch) out[3] = 0;
        }
    }
}
