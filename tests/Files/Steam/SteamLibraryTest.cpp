// Steam with the test library copied into the folder the loader is pointed at: the start-up
// lines and their order, a missing interface or entry point, a failed start, the per-step
// service of stats, and a shut-down that leaves nothing registered. A library anywhere but that
// folder is never loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Steam/Steam.h"
#include "Files/Support/Timing.h"
#include "SteamFixture.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

#include "SteamLibrary.h"

namespace
{
// Takes Steam from start to shut-down against a copied library and watches it from both sides.
// Each test first settles what the loader will meet, by where it places a library, which kind, and
// what it sets in the returned state. That state is shared with the code being tested, because
// opening the same path twice gives the same loaded library; its fields steer the start, and its
// counters and call list show what was done. Console text is compared whole where order matters
// and searched where one line does. Posted notifications need a Steam_Process to arrive.
TEST_F(SteamLibrary, StartsTheModulesInOrderAndShutsThemDown)
{
    SteamFixtureState* state = Place(s_libraryFolder);
    ASSERT_NE(state, nullptr);
    Steam_Init();
    // The "set to true" line has no line break, so the second "Steam_Init" follows directly on it.
    // The comparison is exact, and adding a break there would fail it.
    EXPECT_EQ(m_debug.text, "Steam_Init\n"
                            "Steam - SteamAPI_InitSafe\n"
                            "Steam - SteamClient()->SetWarningMessageHook()\n"
                            "Steam - Steam_UserStats_Init()\n"
                            "Steam - Steam_RemoteStorage_Init()\n"
                            "Steam - Steam_Screenshots_Init()\n"
                            "Steam - Steam_Friends_Init()\n"
                            "Steam - Steam_UGC_Init()\n"
                            "Logged in steam user id 76561197960287930\n"
                            "Found 0 subscribed items\n"
                            "g_bSteamInitialised being set to true"
                            "Steam_Init\n"
                            "LoadSteamLib and _steamInit both ok\n");
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(state->callbacks.size(), 8u); // three stats, screenshots, overlay, three Workshop
    EXPECT_EQ(state->calls, (std::vector<std::string>{"RequestCurrentStats", "HookScreenshots 1"}));
    ASSERT_NE(state->warningHook, nullptr);
    m_debug.text.clear();
    // Calls the installed hook as Steam would; the text must reach the debug console unchanged,
    // with no prefix or extra line break.
    state->warningHook(0, "a warning\n");
    EXPECT_EQ(m_debug.text, "a warning\n");

    m_debug.text.clear();
    Steam_Init();
    EXPECT_EQ(m_debug.text, "Steam already initialised\n");

    // With the test clock installed, the pause in the shut-down moves clock.now by 1000000 and the
    // test does not wait for it. The clock is a local variable, so it is taken out again before
    // the test ends.
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    Steam_Shutdown();
    Timing_SetTestClock(nullptr);
    EXPECT_EQ(m_release.text, "Steam_Shutdown1\nSteam_Shutdown2\nSteam_Shutdown3\nSteam_Shutdown4\n"
                              "Steam_Shutdown5\nSteam_Shutdown6\nSteam_Shutdown7\nSteam_Shutdown8\n"
                              "Steam_Shutdown9\n");
    EXPECT_EQ(clock.now.load(), 1000000);
    EXPECT_FALSE(Steam_IsInitialised());
    // The state can still be read after the shut-down because Place keeps its own handle to the
    // library, closed in TearDown.
    EXPECT_EQ(state->shutdownCalls, 1);
    EXPECT_TRUE(state->callbacks.empty());
    EXPECT_TRUE(state->callResults.empty());
}

TEST_F(SteamLibrary, AMissingInterfaceStopsTheFetchAndSteamStillStarts)
{
    SteamFixtureState* state = Place(s_libraryFolder);
    ASSERT_NE(state, nullptr);
    state->missingInterface = "STEAMUSERSTATS_INTERFACE_VERSION011";
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised());
    ASSERT_NE(g_SteamContext, nullptr);
    // Interfaces are fetched in a fixed order and the fetch ends at the first one missing.
    // matchmakingServers comes before the user stats and is set; apps, ugc and screenshots come
    // after and stay null, although the library does not lack them. An initialised Steam therefore
    // doesn't promise that an interface pointer is set.
    EXPECT_NE(g_SteamContext->matchmakingServers, nullptr);
    EXPECT_EQ(g_SteamContext->userStats, nullptr);
    EXPECT_EQ(g_SteamContext->apps, nullptr);
    EXPECT_EQ(g_SteamContext->ugc, nullptr);
    EXPECT_NE(m_debug.text.find("SteamUGC is NULL, stopping init\n"), std::string::npos);
    EXPECT_EQ(g_SteamContext->screenshots, nullptr);
    EXPECT_TRUE(state->calls.empty()); // neither stats nor screenshots were there to call
}

TEST_F(SteamLibrary, AMissingEntryPointPrintsItsLineAndStaysNull)
{
    // The "lacking" library has no SteamAPI_Init. The start goes through SteamAPI_InitSafe, which
    // it does have, so the gap costs a printed line and a null pointer but not the start.
    ASSERT_NE(Place(s_libraryFolder, "lacking"), nullptr);
    Steam_Init();
    EXPECT_NE(m_debug.text.find("ERROR: Failed to find function SteamAPI_Init :error "), std::string::npos)
        << m_debug.text;
    EXPECT_EQ(g_SteamEntryPoints.init, nullptr);
    EXPECT_NE(g_SteamEntryPoints.initSafe, nullptr);
    EXPECT_TRUE(Steam_IsInitialised());
}

TEST_F(SteamLibrary, AFailedStartIsFinal)
{
    SteamFixtureState* state = Place(s_libraryFolder);
    ASSERT_NE(state, nullptr);
    state->initSafe = false;
    Steam_Init();
    EXPECT_EQ(m_debug.text, "Steam_Init\nSteam - SteamAPI_InitSafe\nSteamAPI_InitSafe() failed\n"
                            "SteamInit failed with no msg\n");
    EXPECT_FALSE(Steam_IsInitialised());
    m_debug.text.clear();
    state->initSafe = true;
    // The second try uses another way in and a library that would now agree, yet it is turned
    // away. The line says "already initialised" while Steam_IsInitialised is false: what blocks it
    // is that a start was attempted, not that one succeeded. The count of 1 below shows the
    // library was not asked again.
    MacAppSteamInit("480");
    EXPECT_EQ(m_debug.text, "MacAppSteamInit 480\nSteam already initialised\n");
    EXPECT_EQ(state->initSafeCalls, 1);
    EXPECT_FALSE(Steam_IsInitialised());
}

// Only the loader's folder counts: a library beside the data file (the bundle) or in the save
// area may have come with a downloaded package.
TEST_F(SteamLibrary, ALibraryOutsideTheExecutablesFolderIsNeverLoaded)
{
    // Both copies are complete and would start if used, while s_libraryFolder stays without one.
    SteamFixtureState* besideData = Place(m_bundle.Path());
    SteamFixtureState* inSave = Place(m_save.Path());
    ASSERT_NE(besideData, nullptr);
    ASSERT_NE(inSave, nullptr);
    Steam_Init();
    EXPECT_FALSE(Steam_IsInitialised());
    // The two spaces after "from" belong to the line.
    EXPECT_NE(m_debug.text.find("Error: Failed to load libsteam_api.so from  " + s_libraryFolder +
                                "/libsteam_api.so\n"),
              std::string::npos)
        << m_debug.text;
    // Place opens the copies itself, so being loaded proves nothing here; the start calls are
    // counted instead.
    EXPECT_EQ(besideData->initSafeCalls + inSave->initSafeCalls, 0);
}

TEST_F(SteamLibrary, StatsWaitUntilReceivedAndTwoChangesStoreOnce)
{
    SteamFixtureState* state = Place(s_libraryFolder);
    ASSERT_NE(state, nullptr);
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised());
    // Before the stats arrive the answer is 0, which scripts can tell from the -1 given when Steam
    // isn't running.
    EXPECT_EQ(Num("steam_set_achievement", {Str("WIN")}), 0);
    EXPECT_EQ(Num("steam_stats_ready"), 0);
    // Another game's stats change nothing.
    state->Post(k_iUserStatsReceived, 0, UserStatsReceived_t{481, k_EResultOK, state->steamId});
    Steam_Process();
    EXPECT_EQ(Num("steam_stats_ready"), 0);
    state->Post(k_iUserStatsReceived, 0, UserStatsReceived_t{480, k_EResultOK, state->steamId});
    m_debug.text.clear();
    Steam_Process();
    EXPECT_EQ(m_debug.text, "Received stats and achievements from Steam\n");
    EXPECT_EQ(Num("steam_stats_ready"), 1);

    state->calls.clear();
    EXPECT_EQ(Num("steam_set_stat_int", {Str("kills"), Real(3)}), 1);
    EXPECT_EQ(Num("steam_set_achievement", {Str("WIN")}), 1);
    EXPECT_EQ(Num("steam_get_stat_int", {Str("kills")}), 3);
    EXPECT_EQ(Num("steam_get_achievement", {Str("WIN")}), 1);
    // Setting a value marks the stats as changed, and the mark is cleared when a store succeeds.
    // The four steps here fail, fail, succeed and find nothing to do, which makes three StoreStats
    // calls for the two changes.
    state->storeStatsResult = false;
    Steam_Process();
    Steam_Process(); // a failed store is tried again
    state->storeStatsResult = true;
    Steam_Process();
    Steam_Process(); // stored: nothing more
    EXPECT_EQ(state->calls, (std::vector<std::string>{"SetStat kills 3", "SetAchievement WIN", "StoreStats",
                                                      "StoreStats", "StoreStats"}));
    // Two steps while waiting for the stats and four while storing: each Steam_Process runs the
    // callbacks once, whether or not there is something to store.
    EXPECT_EQ(state->runCallbacksCalls, 6);
}
using SteamStats = SteamRunning;

// Steam's notifications about stats print their lines, and only for this game.
TEST_F(SteamStats, NotificationsPrintTheirLinesForThisGameOnly)
{
    struct Case
    {
        uint64_t game;
        int32_t result;
        const char* line;
    };
    // Result 1 is success, 8 has a line of its own, and 2 stands for the other errors. The last
    // case pairs success with game 481, so its silence can come just from the game check.
    for (const Case& c :
         {Case{480, 1, "StoreStats - success\n"}, Case{480, 8, "StoreStats - some failed to validate\n"},
          Case{480, 2, "Error storing stats\n"}, Case{481, 1, ""}})
    {
        m_debug.text.clear();
        m_state->Post(k_iUserStatsStored, 0, UserStatsStored_t{c.game, c.result});
        Steam_Process();
        EXPECT_EQ(m_debug.text, c.line) << c.game << " " << c.result;
    }
    m_debug.text.clear();
    // One Steam_Process delivers all three records in the order posted. The one for 481 prints
    // nothing, and the failed receipt prints its result, 2, and leaves the stats not ready.
    m_state->Post(k_iUserAchievementStored, 0, UserAchievementStored_t{481});
    m_state->Post(k_iUserAchievementStored, 0, UserAchievementStored_t{480});
    m_state->Post(k_iUserStatsReceived, 0, UserStatsReceived_t{480, 2, m_state->steamId});
    Steam_Process();
    EXPECT_EQ(m_debug.text, "achievement store SUCCESS\nRequestStats - failed: 2\n");
    EXPECT_EQ(Num("steam_stats_ready"), 0);

    // A failed receipt is not final: a later good one opens the stats for setting.
    m_state->Post(k_iUserStatsReceived, 0, UserStatsReceived_t{480, 1, m_state->steamId});
    Steam_Process();
    EXPECT_EQ(Num("steam_set_stat_float", {Str("time"), Real(1.5)}), 1);
    // Drops the receipt's line, so the text below comes from the storing step alone.
    m_debug.text.clear();
    Steam_Process();
    EXPECT_EQ(m_debug.text, "StoreStats called\n");
}
} // namespace
