#pragma once
// The application shell: the process entry's work. Applies the command line once on the joined
// process arguments, chooses the data file, then steps the engine-state machine: start the
// runtime, begin the game (second start pass), run frames while the run is active, end the run,
// and begin a follow-on game when one was asked for. The host serves the runtime's message boxes,
// HTTP client (polled once per frame before the step) and device facts. No window system: the
// host's null backend serves the window and the message boxes (standard error); frames run on
// the real clock until the game ends itself, and SIGINT or SIGTERM close the running game as
// closing its window would (its room-end and game-end events run, then a follow-on game may
// start). SIGPIPE is ignored, so output to a closed pipe never ends the process.

// The engine states the shell steps through (the download and splash states of a windowed
// shell have no work here).
enum EngineState
{
    EngineState_EngineStartup = 5,
    EngineState_GameBegin = 9,
    EngineState_GameRunning = 11,
    EngineState_AppQuit = 13,
};

// Runs the whole process; returns its exit status: 0 when the game started and ran (or the
// game's own exit status), 1 when the command line was refused or the game could not be
// started. Ends with one summary line on the debug console.
int Shell_Run(int argc, char** argv);

// Points the runner's window hooks (RunnerHostHooks, Runner.h) at the host's window backend.
// Shell_Run does it first; a test that drives the runner in process does it before start-up.
void Shell_InstallWindowHost();
