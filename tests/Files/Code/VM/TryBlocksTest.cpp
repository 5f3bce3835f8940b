// Try blocks in bytecode: a finally that passes its error on hands the enclosing catch a value of
// its own, and an entry block's try records end with the block however it ends. Each block runs
// in both loops; the leak sanitizer sees a try record left behind.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/VM/BytecodeWorld.h"
#include "support/ScopedOverride.h"

namespace
{
using TryBlocks = BytecodeWorld;

// try_hook(catch at `catchLabel`, finally at `finallyLabel`); "-1" for none.
std::string HookAt(const std::string& catchLabel, const std::string& finallyLabel)
{
    auto target = [](const std::string& label) { return label == "-1" ? label : "{" + label + "}"; };
    return "push.i " + target(finallyLabel) + "\nconv.i.v\npush.i " + target(catchLabel) +
           "\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n";
}

const std::string kThrowFresh = "push.s \"a\"\npush.s \"b\"\nadd.s.s\nconv.s.v\ncall @@throw@@ 1\npopz.v\n";
const std::string kCatchStart = "call @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\n";
} // namespace

TEST_F(TryBlocks, AFinallyPassesItsErrorOnAsAValueOfItsOwn)
{
    // try { try { throw "a" + "b" } finally { } } catch (e) { return e }
    const std::string finallyThenCatch =
        HookAt("catch", "-1") + HookAt("-1", "finally") + kThrowFresh +
        "push.s \"not thrown\"\nret.s\n"
        "finally:\ncall @@try_unhook@@ 0\npopz.v\ncall @@finish_finally@@ 0\n"
        "popz.v\npopz.v\npush.s \"not passed on\"\nret.s\n"
        "catch:\n" +
        kCatchStart + "ret.v\n";
    // The same without the inner finally.
    const std::string caught = HookAt("catch", "-1") + kThrowFresh +
                               "push.s \"not thrown\"\nret.s\ncatch:\n" + kCatchStart + "ret.v\n";
    ASSERT_TRUE(
        StartEntries({{"finallyThenCatch", 0, AtLabels(finallyThenCatch)}, {"caught", 0, AtLabels(caught)}}));
    EXPECT_EQ(RunBoth("finallyThenCatch"), "string ab");
    EXPECT_EQ(RunBoth("caught"), "string ab");
    // The pending value is the catch's to keep until the next throw, which releases it once.
    EXPECT_EQ(RunBoth("finallyThenCatch"), "string ab");
}

TEST_F(TryBlocks, AnEntryBlocksTryRecordsEndWithIt)
{
    ASSERT_TRUE(StartEntries({
        {"returnsHooked", 0,
         AtLabels(HookAt("catch", "-1") + "push.i 1\nret.i\ncatch:\n" + kCatchStart + "ret.v\n")},
        // The catch leaves its record hooked.
        {"catchesHooked", 0,
         AtLabels(HookAt("catch", "-1") + kThrowFresh +
                  "exit\ncatch:\ncall @@finish_catch@@ 0\npopz.v\nret.v\n")},
        // The code pops below the try, then fails: the error passes the try by and ends the block.
        {"failsHooked", 0,
         AtLabels("push.i 4\n" + HookAt("catch", "-1") + "popz.i\npopz.i\nexit\ncatch:\nexit\n")},
        {"runsForever", 0, AtLabels(HookAt("catch", "-1") + "top: b top\ncatch:\nexit\n")},
    }));
    EXPECT_EQ(RunBoth("returnsHooked"), "real 1");
    EXPECT_EQ(RunBoth("catchesHooked"), "string ab");
    EXPECT_EQ(RunBoth("failsHooked"), "error: Stack underflow in failsHooked");
    for (const bool debugLoop : {true, false})
    {
        ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 1000);
        EXPECT_EQ(Run("runsForever", {}, debugLoop), "error: Instruction limit reached in runsForever");
    }
}

TEST_F(TryBlocks, ATryWithNoTargetLeavesTheErrorToTheTriesAroundIt)
{
    // try { <a try hooked with neither catch nor finally> throw "a" + "b" } catch (e) { return e },
    // and the same with the error raised in a called script.
    const std::string inner = HookAt("-1", "-1");
    ASSERT_TRUE(StartEntries({
        {"sameCall", 0,
         AtLabels(HookAt("catch", "-1") + inner + kThrowFresh + "push.s \"not thrown\"\nret.s\ncatch:\n" +
                  kCatchStart + "ret.v\n")},
        {"throws", 0, inner + kThrowFresh + "exit\n"},
        {"caller", 0,
         AtLabels(HookAt("catch", "-1") + "call throws 0\npopz.v\npush.s \"not thrown\"\nret.s\ncatch:\n" +
                  kCatchStart + "ret.v\n")},
    }));
    EXPECT_EQ(RunBoth("sameCall"), "string ab");
    EXPECT_EQ(RunBoth("caller"), "string ab");
}
