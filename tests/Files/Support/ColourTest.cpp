// Colour conversions, blending and the integer helpers.
#include "Files/Support/Colour.h"

#include <gtest/gtest.h>

namespace
{
TEST(Colour, WordAndTripleConversions)
{
    EXPECT_EQ(Color_RGB(255, 128, 0), 0xFF8000u);
    EXPECT_EQ(Color_RGBToColor(Color_RGB(255, 128, 0)), 0x0080FFu);
    EXPECT_EQ(Color_ColorToRGB(0x0080FF), 0xFF8000u);
    EXPECT_EQ(Color_ColorToRGB(0xAA123456) & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(Color_RGBToColor(0xAA563412), 0x123456u); // the top byte is dropped
    // Green is cut to 16 bits and blue to 8; red is not masked.
    EXPECT_EQ(Color_RGB(0x101, 0x1FF, 0x1FF), 0x101FFFFu);
}

TEST(Colour, HsvToColour)
{
    struct Case
    {
        float h, s, v;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 255, 255, 0x0000FF},     // red
        {85, 255, 255, 0x00FF00},    // green
        {170, 255, 255, 0xFF0000},   // blue
        {255, 255, 255, 0x0000FF},   // a full turn is red again
        {42.5f, 255, 255, 0x00FFFF}, // yellow
        {0, 0, 128, 0x808080},       // grey
        {123, 0, 0, 0x000000},       {0, 255, 128, 0x000080},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color_HSVToColor(Color_HSV(c.h, c.s, c.v)), c.colour) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(Color_HSVToRGB(Color_HSV(0, 255, 255)), 0xFF0000u);
}

TEST(Colour, HsvComponentsAreClamped)
{
    const THSV hsv = Color_HSV(-5.0f, 300.0f, 255.5f);
    EXPECT_EQ(hsv.h, 0.0f);
    EXPECT_EQ(hsv.s, 255.0f);
    EXPECT_EQ(hsv.v, 255.0f);
    // Out-of-range triples built by hand still give some colour, never a bad conversion.
    (void)Color_HSVToColor(THSV{1e30f, 255, 255});
    (void)Color_HSVToColor(THSV{-1e30f, 1e30f, 1e30f});
}

TEST(Colour, ColourToHsv)
{
    struct Case
    {
        uint32_t colour;
        float h, s, v;
    };
    const Case cases[] = {
        {0xFF0000, 170, 255, 255}, // blue
        {0x808080, 0, 0, 128},
        {0x0000FF, 0, 255, 255},      // red
        {0x00FF00, 85, 255, 255},     // green
        {0xFF00FF, 212.5f, 255, 255}, // magenta: the tie goes to red, -60 degrees turns to 300
        {0x000000, 0, 0, 0},
        {0xFFFFFF, 0, 0, 255},
        {0x7F00FF, 233.833f, 255, 255}, // red largest, blue half: 330.1 degrees
    };
    for (const Case& c : cases)
    {
        const THSV hsv = Color_ColorToHSV(c.colour);
        EXPECT_NEAR(hsv.h, c.h, 0.01f) << std::hex << c.colour;
        EXPECT_NEAR(hsv.s, c.s, 0.01f) << std::hex << c.colour;
        EXPECT_NEAR(hsv.v, c.v, 0.01f) << std::hex << c.colour;
    }
    // Round trip through the 0-255 scale.
    EXPECT_EQ(Color_HSVToColor(Color_ColorToHSV(0x3366CC)), 0x3366CCu);
}

TEST(Colour, Merge)
{
    struct Case
    {
        uint32_t a, b;
        float amount;
        uint32_t merged;
    };
    const Case cases[] = {
        {0x000000, 0xFFFFFF, 0.5, 0x808080}, // 127.5 rounds to 128 (even)
        {0x000000, 0x030303, 0.5, 0x020202}, // 1.5 rounds to 2
        {0x000000, 0x050505, 0.5, 0x020202}, // 2.5 rounds to 2 (ties to even)
        {0x123456, 0xABCDEF, 0.0, 0x123456},
        {0x123456, 0xABCDEF, 1.0, 0xABCDEF},
        {0xFF000000, 0xFF000000, 0.5, 0x000000}, // top byte ignored
        {0x000000, 0x000010, 2.0, 0x000020},     // not clamped
        {0x000000, 0x000080, 2.0, 0x000000},     // 256 kept to 8 bits
        {0x000010, 0x000000, 2.0, 0x0000F0},     // -16 kept to 8 bits
        // Single precision: red 255 × 0.3f is the float tie 76.5 (76), green 45.9 (46).
        {0xFF9900, 0x000000, 0.7f, 0x4C2E00},
        {0xFFFFFF, 0x00FFFF, 0.8f, 0x33FFFF},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Color_Merge(c.a, c.b, c.amount), c.merged)
            << std::hex << c.a << " " << c.b << " " << c.amount;
        EXPECT_EQ(Color_MergeRGB(c.a, c.b, c.amount), c.merged);
    }
}

TEST(Colour, IntegerHelpers)
{
    struct Case
    {
        uint32_t x, next;
    };
    const Case cases[] = {{0, 0},           {1, 1},          {2, 2},    {3, 4},
                          {5, 8},           {64, 64},        {65, 128}, {0x80000000u, 0x80000000u},
                          {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.x), c.next) << c.x;

    for (int bit = 0; bit < 32; ++bit)
    {
        const uint32_t power = 1u << bit;
        EXPECT_EQ(FastLog2(power), bit);
        EXPECT_EQ(FastLog2(power | (power - 1)), bit);
        EXPECT_EQ(FastLog2(power | 1), bit);
    }
    EXPECT_FALSE(IsBigEndian());
}
} // namespace
