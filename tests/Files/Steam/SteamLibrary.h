#pragma once
// The Steam tests' fixture: the test library copied into a fresh folder that the loader is
// pointed at, app id 480, both consoles captured; a running Steam is shut down afterwards.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Steam/Steam.h"
#include "Files/Support/Timing.h"
#include "SteamFixture.h"
#include "support/CaptureConsole.h"
#include "support/PostedEvents.h"
#include "support/FileAreaTest.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

inline std::string s_libraryFolder;

class SteamLibrary : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        RowId("steam_initialised"); // the families first, so their lines are not taken for Steam's
        Steam_ResetForTests();
        s_libraryFolder = m_folder.Path();
        g_SteamHostHooks.libraryFolder = [] { return s_libraryFolder; };
        g_SteamAppId = 480;
        m_debug.text.clear();
        m_release.text.clear();
    }
    void TearDown() override
    {
        if (Steam_IsInitialised())
        {
            TimingTestClock clock;
            Timing_SetTestClock(&clock);
            Steam_Shutdown();
            Timing_SetTestClock(nullptr);
        }
        Steam_ResetForTests();
        g_SteamAppId = 0;
        g_SteamHostHooks = SteamHostHooks::Default();
        for (void* handle : m_handles)
            dlclose(handle);
        FileAreaTest::TearDown();
    }

    // Copies the test library (`kind`: "full" or "lacking") into `folder` and returns its state.
    SteamFixtureState* Place(const std::string& folder, const char* kind = "full")
    {
        const std::string path = folder + "/libsteam_api.so";
        std::filesystem::copy_file(std::string(QX_STEAM_FIXTURES) + "/" + kind + "/libsteam_api.so", path,
                                   std::filesystem::copy_options::overwrite_existing);
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        if (!handle) return nullptr;
        m_handles.push_back(handle);
        auto state = reinterpret_cast<SteamFixtureStateFn>(dlsym(handle, "SteamFixture_State"));
        return state ? state() : nullptr;
    }

    TempFolder m_folder;
    std::vector<void*> m_handles;
    CaptureConsole m_debug, m_release;
    ScopedOverride<tagIConsole*> m_debugConsole{dbg_csol, &m_debug};
    ScopedOverride<tagIConsole*> m_releaseConsole{rel_csol, &m_release};
};

// Steam started on the test library (BeforeStart scripts its answers first); the calls made
// while starting and any events posted so far are dropped.
class SteamRunning : public SteamLibrary
{
protected:
    void SetUp() override
    {
        SteamLibrary::SetUp();
        m_state = Place(s_libraryFolder);
        ASSERT_NE(m_state, nullptr);
        BeforeStart();
        Steam_Init();
        ASSERT_TRUE(Steam_IsInitialised());
        m_state->calls.clear();
        TakeEvents();
    }
    void TearDown() override
    {
        TakeEvents();
        SteamLibrary::TearDown();
    }
    virtual void BeforeStart() {}

    SteamFixtureState* m_state = nullptr;
};
