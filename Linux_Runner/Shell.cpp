// The application shell and its engine-state machine.
#include "Linux_Runner/Shell.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/Device.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/Download.h"
#include "Linux_Runner/FilePanels.h"
#include "Linux_Runner/GLView.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/MainWindow.h"
#include "Linux_Runner/WindowEntryPoints.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Linux_Runner/VBlank.h"
#include "Linux_Runner/ViewInput.h"

Mac_RunnerAppDelegate* macRunnerDelegate = nullptr;
bool g_CommandLineProcessed = false;
bool g_PackageBuild = true;
char g_requestedExecutableFile[4096] = {};
const char* g_pBundleVersion = nullptr;
const char* g_pBundleID = nullptr;

namespace
{
// Size of the hidden window before the game names its own.
constexpr int32_t kFirstWindowWidth = 1024;
constexpr int32_t kFirstWindowHeight = 768;
// A tick that presents nothing waits this long for an event.
constexpr int32_t kIdleWaitMs = 1;

Mac_RunnerAppDelegate s_delegate;
bool s_terminated = false;
// Mac_Startup ran and Mac_End has not run since: the runtime holds a game.
bool s_runtimeLive = false;
// The game has been begun (state 9) since the runtime started.
bool s_gameBegun = false;
int s_status = 0;
int s_frames = 0;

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
    Shell_InstallGamepadHost();
    g_MessageHooks.showMessage = Host_ShowMessage;
    DialogPanels_Install();
    FilePanels_Install();
    g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
    g_DeviceHooks.identifier = Host_DeviceIdentifier;
    g_DeviceHooks.monitorInfo = [] { return Host_ScreenDescription(Host_Screens()); };
    g_DeviceHooks.reachable = Host_Reachable;
    g_DeviceHooks.locale = []
    {
        const HostLocale locale = Host_PreferredLocale();
        return DeviceLocale{locale.language, locale.country};
    };
    g_DeviceHooks.windowDpi = [](float* x, float* y)
    {
        if (!Host_HasWindow()) return false;
        const std::vector<HostScreen> screens = Host_Screens();
        const int32_t display = Host_WindowDisplay();
        if (display < 0 || size_t(display) >= screens.size()) return false;
        *x = float(screens[size_t(display)].dpiX);
        *y = float(screens[size_t(display)].dpiY);
        return true;
    };
    g_PlatformServiceHooks.openURL = Host_OpenURL;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void CopyPath(const std::string& text)
{
    std::strncpy(g_requestedExecutableFile, text.c_str(), sizeof g_requestedExecutableFile - 1);
    g_requestedExecutableFile[sizeof g_requestedExecutableFile - 1] = '\0';
}

// The extension test of the data-file choice: exactly "zip" after the last component's last dot.
bool IsZipName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return path.compare(dot + 1, std::string::npos, "zip") == 0;
}

// The data file: the "-game" name, else "game.ios" in the bundle. A file that exists is started
// (a ".zip" expanded first); a "-game" name that is not a file is looked up in the bundle and the
// save area when the game is read; with no name and no bundled game, the asset server is asked.
void startGame()
{
    g_requestedExecutableFile[0] = '\0';
    const bool named = g_pGameName && g_pGameName[0] != '\0';
    const std::string candidate = named ? std::string(g_pGameName) : LoadSave::BundleFolder() + "/game.ios";
    if (IsRegularFile(candidate))
    {
        const size_t slash = candidate.rfind('/');
        CopyPath(slash == std::string::npos ? candidate : candidate.substr(slash + 1));
        dbg_csol->Output("requested file - %s\n", g_requestedExecutableFile);
        if (IsZipName(candidate))
        {
            enterState(EngineState_AssetExpanding);
            return;
        }
        CopyPath(candidate);
        QXStrFree(g_pGameName);
        g_pGameName = QXStrDup(candidate.c_str());
        LoadSave::SetGameFile(g_pGameName);
        enterState(EngineState_EngineStartup);
        return;
    }
    if (named)
    {
        LoadSave::SetGameFile(g_pGameName);
        enterState(EngineState_EngineStartup);
        return;
    }
    g_PackageBuild = false;
    enterState(EngineState_AssetServerStart);
    setWindowOptions();
}

// Ends the run the runtime holds, once: its room-end and game-end events, then the runtime's end.
// True when it ran Mac_End now.
bool EndRun()
{
    if (!s_runtimeLive) return false;
    Run_Running = false;
    Mac_End();
    s_runtimeLive = false;
    return true;
}

// A restart counts once the game has begun (g_ReStart is true until then).
bool RestartWanted()
{
    return g_ReStart && s_gameBegun;
}

// After a run that had begun ended: a follow-on game ("-exit") starts over from its command line.
bool FollowOn(bool begun)
{
    if (!begun || !g_ReStart) return false;
    g_FirstRun = false;
    s_gameBegun = false;
    enterState(EngineState_EngineStartup);
    return true;
}

void RequestTerminate()
{
    if (!applicationShouldTerminate()) return;
    applicationWillTerminate();
    s_terminated = true;
}

void CloseWindow()
{
    if (windowShouldClose()) windowWillClose();
}

void HandleEvent(const HostEvent& event)
{
    switch (event.kind)
    {
    case HostEventKind::Quit:
        RequestTerminate();
        return;
    case HostEventKind::Close:
        CloseWindow();
        return;
    case HostEventKind::FocusGained:
        g_OSPauseEventRaised = false;
        return;
    case HostEventKind::FocusLost:
        g_OSPauseEventRaised = true;
        return;
    case HostEventKind::MouseEntered:
        applyCursorRule();
        return;
    case HostEventKind::MouseLeft:
        showMouseCursor();
        return;
    case HostEventKind::Resized:
    {
        if (macRunnerDelegate->bWindowResizable) mainWindowResized(event.a, event.b);
        reshape();
        const ContentSize allowed = windowWillResize(event.a, event.b);
        if (int32_t(allowed.width) != event.a || int32_t(allowed.height) != event.b)
            Host_SetWindowContentSize(int32_t(allowed.width), int32_t(allowed.height));
        return;
    }
    case HostEventKind::Moved:
    case HostEventKind::DisplayChanged:
        // Another display may blank at another rate.
        VBlank_SetRefresh(float(Host_DisplayRefresh()));
        return;
    case HostEventKind::Minimised:
    case HostEventKind::Restored:
        return;
    case HostEventKind::Input:
        ViewInput_Handle(event.input);
        return;
    }
}

// A start that failed ends the process with status 1. A game launched from another game that
// cannot start ends it too, rather than being begun again on every quit request.
void StartFailed()
{
    s_status = 1;
    g_bLaunchedFromPlayer = false;
    enterState(EngineState_AppQuit);
}

// State 5: the runtime's start (command line, heap, initialisers, the game read and pre-scanned,
// the window fitted); full screen at once with flag 0x1.
void StartEngine()
{
    if (!Mac_Startup())
    {
        StartFailed();
        return;
    }
    s_runtimeLive = true;
    if (g_InitialScreenFlags & 0x1)
    {
        toggleFullScreen();
        wind_fullscreen = true;
    }
    enterState(EngineState_SplashWait);
}

// State 9: the second start pass. A game begun again after its runtime ended is read again first.
void BeginGame()
{
    if (!s_runtimeLive)
    {
        if (!Mac_Startup())
        {
            StartFailed();
            return;
        }
        s_runtimeLive = true;
    }
    g_ReStart = false;
    s_gameBegun = true;
    enterState(EngineState_GameRunning);
    beginRender(false);
    GLView_Clear();
    endRender(false);
    BeginToEnd();
    honourInitialOptions();
    if (!Run_Running)
    {
        EndRun();
        s_status = 1;
        enterState(EngineState_AppQuit);
    }
}

// State 11: one engine frame.
void RunFrame()
{
    Mac_RunnerAppDelegate& delegate = *macRunnerDelegate;
    g_fFlip = false;
    const bool paused = Run_Paused;
    const bool singleStep = delegate.singleStep;
    if (singleStep) Run_Paused = false;
    updateEvents();
    Mac_Process();
    ++s_frames;
    if (!Run_Running)
    {
        EndRun();
        if (!FollowOn(true)) enterState(EngineState_AppQuit);
    }
    if (singleStep)
    {
        delegate.singleStep = false;
        Run_Paused = paused;
    }
}

// State 12: the run ends; a launcher's game or a wanted restart begins again.
void EndGame()
{
    const bool begun = s_gameBegun;
    EndRun();
    if (g_bLaunchedFromPlayer || (begun && g_ReStart))
    {
        enterState(EngineState_GameBegin);
        g_FirstRun = false;
    }
}
} // namespace

void enterState(int32_t state)
{
    macRunnerDelegate->engineState = state;
    macRunnerDelegate->dateStateEntered = Timing_Time();
}

bool beenInStateForSecs(float seconds)
{
    if (g_RunTest) return true;
    return double(Timing_Time() - macRunnerDelegate->dateStateEntered) >= double(seconds) * 1e6;
}

void timerFunc()
{
    if (!Host_IsMinimised()) performGameStep();
    if (macRunnerDelegate->engineState == EngineState_AppQuit) RequestTerminate();
}

void performGameStep()
{
    const int32_t state = macRunnerDelegate->engineState;
    if (state == EngineState_AppQuit) return;
    // The message window runs its own frames while it is up.
    if (Message_Up())
    {
        performMessageStep();
        return;
    }
    if (state >= 10)
    {
        g_fFlip = true;
        beginRender(false);
    }
    switch (state)
    {
    case EngineState_AssetServerStart:
    case EngineState_AssetDownloading:
    case EngineState_AssetDownloaded:
    case EngineState_AssetExpanding:
    case EngineState_AssetRetry:
        Download_Step(state);
        break;
    case EngineState_EngineStartup:
        StartEngine();
        break;
    case EngineState_SplashWait:
        if (beenInStateForSecs(0.2f))
        {
            beginRender(true);
            endRender(false);
            Host_ShowWindow(true);
            enterState(EngineState_SplashShow);
        }
        break;
    case EngineState_SplashShow:
        beginRender(true);
        endRender(false);
        if (beenInStateForSecs(0.2f)) enterState(EngineState_SplashHold);
        break;
    case EngineState_SplashHold:
        if (beenInStateForSecs(3.0f))
        {
            beginRender(false);
            endRender(false);
            enterState(EngineState_GameBegin);
        }
        else
        {
            beginRender(true);
            endRender(false);
        }
        break;
    case EngineState_GameBegin:
        BeginGame();
        break;
    case EngineState_GameRunning:
        RunFrame();
        break;
    case EngineState_GameEnding:
        EndGame();
        break;
    default:
        break;
    }
    if (macRunnerDelegate->engineState >= 10 && GLView_ContextCreated()) endRender(g_fFlip);
}

void honourInitialOptions() {}

bool applicationShouldTerminate()
{
    if (g_bLaunchedFromPlayer || RestartWanted())
    {
        Run_Running = false;
        enterState(EngineState_GameEnding);
        return false;
    }
    const bool begun = s_gameBegun;
    if (EndRun() && FollowOn(begun)) return false;
    enterState(EngineState_AppQuit);
    return true;
}

void applicationWillTerminate()
{
    if (g_bLaunchedFromPlayer)
    {
        enterState(EngineState_GameEnding);
        return;
    }
    if (Run_Running || macRunnerDelegate->engineState != EngineState_AppQuit)
    {
        Run_Running = false;
        enterState(EngineState_GameEnding);
    }
}

bool windowShouldClose()
{
    if (g_bLaunchedFromPlayer || RestartWanted())
    {
        Run_Running = false;
        enterState(EngineState_GameEnding);
        return false;
    }
    return true;
}

void windowWillClose()
{
    Run_Running = false;
    enterState(EngineState_GameEnding);
    // The closing window asks the application to terminate.
    RequestTerminate();
}

void debugWindowRun()
{
    Run_Paused = false;
}

void debugWindowPause()
{
    Run_Paused = true;
}

void debugWindowSingleStep()
{
    Run_Paused = true;
    macRunnerDelegate->singleStep = true;
}

void debugWindowSingleStop()
{
    enterState(EngineState_AppQuit);
}

bool Shell_Launch(int argc, char** argv, int* status)
{
    g_argc = argc;
    g_argv = argv;
    s_delegate = Mac_RunnerAppDelegate{};
    macRunnerDelegate = &s_delegate;
    s_terminated = s_runtimeLive = s_gameBegun = false;
    s_status = s_frames = 0;
    g_pBundleVersion = Host_BundleValue("CFBundleShortVersionString");
    g_pBundleID = Host_BundleValue("CFBundleIdentifier");
    LoadSave::SetBundleIdentifier(g_pBundleID);
    InstallHost();
    Shell_InstallAudioHost();

    if (!g_CommandLineProcessed)
    {
        // The program's name leads the line; the limits count the arguments after it.
        std::string program, line;
        if (!JoinArguments(argc < 1 ? argc : 1, argv, 0, program) || !JoinArguments(argc, argv, 0, line))
        {
            ShowMessage("Command line refused: an argument holds a double quote");
            *status = 1;
            return false;
        }
        dbg_csol->Output("Command Line = %s\n", line.c_str());
        if (!ProcessCommandLine(line.c_str(), CommandLineUserPart{program.size()}))
        {
            ShowMessage(CommandLine_Error());
            *status = 1;
            return false;
        }
        g_CommandLineProcessed = true;
    }
    if (const char* reason = prepareGL(kFirstWindowWidth, kFirstWindowHeight))
    {
        std::fprintf(stderr, "runner: no display: %s (SDL_VIDEODRIVER=offscreen runs without one)\n", reason);
        *status = 1;
        return false;
    }

    dbg_csol->Output("Data path = <%s>\n", pathForDataFile().c_str());
    propagateGameName(nullptr);
    s_delegate.bWindowResizable = true;
    // The launch probe: only logged, never a connection.
    s_delegate.bHaveInternet = Host_Reachable();
    dbg_csol->Output("Reachable = %s\n", s_delegate.bHaveInternet ? "have internet" : "no internet");
    VBlank_Reset();
    VBlank_SetRefresh(float(Host_DisplayRefresh()));
    Download_Reset();
    startGame();
    return true;
}

bool Shell_Tick()
{
    if (s_terminated) return false;
    HostEvent event;
    while (Host_PollEvent(&event) && !s_terminated)
        HandleEvent(event);
    if (g_closeRequested)
    {
        g_closeRequested = 0;
        CloseWindow();
    }
    if (s_terminated) return false;
    // Replies and progress reach the request list before the step that delivers them.
    Host_HttpPoll();
    const int64_t presents = GLView_Presents();
    timerFunc();
    if (s_terminated) return false;
    if (GLView_Presents() == presents) Host_WaitEvent(kIdleWaitMs);
    return true;
}

int Shell_Finish()
{
    Download_Cancel();
    EndRun();
    Host_HttpShutdown();
    // The collector thread must not run while the process's statics are destroyed, nor through
    // the leak check at exit: the process ends with only the GL driver's own threads beside it.
    EndGCThread();
    int status = s_status;
    if (status == 0) status = g_ReturnCode;
    dbg_csol->Output("runner: %d frame%s run, exit status %d\n", s_frames, s_frames == 1 ? "" : "s", status);
    return status;
}

int Shell_Frames()
{
    return s_frames;
}

int Shell_Run(int argc, char** argv)
{
    InstallSignals();
    int status = 0;
    if (!Shell_Launch(argc, argv, &status)) return status;
    while (Shell_Tick())
    {
    }
    // The window and its context stay until the process ends: the GL driver's libraries are
    // never unloaded under a live process.
    return Shell_Finish();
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
    // The window settings' requests reach the window through the shell's entry points.
    WindowShellHooks window;
    window.setWindowSize = SetWindowSize;
    window.setWindowPosition = SetWindowPosition;
    window.windowCenter = Window_Center;
    window.getWindowX = GetWindowX;
    window.getWindowY = GetWindowY;
    window.setMousePosition = SetMousePosition;
    window.showMouseCursor = [](bool shown) { shown ? ShowMouseCursor() : HideMouseCursor(); };
    window.propagateGameName = PropagateGameName;
    window.visibleRects = [](double x1, double y1, double x2, double y2, double** rects)
    { return Display_Get_Visible_Rects(rects, x1, y1, x2, y2); };
    window.graphicsReset = GraphicsResetM;
    g_WindowShell = window;
    g_MiscShell = {Host_NativeWindow, Host_NativeGLContext};
}

void Shell_InstallAudioHost()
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

void Shell_InstallGamepadHost()
{
    g_GamepadHostHooks.joysticks = [](std::vector<GamepadJoystick>* out)
    {
        for (HostJoystick& host : Host_Joysticks())
        {
            GamepadJoystick stick;
            stick.id = host.id;
            stick.name = std::move(host.name);
            std::memcpy(stick.guid, host.guid, sizeof stick.guid);
            stick.buttons = std::move(host.buttons);
            stick.axes = std::move(host.axes);
            stick.hats = std::move(host.hats);
            out->push_back(std::move(stick));
        }
    };
}
