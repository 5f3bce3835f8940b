// The drawing actions by pixel on the EGL context: a probe per shape (outline flags read as an
// integer and as a truth value), gradients with red in the low byte, sprites with the instance's
// image index cut to a whole frame, health bars, life images, the score and variable texts, '#'
// line breaks in the older layout only, the relative flag on every corner, and the errors.
#include "ActionGame.h"
#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Function/Function_Interaction_HighScore.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Score.h"
#include "Files/Option/Option_Main.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/ScopedOverride.h"

using namespace ActionGameRows;

namespace
{
class DrawActions : public ActionGame
{
protected:
    void TearDown() override
    {
        Lives = 3;
        Health = 100;
        Score = 0;
        ActionGame::TearDown();
    }

    // The window's pixels after `draw` runs on a cleared room.
    static std::vector<uint32_t> Drawn(const std::function<void()>& draw)
    {
        ShowRoom();
        draw();
        Graphics::Flush();
        return GLContext_Read(0, 0, 640, 480);
    }
};

uint32_t Red(uint32_t pixel)
{
    return pixel & 0xFF;
}
uint32_t Blue(uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}
} // namespace

TEST_F(DrawActions, ShapesInTheDrawColour)
{
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        std::vector<std::pair<int32_t, int32_t>> lit, dark; // room pixels drawn and not drawn
    };
    const std::vector<Case> cases = {
        {"action_draw_rectangle",
         Reals({10, 10, 30, 30, 0.5}),
         {{20, 20}, {10, 10}},
         {{31, 31}}}, // 0.5 is 0: filled
        {"action_draw_rectangle", Reals({10, 10, 30, 30, 1}), {}, {{20, 20}}},
        {"action_draw_ellipse", Reals({40, 10, 80, 50, 0.6}), {}, {{60, 30}}}, // 0.6 is true: outline
        {"action_draw_ellipse", Reals({40, 10, 80, 50, 0.4}), {{60, 30}}, {}},
    };
    for (const Case& c : cases)
    {
        ShowRoom();
        Do("action_color", {Real(0x0000FF)});
        Do(c.row, c.args);
        for (const auto& [x, y] : c.lit)
            EXPECT_EQ(Pixel(x, y), kRed) << c.row << " " << (&c - cases.data()) << " at " << x << "," << y;
        for (const auto& [x, y] : c.dark)
            EXPECT_EQ(Pixel(x, y), kBlack) << c.row << " " << (&c - cases.data()) << " at " << x << "," << y;
    }
    // A one-pixel outline covers one window pixel of each room pixel's block.
    ShowRoom();
    Do("action_color", {Real(0x0000FF)});
    Do("action_draw_rectangle", Reals({10, 10, 30, 30, 1}));
    EXPECT_EQ(BlockPixel(10, 20), kRed);
    EXPECT_EQ(BlockPixel(30, 20), kRed);

    ShowRoom();
    Do("action_colour", {Real(0x00FF00)});
    Do("action_draw_line", Reals({0, 100, 100, 100}));
    EXPECT_EQ(BlockPixel(50, 100), kGreen);
    Do("action_draw_arrow", Reals({0, 150, 100, 150, 10}));
    EXPECT_EQ(BlockPixel(50, 150), kGreen);
    EXPECT_EQ(BlockPixel(93, 149), kGreen) << "the head";

    // The relative flag moves both corners by the caller's position.
    ShowRoom();
    CInstance* self = Make(oWall, 100, 100);
    Argument_Relative = 1;
    CallRow("action_draw_rectangle", Reals({0, 0, 10, 10, 0}), self);
    Argument_Relative = 0;
    EXPECT_EQ(Pixel(105, 105), kWhite) << "(the room's showing resets the draw colour to white)";
    EXPECT_EQ(Pixel(5, 5), kBlack);
}

TEST_F(DrawActions, GradientsHaveRedInTheLowByte)
{
    ShowRoom();
    Do("action_draw_gradient_hor", Reals({0, 0, 100, 10, 0xFF, 0xFF0000}));
    EXPECT_GT(Red(Pixel(1, 5)), 240u);
    EXPECT_LT(Blue(Pixel(1, 5)), 15u);
    EXPECT_GT(Blue(Pixel(99, 5)), 240u);
    EXPECT_LT(Red(Pixel(99, 5)), 15u);
    Do("action_draw_gradient_vert", Reals({0, 20, 100, 120, 0xFF, 0xFF0000}));
    EXPECT_GT(Red(Pixel(50, 21)), 240u);
    EXPECT_GT(Blue(Pixel(50, 119)), 240u);
    Do("action_draw_ellipse_gradient", Reals({150, 20, 250, 120, 0xFF, 0xFF0000}));
    EXPECT_GT(Red(Pixel(200, 70)), 240u) << "the first colour at the centre";
    EXPECT_GT(Blue(Pixel(151, 70)), 200u) << "the second at the edge";
}

TEST_F(DrawActions, SpritesLivesAndHealthBars)
{
    CInstance* self = Make(oWall, 0, 0);
    self->SetImageIndexExt(0);
    self->m_ImageIndex = 2.7f;
    ShowRoom();
    CallRow("action_draw_sprite", Reals({sFrames, 10, 10, -1}), self);
    EXPECT_EQ(Pixel(12, 12), kBlue) << "frame 2 for image index 2.7";
    CallRow("action_draw_sprite", Reals({sFrames, 30, 10, 1}), self);
    EXPECT_EQ(Pixel(32, 12), kGreen);
    EXPECT_EQ(ErrorWith("action_draw_sprite", Reals({9, 10, 10, 0}), self),
              "Trying to draw a non-existing sprite.");
    EXPECT_EQ(ErrorWith("action_draw_background", Reals({9, 10, 10, 0}), self),
              "Trying to draw a non-existing background.");

    // Three lives: three copies side by side, 8 pixels apart.
    ShowRoom();
    Lives = 3;
    Do("action_draw_life_images", Reals({10, 50, sFrames}));
    for (const int32_t x : {11, 19, 27})
        EXPECT_EQ(Pixel(x, 51), kRed) << x;
    EXPECT_EQ(Pixel(35, 51), kBlack);
    Do("action_draw_life_images", Reals({10, 80, 55}));
    EXPECT_EQ(Pixel(11, 81), kBlack) << "a missing sprite draws nothing";

    // Codes (0, 0): red to green, no background (the blue under the empty half shows); (1, 3):
    // a grey bar on black.
    Health = 50;
    ShowRoom();
    GR_Draw_Rectangle_Ext(0, 100, 319, 239, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, false);
    Do("action_draw_health", Reals({10, 110, 110, 130, 0, 0}));
    EXPECT_EQ(Pixel(30, 120), kYellow) << "the middle colour at 50";
    EXPECT_EQ(Pixel(90, 120), kBlue) << "no background";
    Do("action_draw_health", Reals({10, 150, 110, 170, 1, 3}));
    EXPECT_EQ(Pixel(30, 160), kGrey);
    EXPECT_EQ(Pixel(90, 160), kBlack) << "black background";
}

// The text actions draw the text form of any value; score and lives follow their caption.
TEST_F(DrawActions, TextsAndLineBreaks)
{
    const auto text = [&](const char* value) {
        return Drawn([&] { Do("action_draw_text", {Str(value), Real(10), Real(10)}); });
    };
    const std::vector<uint32_t> twoLines = text("a\nb");
    ASSERT_NE(twoLines, text("ab"));
    {
        ScopedOverride<bool> older(g_isTarn, false);
        EXPECT_EQ(text("a#b"), twoLines) << "the older layout breaks the line at '#'";
    }
    {
        ScopedOverride<bool> newer(g_isTarn, true);
        EXPECT_NE(text("a#b"), twoLines);
    }

    Score = 42;
    Lives = 7;
    EXPECT_EQ(Drawn(
                  [] {
                      Do("action_draw_score", {Real(10), Real(10), Str("S: ")});
                  }),
              Drawn(
                  [] {
                      Do("action_draw_text", {Str("S: 42"), Real(10), Real(10)});
                  }));
    EXPECT_EQ(Drawn(
                  [] {
                      Do("action_draw_life", {Real(10), Real(10), Real(5)});
                  }),
              Drawn(
                  [] {
                      Do("action_draw_text", {Str("57"), Real(10), Real(10)});
                  }))
        << "a caption of any value";
    EXPECT_EQ(Drawn(
                  [] {
                      Do("action_draw_variable", {Real(12), Real(10), Real(10)});
                  }),
              Drawn(
                  [] {
                      Do("action_draw_text", {Str("12"), Real(10), Real(10)});
                  }));
    EXPECT_EQ(
        Drawn(
            [] {
                Do("action_draw_text_transformed", {Real(12), Real(10), Real(10), Real(1), Real(1), Real(0)});
            }),
        Drawn(
            [] {
                Do("action_draw_text", {Str("12"), Real(10), Real(10)});
            }));
}

TEST_F(DrawActions, WindowCursorAndTheRest)
{
    const bool full = GR_Window_Get_FullScreen();
    for (const int32_t kind : {0, 3})
    {
        const bool before = GR_Window_Get_FullScreen();
        Do("action_fullscreen", {Real(kind)});
        EXPECT_NE(GR_Window_Get_FullScreen(), before) << kind << " toggles";
    }
    QXKSC_action_fullscreen(2);
    EXPECT_TRUE(GR_Window_Get_FullScreen());
    QXKSC_action_fullscreen(1);
    EXPECT_FALSE(GR_Window_Get_FullScreen());
    GR_Window_Set_FullScreen(full);

    Do("action_set_cursor", {Real(-1), Real(0)});
    EXPECT_EQ(Cursor_Sprite, -1);
    EXPECT_FALSE(option_showcursor);
    EXPECT_EQ(GR_Window_Get_Cursor(), -1);
    Do("action_set_cursor", {Real(sWhite), Real(1)});
    EXPECT_EQ(Cursor_Sprite, sWhite);
    EXPECT_TRUE(option_showcursor);
    EXPECT_EQ(GR_Window_Get_Cursor(), 0);
    Cursor_Sprite = -1;

    EXPECT_EQ(ErrorOfRow("action_webpage", {Str("https://example.com")}), "Failed to open the webpage.");
    EXPECT_EQ(ErrorOfRow("action_snapshot", {Str("")}), "Trying to save screen to empty image file name.");
    EXPECT_EQ(Num("action_cd_present"), 1);
    EXPECT_EQ(Num("action_cd_playing"), 0);
    for (const char* row : {"action_cd_stop", "action_cd_pause", "action_cd_resume"})
        EXPECT_TRUE(IsUndefined(CallRow(row))) << row;
    EXPECT_TRUE(IsUndefined(CallRow("action_cd_play", {Real(1), Real(2)})));
}

// The table drawn as draw_highscore draws it in the 200 × 200 box centred in the room.
TEST_F(DrawActions, HighScoreTableCentredInTheRoom)
{
    g_hiScores[0].score = 900;
    const std::vector<uint32_t> table = Drawn([] { HighScore_DrawTable(60, 20, 260, 220); });
    EXPECT_EQ(Drawn([] { Do("action_highscore_show", Reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})); }), table);
    EXPECT_NE(table, Drawn([] {})) << "something was drawn";
    g_hiScores[0].score = 0;
}

// The message's text form with '#' as a line break in the older layout only, one "OK" button;
// the video's full-screen flag in both splash settings.
TEST_F(DrawActions, MessageAndVideo)
{
    static std::vector<std::string> shown;
    shown.clear();
    ScopedOverride<DialogShellHooks> shell(g_DialogShell, DialogShellHooks::Default());
    g_DialogShell.showMessageExt = [](const char* message, const char* b1, const char* b2, const char* b3)
    {
        shown.push_back(std::string(message) + "|" + b1 + "|" + b2 + "|" + b3);
        return int32_t(0);
    };
    Do("action_message", {Real(12)});
    {
        ScopedOverride<bool> older(g_isTarn, false);
        Do("action_message", {Str("a#b")});
    }
    {
        ScopedOverride<bool> newer(g_isTarn, true);
        Do("action_message", {Str("a#b")});
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"12||OK|", "a\nb||OK|", "a#b||OK|"}));

    Do("action_show_video", {Str("intro.mp4"), Real(1), Real(0)});
    EXPECT_EQ(splash_opt_fullscreen, 1);
    EXPECT_EQ(splash_opt_inmain, 0);
    Do("action_show_video", {Str("intro.mp4"), Real(0), Real(0)});
    EXPECT_EQ(splash_opt_inmain, 1);
}
