#include "support/RunnerHarness.h"

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/MainWindow.h"
#include "Linux_Runner/Shell.h"
#include "support/GameDataTeardown.h"
#include "support/QueuedInput.h"
#include "support/RowCall.h"

namespace
{
SLLVMVars g_code;

void FillRecord(SLLVMVars* record)
{
    *record = g_code;
}

tagIConsole* g_savedConsoles[3];
} // namespace

RunnerHarness::RunnerHarness(const SLLVMVars& code)
{
    g_code = code;
    g_savedConsoles[0] = init_csol;
    g_savedConsoles[1] = dbg_csol;
    g_savedConsoles[2] = rel_csol;
    dbg_csol = rel_csol = &debug;
    Timing_SetTestClock(&clock);
    // The game's sound renders only when a test asks for frames.
    TestAudio_Install();
    LoadSave::SetSaveFolder(save.Path().c_str());
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    QueuedInput::Reset();
}

RunnerHarness::~RunnerHarness()
{
    if (m_started && !m_ended) End();
    GameData_FreeObjects();
    // A run that never reached the game's end still leaves the mixer stopped.
    alutExit();
    TestAudio_Uninstall();
    // The game's end frees the objects but leaves the collector thread running; its timed waits
    // read the test clock, which goes with this harness.
    EndGCThread();
    QXStrFree(g_pCommandLine);
    g_pCommandLine = nullptr;
    // A launch the game asked for (qxg_player_run) is not the next harness's start.
    g_bLaunchedFromPlayer = false;
    QXStrFree(g_pGameName);
    g_pGameName = nullptr;
    QXStrFree(g_pOrigName);
    g_pOrigName = nullptr;
    g_CompiledCodeHooks.initLLVM = nullptr;
    g_argc = 0;
    g_argv = nullptr;
    g_bGetResolution = true;
    New_Room = -1;
    QueuedInput::Reset();
    // An empty line, not none: the start's parameters are freed too.
    ProcessCommandLine("");
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
    LoadSave::SetGameFile(nullptr);
    Timing_SetTestClock(nullptr);
    init_csol = g_savedConsoles[0];
    dbg_csol = g_savedConsoles[1];
    rel_csol = g_savedConsoles[2];
}

void ForgetViewWindow()
{
    GLView_Forget();
    g_WindowWidth = g_WindowHeight = 0;
}

bool RunnerHarness::Start(const std::vector<uint8_t>& bytes)
{
    bundle.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));
    QXStrFree(g_pGameName);
    g_pGameName = QXStrDup((bundle / "game.ios").c_str());
    g_CompiledCodeHooks.initLLVM = FillRecord;
    m_argv = {const_cast<char*>("runner")};
    for (std::string& argument : arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    g_argc = int(m_argv.size()) - 1;
    g_argv = m_argv.data();
    m_started = true;
    Shell_InstallWindowHost();
    // The process as a runner starts it, whatever the cases before left: the families not yet
    // registered (the pre-scan registers them, each family's start with them), and no view or
    // window yet.
    ForgetRegisteredFunctions();
    ForgetViewWindow();
    if (!Mac_Startup()) return false;
    BeginToEnd();
    return Run_Running;
}

int RunnerHarness::Frames(int count)
{
    int run = 0;
    while (run < count && Run_Running)
    {
        QueuedInput::Pump();
        Mac_Process();
        ++run;
    }
    return run;
}

void RunnerHarness::End()
{
    Run_Running = false;
    Mac_End();
    m_ended = true;
}

bool RunnerHarness::Running() const
{
    return Run_Running;
}
