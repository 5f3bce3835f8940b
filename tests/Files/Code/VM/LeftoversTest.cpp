// What a block leaves on the value stack when it ends, when an error stops it or when a catch
// drops what was pushed since its try began: released from the entries' own tags, in every
// frame the error passes. The leak sanitizer sees any fresh string or list left behind, and a
// second release of one.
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

TEST_F(Leftovers, WhatEveryFrameLeftIsReleasedWhereverTheErrorGoes)
{
    // A callee leaves fresh strings and a with block over three instances (its list of targets)
    // on its stack, then fails: caught two calls up, not caught at all, and with errors suppressed.
    const std::string fails = "push.s \"c\"\npush.s \"d\"\nadd.s.s\npush.i 0\npushenv end\nbody:\n" +
                              kFreshStack + kMalformedPop + "end: popenv body\nexit\n";
    const std::string catches =
        TryHook() + "push.s \"k\"\npush.s \"l\"\nadd.s.s\ncall middle 0\npopz.v\nexit\n" +
        "catch: call @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npopz.v\n"
        "push.s \"caught\"\nret.s\n";
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.entries = {
        {"fails", 0, fails},
        {"middle", 0, "push.s \"m\"\npush.s \"n\"\nadd.s.s\ncall fails 0\nconv.v.s\nadd.s.s\nret.s\n"},
        {"catches", 0, CatchAt(catches)},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("catches"), "string caught");
    EXPECT_EQ(RunBoth("middle"), "error: Pop :: Execution Error - Instruction malformed");
    Suppressed suppressed;
    EXPECT_EQ(RunBoth("middle"), "string mn0");
}

TEST_F(Leftovers, ABlockThatEndsReleasesWhatItLeft)
{
    ASSERT_TRUE(StartEntries(
        {{"ends", 0, kFreshStack + "push.i 1\nconv.i.v\nret.v\n"}, {"exits", 0, kFreshStack + "exit\n"}}));
    EXPECT_EQ(RunBoth("ends"), "real 1");
    EXPECT_EQ(RunBoth("exits"), "undefined");
}

TEST_F(Leftovers, AnEntryTakenApartAsNumbersIsReleased)
{
    // A fresh string value read as a double by a store, its upper half left; a string read as
    // two int32s by an addition; a value popped as two doubles. A read of an address as a number
    // is the wrong-type error (what the code did would depend on where the heap put the string);
    // the entries are released either way.
    ASSERT_TRUE(StartEntries({
        {"storedAsNumber", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\nconv.s.v\npop.i.d global.x\nexit\n"},
        {"addedAsNumbers", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\nadd.i.i\npopz.i\npush.i 1\nret.i\n"},
        {"poppedAsNumbers", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\nconv.s.v\npopz.d\npopz.d\nexit\n"},
        // What a pop leaves of the entry it cut reads as 0, not as the upper half of an address
        // or the rest of a with record's pointers.
        {"halfLeft", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\nconv.s.v\npopz.i\nret.i\n"},
        {"recordLeft", 0,
         "push.i 100001\npushenv end\nbody: popz.i\nadd.l.l\nret.l\nend: popenv body\npush.i 1\nret.i\n"},
    }));
    EXPECT_EQ(RunBoth("storedAsNumber"), "error: DoPop :: Execution Error in storedAsNumber");
    EXPECT_EQ(RunBoth("addedAsNumbers"), "error: DoAdd :: Execution Error in addedAsNumbers");
    EXPECT_EQ(RunBoth("poppedAsNumbers"), "undefined");
    EXPECT_EQ(RunBoth("halfLeft"), "real 0");
    EXPECT_EQ(RunBoth("recordLeft"), "real 0");
}
