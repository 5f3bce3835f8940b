// The built runner as a process: a packed game runs its frame loop until SIGTERM closes it, with
// exit status 0; the transcript of "-debugoutput" matches the committed one; every damaged file is
// refused with status 1 and a line naming its chunk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/TempFolder.h"

extern char** environ;

namespace
{
const std::string kBin = QX_BIN_DIR;

struct Outcome
{
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The line the frame loop prints when a game has started.
const std::string kLoopEntered = "Entering main loop.\n";

size_t Occurrences(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

// Runs `program` with the arguments as they are (each one argv element), standard error captured
// in `folder` and standard output read through a pipe. Each time the output shows another game
// entering its frame loop, SIGTERM closes that game (as closing its window would). The child
// starts with SIGTERM blocked, so the runner takes the signal only once its handler is in place.
// A child still running after a minute is killed (a safety net, not a timing).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const TempFolder& folder)
{
    const std::string errPath = folder / "stderr.txt";
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    if (spawned)
    {
        size_t closed = 0;
        pollfd reading{out[0], POLLIN, 0};
        bool stalled = false;
        for (;;)
        {
            if (poll(&reading, 1, 60000) <= 0)
            {
                stalled = true;
                break;
            }
            char buffer[4096];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            outcome.out.append(buffer, size_t(got));
            for (; closed < Occurrences(outcome.out, kLoopEntered); ++closed)
                kill(pid, SIGTERM);
        }
        if (stalled) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(out[0]);
    outcome.err = ReadFile(errPath);
    return outcome;
}

// The frame count of the closing line "runner: <n> frame(s) run, exit status <s>\n" replaced by
// <n> (it depends on when the signal arrives).
std::string WithoutFrameCount(const std::string& text)
{
    return std::regex_replace(text, std::regex("runner: [0-9]+ frames? run"), "runner: <n> frames run");
}

// The file the transcript test runs: every chunk the packer writes for a game without scripts.
std::vector<uint8_t> SmallGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Transcript";
    header.roomOrder = {0};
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
    // The game packed beside the runner by the build, found without any option.
    Outcome bundled = RunProgram(kBin + "/runner", {}, folder);
    EXPECT_EQ(bundled.status, 0) << bundled.out << bundled.err;
    EXPECT_EQ(Occurrences(bundled.out, kLoopEntered), 1u) << bundled.out;
    EXPECT_NE(WithoutFrameCount(bundled.out).find("runner: <n> frames run, exit status 0\n"),
              std::string::npos);

    // qxpack's output in a folder whose name holds a blank and UTF-8: the argument reaches
    // "-game" intact.
    const std::string game = folder / "my game \xC3\xA9t\xC3\xA9/game.ios";
    std::filesystem::create_directories(std::filesystem::path(game).parent_path());
    const std::string description = std::filesystem::path(QX_SOURCE_DIR) / "GameData/game.json";
    Outcome packed = RunProgram(kBin + "/qxpack", {description, "-o", game}, folder);
    ASSERT_EQ(packed.status, 0) << packed.err;
    Outcome ran = RunProgram(kBin + "/runner", {"-game", game}, folder);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(Occurrences(ran.out, kLoopEntered), 1u) << ran.out;
    EXPECT_EQ(ran.err, "");

    // A game to run at exit follows the first one once that is closed.
    Outcome chained = RunProgram(kBin + "/runner", {"-game", game, "-exit", game}, folder);
    EXPECT_EQ(chained.status, 0) << chained.out << chained.err;
    EXPECT_EQ(Occurrences(chained.out, kLoopEntered), 2u) << chained.out;
}

TEST(RunnerProcess, DebugOutputMatchesTheTranscript)
{
    TempFolder folder;
    const std::string game = folder / "game.ios";
    WriteBytes(game, SmallGame());
    const std::string transcript = folder / "transcript.txt";
    Outcome ran = RunProgram(kBin + "/runner", {"-game", game, "-debugoutput", transcript}, folder);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;

    std::string text = Replace(ReadFile(transcript), folder.Path(), "<dir>");
    text = std::regex_replace(text, std::regex("MemoryManager allocated: [0-9]+"),
                              "MemoryManager allocated: <total>");
    text = std::regex_replace(text, std::regex("Total memory used = [0-9]+\\(0x[0-9a-f]+\\) bytes"),
                              "Total memory used = <total> bytes");
    text = WithoutFrameCount(text);
    const std::string golden =
        ReadFile(std::filesystem::path(QX_SOURCE_DIR) / "tests/Files/Run/StartupTranscript.golden");
    EXPECT_EQ(text, golden);

    // Without "-debugoutput" no start-up progress line is printed.
    Outcome quiet = RunProgram(kBin + "/runner", {"-game", game}, folder);
    ASSERT_EQ(quiet.status, 0);
    std::string out =
        std::regex_replace(quiet.out, std::regex("Total memory used = [0-9]+\\(0x[0-9a-f]+\\) bytes"),
                           "Total memory used = <total> bytes");
    EXPECT_EQ(
        WithoutFrameCount(out),
        "\n***************************************\n*     Quixal Games Mac Runner V0.1      *\n"
        "***************************************\t \n"
        // The null host has no audio device: the mixer falls back to its silent device.
        "Host_AudioOpenOutput: the null host has no audio device\n"
        "Could not initialize audio output device.  Falling back to use dummy output.\n"
        "Total memory used = <total> bytes\n"
        "**********************************.\nEntering main loop.\n**********************************.\n"
        "Script_Free called\nrunner: <n> frames run, exit status 0\n");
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
        Pack_GlobalScripts(file, {0});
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
        {"tag not yet supported", withChunk("FONT", {0, 0, 0, 0}), "chunk FONT is not supported yet"},
        {"header not first", withChunk("GLOB", {0, 0, 0, 0}, false),
         "chunk GLOB: first chunk is not the general header"},
        {"offset past the end",
         damaged([&](auto& b) { Pack_PokeU32(b, optn + 64 + 4, static_cast<uint32_t>(size)); }),
         "chunk OPTN: offset past the end"},
        {"text without NUL", damaged([&](auto& b) { std::fill(b.end() - 4, b.end(), 'x'); }),
         "chunk STRG: text without NUL"},
        {"count beyond the bytes", damaged([&](auto& b) { Pack_PokeU32(b, strg, 1000); }),
         "chunk STRG: count beyond the bytes"},
        {"row past the compiled table", rows(), "chunk GLOB: record 0: code index 0 at or beyond the 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string game = folder / "damaged.ios";
        WriteBytes(game, c.bytes);
        Outcome ran = RunProgram(kBin + "/runner", {"-game", game}, folder);
        EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
        EXPECT_NE(("\n" + ran.err).find("\n" + c.line), std::string::npos) << ran.err;
        EXPECT_EQ(ran.err.find("AddressSanitizer"), std::string::npos) << ran.err;
    }

    Outcome missing = RunProgram(kBin + "/runner", {"-game", folder / "missing.ios"}, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Unable to find game!!: "), std::string::npos) << missing.err;

    Outcome tooLong = RunProgram(kBin + "/runner", {std::string(8200, 'a')}, folder);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.err.find("Command line refused: it is longer than 8191 characters"), std::string::npos);
}
