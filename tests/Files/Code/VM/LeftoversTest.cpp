// What a block leaves on the value stack when a suppressed error stops it or a catch drops what
// was pushed since its try began: released by the stack's shape at the instruction, which the
// code's flow gives. The leak sanitizer sees any fresh string left behind.
#include <gtest/gtest.h>

#include "Files/Code/Error.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Code/VM_Internal.h"

namespace
{
using Leftovers = BytecodeWorld;

// A pop whose first type is a string: refused as malformed, its operand left on the stack.
const char* kMalformedPop = "word 0x05D60000\n";

// Fresh strings of every entry class under the failing instruction: a string, a variable holding
// one, and numbers of both sizes between them.
const std::string kFreshStack = "push.s \"p\"\npush.s \"q\"\nadd.s.s\nconv.s.v\n"
                                "push.d 1.5\npush.s \"x\"\npush.s \"y\"\nadd.s.s\npush.i 2\n";

struct Suppressed
{
    bool saved = g_fSuppressErrors;
    Suppressed() { g_fSuppressErrors = true; }
    ~Suppressed() { g_fSuppressErrors = saved; }
};
} // namespace

TEST_F(Leftovers, ASuppressedErrorReleasesWhatTheBlockLeft)
{
    ASSERT_TRUE(StartEntries({
        {"stops", 0, kFreshStack + kMalformedPop + "push.i 1\nret.i\n"},
        {"callsStopped", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\ncall stops 0\nconv.v.s\nadd.s.s\nret.s\n"},
        // A branch whose two ways meet with the same stack, then the stop.
        {"afterBranch", 0,
         "push.s \"m\"\npush.s \"n\"\nadd.s.s\npush.i 1\nbf other\npush.i 3\nb join\nother:\npush.i "
         "4\njoin:\n" +
             std::string(kMalformedPop)},
    }));
    Suppressed suppressed;
    // The entry block ends with nothing to hand back; a called script's stop gives real 0.
    EXPECT_EQ(RunBoth("stops"), "undefined");
    EXPECT_EQ(RunBoth("callsStopped"), "string ab0");
    EXPECT_EQ(RunBoth("afterBranch"), "undefined");
}

TEST_F(Leftovers, ACatchReleasesWhatWasPushedSinceTheTry)
{
    // try_hook(catch at byte 100, no finally) over a string already on the stack, which stays;
    // "ab" waits for an operand whose call throws.
    const std::string hook = "push.i -1\nconv.i.v\npush.i 100\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n";
    ASSERT_TRUE(StartEntries({
        {"catches", 0,
         "push.s \"kept\"\n" + hook +
             "push.s \"a\"\npush.s \"b\"\nadd.s.s\npush.s \"boom\"\nconv.s.v\ncall @@throw@@ 1\npopz.v\n"
             "push.s \"not caught\"\nret.s\n"
             "call @@finish_catch@@ 0\npopz.v\npopz.v\nret.s\n"},
    }));
    EXPECT_EQ(RunBoth("catches"), "string kept");
}

TEST(StackShape, FollowsTheCodeAndGivesUpWhereItCannotTell)
{
    const struct
    {
        const char* name;
        const char* code;
        int32_t at; // byte of the instruction
        bool known;
        std::vector<uint8_t> shape; // 0 4-byte number, 1 8-byte number, 2 string, 3 variable
    } cases[] = {
        {"straight", "push.s \"a\"\npush.d 1\npush.i 2\nconv.i.v\npop.v.s global.g\n", 32, true, {2, 1, 3}},
        {"call", "push.i 1\nconv.i.v\npush.i 2\nconv.i.v\ncall #5 2\npopz.v\n", 32, true, {3}},
        {"ways agree", "push.i 1\nbt l\npush.s \"a\"\nb e\nl:\npush.s \"b\"\ne:\npopz.s\n", 32, true, {2}},
        {"ways disagree", "push.i 1\nbt l\npush.s \"a\"\nb e\nl:\npush.d 1\ne:\npopz.s\n", 36, false, {}},
        {"duplicate", "push.i 1\ndup.i 0\npopz.i\n", 12, false, {}},
        {"number sum", "push.i 1\npush.i 2\nadd.i.i\npopz.i\n", 20, false, {}},
        {"mismatched pop", "push.i 1\npopz.s\nexit\n", 12, false, {}},
        {"unreached", "exit\npush.i 1\n", 4, false, {}},
    };
    for (const auto& c : cases)
    {
        std::string error;
        PackCodeEntry entry;
        ASSERT_TRUE(Pack_Assemble(c.code, entry.code, error)) << c.name << ": " << error;
        const std::vector<uint32_t>& code = entry.code.words;
        std::vector<uint8_t> shape;
        EXPECT_EQ(VM_StackShape(code.data(), int32_t(code.size() * 4), 0, c.at, shape), c.known) << c.name;
        EXPECT_EQ(shape, c.shape) << c.name;
    }
}
