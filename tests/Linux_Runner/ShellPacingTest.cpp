// Frame pacing by the vertical-blank count on the engine clock: how long each wait sleeps, a
// display that reports no rate counting as 60 Hz, the swap interval the frame loop chooses from
// it, and sleep timing presenting without a wait.
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Frame.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/VBlank.h"
#include "ShellWorld.h"

namespace
{
TEST(ShellPacing, WaitsSleepToTheTargetBlankAndNeverPastOneMorePeriod)
{
    const struct
    {
        float refresh;
        int32_t n;
        int64_t since; // microseconds since the last wait ended on a blank
        int64_t wait;  // expected
    } cases[] = {
        {60, 1, 0, 16667},
        // Coarsely to 2 ms before the blank ahead of the target, then to the target.
        {60, 2, 0, 33334},
        {60, 3, 0, 50000},
        // A display that reports no rate blanks at 60 Hz.
        {0, 1, 0, 16667},
        {30, 1, 0, 33334},
        // Late: the blank already passed, or part of the way there.
        {60, 1, 20000, 0},
        {60, 2, 20000, 13334},
        {60, 0, 5000, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.refresh << " Hz, n " << c.n << ", since " << c.since);
        TimingTestClock clock;
        Timing_SetTestClock(&clock);
        VBlank_Reset();
        VBlank_SetRefresh(c.refresh);
        clock.now += c.since;
        const int64_t before = clock.now;
        WaitForVBlank(c.n);
        const int64_t waited = clock.now - before;
        EXPECT_EQ(waited, c.wait);
        const int64_t period = int64_t(1e6f / g_DisplayRefresh);
        EXPECT_LE(waited, (c.n + 1) * period);
        EXPECT_EQ(g_LastVSync, VBlank_Count());
        Timing_SetTestClock(nullptr);
    }
}

TEST(ShellPacing, APresentThatBlockedForTheBlankMovesTheCountOntoIt)
{
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    VBlank_Reset();
    VBlank_SetRefresh(60);
    // A quick present is no blank.
    clock.now = 5000;
    VBlank_Presented(4000, 5000);
    EXPECT_EQ(VBlank_Count(), 0);
    // One that blocked 10 ms ended on the real blank at 15 ms: blank 1 is there, blank 2 a period
    // later.
    clock.now = 15000;
    VBlank_Presented(5000, 15000);
    EXPECT_EQ(VBlank_Count(), 1);
    clock.now = 15000 + 16666;
    EXPECT_EQ(VBlank_Count(), 1);
    clock.now = 15000 + 16667;
    EXPECT_EQ(VBlank_Count(), 2);
    Timing_SetTestClock(nullptr);
}

TEST(ShellPacing, AGameAtHalfTheRefreshPresentsEveryOtherBlankUnlessItSleeps)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame(0, 30));
    ASSERT_TRUE(world.Launch({"-runTest"}));
    // The null host's display reports no rate: 60 Hz.
    NullHost_Window().refresh = 0;
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    // The collector's timed waits would move the test clock too.
    EndGCThread();
    // The first frames land on the blank grid; from then on every other blank.
    ASSERT_TRUE(Shell_Tick());
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_SyncInterval, 2);
    for (int frame = 0; frame < 3; ++frame)
    {
        const int64_t before = world.clock.now;
        const int64_t presents = GLView_Presents();
        ASSERT_TRUE(Shell_Tick());
        EXPECT_EQ(GLView_Presents(), presents + 1);
        EXPECT_NEAR(double(world.clock.now - before), 2 * 16666.7, 2.0);
    }
    // Sleep timing: the frame loop's own timed wait paces the frame, the present waits for no blank.
    g_UseSleepTiming = true;
    ASSERT_TRUE(Shell_Tick());
    const int64_t before = world.clock.now;
    g_SyncInterval = 2;
    endRender(true);
    EXPECT_EQ(world.clock.now, before);
    g_UseSleepTiming = false;
}
} // namespace
