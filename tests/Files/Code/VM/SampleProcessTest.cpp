// The bytecode sample (Tools/Packer/samples/bytecode) in the real runner without a display: its
// create events, recursive script and game-end event run as bytecode (a runtime error caught in a
// try among them), and the three lines reach the debug console and the file in the save area.
#include <gtest/gtest.h>

#include <string>

#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

TEST(BytecodeSample, RunsInTheRunner)
{
    TempFolder folder;
    const std::string log = folder / "debug.txt";
    ProcessRun run;
    run.arguments = {"-game", std::string(QX_BIN_DIR) + "/samples/bytecode.ios", "-debugoutput", log};
    run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                       "XDG_DATA_HOME=" + folder.Path()};
    const ProcessOutcome ran = RunProcess(std::string(QX_BIN_DIR) + "/runner", run, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_FALSE(ran.stalled);
    const std::string debug = ReadWholeFile(log);
    const std::string caught = "caught unable to convert string \"plenty\" to number";
    EXPECT_NE(debug.find("total 30\nentries 2\n" + caught + "\n"), std::string::npos) << debug;
    EXPECT_EQ(ReadWholeFile(folder / "com.quixal.runner/bytecode_sample.txt"),
              "total 30\r\nentries 2\r\n" + caught + "\r\n"); // the text file writer ends lines with CR LF
}
