// A thrown value no handler takes stays pending (errors suppressed, as the fuzzed world runs them)
// until the game's end releases it, and it lives until then: the collections of the frames and of
// the game's end keep it, also after a script wrote over the global variable that holds the
// collector's container of native-held objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "support/TempFolder.h"
#include "support/WadFuzz.h"

namespace
{
// Each event throws what `make` leaves on the stack, with no handler: the create event first, then
// every step, then the game's end (so a value is pending whenever the game stops).
std::string Game(const std::string& make)
{
    const std::string thrower = "[" + make + R"(, "call @@throw@@ 1", "popz.v", "exit"])";
    return R"({
  "header": {"roomOrder": ["rm"]},
  "bytecode": [
    {"name": "create", "asm": )" +
           thrower + R"(},
    {"name": "step", "asm": )" +
           thrower + R"(},
    {"name": "gameEnd", "asm": )" +
           thrower + R"(}
  ],
  "objects": [
    {"name": "o", "events": [{"type": "create", "code": "create"}, {"type": "step", "code": "step"},
                             {"type": "other", "subtype": 3, "code": "gameEnd"},
                             {"type": "other", "subtype": 5, "code": "gameEnd"},
                             {"type": "cleanup", "code": "gameEnd"}]}
  ],
  "rooms": [
    {"name": "rm", "width": 64, "height": 64, "instances": [{"object": "o", "id": 100001}],
     "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}
  ]
})";
}
} // namespace

TEST(PendingThrownValue, IsReleasedAtTheGamesEndWhileWhatItReachesLives)
{
    const struct
    {
        const char* what;
        std::string make;
        uint32_t kind; // of the value pending once the frames ran
    } cases[] = {
        {"an array", R"("push.d 7", "conv.d.v", "push.d 3", "conv.d.v", "call array_create 2")", VALUE_ARRAY},
        {"an array held by an instance too",
         R"("push.d 7", "conv.d.v", "push.d 3", "conv.d.v", "call array_create 2", "pop.v.v self.held",
            "push.v self.held")",
         VALUE_ARRAY},
        {"an array held by a global too",
         R"("push.d 7", "conv.d.v", "push.d 3", "conv.d.v", "call array_create 2", "pop.v.v global.held",
            "push.v global.held")",
         VALUE_ARRAY},
        {"an array after the global container's variable was overwritten",
         R"("push.d 1", "conv.d.v", "pop.v.v global.ObjectContainer", "push.d 7", "conv.d.v", "push.d 3",
            "conv.d.v", "call array_create 2")",
         VALUE_ARRAY},
        {"a struct", R"("push.d 1", "conv.d.v", "push.s \"k\"", "conv.s.v", "call @@NewObject@@ 2")",
         VALUE_OBJECT},
    };
    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.WriteFile("game.json", Game(c.make));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WadFuzz_PackDescription(folder / "game.json", folder.Path(), bytes, error)) << error;
        WadFuzzLook look;
        uint32_t pending = VALUE_UNDEFINED;
        look.afterFrames = [&] { pending = KIND_RValue(&g_exceptionVar); };
        EXPECT_TRUE(WadFuzz_World(bytes.data(), bytes.size(), 3, &look)) << look.console;
        EXPECT_EQ(pending, c.kind);
    }
}
