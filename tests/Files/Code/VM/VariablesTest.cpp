// Variable access in bytecode: push, pop and delete by scope, reference bits, the stack
// rearrangement and the errors, each block run in both loops.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using Variables = BytecodeWorld;
} // namespace

// An entry is a name, a declared argument count and code. The two `big` rows differ in the pop:
// `pop.v.l` keeps the int64, `pop.i.l` stores a real. For `self.arr[i]` the value is pushed first
// and the index last, so the index is on top when the pop runs.
TEST_F(Variables, ScopesStoreAndRead)
{
    ASSERT_TRUE(StartEntries({
        {"self", 0, "push.i 5\npop.v.i self.hp\npush.v self.hp\nret.v"},
        {"int64Kept", 0, "push.l 7\npop.v.l self.big\npush.v self.big\nret.v"},
        {"int64AsReal", 0, "push.l 7\npop.i.l self.big\npush.v self.big\nret.v"},
        {"global", 0, "push.s \"g\"\npop.v.s global.name\npush.v global.name\nret.v"},
        {"local", 0, "push.d 1.5\npop.v.d local.t\npushloc.v local.t\nret.v"},
        {"static", 0, "push.d 1\npop.v.d static.n\npush.v static.n\nret.v"},
        {"element", 0, "push.d 9\npush.i 2\npop.v.d self.arr[i]\npush.i 2\npush.v self.arr[i]\nret.v"},
        {"target", 0, "push.d 3\npop.v.d self.hp\npush.i 100001\nconv.i.v\npush.v target.hp\nret.v"},
        {"argument", 2, "push.v arg.#1\nret.v"},
        {"argumentOut", 1, "push.v arg.#3\nret.v"},
        {"argumentOutPop", 1, "push.d 1\npop.v.d arg.#3\nret"},
        {"unsetInstance", 0, "push.v self.neverSet\nret.v"},
        {"unsetLocal", 0, "pushloc.v local.u\nret.v"},
        {"popAll", 0, "push.d 1\npop.v.d all.hp\nret"},
        {"deleteArgument", 1, "pop.v.x arg.#0\nret.v"},
        {"swap", 0, "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\npop.e.v 4 0\nret.v"},
        {"popNull", 0, "push.b 1\npopz.b\npush.d 3\npush.s \"x\"\npopz.s\nret.d"},
    }));
    // Rows with an exact result; none of them passes arguments. `deleteArgument` shows that a
    // delete leaves a bool on the stack for `ret.v`, and `popNull` that each popz takes exactly
    // one value of its type, or the 3 would not be what `ret.d` finds.
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"self", "real 5"},     {"int64Kept", "int64 7"}, {"int64AsReal", "real 7"},
        {"global", "string g"}, {"local", "real 1.5"},    {"static", "real 1"},
        {"element", "real 9"},  {"target", "real 3"},     {"deleteArgument", "bool 0"},
        {"swap", "string a"},   {"popNull", "real 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
    // Argument indices count from 0, so `arg.#1` is the second value.
    EXPECT_EQ(RunBoth("argument", {Real(1), Str("second")}), "string second");
    // `rfind(text, 0) == 0` is a starts-with test: it pins the wording and leaves the rest of the
    // message open.
    EXPECT_EQ(RunBoth("argumentOut", {Real(1)}).rfind("error: Push :: Execution Error - Variable Index [", 0),
              0u);
    EXPECT_EQ(
        RunBoth("argumentOutPop", {Real(1)}).rfind("error: Pop :: Execution Error - Variable Index [", 0),
        0u);
    // Checked in three pieces, so the text between them stays free.
    const std::string unset = RunBoth("unsetInstance");
    EXPECT_EQ(unset.rfind("error: Variable ", 0), 0u) << unset;
    EXPECT_NE(unset.find(".neverSet("), std::string::npos) << unset;
    EXPECT_NE(unset.find(" not set before reading it."), std::string::npos) << unset;
    EXPECT_EQ(RunBoth("unsetLocal").rfind("error: local variable u(", 0), 0u);
    // A pop to `all` (-3) is refused; it does not store into each instance.
    EXPECT_EQ(
        RunBoth("popAll").rfind("error: Pop :: Execution Error - Variable references invalid object (-3)", 0),
        0u);
}
