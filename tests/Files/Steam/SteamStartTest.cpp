// Steam start-up without the library: the load failure lines, a failed start that is final, and
// the app id from the bundle key.
#include <gtest/gtest.h>

#include <string>

#include "Files/Steam/Steam.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// Runs Steam start-up against an empty temporary folder, so that loading the library fails and the
// console lines can be compared word for word. SetUp resets the Steam state and then points the
// library folder hook at this string; the hook's lambda captures nothing, so it reaches the folder
// through a variable of static storage. TearDown puts back the state, the app id and the hooks
// before another test runs.
std::string s_folder;

class SteamStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Steam_ResetForTests();
        s_folder = m_empty.Path();
        g_SteamHostHooks.libraryFolder = [] { return s_folder; };
    }
    void TearDown() override
    {
        Steam_ResetForTests();
        g_SteamAppId = 0;
        g_SteamHostHooks = SteamHostHooks::Default();
    }

    TempFolder m_empty;
    CaptureConsole m_debug;
    // Declared after m_debug, whose address it takes, so it is built later and destroyed first.
    ScopedOverride<tagIConsole*> m_console{dbg_csol, &m_debug};
};

TEST_F(SteamStart, WithoutAnAppIdNothingIsLoaded)
{
    g_SteamAppId = 0;
    Steam_Init();
    EXPECT_EQ(m_debug.text, "");
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(g_bUseSteam);
}

TEST_F(SteamStart, AMissingLibraryPrintsTheLoadFailureAndTheFailedStartIsFinal)
{
    g_SteamAppId = 480;
    Steam_Init();
    const std::string path = s_folder + "/libsteam_api.so";
    EXPECT_EQ(m_debug.text, "Steam_Init\n"
                            "Error: Failed to load libsteam_api.so from  " +
                                path +
                                "\n"
                                "dlerror:" +
                                path +
                                ": cannot open shared object file: No such file or directory\n"
                                "Failed LoadSteamLib() call: Error loading libsteam_api.so\n"
                                "SteamInit failed: Error loading libsteam_api.so\n");
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(g_bSteamInitFailed);

    m_debug.text.clear();
    MacAppSteamInit("480");
    // The second request stops here without repeating the load lines, though the id still goes
    // from 480 to -480.
    EXPECT_EQ(m_debug.text, "MacAppSteamInit 480\nSteam already initialised\n");
    EXPECT_EQ(g_SteamAppId, -480);
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamStart, TheBundleKeyStoresTheIdNegated)
{
    MacAppSteamInit("480");
    EXPECT_EQ(g_SteamAppId, -480);
    // rfind from position 0 can match only at the very start, so this checks a prefix and ignores
    // the lines after it.
    EXPECT_EQ(
        m_debug.text.rfind("MacAppSteamInit 480\nSteam being initialised with appId 480\nSteam_Init\n", 0),
        0u)
        << m_debug.text;
    m_debug.text.clear();
    Steam_ResetForTests();
    MacAppSteamInit("0");
    EXPECT_EQ(m_debug.text, "MacAppSteamInit 0\n");
    EXPECT_FALSE(g_bUseSteam);
}
} // namespace
