// Code the runtime runs in the middle of bytecode (a script through script_execute, an event, a
// with body, a method or constructor the runtime calls, a create event) that fails, its error
// caught some frames up: every frame keeps its own arguments and every value is released once,
// in both loops. And games that end with a thrown value still pending.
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

// The nested code of the table: global.before says what it does to its first argument before it
// raises: 1 replaces it with a new string, 2 stores 5 over it, 0 nothing. Labels start with `at`.
std::string BeforeItRaises(const std::string& at)
{
    return "pushglb.v global.before\npush.i 1\ncmp.i.v eq\nbf " + at + "store\n" + MadeString("new") +
           "pop.v.v arg.#0\nb " + at + "raise\n" + at + "store:\npushglb.v global.before\npush.i 2\n" +
           "cmp.i.v eq\nbf " + at + "raise\npush.d 5\nconv.d.v\npop.v.v arg.#0\n" + at + "raise:\n" +
           kRaiseIndexError;
}

// A frame of the table (one argument): when global.level is `level` it runs `call` in a try and
// the catch does what global.action says (0 returns its first argument, 1 pushes and pops a new
// string first, 2 stores "st" over it first, 3 returns "r"); otherwise it runs `call` and
// returns the text of its result followed by the text of its own first argument. `call` leaves
// one value; a "%" in it starts its own labels.
std::string TableFrame(int level, const std::string& callAnywhere)
{
    auto call = [&](const std::string& at)
    {
        std::string text = callAnywhere;
        for (size_t found = text.find('%'); found != std::string::npos; found = text.find('%'))
            text.replace(found, 1, at);
        return text;
    };
    auto isAction = [](int action, const std::string& otherwise)
    {
        return "pushglb.v global.action\npush.i " + std::to_string(action) + "\ncmp.i.v eq\nbf " + otherwise +
               "\n";
    };
    const std::string ownAsText = "push.v arg.#0\ncall string 1\n";
    return AtLabels("pushglb.v global.level\npush.i " + std::to_string(level) + "\ncmp.i.v eq\nbf plain\n" +
                    TryHook() + call("t_") + "popz.v\npush.s \"not caught\"\nconv.s.v\nret.v\ncatch:\n" +
                    kUnhookAndDrop + isAction(1, "notFresh") + MadeString("pq") +
                    "popz.v\nb read\nnotFresh:\n" + isAction(2, "notStore") + MadeString("st") +
                    "pop.v.v arg.#0\nb read\nnotStore:\n" + isAction(3, "read") +
                    "push.s \"r\"\nconv.s.v\nret.v\nread:\n" + ownAsText + "ret.v\n" + "plain:\n" +
                    call("p_") + "call string 1\n" + ownAsText + "add.v.v\nret.v\n");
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

TEST_F(NestedBlocks, EveryNestedEntryLeavesEachFrameItsOwnArguments)
{
    // f4("dd") calls f3("cc"), f3 calls f2("bb"), f2 calls the entry's f1("aa") through the id in
    // global.entry, and f1 runs "nested" (or its code) through the entry; "nested" acts on its first
    // argument and raises. The try is in f<level>.
    const std::string nestedId = "push.i 100000\nconv.i.v\n";
    const struct Entry
    {
        const char* name;
        std::string call;
        bool lendsItsArguments; // the nested code works on f1's arguments
    } entries[] = {
        {"script_execute", MadeString("ee") + nestedId + "call script_execute 2\n", false},
        {"event_user", "push.d 0\nconv.d.v\ncall event_user 1\n", true},
        {"event_perform", "push.d 10\nconv.d.v\npush.d 7\nconv.d.v\ncall event_perform 2\n", true},
        {"event_perform_object",
         "push.d 10\nconv.d.v\npush.d 7\nconv.d.v\npush.d 0\nconv.d.v\ncall event_perform_object 3\n", true},
        {"with",
         "pushi -1\npushenv %end\n%body:\n" + BeforeItRaises("%") +
             "%end: popenv %body\npush.s \"none\"\nconv.s.v\n",
         true},
        // A getter the property read runs, and a constructor the new-object hook runs.
        {"getter", "push.s \"area\"\nconv.s.v\npushglb.v global.holder\npush.v property.#0\n", false},
        {"constructor", MadeString("ee") + nestedId + "call @@NewKSCObject@@ 2\n", false},
        // The create event of an instance made in the middle of the code.
        {"create",
         "push.d 1\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\n"
         "call instance_create_depth 4\n",
         true},
    };
    BytecodeGameSpec spec;
    spec.entries = {
        {"nested", 1, BeforeItRaises("n_") + "exit"},
        {"setup", 5,
         "push.v arg.#0\npop.v.v global.level\npush.v arg.#1\npop.v.v global.action\npush.v arg.#2\n"
         "pop.v.v global.before\npush.v arg.#3\npop.v.v global.entry\npush.v arg.#4\npop.v.v global.holder\n"
         "push.i 1\nret.i"},
        {"f2", 1, TableFrame(2, MadeString("aa") + "pushglb.v global.entry\ncall #499999 2\n")},
        {"f3", 1, TableFrame(3, MadeString("bb") + "call f2 1\n")},
        {"f4", 1, TableFrame(4, MadeString("cc") + "call f3 1\n")},
    };
    const int32_t firstEntry = int32_t(spec.entries.size());
    for (const Entry& entry : entries)
        spec.entries.push_back({std::string("f1_") + entry.name, 1, TableFrame(1, entry.call)});
    spec.events = {PackEvent{7, 10, 0}};
    spec.pairEvents = {PackEvent{0, 0, 0}};
    ASSERT_TRUE(Start(spec));
    Script_Data(0)->m_index |= int32_t(CODE_INDEX_CONSTRUCTOR);

    // The getter's object: "area" an accessor whose getter is "nested".
    RValue noSetter;
    SetUndefined(&noSetter);
    const RValue holder = ObjectWithAccessor("area", MethodOf("nested"), noSetter);
    ASSERT_EQ(KIND_RValue(&holder), VALUE_OBJECT);

    const char* const own[] = {"aa", "bb", "cc", "dd"}; // f1 to f4's
    const char* const ownAfter[] = {"aa", "new", "5"};  // f1's, lent, by before
    const char* const actions[] = {"reads", "fresh then reads", "stores", "returns"};
    for (size_t e = 0; e < std::size(entries); ++e)
        for (int level = 1; level <= 3; ++level)
            for (int action = 0; action < 4; ++action)
                for (int before = 0; before < 3; ++before)
                {
                    const Entry& entry = entries[e];
                    SCOPED_TRACE(std::string(entry.name) + ", caught in f" + std::to_string(level) + ", " +
                                 actions[action] + ", before " + std::to_string(before));
                    ASSERT_EQ(RunBoth("setup", {Real(level), Real(action), Real(before),
                                                Real(100000 + firstEntry + int32_t(e)), holder}),
                              "real 1");
                    std::string caught =
                        level == 1 && entry.lendsItsArguments ? ownAfter[before] : own[level - 1];
                    if (action == 2) caught = "st";
                    if (action == 3) caught = "r";
                    std::string expected = "string " + caught;
                    for (int above = level; above < 4; ++above)
                        expected += own[above];
                    EXPECT_EQ(RunBoth("f4", {Str("dd")}), expected);
                }
    // The game ends with the last case's error still pending.
    m_runner.reset();
    EXPECT_FALSE(LeakFound());
}
