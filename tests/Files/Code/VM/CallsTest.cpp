// Calls: built-ins, scripts by constant id and by the id on the stack, methods through a value
// (bound ones too), an extension function of the native test library, stack growth in deep
// recursion, and accessors whose getter and setter are bytecode scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Extension/ExtensionTestSupport.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Function.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Code/VariableNames.h"
#include "Files/Variable/Variable_Main.h"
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
        // The packer numbers extension functions from 0: the first is called as 500000.
        library.functions = {
            Fn("ext_add", 3, {kPackExtensionReal, kPackExtensionReal}, kPackExtensionReal, "f_add"),
            Fn("ext_first", 0, {kPackExtensionReal, kPackExtensionReal}, kPackExtensionReal, "f_add")};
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
            {"firstExtension", 0, "push.d 5\nconv.d.v\npush.d 6\nconv.d.v\ncall ext_first 2\nret.v"},
            // depth(n): 0 when n is 0, else depth(n - 1) + 1: thousands of records on the stack.
            {"depth", 1,
             "push.v arg.#0\npush.i 0\ncmp.i.v eq\nbf deeper\npush.i 0\nret.i\n"
             "deeper: push.v arg.#0\npush.i 1\nsub.i.v\ncall depth 1\npush.i 1\nadd.i.v\nret.v"},
            // forever(): calls itself until the stack's limit.
            {"forever", 0, "call forever 0\nret.v"},
            {"viaExecute", 0, "push.d 7\nconv.d.v\npush.i 100000\nconv.i.v\ncall script_execute 2\nret.v"},
            {"tooFew", 0, "call #100000 3\nret.v"},
            {"badCallv", 0, "push.d 1\nconv.d.v\ncall undef 0\ncallv.v 0\nret.v"},
            // digits(a, b, c): self.x * 1000 + a * 100 + b * 10 + c.
            {"digits", 3,
             "push.v arg.#0\npush.i 100\nmul.i.v\npush.v arg.#1\npush.i 10\nmul.i.v\nadd.v.v\n"
             "push.v arg.#2\nadd.v.v\npush.v self.@x\npush.i 1000\nmul.i.v\nadd.v.v\nret.v"},
            // callWith6(m): m(6) called through the value, the self entry the instance 100001.
            {"callWith6", 1, "push.d 6\nconv.d.v\npush.i 100001\nconv.i.v\npush.v arg.#0\ncallv.v 1\nret.v"},
            // An "area" accessor: w * h read, w = area / h written, both on the accessor's object.
            {"getArea", 0, "push.v self.w\npush.v self.h\nmul.v.v\nret.v"},
            {"setArea", 1, "push.v arg.#0\npush.v self.h\ndiv.v.v\npop.v.v self.w\nret"},
            // readArea(o): o["area"]; writeArea(o, v): o["area"] = v, then o["w"].
            {"readArea", 1, "push.s \"area\"\nconv.s.v\npush.v arg.#0\npush.v property.#0\nret.v"},
            {"writeArea", 2,
             "push.v arg.#1\npush.s \"area\"\nconv.s.v\npush.v arg.#0\npop.v.v property.#0\n"
             "push.s \"w\"\nconv.s.v\npush.v arg.#0\npush.v property.#0\nret.v"},
            // readKey(o, k): o[k]; writeKey(o, k, v): o[k] = v.
            {"readKey", 2, "push.v arg.#1\npush.v arg.#0\npush.v property.#0\nret.v"},
            {"writeKey", 3,
             "push.v arg.#2\npush.v arg.#1\npush.v arg.#0\npop.v.v property.#0\npush.i 0\nret.i"},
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
        {"viaMethod", "real 12"}, {"extension", "real 42"}, {"firstExtension", "real 11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.script), c.result) << c.script;
}

TEST_F(Calls, DeepRecursionGrowsTheStack)
{
    ASSERT_TRUE(StartWithLibrary());
    EXPECT_EQ(RunBoth("depth", {Real(3000)}), "real 3000");
    // Runaway recursion ends in the overflow error, and the stack is usable again afterwards.
    EXPECT_EQ(RunBoth("forever").rfind("error: Stack overflow", 0), 0u) << RunBoth("forever");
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

TEST_F(Calls, ABoundMethodRunsWithItsSelfAndItsArgumentsFirst)
{
    m_spec.instances = 2; // 100001 at x 0, 100002 at x 10
    ASSERT_TRUE(StartWithLibrary());
    RValue method = MethodOf("digits");
    EXPECT_EQ(RunBoth("callWith6", {method}), "error: undefined value")
        << "unbound: 6 is the first argument, the others missing";
    // bind(instance 100002, 1, 2): self 100002 whatever the call's self entry, then 1, 2, 6.
    RValue bound, bindArgs[3];
    SetUndefined(&bound);
    bindArgs[0].pObj = AsObject(CInstance::Find(100002));
    bindArgs[0].flags = 0;
    bindArgs[0].kind = VALUE_OBJECT;
    SetReal(&bindArgs[1], 1);
    SetReal(&bindArgs[2], 2);
    JS_Function_prototype_bind(bound, AsInstance(method.pObj), Self(), 3, bindArgs);
    ASSERT_EQ(KIND_RValue(&bound), VALUE_OBJECT);
    EXPECT_EQ(RunBoth("callWith6", {bound}), "real 10126");
    FREE_RValue(&bound);
    FREE_RValue(&method);
}

TEST_F(Calls, AccessorsRunTheirBytecodeGetterAndSetter)
{
    ASSERT_TRUE(StartWithLibrary());
    const RValue holder = ObjectWithAccessor("area", MethodOf("getArea"), MethodOf("setArea"));
    ASSERT_EQ(KIND_RValue(&holder), VALUE_OBJECT);
    QXObjectBase* object = holder.pObj;
    RValue w = Real(3), h = Real(4);
    // The slots the data file's variable list gave the names.
    Variable_SetValue_Direct(object, Code_Variable_Find_Slot_From_Name(object, "w"), ARRAY_INDEX_NONE, &w);
    Variable_SetValue_Direct(object, Code_Variable_Find_Slot_From_Name(object, "h"), ARRAY_INDEX_NONE, &h);

    EXPECT_EQ(RunBoth("readArea", {holder}), "real 12") << "the getter ran with the object as self";
    EXPECT_EQ(RunBoth("writeArea", {holder, Real(20)}), "real 5") << "the setter stored 20 / 4";
    EXPECT_EQ(RunBoth("readArea", {holder}), "real 20");
    // From the runtime's side: a property read runs the same getter.
    RValue read;
    SetUndefined(&read);
    F_JS_Object_Get(object, &read, "area");
    EXPECT_EQ(Describe(read), "real 20");
    FREE_RValue(&read);
}

TEST_F(Calls, AnAccessorThatRaisesKeepsNoReferenceToTheKey)
{
    ASSERT_TRUE(StartWithLibrary());
    // Both accessors end in an error ("tooFew" calls a script with arguments it lacks).
    RValue holder = ObjectWithAccessor("k", MethodOf("tooFew"), MethodOf("tooFew"));
    ASSERT_EQ(KIND_RValue(&holder), VALUE_OBJECT);
    RValue key = Str("k");
    for (const char* script : {"readKey", "writeKey"})
    {
        // The runs release the copy they are handed.
        RValue copy;
        COPY_RValue(&copy, &key);
        std::vector<RValue> args = {holder, copy};
        if (std::string(script) == "writeKey") args.push_back(Real(1));
        EXPECT_EQ(RunBoth(script, args).rfind("error: ", 0), 0u) << script;
        // The property name made from the key is released on the error's way out.
        EXPECT_EQ(key.pRefString->m_refCount.load(), 1) << script;
    }
    FREE_RValue(&key);
}
