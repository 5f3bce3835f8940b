// Native calls through the script rows over the loader: every call form of the fixture library
// (up to four mixed arguments, 5-16 doubles) with real and text results, the legacy fixed-arity
// rows, the argument checks, where libraries are looked for and what is refused, freeing,
// "-ext", "RegisterCallbacks" and the extension call gate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Function/MiscArgs.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Support/DLL.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/MemoryManager.h"
#include "support/FileAreaTest.h"
#include "support/PostedEvents.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

namespace fs = std::filesystem;

namespace
{
const char* kDefineFailed = "Error defining an external function.";

// The fixture's digest of what arrived (see tests/fixtures/native).
double Digest(const std::vector<TestValue>& args, const std::vector<int>& kinds)
{
    double total = 0;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const RValue& v = args[i].v;
        const double weight = double(i + 1);
        if (kinds[i] == 0)
            total += KIND_RValue(&v) == VALUE_STRING ? 0 : weight * v.val;
        else if (KIND_RValue(&v) != VALUE_STRING)
            total += -7 * weight;
        else
        {
            double sum = 0;
            for (const unsigned char* at = reinterpret_cast<const unsigned char*>(RValue_Text(&v)); *at; ++at)
                sum += *at;
            total += weight * 100000 + sum;
        }
    }
    return total;
}

std::string DigestText(double digest)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", digest);
    return text;
}

// The form's export name: one digit per argument, the last first, then the result.
std::string MixedName(const std::vector<int>& kinds, int textResult)
{
    std::string name = "f_";
    for (size_t i = kinds.size(); i-- > 0;)
        name += kinds[i] ? '2' : '1';
    return name + (textResult ? '2' : '1');
}

// Arguments for the kinds: doubles 1.25 × (i + 1) + 0.5, texts "t" followed by i + 1 'x's.
std::vector<TestValue> ArgumentsFor(const std::vector<int>& kinds)
{
    std::vector<TestValue> args;
    for (size_t i = 0; i < kinds.size(); ++i)
        args.push_back(kinds[i] ? Str(("t" + std::string(i + 1, 'x')).c_str())
                                : Real(1.25 * double(i + 1) + 0.5));
    return args;
}

class MiscNative : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        fs::copy_file(QX_NATIVE_FIXTURE, m_bundle.Path() + "/native.so");
    }

    // external_define of the fixture's `name` from `library`, kinds and result; the id or -1.
    RowCalled Define(const char* library, const std::string& name, const std::vector<int>& kinds,
                     int textResult)
    {
        std::vector<Arg> args = {library, name.c_str(), 0.0, double(textResult), double(kinds.size())};
        for (int kind : kinds)
            args.push_back(double(kind));
        return CallRow("external_define", Values(args));
    }

    static RowCalled Call(double id, const std::vector<TestValue>& rest)
    {
        std::vector<TestValue> args = {Real(id)};
        args.insert(args.end(), rest.begin(), rest.end());
        return CallRow("external_call", args);
    }
};
} // namespace

// Every form through external_define and external_call, each answering what arrived.
TEST_F(MiscNative, EveryCallFormPassesItsArgumentsInTheirRegisters)
{
    int forms = 0;
    for (int count = 0; count <= 4; ++count)
        for (int bits = 0; bits < (1 << count); ++bits)
            for (int textResult : {0, 1})
            {
                std::vector<int> kinds;
                for (int i = 0; i < count; ++i)
                    kinds.push_back((bits >> i) & 1);
                const std::string name = MixedName(kinds, textResult);
                const double id = NumberOf(Define("native.so", name, kinds, textResult));
                ASSERT_GE(id, 0) << name;
                const std::vector<TestValue> args = ArgumentsFor(kinds);
                const RowCalled call = Call(id, args);
                if (textResult)
                    EXPECT_EQ(TextOf(call), DigestText(Digest(args, kinds))) << name;
                else
                    EXPECT_EQ(NumberOf(call), Digest(args, kinds)) << name;
                ++forms;
            }
    for (int count = 5; count <= 16; ++count)
        for (int textResult : {0, 1})
        {
            const std::vector<int> kinds(size_t(count), 0);
            const std::string name = "f_real" + std::to_string(count) + "_" + (textResult ? "2" : "1");
            const double id = NumberOf(Define("native.so", name, kinds, textResult));
            ASSERT_GE(id, 0) << name;
            const std::vector<TestValue> args = ArgumentsFor(kinds);
            const RowCalled call = Call(id, args);
            if (textResult)
                EXPECT_EQ(TextOf(call), DigestText(Digest(args, kinds))) << name;
            else
                EXPECT_EQ(NumberOf(call), Digest(args, kinds)) << name;
            ++forms;
        }
    EXPECT_EQ(forms, 62 + 24);

    // A string where a double is declared arrives as 0, a number where a text is declared as null;
    // int32, int64 and bool values go as doubles.
    const double mixed = NumberOf(Define("native.so", "f_1121", {1, 0, 0}, 0)); // text, double, double
    TestValue int64Value;
    SetInt64(&int64Value.v, 5);
    TestValue boolValue;
    SetBool(&boolValue.v, true);
    EXPECT_EQ(NumberOf(Call(mixed, A({2.0, "s", int64Value}))), -7 + 0 + 3 * 5);
    EXPECT_EQ(NumberOf(Call(mixed, A({"ab", boolValue, 4.0}))), 100000 + 'a' + 'b' + 2 * 1 + 3 * 4);
    // A null text result is a string without text.
    const double null = NumberOf(Define("native.so", "f_null", {}, 1));
    const RowCalled nullCall = Call(null, A({}));
    EXPECT_EQ(KIND_RValue(&nullCall.value.v), VALUE_STRING);
    EXPECT_EQ(nullCall.value.v.pRefString, nullptr);
}

TEST_F(MiscNative, LegacyRowsDefineAndCallFixedForms)
{
    // external_define1..4 take their kinds, then the result kind; 5..8 doubles only.
    const double d2 =
        Num("external_define2", A({"native.so", "f_122", 1.0, 0.0, 1.0})); // text, double -> text
    EXPECT_EQ(RowText("external_call2", A({d2, "q", 3.0})), DigestText(100000 + 'q' + 6));
    const double d0 = Num("external_define0", A({"native.so", "f_1", 0.0}));
    EXPECT_EQ(Num("external_call0", A({d0})), 0);
    const double d4 = Num("external_define4", A({"native.so", "f_21111", 0.0, 0.0, 0.0, 1.0, 0.0}));
    EXPECT_EQ(Num("external_call4", A({d4, 1.0, 1.0, 1.0, "a"})), 1 + 2 + 3 + 400000 + 'a');
    for (int n = 5; n <= 8; ++n)
    {
        const std::string row = "external_define" + std::to_string(n);
        const std::string name = "f_real" + std::to_string(n) + "_1";
        const double id = Num(row.c_str(), A({"native.so", name.c_str(), 0.0}));
        std::vector<TestValue> args = {Real(id)};
        double expected = 0;
        for (int i = 0; i < n; ++i)
        {
            args.push_back(Real(double(i)));
            expected += (i + 1) * i;
        }
        EXPECT_EQ(Num(("external_call" + std::to_string(n)).c_str(), args), expected) << n;
    }
    EXPECT_EQ(ErrorOfRow("external_define1", A({"native.so", "no_such_symbol", 0.0, 0.0})), kDefineFailed);
    EXPECT_EQ(ErrorOfRow("external_define0", A({"missing.so", "f_1", 0.0})), kDefineFailed);
}

TEST_F(MiscNative, ArgumentChecksAndRefusedCalls)
{
    struct Case
    {
        std::vector<Arg> args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"native.so", "f_1", 0.0, 0.0}, "Wrong number of arguments to external_define()"},
        {{"native.so", "f_111", 0.0, 0.0, 2.0, 0.0}, "Wrong number of arguments to external_define()"},
        {{"native.so", "f_111", 0.0, 0.0, -1.0}, "Wrong number of arguments to external_define()"},
        {{"native.so", "f_real5_1", 0.0, 0.0, 5.0, 0.0, 0.0, 1.0, 0.0, 0.0},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{"native.so", "f_real5_1", 0.0, 0.0, 5.0, 0.0, 0.0, 2.0, 0.0, 0.0},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{"native.so", "no_such_symbol", 0.0, 0.0, 0.0}, kDefineFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOfRow("external_define", Values(c.args)), c.error);
    std::vector<Arg> seventeen = {"native.so", "f_1", 0.0, 0.0, 17.0};
    seventeen.resize(22, Arg(0.0));
    EXPECT_EQ(ErrorOfRow("external_define", Values(seventeen)),
              "DLL functions can have at most 16 arguments");

    // A refused definition keeps nothing.
    const int32_t defined = DLL_Count();
    EXPECT_EQ(ErrorOfRow("external_define", A({"native.so", "missing", 0.0, 0.0, 0.0})), kDefineFailed);
    EXPECT_EQ(DLL_Count(), defined);

    const double count = NumberOf(Define("native.so", "f_count", {}, 0));
    const double before = NumberOf(Call(count, A({})));
    EXPECT_EQ(NumberOf(Call(-1, A({}))), -1);
    EXPECT_EQ(Num("external_call"), -1);
    EXPECT_EQ(NumberOf(Call(1e6, A({}))), 0);      // never defined
    EXPECT_EQ(NumberOf(Call(count, A({1.0}))), 0); // a different count
    EXPECT_EQ(Num("external_call1", A({count, 1.0})), 0);
    EXPECT_EQ(NumberOf(Call(count, A({}))), before + 1); // nothing ran meanwhile

    // "-ext": calls do nothing; definitions still load.
    {
        ScopedOverride<DLL_Hooks> hooks(g_DLLHooks);
        g_DLLHooks.callsDisabled = [] { return true; };
        const double add = NumberOf(Define("native.so", "f_add", {0, 0}, 0));
        EXPECT_GE(add, 0);
        EXPECT_EQ(NumberOf(Call(count, A({}))), 0);
        EXPECT_EQ(NumberOf(Call(add, A({1.0, 2.0}))), 0);
        EXPECT_GE(NumberOf(Define("native.so", "my_RegisterCallbacks_v2", {0, 0, 0, 0}, 0)), 0);
    }
    EXPECT_EQ(NumberOf(Call(count, A({}))), before + 2);
    // The registration defined under "-ext" never ran.
    EXPECT_EQ(NumberOf(Call(NumberOf(Define("native.so", "f_registrations", {}, 0)), A({}))), 0);
}

// Names as given, stem + ".so" and "lib" + stem + ".so", in the bundle and then the executable's
// folder; nothing from the save area, outside the folders or from the system's search path.
TEST_F(MiscNative, WhereLibrariesAreLookedFor)
{
    fs::copy_file(QX_NATIVE_FIXTURE, m_bundle.Path() + "/libstem.so");
    fs::copy_file(QX_NATIVE_FIXTURE, m_save.Path() + "/saved.so");
    EXPECT_GE(NumberOf(Define("native.dll", "f_1", {}, 0)), 0); // native.so
    EXPECT_GE(NumberOf(Define("stem.dylib", "f_1", {}, 0)), 0); // libstem.so
    EXPECT_GE(NumberOf(Define("Native.so", "f_1", {}, 0)), 0);  // bundle names are lower-cased

    const std::string exeCopy =
        fs::path(GetExeName()).parent_path() / ("qx_native_" + std::to_string(getpid()) + ".so");
    fs::copy_file(QX_NATIVE_FIXTURE, exeCopy);
    const std::string exeName = fs::path(exeCopy).filename();
    const RowCalled fromExe = Define(exeName.c_str(), "f_1", {}, 0);
    fs::remove(exeCopy);
    EXPECT_GE(NumberOf(fromExe), 0);

    for (const std::string& refused :
         {std::string("saved.so"), std::string("../native.so"), std::string("x/../../native.so"),
          std::string(QX_NATIVE_FIXTURE), std::string("libm.so.6"), std::string("")})
        EXPECT_EQ(Define(refused.c_str(), "f_1", {}, 0).error, kDefineFailed) << refused;
}

TEST_F(MiscNative, FreeingUnloadsTheLibraryForAllItsFunctions)
{
    fs::copy_file(QX_NATIVE_FIXTURE, m_bundle.Path() + "/freed.so");
    const double a = NumberOf(Define("freed.so", "f_add", {0, 0}, 0));
    const double b = NumberOf(Define("freed.so", "f_11", {0}, 0));
    ASSERT_GE(a, 0);
    EXPECT_EQ(DLL_Get(int32_t(a))->handle, DLL_Get(int32_t(b))->handle); // opened once
    EXPECT_EQ(NumberOf(Call(a, A({1.0, 2.0}))), 3);
    Do("external_free", A({"freed.so"}));
    EXPECT_EQ(NumberOf(Call(a, A({1.0, 2.0}))), 0);
    EXPECT_EQ(NumberOf(Call(b, A({1.0}))), 0);
    EXPECT_EQ(DLL_Get(int32_t(a))->handle, nullptr);
    Do("external_free", A({"freed.so"})); // again: nothing
    Do("external_free", A({"never.so"}));
    // Defining again opens it anew.
    const double again = NumberOf(Define("freed.so", "f_add", {0, 0}, 0));
    EXPECT_EQ(NumberOf(Call(again, A({2.0, 2.0}))), 4);
}

TEST_F(MiscNative, RegisterCallbacksGetsTheEntryPointsAtDefinition)
{
    ScopedOverride<DLL_Hooks> hooks(g_DLLHooks);
    Run_InstallHooks();
    // Taking the event destroys its map only through the runner's container hooks.
    ScopedOverride<AsyncContainerHooks> containers(g_AsyncContainerHooks);
    Run_InstallAsyncHooks();
    EXPECT_EQ(g_DLLHooks.callbacks[0], reinterpret_cast<void*>(&CreateAsynEventWithDSMap));
    EXPECT_GE(NumberOf(Define("native.so", "my_RegisterCallbacks_v2", {0, 0, 0, 0}, 0)), 0);
    const double post = NumberOf(Define("native.so", "f_post", {0, 0}, 0));
    const double map = NumberOf(Call(post, A({42.0, 70.0})));
    ASSERT_GE(map, 0);
    EXPECT_EQ(Num("ds_map_find_value", A({map, "id"})), 42);
    EXPECT_EQ(RowText("ds_map_find_value", A({map, "kind"})), "native");
    // The event is taken off the request list with its map, so no later game finds it queued.
    const std::vector<PostedEvent> posted = TakeEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].subtype, 70);
}

// A real-result call allocates nothing on the engine heap; the extension gate calls the loader.
TEST_F(MiscNative, RealCallsAllocateNothingAndTheExtensionGateCalls)
{
    const double add = NumberOf(Define("native.so", "f_add", {0, 0}, 0));
    RValue args[2];
    SetReal(&args[0], 1.5);
    SetReal(&args[1], 2.0);
    RValue result;
    SetUndefined(&result);
    DLL_Call(int32_t(add), 2, args, &result);
    const int64_t inUse = MemoryManager::m_InUse;
    const int32_t blocks = MemoryManager::m_StandardCount;
    for (int i = 0; i < 100; ++i)
        DLL_Call(int32_t(add), 2, args, &result);
    EXPECT_EQ(MemoryManager::m_InUse, inUse);
    EXPECT_EQ(MemoryManager::m_StandardCount, blocks);
    EXPECT_EQ(result.val, 3.5);

    int32_t kinds[1] = {0};
    int32_t list[1] = {int32_t(add)};
    ScopedOverride<int32_t*> savedKinds(callkind, kinds);
    ScopedOverride<int32_t*> savedList(calllist, list);
    ScopedOverride<int32_t> savedMax(maxfunction, 0);
    QXRValue a(2.0), b(5.0);
    QXRValue* pointers[2] = {&a, &b};
    QXRValue out;
    QXKSC_CallExtensionFunction(nullptr, nullptr, out, 2, FUNCTION_ID_EXTENSION, pointers);
    EXPECT_EQ(out.val, 7);
}
