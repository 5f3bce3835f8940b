#pragma once
// A built program (the runner, qxpack) run as a child process, for tests of the real process:
// arguments as given, standard output read through a pipe, standard error kept in a file of the
// test's folder. Each time the watched text shows another game entering its frame loop, SIGTERM
// closes that game, as closing its window would; the child starts with SIGTERM blocked, so the
// runner takes it only once its handler is in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/TempFolder.h"

// The line the frame loop prints when a game has started.
inline const std::string kLoopEntered = "Entering main loop.\n";

struct ProcessRun
{
    std::vector<std::string> arguments;   // after the program's name
    std::vector<std::string> environment; // "NAME=value" entries that replace or join the test's own
    // After this many bytes of standard output the test closes its end of the pipe, as a reader
    // such as `head -c 1` does; the child's later writes meet a closed pipe.
    size_t outputBytes = SIZE_MAX;
    // The file watched for the frame loop's line instead of standard output (a "-debugoutput"
    // file), for runs whose standard output is closed early.
    std::string watchFile;
    // The signal that closes the game waits until this file holds at least `closeAfterBytes`
    // bytes (a file the child writes from another thread, such as an audio driver's output).
    std::string closeAfterFile;
    size_t closeAfterBytes = 0;
    // A child that neither exits nor writes for this long is killed and marked stalled: a safety
    // net that keeps a hang from holding up the suite, not a timing.
    int stallSeconds = 60;
    // When the test runs as root, the child runs as the unprivileged user "nobody" (65534), so
    // file permissions apply to it.
    bool unprivileged = false;
    // The child's address-space limit in bytes (RLIMIT_AS); 0 leaves the test's own.
    uint64_t addressSpaceBytes = 0;
};

struct ProcessOutcome
{
    int status = -1;           // exit status, or 128 + signal
    bool stalled = false;      // killed by the safety net
    std::string out, err;      // standard output (as read) and standard error
    int64_t peakKilobytes = 0; // the child's peak resident memory
};

ProcessOutcome RunProcess(const std::string& program, const ProcessRun& run, const TempFolder& folder);
// Runs the runner's twin on the game `folder` holds as "game.ios", with the scenario and settings
// `environment` gives ("QX_TWIN=<scenario>", ...). The game ends itself: nothing is watched and no
// signal is sent.
ProcessOutcome RunTwinGame(const TempFolder& folder, std::vector<std::string> environment);

// The runner for runs under an address-space cap, which the address sanitizer cannot run under:
// the one QX_RELEASE_RUNNER names (CI sets it to the release build's), or this build's own when it
// has no sanitizer; "" otherwise.
std::string RunnerWithoutSanitizer();

// How often `line` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& line);
// The whole file as text ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);
