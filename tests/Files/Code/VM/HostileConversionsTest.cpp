// Script code that a built-in runs while converting an argument (a struct's "toString" or
// "valueOf"): it may free the buffer, file or sprite the built-in resolved, overwrite the texts
// the built-in read before, or raise while the built-in suppressed its own errors. Each case runs
// in both loops; the sanitizer sees a use of anything freed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Nursery.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "support/SpritePictures.h"

namespace
{
using HostileConversions = BytecodeWorld;

std::string PushText(const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\n";
}

std::string PushGlobal(const std::string& name)
{
    return "push.v global." + name + "\n";
}

// A new struct whose `member` is a method of script number `script`.
std::string StructWith(const std::string& member, int script)
{
    return "push.i " + std::to_string(100000 + script) + "\nconv.i.v\ncall undef 0\ncall method 2\n" +
           PushText(member) + "call @@NewObject@@ 2\n";
}

// global.runs += 1
const std::string kCountRun = "push.v global.runs\npush.i 1\nadd.i.v\npop.v.v global.runs\n";

// The scripts a struct's method names, by number: their positions among the entries.
enum HostileMethod
{
    kUndef,
    kFreesBuffer,
    kSwapsBuffer,
    kClosesFile,
    kDeletesSprite,
    kGivesPosText,
    kGivesCountText,
    kGrowsScratch,
    kGivesLongText,
    kFillsMatrixStack,
    kDeletesVertexBuffer
};

std::vector<AsmEntry> Methods()
{
    return {
        {"undef", 0, "ret"},
        {"freesBuffer", 0,
         kCountRun + CallWith("buffer_delete", {PushGlobal("buf")}) + "popz.v\n" + PushText("t.bin") +
             "ret.v"},
        // The buffer deleted and a new one made in its place.
        {"swapsBuffer", 0,
         kCountRun + CallWith("buffer_delete", {PushGlobal("buf")}) + "popz.v\n" +
             CallWith("buffer_create", {PushNumber(16), PushNumber(1), PushNumber(1)}) +
             "pop.v.v global.made\n" + PushText("text") + "ret.v"},
        {"closesFile", 0,
         kCountRun + CallWith("file_text_close", {PushGlobal("file")}) + "popz.v\n" + PushText("text") +
             "ret.v"},
        {"deletesSprite", 0,
         kCountRun + CallWith("sprite_delete", {PushGlobal("spr")}) + "popz.v\n" + PushText("s.png") +
             "ret.v"},
        {"givesPosText", 0, kCountRun + PushText("zz12345") + "ret.v"},
        {"givesCountText", 0, kCountRun + PushText("12345x12345") + "ret.v"},
        // A text of global.size bytes read as an argument makes the scratch area take a new block.
        {"growsScratch", 0,
         kCountRun + CallWith("string_length", {StructWith("toString", kGivesLongText)}) + "popz.v\n" +
             PushText("zz12345") + "ret.v"},
        {"givesLongText", 0, CallWith("string_repeat", {PushText("x"), PushGlobal("size")}) + "ret.v"},
        // Pushes the matrix stack past its room (51 entries), then gives 1.
        {"fillsMatrixStack", 0,
         []
             {
                 std::string code;
                 for (int i = 0; i < 60; ++i)
                     code += CallWith("matrix_stack_push", {}) + "popz.v\n";
                 return code;
             }() +
             PushNumber(1) + "ret.v"},
        {"deletesVertexBuffer", 0,
         CallWith("vertex_delete_buffer", {PushGlobal("vb")}) + "popz.v\n" + PushNumber(1) + "ret.v"},
    };
}
} // namespace

TEST_F(HostileConversions, AToStringThatFreesWhatTheBuiltInResolvedFreesNothingInUse)
{
    const std::string buffer =
        CallWith("buffer_create", {PushNumber(64), PushNumber(1), PushNumber(1)}) + "pop.v.v global.buf\n";
    const std::string file = CallWith("file_text_open_write", {PushText("a.txt")}) + "pop.v.v global.file\n";
    const std::string sprite = CallWith("sprite_add", {PushText("in.png"), PushNumber(1), PushNumber(0),
                                                       PushNumber(0), PushNumber(0), PushNumber(0)}) +
                               "pop.v.v global.spr\n";
    const std::string frees = StructWith("toString", kFreesBuffer);
    // The row holds what it resolved: the method's delete or close is refused with this error.
    auto refused = [](const std::string& freer, const std::string& kind, const std::string& row)
    { return "error: " + freer + ": " + kind + " is in use by " + row; };
    auto bufferInUse = [&](const std::string& row) { return refused("buffer_delete", "the buffer", row); };
    const struct
    {
        const char* name;
        std::string setUp;
        std::string call;
        std::string result;
    } cases[] = {
        {"fileWrite", file,
         CallWith("file_text_write_string", {PushGlobal("file"), StructWith("toString", kClosesFile)}),
         refused("file_text_close", "the file", "file_text_write_string")},
        {"base64", buffer, CallWith("buffer_base64_decode_ext", {PushGlobal("buf"), frees, PushNumber(0)}),
         bufferInUse("buffer_base64_decode_ext")},
        {"loadExt", buffer, CallWith("buffer_load_ext", {PushGlobal("buf"), frees, PushNumber(0)}),
         bufferInUse("buffer_load_ext")},
        {"saveExt", buffer,
         CallWith("buffer_save_ext", {PushGlobal("buf"), frees, PushNumber(0), PushNumber(4)}),
         bufferInUse("buffer_save_ext")},
        {"loadPartial", buffer,
         CallWith("buffer_load_partial",
                  {PushGlobal("buf"), frees, PushNumber(0), PushNumber(4), PushNumber(0)}),
         bufferInUse("buffer_load_partial")},
        {"poke", buffer, CallWith("buffer_poke", {PushGlobal("buf"), PushNumber(0), PushNumber(11), frees}),
         bufferInUse("buffer_poke")},
        {"fill", buffer,
         CallWith("buffer_fill", {PushGlobal("buf"), PushNumber(0), PushNumber(11), frees, PushNumber(8)}),
         bufferInUse("buffer_fill")},
        {"save", buffer, CallWith("buffer_save", {PushGlobal("buf"), frees}), bufferInUse("buffer_save")},
        {"loadAsync", buffer,
         CallWith("buffer_load_async", {PushGlobal("buf"), frees, PushNumber(0), PushNumber(4)}),
         bufferInUse("buffer_load_async")},
        {"spriteSave", sprite,
         CallWith("sprite_save", {PushGlobal("spr"), PushNumber(0), StructWith("toString", kDeletesSprite)}),
         refused("sprite_delete", "the sprite", "sprite_save")},
        {"write", buffer,
         CallWith("buffer_write", {PushGlobal("buf"), PushNumber(11), StructWith("toString", kSwapsBuffer)}),
         bufferInUse("buffer_write")},
    };
    std::vector<AsmEntry> entries = Methods();
    for (const auto& c : cases)
        entries.push_back({c.name, 0, "push.i 0\npop.v.i global.runs\n" + c.setUp + c.call + "ret.v"});
    entries.push_back({"runs", 0, PushGlobal("runs") + "ret.v"});
    ASSERT_TRUE(StartEntries(entries));
    m_runner->save.WriteFile("in.bin", "0123456789");
    const std::vector<uint8_t> png = Pack_EncodePng(Picture({"##", "##"}));
    m_runner->save.WriteFile("in.png", std::string(png.begin(), png.end()));

    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& c : cases)
        {
            EXPECT_EQ(Run(c.name, {}, debugLoop), c.result) << c.name;
            EXPECT_EQ(Run("runs", {}, debugLoop), "real 1") << c.name << ": the conversion runs once";
        }
    }
}

TEST_F(HostileConversions, ScriptCodeARowRunsIsRefusedFreeingOrMovingWhatTheRowHolds)
{
    // Each row resolves its document, stack or vertex buffer before a conversion runs script code
    // (or a built-in read as a method) that would close, overfill or delete it. The change is
    // refused, so the row reads live memory; the thing stays usable afterwards.
    const std::string iniClosesAsMethod =
        "push.v global.ini_close\n" + PushText("toString") + "call @@NewObject@@ 2\n";
    const std::string matrix =
        CallWith("matrix_build_identity", {}) + "pop.v.v global.m\n" +
        CallWith("array_set", {PushGlobal("m"), PushNumber(0), StructWith("valueOf", kFillsMatrixStack)}) +
        "popz.v\n";
    const std::string vertex = CallWith("vertex_format_begin", {}) + "popz.v\n" +
                               CallWith("vertex_format_add_position", {}) + "popz.v\n" +
                               CallWith("vertex_format_end", {}) + "pop.v.v global.fmt\n" +
                               CallWith("vertex_create_buffer", {}) + "pop.v.v global.vb\n" +
                               CallWith("vertex_begin", {PushGlobal("vb"), PushGlobal("fmt")}) + "popz.v\n";
    const struct
    {
        const char* name;
        std::string setUp;
        std::string call;
        std::string after; // what the thing answers afterwards
        const char* refusal;
        const char* afterResult;
    } cases[] = {
        {"ini",
         CallWith("ini_open_from_string", {PushText("")}) + "popz.v\n" +
             CallWith("ini_write_string", {PushText("a"), PushText("b"), PushText("1")}) + "popz.v\n",
         CallWith("ini_read_string", {iniClosesAsMethod, PushText("b"), PushText("dflt")}),
         CallWith("ini_read_string", {PushText("a"), PushText("b"), PushText("none")}) + "popz.v\n" +
             CallWith("ini_close", {}),
         "the INI document is in use by ini_read_string", "string [a]\r\nb=\"1\"\r\n"},
        {"matrix", matrix, CallWith("matrix_stack_push", {PushGlobal("m")}),
         CallWith("matrix_stack_clear", {}) + "popz.v\n" + CallWith("matrix_stack_is_empty", {}),
         "matrix_stack_push: the matrix stack is in use by matrix_stack_push", "real 1"},
        {"vertex", vertex,
         CallWith("vertex_position",
                  {PushGlobal("vb"), StructWith("valueOf", kDeletesVertexBuffer), PushNumber(2)}),
         CallWith("vertex_end", {PushGlobal("vb")}) + "popz.v\n" +
             CallWith("vertex_get_number", {PushGlobal("vb")}) + "pop.v.v global.n\n" +
             CallWith("vertex_delete_buffer", {PushGlobal("vb")}) + "popz.v\n" +
             CallWith("vertex_format_delete", {PushGlobal("fmt")}) + "popz.v\n" + PushGlobal("n"),
         "vertex_delete_buffer: the vertex buffer is in use by vertex_position", "real 0"},
    };
    std::vector<AsmEntry> entries = Methods();
    for (const auto& c : cases)
    {
        entries.push_back({c.name, 0, c.setUp + c.call + "ret.v"});
        entries.push_back({std::string(c.name) + "After", 0, c.after + "ret.v"});
    }
    ASSERT_TRUE(StartEntries(entries));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& c : cases)
        {
            const std::string answer = Run(c.name, {}, debugLoop);
            EXPECT_NE(answer.find(c.refusal), std::string::npos) << c.name << ": " << answer;
            EXPECT_EQ(Run((std::string(c.name) + "After").c_str(), {}, debugLoop), c.afterResult) << c.name;
        }
    }
}

TEST_F(HostileConversions, TextsReadBeforeAConversionStayTheBuiltInsOwn)
{
    // The number 12345 is read as a text into the scratch area before the struct is converted. The
    // struct's toString gives a text that contains it, and reads (in a nested built-in) a text
    // longer than the area's block.
    std::vector<AsmEntry> entries = Methods();
    const struct
    {
        const char* name;
        const char* row;
        HostileMethod method;
        const char* result;
    } cases[] = {
        {"pos", "string_pos", kGivesPosText, "real 3"},
        {"count", "string_count", kGivesCountText, "real 2"},
        {"posGrown", "string_pos", kGrowsScratch, "real 3"},
    };
    for (const auto& c : cases)
        entries.push_back({c.name, 1,
                           "push.i 0\npop.v.i global.runs\npush.v arg.#0\npop.v.v global.size\n" +
                               CallWith(c.row, {PushNumber(12345), StructWith("toString", c.method)}) +
                               "ret.v"});
    entries.push_back({"runs", 0, PushGlobal("runs") + "ret.v"});
    ASSERT_TRUE(StartEntries(entries));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& c : cases)
        {
            // A text longer than the scratch area's block.
            const char* block = g_pStringNursery;
            EXPECT_EQ(Run(c.name, {Real(g_nStringNurserySize + 1)}, debugLoop), c.result) << c.name;
            EXPECT_EQ(Run("runs", {}, debugLoop), "real 1") << c.name;
            if (c.method == kGrowsScratch)
            {
                EXPECT_NE(g_pStringNursery, block) << "the area took a new block";
            }
        }
    }
}

TEST_F(HostileConversions, AValueOfRunsWithErrorsRaisedWhereTheCheckSuppressesItsOwn)
{
    // Each "valueOf" runs a row that raises, then (when the error did not leave it) sets
    // global.after and returns a text that is no number. A copy catches the error and keeps its
    // message in global.caught.
    const struct
    {
        const char* name;
        std::string raises;
        const char* message;
    } rows[] = {
        {"repeat", CallWith("string_repeat", {PushGlobal("big"), PushNumber(2147483647)}),
         "string_repeat: result too long"},
        {"light", CallWith("draw_light_get", {PushNumber(2000000000)}),
         "draw_light_get() - light index out of range"},
        // Pushes until the stack is full, 60 times.
        {"matrix",
         "push.i 0\npop.v.i global.n\ntop: push.v global.n\npush.i 60\ncmp.i.v lt\nbf done\n" +
             CallWith("matrix_stack_push", {CallWith("matrix_build_identity", {})}) +
             "popz.v\npush.v global.n\npush.i 1\nadd.i.v\npop.v.v global.n\nb top\ndone: push.i "
             "0\nconv.i.v\n",
         "matrix_stack_push() - stack is full"},
    };
    std::vector<AsmEntry> entries = Methods();
    const int first = int(entries.size());
    for (const auto& r : rows)
    {
        entries.push_back(
            {std::string(r.name) + "Plain", 0,
             AtLabels(r.raises + "popz.v\npush.i 1\npop.v.i global.after\n" + PushText("abc") + "ret.v")});
        entries.push_back({std::string(r.name) + "Caught", 0,
                           AtLabels(TryHook() + r.raises + "popz.v\n" + PushText("abc") +
                                    "ret.v\ncatch:\ncall @@try_unhook@@ 0\npopz.v\ncall @@finish_catch@@ 0\n"
                                    "popz.v\npop.v.v global.caught\n" +
                                    PushText("abc") + "ret.v")});
    }
    for (const char* check : {"is_nan", "is_infinity"})
        for (size_t i = 0; i < std::size(rows); ++i)
            for (int caught = 0; caught < 2; ++caught)
                entries.push_back(
                    {std::string(check) + rows[i].name + (caught ? "Caught" : "Plain"), 0,
                     CallWith("matrix_stack_clear", {}) + "popz.v\npush.i 0\npop.v.i global.after\n" +
                         PushNumber(0) + "pop.v.v global.caught\n" +
                         CallWith(check, {StructWith("valueOf", first + int(i) * 2 + caught)}) + "ret.v"});
    entries.push_back({"after", 0, PushGlobal("after") + "ret.v"});
    entries.push_back(
        {"caught", 0, PushText("message") + PushGlobal("caught") + "push.v property.#0\nret.v"});
    entries.push_back({"setUp", 0,
                       CallWith("string_repeat", {PushText("x"), PushNumber(1 << 20)}) +
                           "pop.v.v global.big\npush.i 1\nret.i"});
    entries.push_back({"clear", 0, CallWith("matrix_stack_clear", {}) + "ret.v"});
    ASSERT_TRUE(StartEntries(entries));
    ASSERT_EQ(RunBoth("setUp"), "real 1");

    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const char* check : {"is_nan", "is_infinity"})
            for (const auto& r : rows)
            {
                const std::string plain = std::string(check) + r.name + "Plain";
                // The error leaves the script: the check answers as for a number it cannot read.
                EXPECT_EQ(Run(plain.c_str(), {}, debugLoop), "real 0") << plain;
                EXPECT_EQ(Run("after", {}, debugLoop), "real 0")
                    << plain << ": the script went on past the error";
                const std::string caught = std::string(check) + r.name + "Caught";
                // Caught inside the script: "abc" reads as NaN, which is not infinite.
                EXPECT_EQ(Run(caught.c_str(), {}, debugLoop),
                          std::string("real ") + (check[3] == 'n' ? "1" : "0"))
                    << caught;
                EXPECT_EQ(Run("caught", {}, debugLoop), std::string("string ") + r.message) << caught;
            }
    }
    Run("clear");
}

TEST_F(HostileConversions, AContainerARowWalksIsRefusedChangesThatFreeOrMoveIt)
{
    // A value inside a container the row walks (a grid cell, a map value or key) converted in
    // place: its method destroys or shrinks the container. The row's container stays whole, the
    // change raises naming both rows, and the container is still there afterwards.
    std::vector<AsmEntry> entries = Methods();
    // A method entry: the change, then the answer; its script number.
    const auto method = [&](const char* name, const std::string& change, const std::string& answer)
    {
        entries.push_back({name, 0, change + "popz.v\n" + answer + "ret.v"});
        return int(entries.size()) - 1;
    };
    const int destroysGrid =
        method("destroysGrid", CallWith("ds_grid_destroy", {PushGlobal("grid")}), PushNumber(1));
    const int shrinksGrid =
        method("shrinksGrid", CallWith("ds_grid_resize", {PushGlobal("grid"), PushNumber(1), PushNumber(1)}),
               PushNumber(1));
    const int destroysMap =
        method("destroysMap", CallWith("ds_map_destroy", {PushGlobal("map")}), PushNumber(1));
    const int destroysMapText =
        method("destroysMapText", CallWith("ds_map_destroy", {PushGlobal("map")}), PushText("blendenable"));

    const std::string grid =
        CallWith("ds_grid_create", {PushNumber(2), PushNumber(2)}) + "pop.v.v global.grid\n";
    const auto gridCell = [&](int script)
    {
        return grid +
               CallWith("ds_grid_set",
                        {PushGlobal("grid"), PushNumber(0), PushNumber(0), StructWith("valueOf", script)}) +
               "popz.v\n";
    };
    // A map, and a buffer for the secure form.
    const std::string map = CallWith("ds_map_create", {}) + "pop.v.v global.map\n" +
                            CallWith("buffer_create", {PushNumber(64), PushNumber(1), PushNumber(1)}) +
                            "pop.v.v global.buf\n";
    const std::string mapValue = map +
                                 CallWith("ds_map_add", {PushGlobal("map"), PushText("blendenable"),
                                                         StructWith("valueOf", destroysMap)}) +
                                 "popz.v\n";
    const std::string mapKey =
        map +
        CallWith("ds_map_add", {PushGlobal("map"), StructWith("toString", destroysMapText), PushNumber(1)}) +
        "popz.v\n";
    const std::string sum = CallWith(
        "ds_grid_get_sum", {PushGlobal("grid"), PushNumber(0), PushNumber(0), PushNumber(1), PushNumber(1)});
    const struct
    {
        const char* name;
        std::string code;
        const char* result;
    } cases[] = {
        {"sumDestroys", gridCell(destroysGrid) + sum,
         "error: ds_grid_destroy: the grid is in use by ds_grid_get_sum"},
        {"sumShrinks", gridCell(shrinksGrid) + sum,
         "error: ds_grid_resize: the grid is in use by ds_grid_get_sum"},
        {"gpuState", mapValue + CallWith("gpu_set_state", {PushGlobal("map")}),
         "error: ds_map_destroy: the map is in use by gpu_set_state"},
        {"jsonKey", mapKey + CallWith("json_encode", {PushGlobal("map")}),
         "error: ds_map_destroy: the map is in use by json_encode"},
        {"secureKey", mapKey + CallWith("ds_map_secure_save_buffer", {PushGlobal("map"), PushGlobal("buf")}),
         "error: ds_map_destroy: the map is in use by ds_map_secure_save_buffer"},
    };
    for (const auto& c : cases)
        entries.push_back({c.name, 0, c.code + "ret.v"});
    // What is left afterwards: the grid's width and the map's size; then everything is freed.
    entries.push_back({"gridLeft", 0,
                       CallWith("ds_grid_width", {PushGlobal("grid")}) + "pop.v.v global.left\n" +
                           CallWith("ds_grid_destroy", {PushGlobal("grid")}) + "popz.v\n" +
                           PushGlobal("left") + "ret.v"});
    entries.push_back({"mapLeft", 0,
                       CallWith("ds_map_size", {PushGlobal("map")}) + "pop.v.v global.left\n" +
                           CallWith("ds_map_destroy", {PushGlobal("map")}) + "popz.v\n" +
                           CallWith("buffer_delete", {PushGlobal("buf")}) + "popz.v\n" + PushGlobal("left") +
                           "ret.v"});
    ASSERT_TRUE(StartEntries(entries));
    for (const bool debugLoop : {true, false})
    {
        SCOPED_TRACE(debugLoop ? "debug loop" : "release loop");
        for (const auto& c : cases)
        {
            EXPECT_EQ(Run(c.name, {}, debugLoop), c.result) << c.name;
            const bool onGrid = std::string(c.name).rfind("sum", 0) == 0;
            EXPECT_EQ(Run(onGrid ? "gridLeft" : "mapLeft", {}, debugLoop), onGrid ? "real 2" : "real 1")
                << c.name;
        }
    }
}
