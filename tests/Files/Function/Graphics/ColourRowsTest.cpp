// The drawing state and colour rows: packing, channels, HSV, merging, the draw colour and alpha,
// the alpha test before graphics start-up, the switches, and the readers' errors.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Room.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace
{
class ColourRows : public ::testing::Test
{
protected:
    // The tests change Draw_Color and Draw_Alpha both through the rows and by direct assignment,
    // and these are variables the whole program shares, so every test here holds an override on
    // each.
    ScopedOverride<int32_t> m_colour{Draw_Color};
    ScopedOverride<int32_t> m_alpha{Draw_Alpha};
};
} // namespace

TEST_F(ColourRows, ComputedColours)
{
    struct Case
    {
        const char* row;
        std::vector<double> args;
        double expected;
    };
    // Packing is red + green × 256 + blue × 65536 in 32 bits, with no clamping of a channel. For
    // blue 40000 that is 2621440000, less 4294967296 gives -1673527296. A merge weighs the second
    // colour by the amount, channel by channel: 0xFF9900 to black at 0.7 leaves blue 76.5 and
    // green 45.9, stored as 76 and 46. Both ties in the table, 76.5 and 127.5, land on the even
    // neighbour.
    const Case cases[] = {
        {"make_colour_rgb", {255, 255, 255}, 16777215},
        {"make_colour_rgb", {300, 0, 0}, 300}, // the excess runs into green
        {"make_colour_rgb", {-1, 0, 0}, -1},
        {"make_color", {0, 0, 40000}, -1673527296}, // 40000 << 16 wraps modulo 2^32
        {"make_colour_rgb", {0, 0, 32768}, INT32_MIN},
        {"colour_get_red", {16777215}, 255},
        {"color_get_green", {0x00FF00}, 255},
        {"colour_get_blue", {255}, 0},
        {"colour_get_blue", {0xAB0000}, 0xAB},
        {"merge_colour", {0, 16777215, 0.5}, 8421504}, // 127.5 rounds to 128
        {"merge_color", {0xFF9900, 0, 0.7}, 4992512},  // 0x4C2E00: single precision
        {"merge_colour", {16777215, 65535, 0.8}, 3407871},
        {"colour_get_saturation", {0x808080}, 0},
        {"color_get_value", {0x808080}, 128},
        {"make_colour_hsv", {0, 0, 255}, 16777215}, // grey when saturation is 0
        {"make_color_hsv", {0, 255, 255}, 255},     // pure red
        {"make_colour_hsv", {85, 300, 255}, 65280}, // saturation clamped: pure green
    };
    for (const Case& c : cases)
    {
        std::vector<TestValue> args;
        for (double a : c.args)
            args.push_back(Real(a));
        // The comparison has no tolerance, so an expected value must be the exact result.
        EXPECT_EQ(Num(c.row, args), c.expected) << c.row << " " << c.args[0];
    }
    // Hue in single precision: 120 degrees scale to 85.0000076, not 85.
    const double hue = Num("colour_get_hue", {Real(65280)});
    // 85.0000076 is the next single-precision value above 85, so a hue computed in double
    // precision throughout would fail here.
    EXPECT_EQ(float(hue), 85.0000076f);
    EXPECT_NE(hue, 85.0);

    // The compiled-code forms agree.
    EXPECT_EQ(QXKSC_make_color_rgb(300, 0, 0), 300);
    EXPECT_EQ(QXKSC_make_color_rgb(-1, 0, 0), -1);
    EXPECT_EQ(QXKSC_make_color_rgb(0, 0, 40000), -1673527296);
    EXPECT_EQ(QXKSC_color_get_red(16777215), 255);
    EXPECT_EQ(QXKSC_color_get_green(0x12345678LL), 0x56);
    // Bits above the low 24 do not reach the channel: the argument is wider than 32 bits, and only
    // bits 16 to 23 count.
    EXPECT_EQ(QXKSC_color_get_blue(0x1FFAB0000LL), 0xAB);
}

TEST_F(ColourRows, DrawColourAndAlpha)
{
    struct Case
    {
        double alpha;
        int32_t stored;
    };
    // Alpha is clamped to 0 .. 1, scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and
    // stores 127.
    for (const Case c : {Case{1.5, 255}, Case{-2, 0}, Case{0.5, 127}, Case{1, 255}})
    {
        Do("draw_set_alpha", {Real(c.alpha)});
        EXPECT_EQ(Draw_Alpha, c.stored) << c.alpha;
        // Reading back does not return the number set: 0.5 comes back as 127 / 255, about 0.498.
        // The division is in single precision, so the expected value must be too.
        EXPECT_EQ(Num("draw_get_alpha"), double(float(c.stored) / 255.0f)) << c.alpha;
    }
    // The colour keeps the alpha; the getter shows only the low 24 bits.
    Do("draw_set_alpha", {Real(0.5)});
    Do("draw_set_colour", {Real(255)});
    EXPECT_EQ(Draw_Alpha, 127);
    EXPECT_EQ(Num("draw_get_colour"), 255);
    // With the top byte set the stored value is negative, which an unmasked getter would return.
    Draw_Color = int32_t(0xFF123456u);
    EXPECT_EQ(Num("draw_get_color"), 0x123456);
}

TEST_F(ColourRows, SwitchesAndTheAlphaTestBeforeStartUp)
{
    ScopedOverride<bool> graphics(g_GraphicsInitialised, false);
    // Each switch starts opposite to its first expected value, so a row that did nothing would
    // fail.
    ScopedOverride<bool> automatic(Draw_Automatic, true);
    ScopedOverride<bool> marks(g_MarkVerts, false);
    Do("draw_set_alpha_test", {Real(1)});
    EXPECT_EQ(Num("draw_get_alpha_test"), 0);
    Do("draw_enable_drawevent", {Real(0)});
    EXPECT_FALSE(Draw_Automatic);
    // 0.6 counts as on, whereas truncation to an integer would make it 0.
    Do("draw_enable_drawevent", {Real(0.6)});
    EXPECT_TRUE(Draw_Automatic);
    Do("shader_enable_corner_id", {Real(1)});
    EXPECT_TRUE(g_MarkVerts);
}

TEST_F(ColourRows, WrongKindsAndMissingArgumentsRaiseTheReadersTexts)
{
    EXPECT_EQ(ErrorOfRow("draw_set_colour", {Str("red")}),
              "draw_set_colour argument 1 incorrect type (string) expecting a Number (QXGI32)");
    // Arguments are numbered from 1, and a missing one is reported as undefined.
    EXPECT_EQ(ErrorOfRow("make_colour_rgb", {Real(1), Real(2)}),
              "make_colour_rgb argument 3 incorrect type (undefined) expecting a Number (QXGI32)");
    EXPECT_EQ(ErrorOfRow("merge_colour", {Real(0), Real(0), Str("x")}),
              "merge_colour argument 3 incorrect type (string) expecting a Number (QXGF)");
    // Only the presence of an error is checked here, not its text.
    EXPECT_NE(ErrorOfRow("string_width", {ArrayOf({Real(1)})}), "");
}
