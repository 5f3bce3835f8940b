#pragma once
// The runner in process, as the shell drives it: Mac_Startup on a data file written to a
// temporary bundle, the second start-up pass, frames of the real frame loop with a fixed clock
// (a wait advances the clock, never sleeps), and the end of the run as closing the window does
// (Run_Running cleared, then Mac_End, which runs the room-end and game-end events). Sound goes to
// the mixer's test device (TestAudio_Render mixes frames on demand). The game's
// compiled code is the record the test gives; the consoles are captured. Main thread only; one
// harness at a time. The window's input tables start empty.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Support/Timing.h"
#include "support/CaptureConsole.h"
#include "support/TempFolder.h"

struct SLLVMVars;

// The shell's view and main window as a fresh process has them: none, and no window size set.
// The view makes them once per process, at the first start-up's size, and reads the device size
// from that window; a runtime or shell started in process after another (or after a test reset
// the host or set the device size) makes them again at its own size.
void ForgetViewWindow();

class RunnerHarness
{
public:
    // `code` fills the compiled-code record each start-up reads (copied; it must outlive Start).
    explicit RunnerHarness(const SLLVMVars& code);
    // Ends a run still going and releases what the runner kept.
    ~RunnerHarness();
    RunnerHarness(const RunnerHarness&) = delete;
    RunnerHarness& operator=(const RunnerHarness&) = delete;

    // Writes `bytes` as the bundle's "game.ios" and starts the runner on it: both start-up passes.
    // True when the game is running afterwards.
    bool Start(const std::vector<uint8_t>& bytes);
    // Runs `count` frames (Mac_Process), stopping early when the game stops itself; before each,
    // the input queued on the null host (support/QueuedInput.h) reaches the window's tables as the
    // shell's tick hands it over. Returns the frames run.
    int Frames(int count);
    // Ends the run: Run_Running cleared, Mac_End.
    void End();
    bool Running() const;

    // The process arguments after the program's name, as the shell would pass them (for example
    // {"-record", path}: the run records the input queued on the null host); set before Start.
    std::vector<std::string> arguments;

    TimingTestClock clock;
    CaptureConsole debug;
    TempFolder bundle, save;

private:
    std::vector<char*> m_argv;
    bool m_started = false;
    bool m_ended = false;
};
