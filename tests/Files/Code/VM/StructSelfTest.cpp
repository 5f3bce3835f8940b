// A struct as self, through a with block or a method bound to it: the built-ins that act on the
// calling instance act on none (alarms read -1 and change nothing, events do not run), and never
// read the struct as an instance.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using StructSelf = BytecodeWorld;

// global.ran = 0, then `body`; returns global.ran * 100 + global.alarm.
std::string Probe(const std::string& body)
{
    return "push.i 0\npop.v.i global.ran\n" + body +
           "push.v global.ran\npush.i 100\nmul.i.v\npush.v global.alarm\nadd.v.v\nret.v\n";
}

// alarm_set(0, 5); global.alarm = alarm_get(0); event_user(0) (which sets global.ran = 1).
const std::string kCalls = "push.i 5\nconv.i.v\npush.i 0\nconv.i.v\ncall alarm_set 2\npopz.v\n"
                           "push.i 0\nconv.i.v\ncall alarm_get 1\npop.v.v global.alarm\n"
                           "push.i 0\nconv.i.v\ncall event_user 1\npopz.v\n";

const std::string kNewStruct = "call @@NewObject@@ 0\n";
} // namespace

TEST_F(StructSelf, AlarmsAndUserEventsActOnNoInstance)
{
    BytecodeGameSpec spec;
    spec.entries = {
        {"calls", 0, kCalls + "push.i 1\nret.i"},               // 0: the calls on self, as a script
        {"userEvent", 0, "push.i 1\npop.v.i global.ran\nexit"}, // 1: the instance's user event 0
        {"onInstance", 0, Probe(kCalls)},
        {"withStruct", 0, Probe(kNewStruct + "pushenv.struct end\nbody:\n" + kCalls + "end: popenv body\n")},
        {"withStructOnStack", 0,
         Probe(kNewStruct + "pushi -9\npushenv end\nbody:\n" + kCalls + "end: popenv body\n")},
        // method(struct, calls) called with the instance below it as the caller's self.
        {"boundMethod", 0,
         Probe("push.i 100001\nconv.i.v\npush.i 100000\nconv.i.v\n" + kNewStruct +
               "call method 2\ncallv.v 0\npopz.v\n")},
    };
    spec.events = {PackEvent{7, 10, 1}};
    ASSERT_TRUE(Start(spec));
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"onInstance", "real 105"}, // the instance: its alarm holds 5 and its user event ran
        {"withStruct", "real -1"},
        {"withStructOnStack", "real -1"},
        {"boundMethod", "real -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
}

TEST_F(StructSelf, OtherBuiltInsOfTheCallingInstanceSeeNone)
{
    // `call` run with a new struct as self; global.ran as the result unless the call raised.
    auto withStruct = [](const std::string& call)
    {
        return "push.i 0\npop.v.i global.ran\n" + kNewStruct + "pushenv.struct end\nbody:\n" + call +
               "popz.v\nend: popenv body\npush.v global.ran\nret.v\n";
    };
    const std::string noBody = "error: The instance does not have an associated physics representation";
    const struct
    {
        const char* name;
        std::string call;
        std::string result;
    } cases[] = {
        {"eventPerform", "push.i 10\nconv.i.v\npush.i 7\nconv.i.v\ncall event_perform 2\n", "real 0"},
        {"torque", "push.d 1\nconv.d.v\ncall physics_apply_torque 1\n", noBody},
        {"overlap",
         "push.i -1\nconv.i.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\n"
         "call physics_test_overlap 4\n",
         noBody},
    };
    BytecodeGameSpec spec;
    spec.entries = {{"userEvent", 0, "push.i 1\npop.v.i global.ran\nexit"}};
    for (const auto& c : cases)
        spec.entries.push_back({c.name, 0, withStruct(c.call)});
    spec.events = {PackEvent{7, 10, 0}};
    ASSERT_TRUE(Start(spec));
    for (const auto& c : cases)
    {
        const std::string got = RunBoth(c.name);
        EXPECT_EQ(got.rfind(c.result, 0), 0u) << c.name << ": " << got;
    }
}
