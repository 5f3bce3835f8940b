// With blocks and stack duplication: every target form over three instances, the leave form, the
// struct form's refusal of what is no object, duplicates and swaps, each block run in both loops.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
// global.sum = 0; with (<target>) global.sum = global.sum * 10 + (id - 100000); return global.sum.
std::string WithOver(const std::string& target, const std::string& body = "")
{
    return "push.i 0\npop.v.i global.sum\n" + target +
           "pushenv end\n"
           "body: push.v global.sum\npush.i 10\nmul.i.v\npush.v self.@id\npush.i 100000\nsub.i.v\nadd.v.v\n"
           "pop.v.v global.sum\n" +
           body + "end: popenv body\nafter: push.v global.sum\nret.v\n";
}

using With = BytecodeWorld;
} // namespace

TEST_F(With, EveryTargetForm)
{
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.entries = {
        {"object", 0, WithOver("push.i 0\n")},
        {"all", 0, WithOver("pushi -3\n")},
        {"instance", 0, WithOver("push.i 100002\n")},
        {"self", 0, WithOver("pushi -1\n")},
        {"noone", 0, WithOver("pushi -4\n")},
        {"noObject", 0, WithOver("push.i 5\n")},
        {"onStack", 0, WithOver("push.i 100003\nconv.i.v\npushi -9\n")},
        {"leave", 0, WithOver("push.i 0\n", "popenv exit\nb after\n")},
        {"global", 0, WithOver("pushi -5\n")},
    };
    ASSERT_TRUE(Start(spec));
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"object", "real 321"}, // three or more targets run from the last collected to the first
        {"all", "real 321"},    {"instance", "real 2"}, {"self", "real 1"},  {"noone", "real 0"},
        {"noObject", "real 0"}, {"onStack", "real 3"},  {"leave", "real 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
    EXPECT_EQ(RunBoth("global").rfind("error: ", 0), 0u);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST_F(With, DuplicateAndSwap)
{
    ASSERT_TRUE(StartEntries({
        {"dupInt", 0, "push.i 3\ndup.i 0\nadd.i.i\nret.i"},
        {"dupTwo", 0,
         "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\ndup.v 1\nadd.v.v\nadd.v.v\nadd.v.v\nret.v"},
        {"dupString", 0, "push.s \"s\"\ndup.s 0\nadd.s.s\nret.s"},
        {"swap", 0, "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\ndup.v swap 1 1\nret.v"},
        {"swapInts", 0, "push.i 1\npush.i 2\npush.i 3\ndup.i swap 1 2\nret.i"},
        {"swapBad", 0, "push.d 1\npush.d 2\ndup.d swap 1 1\nret.d"},
    }));
    EXPECT_EQ(RunBoth("dupInt"), "real 6");
    EXPECT_EQ(RunBoth("dupTwo"), "string abab");
    EXPECT_EQ(RunBoth("dupString"), "string ss");
    EXPECT_EQ(RunBoth("swap"), "string a");
    EXPECT_EQ(RunBoth("swapInts"), "real 2");
    EXPECT_EQ(RunBoth("swapBad"), "error: Argument type 0 currently unhandled by DoDup swap mode");
}

TEST_F(With, ATargetOnTheStackThatIsNoTargetIsReleased)
{
    // The target is taken off the stack before it is read: a text that is no number and an array
    // are errors, and the argument's value (one more reference) is released all the same.
    ASSERT_TRUE(StartEntries({{"onStack", 1, WithOver("push.v arg.#0\npushi -9\n")}}));
    for (const bool debugLoop : {true, false})
    {
        RValue text = Str("held");
        RValue lent;
        SetUndefined(&lent);
        COPY_RValue(&lent, &text);
        EXPECT_EQ(Run("onStack", {lent}, debugLoop).rfind("error: ", 0), 0u);
        EXPECT_EQ(text.pRefString->m_refCount, 1) << (debugLoop ? "debug loop" : "release loop");
        FREE_RValue(&text);
    }
}

TEST_F(With, TheStructFormOverAnythingButAnObjectIsNoTarget)
{
    // A live for-in iterator over {a: 1} is an object-like entry, but no struct.
    const std::string iterator =
        "push.d 1\nconv.d.v\npush.s \"a\"\nconv.s.v\ncall @@NewObject@@ 2\ncall @@ForInIterator@@ 1\n";
    const std::string structForm = "pushenv.struct end\nbody:\nend: popenv body\npush.i 1\nret.i\n";
    ASSERT_TRUE(StartEntries({
        {"iterator", 0, iterator + structForm},
        {"number", 0, "push.d 3\nconv.d.v\n" + structForm},
    }));
    EXPECT_EQ(RunBoth("iterator"), "error: invalid with reference");
    EXPECT_EQ(RunBoth("number"), "error: invalid with reference");
}
