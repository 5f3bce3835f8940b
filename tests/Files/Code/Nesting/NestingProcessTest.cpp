// Data files that drive a native recursion past any native stack, through the built runner under
// a 1 MiB and an unlimited stack size limit: the game ends with the nesting error and the error
// status, or a walk made iterative finishes, never with a signal; under the unlimited limit the
// nesting stays within a fixed budget, so a runner without the sanitizer also stays within an
// address-space cap.
//
// The recursive native walks a file or script can drive, and where each is covered:
// - script code entered from native code (script_execute, a struct's "toString", a "method"
//   called by a built-in, the JavaScript layer's calls): the call gates ask the depth check; here,
//   and in NestingDepth;
// - the text form of nested arrays ("string", show_debug_message): asks the check; here;
// - the object hierarchy's walks at load and in collision queries (collision events widened to
//   descendants, parents expanded first, the query flag set on descendants): iterative; here;
// - the JavaScript layer's join over nested arrays and its listing of names along a prototype
//   chain: ask the check; the pattern matcher's backtracking: bounded by the stack's headroom
//   (JSNesting); the sort: a depth of partitions, then heap sort (JSArrayMethods);
// - array comparison, JSON in and out, the buffer and saved text forms of values, the save
//   record's check, sequence tracks and skeleton data in the file: their own fixed depths
//   (NestingDepth and their own tests);
// - the collector's marking and the destruction of nested containers: work lists (NestingDepth);
// - the debug dump of values: a fixed depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Code/VM/BytecodeWorld.h"
#include "Tools/Packer/Description.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
// local.p = array_create(1, local.p), 300,000 times (many times past any stack the text form's
// recursion could use), then string(local.p).
const char* kDeepArrayText = R"(
    push.i 0
    pop.v.i local.i
    push.d 0
    pop.v.d local.p
loop:
    pushloc.v local.i
    push.i 300000
    cmp.i.v lt
    bf end
    pushloc.v local.p
    push.i 1
    conv.i.v
    call array_create 2
    pop.v.v local.p
    pushloc.v local.i
    push.i 1
    add.i.v
    pop.v.v local.i
    b loop
end:
    pushloc.v local.p
    call string 1
    popz.v
    ret
)";

// A game of one create event running `code`.
std::vector<uint8_t> CreateEventGame(const std::string& name, const std::string& code)
{
    BytecodeGameSpec spec;
    spec.entries = {{name, 0, code}};
    spec.events = {PackEvent{0, 0, 0}}; // the create event
    return BytecodeGame(spec);
}

// A parent chain of `levels` object types (o0's parent is o1, and so on) and an object with a
// collision event with the chain's root, widened at load to every type below it. The leaf's one
// instance says "loaded" and ends the game.
std::vector<uint8_t> ParentChainGame(int levels)
{
    std::string objects;
    for (int i = 0; i < levels; ++i)
    {
        objects += "{\"name\": \"o" + std::to_string(i) + "\"";
        if (i + 1 < levels) objects += ", \"parent\": \"o" + std::to_string(i + 1) + "\"";
        if (i == 0) objects += R"(, "events": [{"type": "create", "code": "leaf"}])";
        objects += "},\n";
    }
    objects += R"({"name": "oHit", "events": [{"type": "collision", "with": "o)" +
               std::to_string(levels - 1) + R"(", "code": "hit"}]})";
    const std::string description = R"({
  "header": {"roomOrder": ["rm"]},
  "bytecode": [
    {"name": "leaf", "asm": ["push.s \"loaded\"", "conv.s.v", "call show_debug_message 1", "popz.v",
                             "call game_end 0", "popz.v", "exit"]},
    {"name": "hit", "asm": ["exit"]}
  ],
  "objects": [)" + objects + R"(],
  "rooms": [
    {"name": "rm", "width": 64, "height": 64,
     "instances": [{"object": "o0", "id": 100001}],
     "layers": [{"name": "Instances", "type": "instances", "instances": [100001]}]}
  ]
})";
    PackFile file;
    std::string error;
    EXPECT_TRUE(Pack_ReadDescription(description.c_str(), description.size(), file, error)) << error;
    return file.Build();
}

// The runner the cases start: the one QX_RELEASE_RUNNER names, or this build's own. A runner
// without the sanitizer also runs under an address-space cap.
std::string Runner(bool& capped)
{
    if (const char* named = std::getenv("QX_RELEASE_RUNNER"))
    {
        capped = true;
        return named;
    }
#if defined(QX_ASAN)
    capped = false;
#else
    capped = true;
#endif
    return std::string(QX_BIN_DIR) + "/runner";
}
} // namespace

TEST(NestingProcess, AGameNestingPastTheStackEndsWithTheErrorWhateverTheStacksLimit)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> game;
        int status;
        std::string output; // the error, or what a finished walk's game says
    } cases[] = {
        {"executesItself",
         CreateEventGame("executesItself", "push.i 100000\nconv.i.v\ncall script_execute 1\npopz.v\nret"), 1,
         ": nesting too deep"},
        {"deepArrayText", CreateEventGame("deepArrayText", kDeepArrayText), 1,
         "array text: nesting too deep"},
        {"parentChain", ParentChainGame(10000), 0, "loaded\n"},
    };
    bool capped = false;
    const std::string runner = Runner(capped);
    // The stack size limit, and with it an address-space cap of 4 GB where the runner allows one:
    // far more than the fixed budget needs, far less than an unlimited stack's nesting took.
    for (const char* stackLimit : {"1024", "unlimited"})
        for (const auto& c : cases)
        {
            const std::string what = std::string(c.name) + " under a stack limit of " + stackLimit;
            TempFolder folder;
            folder.WriteFile("game.ios", std::string(c.game.begin(), c.game.end()));
            ProcessRun run;
            run.arguments = {"-c",
                             std::string("ulimit -s ") + stackLimit + (capped ? "; ulimit -v 4000000" : "") +
                                 "; exec \"$0\" \"$@\"",
                             runner,
                             "-runTest",
                             "-game",
                             folder / "game.ios"};
            run.stallSeconds = 600; // building the arrays writes nothing for a while on a loaded machine
            run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                               "XDG_DATA_HOME=" + folder.Path()};
            const ProcessOutcome ran = RunProcess("/bin/sh", run, folder);
            EXPECT_EQ(ran.status, c.status) << what << "\n" << ran.out << ran.err;
            EXPECT_FALSE(ran.stalled) << what;
            EXPECT_NE((ran.out + ran.err).find(c.output), std::string::npos) << what << "\n"
                                                                             << ran.out << ran.err;
            EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << what << "\n" << ran.err;
        }
}
