// Frames and the execution loop: blocks assembled into a bytecode game, run through VM::Exec in
// the release loop and the debug loop with equal results.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
const char* kFib = R"(
    push.v arg.#0
    push.i 2
    cmp.i.v lt
    bf recurse
    push.v arg.#0
    ret.v
recurse:
    push.v arg.#0
    push.i 1
    sub.i.v
    call fib 1
    push.v arg.#0
    push.i 2
    sub.i.v
    call fib 1
    add.v.v
    ret.v
)";

using Exec = BytecodeWorld;
} // namespace

TEST_F(Exec, RecursiveFib)
{
    ASSERT_TRUE(StartEntries({{"fib", 1, kFib}}));
    EXPECT_EQ(RunBoth("fib", {Real(10)}), "real 55");
    EXPECT_EQ(RunBoth("fib", {Real(1)}), "real 1");
}

TEST_F(Exec, ArgumentsArePaddedAndWrittenBack)
{
    // Three declared arguments: a call with one sees two undefined; writes go back to the caller.
    ASSERT_TRUE(StartEntries({{"pad", 3, R"(
        push.s "changed"
        pop.v.s arg.#0
        push.v arg.#2
        ret.v
    )"}}));
    RValue args[1];
    SetReal(&args[0], 4);
    RValue result;
    SetReal(&result, 1);
    VM::Exec(Script_Data(Script_Find("pad"))->m_pCode, Self(), Self(), &result, nullptr, 1, args, nullptr);
    EXPECT_EQ(Describe(result), "undefined");
    EXPECT_EQ(Describe(args[0]), "string changed");
    FREE_RValue(&args[0]);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(Exec, ReturnsAndTheEndOfTheCode)
{
    ASSERT_TRUE(StartEntries({
        {"offEnd", 0, "push.i 1\npopz.i"},
        {"exits", 0, "push.i 1\npopz.i\nexit"},
        {"retNothing", 0, "ret"},
        {"retInt", 0, "push.i 7\nret.i"},
        {"retReal", 0, "push.d 2.5\nret.d"},
        {"retString", 0, "push.s \"s\"\nret.s"},
        {"callsOffEnd", 0, "call offEnd 0\nret.v"},
        {"callsExit", 0, "call exits 0\nret.v"},
        {"callsRetNothing", 0, "call retNothing 0\nret.v"},
    }));
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"offEnd", "undefined"}, // the entry block leaves nothing
        {"exits", "undefined"},
        {"retNothing", "undefined"},
        {"retInt", "real 7"}, // a typed entry returns as a real
        {"retReal", "real 2.5"},
        {"retString", "string s"},
        {"callsOffEnd", "real 0"},  // a called script running off its end gives real 0
        {"callsExit", "undefined"}, // a called script's exit gives undefined
        {"callsRetNothing", "undefined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
}

TEST_F(Exec, AnErrorLeavingExecGivesEverythingBack)
{
    // Strings on the stack, a call open and a locals object made for the run when the error
    // leaves: the sanitizer sees nothing kept, and the record chain is as before.
    ASSERT_TRUE(StartEntries({
        {"inner", 1, "push.s \"held\"\npush.s \"too\"\npushloc.v local.missing\nret.v"},
        {"outer", 0, "push.s \"a\"\npush.s \"b\"\nconv.s.v\ncall inner 1\nret.v"},
    }));
    for (bool debugLoop : {false, true})
    {
        EXPECT_EQ(Run("outer", {}, debugLoop).rfind("error: local variable missing(", 0), 0u);
        EXPECT_EQ(g_pCurrentExec, nullptr);
    }
    EXPECT_EQ(RunBoth("inner", {Real(1)}).rfind("error: local variable missing", 0), 0u);
}

TEST_F(Exec, TryAndCatchThroughTheHooks)
{
    // try_hook(catch at byte 72 or 60, no finally); the catching code finds the thrown value on
    // top, finishes the catch and returns it.
    const std::string hook = "push.i -1\nconv.i.v\npush.i 72\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n";
    const std::string caught = "push.s \"not caught\"\nret.s\ncall @@finish_catch@@ 0\npopz.v\nret.v\n";
    ASSERT_TRUE(StartEntries({
        {"thrown", 0, hook + "push.s \"boom\"\nconv.s.v\ncall @@throw@@ 1\npopz.v\n" + caught},
        {"raised", 0, hook + "push.i 1\npush.i 0\ndiv.i.i\npopz.i\n" + caught},
        {"thrower", 0, "push.s \"deep\"\nconv.s.v\ncall @@throw@@ 1\npopz.v\nexit"},
        {"acrossCall", 0,
         "push.i -1\nconv.i.v\npush.i 60\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\ncall thrower 0\npopz.v\n" +
             caught},
        {"uncaught", 0, "push.s \"loose\"\nconv.s.v\ncall @@throw@@ 1\npopz.v\nexit"},
    }));
    EXPECT_EQ(RunBoth("thrown"), "string boom");
    EXPECT_EQ(RunBoth("raised"), "object"); // a runtime error is caught as its error struct
    EXPECT_EQ(RunBoth("acrossCall"), "string deep");
    EXPECT_EQ(RunBoth("uncaught").rfind("error: Unable to find a handler for exception loose", 0), 0u);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}
