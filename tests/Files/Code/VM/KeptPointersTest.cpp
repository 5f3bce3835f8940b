// Pointers the runtime keeps for itself in objects that scripts can reach: a property object's
// owner and routines, a built-in variable function's routine, a String object's code-unit view.
// Whatever a script writes over the names and variables it can reach, or copies out of them, the
// runtime follows only what it made.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using KeptPointers = BytecodeWorld;

const std::string kPointer4096 = "push.d 4096\nconv.d.v\ncall ptr 1\n";
// The string `text` as a value entry.
std::string StringEntry(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}
// Property `name` of the object that `object` pushes, read by its name (the -10 read).
std::string ByName(const std::string& object, const std::string& name)
{
    return StringEntry(name) + object + "push.v property.#0\n";
}
// A script-object project runs every script once at its start, with no arguments: `body` runs
// only when argument 0 is given.
std::string WhenCalled(const std::string& body)
{
    return "push.v arg.#0\ncall @@typeof@@ 1\npush.s \"undefined\"\nconv.s.v\ncmp.v.v eq\nbt idle\n" + body +
           "\nidle: ret\n";
}
// The global object's property `name`.
std::string GlobalByName(const std::string& name)
{
    return ByName("call @@Global@@ 0\n", name);
}
} // namespace

TEST_F(KeptPointers, APropertyObjectTakenOutOfItsOwner)
{
    ASSERT_TRUE(StartEntries({
        // The curve's "name" property object, held alone by a struct once the curve is dropped.
        {"keep", 0,
         "call animcurve_create 0\npop.v.v self.curve\n" + StringEntry("arc") +
             "push.v self.curve\npop.v.v target.name\n" + ByName("push.v self.curve\n", "name") +
             StringEntry("p") +
             "call @@NewObject@@ 2\npop.v.v self.holder\n"
             "push.v self.curve\ncall animcurve_destroy 1\npopz.v\n"
             "push.d 0\nconv.d.v\npop.v.v self.curve\npush.i 1\nret.i"},
        {"read", 0, "push.v self.holder\npush.v target.p\nret.v"},
    }));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        EXPECT_EQ(Run("keep", {}, debugLoop), "real 1");
        DoFullGC();
        EXPECT_EQ(Run("read", {}, debugLoop), "string arc");
    }
}

TEST_F(KeptPointers, APropertyObjectsVariables)
{
    ASSERT_TRUE(StartEntries({
        // ptr(4096) stored over the property object's variable 1, then the curve's name read.
        {"forge", 0,
         "call animcurve_create 0\npop.v.v self.curve\n" + kPointer4096 +
             ByName("push.v self.curve\n", "name") +
             "pop.v.v target.#1\npush.v self.curve\npush.v target.name\nret.v"},
    }));
    EXPECT_EQ(RunBoth("forge"), "string ");
}

TEST_F(KeptPointers, ABuiltinVariableFunctionsRoutine)
{
    BytecodeGameSpec spec;
    spec.scriptObjectProject = true;
    const std::string descriptor = StringEntry("room_speed") + GlobalByName("vt") + "call @@Global@@ 0\n" +
                                   ByName(GlobalByName("Object"), "getOwnPropertyDescriptor") + "callv.v 2\n";
    spec.entries = {
        {"forge", 1,
         WhenCalled(kPointer4096 + StringEntry("[[Call_Cpp_Builtin]]") + ByName(descriptor, "get") +
                    "call variable_struct_set 3\npopz.v\n" + GlobalByName("vt") + "pop.v.v self.vt\n" +
                    ByName("push.v self.vt\n", "room_speed") + "ret.v")},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("forge", {Real(1)}), "real 60");
}

TEST_F(KeptPointers, AStringObjectsCodeUnitView)
{
    BytecodeGameSpec spec;
    spec.scriptObjectProject = true;
    // A new String object of `text` in self's variable `name`.
    const auto newString = [](const std::string& text, const std::string& name)
    { return StringEntry(text) + GlobalByName("String") + "call @@new@@ 2\npop.v.v self." + name + "\n"; };
    const std::string firstUnit = ByName("push.v self.s\n", "0") + "ret.v";
    const std::string setView =
        StringEntry("[[PrimitiveValue_UTF16]]") + "push.v self.s\ncall variable_struct_set 3\npopz.v\n";
    spec.entries = {
        // What the object held by that name read out, and the copy dropped.
        {"copied", 1,
         WhenCalled(newString("abc", "s") + ByName("push.v self.s\n", "[[PrimitiveValue_UTF16]]") +
                    "popz.v\n" + firstUnit)},
        // ptr(4096) stored under that name.
        {"forged", 1, WhenCalled(newString("abc", "s") + kPointer4096 + setView + firstUnit)},
        // Another String object's value of that name stored there, and that object dropped.
        {"moved", 1,
         WhenCalled(newString("abc", "s") + newString("xyz", "t") +
                    ByName("push.v self.t\n", "[[PrimitiveValue_UTF16]]") + setView +
                    "push.d 0\nconv.d.v\npop.v.v self.t\npush.i 1\nret.i")},
        {"first", 1, WhenCalled(firstUnit)},
    };
    ASSERT_TRUE(Start(spec));
    EXPECT_EQ(RunBoth("copied", {Real(1)}), "string a");
    EXPECT_EQ(RunBoth("forged", {Real(1)}), "string a");
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        EXPECT_EQ(Run("moved", {Real(1)}, debugLoop), "real 1");
        DoFullGC();
        EXPECT_EQ(Run("first", {Real(1)}, debugLoop), "string a");
    }
}
