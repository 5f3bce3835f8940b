// Every path that calls a built-in passes the one gate: the interpreter's call, compiled code's
// call, a method value called from native code, "script_execute", `callv` and an accessor's
// getter and setter. Each gives the same answer or the same error, with the row's own name in
// it; a built-in named as a struct's "toString" counts as script code, so closing the INI document
// the row reads is refused to it instead of freeing memory the row still reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Javascript/JS_Call.h"

namespace builtin_gate
{

std::string PushText(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}

std::string PushArgument(int index)
{
    return "push.v arg.#" + std::to_string(index) + "\n";
}

// The row's arguments as the first `count` arguments of the entry.
std::vector<std::string> Arguments(int count)
{
    std::vector<std::string> pushed;
    for (int i = 0; i < count; ++i)
        pushed.push_back(PushArgument(i));
    return pushed;
}

const char* const kRow = "ini_read_string";

std::vector<AsmEntry> Entries()
{
    std::vector<AsmEntry> entries = {
        {"open", 0,
         CallWith("ini_open_from_string", {PushText("")}) + "popz.v\n" +
             CallWith("ini_write_string", {PushText("a"), PushText("b"), PushText("1")}) + "ret.v"},
        // A struct whose "toString" is the built-in "ini_close", read from an unset global.
        {"closer", 0, "push.v global.ini_close\n" + PushText("toString") + "call @@NewObject@@ 2\nret.v"},
        // The holder's "p" set to the value, then read back.
        {"set", 2, "push.v arg.#1\n" + PushText("p") + "push.v arg.#0\npop.v.v property.#0\npush.i 0\nret.i"},
        {"get", 1, PushText("p") + "push.v arg.#0\npush.v property.#0\nret.v"},
    };
    for (const int count : {1, 3})
    {
        const std::string n = std::to_string(count);
        entries.push_back({"call" + n, count, CallWith(kRow, Arguments(count)) + "ret.v"});
        // The row's id follows its arguments.
        std::vector<std::string> executed = Arguments(count);
        executed.insert(executed.begin(), PushArgument(count));
        entries.push_back({"execute" + n, count + 1, CallWith("script_execute", executed) + "ret.v"});
        // callv of the method value that follows the arguments, with self as its self entry.
        std::string callv;
        for (int i = count - 1; i >= 0; --i)
            callv += PushArgument(i);
        callv += "push.i 100001\nconv.i.v\n" + PushArgument(count) + "callv.v " + n + "\nret.v";
        entries.push_back({"callv" + n, count + 1, callv});
        entries.push_back({"global" + n, count, "push.v global." + std::string(kRow) + "\nret.v"});
    }
    return entries;
}

std::string ErrorText(const QXKSCException& e)
{
    return std::string("error: ") + (e.Message() ? e.Message() : "");
}
// A value the test holds across calls, released at the end.
struct Held
{
    RValue v;
    Held() { SetUndefined(&v); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { FREE_RValue(&v); }
};
} // namespace builtin_gate

using BuiltinGate = BytecodeWorld;

TEST_F(BuiltinGate, EveryCallPathGivesTheRowsOwnAnswerOrError)
{
    ASSERT_TRUE(StartEntries(builtin_gate::Entries()));
    const int32_t row = Function_Find(builtin_gate::kRow);
    ASSERT_GE(row, 0);
    // Values kept across the calls: the closer struct, the row's method values (from method() and
    // from the global read), and an object whose "p" is an accessor of the row.
    auto kept = [&](const char* entry)
    {
        RValue value;
        SetUndefined(&value);
        CScript* script = Script_Data(Script_Find(entry));
        VM::Exec(script->m_pCode, Self(), Self(), &value, nullptr, 0, nullptr, nullptr);
        return value;
    };
    builtin_gate::Held closer, global, method, holder;
    closer.v = kept("closer");
    global.v = kept("global1");
    ASSERT_EQ(KIND_RValue(&global.v), VALUE_OBJECT) << "an unset global named like a built-in";
    {
        RValue args[2];
        SetUndefined(&args[0]);
        SetReal(&args[1], row);
        F_Method(method.v, Self(), Self(), 2, args);
        ASSERT_EQ(KIND_RValue(&method.v), VALUE_OBJECT);
    }
    holder.v = ObjectWithAccessor("p", method.v, method.v);
    ASSERT_EQ(KIND_RValue(&holder.v), VALUE_OBJECT);

    // Each path on the row's arguments (copies the path frees), after the document is opened again.
    enum Path
    {
        kInterpreter,
        kScriptExecute,
        kCallvOfMethod,
        kCallvOfGlobal,
        kScriptRef,
        kCompiled
    };
    const char* const names[] = {"interpreter",     "script_execute", "callv of method()",
                                 "callv of global", "Call_ScriptRef", "compiled call"};
    auto through = [&](Path path, const std::vector<RValue>& values, bool debug) -> std::string
    {
        const std::string n = values.size() == 1 ? "1" : "3";
        std::vector<RValue> args(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            COPY_RValue(&args[i], &values[i]);
        RValue callee;
        SetUndefined(&callee);
        switch (path)
        {
        case kInterpreter:
            return Run(("call" + n).c_str(), args, debug);
        case kScriptExecute:
            args.push_back(Real(row));
            return Run(("execute" + n).c_str(), args, debug);
        case kCallvOfMethod:
        case kCallvOfGlobal:
            COPY_RValue(&callee, path == kCallvOfMethod ? &method.v : &global.v);
            args.push_back(callee);
            return Run(("callv" + n).c_str(), args, debug);
        case kScriptRef:
        case kCompiled:
            break;
        }
        // Native callers: the copies become compiled values, which release them.
        std::vector<QXRValue> compiled;
        compiled.reserve(args.size());
        for (RValue& arg : args)
        {
            compiled.emplace_back(arg);
            FREE_RValue(&arg);
        }
        std::vector<QXRValue*> pointers;
        for (QXRValue& value : compiled)
            pointers.push_back(&value);
        QXRValue result;
        std::string text;
        try
        {
            if (path == kScriptRef)
                Call_RValue(AsObject(Self()), &result, &method.v, int(compiled.size()), compiled.data());
            else
                QXKSC_CallLegacyFunction(Self(), Self(), result, int(compiled.size()), row, pointers.data());
            text = Describe(result);
        }
        catch (const QXKSCException& e)
        {
            text = builtin_gate::ErrorText(e);
        }
        return text;
    };

    const std::string freed = "error: ini_close: the INI document is in use by ini_read_string";
    builtin_gate::Held a, b, fallback;
    QXSetString(&a.v, "a");
    QXSetString(&b.v, "b");
    QXSetString(&fallback.v, "dflt");
    for (const bool debug : {true, false})
    {
        SCOPED_TRACE(debug ? "debug loop" : "release loop");
        const struct
        {
            const char* name;
            std::vector<RValue> values;
        } cases[] = {
            {"answer", {a.v, b.v, fallback.v}},
            {"closes the document", {closer.v, b.v, fallback.v}},
            {"argument missing", {a.v}},
            {"closes, arguments missing", {closer.v}},
        };
        std::string missing;
        for (const auto& c : cases)
        {
            std::string expected;
            for (const Path path :
                 {kInterpreter, kScriptExecute, kCallvOfMethod, kCallvOfGlobal, kScriptRef, kCompiled})
            {
                Run("open", {}, debug);
                const std::string got = through(path, c.values, debug);
                if (expected.empty()) expected = got;
                EXPECT_EQ(got, expected) << c.name << " through " << names[path];
            }
            if (std::string(c.name) == "answer")
            {
                EXPECT_EQ(expected, "string 1");
            }
            if (std::string(c.name).rfind("closes", 0) == 0)
            {
                EXPECT_EQ(expected, freed) << c.name;
            }
            if (std::string(c.name) == "argument missing")
            {
                EXPECT_EQ(expected.rfind("error: " + std::string(builtin_gate::kRow) + " argument", 0), 0u)
                    << expected;
                missing = expected;
            }
            // The accessor's setter hands the row one argument.
            if (c.values.size() == 1)
            {
                Run("open", {}, debug);
                RValue args[2];
                COPY_RValue(&args[0], &holder.v);
                COPY_RValue(&args[1], &c.values[0]);
                const std::string set = Run("set", {args[0], args[1]}, debug);
                EXPECT_EQ(set, expected == missing ? missing : freed) << c.name << " through the setter";
            }
        }
        // The getter hands it none: the first argument is missing, named by the row.
        Run("open", {}, debug);
        RValue arg;
        COPY_RValue(&arg, &holder.v);
        const std::string got = Run("get", {arg}, debug);
        EXPECT_EQ(got.rfind("error: " + std::string(builtin_gate::kRow) + " argument", 0), 0u) << got;
    }
}
