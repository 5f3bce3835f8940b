// The built runner as a process: a packed game runs its frame loop until SIGTERM closes it, with
// exit status 0; the transcript of "-debugoutput" matches the committed one; every damaged file is
// refused with status 1 and a line naming its chunk. Outside conditions never hang, kill or spin
// it: FIFOs, devices and folders where it reads a file, a huge data file, a closed output pipe,
// an absurd game speed, a bad "-game" name.
#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <thread>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/VMDefs.h"
#include "Tools/Packer/Bytecode.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/HttpTestServer.h"
#include "support/ZipBytes.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
const std::string kBin = QX_BIN_DIR;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const TempFolder& folder)
{
    ProcessRun run;
    run.arguments = arguments;
    return RunProcess(program, run, folder);
}

// The frame count of the closing line "runner: <n> frame(s) run, exit status <s>\n" replaced by
// <n> (it depends on when the signal arrives).
std::string WithoutFrameCount(const std::string& text)
{
    return std::regex_replace(text, std::regex("runner: [0-9]+ frames? run"), "runner: <n> frames run");
}

// The file the transcript test runs: every chunk the packer writes for a game without scripts.
std::vector<uint8_t> SmallGame(float gameSpeed = 60.0f, uint32_t steamAppId = 0)
{
    PackFile file;
    PackHeader header;
    header.projectName = "Transcript";
    header.roomOrder = {0};
    header.gameSpeed = gameSpeed;
    header.steamAppId = steamAppId;
    Pack_Header(file, header);
    PackOptions options;
    options.constants = {{"@@SleepMargin", "2"}};
    Pack_Options(file, options);
    Pack_Scripts(file, {});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);
    PackRoom room;
    room.name = "rm_start";
    room.layers.emplace();
    Pack_Rooms(file, {room});
    return file.Build();
}

// The lines that depend on the machine: the save folder, the network probe and what the GL
// driver says of itself (dropped).
std::string WithoutMachineLines(const std::string& text)
{
    std::string out = std::regex_replace(text, std::regex("Data path = <[^>\n]*>"), "Data path = <save>");
    out = std::regex_replace(out, std::regex("Reachable = (have|no) internet"), "Reachable = <probe>");
    out = std::regex_replace(out, std::regex("Command Line = [^\n]*"), "Command Line = <arguments>");
    // The GL lines, and the texture uploads that only happen with a GL context.
    return std::regex_replace(
        out, std::regex("(OpenGL|GL_|Extensions:|Anisotropic|Texture #[0-9]|finished\\(2\\)!!)[^\n]*\n"), "");
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

TEST(RunnerProcess, PackedGamesRunToExitZero)
{
    TempFolder folder;
    // The game packed beside the runner by the build, found without any option; the one run of
    // these tests that waits out the splash's timed states (the others pass "-runTest", which lets
    // them pass at once).
    ProcessOutcome bundled = RunProgram(kBin + "/runner", {}, folder);
    EXPECT_EQ(bundled.status, 0) << bundled.out << bundled.err;
    EXPECT_EQ(Occurrences(bundled.out, kLoopEntered), 1u) << bundled.out;
    EXPECT_NE(WithoutFrameCount(bundled.out).find("runner: <n> frames run, exit status 0\n"),
              std::string::npos);
    // The signal closed the game once: one end of the runtime.
    EXPECT_EQ(Occurrences(bundled.out, "Script_Free called\n"), 1u) << bundled.out;

    // qxpack's output in a folder whose name holds a blank and UTF-8: the argument reaches
    // "-game" intact.
    const std::string game = folder / "my game \xC3\xA9t\xC3\xA9/game.ios";
    std::filesystem::create_directories(std::filesystem::path(game).parent_path());
    // The packer's input the build wrote for the lean game (its pictures and sounds beside it).
    const std::string description = kBin + "/../gamedata/lean/game.json";
    ProcessOutcome packed = RunProgram(kBin + "/qxpack", {description, "-o", game}, folder);
    ASSERT_EQ(packed.status, 0) << packed.err;
    ProcessOutcome ran = RunProgram(kBin + "/runner", {"-runTest", "-game", game}, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(Occurrences(ran.out, kLoopEntered), 1u) << ran.out;
    EXPECT_EQ(ran.err, "");

    // A game to run at exit follows the first one once that is closed.
    ProcessOutcome chained = RunProgram(kBin + "/runner", {"-runTest", "-game", game, "-exit", game}, folder);
    EXPECT_EQ(chained.status, 0) << chained.out << chained.err;
    EXPECT_EQ(Occurrences(chained.out, kLoopEntered), 2u) << chained.out;
}

TEST(RunnerProcess, WithoutAGameTheAssetServerGivesIt)
{
    const std::vector<uint8_t> game = SmallGame();
    const std::string archive = ZipBytes({{"assets/game.ios", std::string(game.begin(), game.end())}});
    HttpTestServer server([&](const TestHttpRequest&) { return TestHttpReply{200, {}, archive}; });
    TempFolder folder;
    // A runner with no bundle beside it, and a save area of its own.
    std::filesystem::copy_file(kBin + "/runner", folder / "runner");
    const std::string defaults = folder / "data/com.quixal.runner/defaults.ini";
    // The runner writes its defaults when it starts and may write them again. Until it ends,
    // whenever they name another server they are pointed back at the test server, written
    // beside the file and renamed over it: the runner reads the file every frame, and a
    // half-written one would read as empty and be set back to the default server.
    std::atomic<bool> finished{false};
    std::thread settings(
        [&]
        {
            const std::string wanted = "host_port_preference=" + std::to_string(server.Port()) + "\n";
            while (!finished)
            {
                const std::string now = ReadWholeFile(defaults);
                if (now.find("host_port_preference") != std::string::npos &&
                    now.find(wanted) == std::string::npos)
                {
                    const std::string written = defaults + ".new";
                    std::ofstream(written) << "[UserDefaults]\nhost_ip_address_preference=127.0.0.1\n"
                                           << wanted;
                    std::filesystem::rename(written, defaults);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    ProcessRun run;
    run.arguments = {"-runTest"};
    run.environment = {"XDG_DATA_HOME=" + (folder / "data")};
    ProcessOutcome ran = RunProcess(folder / "runner", run, folder);
    finished = true;
    settings.join();
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    for (const char* line :
         {"Download settings: ", "Connecting...", "Downloaded: Expanding...", "Entering main loop."})
        EXPECT_NE(ran.out.find(line), std::string::npos) << line << "\n" << ran.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "data/com.quixal.runner/game/assets/game.ios"));
    EXPECT_FALSE(server.Received().empty());
}

TEST(RunnerProcess, WithoutADisplayOneLineAndStatus1)
{
    TempFolder folder;
    ProcessRun run;
    run.environment = {"SDL_VIDEODRIVER=x11", "DISPLAY="};
    ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(
        std::regex_match(ran.err, std::regex("runner: no display: .+ \\(SDL_VIDEODRIVER=offscreen runs "
                                             "without one\\)\n")))
        << ran.err;
    // No game was read.
    EXPECT_EQ(ran.out.find("RunnerLoadGame"), std::string::npos);
    EXPECT_EQ(ran.out.find("Quixal Games"), std::string::npos);
}

TEST(RunnerProcess, DebugOutputMatchesTheTranscript)
{
    TempFolder folder;
    const std::string game = folder / "game.ios";
    WriteBytes(game, SmallGame());
    const std::string transcript = folder / "transcript.txt";
    ProcessOutcome ran =
        RunProgram(kBin + "/runner", {"-runTest", "-game", game, "-debugoutput", transcript}, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;

    std::string text = Replace(ReadWholeFile(transcript), folder.Path(), "<dir>");
    // The gamepad library is looked for beside the runner.
    text = Replace(text, kBin, "<bin>");
    text = std::regex_replace(text, std::regex("MemoryManager allocated: [0-9]+"),
                              "MemoryManager allocated: <total>");
    text = std::regex_replace(text, std::regex("Total memory used = [0-9]+\\(0x[0-9a-f]+\\) bytes"),
                              "Total memory used = <total> bytes");
    text = WithoutMachineLines(WithoutFrameCount(text));
    const std::string golden =
        ReadWholeFile(std::filesystem::path(QX_SOURCE_DIR) / "tests/Files/Run/StartupTranscript.golden");
    EXPECT_EQ(text, golden);

    // Without "-debugoutput" no start-up progress line is printed.
    ProcessOutcome quiet = RunProgram(kBin + "/runner", {"-runTest", "-game", game}, folder);
    ASSERT_EQ(quiet.status, 0);
    std::string out = std::regex_replace(Replace(quiet.out, kBin, "<bin>"),
                                         std::regex("Total memory used = [0-9]+\\(0x[0-9a-f]+\\) bytes"),
                                         "Total memory used = <total> bytes");
    EXPECT_EQ(
        WithoutMachineLines(WithoutFrameCount(out)),
        "Command Line = <arguments>\n"
        "!!!!########  rendersize=(1024.000000,768.000000) - displayWidthHeight(1024,768)\n"
        "Data path = <save>\nReachable = <probe>\nrequested file - game.ios\n"
        "\n***************************************\n*     Quixal Games Mac Runner V0.1      *\n"
        "***************************************\t \n"
        "Unable to find libQuixalGamepad.so at path <bin>/libQuixalGamepad.so. Error "
        "<bin>/libQuixalGamepad.so: "
        "cannot open shared object file: No such file or directory\n"
        "Attempting to set gamepadcount to 4\nGamepadInitM\n"
        "Setting content size to 1024.000000 768.000000\nNot updating glView as not fullscreen (1)\n"
        "Total memory used = <total> bytes\n"
        "**********************************.\nEntering main loop.\n**********************************.\n"
        "GamepadQuitM\nNot shutting down steam as it is not initialised\nScript_Free called\nrunner: <n> "
        "frames run, exit status 0\n");
}

// A game with a Steam app id looks for the client library beside the runner only; without it the
// load failure is printed and the game runs on without Steam.
TEST(RunnerProcess, AGameWithASteamAppIdRunsOnWithoutTheLibrary)
{
    TempFolder folder;
    const std::string game = folder / "game.ios";
    WriteBytes(game, SmallGame(60.0f, 480));
    ProcessOutcome ran = RunProgram(kBin + "/runner", {"-runTest", "-game", game}, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::string library = kBin + "/libsteam_api.so";
    const std::string failure = "Steam_Init\nError: Failed to load libsteam_api.so from  " + library +
                                "\ndlerror:" + library +
                                ": cannot open shared object file: No such file or directory\n"
                                "Failed LoadSteamLib() call: Error loading libsteam_api.so\n"
                                "SteamInit failed: Error loading libsteam_api.so\n";
    for (const std::string& line :
         {failure, kLoopEntered, std::string("Not shutting down steam as it is not initialised\n")})
        EXPECT_EQ(Occurrences(ran.out, line), 1u) << line << "\n" << ran.out;
}

TEST(RunnerProcess, DamagedFilesAreRefusedNamingTheChunk)
{
    TempFolder folder;
    const std::vector<uint8_t> good = SmallGame();
    const uint64_t size = good.size();
    const int64_t strg = Pack_FindChunk(good, "STRG");
    const int64_t optn = Pack_FindChunk(good, "OPTN");
    auto damaged = [&](auto edit)
    {
        std::vector<uint8_t> bytes = good;
        edit(bytes);
        return bytes;
    };
    auto withChunk = [](const char* tag, std::vector<uint8_t> payload, bool headerFirst = true)
    {
        PackFile file;
        if (headerFirst) Pack_Header(file, PackHeader{});
        Pack_RawChunk(file, tag, payload);
        return file.Build();
    };
    auto rows = []
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_GlobalScripts(file, {1000000}); // past the game's table bound into the runner
        return file.Build();
    };
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string line; // the start of the line on standard error
    } cases[] = {
        {"size off by one", damaged([&](auto& b) { Pack_SetBodySize(b, static_cast<uint32_t>(size - 7)); }),
         "chunk FORM: body size"},
        {"under 9 bytes", {'F', 'O', 'R', 'M', 0, 0, 0, 0}, "chunk FORM: file of 8 bytes, under 9"},
        {"no FORM", damaged([](auto& b) { b[0] = 'X'; }), "chunk FORM: no \"FORM\" tag"},
        {"truncated last chunk",
         damaged(
             [&](auto& b)
             {
                 Pack_Truncate(b, size - 4);
                 Pack_SetBodySize(b, static_cast<uint32_t>(size - 12));
             }),
         "chunk STRG: chunk past the end"},
        {"unknown tag", withChunk("ZZZZ", {0, 0, 0, 0}), "chunk ZZZZ: unknown chunk"},
        {"header not first", withChunk("GLOB", {0, 0, 0, 0}, false),
         "chunk GLOB: first chunk is not the general header"},
        {"offset past the end",
         damaged([&](auto& b) { Pack_PokeU32(b, optn + 64 + 4, static_cast<uint32_t>(size)); }),
         "chunk OPTN: offset past the end"},
        {"text without NUL", damaged([&](auto& b) { std::fill(b.end() - 4, b.end(), 'x'); }),
         "chunk STRG: text without NUL"},
        {"count beyond the bytes", damaged([&](auto& b) { Pack_PokeU32(b, strg, 1000); }),
         "chunk STRG: count beyond the bytes"},
        {"row past the compiled table", rows(), "chunk GLOB: record 0: code index 1000000 at or beyond the "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string game = folder / "damaged.ios";
        WriteBytes(game, c.bytes);
        ProcessOutcome ran = RunProgram(kBin + "/runner", {"-runTest", "-game", game}, folder);
        EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
        EXPECT_NE(("\n" + ran.err).find("\n" + c.line), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find("AddressSanitizer"), std::string::npos) << ran.err;
    }

    ProcessOutcome tooLong = RunProgram(kBin + "/runner", {std::string(8200, 'a')}, folder);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.err.find("Command line refused: it is longer than 8191 characters"), std::string::npos);
}

// Where the data file cannot be read, the message names the file as the user gave it and the
// reason follows on a second line. A FIFO or a device is refused at once: start-up never waits
// on an open (a few seconds of silence count as a hang).
TEST(RunnerProcess, StartupMessagesNameTheFileAndTheReason)
{
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0); // reachable by the unprivileged run below
    const std::string fifo = folder / "fifo.ios";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string directory = folder / "directory.ios";
    std::filesystem::create_directories(directory);
    const std::string locked = folder / "locked.ios";
    WriteBytes(locked, SmallGame());
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const std::string leaving = "../../../../../../../../../../../../qx_nowhere.ios";

    const struct
    {
        std::vector<std::string> arguments;
        std::string shown; // standard error, whole
        bool unprivileged = false;
    } cases[] = {
        {{"-game", "/nonexistent/x.ios"}, "Unable to find game!!: /nonexistent/x.ios\nno such file\n"},
        {{"-game", directory}, "Unable to find game!!: " + directory + "\nnot a regular file\n"},
        {{"-game", "/dev/zero"}, "Unable to find game!!: /dev/zero\nnot a regular file\n"},
        {{"-game", fifo}, "Unable to find game!!: " + fifo + "\nnot a regular file\n"},
        {{"-game", leaving}, "Unable to find game!!: " + leaving + "\noutside the game and save areas\n"},
        {{"-game", locked}, "Unable to find game!!: " + locked + "\npermission denied\n", true},
        // Missing its value, "-game" would have named start-up's own "-game" as the data file.
        {{"-noaudio", "-game"}, "Command line refused: -game needs a value\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        ProcessRun run;
        run.arguments = c.arguments;
        run.unprivileged = c.unprivileged;
        run.environment = {"XDG_DATA_HOME=" + folder.Path()};
        const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
        EXPECT_FALSE(ran.stalled);
        EXPECT_EQ(ran.status, 1) << ran.out;
        EXPECT_EQ(ran.err, c.shown);
        if (c.arguments.front() == "-game")
        {
            EXPECT_EQ(Occurrences(ran.out, "FAILED to load File " + c.arguments.back() + "\n"), 1u)
                << ran.out;
        }
    }
}

// A FIFO where the game keeps its high scores is passed over with one line naming it; the game
// runs and ends as usual.
TEST(RunnerProcess, AFifoInTheSaveAreaIsPassedOver)
{
    TempFolder folder;
    const std::string save = folder / "data/com.quixal.runner";
    std::filesystem::create_directories(save);
    ASSERT_EQ(mkfifo((save + "/hiscore.dat").c_str(), 0644), 0);
    const std::string game = folder / "game.ios";
    WriteBytes(game, SmallGame());
    ProcessRun run;
    run.arguments = {"-runTest", "-game", game};
    run.environment = {"XDG_DATA_HOME=" + (folder / "data")};
    const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_FALSE(ran.stalled);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(Occurrences(ran.out, kLoopEntered), 1u) << ran.out;
    EXPECT_EQ(Occurrences(ran.out, "_ReadFile : " + save + "/hiscore.dat not a regular file\n"), 1u)
        << ran.out;
    EXPECT_TRUE(std::filesystem::is_fifo(save + "/hiscore.dat"));
}

// A data file whose container does not match its size is refused from its first bytes and its
// size alone, and so is one too long for the runner: neither body is read (the peak memory stays
// far below the file's size).
TEST(RunnerProcess, HugeDataFilesAreRefusedBeforeTheirBodyIsRead)
{
    TempFolder folder;
    const uint64_t twoGiB = uint64_t(1) << 31;
    const struct
    {
        uint64_t size;
        uint32_t bodySize;
        std::string line;
    } cases[] = {
        {twoGiB - 4096, 1000,
         "chunk FORM: body size 1000 does not match file length 2147479552 - 8 = 2147479544 at offset 4\n"},
        {twoGiB, uint32_t(twoGiB - 8),
         "chunk FORM: file of 2147483648 bytes, over the limit of 2147483646\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::string game = folder / "huge.ios";
        {
            std::vector<uint8_t> head = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
            std::memcpy(head.data() + 4, &c.bodySize, 4);
            WriteBytes(game, head);
        }
        ASSERT_EQ(truncate(game.c_str(), off_t(c.size)), 0); // sparse: no disk space taken
        ProcessRun run;
        run.arguments = {"-game", game};
        const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
        EXPECT_FALSE(ran.stalled);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, c.line);
        EXPECT_LT(ran.peakKilobytes, 512 * 1024) << "the body was read";
        std::filesystem::remove(game);
    }
}

// Output into a pipe whose reader went away (`runner | head -c 1`) fails quietly: the game runs,
// and SIGTERM still ends it through its end events with status 0.
TEST(RunnerProcess, AClosedOutputPipeDoesNotEndTheGame)
{
    TempFolder folder;
    const std::string game = folder / "game.ios";
    WriteBytes(game, SmallGame());
    const std::string transcript = folder / "transcript.txt";
    ProcessRun run;
    run.arguments = {"-runTest", "-game", game, "-debugoutput", transcript};
    run.outputBytes = 1;
    run.watchFile = transcript;
    const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
    EXPECT_FALSE(ran.stalled);
    EXPECT_EQ(ran.status, 0) << ran.err;
    // The first byte of the shell's first line ("Command Line = ...").
    EXPECT_EQ(ran.out, "C");
    const std::string text = WithoutFrameCount(ReadWholeFile(transcript));
    const std::string ending = kLoopEntered + "**********************************.\nGamepadQuitM\nNot "
                                              "shutting down steam as it is not initialised\n"
                                              "Script_Free called\n"
                                              "runner: <n> frames run, exit status 0\n";
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending) << text;
}

// The header's game speed paces the timer: a speed that is not a finite number above 0, or one
// so large that a frame lasts no time, fails the load naming GEN8; a fast game still runs.
TEST(RunnerProcess, GameSpeedsOutOfRangeAreRefused)
{
    TempFolder folder;
    const std::string game = folder / "game.ios";
    const struct
    {
        float speed;
        const char* shown; // the start of standard error; null: the game runs
    } cases[] = {
        {0.0f, "chunk GEN8: game speed 0 out of range at offset "},
        {-5.0f, "chunk GEN8: game speed -5 out of range at offset "},
        {std::nanf(""), "chunk GEN8: game speed nan out of range at offset "},
        {1e30f, "chunk GEN8: game speed 1e+30 out of range at offset "},
        {1000.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        WriteBytes(game, SmallGame(c.speed));
        ProcessRun run;
        run.arguments = {"-runTest", "-game", game};
        const ProcessOutcome ran = RunProcess(kBin + "/runner", run, folder);
        EXPECT_EQ(ran.status, c.shown ? 1 : 0) << ran.out << ran.err;
        if (c.shown)
        {
            EXPECT_EQ(ran.err.rfind(c.shown, 0), 0u) << ran.err;
        }
        else
        {
            EXPECT_EQ(Occurrences(ran.out, kLoopEntered), 1u) << ran.out << ran.err;
        }
    }
}

namespace
{
// The payload offsets of every chunk tagged `tag`, in file order.
std::vector<uint32_t> ChunkPayloads(const std::vector<uint8_t>& bytes, const char* tag)
{
    std::vector<uint32_t> found;
    for (uint64_t at = 8; at + 8 <= bytes.size();)
    {
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, tag, 4) == 0) found.push_back(uint32_t(at + 8));
        at += 8 + length;
    }
    return found;
}

// A bytecode game whose room creation code is entry 1, with two reference chains that rewrite
// entry 1's word of the CODE offset table: one read before ROOM (a second FUNC chunk, or a second
// VARI chunk, which the pre-scan reads) points it at a fake entry whose code lies 0x41414141
// bytes past its offset field, and a FUNC chunk after ROOM points it at a copy of the real entry.
// The table ends up valid; the block ROOM made took the fake entry. The ids the chains write are
// file offsets here: script k has the function id 100000 + k, a local variable of id k the
// variable id 100000 + k, so the fake entry and the copy lie in a padding chunk past 100000 bytes.
std::vector<uint8_t> EntryBentDuringTheWalk(const std::string& bentBy)
{
    constexpr uint32_t kBendScript = 40, kBackScript = 80;
    constexpr uint32_t kFake = 100000 + kBendScript, kCopy = 100000 + kBackScript;
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_RawChunk(file, "DAFL", std::vector<uint8_t>(kCopy + 64));
    Pack_Options(file, PackOptions{});
    std::vector<std::optional<PackScript>> scripts(kBackScript + 1);
    scripts[0] = PackScript{"main", 0};
    scripts[kBendScript] = PackScript{"s_bend", 0};
    scripts[kBackScript] = PackScript{"s_back", 0};
    Pack_Scripts(file, scripts);
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    std::vector<PackCodeEntry> entries(2);
    entries[0].name = "main";
    entries[1].name = "rm_create";
    for (PackCodeEntry& entry : entries)
    {
        std::string error;
        EXPECT_TRUE(Pack_Assemble("push.i 1\npopz.i\nexit", entry.code, error)) << error;
    }
    Pack_Bytecode(file, entries);
    const bool byVari = bentBy == "VARI";
    // FUNC: a count, one entry {name, 1 reference, the reference}, no local names. VARI: three
    // counts, one local {name, -7, id, 1 reference, the reference} (its word 4 bytes after).
    Pack_RawChunk(file, bentBy.c_str(), std::vector<uint8_t>(byVari ? 32 : 20));
    Pack_Objects(file, {}, 17);
    PackRoom room;
    room.name = "rm";
    room.creationCode = 1;
    Pack_Rooms(file, {room}, 17);
    Pack_RawChunk(file, "FUNC", std::vector<uint8_t>(20));
    std::vector<uint8_t> bytes = file.Build();

    const uint32_t pad = ChunkPayloads(bytes, "DAFL").front();
    const uint32_t tableWord = ChunkPayloads(bytes, "CODE").front() + 8; // entry 1's offset
    const uint32_t bend = ChunkPayloads(bytes, bentBy.c_str()).at(1);
    const uint32_t back = ChunkPayloads(bytes, "FUNC").back();
    uint32_t entry = 0, relative = 0;
    std::memcpy(&entry, bytes.data() + tableWord, 4);
    std::memcpy(&relative, bytes.data() + entry + 12, 4);
    const char names[] = "s_bend\0s_back\0v_bend";
    std::memcpy(bytes.data() + pad, names, sizeof names);
    // The fake entry. FUNC: its code lies 0x41414141 bytes past its offset field. VARI (read by the
    // pre-scan, so the full load's CODE reader meets the fake entry too and takes only code inside
    // the file): its code is one branch 4 Mi words forward, right after its header.
    const uint32_t farBranch = (uint32_t(VMOp::Branch) << VM_OPCODE_SHIFT) | 0x3FFFFFu;
    const uint32_t fake[] = {0, 4, 0, byVari ? 8u : 0x41414141u, 0, farBranch};
    for (uint32_t i = 0; i < 6; ++i)
        Pack_PokeU32(bytes, kFake + 4 * i, fake[i]);
    // The copy: entry 1's header, its code offset counted from the copy's own field.
    std::memcpy(bytes.data() + kCopy, bytes.data() + entry, 20);
    Pack_PokeU32(bytes, kCopy + 12, entry + 12 + relative - (kCopy + 12));

    if (byVari)
    {
        const uint32_t words[] = {0, 0, 0, pad + 14, uint32_t(-7), kBendScript, 1, tableWord - 4};
        for (uint32_t i = 0; i < 8; ++i)
            Pack_PokeU32(bytes, bend + 4 * i, words[i]);
    }
    else
    {
        const uint32_t words[] = {1, pad, 1, tableWord, 0};
        for (uint32_t i = 0; i < 5; ++i)
            Pack_PokeU32(bytes, bend + 4 * i, words[i]);
    }
    const uint32_t words[] = {1, pad + 7, 1, tableWord, 0};
    for (uint32_t i = 0; i < 5; ++i)
        Pack_PokeU32(bytes, back + 4 * i, words[i]);
    return bytes;
}
} // namespace

// A code entry that a reference chain rewrites after a block was made from it and rewrites back
// before the code is checked is refused naming the chunk and the entry: the block would run code
// the check never saw (here at an address far past the file).
TEST(RunnerProcess, ACodeEntryChangedAfterItsBlockWasMadeIsRefused)
{
    TempFolder folder;
    for (const std::string bentBy : {"FUNC", "VARI"})
    {
        SCOPED_TRACE(bentBy);
        const std::string game = folder / "bent.ios";
        WriteBytes(game, EntryBentDuringTheWalk(bentBy));
        ProcessOutcome ran = RunProgram(kBin + "/runner", {"-runTest", "-game", game}, folder);
        EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
        EXPECT_NE(ran.err.find("chunk CODE: record 1: entry changed after a block was made from it"),
                  std::string::npos)
            << ran.err;
        EXPECT_EQ(ran.err.find("AddressSanitizer"), std::string::npos) << ran.err;
    }
}
