// A packed game on the EGL context whose compiled events use the surface, tile and capture rows
// through the gate as the game's own would: Create makes a surface, Draw draws into it and draws
// it, Room Start adds a legacy tile, and a Step event saves the screen at its third step. The
// window shows each, the Draw event's surface_getpixel reads the surface's pixel, and the saved
// PNG holds the frame's pixels.
#include "DrawWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

namespace
{
const char* const kPainterGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["create", "draw", "roomstart", "step"],
  "tilesets": [{"name": "bg_yellow", "tiles": false, "image": "yellow.png"}],
  "objects": [{"name": "oPainter",
               "events": [{"type": "create", "subtype": 0, "code": "create"},
                          {"type": "draw", "subtype": 0, "code": "draw"},
                          {"type": "other", "subtype": 4, "code": "roomstart"},
                          {"type": "step", "subtype": 0, "code": "step"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oPainter", "x": 0, "y": 0, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";

enum Row : int32_t
{
    kCreate,
    kDraw,
    kRoomStart,
    kStep,
};

QXRValue Call(CInstance* self, const char* name, std::initializer_list<double> values)
{
    return Gate(self, name, Reals(values));
}
} // namespace

TEST_F(DrawWorld, CompiledEventsMakeDrawAndSaveSurfacesTilesAndTheScreen)
{
    Art("yellow.png", Picture(16, 16, [](uint32_t, uint32_t) { return kYellow; }));
    double surface = -1, pixel = -1;
    int32_t steps = 0;
    g_traceBodies[kCreate] = [&](CInstance* self, CInstance*) {
        surface = Call(self, "surface_create", {32, 32}).val;
    };
    g_traceBodies[kDraw] = [&](CInstance* self, CInstance*)
    {
        // A red surface with a green square in the middle, drawn at (100, 50).
        Call(self, "surface_set_target", {surface});
        Call(self, "draw_clear", {0x0000FF});
        Call(self, "draw_set_colour", {0x00FF00});
        Call(self, "draw_rectangle", {8, 8, 23.5, 23.5, 0});
        Call(self, "surface_reset_target", {});
        Call(self, "draw_set_colour", {0xFFFFFF});
        Call(self, "draw_surface", {surface, 100, 50});
        pixel = Call(self, "surface_getpixel", {surface, 16, 16}).val;
    };
    g_traceBodies[kRoomStart] = [&](CInstance* self, CInstance*) {
        Call(self, "tile_add", {0, 0, 0, 16, 16, 200, 120, -10});
    };
    g_traceBodies[kStep] = [&](CInstance* self, CInstance*)
    {
        if (++steps == 3) Gate(self, "screen_save", {Str("shot.png")});
    };
    ASSERT_TRUE(Start(kPainterGame));
    // The room draws its own tile list in the legacy order once it has no layers.
    CLayerManager::CleanRoomLayers(Run_Room);
    ASSERT_EQ(Run_Room->m_tileCount, 1);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(Frames(1), 1);
        printf("DBG frame %d %08x %08x\n", i, RoomPixel(116, 66), RoomPixel(205, 125));
    }
    ASSERT_EQ(steps, 3);

    EXPECT_EQ(pixel, 0x00FF00);
    EXPECT_EQ(RoomPixel(102, 52), kRed);
    EXPECT_EQ(RoomPixel(116, 66), kGreen);
    EXPECT_EQ(RoomPixel(205, 125), kYellow);
    EXPECT_EQ(RoomPixel(50, 200), kBlack);

    PackImage shot;
    std::string error;
    ASSERT_TRUE(Pack_ReadPng(m_runner->save / "shot.png", shot, error)) << error;
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    EXPECT_EQ(shot.pixels, GLContext_Read(0, 0, 640, 480));
}
