// A packer-built game of the newer layout on the EGL context: an object drawn before a sprite
// instance pushes the GPU state, masks colour writes to red and alpha and moves the world 32
// pixels right in its Draw event; one drawn after pops the state and resets the world. The
// sprite shows only red, moved; the next frame is normal.
#include "Files/Code/QXKSC.h"
#include "Files/Room/Draw/RoomDrawWorld.h"
#include "Files/Option/Option_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Files/Room/RoomWorld.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"

namespace
{
const char* const kGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["before", "after"],
  "sprites": [{"name": "spr_white", "frames": ["white.png"]}],
  "objects": [
    {"name": "oBefore", "events": [{"type": "draw", "subtype": 0, "code": "before"}]},
    {"name": "oSprite", "sprite": "spr_white"},
    {"name": "oAfter", "events": [{"type": "draw", "subtype": 0, "code": "after"}]}
  ],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "instances": [
      {"object": "oBefore", "x": 0, "y": 0, "id": 100001},
      {"object": "oSprite", "x": 40, "y": 40, "id": 100002},
      {"object": "oAfter", "x": 0, "y": 0, "id": 100003}
    ],
    "layers": [
      {"name": "Front", "type": "instances", "depth": 100, "instances": [100003]},
      {"name": "Mid", "type": "instances", "depth": 200, "instances": [100002]},
      {"name": "Back", "type": "instances", "depth": 300, "instances": [100001]}
    ]
  }]
})";

TestValue Held(const QXRValue& value)
{
    TestValue held;
    COPY_RValue(&held.v, &value);
    return held;
}

class NewerLayoutGame : public RoomDrawWorld
{
};

TEST_F(NewerLayoutGame, DrawEventsChangeGPUStateAndWorldForTheInstancesBetweenThem)
{
    Art("white.png", Picture(16, 16, [](uint32_t, uint32_t) { return kWhite; }));
    bool masked = true;
    g_traceBodies[0] = [&masked](CInstance* self, CInstance*)
    {
        if (!masked) return;
        Gate(self, "gpu_push_state");
        Gate(self, "gpu_set_colourwriteenable", {Real(1), Real(0), Real(0), Real(1)});
        const TestValue moved =
            Held(Gate(self, "matrix_build",
                      {Real(32), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)}));
        Gate(self, "matrix_set", {Real(2), moved});
    };
    g_traceBodies[1] = [&masked](CInstance* self, CInstance*)
    {
        if (!masked) return;
        Gate(self, "gpu_pop_state");
        Gate(self, "matrix_set", {Real(2), Held(Gate(self, "matrix_build_identity"))});
    };
    ASSERT_TRUE(Start(kGame));
    ASSERT_EQ(Frames(1), 1);
    // White drawn with only red (and alpha) written over black: red, 32 pixels right.
    EXPECT_EQ(RoomPixel(80, 48), kRed);
    EXPECT_NE(RoomPixel(48, 48), kWhite);
    EXPECT_NE(RoomPixel(48, 48), kRed);

    masked = false;
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(48, 48), kWhite);
    EXPECT_NE(RoomPixel(80, 48), kRed);
    EXPECT_NE(RoomPixel(80, 48), kWhite);
}
} // namespace

namespace
{
// A game of the older layout: one object whose Draw event draws a block in 3-D mode.
std::vector<uint8_t> OlderBlockGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Blocks";
    header.runtimeMajor = 1;
    header.roomOrder = {0};
    header.width = 320;
    header.height = 240;
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file, {Obj("oBlock", -1, {Ev(8, 0, 0)})}, 17);
    PackRoom room;
    room.name = "rm";
    room.width = 320;
    room.height = 240;
    room.colour = 0xFF0000; // blue
    room.instances = {Placed(0, 100001, 0, 0)};
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

class OlderLayoutGame : public RoomDrawWorld
{
protected:
    bool StartOlder()
    {
        m_runner = new RunnerHarness(m_code.Record());
        if (!m_runner->Start(OlderBlockGame()))
        {
            ADD_FAILURE() << m_runner->debug.text;
            return false;
        }
        Graphics_SetDeviceSize(640, 480);
        return true;
    }
};

TEST_F(OlderLayoutGame, ADrawEventDrawsABlockInThreeDModeWhereComputed)
{
    const int32_t colour = Draw_Color;
    g_traceBodies[0] = [](CInstance* self, CInstance*)
    {
        Draw_Color = int32_t(0xFFFFFFFFu);
        Gate(self, "d3d_start");
        Gate(self, "d3d_set_projection_ortho", {Real(0), Real(0), Real(320), Real(240), Real(0)});
        Gate(self, "d3d_draw_block",
             {Real(100), Real(60), Real(-10), Real(150), Real(110), Real(10), Real(-1), Real(1), Real(1)});
        Gate(self, "d3d_end");
    };
    ASSERT_TRUE(StartOlder());
    ASSERT_EQ(Frames(1), 1);
    Draw_Color = colour;
    // Room (100, 60)-(150, 110) drawn in the draw colour (bit 0 of red cleared) over blue.
    EXPECT_EQ(RoomPixel(101, 61), 0xFFFFFFFEu);
    EXPECT_EQ(RoomPixel(148, 108), 0xFFFFFFFEu);
    EXPECT_EQ(RoomPixel(98, 80), kBlue);
    EXPECT_EQ(RoomPixel(125, 112), kBlue);
}
} // namespace
