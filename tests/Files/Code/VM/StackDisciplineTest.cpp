// Code that breaks the value stack's discipline: a try block resumes only where its own stack
// still stands, an entry a pop dropped never comes back, a with block's record says its own form,
// and the instruction limit ends code that never ends. Each block runs in both loops.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Platform/MemoryLimit.h"
#include "support/ScopedOverride.h"

namespace
{
using StackDiscipline = BytecodeWorld;

const char* kCatchHead = "catch:\ncall @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npopz.v\n";
// As kCatchHead, the caught value kept in global.caught.
const char* kKeepingCatchHead =
    "catch:\ncall @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npop.v.v global.caught\n";
} // namespace

TEST_F(StackDiscipline, ATryResumesAtTheStackItBeganWith)
{
    // An int32 below the try puts the stack off its 8-byte boundary: the hook's arguments are then
    // a copy, and one argument makes the call's own array. The catch finds the 5 it left.
    const std::string body = "push.i 5\n" + std::string("{hook}") + "push.i 1\npush.i 0\ndiv.i.i\nret.i\n" +
                             kCatchHead + "ret.i\n";
    auto with = [&](int arguments)
    {
        std::string code = body;
        code.replace(code.find("{hook}"), 6, TryHook(arguments));
        return CatchAt(code);
    };
    ASSERT_TRUE(StartEntries({{"twoArguments", 0, with(2)}, {"oneArgument", 0, with(1)}}));
    EXPECT_EQ(RunBoth("twoArguments"), "real 5");
    EXPECT_EQ(RunBoth("oneArgument"), "real 5");
}

TEST_F(StackDiscipline, ATryTheCodePoppedBelowDoesNotCatch)
{
    // A fresh string below the try, popped inside it, then an underflow: the catch would drop the
    // string again. The error passes the try by, to an enclosing one or out of the block.
    const std::string inner = "push.s \"a\"\npush.s \"b\"\nadd.s.s\n" + TryHook() + "popz.s\npopz.i\nexit\n" +
                              kCatchHead + "popz.s\npush.s \"caught\"\nret.s\n";
    // The same inside a with block over three instances, popped by its leave form.
    const std::string withBlock = "push.i 0\npushenv end\nbody:\n" + TryHook() +
                                  "popenv exit\npopz.i\nexit\n" + kCatchHead +
                                  "end: popenv body\npush.s \"done\"\nret.s\n";
    const std::string withLeftTwice = "push.i 0\npushenv end\nbody:\n" + TryHook() +
                                      "popenv exit\npopz.i\nexit\n" + kCatchHead +
                                      "popenv exit\nend: popenv body\n"
                                      "push.s \"done\"\nret.s\n";
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.entries = {
        {"popsTheString", 0, CatchAt(inner)},
        {"leavesTheWith", 0, CatchAt(withBlock)},
        {"leavesTheWithTwice", 0, CatchAt(withLeftTwice)},
        // An enclosing try whose stack still stands takes the error instead.
        {"enclosed", 0,
         CatchAt(TryHook() + "push.s \"x\"\nconv.s.v\ncall inner 1\nret.v\n" + kCatchHead +
                 "push.s \"outer\"\nret.s\n")},
        {"inner", 1, CatchAt(inner)},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("popsTheString"), "error: Stack underflow in popsTheString");
    EXPECT_EQ(RunBoth("leavesTheWith"), "error: Stack underflow in leavesTheWith");
    EXPECT_EQ(RunBoth("leavesTheWithTwice"), "error: Stack underflow in leavesTheWithTwice");
    EXPECT_EQ(RunBoth("enclosed"), "string outer");
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(StackDiscipline, APoppedEntryReadsAsNothingItHeld)
{
    // pop.e with a negative m moves the stack pointer back over entries popped before: they hold
    // nothing any more, so reading one as a string or value is the runtime error.
    ASSERT_TRUE(StartEntries({
        {"string", 0, "push.i 9\npush.s \"a\"\npush.s \"b\"\nadd.s.s\npopz.s\npop.e.i 0 -2\npopz.s\nexit\n"},
        {"value", 0,
         "push.i 9\npush.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\nadd.v.v\npopz.v\npop.e.i 0 -4\nret.v\n"},
    }));
    EXPECT_EQ(RunBoth("string"), "error: DoPopNull :: Execution Error in string");
    EXPECT_EQ(RunBoth("value"), "error: DoRet :: Execution Error in value");
}

TEST_F(StackDiscipline, AWithRecordSaysItsOwnForm)
{
    // with (instance 100002) { global.n = global.n * 10 + 1; <body> }: a one-target record whose
    // first slot an 8-byte pop took is no record, and no two-target record either.
    const auto withOne = [](const std::string& body)
    {
        return "push.d 7\npush.d 7\npush.i 0\npop.v.i global.n\npush.i 100002\npushenv end\n"
               "again: push.v global.n\npush.i 10\nmul.i.v\npush.i 1\nadd.i.v\npop.v.v global.n\n" +
               body + "end: popenv again\npush.v global.n\nret.v\n";
    };
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.entries = {
        {"whole", 0, withOne("")},
        {"shortened", 0, withOne("popz.d\n")},
        {"shortenedAndLeft", 0, withOne("popz.d\npopenv exit\npush.i 0\nret.i\n")},
        {"noRecord", 0, "push.d 1\npush.d 2\npush.d 3\npopenv exit\nexit\n"},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("whole"), "real 1");
    EXPECT_EQ(RunBoth("shortened"), "error: DoPopEnv :: Execution Error in shortened");
    EXPECT_EQ(RunBoth("shortenedAndLeft"), "error: DoPopEnv :: Execution Error in shortenedAndLeft");
    EXPECT_EQ(RunBoth("noRecord"), "error: DoPopEnv :: Execution Error in noRecord");
}

TEST_F(StackDiscipline, TheInstructionLimitEndsCodeThatNeverEnds)
{
    ASSERT_TRUE(StartEntries({
        {"forever", 0, "top: b top\n"},
        // A try block does not catch the limit.
        {"foreverInATry", 0, CatchAt(TryHook() + "top: b top\n" + kCatchHead + "push.i 1\nret.i\n")},
        {"short", 0, "push.i 1\npush.i 2\nadd.i.i\nret.i\n"},
    }));
    for (const char* name : {"forever", "foreverInATry"})
        for (const bool debugLoop : {true, false})
        {
            ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 1000);
            EXPECT_EQ(Run(name, {}, debugLoop), std::string("error: Instruction limit reached in ") + name)
                << (debugLoop ? "debug loop" : "release loop");
        }
    ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 1000);
    EXPECT_EQ(RunBoth("short"), "real 3");
}

TEST_F(StackDiscipline, TextWorkCountsAgainstTheInstructionLimit)
{
    // Twenty doublings make a 1 MiB text; then each turn makes another 1 MiB text, has a built-in
    // read it and counts the turn. Counted one instruction a turn, the limit allowed over a
    // thousand turns of megabyte copies.
    std::string texts = "push.s \"x\"\nconv.s.v\npop.v.v global.t\npush.i 0\npop.v.i global.n\n";
    for (int i = 0; i < 20; ++i)
        texts += "push.v global.t\npush.v global.t\nadd.v.v\npop.v.v global.t\n";
    texts += "top: push.v global.t\npush.s \"y\"\nconv.s.v\nadd.v.v\npop.v.v global.u\n"
             "push.v global.u\ncall string_length 1\npopz.v\n"
             "push.v global.n\npush.i 1\nadd.i.v\npop.v.v global.n\nb top\n";
    ASSERT_TRUE(StartEntries({{"texts", 0, texts}, {"turns", 0, "push.v global.n\nret.v\n"}}));
    for (const bool debugLoop : {true, false})
    {
        {
            ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 20000);
            EXPECT_EQ(Run("texts", {}, debugLoop), "error: Instruction limit reached in texts");
        }
        const std::string turns = Run("turns", {}, debugLoop);
        ASSERT_EQ(turns.rfind("real ", 0), 0u) << turns;
        EXPECT_LT(std::stod(turns.substr(5)), 20) << (debugLoop ? "debug loop" : "release loop");
    }
}

TEST_F(StackDiscipline, AnAllocationFailureRaisesOneErrorAndEnds)
{
    // Objects made until the table of live objects cannot grow.
    ASSERT_TRUE(StartEntries({{"objects", 0, "top: call @@NewObject@@ 0\npopz.v\nb top\n"}}));
    for (const bool debugLoop : {true, false})
    {
        ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, uint64_t(64) << 10);
        ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 1000000);
        EXPECT_EQ(Run("objects", {}, debugLoop).rfind("error: Memory allocation failed", 0), 0u)
            << (debugLoop ? "debug loop" : "release loop");
    }
}

TEST_F(StackDiscipline, ATextTheHeapRefusesIsTheHeapsErrorOrEmpty)
{
    // Doubled past 64 KiB, the heap refuses the text's block: reported, that is the runtime error;
    // with errors suppressed (fuzzing, the debugger's watches) the text made is empty.
    std::string texts = "push.s \"x\"\nconv.s.v\npop.v.v global.t\n";
    for (int i = 0; i < 20; ++i)
        texts += "push.v global.t\npush.v global.t\nadd.v.v\npop.v.v global.t\n";
    texts += "push.v global.t\ncall string_length 1\nret.v\n";
    ASSERT_TRUE(StartEntries({{"texts", 0, texts}}));
    ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, uint64_t(64) << 10);
    EXPECT_EQ(RunBoth("texts").rfind("error: Memory allocation failed", 0), 0u);
    ScopedOverride<bool> suppressed(g_fSuppressErrors, true);
    EXPECT_EQ(RunBoth("texts"), "real 0");
}

TEST_F(StackDiscipline, AStackTheHeapRefusesEndsTheBlock)
{
    // Past 256 KiB the heap refuses a block, so the stack of code that calls itself stops growing
    // at 128 KiB. With errors suppressed (fuzzing, the debugger's watches) the heap's failure
    // returns, and the block ends as a stack overflow does.
    ASSERT_TRUE(StartEntries({{"forever", 0, "call forever 0\nret.v"}}));
    ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, uint64_t(256) << 10);
    EXPECT_EQ(RunBoth("forever").rfind("error: Memory allocation failed", 0), 0u);
    ScopedOverride<bool> suppressed(g_fSuppressErrors, true);
    EXPECT_EQ(RunBoth("forever"), "undefined");
}

TEST_F(StackDiscipline, ACaughtAllocationFailureIsAnErrorTheCollectorKnows)
{
    // Objects made until the table cannot grow, the failure caught, and again, arg 0 times in
    // all: the errors soon outnumber the entries the table keeps spare for them. The block gives
    // back the last error it caught.
    const std::string code = "push.i 0\npop.v.i global.n\nagain:\n" + TryHook() +
                             "top: call @@NewObject@@ 0\npopz.v\nb top\n" + kKeepingCatchHead +
                             "push.v global.n\npush.i 1\nadd.i.v\npop.v.v global.n\n"
                             "push.v global.n\npush.v arg.#0\ncmp.v.v lt\nbt again\n"
                             "push.v global.caught\nret.v\n";
    ASSERT_TRUE(StartEntries({{"caughtAgain", 1, CatchAt(code)}}));
    CCode* block = Script_Data(Script_Find("caughtAgain"))->m_pCode;
    for (const int times : {1, 200})
        for (const bool debugLoop : {true, false})
        {
            SCOPED_TRACE(std::to_string(times) + (debugLoop ? " in the debug loop" : " in the release loop"));
            RValue caught = {{0}, 0, VALUE_UNDEFINED};
            {
                ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, uint64_t(64) << 10);
                ScopedOverride<int64_t> limit(g_VMInstructionLimit, g_InstructionCount + 1000000);
                ScopedOverride<bool> loop(g_fVMDebugLoop, debugLoop);
                RValue count = Real(times);
                try
                {
                    VM::Exec(block, Self(), Self(), &caught, nullptr, 1, &count, nullptr);
                }
                catch (const QXKSCException& e)
                {
                    ADD_FAILURE() << "error: " << (e.Message() ? e.Message() : "");
                }
            }
            // An object the table of live objects never took is one no collection frees.
            if (KIND_RValue(&caught) == VALUE_OBJECT)
            {
                EXPECT_GE(caught.pObj->m_slot, 0);
            }
            const QXKSCException error(caught);
            const char* message = error.Message();
            EXPECT_EQ(std::string(message ? message : "").rfind("Memory allocation failed", 0), 0u);
            FREE_RValue(&caught);
            DoFullGC();
        }
}

TEST_F(StackDiscipline, BothLoopsReadWhatTheCodeNames)
{
    // An index check over a string reads no address as the index; a local store of an element
    // reference (bit 28) reads its index from the stack in the release loop as in the debug loop,
    // and one whose scope the stack gives (bit 29 clear: here self) stores where the stack says.
    ASSERT_TRUE(StartEntries({
        {"indexOfAString", 0, "push.s \"a\"\npush.s \"b\"\nadd.s.s\nbreak -1\npopz.s\npush.i 1\nret.i\n"},
        {"localElement", 0, "push.d 5\nconv.d.v\npush.i 0\npop.v.v local.x[e]\npushloc.v local.x\nret.v\n"},
        {"localScopeFromStack", 0,
         "push.d 0\nconv.d.v\npop.v.v self.#5\npush.d 5\nconv.d.v\npush.i -1\nword 0x4555fff9 0x80000005\n"
         "push.v self.#5\nret.v\n"},
    }));
    EXPECT_EQ(RunBoth("indexOfAString"), "error: DoBreak :: Execution Error in indexOfAString");
    EXPECT_EQ(RunBoth("localElement"), "array [real 5]");
    EXPECT_EQ(RunBoth("localScopeFromStack"), "real 5");
}
