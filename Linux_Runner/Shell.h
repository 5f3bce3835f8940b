#pragma once
// The application shell: the process entry's work and the engine-state machine. At launch it
// applies the command line, opens the window system with the hidden main window and its GL
// context (no display: one line on standard error and exit status 1), logs the save folder and
// the reachability probe, and chooses the data file: the "-game" name or the bundle's
// "game.ios"; a ".zip" is expanded first; with neither, the game is fetched from the asset server
// (states 0-4). Then each tick pumps the window's events, drives the HTTP client and runs one pass
// of the state machine: start the runtime (5), show the splash (6-8: 0.2 s blank, then 3.2 s),
// begin the game (9), run one engine frame per tick (11), end it (12) or quit (13). A tick that
// presents nothing waits up to 1 ms for an event. Closing the window, SIGINT and SIGTERM close
// the game (its end events run once, then a follow-on game may start); the system's quit request
// ends the application. SIGPIPE is ignored, so output to a closed pipe never ends the process.
// Main thread only.
#include <cstdint>

enum EngineState : int32_t
{
    EngineState_AssetServerStart = 0,
    EngineState_AssetDownloading = 1,
    EngineState_AssetDownloaded = 2,
    EngineState_AssetExpanding = 3,
    EngineState_AssetRetry = 4,
    EngineState_EngineStartup = 5,
    EngineState_SplashWait = 6,
    EngineState_SplashShow = 7,
    EngineState_SplashHold = 8,
    EngineState_GameBegin = 9,
    EngineState_GameRunning = 11,
    EngineState_GameEnding = 12,
    EngineState_AppQuit = 13,
};

// The application delegate's state.
struct Mac_RunnerAppDelegate
{
    int32_t engineState = EngineState_EngineStartup;
    int64_t dateStateEntered = 0; // engine clock, microseconds
    bool singleStep = false;      // the next running tick runs one frame with the pause lifted
    bool bHaveInternet = false;   // the reachability probe at launch
    bool bWindowResizable = false;
};
// Set first thing at launch; null before.
extern Mac_RunnerAppDelegate* macRunnerDelegate;
// The command line was applied once; false while the game comes from the asset server.
extern bool g_CommandLineProcessed;
extern bool g_PackageBuild;
// The chosen game file.
extern char g_requestedExecutableFile[4096];
// The bundle's version and identifier (bundle.ini).
extern const char* g_pBundleVersion;
extern const char* g_pBundleID;

// Runs the whole process; returns its exit status: 0 when the game started and ran (or the
// game's own exit status), 1 when the command line was refused, there is no display, or the game
// could not be started. Ends with one summary line on the debug console.
int Shell_Run(int argc, char** argv);

// Shell_Run in steps, for tests that drive the shell in process. Launch: false, with the exit
// status, when the process cannot go on. Tick: false once the application has terminated.
// Finish: the exit status (and the summary line), with the collector thread joined.
bool Shell_Launch(int argc, char** argv, int* status);
bool Shell_Tick();
int Shell_Finish();
// Frames run since launch.
int Shell_Frames();

// Sets engineState and stamps the time it was entered.
void enterState(int32_t state);
// True when `seconds` have passed since the state was entered; always true with "-runTest".
bool beenInStateForSecs(float seconds);
// One tick of the step timer: one pass of the state machine unless the window is minimised;
// in state 13 the application is asked to terminate.
void timerFunc();
void performGameStep();
// Called after the second start pass; nothing.
void honourInitialOptions();

// Ending paths. A termination request: refused, with the run ended and begun again, for a game
// launched from a launcher or a running game that wants a restart; otherwise the run ends (its
// end events run once) and the application ends, unless the run's end asked for a follow-on game
// (state 5). The window's close: refused in the same cases; else allowed and the game closes.
bool applicationShouldTerminate();
void applicationWillTerminate();
bool windowShouldClose();
void windowWillClose();

// The debug window's actions: run, pause, one frame while paused, stop.
void debugWindowRun();
void debugWindowPause();
void debugWindowSingleStep();
void debugWindowSingleStop();

// Points the runner's window hooks (RunnerHostHooks, Runner.h) and the window settings' entry points
// (WindowShellHooks, Graphics_Window.h) at the shell's window requests served over the host's window
// backend. Shell_Run does it first; a test that drives the runner in process does it before
// start-up.
void Shell_InstallWindowHost();
// Points the mixer's host audio (AudioHostHooks) at the host's audio output and capture. Shell_Run
// does it at launch.
void Shell_InstallAudioHost();
// Controller mode's joysticks come from the host's (Host_Joysticks).
void Shell_InstallGamepadHost();
