// Games that end with a thrown value still pending: the game's end releases it once, in both
// loops.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/VM/BytecodeWorld.h"

#if QX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
using NestedBlocks = BytecodeWorld;

const std::string kUnhookAndDrop = "call @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npopz.v\n";

// Pushes `text` (two letters or more) as a string made while the code runs, not the table's.
std::string MadeString(const std::string& text)
{
    return "push.s \"" + text.substr(0, 1) + "\"\npush.s \"" + text.substr(1) + "\"\nadd.s.s\nconv.s.v\n";
}

// try { <body> } catch { <handler> }, labels resolved.
std::string TryAround(const std::string& body, const std::string& handler)
{
    return AtLabels(TryHook() + body + "push.s \"not caught\"\nconv.s.v\nret.v\ncatch:\n" + kUnhookAndDrop + handler);
}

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

TEST_F(NestedBlocks, AGameEndsWithAThrownValueStillPending)
{
    const std::string caught = "push.s \"caught\"\nconv.s.v\nret.v\n";
    BytecodeGameSpec spec;
    spec.entries = {
        {"throwsArray", 0, TryAround("push.i 3\nconv.i.v\ncall array_create 1\ncall @@throw@@ 1\npopz.v\n", caught)},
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
