// The real shell on SDL's offscreen video and disk or dummy audio: the runner's twin calling the
// window entry points at fixed steps of a game, the GL view read back pixel by pixel, capture through SDL's
// disk driver, and the runner itself playing into a file or falling back from a driver that does not exist.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/HttpTestServer.h"
#include "support/MixerWorld.h"
#include "support/ObjectFile.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"
#include "support/ZipBytes.h"

namespace
{
const std::string kBin = QX_BIN_DIR;

// A 640 x 480 game whose one instance runs compiled row 0 as its step event (the twin's), or an
// empty one for the runner, which has no compiled code of its own.
std::string SteppingGame(uint32_t flags, bool stepper = true, int32_t row = 0)
{
    PackFile file;
    PackHeader header;
    header.projectName = "Twin";
    header.roomOrder = {0};
    header.width = 640;
    header.height = 480;
    header.flags = flags;
    Pack_Header(file, header);
    Pack_NoCode(file);
    PackRoom room;
    room.name = "rm_twin";
    room.width = 640;
    room.height = 480;
    if (stepper)
    {
        Pack_Objects(file, {Obj("oStepper", -1, {Ev(3, 0, row)})}, 17);
        room.instances = {Placed(0, 100001)};
    }
    room.layers = std::vector<PackLayer>{InstanceLayer(
        "Instances", 1, 0, {room.instances.empty() ? std::vector<int32_t>{} : std::vector<int32_t>{100001}})};
    Pack_Rooms(file, {room}, 17);
    const std::vector<uint8_t> bytes = file.Build();
    return std::string(bytes.begin(), bytes.end());
}

// The twin's "twin: " lines, without the prefix.
std::vector<std::string> TwinLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("twin: ", 0) == 0) lines.push_back(line.substr(6));
    return lines;
}

// The text between two lines of the output.
std::string Between(const std::string& out, const std::string& first, const std::string& last)
{
    const size_t from = out.find(first);
    const size_t to = out.find(last, from);
    return from == std::string::npos || to == std::string::npos ? "<missing>" : out.substr(from, to - from);
}

TEST(Twin, TheWindowEntryPointsThroughTheRealShell)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0x2 | 0x20 | 0x40 | 0x80));
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=window"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    // Offscreen's one screen is 1024 x 768; full screen there keeps the window's size.
    const std::vector<std::string> expected = {
        "start 640 480 region 640 480 window 640 480",
        "size 800 600 region 800 600 window 800 600",
        "same size",
        "same size done",
        "position 100 50",
        "centred 112 84",
        "full screen 1 1",
        "full screen 0 0",
        // The size asked in full screen, applied after it; the move and the centring asked in
        // full screen were not (the window is back where it was).
        "after reset 640 480 region 640 480 window 640 480",
        "after reset at 112 84",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out;
    EXPECT_EQ(Between(ran.out, "twin: same size\n", "twin: same size done").find("Setting content size"),
              std::string::npos);
    EXPECT_NE(ran.out.find("Setting needs resize flag in setwindowsize\n"), std::string::npos);
    EXPECT_NE(ran.out.find("Call to updateRoomSize as we exited full screen\n"), std::string::npos);
    EXPECT_NE(ran.out.find("Calling GraphicsResetM\n"), std::string::npos);
}

// The window built-ins as compiled events call them, on the real window: the caption kept whole
// and shown without its quotes, size and position, a size with a side of 0 ignored, and full
// screen switched by the frame loop after the row asked for it.
TEST(Twin, TheWindowBuiltInsThroughTheGateReachTheRealWindow)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0x2 | 0x20 | 0x40 | 0x80));
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=windowrows"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        "caption [\"Title\"] title [Title]",      "set size 800 600 at 100 50 full 0 0",
        "zero size 800 600 at 100 50 full 0 0",   "asked size 800 600 at 100 50 full 1 0",
        "switched size 1024 768 at 0 0 full 1 1", "back size 800 600 at 100 50 full 0 0",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out;
}

// A runtime error nothing catches ends the run with status 1 while an instance still waits on a
// pending list; the exit frees the rooms after every other table's end and reads nothing freed.
TEST(Twin, AnUncaughtErrorEndsTheRunCleanly)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0x2 | 0x20 | 0x40 | 0x80));
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=uncaught"});
    EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
    EXPECT_NE((ran.out + ran.err).find("twin: uncaught"), std::string::npos) << ran.out << ran.err;
    EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << ran.err;
}

TEST(Twin, CaptureThroughTheDiskDriverIsTheFilesBlockAverage)
{
    TempFolder folder;
    // SDL's disk driver reads raw mono 16-bit samples at the rate capture opened with: 48000 Hz
    // (the driver names no input rate), so every 16000 Hz sample folds three.
    std::vector<int16_t> in(30000);
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = int16_t(int32_t((k * 7919) % 65536) - 32768);
    folder.WriteFile("in.raw", std::string(reinterpret_cast<const char*>(in.data()), in.size() * 2));
    ProcessRun run;
    run.environment = {"QX_TWIN=capture", "SDL_AUDIODRIVER=disk",
                       "SDL_DISKAUDIOFILEIN=" + (folder / "in.raw"),
                       "SDL_DISKAUDIOFILE=" + (folder / "out.raw")};
    const ProcessOutcome ran = RunProcess(kBin + "/runner_twin", run, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> lines = TwinLines(ran.out);
    ASSERT_EQ(lines.size(), 1u) << ran.out;
    std::istringstream words(lines[0]);
    std::string word;
    int count = 0;
    words >> word >> count;
    ASSERT_EQ(word, "capture");
    ASSERT_EQ(count, 4000);
    std::vector<int16_t> captured;
    for (int sample = 0; words >> sample;)
        captured.push_back(int16_t(sample));
    EXPECT_EQ(captured, CaptureFolded(in, 3, count));
}

TEST(Twin, TheRunnerPlaysWholeStereoFloatFramesIntoTheDiskDriversFile)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0, false));
    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios"};
    run.environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (folder / "out.raw")};
    // Closed once SDL's audio thread has written a few blocks (it may start late on a busy
    // machine).
    run.closeAfterFile = folder / "out.raw";
    run.closeAfterBytes = 3 * 1024 * 8;
    const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out.find("Falling back"), std::string::npos) << ran.out;
    const std::string played = ReadWholeFile(folder / "out.raw");
    EXPECT_GE(played.size(), run.closeAfterBytes);
    EXPECT_EQ(played.size() % 8, 0u) << "stereo 32-bit float frames";
}

TEST(Twin, AnAudioDriverThatDoesNotExistFallsBackOnceAndTheGameRuns)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0, false));
    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios"};
    run.environment = {"SDL_AUDIODRIVER=nonexistent"};
    const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(Occurrences(ran.out,
                          "Could not initialize audio output device.  Falling back to use dummy output.\n"),
              1u)
        << ran.out;
    EXPECT_TRUE(std::regex_search(ran.out, std::regex("\nSDL_InitSubSystem: [^\n]+\nCould not initialize")))
        << ran.out;
    EXPECT_EQ(Occurrences(ran.out, kLoopEntered), 1u);
}
TEST(Twin, TheViewDrawsTheSplashInProportionClearsWhenAskedAndKeepsItsTarget)
{
    TempFolder folder;
    ProcessRun run;
    run.environment = {"QX_TWIN=view"};
    const ProcessOutcome ran = RunProcess(kBin + "/runner_twin", run, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        // Letterboxed, then pillarboxed, on a black drawable.
        "wide centre 255 0 0 above 0 0 0 below 0 0 0 side 255 0 0",
        "tall centre 0 255 0 left 0 0 0 right 0 0 0 top 0 255 0",
        "clear kept 0 0 255 pending 0 0 0",
        // Frames ended without the flip are presented all the same.
        "presents 5",
        "target 640 480 complete 1",
        "same size",
        "same size done",
        "target 800 600 complete 1",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out;
    EXPECT_EQ(Between(ran.out, "twin: same size\n", "twin: same size done").find("rendersize="),
              std::string::npos);
    EXPECT_EQ(Occurrences(ran.out, "rendersize=(800.000000,600.000000)"), 1u) << ran.out;
    // The message box under the offscreen driver: one line on standard error.
    EXPECT_EQ(Occurrences(ran.err, "Twin message box\n"), 1u) << ran.err;
}

// SDL virtual joysticks, read raw: the mapped one through its database line, the other as an
// unrecognised controller; unplugging the first leaves the second in its slot.
TEST(Twin, VirtualJoysticksAreFoundMappedReadAndLost)
{
    TempFolder folder;
    ProcessRun run;
    run.environment = {"QX_TWIN=pads", "SDL_VIDEODRIVER=offscreen"};
    const ProcessOutcome ran = RunProcess(kBin + "/runner_twin", run, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        "event gamepad discovered 0",
        "pad 0 connected \"Twin Pad\" buttons 26 axes 4",
        // '~' inverts the left stick's axes; the layout then negates y.
        "a 1 pressed 1 down-pad 1 left x -1 left y -1",
        "event gamepad discovered 1",
        "pad 1 connected \"Unrecognised Controller\" buttons 26 axes 4",
        "event gamepad lost 0",
        "pad 0 absent \"\" buttons 0 axes 0",
        "pad 1 connected \"Unrecognised Controller\" buttons 26 axes 4",
        "event gamepad discovered 1",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out << ran.err;
}

// A dialog panel over a running game on SDL's offscreen window: read back before the frame is
// presented, answered by input posted to SDL's queue, then a synchronous question answered in
// its own loop and the message window closed by a click.
TEST(Twin, DialogPanelsAreDrawnOverTheGameAndAnsweredByPostedInput)
{
    TempFolder folder;
    folder.WriteFile("game.ios", SteppingGame(0));
    const ProcessOutcome ran = RunTwinGame(folder, {"QX_TWIN=dialogs"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        "input panel 0 field Ann",
        "panel 128 128 128 button 64 64 64",
        "after typing answered 12.5 1, panel -1",
        "then delivered",
        "question 1",
        "message 0 up 0",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out << ran.err;
}

// A file panel on SDL's offscreen window: a path typed through SDL's queue and confirmed (the
// result, its whitelist entry, the file layer reading it), then a panel left with Escape.
TEST(Twin, FilePanelsTakeATypedPathAndEscape)
{
    TempFolder folder, outside;
    folder.WriteFile("game.ios", SteppingGame(0));
    outside.WriteFile("chosen.txt", "picked");
    const ProcessOutcome ran =
        RunTwinGame(folder, {"QX_TWIN=filepanels", "QX_TWIN_FILE=" + outside / "chosen.txt",
                             "XDG_DATA_HOME=" + folder / "data"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        "readable before 0", "open chosen", "whitelisted 1", "read picked", "save \"\" entries 0",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out << ran.err;
}

// No game in the bundle: the settings panel comes up with the defaults, drawn on SDL's offscreen
// window; the test server's port typed into it starts the download with the download panel drawn;
// the archive's game then runs and the panels are gone.
TEST(Twin, TheDownloadPanelsAreDrawnAndTheSettingsTypedStartTheDownload)
{
    const std::string archive = ZipBytes({{"assets/game.ios", SteppingGame(0, false)}});
    HttpTestServer server([&](const TestHttpRequest&) { return TestHttpReply{200, {}, archive}; });
    TempFolder folder;
    folder.WriteFile("bundle/bundle.ini", "");
    ProcessRun run;
    run.arguments = {"-runTest"};
    run.environment = {"QX_TWIN=download", "QX_TWIN_BUNDLE=" + folder / "bundle",
                       "QX_TWIN_PORT=" + std::to_string(server.Port()), "XDG_DATA_HOME=" + folder / "data"};
    run.watchFile = folder / "never";
    const ProcessOutcome ran = RunProcess(kBin + "/runner_twin", run, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> expected = {
        "settings 127.0.0.1 51268: 128 128 128 / 192 192 192 / 64 64 64",
        "download label, Connecting...: 128 128 128 / 64 64 64",
        "running, panels 0 0",
    };
    EXPECT_EQ(TwinLines(ran.out), expected) << ran.out << ran.err;
}

// Game A launches game B from the save area with qxg_player_run; B sees the restart and ends,
// and A runs again. Names that cannot be launched leave A running; a missing game ends the
// process with the loader's message.
TEST(Twin, TheRunnerPlayerLaunchesAGameAndComesBack)
{
    const struct
    {
        const char* launch;
        bool source; // the bundle holds B's source for A to copy to the launch name
        std::vector<std::string> lines;
        int status;
    } cases[] = {
        {"b.ios", true, {"A restarted 0", "B restarted 1 launched 1", "A restarted 1"}, 0},
        {"b\".ios", true, {"A restarted 0", "A still running"}, 0},
        {"../b.ios", true, {"A restarted 0", "A still running"}, 0},
        {"missing.ios", false, {"A restarted 0"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.launch);
        TempFolder folder;
        folder.WriteFile("game.ios", SteppingGame(0, true, 0));
        if (c.source) folder.WriteFile("b_source.ios", SteppingGame(0, true, 1));
        const ProcessOutcome ran =
            RunTwinGame(folder, {"QX_TWIN=player", std::string("QX_TWIN_LAUNCH=") + c.launch,
                                 "XDG_DATA_HOME=" + folder / "data"});
        EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
        EXPECT_FALSE(ran.stalled);
        EXPECT_EQ(TwinLines(ran.out), c.lines) << ran.out;
        if (c.status == 0 && c.lines.size() == 3)
        {
            // The launch's command line, on standard output.
            const std::regex line("-game \"[^\"]*/data/[^\"]*/b\\.ios\" -exit \"" + folder.Path() +
                                  "/game\\.ios\"\n");
            EXPECT_TRUE(std::regex_search(ran.out, line)) << ran.out;
        }
        if (c.status == 1)
        {
            EXPECT_NE(ran.err.find("Unable to find game"), std::string::npos) << ran.err;
        }
    }
}

TEST(Twin, ThePreferredLocaleComesFromTheEnvironment)
{
    const struct
    {
        const char* language;
        const char* line;
    } cases[] = {{"LANGUAGE=fr_CA:en", "locale fr CA"}, {"LANGUAGE=de", "locale de "}};
    for (const auto& c : cases)
    {
        TempFolder folder;
        ProcessRun run;
        run.environment = {"QX_TWIN=locale", c.language, "LC_ALL=", "LANG=C.UTF-8"};
        const ProcessOutcome ran = RunProcess(kBin + "/runner_twin", run, folder);
        ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_EQ(TwinLines(ran.out), std::vector<std::string>{c.line}) << c.language;
    }
}

} // namespace
