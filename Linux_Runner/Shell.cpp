// The application shell and its engine-state machine.
#include "Linux_Runner/Shell.h"

#include <syslog.h>

#include <csignal>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/IO/Device.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Linux_Runner/Host/Host.h"

namespace
{
// Set by SIGINT and SIGTERM: the user asked to close the game, as closing its window does.
volatile std::sig_atomic_t g_closeRequested = 0;

void RequestClose(int)
{
    g_closeRequested = 1;
}

// SIGINT and SIGTERM close the running game; a signal that arrived before the handlers were in
// place (blocked by the parent) is delivered as they are unblocked. SIGPIPE is ignored: output
// into a pipe whose reader went away fails quietly and the game goes on (it still ends through
// the close signals or its own end, with its end events and saves).
void InstallSignals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction action = {};
    action.sa_handler = RequestClose;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

// The runtime's seams served by the host: the window, message boxes, the HTTP client and device
// facts.
void InstallHost()
{
    Shell_InstallWindowHost();
    g_MessageHooks.showMessage = Host_ShowMessage;
    g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
    g_DeviceHooks = {Host_DeviceIdentifier, [] { return Host_ScreenDescription(Host_Screens()); },
                     Host_Reachable};
}

// The mixer's devices reach the host's audio output and capture through these.
void InstallAudioHost()
{
    AudioHostHooks hooks;
    hooks.openOutput = Host_AudioOpenOutput;
    hooks.startOutput = Host_AudioStartOutput;
    hooks.stopOutput = Host_AudioStopOutput;
    hooks.closeOutput = Host_AudioCloseOutput;
    hooks.openCapture = Host_AudioOpenCapture;
    hooks.startCapture = Host_AudioStartCapture;
    hooks.stopCapture = Host_AudioStopCapture;
    hooks.closeCapture = Host_AudioCloseCapture;
    g_AudioHostHooks = hooks;
}

struct ShellRun
{
    EngineState state = EngineState_EngineStartup;
    int status = 0;
    int frames = 0;
};

// The data file: the "-game" name, else "game.ios" in the bundle. A name that is a file is used
// as given; any other "-game" name is looked up in the bundle and then the save area when the
// data file is read.
void ChooseGame()
{
    if (!g_pGameName || g_pGameName[0] == '\0')
    {
        const std::string bundled = LoadSave::BundleFolder() + "/game.ios";
        QXStrFree(g_pGameName);
        g_pGameName = QXStrDup(bundled.c_str());
    }
    LoadSave::SetGameFile(g_pGameName);
}

void Step(ShellRun& run)
{
    switch (run.state)
    {
    case EngineState_EngineStartup:
        if (!Mac_Startup())
        {
            run.status = 1;
            run.state = EngineState_AppQuit;
            return;
        }
        run.state = EngineState_GameBegin;
        return;
    case EngineState_GameBegin:
        g_ReStart = false;
        run.state = EngineState_GameRunning;
        BeginToEnd();
        if (!Run_Running)
        {
            Mac_End();
            run.status = 1;
            run.state = EngineState_AppQuit;
        }
        return;
    case EngineState_GameRunning:
        // Replies and progress reach the request list before the step that delivers them.
        Host_HttpPoll();
        Mac_Process();
        ++run.frames;
        if (g_closeRequested)
        {
            // Closing the window: the run ends, its room-end and game-end events run in Mac_End.
            g_closeRequested = 0;
            Run_Running = false;
        }
        if (Run_Running) return;
        Mac_End();
        if (g_ReStart)
        {
            // A follow-on game starts over from its command line: its data file must be read
            // and pre-scanned before the second pass.
            g_FirstRun = false;
            run.state = EngineState_EngineStartup;
            return;
        }
        run.state = EngineState_AppQuit;
        return;
    case EngineState_AppQuit:
        return;
    }
}
} // namespace

int Shell_Run(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
    InstallHost();
    InstallAudioHost();
    InstallSignals();
    // The launch probe: only logged (the system log), never a connection.
    const bool reachable = Host_Reachable();
    syslog(LOG_NOTICE, "Reachable = %s\n", reachable ? "have internet" : "no internet");

    // The program's name leads the line; the limits count the arguments after it.
    std::string program, line;
    if (!JoinArguments(argc < 1 ? argc : 1, argv, 0, program) || !JoinArguments(argc, argv, 0, line))
    {
        ShowMessage("Command line refused: an argument holds a double quote");
        return 1;
    }
    if (!ProcessCommandLine(line.c_str(), CommandLineUserPart{program.size()}))
    {
        ShowMessage(CommandLine_Error());
        return 1;
    }
    ChooseGame();
    // No window means no vertical blank for a swap interval to wait on: frames are paced by the
    // timed wait alone, or the loop would run unthrottled.
    g_ForceSleepTiming = true;

    ShellRun run;
    while (run.state != EngineState_AppQuit)
        Step(run);
    Host_HttpShutdown();
    if (run.status == 0) run.status = g_ReturnCode;
    dbg_csol->Output("runner: %d frame%s run, exit status %d\n", run.frames, run.frames == 1 ? "" : "s",
                     run.status);
    return run.status;
}

void Shell_InstallWindowHost()
{
    RunnerHostHooks hooks;
    hooks.createWindow = Host_CreateWindow;
    hooks.destroyWindow = Host_DestroyWindow;
    hooks.hasWindow = Host_HasWindow;
    hooks.initGraphics = Host_InitGraphics;
    hooks.setGameName = Host_SetGameName;
    hooks.setCopyright = Host_SetCopyright;
    g_RunnerHostHooks = hooks;
}
