// Pointer values in bytecode: a pointer is followed only as the element reference array access
// made, while its array still holds that element there; any other pointer used as a scope, a self
// or an array is the wrong type. And a nested block's error caught across a return leaves the
// catching frame with its own arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
const std::string kKept = "push.v global.kept\n";
const std::string kKeep = "pop.v.v global.kept\npush.i 1\nret.i\n";
const std::string kBuffer = "push.v global.buf\n";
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

// Each pointer the runtime did not make for an array, and each element reference whose element is
// gone, given to an array built-in where it takes an array: the built-in's own error (or the
// element access's, for the row that names none), never a read through the pointer.
TEST_F(Pointers, TheArrayBuiltInsFollowOnlyALiveElementReference)
{
    const std::string kRefZa = ElementRef("za", 0) + "pop.v.v global.kept\n";
    const std::vector<AsmEntry> sources = {
        {"fromPtr", 0, PushNumber(4096) + "call ptr 1\n" + kKeep},
        // The address of a buffer whose bytes read as an array value at 0x4141414141414141.
        {"fromBuffer", 0,
         CallWith("buffer_create", {PushNumber(64), PushNumber(0), PushNumber(1)}) + "pop.v.v global.buf\n" +
             CallWith("buffer_fill",
                      {kBuffer, PushNumber(0), PushNumber(1), PushNumber(65), PushNumber(64)}) +
             "popz.v\n" +
             CallWith("buffer_poke", {kBuffer, PushNumber(12), PushNumber(5), PushNumber(VALUE_ARRAY)}) +
             "popz.v\n" + CallWith("buffer_get_address", {kBuffer}) + kKeep},
        // A live string's address, given as an int64 argument.
        {"fromAddress", 1, "push.v arg.#0\ncall ptr 1\n" + kKeep},
        {"grown", 0,
         kZeroToStore + "pop.v.v self.za\n" + kRefZa + "push.d 0\npush.i 5000\npop.v.d self.za[i]\n" +
             "push.i 1\nret.i\n"},
        {"resizedToZero", 0,
         kZeroToStore + "pop.v.v self.za\n" + kRefZa +
             CallWith("array_resize", {"push.v self.za\n", PushNumber(0)}) + "popz.v\npush.i 1\nret.i\n"},
        // Collected once the test has run the collector.
        {"dropped", 0,
         kZeroToStore + "pop.v.v self.za\n" + kRefZa + kZeroToStore + "pop.v.v self.za\npush.i 1\nret.i\n"},
        // Into the second instance's array, then the instance destroys itself.
        {"destroyed", 0,
         "push.i 100002\npushenv end\nbody:\n" + kRefZa +
             "call instance_destroy 0\npopz.v\nend: popenv body\n"
             "push.i 1\nret.i\n"},
        // Into an array of the room's instance, then the room restarts.
        {"roomLeft", 0, kRefZa + "call room_restart 0\npopz.v\npush.i 1\nret.i\n"},
    };
    const struct
    {
        const char* row;
        std::vector<std::string> args;
        const char* error;
    } uses[] = {
        {"array_get", {kKept, PushNumber(0)}, "array_get :: argument 0 is not an array 3(00000003)"},
        {"array_set", {kKept, PushNumber(0), PushNumber(1)}, "array_set :: argument 0 is not an array"},
        {"array_set_pre",
         {kKept, PushNumber(0), PushNumber(1)},
         "array_set_pre :: argument 0 is not an array"},
        {"array_set_post",
         {kKept, PushNumber(0), PushNumber(1)},
         "trying to index a variable which is not an array"},
        {"array_get_2D", {kKept, PushNumber(0), PushNumber(0)}, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D",
         {kKept, PushNumber(0), PushNumber(0), PushNumber(1)},
         "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D_pre",
         {kKept, PushNumber(0), PushNumber(0), PushNumber(1)},
         "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_post",
         {kKept, PushNumber(0), PushNumber(0), PushNumber(1)},
         "array_set_2d_post :: argument 0 is not an array"},
    };
    BytecodeGameSpec spec;
    spec.entries = sources;
    spec.instances = 2;
    for (const auto& use : uses)
        spec.entries.push_back({std::string("use_") + use.row, 0, CallWith(use.row, use.args) + "ret.v\n"});
    // A live reference is followed: za[0][2] = 5, read back.
    spec.entries.push_back({"live", 0,
                            kZeroToStore + "pop.v.v self.za\n" +
                                CallWith("array_set", {ElementRef("za", 0), PushNumber(2), PushNumber(5)}) +
                                "popz.v\n" + CallWith("array_get", {ElementRef("za", 0), PushNumber(2)}) +
                                "ret.v\n"});
    // The error is the code's own to catch.
    spec.entries.push_back({"caught", 0,
                            CatchAt(TryHook() + CallWith("array_get", {kKept, PushNumber(0)}) +
                                    "push.s \"not caught\"\nret.s\ncatch:\ncall @@try_unhook@@ 0\npopz.v\n"
                                    "call @@finish_catch@@ 0\npopz.v\npopz.v\npush.s \"caught\"\nret.s\n")});
    ASSERT_TRUE(Start(spec));

    EXPECT_EQ(RunBoth("live"), "real 5");
    RValue text = Str("a live string");
    RValue address;
    SetInt64(&address, int64_t(reinterpret_cast<uintptr_t>(text.pRefString->m_thing)));
    for (const AsmEntry& source : sources)
    {
        const std::string name = source.name;
        ASSERT_EQ(Run(name.c_str(), {address}), "real 1") << name;
        if (name == "destroyed" || name == "roomLeft") m_runner->Frames(2);
        DoFullGC();
        for (const auto& use : uses)
            EXPECT_EQ(RunBoth(("use_" + std::string(use.row)).c_str()), std::string("error: ") + use.error)
                << name << " to " << use.row;
        EXPECT_EQ(RunBoth("caught"), "string caught") << name;
    }
    FREE_RValue(&text);
}

// A reference into storage that growth freed, once another array has taken the freed block (as
// the heap of a build without the sanitizer hands it back): neither the interpreter's break nor
// a built-in writes through it into that array.
TEST_F(Pointers, AStaleReferenceNeverNamesTheArrayThatTookItsBlock)
{
    // za = [[]] with a reference kept to za[0]; za grows away; zb = [[]] takes the freed block and
    // has a reference made into it. Then `use` writes 7 at [3] of what the kept reference names.
    const std::string setUp = kZeroToStore + "pop.v.v self.za\n" + ElementRef("za", 0) +
                              "pop.v.v self.kept\n" + "push.d 0\npush.i 5000\npop.v.d self.za[i]\n" +
                              kZeroToStore + "pop.v.v self.zb\n" + ElementRef("zb", 0) + "popz.v\n";
    ASSERT_TRUE(StartEntries({
        {"viaBreak", 0,
         setUp + PushNumber(7) + "push.v self.kept\npush.i 3\nbreak -3\npush.v self.zb\nret.v\n"},
        {"viaBuiltIn", 0,
         setUp + CallWith("array_set", {"push.v self.kept\n", PushNumber(3), PushNumber(7)}) +
             "popz.v\npush.v self.zb\nret.v\n"},
        {"zb", 0, "push.v self.zb\nret.v\n"},
    }));
    EXPECT_EQ(RunBoth("viaBreak"), "error: DoBreak :: Execution Error in viaBreak");
    EXPECT_EQ(RunBoth("zb"), "array [array []]");
    EXPECT_EQ(RunBoth("viaBuiltIn"), "error: array_set :: argument 0 is not an array");
    EXPECT_EQ(RunBoth("zb"), "array [array []]");
}
