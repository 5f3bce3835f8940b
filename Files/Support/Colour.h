#pragma once
// Colour conversions and blending, and small integer helpers.
//
// A colour word is 0xBBGGRR: red in bits 0-7, green in 8-15, blue in 16-23; bits 24-31 are
// ignored on input and 0 on output.
#include <cstdint>

// Three bytes in memory order blue, green, red: as a 32-bit number 0xRRGGBB, the reverse byte
// order of the colour word.
using TRGB = uint32_t;

// Hue, saturation and value, each on the scale 0 to 255 (hue 255 is a full turn).
struct THSV
{
    float h;
    float s;
    float v;
};

// red << 16 | (green << 8, cut to 16 bits) | (blue & 0xFF); red is not masked.
TRGB Color_RGB(int red, int green, int blue);
TRGB Color_ColorToRGB(uint32_t colour);
uint32_t Color_RGBToColor(TRGB rgb);

// Each component clamped to 0-255.
THSV Color_HSV(float h, float s, float v);
TRGB Color_HSVToRGB(THSV hsv);
uint32_t Color_HSVToColor(THSV hsv);
// The results keep their fractions.
THSV Color_RGBtoHSV(TRGB rgb);
THSV Color_ColorToHSV(uint32_t colour);

// Per channel the nearest integer (ties to even) to b * amount + a * (1 - amount), computed in
// single precision, kept to 8 bits; amount is not clamped (0 gives a, 1 gives b).
uint32_t Color_Merge(uint32_t a, uint32_t b, float amount);
TRGB Color_MergeRGB(TRGB a, TRGB b, float amount);

// The smallest power of two not below x; 0 for x = 0 and for x above 2^31.
uint32_t NextPowerOfTwo(uint32_t x);
// The index of the highest set bit of x (x above 0; 0 gives 0).
int FastLog2(uint32_t x);
bool IsBigEndian();
