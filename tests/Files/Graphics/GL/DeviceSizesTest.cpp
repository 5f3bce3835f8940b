// Every size a data file or a script hands to the graphics device, at 0, -1, the ends of the
// 32-bit range and just past the device's own limits, through the runner in process on the EGL
// context: each file starts and runs frames, or is refused with its message naming the chunk and
// field; each built-in answers as a failed creation does. GL reports no error afterwards (no
// refused size reached it) and the sanitizers report nothing. The data file the fuzzing found (a
// window 640 x 1936941536) also goes through the built runner in its window.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Run/GameData.h"
#include "Files/Variable/Variable_GameState.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Png.h"
#include "Tools/Packer/Rooms.h"
#include "support/GLContext.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A room of every kind of sized thing: a view with its port, a legacy tile and background slot,
// an asset layer's tile and sprite, a tile map on a bordered tileset, a tiled background layer,
// and an instance whose Draw GUI event runs compiled row 0.
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["gui"],
  "sprites": [{"name": "spr_box", "frames": ["box.png"]}],
  "tilesets": [{"name": "ts", "image": "sheet.png", "tileWidth": 8, "tileHeight": 8, "borderX": 2,
                "borderY": 2, "columns": 2, "count": 2},
               {"name": "bg", "tiles": false, "image": "box.png"}],
  "objects": [{"name": "oPainter", "sprite": "spr_box",
               "events": [{"type": "draw", "subtype": 64, "code": "gui"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0, "enableViews": true,
    "views": [{"visible": true, "width": 320, "height": 240, "portWidth": 320, "portHeight": 240}],
    "backgrounds": [{"visible": true, "index": 1}],
    "instances": [{"object": "oPainter", "x": 40, "y": 40, "id": 100001}],
    "tiles": [{"background": 1, "x": 48, "y": 48, "width": 8, "height": 8}],
    "layers": [
      {"name": "I", "type": "instances", "depth": 0, "instances": [100001]},
      {"name": "A", "type": "assets", "depth": 50,
       "tiles": [{"sprite": "spr_box", "x": 8, "y": 8, "width": 8, "height": 8}],
       "sprites": [{"sprite": "spr_box", "x": 100, "y": 100}]},
      {"name": "M", "type": "tilemap", "depth": 100,
       "tilemap": {"tileset": "ts", "width": 4, "height": 2, "rows": ["1 0 1 0", "0 1 0 1"]}},
      {"name": "B", "type": "background", "depth": 200,
       "background": {"sprite": "spr_box", "htiled": true, "vtiled": true}}]}]
})";

// ---- Where each field lies in the built file --------------------------------------------------

uint32_t Word(const Bytes& b, uint64_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, b.data() + at, 4);
    return value;
}

uint64_t Payload(const Bytes& b, const char* tag)
{
    return uint64_t(Pack_FindChunk(b, tag));
}

// Entry `i` of a list: a count, then record offsets.
uint64_t Entry(const Bytes& b, uint64_t list, uint32_t i = 0)
{
    return Word(b, list + 4 + 4ull * i);
}

uint64_t Room(const Bytes& b)
{
    return Entry(b, Payload(b, "ROOM"));
}

// Word `word` of the room record: 11 the view list, 13 the legacy tile list, 22 the layer list.
uint64_t RoomList(const Bytes& b, int word)
{
    return Word(b, Room(b) + 4ull * word);
}

uint64_t Header(const Bytes& b)
{
    return Payload(b, "GEN8");
}
uint64_t View(const Bytes& b)
{
    return Entry(b, RoomList(b, 11));
}
uint64_t LegacyTile(const Bytes& b)
{
    return Entry(b, RoomList(b, 13));
}
// The asset layer (1) lists its tiles first; the tile map (2) has its fields after the layer's
// nine common words.
uint64_t LayerTile(const Bytes& b)
{
    return Entry(b, Word(b, Entry(b, RoomList(b, 22), 1) + 36));
}
uint64_t TileMap(const Bytes& b)
{
    return Entry(b, RoomList(b, 22), 2) + 36;
}
uint64_t Tileset(const Bytes& b)
{
    return Entry(b, Payload(b, "BGND"));
}
uint64_t PageEntry(const Bytes& b)
{
    return Entry(b, Payload(b, "TPAG"));
}
// The first page's PNG: its width and height lie in the header chunk, big-endian.
uint64_t PagePng(const Bytes& b)
{
    return Word(b, Entry(b, Payload(b, "TXTR")) + 8) + 16;
}

enum class Width
{
    Word,    // 32-bit little-endian
    Half,    // 16-bit little-endian (page entries)
    BigWord, // 32-bit big-endian (a PNG header)
};

void Poke(Bytes& b, uint64_t at, Width width, int64_t value)
{
    const auto word = uint32_t(value);
    switch (width)
    {
    case Width::Word:
        Pack_PokeU32(b, at, word);
        break;
    case Width::Half:
        b[at] = uint8_t(value);
        b[at + 1] = uint8_t(value >> 8);
        break;
    case Width::BigWord:
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(word >> (24 - 8 * i));
        break;
    }
}

// The device's limit a field is held to, read once the context is open.
enum class Limit
{
    TargetWidth,
    TargetHeight,
    Viewport,
    Texture,
};

int64_t LimitOf(Limit limit)
{
    switch (limit)
    {
    case Limit::TargetWidth:
        return Graphics_LargestTargetWidth();
    case Limit::TargetHeight:
        return Graphics_LargestTargetHeight();
    case Limit::Viewport:
        return std::max(g_MaxViewportWidth, g_MaxViewportHeight);
    case Limit::Texture:
        return MAX_TEXTURE_SIZE;
    }
    return 0;
}

// The start of the load's fault for a value of a field, or "" when the file runs.
using Refusal = std::function<std::string(int64_t value)>;

std::string Runs(int64_t)
{
    return "";
}

// A window side other than 0 (no size, as before version 8) past what the device takes.
Refusal WindowSide(const char* side, Limit limit)
{
    return [side, limit](int64_t value) -> std::string
    {
        if (value == 0) return "";
        return std::string("chunk GEN8: initial window ") + side + " " + std::to_string(int32_t(value)) +
               " outside 0 to " + std::to_string(LimitOf(limit));
    };
}

// A tile map's cells are words of the file: a negative side, or more cells than it holds.
std::string TileMapSide(int64_t value)
{
    if (value == 0) return "";
    return value < 0 ? "chunk ROOM: record 0: tile map with a negative size"
                     : "chunk ROOM: record 0: count beyond the bytes";
}

struct Field
{
    const char* name;
    uint64_t (*record)(const Bytes&);
    uint64_t offset; // bytes into the record
    Width width;
    Limit limit;
    Refusal refusal = Runs;
};

// 0, -1, the ends of the range and just past the device's limit (when the field can hold it).
std::vector<int64_t> ValuesOf(const Field& field)
{
    const bool half = field.width == Width::Half;
    std::vector<int64_t> values = {0, -1, half ? INT16_MAX : INT32_MAX, half ? INT16_MIN : INT32_MIN};
    const int64_t past = LimitOf(field.limit) + 1;
    if (past <= (half ? INT16_MAX : INT32_MAX)) values.push_back(past);
    return values;
}

class DeviceSizes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        const auto art = [&](const std::string& name, uint32_t side, uint32_t colour)
        {
            const Bytes png =
                Pack_EncodePng(PackImage{side, side, std::vector<uint32_t>(side * side, colour)});
            m_art.WriteFile(name, std::string(png.begin(), png.end()));
        };
        art("box.png", 16, 0xFF0000FFu);
        art("sheet.png", 24, 0xFF00FF00u);
        PackFile file;
        ASSERT_TRUE(Pack_ReadDescription(kGame, std::strlen(kGame), file, error, m_art.Path())) << error;
        m_game = file.Build();
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    TempFolder m_art;
    TraceCodeTable m_code;
    Bytes m_game;
};
} // namespace

TEST_F(DeviceSizes, EverySizeOfTheDataFileRunsOrIsRefusedNamingItsField)
{
    const Field fields[] = {
        {"window width", Header, 60, Width::Word, Limit::TargetWidth,
         WindowSide("width", Limit::TargetWidth)},
        {"window height", Header, 64, Width::Word, Limit::TargetHeight,
         WindowSide("height", Limit::TargetHeight)},
        {"room width", Room, 8, Width::Word, Limit::Viewport},
        {"room height", Room, 12, Width::Word, Limit::Viewport},
        {"view width", View, 12, Width::Word, Limit::Viewport},
        {"view height", View, 16, Width::Word, Limit::Viewport},
        {"port x", View, 20, Width::Word, Limit::Viewport},
        {"port y", View, 24, Width::Word, Limit::Viewport},
        {"port width", View, 28, Width::Word, Limit::Viewport},
        {"port height", View, 32, Width::Word, Limit::Viewport},
        {"legacy tile width", LegacyTile, 20, Width::Word, Limit::Texture},
        {"legacy tile height", LegacyTile, 24, Width::Word, Limit::Texture},
        {"layer tile width", LayerTile, 20, Width::Word, Limit::Texture},
        {"layer tile height", LayerTile, 24, Width::Word, Limit::Texture},
        {"tile map width", TileMap, 4, Width::Word, Limit::Texture, TileMapSide},
        {"tile map height", TileMap, 8, Width::Word, Limit::Texture, TileMapSide},
        {"tileset tile width", Tileset, 24, Width::Word, Limit::Texture},
        {"tileset tile height", Tileset, 28, Width::Word, Limit::Texture},
        {"tileset border x", Tileset, 32, Width::Word, Limit::Texture},
        {"tileset border y", Tileset, 36, Width::Word, Limit::Texture},
        {"tileset columns", Tileset, 40, Width::Word, Limit::Texture},
        {"page entry x", PageEntry, 0, Width::Half, Limit::Texture},
        {"page entry width", PageEntry, 4, Width::Half, Limit::Texture},
        {"page entry height", PageEntry, 6, Width::Half, Limit::Texture},
        {"page entry target width", PageEntry, 12, Width::Half, Limit::Texture},
        {"page entry target height", PageEntry, 14, Width::Half, Limit::Texture},
        {"page entry untrimmed width", PageEntry, 16, Width::Half, Limit::Texture},
        {"page entry untrimmed height", PageEntry, 18, Width::Half, Limit::Texture},
        {"page width", PagePng, 0, Width::BigWord, Limit::Texture},
        {"page height", PagePng, 4, Width::BigWord, Limit::Texture},
    };
    int rows = 0;
    for (const Field& field : fields)
        for (const int64_t value : ValuesOf(field))
        {
            SCOPED_TRACE(std::string(field.name) + " " + std::to_string(value));
            Bytes bytes = m_game;
            Poke(bytes, field.record(bytes) + field.offset, field.width, value);
            RunnerHarness runner(m_code.Record());
            const bool started = runner.Start(bytes);
            ++rows;
            const std::string refusal = field.refusal(value);
            if (!refusal.empty())
            {
                EXPECT_FALSE(started);
                EXPECT_EQ(std::string(LoadGameData_Error()).rfind(refusal, 0), 0u) << LoadGameData_Error();
            }
            else
            {
                ASSERT_TRUE(started) << LoadGameData_Error() << runner.debug.text;
                EXPECT_EQ(runner.Frames(3), 3);
            }
            runner.End();
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    RecordProperty("rows", rows);
}

// The built-ins that make a texture of a size, or set one the device draws through, called with
// each edge value on one side, from a Draw GUI event. A surface past the device's largest render
// target is -1 (surface_create) or left as it was (surface_resize); everything else answers as
// its failed creation does, and nothing of it reaches GL.
TEST_F(DeviceSizes, TheSizeArgumentsOfTheSurfaceAndTextureBuiltInsNeverReachTheDriver)
{
    RunnerHarness runner(m_code.Record());
    ASSERT_TRUE(runner.Start(m_game)) << LoadGameData_Error();
    const int64_t largest = std::min(Graphics_LargestTargetWidth(), Graphics_LargestTargetHeight());
    const int64_t edges[] = {0, -1, INT32_MAX, INT32_MIN, largest + 1};
    int calls = 0;
    const auto call = [&](const char* row, std::vector<TestValue> args) -> RowCalled
    {
        ++calls;
        return CallRow(row, args);
    };
    bool called = false;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        if (called) return;
        called = true;
        const int32_t source = GR_Surface_Create(16, 16, -1);
        for (const int64_t edge : edges)
            for (const bool wide : {true, false})
            {
                SCOPED_TRACE(std::to_string(edge) + (wide ? " wide" : " high"));
                const double w = wide ? double(edge) : 16, h = wide ? 16 : double(edge);
                const RowCalled made = call("surface_create", {Real(w), Real(h)});
                if (edge > 0)
                {
                    EXPECT_EQ(made.value.v.val, -1);
                }
                const RowCalled special = call("surface_create_special", {Real(w), Real(h), Real(0)});
                if (edge > 0)
                {
                    EXPECT_EQ(special.value.v.val, -1);
                }
                const RowCalled resized = call("surface_resize", {Real(source), Real(w), Real(h)});
                EXPECT_NE(resized.value.v.kind, VALUE_REAL) << "a refused resize answers nothing";
                EXPECT_EQ(GR_Surface_Get_Width(source), 16);
                EXPECT_EQ(GR_Surface_Get_Height(source), 16);
                call("draw_surface_part",
                     {Real(source), Real(0), Real(0), Real(w), Real(h), Real(0), Real(0)});
                call("draw_surface_stretched", {Real(source), Real(0), Real(0), Real(w), Real(h)});
                call("surface_copy_part",
                     {Real(source), Real(0), Real(0), Real(source), Real(0), Real(0), Real(w), Real(h)});
                call("sprite_create_from_surface",
                     {Real(source), Real(0), Real(0), Real(w), Real(h), Real(0), Real(0), Real(0), Real(0)});
                call("sprite_create_from_screen",
                     {Real(0), Real(0), Real(w), Real(h), Real(0), Real(0), Real(0), Real(0)});
                call("background_create_colour", {Real(w), Real(h), Real(0xFF)});
                call("background_create_gradient", {Real(w), Real(h), Real(0xFF), Real(0xFF00), Real(0)});
                call("background_create_from_surface",
                     {Real(source), Real(0), Real(0), Real(w), Real(h), Real(0), Real(0)});
                call("surface_save_part",
                     {Real(source), Str("part.png"), Real(0), Real(0), Real(w), Real(h)});
                call("view_set_wport", {Real(0), Real(w)});
                call("view_set_hport", {Real(0), Real(h)});
                call("view_set_xport", {Real(0), Real(w)});
                call("view_set_yport", {Real(0), Real(h)});
                call("display_set_gui_size", {Real(w), Real(h)});
                call("window_set_size", {Real(w), Real(h)});
            }
        for (const int64_t edge : edges)
            call("surface_resize", {Real(g_ApplicationSurface), Real(double(edge)), Real(double(edge))});
        GR_Surface_Free(source, false);
    };
    EXPECT_EQ(runner.Frames(3), 3);
    EXPECT_TRUE(called);
    RecordProperty("calls", calls);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    runner.End();
}

// The fuzzing's file through the built runner in its window: the window the general chunk asks
// for is refused before any of it reaches the window system or GL.
TEST(DeviceSizesProcess, AWindowPastTheDeviceIsRefusedNamingTheGeneralChunk)
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    header.width = 640;
    header.height = 1936941536;
    Pack_Header(file, header);
    Pack_NoCode(file);
    PackRoom room;
    room.name = "rm";
    room.layers.emplace();
    Pack_Rooms(file, {room});
    const Bytes bytes = file.Build();
    TempFolder folder;
    folder.WriteFile("game.ios", std::string(bytes.begin(), bytes.end()));
    ProcessRun run;
    run.arguments = {"-runTest", "-game", folder / "game.ios"};
    run.environment = {"SDL_VIDEODRIVER=offscreen"};
    const ProcessOutcome ran = RunProcess(std::string(QX_BIN_DIR) + "/runner", run, folder);
    EXPECT_EQ(ran.status, 1) << ran.out << ran.err;
    EXPECT_EQ(ran.err.rfind("chunk GEN8: initial window height 1936941536 outside 0 to ", 0), 0u) << ran.err;
    EXPECT_EQ(ran.err.find("runtime error"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.find("Sanitizer"), std::string::npos) << ran.err;
}
