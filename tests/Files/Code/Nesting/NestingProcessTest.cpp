// Data files whose create event nests past any native stack, through the built runner: the game
// ends with the nesting error and the error status, never with a signal.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/VM/BytecodeWorld.h"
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
} // namespace

TEST(NestingProcess, AGameNestingPastTheStackEndsWithTheError)
{
    const struct
    {
        const char* name;
        std::string code;
        std::string error;
    } cases[] = {
        {"executesItself", "push.i 100000\nconv.i.v\ncall script_execute 1\npopz.v\nret",
         ": nesting too deep"},
        {"deepArrayText", kDeepArrayText, "array text: nesting too deep"},
    };
    for (const auto& c : cases)
    {
        BytecodeGameSpec spec;
        spec.entries = {{c.name, 0, c.code}};
        spec.events = {PackEvent{0, 0, 0}}; // the create event
        const std::vector<uint8_t> bytes = BytecodeGame(spec);
        TempFolder folder;
        folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));
        ProcessRun run;
        run.arguments = {"-runTest", "-game", folder / "game.ios"};
        run.stallSeconds = 600; // building the arrays writes nothing for a while on a loaded machine
        run.environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                           "XDG_DATA_HOME=" + folder.Path()};
        const ProcessOutcome ran = RunProcess(std::string(QX_BIN_DIR) + "/runner", run, folder);
        EXPECT_EQ(ran.status, 1) << c.name << "\n" << ran.out << ran.err;
        EXPECT_FALSE(ran.stalled) << c.name;
        EXPECT_NE((ran.out + ran.err).find(c.error), std::string::npos) << c.name << "\n"
                                                                        << ran.out << ran.err;
        EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << c.name << "\n" << ran.err;
    }
}
