// "-profiledump" in the real runner: a bare file name lands in the save area; the report is
// written once the interval has passed (the game is closed only then) and again at game end.
#include <gtest/gtest.h>

#include <string>

#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

TEST(ProfilerProcess, ProfileDumpWritesTheReport)
{
    TempFolder folder;
    ProcessRun run;
    run.arguments = {"-game", std::string(QX_BIN_DIR) + "/samples/bytecode.ios", "-profiledump", "prof.txt",
                     "1"};
    run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                       "XDG_DATA_HOME=" + folder.Path()};
    const std::string reportPath = folder / "com.quixal.runner/prof.txt";
    run.closeAfterFile = reportPath;
    run.closeAfterBytes = 1;
    const ProcessOutcome ran = RunProcess(std::string(QX_BIN_DIR) + "/runner", run, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::string report = ReadWholeFile(reportPath);
    EXPECT_EQ(report.find("Frame Count:                   0"), std::string::npos) << report;
    EXPECT_NE(report.find("(MacOSX)\n\nFrame Count:"), std::string::npos) << report;
    EXPECT_NE(report.find("\n[DoAStep]   "), std::string::npos) << report;
    EXPECT_NE(report.find("\n[DrawRoom]   "), std::string::npos) << report;
}
