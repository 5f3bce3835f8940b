// The engine-state machine on the test clock: the splash's timings, the data-file choice, a
// minimised window, the single step, and every way the application or the window closes.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/Graphics_Frame.h"
#include "Linux_Runner/MainWindow.h"
#include "ShellWorld.h"
#include "support/ScopedOverride.h"

namespace
{
// Counts the engine frames that ran a step (frame start without a pause).
int g_frameStarts = 0;

struct CountFrames
{
    ScopedOverride<GraphicsObserverHooks> observer{g_GraphicsObserver};
    CountFrames()
    {
        g_frameStarts = 0;
        g_GraphicsObserver.call = [](const char* name, int32_t)
        {
            if (std::strcmp(name, "GR_D3D_Start_Frame") == 0) ++g_frameStarts;
        };
    }
};

void Push(HostEventKind kind)
{
    NullHost_Window().events.push_back({kind, 0, 0});
}

TEST(ShellStates, SplashWaitsCountFromEachStateEntry)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch());
    EXPECT_EQ(ShellWorld::State(), EngineState_EngineStartup);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_SplashWait);
    const struct
    {
        double seconds; // moved before the tick
        int32_t state;  // after it
    } steps[] = {
        {0.19, EngineState_SplashWait},  {0.011, EngineState_SplashShow}, {0.19, EngineState_SplashShow},
        {0.011, EngineState_SplashHold}, {2.99, EngineState_SplashHold},  {0.011, EngineState_GameBegin},
        {0, EngineState_GameRunning},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.state);
        world.Advance(step.seconds);
        ASSERT_TRUE(Shell_Tick());
        EXPECT_EQ(ShellWorld::State(), step.state);
        // The window is shown with the first splash frame.
        EXPECT_EQ(NullHost_Window().shown, step.state != EngineState_SplashWait);
    }
    EXPECT_TRUE(Run_Running);
    EXPECT_FALSE(g_ReStart);
}

TEST(ShellStates, RunTestPassesEachSplashStateOnItsFirstTick)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    for (int32_t state : {EngineState_SplashWait, EngineState_SplashShow, EngineState_SplashHold,
                          EngineState_GameBegin, EngineState_GameRunning})
    {
        ASSERT_TRUE(Shell_Tick());
        EXPECT_EQ(ShellWorld::State(), state);
    }
}

TEST(ShellStates, TheDataFileChoosesTheFirstState)
{
    const struct
    {
        const char* name; // written in the bundle folder, "" for none
        bool named;       // given with "-game"
        int32_t state;
    } cases[] = {
        {"game.ios", false, EngineState_EngineStartup},
        // The extension test is case-sensitive: an upper-case ZIP is a data file.
        {"GAME.ZIP", true, EngineState_EngineStartup},
        {"game.zip", true, EngineState_AssetExpanding},
        // A name that is no file is looked up when the game is read.
        {"", true, EngineState_EngineStartup},
        {"", false, EngineState_AssetServerStart},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShellWorld world;
        std::vector<std::string> arguments;
        if (c.name[0]) world.bundle.WriteFile(c.name, "FORM");
        if (c.named) arguments = {"-game", world.bundle / (c.name[0] ? c.name : "missing.ios")};
        PassedInitialSetup = false;
        ASSERT_TRUE(world.Launch(arguments));
        EXPECT_EQ(ShellWorld::State(), c.state);
        // Without a game the window options are applied before any engine start.
        EXPECT_EQ(PassedInitialSetup, c.state == EngineState_AssetServerStart);
        EXPECT_EQ(g_PackageBuild, c.state != EngineState_AssetServerStart);
    }
}

TEST(ShellStates, AGameFoundNowhereEndsTheProcessWithStatus1)
{
    ShellWorld world;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(world.Launch({"-game", "nowhere.ios"}));
    EXPECT_FALSE(Shell_Tick());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to find game!!: "), std::string::npos);
    EXPECT_EQ(Shell_Finish(), 1);
}

TEST(ShellStates, AMinimisedWindowRunsNoFrameButAPendingQuitEnds)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    CountFrames frames;
    NullHost_Window().minimised = true;
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_frameStarts, 0);
    debugWindowSingleStop();
    EXPECT_FALSE(Shell_Tick());
    EXPECT_EQ(g_runtimeEnds, 1);
}

TEST(ShellStates, TheSingleStepRunsOneFrameAndLeavesTheGamePaused)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    CountFrames frames;
    debugWindowPause();
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_frameStarts, 0);
    debugWindowSingleStep();
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_frameStarts, 1);
    EXPECT_TRUE(Run_Paused);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_frameStarts, 1);
    debugWindowRun();
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(g_frameStarts, 2);
}

TEST(ShellStates, QuitOrCloseEndsTheRuntimeOnceWhereverItComes)
{
    const struct
    {
        const char* name;
        int32_t state; // where the request arrives
        HostEventKind kind;
        int ends; // runtime ends by the time the process ends
    } cases[] = {
        // Before the runtime started: at once, nothing to end.
        {"quit before the start", EngineState_EngineStartup, HostEventKind::Quit, 0},
        // During the splash the game has not begun: the request is not refused.
        {"quit during the splash", EngineState_SplashShow, HostEventKind::Quit, 1},
        {"close during the splash", EngineState_SplashHold, HostEventKind::Close, 1},
        {"quit while running", EngineState_GameRunning, HostEventKind::Quit, 1},
        {"close while running", EngineState_GameRunning, HostEventKind::Close, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShellWorld world;
        world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
        ASSERT_TRUE(world.Launch({"-runTest"}));
        ASSERT_TRUE(world.TickUntil(c.state));
        Push(c.kind);
        EXPECT_FALSE(Shell_Tick());
        EXPECT_EQ(Shell_Finish(), 0);
        EXPECT_EQ(g_runtimeEnds, c.ends);
        // No engine thread outlives the shell into the process's exit.
        EXPECT_EQ(g_pGCThread, nullptr);
    }
}

TEST(ShellStates, ALauncherRefusesTheQuitEndsTheRunAndBeginsItAgain)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    SetLaunchedFromPlayer(nullptr, true);
    EXPECT_FALSE(applicationShouldTerminate());
    EXPECT_FALSE(Run_Running);
    EXPECT_EQ(ShellWorld::State(), EngineState_GameEnding);
    EXPECT_EQ(g_runtimeEnds, 0);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_GameBegin);
    EXPECT_EQ(g_runtimeEnds, 1);
    EXPECT_FALSE(g_FirstRun);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_GameRunning);
    EXPECT_TRUE(Run_Running);
    // The window's close is refused the same way.
    EXPECT_FALSE(windowShouldClose());
    EXPECT_EQ(ShellWorld::State(), EngineState_GameEnding);
}
} // namespace
