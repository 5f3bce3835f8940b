// Splitting text into lines, wrapping and measuring, with a font whose letters advance by 10
// pixels and which has no space glyph (spaces measure 0).
#include "FontTestSupport.h"
#include "support/MalformedUtf8.h"

namespace
{
class TextLayoutTest : public FontFileTest
{
protected:
    void SetUp() override
    {
        FontFileTest::SetUp();
        LoadFonts({TenPixelFont()});
        GR_Text_Set_Font(0);
        SetFont();
    }

    // The lines of `text` split with `wrap`, as UTF-8.
    std::vector<std::string> Lines(const char* text, int32_t wrap)
    {
        TStringList lines;
        Split_TextBlock(text, wrap, lines);
        std::vector<std::string> out;
        for (int32_t i = 0; i < lines.Count(); ++i)
        {
            std::string line;
            for (const uint32_t* code = lines.Line(i); *code; ++code)
                line += *code < 0x80 ? char(*code) : '?';
            out.push_back(line);
        }
        return out;
    }
};

using L = std::vector<std::string>;
} // namespace

TEST_F(TextLayoutTest, BreaksAndWrapsSplitAsListed)
{
    struct Case
    {
        const char* text;
        int32_t wrap;
        L lines;
    };
    const Case cases[] = {
        {"pq\r\nrs", -1, {"pq", "rs"}},
        {"pq\n\rrs", -1, {"pq", "rs"}},
        {"pq\n\nrs", -1, {"pq", "", "rs"}},
        {"\r\np", -1, {"", "p"}},
        {"p\r\n\nq", -1, {"p", "q"}},
        {"p\r\n\r\nq", -1, {"p", "", "q"}},
        {"p\n", -1, {"p"}},
        {"", -1, {}},
        {"hello world foo", 60, {"hello", "world", "foo"}},
        {"abcdefghij xyz", 30, {"abcdefghij", "xyz"}},
        {"a b  c d", 25, {"a b", " c d"}},
        {"  lead", 1000, {"  lead"}},
        // The spaces that begin a line are never a place to cut, one or several: cutting there
        // would give an empty line and overflow on the next all the same.
        {" abcdefghij", 50, {" abcdefghij"}},
        {"  abcdefghij", 50, {"  abcdefghij"}},
        {"   abc defghij", 50, {"   abc", "defghij"}},
        {"ab\ncd ef", 25, {"ab", "cd", "ef"}},
        {"abc", 30, {"abc"}},
        {"abcd", 35, {"abcd"}}, // a word is never broken
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" wrap " << c.wrap);
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines);
    }
}

// Nothing fits: the line is printed with the width and the running call stack, the split stops
// and keeps the lines already cut.
TEST_F(TextLayoutTest, ALineThatCannotFitStopsTheSplit)
{
    EXPECT_EQ(Lines("ab", 0), L{});
    EXPECT_EQ(release.text, "string \"ab\" with width 0 - unable to fit\ncallstack - \n");
    release.text.clear();
    EXPECT_EQ(Lines("ab\nwxyz", 25), (L{"ab", "wxyz"}));
    EXPECT_EQ(Lines("a\nb", 5), L{});
    EXPECT_NE(release.text.find("with width 5 - unable to fit"), std::string::npos);
}

// Bad UTF-8 decodes to the characters the lead-byte rule reads and never reads past the
// terminator (asan).
TEST_F(TextLayoutTest, MalformedTextSplitsIntoTheCharactersItHolds)
{
    for (const MalformedText& text : MalformedTexts())
    {
        SCOPED_TRACE(text.what);
        const std::string bytes(text.bytes);
        TStringList lines;
        Split_TextBlock(bytes.c_str(), 25, lines);
        ASSERT_EQ(lines.Count(), 1);
        std::vector<unsigned> codes;
        for (const uint32_t* code = lines.Line(0); *code; ++code)
            codes.push_back(*code);
        EXPECT_EQ(codes, text.characters);
        EXPECT_EQ(GR_Text_Width(bytes.c_str(), -1, -1), GR_Text_Width(bytes.c_str(), -1, -1));
    }
}

TEST_F(TextLayoutTest, WidthIsTheWidestLineAndHeightCountsSeparations)
{
    EXPECT_EQ(GR_Text_Width("ab\nabcd\nc", 99, -1), 40);
    EXPECT_EQ(GR_Text_Width("", -1, -1), 0);
    EXPECT_EQ(GR_Text_Height("", 20, -1), 0);
    EXPECT_EQ(GR_Text_Height("one", 99, -1), 12);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", 20, -1), 12 + 40);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", -1, -1), 36);
    EXPECT_EQ(GR_Text_Height("hello world foo", 15, 60), 12 + 30);
}

// Width truncates after every glyph; height truncates line height × y scale; codes with no
// glyph add nothing.
TEST_F(TextLayoutTest, MeasuringTruncatesPerGlyph)
{
    PackFont font = TenPixelFont("fnt_scaled");
    font.glyphs = {Glyph('a', 0, 0, 4, 7, 5), Glyph('b', 0, 0, 4, 7, 6)};
    font.xScale = 1.5f;
    font.yScale = 1.5f;
    LoadFonts({font});
    CFontVT* scaled = Font_Data(0);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->TextWidth(U32(U"ab").data()), 16);
    EXPECT_EQ(scaled->TextWidth(U32(U"a\u2603b").data()), 16);
    EXPECT_EQ(scaled->TextHeight(nullptr), 10);
    // A code above 0xFFFF never matches a 16-bit glyph code.
    EXPECT_EQ(scaled->GetGlyph(0x10061), nullptr);
}

// The replacement glyph stands in for codes the font lacks.
TEST_F(TextLayoutTest, MissingCodesUseTheReplacementGlyphWhenThereIsOne)
{
    PackFont font = TenPixelFont("fnt_repl");
    font.glyphs = {Glyph('a', 0, 0, 4, 7, 5), Glyph(0x25AF, 0, 0, 4, 7, 9)};
    LoadFonts({font});
    EXPECT_EQ(Font_Data(0)->TextWidth(U32(U"a?a").data()), 19);
}

// In the older data layout '#' is a line break and "\#" a '#', on a private copy.
TEST_F(TextLayoutTest, HashBreaksInTheOlderLayoutLeaveTheTextAlone)
{
    g_isTarn = false;
    char text[] = "a#b\\#c";
    EXPECT_EQ(Lines(text, -1), (L{"a", "b#c"}));
    EXPECT_EQ(Lines(text, -1), (L{"a", "b#c"}));
    EXPECT_STREQ(text, "a#b\\#c");
    g_isTarn = true;
    EXPECT_EQ(Lines(text, -1), L{"a#b\\#c"});
}

TEST_F(TextLayoutTest, FontAndAlignmentState)
{
    EXPECT_EQ(GR_Text_Get_Font(), 0);
    GR_Text_Set_Font(7);
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    EXPECT_NE(Graphics_Text::deffont, nullptr);
    EXPECT_EQ(GR_Text_Set_HAlign(3), 0);
    EXPECT_EQ(GR_Text_Set_HAlign(2), 2);
    EXPECT_EQ(GR_Text_Set_VAlign(-1), 0);
    EXPECT_EQ(GR_Text_Set_VAlign(1), 1);
    Draw_Alpha = 12;
    GR_Text_ResetToDefault();
    EXPECT_EQ(GR_Text_Get_HAlign(), 0);
    EXPECT_EQ(GR_Text_Get_VAlign(), 0);
    EXPECT_EQ(Draw_Alpha, 255);
}
