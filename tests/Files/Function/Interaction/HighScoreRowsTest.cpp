// The high-score rows over the ten-entry table: clearing, insertion order (equal scores below,
// nothing for a score no entry is beaten by), places outside the table, the display settings each
// row reads and the arguments it leaves alone; and the table drawn on the EGL context with a font
// of short blocks, so each row's ink stands apart.
#include <epoxy/gl.h>

#include <climits>
#include <string>
#include <vector>

#include "Files/Font/FontTestSupport.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/GLContext.h"
#include "Files/Function/Interaction/DialogRowsWorld.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace highscore_rows
{
using V = std::vector<TestValue>;

class HighScoreRows : public ::testing::Test
{
protected:
    void SetUp() override { INITIALIZE_Score(); }
    void TearDown() override
    {
        Do("highscore_set_strings", {Str(""), Str("<nobody>"), Str("")});
        Do("highscore_set_font", {Str("Times New Roman"), Real(12), Real(0)});
        HighScore_Background = -1;
        HighScore_BackColor = 0xF0FBFF;
        HighScore_Color1 = 255;
        HighScore_Color2 = 0;
        HighScore_Border = 1;
        Score = 0;
        INITIALIZE_Score();
        g_HighScore_Changed = false;
    }

    // "name score" of places 1 to 10 as the two reading rows give them.
    static std::vector<std::string> Table()
    {
        std::vector<std::string> rows;
        for (int place = 1; place <= 10; ++place)
            rows.push_back(RowText("highscore_name", {Real(place)}) + " " +
                           std::to_string(int(Num("highscore_value", {Real(place)}))));
        return rows;
    }
};

TEST_F(HighScoreRows, ClearingAddingAndReading)
{
    Do("highscore_set_strings", {Real(1), Str("none"), Real(2)}); // only the second is read
    Do("highscore_clear");
    EXPECT_EQ(Table(), std::vector<std::string>(10, "none 0"));

    // A score of 0 beats nothing in a cleared table.
    Do("highscore_add", {Str("zero"), Real(0)});
    EXPECT_EQ(Table(), std::vector<std::string>(10, "none 0"));
    EXPECT_FALSE(g_HighScore_Changed);

    // Equal scores go below the earlier one.
    Do("highscore_add", {Str("first"), Real(50)});
    Do("highscore_add", {Str("top"), Real(70)});
    Do("highscore_add", {Str("second"), Real(50)});
    Score = 60;
    Do("highscore_add_current");
    std::vector<std::string> expected = {"top 70", "DEFAULT 60", "first 50", "second 50"};
    expected.resize(10, "none 0");
    EXPECT_EQ(Table(), expected);
    EXPECT_TRUE(g_HighScore_Changed);

    // Places outside 1-10 and a nameless entry read 0 and "".
    HighScore::SetAll(5, nullptr, 3);
    MemoryManager::Free(g_hiScores[4].name);
    g_hiScores[4].name = nullptr;
    for (const double place : {0.0, 11.0, -1.0, double(INT_MAX)})
    {
        EXPECT_EQ(Num("highscore_value", {Real(place)}), 0) << place;
        EXPECT_EQ(RowText("highscore_name", {Real(place)}), "") << place;
    }
    EXPECT_EQ(RowText("highscore_name", {Real(5)}), "");
    EXPECT_EQ(Num("highscore_value", {Real(5)}), 3);
}

TEST_F(HighScoreRows, DisplaySettingsReadOnlyTheirArguments)
{
    Do("highscore_set_colors", {Real(1), Real(2), Real(3)});
    Do("highscore_set_background", {Real(4)});
    Do("highscore_set_border", {Real(0)});
    EXPECT_EQ(HighScore_BackColor, 1);
    EXPECT_EQ(HighScore_Color1, 2);
    EXPECT_EQ(HighScore_Color2, 3);
    EXPECT_EQ(HighScore_Background, 4);
    EXPECT_EQ(HighScore_Border, 0);

    // The style is never read, so any kind passes.
    Do("highscore_set_font", {Str("Mono"), Real(9), ArrayOf({Real(1)})});
    EXPECT_STREQ(HighScore_Fontname->get(), "Mono");
    EXPECT_EQ(HighScore_Fontsize, 9);

    // Arguments 2 to 7 are stored before argument 1 is read: a bad number still leaves the look.
    const RowCalled ext =
        CallRow("highscore_show_ext", {Str("x"), Real(7), Real(1), Real(8), Real(9), Str("Serif"), Real(14)});
    EXPECT_NE(ext.error.find("highscore_show_ext argument 1"), std::string::npos) << ext.error;
    EXPECT_EQ(HighScore_Background, 7);
    EXPECT_EQ(HighScore_Border, 1);
    EXPECT_EQ(HighScore_Color1, 8);
    EXPECT_EQ(HighScore_Color2, 9);
    EXPECT_STREQ(HighScore_Fontname->get(), "Serif");
    EXPECT_EQ(HighScore_Fontsize, 14);
    EXPECT_TRUE(IsUndefined(CallRow("highscore_show", {Real(3)})));
}

TEST_F(HighScoreRows, EveryRowWithoutArgumentsRaisesOrDoesItsWork)
{
    // Missing arguments read as undefined: the typed readers raise, nothing reads past the call.
    for (const InteractionRow* row : InteractionRowsFromTo("highscore_show", "draw_highscore"))
    {
        const RowCalled called = CallRow(row->name);
        if (row->argc == 0 || std::string(row->name) == "highscore_set_border")
            EXPECT_EQ(called.error, "") << row->name;
        else
            EXPECT_NE(called.error.find("incorrect type (undefined)"), std::string::npos)
                << row->name << ": " << called.error;
    }
}

// Glyphs 6 wide and 4 tall advancing by 8, so rows 9 pixels apart leave gaps between them.
PackFont ShortBlockFont()
{
    PackFont font;
    font.name = "fnt_short";
    for (const char code : std::string("0123456789ab"))
        font.glyphs.push_back(Glyph(uint16_t(code), 2, 2, 6, 4, 8));
    font.image = InkImage(12, 8, {{2, 2, 6, 4}});
    return font;
}

class HighScoreDrawing : public FontFileTest
{
protected:
    void SetUp() override
    {
        FontFileTest::SetUp();
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        Draw_Color = 0xFFFFFF;
        Draw_Alpha = 255;
        LoadFonts({ShortBlockFont()});
        Do("draw_set_font", {Real(0)});
        Graphics::Flush();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        Do("highscore_set_strings", {Str(""), Str("a"), Str("")});
        Do("highscore_clear");
        Do("highscore_add", {Str("ab"), Real(70)});
        Do("highscore_add", {Str("b"), Real(5)});
    }
    void TearDown() override
    {
        Do("highscore_set_strings", {Str(""), Str("<nobody>"), Str("")});
        INITIALIZE_Score();
        g_HighScore_Changed = false;
        GR_Text_ResetToDefault();
        FontFileTest::TearDown();
    }

    // The rows of the column x where ink starts after a gap, top to bottom.
    static std::vector<int32_t> RowStarts(int32_t x)
    {
        const std::vector<uint32_t> column = GLContext_Read(x, 0, 1, 200);
        std::vector<int32_t> starts;
        for (int32_t y = 0; y < 200; ++y)
            if ((column[size_t(y)] >> 24) > 0x80 && (y == 0 || (column[size_t(y - 1)] >> 24) <= 0x80))
                starts.push_back(y);
        return starts;
    }
    // The rightmost inked column of the row band [y, y + 4).
    static int32_t RightEdge(int32_t y)
    {
        const std::vector<uint32_t> band = GLContext_Read(0, y, 640, 4);
        int32_t right = -1;
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t x = 0; x < 640; ++x)
                if ((band[size_t(row * 640 + x)] >> 24) > 0x80) right = std::max(right, x);
        return right;
    }
};

TEST_F(HighScoreDrawing, NamesAndRightAlignedScoresAtTheTruncatedStep)
{
    Do("draw_highscore", {Real(10), Real(20), Real(200), Real(119)});
    Graphics::Flush();
    // (119 - 20) / 10 = 9.9, truncated to 9: rows at 20, 29, ... 101.
    std::vector<int32_t> rows;
    for (int32_t place = 0; place < 10; ++place)
        rows.push_back(20 + 9 * place);
    EXPECT_EQ(RowStarts(12), rows) << "names at x1";
    // Scores "70", "5" and "0" all end at x2: the last glyph's ink stops 2 pixels short of its
    // 8-pixel advance.
    EXPECT_EQ(RightEdge(20), 197);
    EXPECT_EQ(RightEdge(29), 197);
    EXPECT_EQ(RightEdge(101), 197);
    EXPECT_EQ(RowStarts(196), rows) << "scores on the same rows";
}

TEST_F(HighScoreDrawing, ExtremeArgumentsDoNotOverflow)
{
    // The span overflows 32 bits, and so do x2 - width and the rows' y past the first; in 64
    // bits every row lies far off the target.
    Do("draw_highscore", {Real(10), Real(INT_MIN), Real(200), Real(INT_MAX - 1000)});
    Do("draw_highscore", {Real(INT_MIN), Real(INT_MAX), Real(INT_MIN), Real(INT_MIN)});
    Graphics::Flush();
    EXPECT_EQ(RowStarts(12), std::vector<int32_t>{});
}
} // namespace highscore_rows
