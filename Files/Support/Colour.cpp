// Colour conversions and blending, and small integer helpers. All colour arithmetic is single
// precision with these constants, so results match the built-ins to the last bit.
#include "Files/Support/Colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kOneOver255 = 0.003921569f;
constexpr float kDegreesPerStep = 1.4117647f;   // 360 / 255
constexpr float kSectorsPerStep = 0.023529414f; // 6 / 255
constexpr float kStepsPerDegree = 0.7083334f;   // 255 / 360

uint32_t RedOf(TRGB rgb)
{
    return (rgb >> 16) & 0xFF;
}
uint32_t GreenOf(TRGB rgb)
{
    return (rgb >> 8) & 0xFF;
}
uint32_t BlueOf(TRGB rgb)
{
    return rgb & 0xFF;
}

float Clamp255(float x)
{
    return std::clamp(x, 0.0f, 255.0f);
}

// channel * 255 + 0.5, truncated, limited to 0-255 (limited first so no value is out of
// range for the conversion; a NaN gives 0).
uint32_t ChannelToByte(float channel)
{
    const float scaled = channel * 255.0f + 0.5f;
    if (!(scaled >= 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// b × amount + a × (1 - amount) in single precision, each product and the sum rounded to float
// (separate statements: no fused multiply-add), then the nearest integer, ties to even, kept to
// 8 bits. Mixing in double would round 76.5000031 (255 × 0.3f) up to 77 where the float sum is
// the tie 76.5, which goes to 76.
uint32_t MergeChannel(uint32_t a, uint32_t b, float amount)
{
    const float rest = 1.0f - amount;
    const float fromB = float(b) * amount;
    const float fromA = float(a) * rest;
    const float sum = fromB + fromA;
    const double mixed = std::nearbyint(double(sum));
    double byte = std::fmod(mixed, 256.0);
    if (std::isnan(byte)) return 0;
    if (byte < 0) byte += 256.0;
    return static_cast<uint32_t>(byte) & 0xFF;
}

uint32_t MergeBytes(uint32_t a, uint32_t b, float amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= MergeChannel((a >> shift) & 0xFF, (b >> shift) & 0xFF, amount) << shift;
    return result;
}

// Index table of the de Bruijn multiplication for the highest set bit.
constexpr uint32_t kDeBruijn = 0x07C4ACDD;
constexpr std::array<int, 32> MakeLog2Table()
{
    std::array<int, 32> table{};
    for (int bit = 0; bit < 32; ++bit)
    {
        const uint32_t smeared = bit == 31 ? 0xFFFFFFFFu : (1u << (bit + 1)) - 1;
        table[(smeared * kDeBruijn) >> 27] = bit;
    }
    return table;
}
constexpr std::array<int, 32> kLog2Table = MakeLog2Table();
} // namespace

TRGB Color_RGB(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) << 16 | ((static_cast<uint32_t>(green) << 8) & 0xFFFF) |
           (static_cast<uint32_t>(blue) & 0xFF);
}

uint32_t Color_RGBToColor(TRGB rgb)
{
    return RedOf(rgb) | GreenOf(rgb) << 8 | BlueOf(rgb) << 16;
}

TRGB Color_ColorToRGB(uint32_t colour)
{
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

THSV Color_HSV(float h, float s, float v)
{
    return THSV{Clamp255(h), Clamp255(s), Clamp255(v)};
}

TRGB Color_HSVToRGB(THSV hsv)
{
    const float s = hsv.s * kOneOver255;
    const float v = hsv.v * kOneOver255;
    float red = v, green = v, blue = v;
    if (s != 0.0f)
    {
        // A full turn is sector 0 again.
        const float position = hsv.h * kDegreesPerStep == 360.0f ? 0.0f : hsv.h * kSectorsPerStep;
        // Out of the turn (a hue not made by Color_HSV) falls to the last case, never into an
        // out-of-range conversion.
        const int sector = position > -1.0f && position < 7.0f ? static_cast<int>(position) : 6;
        const float f = position - static_cast<float>(sector);
        const float q1 = (1.0f - s) * v;
        const float q2 = (1.0f - f * s) * v;
        const float q3 = (1.0f - (1.0f - f) * s) * v;
        switch (sector)
        {
        case 0:
            red = v, green = q3, blue = q1;
            break;
        case 1:
            red = q2, green = v, blue = q1;
            break;
        case 2:
            red = q1, green = v, blue = q3;
            break;
        case 3:
            red = q1, green = q2, blue = v;
            break;
        case 4:
            red = q3, green = q1, blue = v;
            break;
        default:
            red = v, green = q1, blue = q2;
            break;
        }
    }
    return ChannelToByte(red) << 16 | ChannelToByte(green) << 8 | ChannelToByte(blue);
}

uint32_t Color_HSVToColor(THSV hsv)
{
    return Color_RGBToColor(Color_HSVToRGB(hsv));
}

THSV Color_RGBtoHSV(TRGB rgb)
{
    const float r = static_cast<float>(RedOf(rgb)) * kOneOver255;
    const float g = static_cast<float>(GreenOf(rgb)) * kOneOver255;
    const float b = static_cast<float>(BlueOf(rgb)) * kOneOver255;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});

    float hue = 0.0f, saturation = 0.0f;
    if (max != 0.0f)
    {
        saturation = (max - min) / max;
        if (saturation != 0.0f)
        {
            const float d = max - min;
            if (r == max)
                hue = (g - b) * 60.0f / d;
            else if (g != max)
                hue = (r - g) * 60.0f / d + 240.0f;
            else
                hue = (b - r) * 60.0f / d + 120.0f;
        }
    }
    if (hue < 0.0f) hue += 360.0f;
    return THSV{Clamp255(hue * kStepsPerDegree), Clamp255(saturation * 255.0f),
                std::min(max * 255.0f, 255.0f)};
}

THSV Color_ColorToHSV(uint32_t colour)
{
    return Color_RGBtoHSV(Color_ColorToRGB(colour));
}

uint32_t Color_Merge(uint32_t a, uint32_t b, float amount)
{
    return MergeBytes(a, b, amount);
}

TRGB Color_MergeRGB(TRGB a, TRGB b, float amount)
{
    return MergeBytes(a, b, amount);
}

uint32_t NextPowerOfTwo(uint32_t x)
{
    --x;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

int FastLog2(uint32_t x)
{
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return kLog2Table[(x * kDeBruijn) >> 27];
}

bool IsBigEndian()
{
    return false;
}
