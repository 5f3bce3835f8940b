// Shapes nested past any native stack: script code entering script code through native code
// (script_execute, a struct's "toString", events) and native walks over nested values (text
// conversion, comparison, JSON, container destruction, the saved text form). Each ends in the
// nesting error, or in the result the walk's own limit gives, never in a crash; the sanitizer
// lane sees no fault. A program of its own: the million arrays grow the process's tables of live
// objects and containers for good, which other programs' limits must not meet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "support/ScopedOverride.h"

namespace
{
constexpr int kArrayLevels = 1000000;
constexpr int kContainerLevels = 100000;
const std::string kTooDeep = ": nesting too deep";

class NestingDepth : public BytecodeWorld
{
protected:
    static std::string PushText(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n"; }

    // A new struct whose `member` is a method of script number `script`.
    static std::string StructWith(const std::string& member, int script)
    {
        return "push.i " + std::to_string(100000 + script) + "\nconv.i.v\ncall undef 0\ncall method 2\n" +
               PushText(member) + "call @@NewObject@@ 2\n";
    }

    // The scripts, by number (their positions among the entries).
    enum Entry
    {
        kUndef,
        kExecutesItself,
        kConvertsAFreshStruct,
        kConvertsAStruct,
        kRaisesUserEvent,
        kRunsUserEvent,
    };

    static std::vector<AsmEntry> Entries()
    {
        return {
            {"undef", 0, "ret"},
            // script_execute of itself, without end.
            {"executesItself", 0,
             "push.i " + std::to_string(100000 + kExecutesItself) +
                 "\nconv.i.v\ncall script_execute 1\nret.v"},
            // A "toString" that converts a fresh struct with the same "toString".
            {"convertsAFreshStruct", 0,
             StructWith("toString", kConvertsAFreshStruct) + "call string 1\nret.v"},
            {"convertsAStruct", 0, StructWith("toString", kConvertsAFreshStruct) + "call string 1\nret.v"},
            // User event 0 of the instance raises itself.
            {"raisesUserEvent", 0, "push.i 0\nconv.i.v\ncall event_user 1\npopz.v\nret"},
            {"runsUserEvent", 0, "push.i 0\nconv.i.v\ncall event_user 1\npopz.v\npush.i 1\nconv.i.v\nret.v"},
        };
    }

    bool StartGame()
    {
        BytecodeGameSpec spec;
        spec.entries = Entries();
        spec.events = {PackEvent{7, 10, kRaisesUserEvent}};
        return Start(spec);
    }

    // The row `name` called as the call gate calls it, self and other the instance: its result
    // (the caller's to release) and the error it raised, "" for none.
    static RValue CallRow(const char* name, std::vector<RValue> args, std::string* error = nullptr)
    {
        RValue result;
        SetUndefined(&result);
        const int id = Function_Find(name);
        EXPECT_GE(id, 0) << name;
        if (id < 0) return result;
        ScopedOverride named(g_pFunction, &the_functions[id]);
        try
        {
            the_functions[id].routine(result, Self(), Self(), int(args.size()), args.data());
            if (error) error->clear();
        }
        catch (const QXKSCException& e)
        {
            if (error) *error = e.Message() ? e.Message() : "(no text)";
        }
        return result;
    }

    static double RowNumber(const char* name, std::vector<RValue> args)
    {
        RValue result = CallRow(name, std::move(args));
        const double number =
            KIND_RValue(&result) == VALUE_REAL || KIND_RValue(&result) == VALUE_BOOL ? result.val : -999;
        FREE_RValue(&result);
        return number;
    }

    // Arrays nested `levels` deep, each holding the next as its one element.
    static RValue NestedArrays(int levels)
    {
        RValue chain = Real(0);
        for (int i = 0; i < levels; ++i)
        {
            RValue made = CallRow("array_create", {Real(1), chain});
            FREE_RValue(&chain);
            chain = made;
        }
        return chain;
    }

    // Lists (or maps) nested `levels` deep through marked values: the outermost one's handle and
    // the innermost one's.
    static std::pair<double, double> NestedContainers(int levels, bool maps)
    {
        const double first = RowNumber(maps ? "ds_map_create" : "ds_list_create", {});
        double last = first;
        for (int i = 0; i < levels; ++i)
        {
            const double next = RowNumber(maps ? "ds_map_create" : "ds_list_create", {});
            if (maps)
            {
                RValue key = Str("next");
                RowNumber("ds_map_add_map", {Real(last), key, Real(next)});
                FREE_RValue(&key);
            }
            else
            {
                RowNumber("ds_list_add", {Real(last), Real(next)});
                RowNumber("ds_list_mark_as_list", {Real(last), Real(0)});
            }
            last = next;
        }
        return {first, last};
    }
};

} // namespace

TEST_F(NestingDepth, ScriptCodeEnteredFromNativeCodeEndsInTheNestingError)
{
    ASSERT_TRUE(StartGame());
    const struct
    {
        const char* script;
        std::string result;
    } cases[] = {
        {"executesItself", "error: executesItself" + kTooDeep},
        {"convertsAStruct", "error: convertsAFreshStruct" + kTooDeep},
        // Events keep their own nesting limit, well short of the stack's.
        {"runsUserEvent", "error: PerformEvent recursion depth failure - check for infinite loops, check "
                          "objects for parenting"},
    };
    for (const auto& c : cases)
        for (bool debugLoop : {false, true})
            EXPECT_EQ(Run(c.script, {}, debugLoop), c.result)
                << c.script << (debugLoop ? " (debug loop)" : "");
    // Everything the nesting held was given back: a plain call runs.
    EXPECT_EQ(Run("undef"), "undefined");
}

TEST_F(NestingDepth, WalksOverNestedValuesEndInTheErrorOrTheirOwnLimit)
{
    ASSERT_TRUE(StartGame());
    RValue deep = NestedArrays(kArrayLevels);
    // [deep]: element for element one level out of step with deep, all the way down.
    RValue wrapped = CallRow("array_create", {Real(1), deep});
    std::string deepJson(size_t(kArrayLevels), '[');
    deepJson.append(size_t(kArrayLevels), ']');
    RValue deepText = Str(deepJson.c_str());

    const struct
    {
        const char* name;
        std::function<std::string()> run;
        std::string expected; // the error raised, or the result
    } cases[] = {
        {"string",
         [&]
         {
             std::string error;
             RValue text = CallRow("string", {deep}, &error);
             FREE_RValue(&text);
             return error;
         },
         "array text" + kTooDeep},
        // Comparison stops at its own nesting limit: unequal.
        {"array_equals",
         [&] {
             return std::to_string(RowNumber("array_equals", {deep, wrapped}));
         },
         std::to_string(0.0)},
        // JSON refuses text nested past its depth.
        {"json_decode", [&] { return std::to_string(RowNumber("json_decode", {deepText})); },
         std::to_string(-1.0)},
        // The saved text form writes arrays past its depth as undefined.
        {"ds_list_write",
         [&]
         {
             const double list = RowNumber("ds_list_create", {});
             RowNumber("ds_list_add", {Real(list), deep});
             RValue text = CallRow("ds_list_write", {Real(list)});
             const std::string written = KIND_RValue(&text) == VALUE_STRING ? "text" : "no text";
             FREE_RValue(&text);
             RowNumber("ds_list_destroy", {Real(list)});
             return written;
         },
         "text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.name;
    FREE_RValue(&deepText);
    FREE_RValue(&wrapped);
    FREE_RValue(&deep);
}

TEST_F(NestingDepth, DestroyingNestedContainersDestroysEveryOne)
{
    ASSERT_TRUE(StartGame());
    // Maps: JSON writes the levels past its depth as null; destroying the outermost destroys all.
    {
        const auto [first, last] = NestedContainers(kContainerLevels, true);
        RValue text = CallRow("json_encode", {Real(first)});
        EXPECT_EQ(KIND_RValue(&text), uint32_t(VALUE_STRING));
        FREE_RValue(&text);
        ASSERT_EQ(RowNumber("ds_exists", {Real(last), Real(1)}), 1.0); // ds_type_map
        RowNumber("ds_map_destroy", {Real(first)});
        EXPECT_EQ(RowNumber("ds_exists", {Real(first), Real(1)}), 0.0);
        EXPECT_EQ(RowNumber("ds_exists", {Real(last), Real(1)}), 0.0);
    }
    // Lists: clearing the outermost destroys every other one and keeps it.
    const auto [first, last] = NestedContainers(kContainerLevels, false);
    ASSERT_EQ(RowNumber("ds_exists", {Real(last), Real(2)}), 1.0); // ds_type_list
    RowNumber("ds_list_clear", {Real(first)});
    EXPECT_EQ(RowNumber("ds_exists", {Real(first), Real(2)}), 1.0);
    EXPECT_EQ(RowNumber("ds_list_size", {Real(first)}), 0.0);
    EXPECT_EQ(RowNumber("ds_exists", {Real(last), Real(2)}), 0.0);
    RowNumber("ds_list_destroy", {Real(first)});
}

TEST_F(NestingDepth, ContainersMarkingEachOtherAreDestroyedOnce)
{
    ASSERT_TRUE(StartGame());
    // A list holding itself, and a map and a list marking each other.
    const double self = RowNumber("ds_list_create", {});
    RowNumber("ds_list_add", {Real(self), Real(self)});
    RowNumber("ds_list_mark_as_list", {Real(self), Real(0)});
    const double map = RowNumber("ds_map_create", {});
    const double list = RowNumber("ds_list_create", {});
    RValue key = Str("list");
    RowNumber("ds_map_add_list", {Real(map), key, Real(list)});
    FREE_RValue(&key);
    RowNumber("ds_list_add", {Real(list), Real(map)});
    RowNumber("ds_list_mark_as_map", {Real(list), Real(0)});

    RowNumber("ds_list_destroy", {Real(self)});
    RowNumber("ds_map_destroy", {Real(map)});
    EXPECT_EQ(RowNumber("ds_exists", {Real(self), Real(2)}), 0.0);
    EXPECT_EQ(RowNumber("ds_exists", {Real(map), Real(1)}), 0.0);
    EXPECT_EQ(RowNumber("ds_exists", {Real(list), Real(2)}), 0.0);
}

TEST(NativeStackHeadroom, LeavesTheThreadsStackUsable)
{
    // The check reads the running thread's own stack: some headroom, less than the whole stack.
    const uint64_t headroom = NativeStack_Headroom();
    EXPECT_GT(headroom, uint64_t(64) << 10);
    EXPECT_LT(headroom, uint64_t(1) << 40);
    EXPECT_FALSE(NativeStack_TooDeep("shallow"));
}
