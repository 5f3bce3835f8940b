// The "EXTN" chunk through the loader (every field round trip, damage refused naming the chunk
// and the record), the preparation (runner packages dropped, constants, the binding table, ids
// out of range, unloadable and misplaced libraries), the lookups of function names and the calls
// through Ext_Call and the compiled gate, with the native test library in the bundle.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Constant.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Support/DLL.h"
#include "Files/Support/Stream.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/PackerTesting.h"
#include "Files/Extension/ExtensionTestSupport.h"
#include "support/GameDataWalk.h"
#include "Files/Function/MiscArgs.h"
#include "support/RowCall.h"

namespace fs = std::filesystem;

namespace
{
uint32_t Word(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A value as a test reads it: a string's characters, a real in its shortest form.
std::string Shown(const RValue& value)
{
    if (KIND_RValue(&value) == VALUE_STRING) return Text(RValue_Text(&value));
    if (KIND_RValue(&value) != VALUE_REAL) return "<kind " + std::to_string(KIND_RValue(&value)) + ">";
    std::ostringstream text;
    text << value.val;
    return text.str();
}

PackExtensionFile Lib(const char* name, std::vector<PackExtensionFunction> functions)
{
    PackExtensionFile file;
    if (name) file.name = name;
    file.functions = std::move(functions);
    return file;
}

PackExtensionPackage Package(const char* name, std::vector<std::optional<PackExtensionFile>> files,
                             const char* folder = "extensions")
{
    PackExtensionPackage package;
    package.name = name;
    package.folder = folder;
    package.files = std::move(files);
    return package;
}

std::vector<uint8_t> File(const std::vector<std::optional<PackExtensionPackage>>& packages,
                          const std::vector<std::optional<PackScript>>& scripts = {})
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Scripts(file, scripts);
    Pack_Extensions(file, packages);
    Pack_EmptyFunctions(file);
    return file.Build();
}

// The loaded table, one line per package, file and function.
std::vector<std::string> Table()
{
    std::vector<std::string> out;
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        const CExtensionPackage* package = Extension_Package(p);
        if (!package)
        {
            out.push_back("<empty>");
            continue;
        }
        out.push_back("package " + Text(package->GetName()) + " in " + Text(package->GetFolder()) +
                      " class " + Text(package->GetClassName()));
        for (int32_t f = 0; f < package->GetIncludesCount(); ++f)
        {
            const CExtensionFile* file = package->GetIncludesFile(f);
            out.push_back(" file " + Text(file->GetFileName()) + " kind " + std::to_string(file->GetKind()) +
                          " init " + Text(file->GetFunction_Init()) + " final " +
                          Text(file->GetFunction_Final()));
            for (int32_t n = 0; n < file->GetFunctionsCount(); ++n)
                out.push_back("  " + Describe(*file->GetFunction(n)));
        }
    }
    return out;
}

class ExtensionLoad : public GameDataWalk
{
protected:
    void SetUp() override
    {
        GameDataWalk::SetUp();
        fs::copy_file(QX_NATIVE_FIXTURE, bundle.Path() + "/native.so");
    }

    // Loads `bytes` and prepares the extensions.
    void LoadAndPrepare(std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        ASSERT_TRUE(Extension_Prepare());
    }

    // Calls function id 500000 + n with `args` through Ext_Call; the result starts as "kept".
    struct Called
    {
        bool called;
        TestValue result;
    };
    static Called Call(int n, std::vector<TestValue> args = {})
    {
        Called out{false, Str("kept")};
        std::vector<RValue> raw;
        for (const TestValue& arg : args)
            raw.push_back(arg.v);
        out.called = Ext_Call(FUNCTION_ID_EXTENSION + n, int(raw.size()), raw.data(), &out.result.v);
        return out;
    }
};
} // namespace

TEST_F(ExtensionLoad, EveryFieldRoundTrips)
{
    std::vector<int32_t> eighteen;
    for (int i = 0; i < 18; ++i)
        eighteen.push_back(i % 3 == 0 ? 1 : 2);
    PackExtensionPackage full = Package("full", {});
    full.className = "FullClass";
    PackExtensionFile first = Lib("native.so", {Fn("ext_add", 3, {2, 2}, 2, "f_add", 12),
                                                Fn("ext_many", 7, eighteen, 1, "f_many", 11)});
    first.kind = 4;
    first.init = "ext_init";
    first.final = "ext_final";
    full.files = {first, std::nullopt, PackExtensionFile{}};
    PackExtensionPackage bare; // every text absent
    bare.files = {Lib(nullptr, {})};

    std::vector<uint8_t> bytes = File({full, std::nullopt, bare, Package("none", {})});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Table(), (std::vector<std::string>{
                           "package full in extensions class FullClass",
                           " file native.so kind 4 init ext_init final ext_final",
                           "  ext_add/f_add id 3 kind 12 args 2 2222222222222222 returns 2 script <null>",
                           "  ext_many/f_many id 7 kind 11 args 18 1221221221221221 returns 1 script <null>",
                           " file <null> kind 0 init <null> final <null>", // offset 0: defaults
                           " file <null> kind 1 init <null> final <null>",
                           "<empty>",
                           "package <null> in <null> class <null>",
                           " file <null> kind 1 init <null> final <null>",
                           "package none in extensions class <null>",
                       }));

    // A second load replaces the table; a count of 0 empties it.
    bytes = File({});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Extension_Main_number, 0);
}

TEST_F(ExtensionLoad, DamageIsRefusedNamingTheChunkAndTheRecord)
{
    const std::vector<uint8_t> built =
        File({Package("p", {Lib("native.so", {Fn("a", 0, {2, 1}), Fn("b", 1)})})});
    const uint64_t payload = uint64_t(Pack_FindChunk(built, "EXTN"));
    const uint64_t package = Word(built, payload + 4);
    const uint64_t file = Word(built, package + 16);
    const uint64_t function = Word(built, file + 20);
    const struct
    {
        const char* what;
        uint64_t at;
        uint32_t value;
        const char* fault;
    } cases[] = {
        {"package count past the payload", payload, 0x40000000, "chunk EXTN: count beyond the bytes"},
        {"package record outside", payload + 4, 0xFFFFFFF0, "chunk EXTN: record 0: offset past the end"},
        {"package record at the end", payload + 4, uint32_t(built.size() - 8),
         "chunk EXTN: record 0: offset past the end"},
        {"folder text outside", package, 0x7FFFFFF0, "chunk EXTN: record 0:"},
        {"file count past the file", package + 12, 0x20000000,
         "chunk EXTN: record 0: count beyond the bytes"},
        {"file record outside", package + 16, uint32_t(built.size()),
         "chunk EXTN: record 0: offset past the end"},
        {"function count past the file", file + 16, 0x7FFFFFFF,
         "chunk EXTN: record 0: count beyond the bytes"},
        {"function record 0", file + 20, 0, "chunk EXTN: record 0: function record offset 0"},
        {"argument count past the file", function + 20, 0x10000000,
         "chunk EXTN: record 0: count beyond the bytes"},
        {"external name outside", function + 16, 0xFFFFFFFF, "chunk EXTN: record 0:"},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = built;
        Pack_PokeU32(bytes, c.at, c.value);
        EXPECT_FALSE(Walk(bytes)) << c.what;
        EXPECT_NE(std::string(LoadGameData_Error()).find(c.fault), std::string::npos)
            << c.what << ": " << LoadGameData_Error();
        EXPECT_EQ(Extension_Main_number, 0) << c.what; // nothing half-built stays
    }

    // The chunk's reader over the file cut at every word of the records and texts after the
    // payload's offset table (an exact-size copy, so a read past the cut is caught): the records
    // and texts past the cut are outside the file, a text cut short has no NUL.
    for (uint64_t cut = payload + 8; cut < built.size(); cut += 4)
    {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[cut]);
        std::memcpy(bytes.get(), built.data(), cut);
        WadReader wad(bytes.get(), cut);
        WadChunk chunk{};
        std::memcpy(chunk.tag, "EXTN", 4);
        chunk.offset = payload - 8;
        chunk.payload = payload;
        chunk.length = uint32_t(std::min<uint64_t>(Word(built, payload - 4), cut - payload));
        chunk.data = bytes.get() + payload;
        wad.Enter(chunk);
        EXPECT_FALSE(Extension_Load(wad, chunk)) << cut;
        EXPECT_EQ(std::string(wad.error).rfind("chunk EXTN: record 0: ", 0), 0u) << cut << ": " << wad.error;
        EXPECT_EQ(Extension_Main_number, 0) << cut;
    }

    // Crafted counts and offsets the builder never writes: a negative count is 0.
    PackFile crafted;
    Pack_Header(crafted, PackHeader{});
    Pack_RawWords(crafted, "EXTN", {PackRawWord::Of(-3)});
    std::vector<uint8_t> negative = crafted.Build();
    ASSERT_TRUE(Walk(negative)) << LoadGameData_Error();
    EXPECT_EQ(Extension_Main_number, 0);
}

TEST_F(ExtensionLoad, NoPackagesGiveOneEmptyEntryAndCallsAnswerFalse)
{
    std::vector<uint8_t> bytes = File({});
    LoadAndPrepare(bytes);
    EXPECT_EQ(maxfunction, 0);
    EXPECT_EQ(Extension_Function_GetKind(0), -1);
    EXPECT_EQ(calllist[0], -1);
    EXPECT_EQ(Extension_Function_GetCode(0), 0);
    EXPECT_EQ(Extension_Function_GetCode(1), -1);
    EXPECT_EQ(Extension_Function_GetName(0), nullptr);
    for (int n : {0, 1, -1})
    {
        const Called call = Call(n, {Real(1)});
        EXPECT_FALSE(call.called) << n;
        EXPECT_EQ(Shown(call.result.v), "kept") << n;
    }
}

TEST_F(ExtensionLoad, RunnerPackagesAreInvisibleAndStreamConstantsBecomeScriptConstants)
{
    // Packages built from the legacy stream form, each one file with a constant and a function.
    auto streamPackage = [](const char* folder, const char* constant, const char* function, int id)
    {
        CStream stream;
        stream.WriteInteger(700);
        stream.WriteString("native.so");
        stream.WriteInteger(1);
        stream.WriteString("");
        stream.WriteString("");
        stream.WriteInteger(1);
        stream.WriteInteger(700);
        stream.WriteString(function);
        stream.WriteString("f_1");
        stream.WriteInteger(12);
        stream.WriteInteger(id);
        stream.WriteInteger(0);
        for (int i = 0; i < 16; ++i)
            stream.WriteInteger(2);
        stream.WriteInteger(2);
        stream.WriteInteger(1);
        stream.WriteInteger(700);
        stream.WriteString(constant);
        stream.WriteString("41");
        stream.SetPosition(0);
        CExtensionFile file;
        EXPECT_TRUE(file.LoadFromExeStream(&stream));
        auto* package = new CExtensionPackage();
        package->SetFolder(folder);
        package->SetCIncludes(1);
        package->SetIncludes(0, &file);
        return package;
    };
    std::vector<uint8_t> bytes = File({});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    Extension_Main_Add(streamPackage("QuixalGames", "RUNNER_CONSTANT", "runner_function", 4));
    Extension_Main_Add(streamPackage("mine", "GAME_CONSTANT", "game_function", 2));
    // Before the preparation both are found (a data file's function references resolve then).
    EXPECT_EQ(Extension_Function_GetId("runner_function"), 4);
    ASSERT_TRUE(Extension_Prepare());

    EXPECT_EQ(Extension_Package(0), nullptr);
    EXPECT_EQ(Extension_Function_GetId("runner_function"), -1);
    EXPECT_EQ(Extension_Function_GetId("game_function"), 2);
    EXPECT_EQ(maxfunction, 2);
    EXPECT_FALSE(Call(4).called);
    TestValue value;
    EXPECT_TRUE(Code_Constant_Find("GAME_CONSTANT", &value.v));
    EXPECT_EQ(Shown(value.v), "41");
    EXPECT_FALSE(Code_Constant_Find("RUNNER_CONSTANT", &value.v));
    FINALIZE_Code_Constant();
    INITIALIZE_Code_Constant();
}

TEST_F(ExtensionLoad, PreparationBindsEachIdToItsLibrarySymbol)
{
    std::vector<uint8_t> bytes = File({Package(
        "p", {Lib("native.so", {Fn("plain", 0, {2, 2}, 2, "f_add", 12), Fn("std", 1, {1, 2}, 1, "f_122", 11),
                                Fn("first", 2, {}, 2, "f_1"), Fn("negative", -4, {}, 2, "f_1"),
                                Fn("huge", EXTENSION_MAX_ID + 1, {}, 2, "f_1")}),
              Lib("native.so", {Fn("later", 2, {}, 2, "f_count")}),
              Lib("missing.so", {Fn("unbound", 5, {2}, 1, "f_12")})})});
    LoadAndPrepare(bytes);
    EXPECT_EQ(maxfunction, 5);
    EXPECT_NE(release.text.find("huge: id 65536 above 65535, not bound"), std::string::npos) << release.text;

    const struct
    {
        int id;
        const char* name;
        const char* symbol;
        int convention;
        std::vector<int> kinds;
        int textResult;
    } bound[] = {
        {0, "plain", "f_add", 0, {0, 0}, 0},
        {1, "std", "f_122", 1, {1, 0}, 1},
        {2, "later", "f_count", 0, {}, 0}, // of two functions with one id the later wins
    };
    for (const auto& b : bound)
    {
        EXPECT_EQ(Extension_Function_GetKind(b.id), 0) << b.name;
        EXPECT_EQ(Text(Extension_Function_GetName(b.id)), b.name);
        const DLL_RFunction* record = DLL_Get(calllist[b.id]);
        ASSERT_NE(record, nullptr) << b.name;
        EXPECT_EQ(Text(record->functionName), b.symbol);
        EXPECT_EQ(record->convention, b.convention) << b.name;
        EXPECT_EQ(record->argc, int(b.kinds.size())) << b.name;
        for (size_t i = 0; i < b.kinds.size(); ++i)
            EXPECT_EQ(record->kinds[i], b.kinds[i]) << b.name << " " << i;
        EXPECT_EQ(record->textResult, b.textResult) << b.name;
    }
    EXPECT_EQ(Shown(Call(0, {Real(2), Real(3.5)}).result.v), "5.5");
    EXPECT_EQ(Shown(Call(1, {Str("ab"), Real(2)}).result.v), "100199");
    // Unbound: callable, answering real 0; absent ids call nothing.
    EXPECT_EQ(Extension_Function_GetKind(5), 0);
    EXPECT_EQ(calllist[5], -1);
    const Called unbound = Call(5, {Real(1)});
    EXPECT_TRUE(unbound.called);
    EXPECT_EQ(Shown(unbound.result.v), "0");
    EXPECT_EQ(Extension_Function_GetKind(3), -1);
    EXPECT_FALSE(Call(3).called);
    EXPECT_EQ(Extension_Function_GetId("negative"), -1);
    EXPECT_EQ(Extension_Function_GetId("huge"), -1);
    EXPECT_EQ(Extension_Function_GetArguments(EXTENSION_MAX_ID + 1), -100);
    EXPECT_EQ(Extension_Function_GetKind(-4), -1);
}

TEST_F(ExtensionLoad, NamesResolveScriptsThenExtensionFunctionsThenBuiltins)
{
    std::vector<uint8_t> bytes = File(
        {Package("p",
                 {Lib("native.so", {Fn("round", 2, {2}, 2, "f_11"), Fn("floor", 3, {2, 1}, 2, "f_211")})})},
        {PackScript{"ksc_Script_round", 0}});
    LoadAndPrepare(bytes);
    int id = 0;
    EXPECT_TRUE(Code_Function_Find("round", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT + 0);
    EXPECT_TRUE(Code_Function_Find("floor", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION + 3);
    EXPECT_TRUE(Code_Function_Find("ceil", &id));
    EXPECT_EQ(id, Function_Find("ceil"));
    EXPECT_EQ(Function_GetArguments(FUNCTION_ID_EXTENSION + 3), 2);
    EXPECT_EQ(Function_GetArguments(FUNCTION_ID_EXTENSION + 2), 1);
    EXPECT_EQ(Function_GetArguments(FUNCTION_ID_EXTENSION + 99), -100);
}

TEST_F(ExtensionLoad, TheCompiledGateCallsInsideTheTablesOnly)
{
    std::vector<uint8_t> bytes = File({Package(
        "p", {Lib("native.so", {Fn("add", 1, {2, 2}, 2, "f_add"), Fn("text", 2, {1}, 1, "f_22")})})});
    LoadAndPrepare(bytes);
    QXRValue a(2.0), b(5.0);
    QXRValue* pointers[2] = {&a, &b};
    const struct
    {
        int id;
        const char* expected;
    } cases[] = {
        {FUNCTION_ID_EXTENSION + 1, "7"},    {FUNCTION_ID_EXTENSION + 0, "kept"}, // no function of that id
        {FUNCTION_ID_EXTENSION + 3, "kept"},                                      // past maxfunction
        {FUNCTION_ID_EXTENSION - 1, "kept"}, {FUNCTION_ID_EXTENSION + 70000, "kept"},
    };
    for (const auto& c : cases)
    {
        QXRValue out;
        out = "kept";
        QXKSC_CallExtensionFunction(nullptr, nullptr, out, 2, c.id, pointers);
        EXPECT_EQ(Shown(out), c.expected) << c.id;
    }
    QXRValue word;
    word = "xy";
    QXRValue* one[1] = {&word};
    QXRValue out;
    QXKSC_CallExtensionFunction(nullptr, nullptr, out, 1, FUNCTION_ID_EXTENSION + 2, one);
    ASSERT_EQ(KIND_RValue(&out), VALUE_STRING);
    EXPECT_STREQ(RValue_Text(&out), "100241");
}

TEST_F(ExtensionLoad, LibrariesLoadOnlyFromTheRunnersOwnFolders)
{
    fs::create_directories(bundle.Path() + "/sub");
    fs::copy_file(QX_NATIVE_FIXTURE, bundle.Path() + "/sub/native.so");
    std::vector<uint8_t> bytes =
        File({Package("placed", {Lib("sub/native.so", {Fn("nested", 0, {}, 2, "f_1")}),
                                 Lib("native.so", {Fn("beside", 1, {}, 2, "f_1")})})});
    LoadAndPrepare(bytes);
    EXPECT_NE(release.text.find("Extension placed: library \"sub/native.so\" is not a bare file name"),
              std::string::npos)
        << release.text;
    EXPECT_EQ(calllist[0], -1);
    EXPECT_GE(calllist[1], 0); // the bundle outside the save area

    // A game in the save area (expanded there) with the library beside it binds nothing, and
    // external_define of that library fails too.
    const std::string inSave = save.Path() + "/expanded";
    fs::create_directories(inSave);
    fs::copy_file(QX_NATIVE_FIXTURE, inSave + "/saved_native.so");
    LoadSave::SetBundleFolder(inSave.c_str());
    bytes = File({Package("saved", {Lib("saved_native.so", {Fn("fromSave", 0, {}, 2, "f_1")})})});
    LoadAndPrepare(bytes);
    EXPECT_EQ(calllist[0], -1);
    EXPECT_EQ(DLL_Define("saved_native.so", "f_1", 0, 0, nullptr, false), -1);
    EXPECT_EQ(CallRow("external_define", A({"saved_native.so", "f_1", 0.0, 0.0, 0.0})).error,
              "Error defining an external function.");
    // The same game in a bundle outside the save area binds.
    const std::string outside = bundle.Path() + "/outside";
    fs::create_directories(outside);
    fs::copy_file(QX_NATIVE_FIXTURE, outside + "/saved_native.so");
    LoadSave::SetBundleFolder(outside.c_str());
    LoadAndPrepare(bytes);
    EXPECT_GE(calllist[0], 0);
}
