// The main window and the shell's window entry points on the null host: the screen flags'
// effects, fitting a room to the screen, the resize limits, and the tables of the entry points
// (visible rectangles, quote removal, extension selectors).
#include <gtest/gtest.h>

#include <cstdlib>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Linux_Runner/MainWindow.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Linux_Runner/WindowEntryPoints.h"
#include "ShellWorld.h"

namespace
{
// Makes the usable area equal to the whole screen, so an expected size or rectangle comes out the
// same whichever of the two the code under test reads.
HostScreen Screen(int x, int y, int width, int height)
{
    HostScreen screen;
    screen.x = screen.usableX = x;
    screen.y = screen.usableY = y;
    screen.width = screen.usableWidth = width;
    screen.height = screen.usableHeight = height;
    return screen;
}

TEST(ShellWindow, TheScreenFlagsSetUpTheWindow)
{
    // Each row sets at most one flag bit, so a changed result can be traced to that bit. The
    // second 0x1 row shows the -inawindow option winning over the full-screen flag.
    const struct
    {
        uint32_t flags;
        const char* option; // on the command line, or null
        bool fullScreen, waits, interpolates, pointerShown, resizable, userSwitches;
    } cases[] = {
        {0x0, nullptr, false, false, false, false, false, false},
        {0x1, nullptr, true, false, false, false, false, false},
        {0x1, "-inawindow", false, false, false, false, false, false},
        {0x2, nullptr, false, true, false, false, false, false},
        {0x8, nullptr, false, false, true, false, false, false},
        {0x20, nullptr, false, false, false, true, false, false},
        {0x40, nullptr, false, false, false, false, true, false},
        {0x80, nullptr, false, false, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "flags 0x" << std::hex << c.flags << " " << (c.option ? c.option : ""));
        ShellWorld world;
        NullWindow& window = NullHost_Window();
        // The null window outlives each ShellWorld, whose constructor leaves these fields alone.
        // Starting with the pointer shown means a hidden pointer afterwards was hidden by this
        // launch and not left over from the row before.
        window.fullScreen = false;
        window.cursorShown = true;
        g_CursorHidden = false;
        world.bundle.WriteFile("game.ios", ShellWorld::SmallGame(c.flags));
        std::vector<std::string> arguments{"-runTest"};
        if (c.option) arguments.push_back(c.option);
        ASSERT_TRUE(world.Launch(arguments));
        // The flags take effect during the start-up tick, so the checks wait for the state that
        // follows it.
        ASSERT_TRUE(world.TickUntil(EngineState_SplashWait));
        EXPECT_EQ(window.fullScreen, c.fullScreen);
        EXPECT_EQ(wind_fullscreen, c.fullScreen);
        EXPECT_EQ(window.swapInterval, c.waits ? 1 : 0);
        EXPECT_EQ(g_Sync, c.waits ? 1 : 0);
        EXPECT_EQ(g_InterpolatePixels, c.interpolates);
        for (uint8_t linear : set_texlinear)
            EXPECT_EQ(linear, c.interpolates ? 1 : 0);
        EXPECT_EQ(window.cursorShown, c.pointerShown);
        EXPECT_EQ(window.resizable, c.resizable);
        // The user's own switch: only with 0x80.
        const bool before = window.fullScreen;
        // Called in every row, but only the 0x80 row may change the window. The second call below
        // then has to bring it back, which shows that the switch works in both directions.
        safeToggleFullScreen();
        EXPECT_EQ(window.fullScreen != before, c.userSwitches);
        if (window.fullScreen != before) safeToggleFullScreen();
        EXPECT_EQ(window.fullScreen, before);
        // The 0x1 row ends in full screen, and neither ShellWorld's constructor nor its destructor
        // clears these two, so the next row or test would inherit them.
        wind_fullscreen = false;
        window.fullScreen = false;
    }
}

TEST(ShellWindow, ARoomLargerThanTheScreenKeepsItsAspect)
{
    const struct
    {
        double width, height, availableWidth, availableHeight;
        double fittedWidth, fittedHeight;
    } cases[] = {
        {2000, 1500, 1024, 768, 1024, 768},
        {800, 600, 1024, 768, 800, 600},
        // To the width first, then to the height.
        {3000, 1000, 1024, 768, 1024, 341.33333333333331},
        {1000, 3000, 1024, 768, 256, 768},
        // No screen: nothing to fit to.
        {2000, 1500, 0, 0, 2000, 1500},
    };
    for (const auto& c : cases)
    {
        // Both sides are scaled by one factor. 3000x1000 is too wide, so it shrinks by 1024/3000
        // to 1024x341.33, which already fits the height. 1000x3000 passes the width and shrinks by
        // 768/3000 to 256x768. A room that fits is never enlarged, as 800x600 shows.
        const ContentSize size = FitContentSize(c.width, c.height, c.availableWidth, c.availableHeight);
        EXPECT_DOUBLE_EQ(size.width, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(size.height, c.fittedHeight) << c.width << "x" << c.height;
    }

    // Through the start-up's window on a 1024 x 768 screen.
    ShellWorld world;
    NullWindow& window = NullHost_Window();
    window.screens = {Screen(0, 0, 1024, 768)};
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    // Called directly after the launch, without a tick, so the size comes from this call and not
    // from the packed room. 2000x1500 has the screen's own 4:3 shape and fills it exactly.
    CreateDesktopWindow(2000, 1500);
    EXPECT_EQ(window.width, 1024);
    EXPECT_EQ(window.height, 768);
    EXPECT_NE(world.debug.text.find("Setting content size to 1024.000000 768.000000\n"), std::string::npos);
    // The screen list belongs to the shared null window and ShellWorld does not reset it, so the
    // test empties it itself.
    window.screens.clear();
}

TEST(ShellWindow, UserResizesKeepToTheLimitsOnlyWhileResizable)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame(0x40));
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(world.TickUntil(EngineState_SplashWait));
    g_WindowMinWidth = 300;
    g_WindowMaxWidth = 900;
    g_WindowMinHeight = 200;
    g_WindowMaxHeight = 0; // none
    // Each side is clamped on its own, without regard to aspect: 100x100 rises to 300x200. In the
    // next call the width drops from 5000 to 900, while the height stays at 5000 because a maximum
    // of 0 sets no limit.
    const ContentSize small = windowWillResize(100, 100);
    EXPECT_EQ(small.width, 300);
    EXPECT_EQ(small.height, 200);
    const ContentSize large = windowWillResize(5000, 5000);
    EXPECT_EQ(large.width, 900);
    EXPECT_EQ(large.height, 5000);
    // A resize event outside the limits is put back within them.
    NullHost_Window().events.push_back({HostEventKind::Resized, 100, 100});
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(NullHost_Window().width, 300);
    EXPECT_EQ(NullHost_Window().height, 200);
    // A fixed window after its setup keeps its size.
    g_InitialScreenFlags &= ~0x40u;
    // 700x500 lies within the limits, so clamping alone would have let it through. Getting 300x200
    // back shows that the window's present size is returned once the 0x40 bit is gone.
    const ContentSize fixed = windowWillResize(700, 500);
    EXPECT_EQ(fixed.width, 300);
    EXPECT_EQ(fixed.height, 200);
    // The limits are globals that ShellWorld leaves as they are, and 0 means no limit, so later
    // tests are not clamped.
    g_WindowMinWidth = g_WindowMaxWidth = g_WindowMinHeight = g_WindowMaxHeight = 0;
}

TEST(ShellWindow, VisibleRectsGiveEachScreensShareOfTheRectangle)
{
    // Each screen adds eight numbers in list order: the left, top, right and bottom of the
    // overlap, then the same four edges of the screen itself. The second screen's edges are 1920,
    // -200, 1920 + 1280 = 3200 and -200 + 1024 = 824. A screen without overlap keeps its place
    // with four zeros, so a screen's offset is always eight times its index.
    const std::vector<HostScreen> screens = {Screen(0, 0, 1920, 1080), Screen(1920, -200, 1280, 1024)};
    const struct
    {
        double x1, y1, x2, y2;
        std::vector<double> rects;
    } cases[] = {
        {100, 100, 500, 400, {100, 100, 500, 400, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, -200, 3200, 824}},
        {1800,
         700,
         2100,
         1200,
         {1800, 700, 1920, 1080, 0, 0, 1920, 1080, 1920, 700, 2100, 824, 1920, -200, 3200, 824}},
        // A rectangle that misses every screen.
        {-500, -500, -100, -100, {0, 0, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, -200, 3200, 824}},
        // Touching an edge is no overlap.
        {1920, 0, 1930, 10, {0, 0, 0, 0, 0, 0, 1920, 1080, 1920, 0, 1930, 10, 1920, -200, 3200, 824}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleRects(screens, c.x1, c.y1, c.x2, c.y2), c.rects) << c.x1 << "," << c.y1;

    // Through the host's screens: a malloc block the caller frees, none without screens.
    NullHost_Window().screens = screens;
    double* rects = nullptr;
    // The result counts screens, not overlaps: the rectangle touches only the first screen, yet 2
    // comes back. Index 6 is the first screen's right edge.
    EXPECT_EQ(Display_Get_Visible_Rects(&rects, 0, 0, 10, 10), 2);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ(rects[6], 1920);
    std::free(rects);
    NullHost_Window().screens.clear();
    // The pointer still holds the freed block here, so finding it null afterwards proves that the
    // call writes it even when there is nothing to return.
    EXPECT_EQ(Display_Get_Visible_Rects(&rects, 0, 0, 10, 10), 0);
    EXPECT_EQ(rects, nullptr);
}

TEST(ShellWindow, QuotesComeOffTheNameAndLongNamesAreCutOnACharacter)
{
    const struct
    {
        std::string source;
        std::string copied;
    } cases[] = {
        {"\"My Game\"", "My Game"},
        {"My Game", "My Game"},
        {"\"", ""},
        {"\"\"", ""},
        // The last character goes whatever it is.
        {"\"abc", "ab"},
        {"", ""},
        // 511 bytes fit; the 2-byte character at 510 does not, so the copy ends before it.
        {std::string(510, 'a') + "\xC3\xA9" + "tail", std::string(510, 'a')},
        {std::string(600, 'b'), std::string(511, 'b')},
    };
    for (const auto& c : cases)
    {
        // Room for 511 bytes and the terminator, which is what the two long rows are measured
        // against.
        char out[512];
        // The return value is the source's first character before any quote is removed, or 0 for
        // an empty source. A caller can therefore tell from it whether the name was quoted.
        EXPECT_EQ(RemoveBeginingAndEndQuotes(c.source.c_str(), out, sizeof out),
                  c.source.empty() ? 0 : c.source[0]);
        EXPECT_EQ(std::string(out), c.copied) << c.source.substr(0, 20);
    }
    PropagateGameName("\"Shown\"");
    EXPECT_STREQ(DisplayedGameName(), "Shown");
    EXPECT_EQ(NullHost_Window().title, "Shown");
    // A null name falls back to the default title instead of keeping the one set just before.
    PropagateGameName(nullptr);
    EXPECT_STREQ(DisplayedGameName(), "Runner");
    PropagateCopyright("\"(c) Us\"");
    EXPECT_STREQ(DisplayedCopyright(), "(c) Us");
}

TEST(ShellWindow, ExtensionSelectorsNameEachArgument)
{
    const struct
    {
        const char* name;
        int32_t count;
        const char* selector;
    } cases[] = {
        {"doIt", 0, "doIt"},
        {"doIt", 1, "doIt:"},
        {"doIt", 3, "doIt:Arg1:Arg2:"},
    };
    // The selector depends on the name and the count alone, so the other arguments can be null.
    // The first argument adds a bare colon and each later one its numbered label, so a count of 3
    // ends at Arg2.
    for (const auto& c : cases)
        EXPECT_EQ(CallExtensionFunction(nullptr, c.name, nullptr, c.count), c.selector);
}
} // namespace
