// A room without layers draws in the legacy order: background slots, then instances, particle
// systems and tiles from the greatest depth (at equal depths instances first, the later in the
// active list first, then tiles), then the foreground slots.
#include "RoomDrawWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"

namespace
{
const char* const kLegacyGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_red", "frames": ["red.png"]}, {"name": "spr_green", "frames": ["green.png"]}],
  "tilesets": [{"name": "bg_grey", "tiles": false, "image": "grey.png"},
               {"name": "bg_yellow", "tiles": false, "image": "yellow.png"},
               {"name": "bg_sheet", "tiles": false, "image": "sheet.png"}],
  "objects": [{"name": "oRed", "sprite": "spr_red"}, {"name": "oGreen", "sprite": "spr_green"},
              {"name": "oDeep", "sprite": "spr_green", "depth": 10}],
  "rooms": [{
    "name": "rm", "width": 320, "height": 240, "colour": 0,
    "backgrounds": [{"visible": true, "index": 0},
                    {"visible": true, "foreground": true, "index": 1, "x": 100, "y": 100,
                     "htiled": false, "vtiled": false}],
    "instances": [{"object": "oRed", "x": 40, "y": 40}, {"object": "oGreen", "x": 40, "y": 40},
                  {"object": "oDeep", "x": 90, "y": 90}],
    "tiles": [{"background": 2, "x": 48, "y": 48, "left": 8, "top": 0, "width": 8, "height": 8, "depth": 0},
              {"background": 2, "x": 90, "y": 90, "left": 8, "top": 0, "width": 8, "height": 8,
               "depth": 20}]
  }]
})";
} // namespace

TEST_F(RoomDrawWorld, ALegacyRoomDrawsInDepthOrder)
{
    Art("grey.png", Picture(16, 16, [](uint32_t, uint32_t) { return kGrey; }));
    Art("yellow.png", Picture(8, 8, [](uint32_t, uint32_t) { return kYellow; }));
    Art("red.png", Picture(16, 16, [](uint32_t, uint32_t) { return kRed; }));
    Art("green.png", Picture(16, 16, [](uint32_t, uint32_t) { return kGreen; }));
    Art("sheet.png", Picture(16, 8, [](uint32_t x, uint32_t) { return x < 8 ? kMagenta : kBlue; }));
    ASSERT_TRUE(Start(kLegacyGame));
    // A newer-layout file gives every room layers (its legacy slots and tiles become layer
    // elements); without them the room keeps its slots and tiles and draws in the legacy order.
    CLayerManager::CleanRoomLayers(Run_Room);
    ASSERT_EQ(Run_Room->m_Layers.m_Count, 0);
    ASSERT_EQ(Frames(2), 2);

    // The background slot tiles the room.
    EXPECT_EQ(RoomPixel(2, 2), kGrey);
    EXPECT_EQ(RoomPixel(300, 220), kGrey);
    // Two instances at depth 0 in one place: the later one is drawn first, so the earlier shows.
    EXPECT_EQ(RoomPixel(42, 42), kRed);
    // The tile at depth 0 comes after the instances of its depth.
    EXPECT_EQ(RoomPixel(50, 50), kBlue);
    // The tile at depth 20 comes before the instance at depth 10.
    EXPECT_EQ(RoomPixel(92, 92), kGreen);
    // The foreground slot, untiled at (100, 100), is over everything.
    EXPECT_EQ(RoomPixel(102, 102), kYellow);
    EXPECT_EQ(RoomPixel(112, 102), kGrey);
}
