// The driver in process: the order of the module hooks, the built-in families, the preparation
// steps, reading the data file with its side files, "options.ini" and the argument join.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Families.h"
#include "Files/Run/DebugInfo.h"
#include "Files/Run/Prepare.h"
#include "Files/Run/Runner.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/GameDataWalk.h"
#include "support/ScopedOverride.h"

namespace
{
// Which hook rows ran, in order.
std::vector<std::string> g_ran;
// Name of the table row each recorder stands for, indexed like the table itself. The test fills it
// before the run, and its 64 slots match the 64 recorders built below, so a longer hook table
// needs both enlarged.
const char* g_rowName[64];

// A hook takes no argument, so the row index is baked in as the template parameter. The name is
// looked up only when the hook runs, which lets one set of recorders serve both the init and the
// quit table.
template <int N> void RecordHook()
{
    g_ran.push_back(g_rowName[N]);
}
// The same recorder for a preparation step. It reports success, so PrepareGame goes on to the
// following step.
template <int N> bool RecordStep()
{
    g_ran.push_back(g_rowName[N]);
    return true;
}

// The pack expansion puts RecordHook<i> at element i, so the array can be indexed with a run-time
// row number although each function is a separate instantiation.
template <size_t... I> constexpr auto HookRecorders(std::index_sequence<I...>)
{
    return std::array<void (*)(), sizeof...(I)>{RecordHook<I>...};
}

// With onlyBuilt set, rows whose routine is null are left out, which gives the names a real run is
// expected to record. Without it the whole table is listed.
std::vector<std::string> Names(const RunnerHookRow* rows, int count, bool onlyBuilt)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        if (!onlyBuilt || rows[i].routine) names.push_back(rows[i].name);
    return names;
}

// Message boxes shown during a test.
std::string g_shown;
// Each message gets a line end, so two boxes shown in a row stay distinguishable in g_shown.
void CaptureMessage(const char* text)
{
    g_shown += text;
    g_shown += '\n';
}

class Runner : public GameDataWalk
{
protected:
    // The recording globals outlive a single test, so they are emptied here. The message hook goes
    // in after the base set-up, and from then on boxes land in g_shown.
    void SetUp() override
    {
        GameDataWalk::SetUp();
        g_ran.clear();
        g_shown.clear();
        g_MessageHooks.showMessage = CaptureMessage;
    }
    // The runner is finalized before its ini object and game name are released, and the base class
    // is torn down last. Both pointers are nulled so that the next test in the process does not
    // free them again.
    void TearDown() override
    {
        FINALIZE_Runner_Form();
        delete g_pGameINI;
        g_pGameINI = nullptr;
        QXStrFree(g_pGameName);
        g_pGameName = nullptr;
        GameDataWalk::TearDown();
    }

    // As a member it is constructed before SetUp runs, so it sees the hooks as they were before
    // CaptureMessage is put in.
    ScopedOverride<MessageHooks> m_messages{g_MessageHooks};

    // Writes a packer-built data file (and optionally side files) to the bundle folder.
    // A data file of a header alone.
    static std::string HeaderOnlyGame()
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        const std::vector<uint8_t> bytes = file.Build();
        // Built from a byte range, not from a C string, because the container holds zero bytes
        // that would cut it short.
        return std::string(bytes.begin(), bytes.end());
    }
    // Returns the full path in the bundle folder, which is also what the loader is expected to
    // resolve the bare name to.
    std::string WriteGame(const std::string& name)
    {
        bundle.WriteFile(name, HeaderOnlyGame());
        return bundle / name;
    }
};
} // namespace

TEST_F(Runner, InitAndQuitRunTheExistingModulesInOrder)
{
    // Both lists name every row, including rows that have no routine yet. A row added, removed or
    // moved in a table must be changed here as well.
    const std::vector<std::string> initOrder = {"RomDisk::Init",
                                                "Timing_Init",
                                                "InitFastCRC",
                                                "INITIALIZE_PlatformSpecific",
                                                "INITIALIZE_Support_File",
                                                "INITIALIZE_Graphics_Draw",
                                                "INITIALIZE_Code_Constant",
                                                "INITIALIZE_Graphics_Window",
                                                "INITIALIZE_Particle_Main",
                                                "INITIALIZE_Run_Global",
                                                "INITIALIZE_Sound_DirectX",
                                                "INITIALIZE_Variable_BuiltIn",
                                                "INITIALIZE_Path",
                                                "INITIALIZE_Score",
                                                "INITIALIZE_Main",
                                                "CCameraManager::SetupKSCFunctions",
                                                "ProcessMessages"};
    const std::vector<std::string> quitOrder = {"CleanGestures",
                                                "QuitQuixalFunctions",
                                                "QuitNetworkingFunctions",
                                                "Steam_Shutdown",
                                                "FINALIZE_Sequence_Main",
                                                "FINALIZE_Score",
                                                "FINALIZE_Code_Constant",
                                                "FINALIZE_Code_Function",
                                                "FINALIZE_Code_Main",
                                                "FINALIZE_Code_Variable",
                                                "FINALIZE_Motion_Grid",
                                                "FINALIZE_Room_Main",
                                                "FINALIZE_Instance_Class",
                                                "FINALIZE_Run_Main",
                                                "FINALIZE_Object_Lists",
                                                "FINALIZE_Object_Main",
                                                "FINALIZE_Object_Class",
                                                "FINALIZE_Particle_Main",
                                                "FINALIZE_Sprite_Class",
                                                "FINALIZE_Sprite_Main",
                                                "FINALIZE_Support_File",
                                                "FINALIZE_VertexFormats",
                                                "FINALIZE_Graphics_Display",
                                                "FINALIZE_Background",
                                                "FINALIZE_Graphics_Texture",
                                                "FINALIZE_Script_Main",
                                                "FINALIZE_Variable_Main",
                                                "FINALIZE_Font_Main",
                                                "FINALIZE_Graphics_Text",
                                                "FINALIZE_Event_Action",
                                                "FINALIZE_Function_File",
                                                "FINALIZE_Timeline_Main",
                                                "FINALIZE_Runner_Form",
                                                "FINALIZE_Sound",
                                                "CProfiler::Clean",
                                                "GR_D3D_End",
                                                "qxDestroyWindow",
                                                "FINALIZE_PlatformSpecific",
                                                "VM::Quit",
                                                "FreeAllBuffers",
                                                "FreeAllObjects",
                                                "FreeAllDataStructures",
                                                "DoFullGC",
                                                "ResetGC"};
    EXPECT_EQ(Names(g_InitHooks, g_InitHookCount, false), initOrder);
    EXPECT_EQ(Names(g_QuitHooks, g_QuitHookCount, false), quitOrder);

    const auto recorders = HookRecorders(std::make_index_sequence<64>());
    const std::pair<RunnerHookRow*, int> tables[] = {{g_InitHooks, g_InitHookCount},
                                                     {g_QuitHooks, g_QuitHookCount}};
    for (auto [table, count] : tables)
    {
        // The tables are patched in place, so the real rows are copied first and put back after
        // the run.
        std::vector<RunnerHookRow> saved(table, table + count);
        for (int i = 0; i < count; ++i)
        {
            g_rowName[i] = table[i].name;
            // Null routines stay null, so the run also shows that Init and Quit pass over such
            // rows instead of calling them.
            if (table[i].routine) table[i].routine = recorders[i];
        }
        g_ran.clear();
        if (table == g_InitHooks)
            EXPECT_TRUE(Init());
        else
            Quit();
        // Restored before the comparison. The checks up to here do not end the test on failure, so
        // later tests get the real routines back. The null rows are the same either way, so Names
        // gives the right expectation.
        std::copy(saved.begin(), saved.end(), table);
        EXPECT_EQ(g_ran, Names(table, count, true));
        // Guards against an empty pass: with no routines in the table, both lists would be empty
        // and still compare equal.
        EXPECT_GE(g_ran.size(), 5u);
    }
    // Every routine in the tables was a recorder during these runs, so no hook row's own code can
    // have installed this handler in them.
    EXPECT_EQ(g_MemoryHooks.allocFailed, MMErrorHandler);
}

TEST_F(Runner, BuiltinFamiliesRegisterOnceInTheirOrder)
{
    // Both the function table and the registered flag are reset, so that registration starts from
    // nothing and move_random can be expected at index 0.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    EXPECT_EQ(
        startup.text,
        "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc.."
        "DS..Sound..Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...\nQuixal..Fini\n");
    const int rows = the_numb;
    EXPECT_GT(rows, 0);
    // The game family registers first of the families built so far, then the maths family, the
    // file family after it, the container family after that and before the buffer family.
    EXPECT_EQ(Function_Find("move_random"), 0);
    // Function_Find gives the position in registration order, so comparing one function from each
    // of two families shows which family came first.
    EXPECT_GT(Function_Find("is_bool"), Function_Find("rectangle_in_circle"));
    EXPECT_GT(Function_Find("file_bin_open"), Function_Find("string_hash_to_newline"));
    EXPECT_GT(Function_Find("ds_set_precision"), Function_Find("load_csv"));
    EXPECT_GT(Function_Find("buffer_create"), Function_Find("ds_map_create"));
    // Index 0 belongs to move_random, so a value above 0 means a real later entry. It also anchors
    // the buffer_create comparison above.
    EXPECT_GT(Function_Find("ds_map_create"), 0);

    // A second pre-scan registers nothing more.
    startup.text.clear();
    // The flag is left as the first pass set it. An unchanged count and an empty log together show
    // that the whole pass was skipped.
    Function_RegisterAll();
    EXPECT_EQ(the_numb, rows);
    EXPECT_EQ(startup.text, "");
    // The last row is checked by name in the table because the expected start-up text above has no
    // entry for it.
    EXPECT_STREQ(g_BuiltinFamilies[g_BuiltinFamilyCount - 1].name, "CLayerManager::InitLayerFunctions");
}

TEST_F(Runner, FailingPreparationStepShowsItsTextAndStopsTheRest)
{
    std::vector<PrepareStepRow> saved(g_PrepareSteps, g_PrepareSteps + g_PrepareStepCount);
    const auto failing = [] { return false; };
    const struct
    {
        int failingStep;
        const char* shown; // null: the preparation succeeds
        // The failing step records nothing, so its own name is missing here: when step 2 fails,
        // only steps 0 and 1 are listed. In the last case step 8 returns false, yet PrepareGame is
        // expected to succeed without a message.
        std::vector<std::string> ran;
    } cases[] = {
        {0, "Failed to prepare extension packages.\n", {}},
        {2, "Failed to compile the scripts.\n", {"Extension_Prepare", "Code_Constant_Prepare"}},
        {5,
         "Failed to compile the actions in the objects.\n",
         {"Extension_Prepare", "Code_Constant_Prepare", "Script_Prepare", "TimeLine_Prepare",
          "Object_Prepare"}},
        {8,
         nullptr,
         {"Extension_Prepare", "Code_Constant_Prepare", "Script_Prepare", "TimeLine_Prepare",
          "Object_Prepare", "Room_Prepare", "Sound_Prepare", "Sequence_Prepare"}},
    };
    bool (*const recorders[])() = {RecordStep<0>, RecordStep<1>, RecordStep<2>, RecordStep<3>, RecordStep<4>,
                                   RecordStep<5>, RecordStep<6>, RecordStep<7>, RecordStep<8>};
    // Fatal on purpose: the loop below indexes nine recorders by step, and the last case relies on
    // index 8 being the final step.
    ASSERT_EQ(g_PrepareStepCount, 9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failingStep);
        for (int i = 0; i < g_PrepareStepCount; ++i)
        {
            g_rowName[i] = g_PrepareSteps[i].name;
            // The unary plus turns the captureless lambda into a plain function pointer, the same
            // type as the recorder in the other arm.
            g_PrepareSteps[i].prepare = i == c.failingStep ? +failing : recorders[i];
        }
        g_ran.clear();
        g_shown.clear();
        // Cleared for each case, so the text compared after the loop comes from the last case
        // alone, the one that runs to the end.
        startup.text.clear();
        EXPECT_EQ(PrepareGame(), c.shown == nullptr);
        EXPECT_EQ(g_shown, c.shown ? c.shown : "");
        EXPECT_EQ(g_ran, c.ran);
    }
    std::copy(saved.begin(), saved.end(), g_PrepareSteps);
    // Sequence_Prepare ran in this case but is expected to leave no line of its own in the log.
    EXPECT_EQ(startup.text,
              "Extension_Prepare() \nCode_Constant_Prepare() \nScript_Prepare() \nTimeLine_Prepare() \n"
              "Object_Prepare() \nRoom_Prepare() \nSound_Prepare() \nInitGraphics() \n"
              "Finished PrepareGame() \n");
}

TEST_F(Runner, OptionsIniBooleansAndSection)
{
    IniFile ini;
    ASSERT_TRUE(ini.SetText("[Mac]\nOrientLandscape=yes\nOrientPortrait=2\nOrientLandscapeFlipped=False\n"
                            "MajorVersion=3\nTrace=1\n"));
    const struct
    {
        const char* key;
        // A key that is present does not fall back: "yes" reads as false even with a fallback of
        // true, while "2" reads as true. Only the absent OrientPortraitFlipped returns the
        // fallback, once for each value.
        bool fallback, expected;
    } cases[] = {
        {"OrientLandscape", true, false},        {"OrientPortrait", false, true},
        {"OrientLandscapeFlipped", true, false}, {"OrientPortraitFlipped", true, true},
        {"OrientPortraitFlipped", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ini_ReadBool(&ini, "Mac", c.key, c.fallback), c.expected) << c.key;
    // The fallback is false, so the true result can only come from the word "True".
    ASSERT_TRUE(ini.SetText("[Mac]\nOrientPortrait=True\n"));
    EXPECT_TRUE(Ini_ReadBool(&ini, "Mac", "OrientPortrait", false));

    ASSERT_TRUE(ini.SetText("[Mac]\nOrientLandscape=yes\nOrientPortrait=2\nMajorVersion=3\nTrace=1\n"));
    // All entries start as true, so a false one afterwards must have been written by
    // Platform_Setup.
    for (bool& allowed : g_OrientationAllowed)
        allowed = true;
    Platform_Setup(&ini);
    // "OrientLandscape=yes" reads as false and clears entry 0, while "OrientPortrait=2" leaves
    // entry 1 true.
    EXPECT_FALSE(g_OrientationAllowed[0]);
    EXPECT_TRUE(g_OrientationAllowed[1]);
    EXPECT_EQ(g_MajorVersion, 3);
    EXPECT_TRUE(g_fVMTrace);
    // These globals outlive the test, so they are set back for the tests that follow.
    g_fVMTrace = false;
    g_MajorVersion = 0;
}

TEST_F(Runner, ArgumentsJoinWithQuotesWhereNeeded)
{
    // Each joined argument is followed by a space, the last one included. Quotes are added for a
    // space, a tab, a byte outside ASCII or an empty argument, and an argument that itself holds a
    // quote is refused. In the accented name the \xA9 escape ends at the "l" because that is not a
    // hex digit.
    const struct
    {
        std::vector<const char*> arguments;
        const char* joined; // null: refused
    } cases[] = {
        {{"runner", "-game", "a.ios"}, "-game a.ios "},
        {{"runner", "-game", "my game.ios"}, "-game \"my game.ios\" "},
        {{"runner", "-game", "sp\xC3\xA9l.ios"}, "-game \"sp\xC3\xA9l.ios\" "},
        {{"runner", ""}, "\"\" "},
        {{"runner", "tab\there"}, "\"tab\there\" "},
        {{"runner", "say \"hi\""}, nullptr},
    };
    for (const auto& c : cases)
    {
        std::string out;
        std::vector<char*> argv;
        // The cast only fits the argv type. The pointers lead to string literals, so JoinArguments
        // must not write through them. No null pointer closes the list; the count alone bounds it.
        for (const char* a : c.arguments)
            argv.push_back(const_cast<char*>(a));
        // Joining starts at index 1, which is why "runner" appears in none of the results.
        const bool joined = JoinArguments(static_cast<int>(argv.size()), argv.data(), 1, out);
        EXPECT_EQ(joined, c.joined != nullptr) << c.arguments.back();
        // After a refusal the content of out is left unchecked, so callers should not rely on it.
        if (c.joined)
        {
            EXPECT_EQ(out, c.joined);
        }
    }
}

TEST_F(Runner, HeapFailureTextIsNeverAFormat)
{
    // Used as a format, %s and %n would fetch arguments that were not passed. The text must
    // therefore reach the exception unchanged, percent signs included.
    const char* text = "Memory allocation failed: 100% %s %n";
    try
    {
        MMErrorHandler(text, true);
        // Reached only if the handler returns, so a missing exception fails the test instead of
        // passing unnoticed.
        ADD_FAILURE() << "the handler raises";
    }
    catch (const QXKSCException& e)
    {
        EXPECT_STREQ(e.Message(), text);
    }
}

TEST_F(Runner, GameFileIsFoundAsGivenThenInTheBundleThenInTheSaveArea)
{
    const std::string path = WriteGame("game.ios");
    const std::string game = HeaderOnlyGame();
    save.WriteFile("saved.ios", game);
    const struct
    {
        std::string name;
        std::string resolved;
    } cases[] = {
        {path, path},
        {"game.ios", path},
        {"saved.ios", save / "saved.ios"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A successful load replaces g_pGameName with the resolved path, so the name is freed and
        // set afresh for each case.
        QXStrFree(g_pGameName);
        g_pGameName = QXStrDup(c.name.c_str());
        ASSERT_TRUE(RunnerLoadGame());
        EXPECT_STREQ(g_pGameFileName, c.resolved.c_str());
        EXPECT_STREQ(g_pGameName, c.resolved.c_str());
    }
    EXPECT_NE(startup.text.find("IFF wad found\n"), std::string::npos);

    // The message names the file as it was given, with the reason on a second line; a damaged
    // container is refused before its body is read, naming FORM.
    save.WriteFile("short.ios", game.substr(0, game.size() - 1));
    // The short file lacks its last byte. For a game of n bytes the FORM size still says n - 8,
    // while the file is n - 1 long and leaves room for n - 9. Offset 4 is the size field, right
    // after the four-byte tag.
    const struct
    {
        const char* name;
        std::string shown;
    } failures[] = {
        {"missing.ios", "Unable to find game!!: missing.ios\nno such file\n"},
        {"../missing.ios", "Unable to find game!!: ../missing.ios\noutside the game and save areas\n"},
        {"short.ios", "chunk FORM: body size " + std::to_string(game.size() - 8) +
                          " does not match file length " + std::to_string(game.size() - 1) +
                          " - 8 = " + std::to_string(game.size() - 9) + " at offset 4\n"},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.name);
        g_shown.clear();
        QXStrFree(g_pGameName);
        g_pGameName = QXStrDup(c.name);
        EXPECT_FALSE(RunnerLoadGame());
        EXPECT_EQ(g_shown, c.shown);
    }
}

TEST_F(Runner, SideFilesBesideTheGame)
{
    const std::string path = WriteGame("game.ios");
    bundle.WriteFile("options.ini", "[Mac]\nMajorVersion=7\n");

    // A debug side file: lookups 0 and 9, one info record at offset 40 of the side file; two
    // instance names; script entries after their count.
    PackFile side;
    // Little-endian words: 2 lookups, 0 and 9, then 1 info record, whose offset is 40.
    Pack_RawChunk(side, "DBGI", {2, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 40, 0, 0, 0});
    // A count of 2 and two name offsets, both still zero. The first is filled in below, once the
    // position of the string is known.
    Pack_RawChunk(side, "INST", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Pack_RawChunk(side, "SCPT", {1, 0, 0, 0, 7, 0, 0, 0});
    Pack_RawChunk(side, "ZZZZ", {1, 2, 3, 4});
    std::vector<uint8_t> sideBytes = side.Build();
    // Eight bytes, "inst0" with three zeros, which end the string and keep the length a multiple
    // of four. They extend the last chunk, so the sizes must be corrected next: the FORM body by
    // the file length less 8, and ZZZZ from 4 to 4 + 8 = 12.
    sideBytes.insert(sideBytes.end(), {'i', 'n', 's', 't', '0', 0, 0, 0});
    Pack_SetBodySize(sideBytes, static_cast<uint32_t>(sideBytes.size() - 8));
    Pack_SetChunkLength(sideBytes, "ZZZZ", 12);
    const int64_t inst = Pack_FindChunk(sideBytes, "INST");
    // inst is where the chunk body starts, so inst + 4 skips the count and lands on the first name
    // offset. The string was appended last and is 8 bytes long, so it begins at the file size less
    // 8, counted from the start of the file.
    Pack_PokeU32(sideBytes, inst + 4, static_cast<uint32_t>(sideBytes.size() - 8));
    bundle.WriteFile("game.qxdebug", std::string(sideBytes.begin(), sideBytes.end()));

    QXStrFree(g_pGameName);
    g_pGameName = QXStrDup(path.c_str());
    ASSERT_TRUE(RunnerLoadGame());
    EXPECT_EQ(g_MajorVersion, 7);
    EXPECT_STREQ(g_pGameININame, (bundle / "options.ini").c_str());
    EXPECT_STREQ(g_pGameDBGName, (bundle / "game.qxdebug").c_str());
    ASSERT_NE(g_pDEBUGBaseAddress, nullptr);
    // Lookup 0 holds 0, which selects the first info record, and its offset 40 is added to the
    // base of the loaded side file.
    EXPECT_EQ(GetDebugInfo(0), g_pDEBUGBaseAddress + 40);
    EXPECT_EQ(GetDebugInfo(1), nullptr) << "lookup value 9 is outside the info table";
    // Index 2 equals the lookup count, so it is the first one past the end.
    EXPECT_EQ(GetDebugInfo(2), nullptr);
    EXPECT_EQ(GetDebugInfo(-1), nullptr);
    EXPECT_EQ(DebugInstanceName_Count(), 2);
    EXPECT_STREQ(DebugInstanceName(0), "inst0");
    // The second name offset was left at zero, which yields no name, although the entry still
    // counts towards the 2 above.
    EXPECT_EQ(DebugInstanceName(1), nullptr);
    ASSERT_NE(DebugScript_Entries(), nullptr);
    // The entries begin after the count word, so the first value is 7 and not the count of 1.
    EXPECT_EQ(DebugScript_Entries()[0], 7);
    g_MajorVersion = 0;

    // A damaged side file is dropped with one line; the game still loads.
    Pack_PokeU32(sideBytes, inst, 100);
    bundle.WriteFile("game.qxdebug", std::string(sideBytes.begin(), sideBytes.end()));
    // Emptied so that the comparison below sees only the lines of the second load.
    debug.text.clear();
    ASSERT_TRUE(RunnerLoadGame());
    // The base pointer from the first load must not survive, or lookups would go on using the
    // earlier side file.
    EXPECT_EQ(g_pDEBUGBaseAddress, nullptr);
    // The reported offset is the position just after the count word, where the missing entries
    // would have to start.
    EXPECT_EQ(debug.text, "Debug side file dropped: chunk INST: count beyond the bytes at offset " +
                              std::to_string(inst + 4) + "\n");
}
