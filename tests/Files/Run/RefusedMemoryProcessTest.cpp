// The runner under an address-space cap: a game drops an array of 16 million strings, and the
// collector thread's list of values to release cannot grow. The game ends with the heap's
// out-of-memory message and its exit status, never a signal.
//
// The cap is set on the running child (prlimit) once the array is made: the child's address space
// then plus a small margin, so what is refused is the collector's growth, not the array. The
// address sanitizer reserves terabytes of shadow and cannot run under such a cap, so the child is
// a runner without it: the one QX_RELEASE_RUNNER names (CI sets it to the release build's), or
// this build's own when it has no sanitizer; otherwise the case is skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Tools/Packer/Description.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

extern char** environ;

namespace
{
// The stepper: the first step keeps an array of 16 million copies of one string and says "built";
// once the file "go" exists in the save area it drops the array, says "dropped" and collects; 300
// steps later the game ends on its own (the collector had its chance and refused nothing).
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"]},
  "bytecode": [
    {"name": "stepper", "asm": [
      "push.v self.stage", "push.i 0", "cmp.i.v eq", "bf waiting",
      "push.s \"refused\"", "conv.s.v", "push.d 16000000", "conv.d.v", "call array_create 2",
      "pop.v.v self.big", "push.d 1", "conv.d.v", "pop.v.v self.stage",
      "push.s \"built\"", "conv.s.v", "call show_debug_message 1", "popz.v", "exit",
      "waiting: push.v self.stage", "push.i 1", "cmp.i.v eq", "bf counting",
      "push.s \"go\"", "conv.s.v", "call file_exists 1", "push.i 1", "cmp.i.v eq", "bf idle",
      "push.d 0", "conv.d.v", "pop.v.v self.big", "push.d 2", "conv.d.v", "pop.v.v self.stage",
      "push.s \"dropped\"", "conv.s.v", "call show_debug_message 1", "popz.v",
      "call gc_collect 0", "popz.v", "exit",
      "counting: push.v self.stage", "push.i 1", "add.i.v", "pop.v.v self.stage",
      "push.v self.stage", "push.i 300", "cmp.i.v gt", "bf idle", "call game_end 0", "popz.v",
      "idle: exit"
    ]},
    {"name": "starter", "asm": ["push.d 0", "conv.d.v", "pop.v.v self.stage", "exit"]}
  ],
  "objects": [
    {"name": "oStepper", "events": [
      {"type": "create", "code": "starter"},
      {"type": "step", "code": "stepper"}
    ]}
  ],
  "rooms": [
    {"name": "rm", "width": 64, "height": 64,
     "instances": [{"object": "oStepper", "id": 100001}],
     "layers": [{"name": "Instances", "type": "instances", "instances": [100001]}]}
  ]
})";

// Bytes of address space a process holds (VmSize), or 0.
uint64_t AddressSpaceOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

struct Outcome
{
    int status = -1; // exit status, or 128 + signal
    std::string out, err;
    bool capped = false;
};

// Runs the runner on the game; when "built" shows on its output the cap is set and "go" written.
Outcome RunCapped(const std::string& runner, const TempFolder& folder)
{
    Outcome outcome;
    std::vector<std::string> texts = {runner, "-game", folder / "game.ios"};
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // Made before the fork: between fork and exec the child only calls what is safe there.
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                            "XDG_DATA_HOME=" + folder.Path()};
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        if (text.rfind("SDL_VIDEODRIVER=", 0) != 0 && text.rfind("SDL_AUDIODRIVER=", 0) != 0 &&
            text.rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string errPath = folder / "stderr.txt";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return outcome;
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(out[1], 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err);
    // A bound on a child that stops making progress, not a timing: it is killed and the case fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;)
    {
        pollfd reading{out[0], POLLIN, 0};
        if (poll(&reading, 1, 100) > 0)
        {
            char buffer[4096];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            outcome.out.append(buffer, size_t(got));
        }
        if (!outcome.capped && outcome.out.find("built\n") != std::string::npos)
        {
            // The margin leaves room for the frames' own small blocks, far less than the list needs.
            const uint64_t cap = AddressSpaceOf(pid) + (uint64_t(24) << 20);
            const rlimit limit{cap, cap};
            outcome.capped = prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
            folder.WriteFile("com.quixal.runner/go");
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream errors(errPath);
    outcome.err.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return outcome;
}
} // namespace

TEST(RefusedMemoryProcess, TheCollectorsRefusedGrowthEndsTheGameWithTheMessageAndStatus)
{
    const std::string runner = RunnerWithoutSanitizer();
    if (runner.empty())
        GTEST_SKIP() << "the sanitizer cannot run under an address-space cap; "
                        "QX_RELEASE_RUNNER names a runner without it";
    TempFolder folder;
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(kGame, std::char_traits<char>::length(kGame), file, error)) << error;
    const std::vector<uint8_t> bytes = file.Build();
    folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));

    const Outcome ran = RunCapped(runner, folder);
    ASSERT_TRUE(ran.capped) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("dropped\n"), std::string::npos) << ran.out;
    EXPECT_EQ(ran.status, kOutOfMemoryExitStatus) << ran.out << ran.err;
    EXPECT_NE(ran.err.find("Out of memory: a block of "), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find(" bytes was refused; the game ends.\n"), std::string::npos) << ran.err;
}
