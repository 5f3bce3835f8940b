// Calls: built-ins, scripts by constant id and by the id on the stack, methods through a value,
// an extension function of the native test library, and stack growth in deep recursion.
#include <gtest/gtest.h>

#include <filesystem>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Extension/ExtensionTestSupport.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "support/ScopedOverride.h"

namespace
{
class Calls : public BytecodeWorld
{
protected:
    void SetUp() override
    {
        PackExtensionFile library;
        library.name = "native.so";
        library.functions = {Fn("ext_add", 3, {kPackExtensionReal, kPackExtensionReal})};
        library.functions.back().external = "f_add";
        PackExtensionPackage package;
        package.name = "adding";
        package.folder = "extensions";
        package.files = {library};
        m_spec.extensions = {package};
        m_spec.entries = {
            {"twice", 1, "push.v arg.#0\npush.i 2\nmul.i.v\nret.v"},
            {"builtin", 0, "push.d -3\nconv.d.v\ncall abs 1\nret.v"},
            {"byId", 0, "push.d 4\nconv.d.v\ncall #100000 1\nret.v"},
            {"onStack", 0, "push.d 5\nconv.d.v\npush.i 100000\nconv.i.v\ncall #499999 2\nret.v"},
            // method(undefined, twice) called through the value with 6, self the instance 100001.
            {"viaMethod", 0,
             "push.d 6\nconv.d.v\npush.i 100001\nconv.i.v\npush.i 100000\nconv.i.v\ncall undef 0\ncall "
             "method 2\n"
             "callv.v 1\nret.v"},
            {"undef", 0, "ret"},
            {"extension", 0, "push.d 2\nconv.d.v\npush.d 40\nconv.d.v\ncall ext_add 2\nret.v"},
            // depth(n): 0 when n is 0, else depth(n - 1) + 1: thousands of records on the stack.
            {"depth", 1,
             "push.v arg.#0\npush.i 0\ncmp.i.v eq\nbf deeper\npush.i 0\nret.i\n"
             "deeper: push.v arg.#0\npush.i 1\nsub.i.v\ncall depth 1\npush.i 1\nadd.i.v\nret.v"},
            {"viaExecute", 0, "push.d 7\nconv.d.v\npush.i 100000\nconv.i.v\ncall script_execute 2\nret.v"},
            {"tooFew", 0, "call #100000 3\nret.v"},
            {"badCallv", 0, "push.d 1\nconv.d.v\ncall undef 0\ncallv.v 0\nret.v"},
        };
    }

    bool StartWithLibrary()
    {
        m_runner = std::make_unique<RunnerHarness>(m_table.Record());
        std::filesystem::copy_file(QX_NATIVE_FIXTURE, m_runner->bundle.Path() + "/native.so");
        const bool started = m_runner->Start(BytecodeGame(m_spec));
        EXPECT_TRUE(started) << m_runner->debug.text;
        return started;
    }

    BytecodeGameSpec m_spec;
};
} // namespace

TEST_F(Calls, EveryKindOfCallGivesItsResult)
{
    ASSERT_TRUE(StartWithLibrary());
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"builtin", "real 3"},    {"byId", "real 8"},       {"onStack", "real 10"},
        {"viaMethod", "real 12"}, {"extension", "real 42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
}

TEST_F(Calls, DeepRecursionGrowsTheStack)
{
    ASSERT_TRUE(StartWithLibrary());
    EXPECT_EQ(RunBoth("depth", {Real(3000)}), "real 3000");
}

TEST_F(Calls, ACallMustBeBackedByItsArguments)
{
    ASSERT_TRUE(StartWithLibrary());
    EXPECT_EQ(RunBoth("tooFew").rfind("error: ", 0), 0u);
    EXPECT_NE(RunBoth("tooFew").find("tooFew"), std::string::npos); // the error names the block
    EXPECT_EQ(RunBoth("badCallv"), "error: Invalid callv target #2");
    // With errors suppressed the block ends where it cannot go on, and its caller goes on.
    ScopedOverride<bool> suppressed(g_fSuppressErrors, true);
    EXPECT_EQ(RunBoth("tooFew"), "undefined");
}

TEST_F(Calls, BytecodeScriptsRunThroughTheRuntimesRows)
{
    ASSERT_TRUE(StartWithLibrary());
    // script_execute with a script id.
    EXPECT_EQ(RunBoth("viaExecute"), "real 14");
    // A method value of a bytecode script called as a script reference.
    for (bool debugLoop : {false, true})
    {
        g_fVMDebugLoop = debugLoop;
        RValue method, methodArgs[2], result, args[1];
        SetUndefined(&method);
        SetUndefined(&methodArgs[0]);
        SetReal(&methodArgs[1], 100000);
        F_Method(method, Self(), Self(), 2, methodArgs);
        ASSERT_EQ(KIND_RValue(&method), VALUE_OBJECT);
        SetUndefined(&result);
        SetReal(&args[0], 5);
        Call_ScriptRef(AsObject(Self()), AsObject(Self()), &result, static_cast<CScriptRef*>(method.pObj), 1,
                       args);
        EXPECT_EQ(Describe(result), "real 10");
        FREE_RValue(&result);
        FREE_RValue(&method);
        g_fVMDebugLoop = false;
    }
}
