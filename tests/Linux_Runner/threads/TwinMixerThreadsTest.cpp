// The mixer on SDL's own audio thread (the dummy driver) while three threads play, queue and set
// gains, then shut down while it mixes: run in the runner's twin, so the thread sanitizer build
// checks SDL's thread against the mixer's lock.
#include <gtest/gtest.h>

#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

TEST(TwinMixerThreads, MixingOnSdlsAudioThreadWhileThreeThreadsWork)
{
    TempFolder folder;
    ProcessRun run;
    run.environment = {"QX_TWIN=mixer", "SDL_AUDIODRIVER=dummy"};
    // Appended in place: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's concatenation.
    std::string twin = QX_BIN_DIR;
    twin += "/runner_twin";
    const ProcessOutcome ran = RunProcess(twin, run, folder);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "twin: mixer error 0 queued 4 ended 1\n") << ran.err;
    EXPECT_EQ(ran.err.find("ThreadSanitizer"), std::string::npos) << ran.err;
}
