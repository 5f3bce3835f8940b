/*
 * Runs the runner's shell inside the test process and puts the process-wide state back afterwards.
 * A test writes its game into the bundle folder before calling Launch, since the launch picks the
 * first state from what it finds there. It then drives the state machine with Shell_Tick or
 * TickUntil, moves time with Advance, and reads the null window, the console text and
 * g_runtimeEnds. Everything is wired through globals, so only one ShellWorld may be alive at a
 * time.
 */
#pragma once
// The shell in process on the null host: a small packed game as the bundle's "game.ios", the
// test clock (time moves only when a test or a wait moves it), the mixer's test device, captured
// consoles, and a count of the runtime's ends (Mac_End runs the shut-down rows once each).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/RefString.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/Shell.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/CaptureConsole.h"
#include "support/GameDataTeardown.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"

// Lives at namespace scope because the hook that raises it is a lambda without captures.
inline int g_runtimeEnds = 0;

class ShellWorld
{
public:
    // A game of one empty room, without scripts, as file contents.
    static std::string SmallGame(uint32_t flags = 0, float speed = 60)
    {
        PackFile file;
        PackHeader header;
        header.projectName = "Shell";
        header.roomOrder = {0};
        header.flags = flags;
        header.gameSpeed = speed;
        Pack_Header(file, header);
        Pack_NoCode(file);
        PackRoom room;
        room.name = "rm_start";
        // Gives the room a layer list that is present but empty, which is not the same as having
        // no list.
        room.layers.emplace();
        Pack_Rooms(file, {room});
        const std::vector<uint8_t> bytes = file.Build();
        // Copied by range, so zero bytes inside the packed file are kept.
        return std::string(bytes.begin(), bytes.end());
    }

    ShellWorld()
    {
        m_consoles[0] = init_csol;
        m_consoles[1] = dbg_csol;
        m_consoles[2] = rel_csol;
        dbg_csol = rel_csol = &debug;
        Timing_SetTestClock(&clock);
        TestAudio_Install();
        LoadSave::SetSaveFolder(save.Path().c_str());
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        // The hook table must hold a row of this name, because the pointer is used right after the
        // loop.
        for (int i = 0; i < g_QuitHookCount; ++i)
            if (std::string(g_QuitHooks[i].name) == "CleanGestures") m_countRow = &g_QuitHooks[i];
        m_countRow->routine = [] { ++g_runtimeEnds; };
        g_runtimeEnds = 0;
        DialogPanels_Reset();
        ForgetViewWindow();
        // Only these fields are reset. A test that changes others, such as the screens or full
        // screen, must restore them itself.
        NullWindow& window = NullHost_Window();
        window.events.clear();
        window.minimised = window.shown = false;
    }

    ~ShellWorld()
    {
        // Runs first, while the test clock, audio device and folders are still in place. A test
        // may already have called Shell_Finish, so it has to bear a second call.
        if (m_launched) Shell_Finish();
        DialogPanels_Reset();
        m_countRow->routine = nullptr;
        GameData_FreeObjects();
        alutExit();
        TestAudio_Uninstall();
        // The collector's timed waits use the test clock, so its thread must end before the clock
        // is taken away below.
        EndGCThread();
        for (char** text : {&g_pCommandLine, &g_pGameName, &g_pOrigName})
        {
            QXStrFree(*text);
            *text = nullptr;
        }
        // Runs change these: one without a game clears g_PackageBuild, and one that begins again
        // clears g_FirstRun. The next launch in this process needs the starting values.
        g_bGetResolution = true;
        g_CommandLineProcessed = false;
        g_PackageBuild = true;
        g_bLaunchedFromPlayer = g_RunTest = false;
        g_ReStart = g_FirstRun = true;
        Run_Running = Run_Paused = false;
        New_Room = -1;
        ProcessCommandLine(nullptr);
        g_HttpClientHooks = HttpClientHooks::Default();
        g_AudioHostHooks = AudioHostHooks::Default();
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
        LoadSave::SetGameFile(nullptr);
        Timing_SetTestClock(nullptr);
        init_csol = m_consoles[0];
        dbg_csol = m_consoles[1];
        rel_csol = m_consoles[2];
    }

    // Launches the shell with these arguments after the program's name.
    bool Launch(std::vector<std::string> arguments = {})
    {
        m_arguments = {"runner"};
        m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
        m_argv.clear();
        // Pointers are taken only once the list is complete, since growing it could move the
        // strings. Both lists are members so that argv stays valid after Launch returns.
        for (std::string& argument : m_arguments)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        int status = 0;
        m_launched = Shell_Launch(int(m_arguments.size()), m_argv.data(), &status);
        return m_launched;
    }

    // Ticks until the state is `state` (at most `limit` ticks); false when it never came.
    bool TickUntil(int32_t state, int limit = 20)
    {
        // The state is checked before each tick, so a state already reached costs none. With
        // "-runTest" the running game is five ticks from start-up; without it the splash also
        // needs Advance.
        for (int i = 0; i < limit && State() != state; ++i)
            if (!Shell_Tick()) return false;
        return State() == state;
    }

    static int32_t State() { return macRunnerDelegate->engineState; }
    // The clock counts whole microseconds, so 0.5 adds 500000 and any smaller fraction is dropped.
    void Advance(double seconds) { clock.now += int64_t(seconds * 1e6); }

    TimingTestClock clock;
    CaptureConsole debug;
    TempFolder bundle, save;

private:
    tagIConsole* m_consoles[3];
    RunnerHookRow* m_countRow = nullptr;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    bool m_launched = false;
};
