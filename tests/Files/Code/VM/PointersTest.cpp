// Pointer values in bytecode: a pointer is followed only as the element reference array access
// made, while its array still holds that element there; any other pointer used as a scope, a self
// or an array is the wrong type. And a nested block's error caught across a return leaves the
// catching frame with its own arguments.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using Pointers = BytecodeWorld;

// ptr(4096) on the stack.
const std::string kPtr = "push.d 4096\nconv.d.v\ncall ptr 1\n";
// Real 0 on the stack, to store over an array so that each run starts it afresh.
const std::string kZeroToStore = "push.d 0\nconv.d.v\n";
// A reference to element `index` of self.`array`, made by array access with prepare.
std::string ElementRef(const std::string& array, int index)
{
    return "push.i " + std::to_string(index) + "\npush.v self." + array + "[e]\n";
}
// Writes real 7 through the reference that `refCode` pushes, at element 0 of the element's array,
// then reads the element back.
std::string WriteThrough(const std::string& refCode)
{
    return "push.d 7\nconv.d.v\n" + refCode + "push.i 0\nbreak -3\npush.s \"written\"\nret.s\n";
}
} // namespace

TEST_F(Pointers, APointerTheRuntimeDidNotMakeForItIsTheWrongType)
{
    ASSERT_TRUE(StartEntries({
        {"readsSelf", 0, "push.v self.hp\nret.v"},
        {"undef", 0, "ret"},
        {"targetRead", 0, kPtr + "push.v target.x\nret.v"},
        {"targetStore", 0, "push.d 1\nconv.d.v\n" + kPtr + "pop.v.v target.x\npush.i 1\nret.i"},
        {"propertyStore", 0,
         "push.d 1\nconv.d.v\npush.s \"x\"\nconv.s.v\n" + kPtr + "pop.v.v property.#0\npush.i 1\nret.i"},
        {"methodSelf", 0,
         "push.d 6\nconv.d.v\n" + kPtr +
             "push.i 100000\nconv.i.v\ncall undef 0\ncall method 2\ncallv.v 1\nret.v"},
        {"readBreak", 0, kPtr + "push.i 0\nbreak -2\nret.v"},
        {"writeBreak", 0, WriteThrough(kPtr)},
        {"nestedBreak", 0, kPtr + "push.i 0\nbreak -4\npopz.v\npush.i 1\nret.i"},
        // An element reference names an element, not an object.
        {"elementAsTarget", 0, ElementRef("zarr", 99) + "push.v target.@x\nret.v"},
    }));
    const struct
    {
        const char* script;
        const char* handler;
    } cases[] = {
        {"targetRead", "DoPush"},   {"targetStore", "DoPop"},      {"propertyStore", "DoPop"},
        {"methodSelf", "DoCall"},   {"readBreak", "DoBreak"},      {"writeBreak", "DoBreak"},
        {"nestedBreak", "DoBreak"}, {"elementAsTarget", "DoPush"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script),
                  std::string("error: ") + c.handler + " :: Execution Error in " + c.script)
            << c.script;
}

TEST_F(Pointers, AnElementReferenceIsFollowedWhileItsArrayHoldsTheElement)
{
    ASSERT_TRUE(StartEntries({
        // a[2][0] = 7 through a reference, and through one of break -4 (a[3][1][0] = 7).
        {"live", 0, WriteThrough(ElementRef("zlive", 2))},
        {"nested", 0,
         "push.d 7\nconv.d.v\n" + ElementRef("znest", 3) +
             "push.i 1\nbreak -4\npush.i 0\nbreak -3\npush.v self.znest\npush.i 3\nbreak -2\npush.i 1\nbreak "
             "-2\n"
             "push.i 0\nbreak -2\nret.v"},
        // break -4 over an array value rather than a reference (the value's count goes with it).
        {"nestedOverValue", 0,
         "push.d 7\nconv.d.v\npush.d 1\nconv.d.v\npush.i 0\npop.v.v self.zval[i]\npush.v self.zval\n"
         "push.i 1\nbreak -4\npush.i 0\nbreak -3\npush.v self.zval\npush.i 1\nbreak -2\npush.i 0\nbreak -2\n"
         "ret.v"},
        // The array grows into new storage between the reference and its use.
        {"grown", 0,
         kZeroToStore + "pop.v.v self.zgrow\n" +
             WriteThrough(ElementRef("zgrow", 1) + ElementRef("zgrow", 5000) + "popz.v\n")},
        // The array shrinks below the element.
        {"shrunk", 0,
         kZeroToStore + "pop.v.v self.zshrink\n" +
             WriteThrough(ElementRef("zshrink", 5) +
                          "push.d 1\nconv.d.v\npush.v self.zshrink\ncall array_resize 2\npopz.v\n")},
        // keep: a reference into global.zfree's array kept in a variable; use: writes through it.
        {"keep", 0, ElementRef("zfree", 2) + "pop.v.v self.kept\npush.i 1\nret.i"},
        {"drop", 0, kZeroToStore + "pop.v.v self.zfree\npush.i 1\nret.i"},
        {"use", 0, WriteThrough("push.v self.kept\n")},
    }));
    EXPECT_EQ(RunBoth("live"), "string written");
    EXPECT_EQ(RunBoth("nested"), "real 7");
    EXPECT_EQ(RunBoth("nestedOverValue"), "real 7");
    EXPECT_EQ(RunBoth("grown"), "error: DoBreak :: Execution Error in grown");
    EXPECT_EQ(RunBoth("shrunk"), "error: DoBreak :: Execution Error in shrunk");
    // While the array lives the kept reference reaches it; once the collector freed it, not.
    EXPECT_EQ(Run("keep"), "real 1");
    EXPECT_EQ(Run("use"), "string written");
    EXPECT_EQ(Run("drop"), "real 1");
    DoFullGC();
    EXPECT_EQ(RunBoth("use"), "error: DoBreak :: Execution Error in use");
}

TEST_F(Pointers, ACatchAcrossANestedBlockReadsItsOwnFrame)
{
    const std::string hook = "push.i -1\nconv.i.v\npush.i {catch}\nconv.i.v\ncall @@try_hook@@ 2\npopz.v\n";
    const std::string catchStart = "call @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\npopz.v\npopz.v\n";
    // catcher(a): try { callee("x", "y") } catch { <then> }; callee runs user event 0, which fails.
    auto catcher = [&](const std::string& then)
    {
        return AtLabels(hook +
                        "push.s \"y\"\nconv.s.v\npush.s \"x\"\nconv.s.v\ncall callee 2\npopz.v\npush.s "
                        "\"not caught\"\nret.s\ncatch:\n" +
                        catchStart + then);
    };
    BytecodeGameSpec spec;
    spec.entries = {
        {"callee", 2, "push.d 0\nconv.d.v\ncall event_user 1\npopz.v\npush.s \"no error\"\nret.s"},
        {"fails", 0, "push.i -1\nbreak -1\nexit"},
        {"readsOwn", 1, catcher("push.v arg.#0\nret.v\n")},
        {"returns", 1, catcher("push.i 5\nconv.i.v\nret.v\n")},
        {"below", 0, "push.s \"below\"\nconv.s.v\npush.s \"mine\"\nconv.s.v\ncall returns 1\npopz.v\nret.v"},
        {"freshOver", 1,
         catcher("push.s \"p\"\npush.s \"q\"\nadd.s.s\nconv.s.v\npopz.v\npush.v arg.#0\nret.v\n")},
    };
    spec.events = {PackEvent{7, 10, 1}};
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("readsOwn", {Str("mine")}), "string mine");
    EXPECT_EQ(RunBoth("below"), "string below");
    EXPECT_EQ(RunBoth("freshOver", {Str("mine")}), "string mine");
}
