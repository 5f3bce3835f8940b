// The frame with the fixed clock: the wait or the swap interval chosen from the display's refresh
// rate and the game speed, the clock going back, frames counted while paused, and the frame's
// end when the game stops.
#include <gtest/gtest.h>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "LoopWorld.h"

namespace
{
class FramePacing : public LoopWorld
{
protected:
    void SetUp() override
    {
        LoopWorld::SetUp();
        // A game run by an earlier case may have left other pacing options.
        PacingDefaults();
        Objects({Obj("A", -1, {Ev(3, 0, 0)})});
        Run_Running = true;
        Run_Paused = true;
        MainLoop_Init();
        release.text.clear();
    }
    void TearDown() override
    {
        Run_Running = Run_Paused = false;
        PacingDefaults();
        g_GlobalGameFrame = 0;
        LoopWorld::TearDown();
    }

    static void PacingDefaults()
    {
        g_DisplayRefresh = 60;
        g_Sync = 1;
        g_SyncInterval = 0;
        g_bRoomSpeedSync = true;
        g_UseSleepTiming = g_ForceSleepTiming = false;
        g_GameTimer.SetFrameRate(0);
        // A scene or timing frame an earlier case left open would be measured from its start.
        begin_end = g_BeginPerf = false;
    }

    // One paused frame at `speed` on a display of `refresh` hertz: the time it waited.
    int64_t Frame(float refresh, int32_t speed)
    {
        g_DisplayRefresh = refresh;
        Run_Room->m_speed = speed;
        const int64_t before = clock.now;
        MainLoop_Process();
        return clock.now - before;
    }
};

TEST_F(FramePacing, TheSwapIntervalPacesSpeedsNearAWholeFractionOfTheRefreshRate)
{
    const struct
    {
        float refresh;
        int32_t speed;
        uint8_t sync;
        int32_t interval;
        int64_t wait;
    } cases[] = {
        {60, 30, 1, 2, 0},  {60, 45, 1, 1, 22222},  {60, 1000, 1, 1, 0},    {60, 60, 1, 1, 0},
        {120, 30, 1, 4, 0}, {150, 30, 1, 1, 33333}, {144, 30, 1, 1, 33333}, {59.5f, 30, 1, 2, 0},
        {60, 30, 0, 2, 0},  {60, 45, 0, 0, 22222},  {60, 0, 1, 1, 1000000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.refresh) + " Hz, speed " + std::to_string(c.speed));
        g_Sync = c.sync;
        g_SyncInterval = -1;
        EXPECT_EQ(Frame(c.refresh, c.speed), c.wait);
        EXPECT_EQ(slp, c.wait);
        EXPECT_EQ(g_SyncInterval, c.interval);
    }
    // A speed of 0 was set to 1 in the room.
    EXPECT_EQ(Run_Room->m_speed, 1);
    EXPECT_EQ(g_RoomSpeed, 1);

    // The time already spent counts against the budget.
    clock.now += 10000;
    EXPECT_EQ(Frame(60, 45), 12222);
}

TEST_F(FramePacing, SleepTimingAndSyncOffAndTheNewerLayoutsTimer)
{
    g_UseSleepTiming = true;
    g_SyncInterval = 5;
    EXPECT_EQ(Frame(60, 30), 33333);
    EXPECT_EQ(g_SyncInterval, 5);
    g_UseSleepTiming = false;

    // Without pacing no wait happens and the interval stays.
    g_bRoomSpeedSync = false;
    EXPECT_EQ(Frame(60, 45), 0);
    EXPECT_EQ(slp, 22222);
    EXPECT_EQ(g_SyncInterval, 5);
    g_bRoomSpeedSync = true;

    // The newer layout paces by the game timer; a timer without a rate runs at 60 unpaced.
    g_isTarn = true;
    g_GameTimer.SetFrameRate(30);
    EXPECT_EQ(Frame(60, 45), 0);
    EXPECT_EQ(g_SyncInterval, 2);
    EXPECT_EQ(g_RoomSpeed, 30);
    g_GameTimer.SetFrameRate(0);
    EXPECT_EQ(Frame(60, 45), 0);
    EXPECT_EQ(g_RoomSpeed, 60);
    EXPECT_EQ(g_SyncInterval, 1);
}

TEST_F(FramePacing, TheClockGoingBackRestartsTheFrameAndFramesCountWhilePaused)
{
    clock.now = 5000000;
    MainLoop_Init();
    clock.now = 1000000; // earlier than the last frame's end
    EXPECT_EQ(Frame(60, 45), 22222);
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(lastfpstime, clock.now);

    // Paused: no step and no frame drawn, but the frames are counted.
    clock.now = 0;
    MainLoop_Init();
    const int64_t frame = g_GlobalGameFrame;
    int frames = 0;
    while (Fps == 0 && frames < 100)
    {
        Frame(60, 45);
        ++frames;
    }
    EXPECT_EQ(frames, 46);
    EXPECT_EQ(Fps, 45);
    EXPECT_EQ(g_GlobalGameFrame, frame + 46);
    EXPECT_EQ(g_NullRenderer.frameStarts, 0);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(FramePacing, AFrameThatEndsTheGameIsShownAndStopsTheRun)
{
    Spawn(0, 100001);
    Run_Paused = false;
    const struct
    {
        int32_t request;
        bool execute;
    } cases[] = {{ROOM_END_GAME, false}, {ROOM_STOP, false}, {-1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        Run_Running = true;
        g_traceBodies[0] = [&](CInstance*, CInstance*)
        {
            New_Room = c.request;
            if (c.execute) g_pExecuteGame = QXStrDup("other.ios");
        };
        g_NullRenderer.frameFinishes = g_NullRenderer.framesPresented = 0;
        Run_Room->m_speed = 45;
        EXPECT_EQ(MainLoop_Process(), 60);
        EXPECT_FALSE(Run_Running);
        EXPECT_EQ(g_NullRenderer.frameFinishes, 1);
        EXPECT_EQ(g_NullRenderer.framesPresented, 1);
        if (c.execute)
        {
            EXPECT_EQ(New_Room, ROOM_STOP);
        }
        QXStrFree(g_pExecuteGame);
        g_pExecuteGame = nullptr;
        New_Room = -1;
    }

    // A running frame returns the room's speed and shows its frame.
    g_traceBodies[0] = nullptr;
    Run_Running = true;
    EXPECT_EQ(MainLoop_Process(), 45);
    EXPECT_TRUE(g_NullRenderer.lastPresent);
    EXPECT_TRUE(Run_Running);
}

// fps_real is 1,000,000 over the frame's own duration (step and drawing, timed by the overlay
// between scene begin and end; the wait before it does not count); a frame the clock cannot
// measure counts as 1 µs.
TEST_F(FramePacing, TheRealFrameRateIsThatOfTheFramesOwnWork)
{
    g_GraphicsInitialised = true; // the device open without a context: scenes begin and end
    Spawn(0, 100001);
    Run_Paused = false;
    Run_Room->m_speed = 45;
    const struct
    {
        int64_t stepTime;
        float fps;
    } cases[] = {{2500, 400}, {3, 333333.344f}, {0, 1000000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stepTime);
        g_traceBodies[0] = [&](CInstance*, CInstance*) { clock.now += c.stepTime; };
        MainLoop_Process();
        EXPECT_EQ(g_curRoomFPS, c.fps);
    }
    g_traceBodies[0] = nullptr;
    g_GraphicsInitialised = false;
}
} // namespace
