// Extensions in a running game, the native test library beside a packer-built data file: the
// initialiser runs once when the game starts and the finaliser once when it ends; a name that is
// also a script runs the script only; a missing name stops the game with its error; "-ext" runs
// no library code; a compiled Create event calls an extension function by the id its name
// resolves to and writes the answer to a file.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Support/DLL.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Extension/ExtensionTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/TraceCodeTable.h"

namespace fs = std::filesystem;

namespace
{
constexpr int32_t kCountsId = 2, kAddId = 3;
constexpr int32_t kCreateRow = 0, kScriptRow = 1;

// A game of one room holding one instance of an object whose Create event is compiled row 0,
// listing the library's initialiser `init`, finaliser `final` and its count and add functions.
std::vector<uint8_t> Game(const std::string& init, const std::string& final,
                          const std::vector<std::optional<PackScript>>& scripts = {})
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file, scripts);
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    PackExtensionFile library;
    library.name = "native.so";
    library.init = init;
    library.final = final;
    library.functions = {Fn("ext_init", 0), Fn("ext_final", 1), Fn("ext_counts", kCountsId),
                         Fn("ext_add", kAddId, {kPackExtensionReal, kPackExtensionReal})};
    library.functions.back().external = "f_add";
    PackExtensionPackage package;
    package.name = "counting";
    package.folder = "extensions";
    package.files = {library};
    Pack_Extensions(file, {package});
    Pack_EmptyFunctions(file);
    Pack_Objects(file, {Obj("oCaller", -1, {Ev(0, 0, kCreateRow)})}, 17);
    PackRoom room;
    room.name = "rm";
    room.instances = {Placed(0, 100001)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {100001})};
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// The library's counts (initialisations + 100 × finalisations) read from the loaded library
// itself, so they are seen even while "-ext" keeps calls from running.
double Counts()
{
    const DLL_RFunction* record = calllist ? DLL_Get(calllist[kCountsId]) : nullptr;
    if (!record || !record->handle) return -1;
    auto counts = reinterpret_cast<double (*)()>(dlsym(record->handle, "ext_counts"));
    return counts ? counts() : -1;
}

class ExtensionGame : public ::testing::Test
{
protected:
    // Starts `bytes` with the library in the harness's bundle.
    bool Start(RunnerHarness& runner, const std::vector<uint8_t>& bytes)
    {
        fs::copy_file(QX_NATIVE_FIXTURE, runner.bundle.Path() + "/native.so");
        return runner.Start(bytes);
    }

    TraceCodeTable m_table;
};
} // namespace

TEST_F(ExtensionGame, TheInitialiserRunsOnceAtStartAndTheFinaliserOnceAtEnd)
{
    RunnerHarness runner(m_table.Record());
    ASSERT_TRUE(Start(runner, Game("ext_init", "ext_final"))) << runner.debug.text;
    EXPECT_EQ(Counts(), 1);
    runner.Frames(3);
    EXPECT_EQ(Counts(), 1);
    runner.End();
    EXPECT_EQ(Counts(), 101);
}

TEST_F(ExtensionGame, ANameThatIsAlsoAScriptRunsTheScriptOnly)
{
    RunnerHarness runner(m_table.Record());
    const std::vector<uint8_t> game =
        Game("ext_init", "", {PackScript{"ksc_Script_ext_init", uint32_t(kScriptRow)}});
    ASSERT_TRUE(Start(runner, game)) << runner.debug.text;
    EXPECT_EQ(Counts(), 0);
    ASSERT_FALSE(g_trace.empty());
    EXPECT_EQ(g_trace.front().row, kScriptRow);
    EXPECT_EQ(g_trace.front().self, 0); // the temporary instance
}

TEST_F(ExtensionGame, ExtRunsNoLibraryCode)
{
    RunnerHarness runner(m_table.Record());
    runner.arguments = {"-ext"};
    ASSERT_TRUE(Start(runner, Game("ext_init", "ext_final"))) << runner.debug.text;
    EXPECT_EQ(Counts(), 0);
    runner.End();
    EXPECT_EQ(Counts(), 0);
}

TEST_F(ExtensionGame, AMissingInitialiserShowsItsErrorAndTheGameDoesNotStart)
{
    EXPECT_EXIT(
        {
            RunnerHarness runner(m_table.Record());
            StderrConsole toStderr;
            rel_csol = &toStderr; // where the error's line goes, and death tests look
            Start(runner, Game("ext_missing", ""));
        },
        testing::ExitedWithCode(1), "Could not locate initialization function ext_missing");
}

// The pass itself, without the process's end: the error leaves the pass, and its temporary
// instance is freed on the way out.
TEST_F(ExtensionGame, AFailedPassFreesItsTemporaryInstance)
{
    RunnerHarness runner(m_table.Record());
    ASSERT_TRUE(Start(runner, Game("", "ext_final"))) << runner.debug.text;
    ScopedOverride<bool> noCollector(g_fGarbageCollection, false);
    CExtensionFile* file = Extension_Package(0)->GetIncludes(0);
    file->SetFunction_Final("ext_gone");
    auto instances = []
    {
        int count = 0;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (const QXObjectBase* object = g_slotObjects.Get(i))
                count += object->m_objectType == OBJECT_KIND_INSTANCE ? 1 : 0;
        return count;
    };
    const int objects = instances();
    std::string error;
    try
    {
        Extension_Finalize();
    }
    catch (const QXKSCException& exception)
    {
        error = exception.Message() ? exception.Message() : "";
    }
    EXPECT_EQ(error, "Could not locate finalization function ext_gone");
    EXPECT_EQ(instances(), objects);
    file->SetFunction_Final("");
}

TEST_F(ExtensionGame, ACompiledCreateEventCallsAnExtensionFunctionByItsResolvedId)
{
    g_traceBodies[kCreateRow] = [](CInstance* self, CInstance* other)
    {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find("ext_add", &id));
        QXRValue a(40.0), b(2.5), result;
        QXRValue* args[2] = {&a, &b};
        QXKSC_CallExtensionFunction(self, other, result, 2, id, args);
        std::ostringstream text;
        text << id << " " << result.val;
        const std::string answer = text.str();
        LoadSave::WriteFile("answer.txt", answer.data(), int(answer.size()));
    };
    RunnerHarness runner(m_table.Record());
    ASSERT_TRUE(Start(runner, Game("", ""))) << runner.debug.text;
    runner.End();
    std::ifstream in(runner.save.Path() + "/answer.txt");
    std::string answer;
    std::getline(in, answer);
    EXPECT_EQ(answer, std::to_string(FUNCTION_ID_EXTENSION + kAddId) + " 42.5");
}
