// The display and window rows in a running game over the shell's window entry points on the null
// host: the fixed answers, the display setters' reset (also from a Draw event drawing into a
// surface), the reset requests, the timing method, and the caption, cursor, colour, limits,
// position, size, screens and pointer reaching the window.
#include "DrawWorld.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/Function/Function_Device.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "support/ScopedOverride.h"

namespace
{
// One instance whose Draw event is compiled row 0.
const char* const kWindowGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["draw"],
  "objects": [{"name": "oDraw", "events": [{"type": "draw", "subtype": 0, "code": "draw"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oDraw", "x": 0, "y": 0, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";

// The overrides are members, so they take their values when the fixture is constructed, before
// SetUp starts the game, and put them back when it is destroyed, after TearDown. A setting that is
// not listed here must be restored by the test that changes it.
class WindowRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        ASSERT_TRUE(Start(kWindowGame));
        // Each test begins after one completed frame. A failed assertion here skips the test body,
        // so no test runs against a game that did not start.
        ASSERT_EQ(Frames(1), 1);
    }

    // The window settings the rows change, put back after each test.
    ScopedOverride<int32_t> m_reset{g_DoReset};
    ScopedOverride<bool> m_fullScreen{wind_fullscreen};
    ScopedOverride<uint8_t> m_sync{g_Sync};
    ScopedOverride<bool> m_sleepTiming{g_UseSleepTiming};
    ScopedOverride<int32_t> m_cursor{gMainWindowCursor};
    ScopedOverride<uint32_t> m_colour{g_OutsideViewColour};
    ScopedOverride<int32_t> m_minWidth{g_WindowMinWidth}, m_maxWidth{g_WindowMaxWidth};
    ScopedOverride<int32_t> m_minHeight{g_WindowMinHeight}, m_maxHeight{g_WindowMaxHeight};
};
} // namespace

TEST_F(WindowRows, FixedAnswersWhateverTheDisplay)
{
    struct Fixed
    {
        const char* row;
        double value;
    };
    // The size entries take their expected values from the engine's own functions, so they follow
    // the host's size instead of fixing it.
    const Fixed answers[] = {
        {"display_get_colordepth", 32},
        {"display_get_frequency", 60},
        {"display_get_orientation", 0},
        {"display_mouse_get_x", 0},
        {"display_mouse_get_y", 0},
        {"display_get_windows_vertex_buffer_method", 0},
        {"display_get_windows_alternate_sync", 0},
        {"window_get_visible", 1},
        {"window_get_showborder", 0},
        {"window_get_sizeable", 0},
        {"display_get_width", double(Graphics_DisplayWidth())},
        {"display_get_height", double(Graphics_DisplayHeight())},
        {"window_get_width", GetBrowserWidthM()},
        {"window_get_height", GetBrowserHeightM()},
    };
    for (const Fixed& fixed : answers)
        EXPECT_EQ(Num(fixed.row), fixed.value) << fixed.row;
    // Pins the number itself, since the table above would accept whatever width the function
    // returned.
    EXPECT_EQ(Num("window_get_width"), 640);
    for (const char* row : {"display_set_windows_vertex_buffer_method", "display_set_windows_alternate_sync",
                            "display_set_ui_visibility"})
        EXPECT_EQ(Num(row, Reals({1})), 0) << row;
    EXPECT_EQ(Num("display_test_all", Reals({800, 600, 75, 16})), 0);
    // The rows that do nothing give no result.
    for (const char* row : {"display_mouse_set", "window_set_showborder", "window_view_mouse_set",
                            "window_views_mouse_set", "window_default"})
        EXPECT_TRUE(IsUndefined(CallRow(row, Reals({1, 2, 3})))) << row;
}

TEST_F(WindowRows, DisplaySettersAnswerZeroAndFreeEverySurface)
{
    const std::pair<const char*, Args> setters[] = {
        {"display_set_size", Reals({800, 600})},
        {"display_set_colordepth", Reals({16})},
        {"display_set_frequency", Reals({75})},
        {"display_set_all", Reals({800, 600, 75, 16})},
    };
    // Every setter gets two new surfaces because the setter before it has freed its own. Two are
    // needed to tell freeing all of them from freeing just one.
    for (const auto& [row, args] : setters)
    {
        const int32_t first = GR_Surface_Create(16, 16, -1), second = GR_Surface_Create(8, 8, -1);
        // Without this check a failed creation would let the "no longer exists" checks below pass
        // for the wrong reason.
        ASSERT_TRUE(GR_Surface_Exists(first));
        EXPECT_EQ(Num(row, args), 0) << row;
        EXPECT_FALSE(GR_Surface_Exists(first)) << row;
        EXPECT_FALSE(GR_Surface_Exists(second)) << row;
    }
    // The game goes on drawing.
    EXPECT_EQ(Frames(2), 2);
}

TEST_F(WindowRows, DisplaySetSizeFromADrawEventDrawingIntoASurfaceLetsTheFrameComplete)
{
    int32_t surface = -1;
    // This body runs as the instance's Draw event, once in each frame, and captures the local
    // surface by reference. With two frames it creates, targets and loses a surface twice, so the
    // variable ends up holding the second frame's id.
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        surface = GR_Surface_Create(32, 32, -1);
        QXKSC_surface_set_target_ext(0, surface);
        Gate(self, "draw_rectangle", Reals({0, 0, 8, 8, 0}));
        // The reset frees the surface, its set undone first: drawing goes on where it was.
        EXPECT_EQ(Gate(self, "display_set_size", Reals({800, 600})).val, 0);
        // This rectangle lies wholly outside a 32 × 32 surface, so it can show in the room only if
        // the target really went back.
        Gate(self, "draw_rectangle", Reals({100, 100, 120, 120, 0}));
    };
    ASSERT_EQ(Frames(2), 2);
    // The body refers to a local of this test, so it must be removed before the test returns. The
    // last frame below then runs without it.
    g_traceBodies[0] = nullptr;
    EXPECT_FALSE(GR_Surface_Exists(surface));
    // (110, 110) is inside the rectangle from 100 to 120 drawn after the reset.
    EXPECT_EQ(RoomPixel(110, 110), kWhite);
    EXPECT_EQ(Frames(1), 1);
}

TEST_F(WindowRows, ResetAndFullScreenOnlyAskTheFrameLoop)
{
    const int32_t surface = GR_Surface_Create(16, 16, -1);
    // Both start at the opposite of what is expected, so the checks below see a change made by the
    // row and not a leftover value.
    g_DoReset = 0;
    g_Sync = 1;
    EXPECT_TRUE(IsUndefined(CallRow("display_reset", {Real(0x104), Bool(0)})));
    EXPECT_EQ(g_DoReset, 1);
    EXPECT_EQ(g_Sync, 0);
    // Cleared again so that the next 1 can come only from the full-screen row.
    g_DoReset = 0;
    Do("window_set_fullscreen", {Bool(1)});
    EXPECT_EQ(g_DoReset, 1);
    // The getter already gives the new setting although the request has not been served yet.
    EXPECT_EQ(Num("window_get_fullscreen"), 1);
    // Until the frame loop serves the request the surfaces stay.
    EXPECT_TRUE(GR_Surface_Exists(surface));
    Do("window_set_fullscreen", {Bool(0)});
    EXPECT_EQ(Num("window_get_fullscreen"), 0);
    // Drops any request still pending now, because the fixture puts g_DoReset back only after
    // TearDown.
    g_DoReset = 0;
}

TEST_F(WindowRows, TimingMethodAndSleepMargin)
{
    // The fixture does not cover the sleep margin, so it is saved here and put back at the end.
    // The checks between are non-fatal, so the last line is reached even when one fails.
    const int32_t margin = g_SleepMargin;
    // Pairs of the method set and the method read back; their order matters. Only 0 and 1 are
    // taken up: 2 reads 0 after 0 but 1 after 1, and -1 also leaves the 1 in place.
    const std::pair<double, double> methods[] = {{0, 0}, {2, 0}, {1, 1}, {2, 1}, {-1, 1}, {0, 0}};
    for (const auto& [method, read] : methods)
    {
        Do("display_set_timing_method", Reals({method}));
        EXPECT_EQ(Num("display_get_timing_method"), read) << method;
    }
    // The fraction is cut off, not rounded: 25.7 gives 25, where rounding would give 26.
    Do("display_set_sleep_margin", Reals({25.7}));
    EXPECT_EQ(Num("display_get_sleep_margin"), 25);
    g_SleepMargin = margin;
}

TEST_F(WindowRows, SettingsReachTheWindow)
{
    NullWindow& window = NullHost_Window();
    ASSERT_TRUE(window.exists);

    // The caption is kept whole; the title leaves out the enclosing quotes.
    Do("window_set_caption", {Str("\"Title\"")});
    EXPECT_EQ(RowText("window_get_caption"), "\"Title\"");
    EXPECT_EQ(window.title, "Title");
    // Called without an argument, the row empties the caption.
    Do("window_set_caption");
    EXPECT_EQ(RowText("window_get_caption"), "");
    QXKSC_window_set_caption("Plain");
    EXPECT_EQ(RowText("window_get_caption"), "Plain");
    EXPECT_EQ(window.title, "Plain");

    // Negative kinds hide the cursor, 0 and 3 show it. The expected flag alternates, so from the
    // second entry on a call that never reached the window would leave the wrong one. The kind
    // itself reads back unchanged, even -5.
    const std::pair<double, bool> cursors[] = {{-5, false}, {0, true}, {-1, false}, {3, true}};
    for (const auto& [kind, shown] : cursors)
    {
        Do("window_set_cursor", Reals({kind}));
        EXPECT_EQ(window.cursorShown, shown) << kind;
        EXPECT_EQ(Num("window_get_cursor"), kind);
    }

    // The stored colour has its top byte set to 0xFF and the getter leaves that byte out, so
    // 0x123456 is stored as 0xFF123456 and reads back as 0x123456.
    Do("window_set_colour", Reals({0x123456}));
    EXPECT_EQ(g_OutsideViewColour, 0xFF123456u);
    EXPECT_EQ(Num("window_get_color"), 0x123456);
    // -1 has all bits set, of which the low 24 come back. The two spellings are crossed between
    // setter and getter to show that they share one value.
    Do("window_set_color", Reals({-1}));
    EXPECT_EQ(Num("window_get_colour"), 0xFFFFFF);

    Do("window_set_min_width", Reals({100}));
    Do("window_set_max_width", Reals({900}));
    Do("window_set_min_height", Reals({80}));
    Do("window_set_max_height", Reals({700}));
    // Four different numbers, so a row writing to the wrong limit would be noticed.
    EXPECT_EQ(
        std::vector<int32_t>({g_WindowMinWidth, g_WindowMaxWidth, g_WindowMinHeight, g_WindowMaxHeight}),
        std::vector<int32_t>({100, 900, 80, 700}));

    // A side of 0 leaves the window as it is.
    const int32_t width = window.width, height = window.height;
    // The other side is valid in both calls, which shows that a size is applied whole or not at
    // all.
    Do("window_set_size", Reals({0, 600}));
    Do("window_set_size", Reals({300, -1}));
    EXPECT_EQ(window.width, width);
    EXPECT_EQ(window.height, height);
    Do("window_set_size", Reals({300, 200}));
    EXPECT_EQ(window.width, 300);
    EXPECT_EQ(window.height, 200);
    Do("window_set_position", Reals({40, 30}));
    EXPECT_EQ(Num("window_get_x"), 40);
    EXPECT_EQ(Num("window_get_y"), 30);
    // All four values differ from those set just above, so each must have been written by this
    // call.
    Do("window_set_rectangle", Reals({5, 6, 320, 240}));
    EXPECT_EQ(std::vector<int32_t>({window.x, window.y, window.width, window.height}),
              std::vector<int32_t>({5, 6, 320, 240}));
}

TEST_F(WindowRows, ScreensAndPointer)
{
    NullWindow& window = NullHost_Window();
    HostScreen screen;
    screen.x = 100;
    screen.y = 50;
    screen.width = 1920;
    screen.height = 1080;
    ScopedOverride<std::vector<HostScreen>> screens(window.screens, std::vector<HostScreen>{screen, screen});
    // Per screen: the part of the rectangle on it, then the screen.
    const std::vector<double> one = {100, 50, 200, 100, 100, 50, 2020, 1130};
    // Both parts are left, top, right, bottom. The screen starts at (100, 50) and ends at 100 +
    // 1920 = 2020 and 50 + 1080 = 1130; the rectangle from (0, 0) to (200, 100) overlaps it from
    // (100, 50) to (200, 100).
    std::vector<double> both = one;
    // Two identical screens give two identical groups of eight; they are not merged.
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(ArrayReals(CallRow("window_get_visible_rects", Reals({0, 0, 200, 100}))), both);
    // With no screens the row still gives an array, an empty one.
    window.screens.clear();
    EXPECT_EQ(ArrayReals(CallRow("window_get_visible_rects", Reals({0, 0, 200, 100}))),
              std::vector<double>{});

    Do("window_mouse_set", Reals({12, 34}));
    EXPECT_EQ(window.mouseX, 12);
    EXPECT_EQ(window.mouseY, 34);
    // The window rows read this position unchanged, while the views rows scale it to the room.
    ScopedOverride<int32_t> mouseX(g_MousePosX[0], 64), mouseY(g_MousePosY[0], 48);
    EXPECT_EQ(Num("window_mouse_get_x"), 64);
    EXPECT_EQ(Num("window_mouse_get_y"), 48);
    // The room (320 × 240) fills the 640 × 480 window: half the window position.
    EXPECT_EQ(Num("window_views_mouse_get_x"), 32);
    EXPECT_EQ(Num("window_views_mouse_get_y"), 24);
    EXPECT_EQ(Num("window_view_mouse_get_x", Reals({0})), GR_Window_View_Mouse_Get_X(0));
    EXPECT_EQ(Num("window_view_mouse_get_y", Reals({0})), GR_Window_View_Mouse_Get_Y(0));
}
