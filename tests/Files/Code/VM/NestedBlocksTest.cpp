// Code run in the middle of bytecode (an event, a script through script_execute) that fails, its
// error caught some frames up: every frame keeps its own arguments and every value is released
// once, in both loops. And games that end with a thrown value still pending.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/VM/BytecodeWorld.h"

#if QX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using NestedBlocks = BytecodeWorld;

// Raises the runtime error "Array index must be positive".
const std::string kRaiseIndexError = "push.i -1\nbreak -1\n";
const std::string kUnhookAndDrop = "call @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npopz.v\n";

// Pushes `text` (two letters or more) as a string made while the code runs, not the table's.
std::string MadeString(const std::string& text)
{
    return "push.s \"" + text.substr(0, 1) + "\"\npush.s \"" + text.substr(1) + "\"\nadd.s.s\nconv.s.v\n";
}

// try { <body> } catch { <handler> }, labels resolved.
std::string TryAround(const std::string& body, const std::string& handler)
{
    return AtLabels(TryHook() + body + "push.s \"not caught\"\nconv.s.v\nret.v\ncatch:\n" + kUnhookAndDrop +
                    handler);
}

// The handler that returns the catching frame's own first argument.
const std::string kReturnsOwnFirst = "push.v arg.#0\nret.v\n";

// Whether the leak check finds a block no one holds (always false without the sanitizer).
bool LeakFound()
{
#if QX_ASAN
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
} // namespace

TEST_F(NestedBlocks, AnEventThatReplacesItsCallersArgumentAndFailsReleasesEachValueOnce)
{
    // catcher(a): try { runs<n>("x" + "y") } catch { return a }; runs<n> runs user event n, which
    // replaces or stores over the argument it was lent, then fails (event 2 runs event 0 in turn).
    auto catcher = [](const std::string& runs)
    { return TryAround(MadeString("xy") + "call " + runs + " 1\npopz.v\n", kReturnsOwnFirst); };
    auto runs = [](int event)
    {
        return "push.d " + std::to_string(event) +
               "\nconv.d.v\ncall event_user 1\npopz.v\npush.s \"no error\"\nconv.s.v\nret.v";
    };
    BytecodeGameSpec spec;
    spec.entries = {
        {"replaces", 0, MadeString("new") + "pop.v.v arg.#0\n" + kRaiseIndexError + "exit"},
        {"stores", 0, "push.d 5\nconv.d.v\npop.v.v arg.#0\n" + kRaiseIndexError + "exit"},
        {"again", 0, "push.d 0\nconv.d.v\ncall event_user 1\npopz.v\nexit"},
        {"runs0", 1, runs(0)},
        {"runs1", 1, runs(1)},
        {"runs2", 1, runs(2)},
        {"catcher0", 1, catcher("runs0")},
        {"catcher1", 1, catcher("runs1")},
        {"catcher2", 1, catcher("runs2")},
    };
    spec.events = {PackEvent{7, 10, 0}, PackEvent{7, 11, 1}, PackEvent{7, 12, 2}};
    ASSERT_TRUE(Start(spec));
    for (const char* script : {"catcher0", "catcher1", "catcher2"})
        EXPECT_EQ(RunBoth(script, {Str("mine")}), "string mine") << script;
    EXPECT_FALSE(LeakFound());
}

TEST_F(NestedBlocks, AScriptRunThroughScriptExecuteLeavesTheCatchingFrameItsArguments)
{
    // catcher(a): try { callee("x", "y") } catch { <then> }; callee runs "fails" through
    // script_execute.
    auto catcher = [](const std::string& then)
    { return TryAround(MadeString("yy") + MadeString("xx") + "call callee 2\npopz.v\n", then); };
    BytecodeGameSpec spec;
    spec.entries = {
        {"fails", 0, kRaiseIndexError + "exit"},
        {"callee", 2,
         "push.i 100000\nconv.i.v\ncall script_execute 1\npopz.v\npush.s \"no error\"\nconv.s.v\nret.v"},
        {"readsOwn", 1, catcher(kReturnsOwnFirst)},
        {"freshThenReads", 1, catcher(MadeString("pq") + "popz.v\n" + kReturnsOwnFirst)},
        {"stores", 1, catcher(MadeString("st") + "pop.v.v arg.#0\n" + kReturnsOwnFirst)},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("readsOwn", {Str("mine")}), "string mine");
    EXPECT_EQ(RunBoth("freshThenReads", {Str("mine")}), "string mine");
    EXPECT_EQ(RunBoth("stores", {Str("mine")}), "string st");
    EXPECT_FALSE(LeakFound());
}

TEST_F(NestedBlocks, AGameEndsWithAThrownValueStillPending)
{
    const std::string caught = "push.s \"caught\"\nconv.s.v\nret.v\n";
    BytecodeGameSpec spec;
    spec.entries = {
        {"throwsArray", 0,
         TryAround("push.i 3\nconv.i.v\ncall array_create 1\ncall @@throw@@ 1\npopz.v\n", caught)},
        {"throwsString", 0, TryAround(MadeString("ab") + "call @@throw@@ 1\npopz.v\n", caught)},
    };
    for (const char* script : {"throwsArray", "throwsString"})
        for (const bool debugLoop : {false, true})
        {
            ASSERT_TRUE(Start(spec));
            EXPECT_EQ(Run(script, {}, debugLoop), "string caught") << script;
            m_runner.reset(); // the game's end
        }
    EXPECT_FALSE(LeakFound());
}
