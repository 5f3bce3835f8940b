// Debug messages and commands, the call stack, variables by name, the collector's rows and the
// rows that do nothing on this platform.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Run/CommandLine.h"
#include "Platform/MemoryLog.h"
#include "support/ObjectFile.h"
#include "Files/Function/MiscArgs.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
// Keeps each Output call apart, so pieces of one message can be told from each other.
struct PieceConsole final : tagIConsole
{
    std::vector<std::string> pieces;
    bool Create(const wchar_t*, bool) override { return true; }
    // The format positions are 2 and 3 because the hidden this argument counts as the first.
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        char* text = nullptr;
        // vasprintf allocates as much as the text needs, so a piece is never cut here and its
        // length is exactly what the caller sent.
        if (vasprintf(&text, format, args) >= 0) pieces.emplace_back(text);
        std::free(text);
        va_end(args);
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }
};

class MiscDebug : public ObjectFileWorld
{
protected:
    // The base world comes first, since objects are loaded into it. P is the only object, so it
    // has index 0, which the variable test uses to spawn and to look up instances.
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        // Registered before the consoles are replaced: the gamepad start prints as it registers.
        RowId("show_debug_message");
        rel_csol = &m_release;
        dbg_csol = &m_debug;
        ASSERT_TRUE(LoadObjects({Obj("P")}));
    }
    PieceConsole m_release, m_debug;
    // Built before SetUp runs, so it remembers the console from before the replacement. It is
    // declared after m_debug and so destroyed first, which means dbg_csol stops pointing at
    // m_debug before that console goes.
    ScopedOverride<tagIConsole*> m_consoles{dbg_csol};

    // Makes an empty struct through the engine's own object constructor, called with no arguments
    // and no instances.
    static TestValue Struct()
    {
        TestValue value;
        JS_StandardBuiltInObjectConstructor(value.v, nullptr, nullptr, 0, nullptr);
        return value;
    }
};

// Turns an array result into texts that can be compared in one go. Entries that are not strings
// become "#" and the number, so a numeric 0 reads "#0.000000" and cannot be mistaken for the
// string "0".
std::vector<std::string> TextsOf(const RowCalled& call)
{
    std::vector<std::string> texts;
    EXPECT_EQ(KIND_RValue(&call.value.v), VALUE_ARRAY);
    RefDynamicArrayOfRValue* array = call.value.v.pArray;
    for (int32_t i = 0; array && i < Array_GetLength(array); ++i)
    {
        RValue* entry = Array_GetEntry(array, i);
        texts.push_back(KIND_RValue(entry) == VALUE_STRING ? RValue_Text(entry)
                                                           : "#" + std::to_string(entry->val));
    }
    return texts;
}
} // namespace

TEST_F(MiscDebug, MessagesGoOutWholeOrInPieces)
{
    // Dropped so that the comparison sees only what the three calls below print, not output from
    // the setup.
    m_release.pieces.clear();
    Do("show_debug_message", A({1.0}));
    // The text must be printed as data. Used as a format, %s and %n would reach for arguments that
    // are not there.
    Do("show_debug_message", A({"hello %s %n"}));
    QXKSC_show_debug_message(QXRValue(2.5));
    // Whole numbers print without decimals and others with two. The direct entry adds the newline
    // just as the row does.
    EXPECT_EQ(m_release.pieces, (std::vector<std::string>{"1\n", "hello %s %n\n", "2.50\n"}));

    m_release.pieces.clear();
    std::string text;
    // The letters repeat every 26 characters and 1023 is not a multiple of 26, so each piece
    // starts on a different letter and a repeated or shifted piece would show.
    for (int i = 0; i < 3000; ++i)
        text += char('a' + i % 26);
    Do("show_debug_message", A({text.c_str()}));
    // 3000 characters split into 1023 + 1023 + 954, and the newline joins the last piece, making
    // 955.
    ASSERT_EQ(m_release.pieces.size(), 3u);
    EXPECT_EQ(m_release.pieces[0], text.substr(0, 1023));
    EXPECT_EQ(m_release.pieces[1], text.substr(1023, 1023));
    EXPECT_EQ(m_release.pieces[2], text.substr(2046) + "\n");
    EXPECT_EQ(m_release.pieces[2].size(), 955u);

    m_release.pieces.clear();
    // 1024 characters still go out in one piece, so the length at which splitting starts is not
    // the length of a piece: longer texts are cut at 1023.
    Do("show_debug_message", A({std::string(1024, 'x').c_str()}));
    EXPECT_EQ(m_release.pieces, (std::vector<std::string>{std::string(1024, 'x') + "\n"}));
}

TEST_F(MiscDebug, DebugEventsRunTheFirstCommandTheTextBeginsWith)
{
    // Both flags start opposite to what the first command for them sets, so each check proves that
    // the command ran.
    ScopedOverride<bool> trace(g_fVMDebug, false);
    ScopedOverride<bool> gcThread(g_TargetMultithreadedGC, true);
    Do("debug_event", A({"VMTraceOn please"}));
    EXPECT_TRUE(g_fVMDebug);
    Do("debug_event", A({"VMTrace"})); // shorter than any command: nothing
    EXPECT_TRUE(g_fVMDebug);
    Do("debug_event", A({"VMTraceOff"}));
    EXPECT_FALSE(g_fVMDebug);
    Do("debug_event", A({"MultithreadGCOff"}));
    EXPECT_FALSE(g_TargetMultithreadedGC);

    // The text reaches the memory log as data.
    TempFolder folder;
    // The writer is declared after the folder, so it is destroyed while the folder still exists.
    // The inner block puts g_memWriter back before either goes.
    CLogWriter writer((folder.Path() + "/log").c_str(), 4096);
    {
        ScopedOverride<CLogWriter*> log(g_memWriter, &writer);
        Do("debug_event", A({"%s%n"}));
    }
    // The string is built from the used length rather than up to a terminator, so only bytes the
    // log has counted as written are searched.
    EXPECT_NE(std::string(writer.m_pBuffer, size_t(writer.m_used)).find("%s%n"), std::string::npos);

    // Resource counts: the instance line only while a room runs.
    Do("debug_event", A({"ResourceCounts"}));
    // One heading and 19 counts. The debug console was not cleared before, so this also shows that
    // the commands above printed nothing there.
    EXPECT_EQ(m_debug.pieces.size(), 20u);
    EXPECT_EQ(m_debug.pieces[0], "Resource Counts\n");
    // A room is running but no instance of P was spawned, so the line is present with a count of
    // zero.
    EXPECT_EQ(m_debug.pieces[8], "Instances: 0\n");
    m_debug.pieces.clear();
    {
        ScopedOverride<CRoom*> noRoom(Run_Room, nullptr);
        Do("debug_event", A({"ResourceCounts"}));
    }
    EXPECT_EQ(m_debug.pieces.size(), 19u);
    EXPECT_EQ(m_debug.All().find("Instances"), std::string::npos);
    EXPECT_NE(m_debug.All().find("DS Lists: "), std::string::npos);

    // 5 is binary 101. Switching the overlay on sets the bit of value 2, giving 7, and switching
    // it off clears that bit alone, so the other display flags survive both calls.
    ScopedOverride<uint32_t> flags(GraphicsPerf::ms_DisplayFlags, 5u);
    Do("show_debug_overlay", A({true}));
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 7u);
    Do("show_debug_overlay", A({false}));
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 5u);
}

// The counts are what lives now: containers destroyed are gone from them, and the surfaces and
// fonts come from their tables.
TEST_F(MiscDebug, ResourceCountsCountWhatLives)
{
    double lists[3], maps[2], surfaces[2], fonts[2];
    for (double& list : lists)
        list = Num("ds_list_create");
    for (double& map : maps)
        map = Num("ds_map_create");
    for (double& surface : surfaces)
        surface = Num("surface_create", A({16, 8}));
    Font_Init();
    TempFolder save;
    // The test needs this system font: copy_file throws if it is missing. The copy lets font_add
    // open it by a bare name once the save folder points at the temporary one.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", save / "face.ttf");
    LoadSave::SetSaveFolder(save.Path().c_str());
    // The zeros are written 0.0 because a literal 0 is also a null pointer constant, which would
    // leave Arg's number and text constructors ambiguous.
    for (double& font : fonts)
        font = Num("font_add", A({"face.ttf", 12, 0.0, 0.0, 32, 127}));
    // Reset before the temporary folder is removed at the end of the test.
    LoadSave::SetSaveFolder(nullptr);
    for (double list : lists)
        Do("ds_list_destroy", A({list}));
    Do("ds_map_destroy", A({maps[0]}));
    Do("surface_free", A({surfaces[0]}));
    Do("font_delete", A({fonts[0]}));

    m_debug.pieces.clear();
    Do("debug_event", A({"ResourceCounts"}));
    const std::string all = m_debug.All();
    // The counts are totals, not differences, so the test relies on nothing being alive
    // beforehand. Three lists minus three leave 0, and two of each other kind minus one leave 1.
    // The newline in the pattern stops "1" from matching "12".
    for (const char* line : {"DS Lists: 0\n", "DS Maps: 1\n", "Surfaces: 1\n", "Fonts: 1\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
    // Frees what is left, since anything still alive would appear in later totals.
    Do("ds_map_destroy", A({maps[1]}));
    Do("surface_free", A({surfaces[1]}));
    Do("font_delete", A({fonts[1]}));
}

TEST_F(MiscDebug, CallStackListsTheCallersBelowTheRunningFunction)
{
    ScopedOverride<SQXStackTrace*> saved(SQXStackTrace::s_pStart, nullptr);
    // With no frames at all the array still holds its closing number 0.
    EXPECT_EQ(TextsOf(CallRow("debug_get_callstack")), (std::vector<std::string>{"#0.000000"}));
    SQXStackTrace outer{nullptr, "Script_outer", -1};
    SQXStackTrace middle{&outer, "Object_P_Step_0", 9};
    SQXStackTrace running{&middle, "Script_now", 3};
    SQXStackTrace::s_pStart = &running;
    EXPECT_EQ(TextsOf(CallRow("debug_get_callstack")),
              (std::vector<std::string>{"Object_P_Step_0:10", "Script_outer", "#0.000000"}));
}

TEST_F(MiscDebug, VariablesByNameOnTheGlobalObjectInstancesAndStructs)
{
    EXPECT_TRUE(IsUndefined(CallRow("variable_global_get", A({"never_used"}))));
    EXPECT_EQ(Num("variable_global_exists", A({"never_used"})), 0);
    Do("variable_global_set", A({"never_used", 12.0}));
    EXPECT_EQ(Num("variable_global_get", A({"never_used"})), 12);
    EXPECT_EQ(Num("variable_global_exists", A({"never_used"})), 1);
    EXPECT_TRUE(IsUndefined(CallRow("variable_global_get", A({"x"})))); // an instance built-in

    CInstance* p = Spawn(0, 100001);
    // The id -1 means the calling instance, which is why p is passed as the caller here and in the
    // next two calls.
    CallRow("variable_instance_set", A({-1.0, "hp", 30.0}), p);
    EXPECT_EQ(NumberOf(CallRow("variable_instance_get", A({-1.0, "hp"}), p)), 30);
    EXPECT_EQ(NumberOf(CallRow("variable_instance_exists", A({-1.0, "hp"}), p)), 1);
    EXPECT_EQ(Num("variable_instance_exists", A({0.0, "hp"})), 1); // object index: walks its instances
    EXPECT_EQ(Num("variable_instance_exists", A({0.0, "mp"})), 0);
    EXPECT_TRUE(IsUndefined(CallRow("variable_instance_get", A({100999.0, "hp"}))));
    // -3 names no single instance to read from, so the answer is undefined even though the caller
    // has hp.
    EXPECT_TRUE(IsUndefined(CallRow("variable_instance_get", A({-3.0, "hp"}), p)));
    Do("variable_instance_set", A({100999.0, "hp", 1.0})); // no such instance: nothing
    // Still one variable: the set on the unknown id must not have landed on this instance.
    EXPECT_EQ(Num("variable_instance_names_count", A({100001.0})), 1);
    EXPECT_EQ(TextsOf(CallRow("variable_instance_get_names", A({100001.0}))),
              (std::vector<std::string>{"hp"}));
    // A deactivated instance does not count for "exists".
    p->m_InstFlags |= INSTANCE_DEACTIVATED;
    EXPECT_EQ(Num("variable_instance_exists", A({0.0, "hp"})), 0);
    p->m_InstFlags &= ~INSTANCE_DEACTIVATED;

    const TestValue s = Struct();
    Do("variable_struct_set", A({s, "a", 1.0}));
    Do("variable_struct_set", A({s, "b", "two"}));
    EXPECT_EQ(Num("variable_struct_get", A({s, "a"})), 1);
    EXPECT_EQ(RowText("variable_struct_get", A({s, "b"})), "two");
    EXPECT_TRUE(IsUndefined(CallRow("variable_struct_get", A({s, "c"}))));
    EXPECT_EQ(Num("variable_struct_exists", A({s, "b"})), 1);
    EXPECT_EQ(Num("variable_struct_exists", A({s, "c"})), 0);
    EXPECT_EQ(Num("variable_struct_names_count", A({s})), 2);
    // Sorted because the test does not depend on the order in which the row lists a struct's
    // names.
    std::vector<std::string> names = TextsOf(CallRow("variable_struct_get_names", A({s})));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // For a value that is not a struct the count is -1, while the names row still returns an
    // array, an empty one, which TextsOf checks.
    EXPECT_EQ(Num("variable_struct_names_count", A({-3.0})), -1);
    EXPECT_EQ(TextsOf(CallRow("variable_struct_get_names", A({-3.0}))), std::vector<std::string>{});
}

TEST_F(MiscDebug, CollectorRowsAndRowsWithoutABackEnd)
{
    ScopedOverride<bool> tarn(g_isTarn, true); // the collector rows exist with the newer layout only
    ScopedOverride<bool> doGC(g_fDoGC), force(g_fForceSingleGC), did(g_fDidGC, false);
    ScopedOverride<int> gen(g_GenToCollect);
    Do("gc_enable", A({false}));
    EXPECT_EQ(Num("gc_is_enabled"), 0);
    Do("gc_enable", A({true}));
    EXPECT_EQ(Num("gc_is_enabled"), 1);
    // The row only leaves a request: the flag is still up afterwards. With four generations
    // numbered from 0, generation 3 is the last.
    Do("gc_collect");
    EXPECT_TRUE(g_fForceSingleGC);
    EXPECT_EQ(g_GenToCollect, 3);

    const RowCalled stats = CallRow("gc_get_stats");
    ASSERT_EQ(KIND_RValue(&stats.value.v), VALUE_OBJECT);
    QXObjectBase* object = stats.value.v.pObj;
    for (const char* member : {"objects_touched", "objects_collected", "traversal_time"})
        EXPECT_EQ(object->FindValue(member)->val, 0) << member;
    EXPECT_EQ(object->FindValue("num_generations")->val, 4);
    // One count for each of the four generations. New objects start in generation 0, and other
    // live objects may be there too, so only a lower bound is checked.
    RValue* counts = object->FindValue("num_objects_in_generation");
    ASSERT_EQ(KIND_RValue(counts), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(counts->pArray), 4);
    EXPECT_GE(Array_GetEntry(counts->pArray, 0)->val, 1); // the stats struct itself, at least

    EXPECT_TRUE(IsUndefined(CallRow("clipboard_get_text")));
    EXPECT_TRUE(IsUndefined(CallRow("clipboard_set_text", A({"x"}))));
    EXPECT_TRUE(IsUndefined(CallRow("set_application_title", A({"x"}))));
    const RowCalled window = CallRow("window_handle");
    // Unlike the rows above, this one returns a pointer value that is null, not undefined, so the
    // kind and the pointer are checked separately.
    EXPECT_EQ(KIND_RValue(&window.value.v), VALUE_PTR);
    EXPECT_EQ(window.value.v.ptr, nullptr);
}
