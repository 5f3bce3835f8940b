// The text rows and compiled-code text entries with a packed bitmap font whose glyphs are solid
// 6 × 12 blocks advancing by 8 (line height 12), drawn on the EGL context and read back: value
// conversion, alignment and font state, measures, '#' in both data layouts, the corner colours
// of every colour form, and each entry.
#include <epoxy/gl.h>

#include "Files/Font/FontTestSupport.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Option/Option_Main.h"
#include "support/GLContext.h"
#include "support/RowCall.h"

namespace
{
// The box of pixels whose alpha passes half in the region (empty when there is none).
struct Ink
{
    // The start values are inverted so the first pixel found sets all four sides through min and
    // max. A box nobody touched stays equal to `Ink{}`, which is how the tests state that nothing
    // was drawn.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN; // inclusive
    bool operator==(const Ink&) const = default;
};

// Lets a failed comparison print the box's sides instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Ink& ink)
{
    return out << "{" << ink.left << ", " << ink.top << ", " << ink.right << ", " << ink.bottom << "}";
}

// Flushes the batch first, since queued text is not yet in the pixels read back. Adding x and y to
// the column and row puts the box in window coordinates, so boxes from different regions compare
// directly. An alpha of exactly 0x80 does not count as ink.
Ink InkIn(int32_t x, int32_t y, int32_t w, int32_t h)
{
    Graphics::Flush();
    const std::vector<uint32_t> pixels = GLContext_Read(x, y, w, h);
    Ink ink;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            if ((pixels[size_t(row) * w + column] >> 24) > 0x80)
            {
                ink.left = std::min(ink.left, x + column);
                ink.right = std::max(ink.right, x + column);
                ink.top = std::min(ink.top, y + row);
                ink.bottom = std::max(ink.bottom, y + row);
            }
    return ink;
}

Ink DrawnInk()
{
    // Ink outside these 120 × 80 pixels goes unseen, so expected boxes must fit inside; the lowest
    // one here ends at row 73.
    return InkIn(0, 0, 120, 80);
}

void ClearScreen()
{
    // Text still queued is drawn before the clear; flushed later, it would land on the fresh
    // screen and count as the next draw's ink.
    Graphics::Flush();
    // The clear alpha must be 0, because ink is told from background by alpha alone.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// All glyphs share the one block in the image, so ink shows how many characters were drawn and
// where, not which. A line of n characters at x covers x to x + 8(n - 1) + 5: "ab" at 10 ends at
// 23.
PackFont BlockFont()
{
    PackFont font;
    font.name = "fnt_block";
    font.displayName = "Block";
    for (const char code : std::string("0123456789.ab#\\"))
        font.glyphs.push_back(Glyph(uint16_t(code), 2, 2, 6, 12, 8));
    // The string above is not in code order ('#' and '.' come after the digits), so the glyphs are
    // sorted to ascend by code.
    std::sort(font.glyphs.begin(), font.glyphs.end(),
              [](const PackGlyph& a, const PackGlyph& b) { return a.code < b.code; });
    font.image = InkImage(12, 16, {{2, 2, 6, 12}});
    return font;
}

class TextRows : public FontFileTest
{
protected:
    void SetUp() override
    {
        FontFileTest::SetUp();
        std::string error;
        // A fatal failure here ends SetUp, and the test body is then skipped.
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        Draw_Color = 0xFFFFFF;
        Draw_Alpha = 255;
        LoadFonts({BlockFont()});
        Do("draw_set_font", {Real(0)});
        ClearScreen();
    }
    void TearDown() override
    {
        // Alignment and font are global state that tests change, so they are reset before the next
        // test can inherit them.
        GR_Text_ResetToDefault();
        FontFileTest::TearDown();
    }

    // The ink a row draws on a cleared screen.
    Ink RowInk(const char* row, const std::vector<TestValue>& args)
    {
        ClearScreen();
        EXPECT_EQ(CallRow(row, args).error, "") << row;
        return DrawnInk();
    }
};

using V = std::vector<TestValue>;
} // namespace

TEST_F(TextRows, TextsAreConvertedAndDrawn)
{
    struct Case
    {
        const char* row;
        V args;
        Ink ink;
    };
    // Boxes follow from the 6 × 12 block. With separation 20 the second line starts at 30 and ends
    // at 41; with a vertical scale of 2 the separation doubles too, so it starts at 50 and ends at
    // 73.
    const Case cases[] = {
        {"draw_text", {Real(10), Real(10), Real(3)}, {10, 10, 15, 21}},
        {"draw_text", {Real(10), Real(10), Real(2.5)}, {10, 10, 39, 21}}, // "2.50"
        {"draw_text", {Real(10), Real(10), Str("ab")}, {10, 10, 23, 21}},
        {"draw_text", {Real(10), Real(10), Str("")}, {}},
        {"draw_text_ext", {Real(10), Real(10), Str("a\nb"), Real(20), Real(-1)}, {10, 10, 15, 41}},
        {"draw_text_transformed",
         {Real(10), Real(10), Str("a"), Real(2), Real(2), Real(0)},
         {10, 10, 21, 33}},
        {"draw_text_ext_transformed",
         {Real(10), Real(10), Str("a\nb"), Real(20), Real(-1), Real(1), Real(2), Real(0)},
         {10, 10, 15, 73}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowInk(c.row, c.args), c.ink) << c.row << " " << c.args[2].v.val;
    // The text is converted before x is read: a bad x raises after it.
    EXPECT_EQ(ErrorOfRow("draw_text", {Str("x"), Real(0), Str("a")}),
              "draw_text argument 1 incorrect type (string) expecting a Number (QXGF)");
}

TEST_F(TextRows, FontAlignmentAndMeasures)
{
    Do("draw_set_halign", {Real(2)});
    // Out of range, so it falls back to 0; the 2 set before it shows that 0 is a reset and not a
    // value left alone.
    Do("draw_set_halign", {Real(5)});
    EXPECT_EQ(Num("draw_get_halign"), 0);
    Do("draw_set_valign", {Real(1)});
    EXPECT_EQ(Num("draw_get_valign"), 1);
    Do("draw_set_valign", {Real(-1)});
    EXPECT_EQ(Num("draw_get_valign"), 0);
    EXPECT_EQ(Num("draw_get_font"), 0);

    EXPECT_EQ(Num("string_width", {Real(3)}), 8);
    // Measures count advances, not ink: the widest line has three characters, giving 24, though
    // its ink is only 22 wide.
    EXPECT_EQ(Num("string_width", {Str("ab\naaa")}), 24);
    EXPECT_EQ(Num("string_height", {Str("a\nb")}), 24);
    // The separation applies between lines and the last line adds its own height: 20 + 12 = 32.
    EXPECT_EQ(Num("string_height_ext", {Str("a\nb"), Real(20), Real(-1)}), 32);
    // At a width limit of 20 the text wraps at the space, leaving lines of two characters, 16
    // wide.
    EXPECT_EQ(Num("string_width_ext", {Str("aa aa"), Real(20), Real(20)}), 16);
    EXPECT_EQ(Num("string_height", {Str("")}), 0);
    EXPECT_EQ(Num("string_width", {Str("")}), 0);

    Do("draw_set_font", {Real(99)});
    EXPECT_EQ(Num("draw_get_font"), -1);
}

// The older layout breaks lines at '#' and draws "\#" as '#'; the newer draws both as they are.
TEST_F(TextRows, HashInBothLayouts)
{
    g_isTarn = false;
    // The second line starts at 22, one line height down, and ends at 33.
    EXPECT_EQ(RowInk("draw_text", {Real(10), Real(10), Str("a#b")}), (Ink{10, 10, 15, 33}));
    EXPECT_EQ(RowInk("draw_text", {Real(10), Real(10), Str("a\\#b")}), (Ink{10, 10, 31, 21}));
    g_isTarn = true;
    EXPECT_EQ(RowInk("draw_text", {Real(10), Real(10), Str("a#b")}), (Ink{10, 10, 31, 21}));
    // Four characters are drawn, backslash included, so the ink ends at 10 + 24 + 5 = 39.
    EXPECT_EQ(RowInk("draw_text", {Real(10), Real(10), Str("a\\#b")}), (Ink{10, 10, 39, 21}));
}

// Every colour row and entry shades each line's bottom-left corner with colour4.
TEST_F(TextRows, ColourFormsShadeTheBottomLeftWithColourFour)
{
    // Colours hold red in the low byte and blue in the third.
    const double red = 0x0000FF, blue = 0xFF0000;
    const V corners = {Real(red), Real(red), Real(red), Real(blue), Real(1)};
    // Takes the head by value, so the shared argument lists stay unchanged while the four colours
    // and the alpha are appended.
    auto with = [&](V head)
    {
        head.insert(head.end(), corners.begin(), corners.end());
        return head;
    };
    const V at = {Real(10), Real(10), Str("a\nb")};
    const V scale = {Real(1), Real(1), Real(0)};
    // The -1 separation falls back to the line height of 12, which keeps the second line at 22 for
    // every form.
    const V sep = {Real(-1), Real(-1)};
    auto join = [](std::initializer_list<V> parts)
    {
        V out;
        for (const V& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> draws = {
        {"draw_text_colour", [&] { Do("draw_text_colour", with(at)); }},
        {"draw_text_transformed_colour",
         [&] {
             Do("draw_text_transformed_colour", with(join({at, scale})));
         }},
        {"draw_text_ext_colour",
         [&] {
             Do("draw_text_ext_colour", with(join({at, sep})));
         }},
        {"draw_text_ext_transformed_colour",
         [&] {
             Do("draw_text_ext_transformed_colour", with(join({at, sep, scale})));
         }},
        {"entry color", [] { QXKSC_draw_text_color(10, 10, "a\nb", 0xFF, 0xFF, 0xFF, 0xFF0000, 1); }},
        {"entry transformed color",
         [] { QXKSC_draw_text_transformed_color(10, 10, "a\nb", 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF0000, 1); }},
        {"entry ext color",
         [] { QXKSC_draw_text_ext_color(10, 10, "a\nb", -1, -1, 0xFF, 0xFF, 0xFF, 0xFF0000, 1); }},
        {"entry ext transformed color",
         [] {
             QXKSC_draw_text_ext_transformed_color(10, 10, "a\nb", -1, -1, 1, 1, 0, 0xFF, 0xFF, 0xFF,
                                                   0xFF0000, 1);
         }},
    };
    for (const auto& [what, draw] : draws)
    {
        ClearScreen();
        draw();
        Graphics::Flush();
        // Checking both lines shows that the shading restarts on each one: the second line's
        // top-left must be red again.
        for (const int32_t top : {10, 22})
        {
            // The line's own ink, then its corners: blue (colour4) leads at the bottom-left, red at
            // the top-left.
            const Ink ink = InkIn(0, top + 1, 60, 10); // inner rows: a transformed line may spill one
            // Stops before an empty box's extreme coordinates are used to read pixels.
            ASSERT_NE(ink, Ink{}) << what << " line " << top;
            // The samples lie one row inside the line's true corners, where the colours are
            // already blended, so channels are compared rather than matched exactly.
            const uint32_t topLeft = GLContext_Pixel(ink.left, ink.top);
            const uint32_t bottomLeft = GLContext_Pixel(ink.left, ink.bottom);
            EXPECT_GT(topLeft & 0xFF, (topLeft >> 16) & 0xFF) << what << " line " << top;
            EXPECT_GE((bottomLeft >> 16) & 0xFF, 0x80u) << what << " line " << top;
            EXPECT_GT((bottomLeft >> 16) & 0xFF, bottomLeft & 0xFF) << what << " line " << top;
        }
    }
}

TEST_F(TextRows, TheOtherEntries)
{
    QXKSC_draw_text(10, 10, "ab");
    EXPECT_EQ(DrawnInk(), (Ink{10, 10, 23, 21}));
    ClearScreen();
    QXKSC_draw_text(10, 10, nullptr);
    QXKSC_draw_text_transformed(10, 10, nullptr, 1, 1, 0);
    QXKSC_draw_text_color(10, 10, nullptr, 0, 0, 0, 0, 1);
    // One check covers all three null texts, since any ink from them would still be on the screen.
    EXPECT_EQ(DrawnInk(), Ink{});
    QXKSC_draw_text_transformed(10, 10, "a", 2, 2, 0);
    EXPECT_EQ(DrawnInk(), (Ink{10, 10, 21, 33}));

    // Alignment changes come after the drawing checks, as they would shift the expected boxes.
    // Reading back through the rows shows that entries and rows share one state.
    QXKSC_draw_set_halign(1);
    EXPECT_EQ(Num("draw_get_halign"), 1);
    QXKSC_draw_set_valign(7);
    EXPECT_EQ(Num("draw_get_valign"), 0);
    QXKSC_draw_set_font(99);
    EXPECT_EQ(Num("draw_get_font"), -1);
}
