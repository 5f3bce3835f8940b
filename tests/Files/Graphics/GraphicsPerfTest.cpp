// The debug overlay's logic: timed blocks of a frame, the frame-rate statistics, the pen of its
// text, and the taps that open the panel, unlock its menu and toggle its views.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/IO_State.h"
#include "Files/Support/Timing.h"

namespace
{
// A 640 × 480 device and window region, a fixed clock, no frame open.
class Overlay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Timing_SetTestClock(&clock);
        clock.now = 1000;
        g_GraphicsInitialised = true; // the device open without a context
        Graphics_SetDeviceSize(640, 480);
        wind_regionwidth = 640;
        wind_regionheight = 480;
        GraphicsPerf::Init();
        GraphicsPerf::ms_DisplayFlags = 0;
        GraphicsPerf::ms_frameCount = 0;
        GraphicsPerf::ms_minFPS = INT_MAX;
        GraphicsPerf::ms_avgFPS = 30;
        GraphicsPerf::ms_TimingOverflow = 0;
        g_PerfDebugCount = 0;
    }
    void TearDown() override
    {
        Graphics::Flush();
        Graphics::ResetVBuffers();
        GraphicsPerf::ms_DisplayFlags = 0;
        GraphicsPerf::ms_frameCount = 0;
        IO_ButtonReleased[0] = 0;
        g_MousePosX[0] = g_MousePosY[0] = 0;
        Graphics_SetDeviceSize(0, 0);
        wind_regionwidth = wind_regionheight = 0;
        g_GraphicsInitialised = false;
        Timing_SetTestClock(nullptr);
    }

    // A release of the left button over cell (column, row) of the 10 × 10 grid.
    static void Tap(int32_t x, int32_t y)
    {
        g_MousePosX[0] = x;
        g_MousePosY[0] = y;
        IO_ButtonReleased[0] = 1;
        GraphicsPerf::HandleInput();
        IO_ButtonReleased[0] = 0;
    }
    static void TapCell(int32_t column, int32_t row) { Tap(column * 64 + 32, row * 48 + 24); }

    TimingTestClock clock;
};

TEST_F(Overlay, BlocksSpanTheirPushAndPop)
{
    GraphicsPerf::BeginFrame();
    clock.now = 1100;
    GraphicsPerf::Push(0xFF0000FFu, "Update");
    clock.now = 1250;
    GraphicsPerf::Pop();
    ASSERT_EQ(g_PerfCurrentBlock, 2);
    EXPECT_STREQ(TimingData[0].name, "Total");
    EXPECT_EQ(TimingData[0].colour, 0xFF000080u);
    EXPECT_EQ(TimingData[1].start, 1100);
    EXPECT_EQ(TimingData[1].end, 1250);

    // The 1025th push of a frame is dropped; its pop closes the innermost block still open.
    for (int32_t i = g_PerfCurrentBlock; i < kPerfBlocks; ++i)
        GraphicsPerf::Push(0xFFFFFFFFu, "Filler");
    clock.now = 2000;
    GraphicsPerf::Push(0xFFFFFFFFu, "Dropped");
    EXPECT_EQ(g_PerfCurrentBlock, kPerfBlocks);
    GraphicsPerf::Pop();
    EXPECT_EQ(TimingData[kPerfBlocks - 1].end, 2000);
    for (int32_t i = 2; i < kPerfBlocks - 1; ++i)
        GraphicsPerf::Pop();
    GraphicsPerf::Pop(); // "Total"
    clock.now = 3000;
    GraphicsPerf::Pop(); // nothing open: nothing changes
    EXPECT_EQ(TimingData[0].end, 2000);
    GraphicsPerf::EndFrame();
    EXPECT_FALSE(g_BeginPerf);
}

TEST_F(Overlay, StatisticsStartAfterAHundredFramesAndFpsRealFollowsTheFrame)
{
    for (int32_t frame = 0; frame <= 100; ++frame)
    {
        GraphicsPerf::BeginFrame();
        clock.now += 2000;
        GraphicsPerf::EndFrame();
    }
    EXPECT_EQ(GraphicsPerf::ms_minFPS, INT_MAX);
    EXPECT_EQ(g_curRoomFPS, 500);
    GraphicsPerf::BeginFrame();
    clock.now += 4000;
    GraphicsPerf::EndFrame();
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 250);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, (250 + 30) / 2);
    EXPECT_EQ(g_curRoomFPS, 250);
    // A frame too short for the clock counts as 1 µs.
    GraphicsPerf::BeginFrame();
    GraphicsPerf::EndFrame();
    EXPECT_EQ(g_curRoomFPS, 1000000);
}

TEST_F(Overlay, ThePenSkipsTabsSpacesAndCodesWithoutGlyphs)
{
    const struct
    {
        const char* text;
        float x;
        float width;
        int32_t glyphs;
    } cases[] = {
        {"\t", 64, 0, 0},  {"\t", 65, 63, 0}, {" ", 0, 7, 0},          {"\x01\x1F", 0, 0, 0},
        {"\x90", 0, 7, 0}, {"A", 0, 11, 1},   {"A\tB", 0, 64 + 11, 2}, {"AB", 10.7f, 32 - 10.7f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("[") + c.text + "] at " + std::to_string(c.x));
        Graphics::Flush();
        EXPECT_FLOAT_EQ(GraphicsPerf::Print(c.x, 0, 1, 1, 0xFFFFFFFFu, c.text, 100), c.width);
        EXPECT_EQ(Graphics::CurrentVertexCount(), 6 * c.glyphs);
    }
    EXPECT_EQ(GraphicsPerf::Print(0, 0, 2, 1, 0xFFFFFFFFu, "A ", 1), 22); // scaled, one character
    EXPECT_EQ(GraphicsPerf::strwidth("AB C", 3), 11 + 11 + 7);
    EXPECT_EQ(GraphicsPerf::ms_heightFont, 15);
    // Outlined text is its width and 2; a null format draws nothing; a long text is cut.
    EXPECT_EQ(GraphicsPerf::oprintf(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%s", "AB"), 24);
    EXPECT_EQ(GraphicsPerf::oprintf(0, 0, 0xFF000000u, 0xFFFFFFFFu, nullptr), 0);
    const std::string spaces(3000, ' ');
    EXPECT_EQ(GraphicsPerf::printf(0, 0, 0xFFFFFFFFu, "%s", spaces.c_str()), 2047 * 7);
}

TEST_F(Overlay, TapsOpenThePanelUnlockItsMenuAndToggle)
{
    const int32_t open[][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {5, 5}};
    const int32_t unlock[][2] = {{0, 9}, {9, 9}, {0, 9}, {9, 9}, {5, 0}, {5, 9}, {5, 0}, {5, 5}};
    // A stray tap starts the sequence again; taps off the grid change nothing.
    for (int32_t i = 0; i < 3; ++i)
        TapCell(open[i][0], open[i][1]);
    EXPECT_EQ(g_PerfDebugCount, 3);
    Tap(-100, 10);
    EXPECT_EQ(g_PerfDebugCount, 3);
    TapCell(5, 5);
    EXPECT_EQ(g_PerfDebugCount, 0);
    // Without a release nothing counts.
    g_MousePosX[0] = 32;
    g_MousePosY[0] = 24;
    GraphicsPerf::HandleInput();
    EXPECT_EQ(g_PerfDebugCount, 0);
    // Neighbouring cells count too.
    for (const auto& cell : open)
        TapCell(cell[0] == 0 ? 1 : cell[0], cell[1]);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfShowPanel);
    EXPECT_EQ(g_PerfDebugCount, 0);
    for (const auto& cell : unlock)
        TapCell(cell[0], cell[1]);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfShowPanel | kPerfMenuUnlocked);

    // The unlocked menu: "FPS" and "AUDIO" toggle their views; a tap elsewhere does nothing.
    Tap(40, 18);
    EXPECT_TRUE(GraphicsPerf::ms_DisplayFlags & kPerfShowTiming);
    Tap(40, 38);
    EXPECT_TRUE(GraphicsPerf::ms_DisplayFlags & kPerfShowAudio);
    Tap(40, 18);
    EXPECT_FALSE(GraphicsPerf::ms_DisplayFlags & kPerfShowTiming);
    Tap(300, 300);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfShowPanel | kPerfMenuUnlocked | kPerfShowAudio);
    // "CLOSE" hides the panel and locks the menu again.
    Tap(640 - 50, 90);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfShowAudio);
    // Its edges: 81 to 95 high, strictly between W - 80 and W - 16 wide.
    GraphicsPerf::ms_DisplayFlags = kPerfShowPanel;
    for (const auto& [x, y] : {std::pair{560, 90}, {624, 90}, {600, 80}, {600, 96}})
    {
        Tap(x, y);
        EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, kPerfShowPanel) << x << "," << y;
    }
    Tap(600, 95);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0u);
}
} // namespace
