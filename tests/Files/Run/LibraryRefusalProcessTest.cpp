// The runner under an address-space cap, one game per allocation a script drives past it: the
// engine heap's and the C++ library's (a text the interpreter's `add` doubles, the copy
// "ds_map_secure_load_buffer" makes of a buffer, the texts "ds_map_secure_save" makes of a map).
// Each ends in the "Memory allocation failed" runtime error (the uncaught error's report and
// status 1) or in the out-of-memory message and status 3, never a signal. The address sanitizer
// cannot run under a cap: the runner is the one RunnerWithoutSanitizer names, or the case skips.
// The caps leave room for the GL context the runner makes at start (well under 2 GiB).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Tools/Packer/Description.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
constexpr uint64_t kMiB = uint64_t(1) << 20;

struct RefusalCase
{
    const char* name;
    uint64_t cap; // the runner's address space in bytes
    // The step event's code up to its end: it allocates past the cap; should nothing be refused,
    // the game ends on its own.
    std::vector<std::string> code;
};

// "t" doubled from eight bytes while shorter than `bytes` (the loop's label is `label`).
std::vector<std::string> TextOf(uint64_t bytes, const std::string& label)
{
    return {"push.s \"xxxxxxxx\"",
            "conv.s.v",
            "pop.v.v self.t",
            label + ": push.v self.t",
            "push.v self.t",
            "add.v.v",
            "pop.v.v self.t",
            "push.v self.t",
            "call string_length 1",
            "push.d " + std::to_string(bytes),
            "conv.d.v",
            "cmp.v.v lt",
            "bt " + label};
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const RefusalCase kCases[] = {
    {"the engine heap's array",
     2048 * kMiB,
     {"push.d 200000000", "conv.d.v", "call array_create 1", "popz.v"}},
    // Doubles until refused: past the cap whatever the runner holds before.
    {"the interpreter's text add", 2048 * kMiB, TextOf(uint64_t(1) << 40, "twice")},
    {"the secure map's copy of a buffer",
     2048 * kMiB,
     {"push.d 1", "conv.d.v", "push.d 0", "conv.d.v", "push.d 1073741824", "conv.d.v", "call buffer_create 3",
      "call ds_map_secure_load_buffer 1", "popz.v"}},
    {"the secure map's texts", 2560 * kMiB,
     Joined(TextOf(512 * kMiB, "grow"),
            {"call ds_map_create 0", "pop.v.v self.m", "push.v self.t", "push.s \"k\"", "conv.s.v",
             "push.v self.m", "call ds_map_add 3", "popz.v", "push.s \"secure.dat\"", "conv.s.v",
             "push.v self.m", "call ds_map_secure_save 2", "popz.v"})},
};

// A game of one room whose one instance runs `code` in its first step and then ends the game.
std::string GameOf(const std::vector<std::string>& code)
{
    std::string lines;
    for (const std::string& line : code)
    {
        std::string quoted;
        for (const char c : line)
        {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        lines += "\"" + quoted + "\", ";
    }
    return R"({
  "header": {"roomOrder": ["rm"]},
  "bytecode": [{"name": "stepper", "asm": [)" +
           lines + R"("call game_end 0", "popz.v", "exit"]}],
  "objects": [{"name": "oStepper", "events": [{"type": "step", "code": "stepper"}]}],
  "rooms": [{"name": "rm", "width": 64, "height": 64,
     "instances": [{"object": "oStepper", "id": 100001}],
     "layers": [{"name": "Instances", "type": "instances", "instances": [100001]}]}]
})";
}
} // namespace

TEST(LibraryRefusalProcess, EveryScriptDrivenRefusalEndsInTheErrorOrTheOutOfMemoryExit)
{
    const std::string runner = RunnerWithoutSanitizer();
    if (runner.empty())
        GTEST_SKIP() << "the sanitizer cannot run under an address-space cap; "
                        "QX_RELEASE_RUNNER names a runner without it";
    for (const RefusalCase& refusal : kCases)
    {
        SCOPED_TRACE(refusal.name);
        TempFolder folder;
        PackFile file;
        std::string error;
        const std::string game = GameOf(refusal.code);
        ASSERT_TRUE(Pack_ReadDescription(game.c_str(), game.size(), file, error)) << error;
        const std::vector<uint8_t> bytes = file.Build();
        folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));
        ProcessRun run;
        run.arguments = {"-game", folder / "game.ios"};
        run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                           "XDG_DATA_HOME=" + folder.Path()};
        run.watchFile = folder / "never"; // the game ends itself
        run.addressSpaceBytes = refusal.cap;
        const ProcessOutcome ran = RunProcess(runner, run, folder);
        const std::string both = ran.out + ran.err;
        if (ran.status == kOutOfMemoryExitStatus)
        {
            EXPECT_NE(ran.err.find("Out of memory: "), std::string::npos) << both;
            EXPECT_NE(ran.err.find(" was refused; the game ends.\n"), std::string::npos) << both;
            continue;
        }
        EXPECT_EQ(ran.status, 1) << both;
        EXPECT_NE(both.find("ERROR!!! :: "), std::string::npos) << both;
        EXPECT_NE(both.find("Memory allocation failed: Attempting to allocate "), std::string::npos) << both;
    }
}
