// A room of every kind of layer drawn on the EGL context by the real frame loop: a tiled
// background with an offset, a tile map on a bordered tileset (mirrored, flipped, rotated and
// empty cells), an asset layer (a rotated sprite) and one offset by 50 (a tile), and instance
// layers at 100 and -100 (a mirrored instance half outside the view, a deactivated one); each
// item's pixels, then the whole picture against a committed reference image. The same room again
// through a zoomed port, a second view and a view drawing into a surface; and a layer's shader.
#include "LayersRoom.h"

#include "Files/Base/Assets.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "support/ReferenceImage.h"
#include "support/RowCall.h"

TEST_F(RoomDrawWorld, EveryKindOfLayerDrawsItsPixels)
{
    WriteLayersArt(m_art);
    ASSERT_TRUE(Start(kLayersGame));
    const RowCalled asleep = CallRow("instance_deactivate_object", {Real(kAsleep)});
    ASSERT_EQ(asleep.error, "");
    ASSERT_EQ(Frames(2), 2);
    for (const LayerProbe& probe : kLayerProbes)
        EXPECT_EQ(RoomPixel(probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;

    // The tile map at (160, 16), 8 × 8 cells: the white quarter shows where each cell's bits put
    // it, the border never shows, an empty cell shows the background.
    struct Cell
    {
        int32_t column, row;
        int32_t whiteX, whiteY; // the quarter's corner inside the cell
    };
    for (const Cell& cell : {Cell{0, 0, 0, 0}, Cell{1, 0, 4, 0}, Cell{2, 0, 0, 4}, Cell{3, 0, 4, 0},
                             Cell{1, 1, 4, 4}, Cell{3, 1, 0, 0}})
    {
        const int32_t x = 160 + 8 * cell.column, y = 16 + 8 * cell.row;
        for (int32_t qy = 0; qy < 2; ++qy)
            for (int32_t qx = 0; qx < 2; ++qx)
            {
                const bool white = qx * 4 == cell.whiteX && qy * 4 == cell.whiteY;
                EXPECT_EQ(RoomPixel(x + 4 * qx + 2, y + 4 * qy + 2), white ? kWhite : kRed)
                    << "cell " << cell.column << "," << cell.row << " quarter " << qx << "," << qy;
            }
        EXPECT_EQ(RoomPixel(x, y), RoomPixel(x + 1, y + 1)) << "border at " << cell.column << "," << cell.row;
    }
    EXPECT_EQ(RoomPixel(162, 26), RoomPixel(162 - 16, 26)); // cell (0, 1) is empty: background
    EXPECT_NE(RoomPixel(162, 26), kRed);

    // The arrow ends at its origin; the deactivated instance draws nothing.
    EXPECT_NE(RoomPixel(42, 162), kYellow);
    EXPECT_NE(RoomPixel(250, 200), kGreen);

    ExpectMatchesReference("tests/fixtures/room_draw/layers.png", HalfWindow());
}

namespace
{
// The layers room seen through three views, with an object whose Draw GUI event is row 0. View 0
// zooms (96, 84, 80, 60) into the port (0, 0, 160, 120); view 1 shows the whole room in the port
// (160, 0, 160, 120); view 2 shows (150, 0, 160, 60) into a surface the test gives it (its port,
// the bottom half, only counts towards the drawing size).
std::string ViewsGame()
{
    std::string game = Replaced(kLayersGame, R"("tilesets")", R"("code": ["gui"], "tilesets")");
    game = Replaced(game, R"({"name": "oGreen", "sprite": "spr_green"}])",
                    R"({"name": "oGreen", "sprite": "spr_green"},
                      {"name": "oPainter", "events": [{"type": "draw", "subtype": 64, "code": "gui"}]}])");
    game = Replaced(game, R"({"object": "oGreen", "x": 250, "y": 200, "id": 100004})",
                    R"({"object": "oGreen", "x": 250, "y": 200, "id": 100004},
                      {"object": "oPainter", "x": 0, "y": 0, "id": 100005})");
    game = Replaced(game, R"("instances": [100002])", R"("instances": [100002, 100005])");
    return Replaced(game, R"("colour": 0,)", R"("colour": 0, "enableViews": true, "clearViewBackground": true,
    "views": [
      {"visible": true, "x": 96, "y": 84, "width": 80, "height": 60, "portWidth": 160, "portHeight": 120},
      {"visible": true, "width": 320, "height": 240, "portX": 160, "portWidth": 160, "portHeight": 120},
      {"visible": true, "x": 150, "width": 160, "height": 60, "portY": 120, "portWidth": 320, "portHeight": 120}
    ],)");
}
} // namespace

// The Draw GUI event draws view 2's surface doubled over the bottom half of the GUI (320 × 240,
// the application surface's size, on the 640 × 480 window).
TEST_F(RoomDrawWorld, ViewsZoomSplitAndDrawIntoASurface)
{
    WriteLayersArt(m_art);
    ASSERT_TRUE(Start(ViewsGame()));
    const int32_t surface = GR_Surface_Create(160, 60, -1);
    ASSERT_GE(surface, 0);
    ASSERT_EQ(CallRow("view_set_surface_id", {Real(2), Real(surface)}).error, "");
    g_traceBodies[0] = [surface](CInstance*, CInstance*)
    { GR_Surface_DrawStretched(surface, 0, 120, 320, 120, 0xFFFFFF, 1); };
    ASSERT_EQ(CallRow("instance_deactivate_object", {Real(kAsleep)}).error, "");
    ASSERT_EQ(Frames(2), 2);

    // View 0, four window pixels a room pixel: the overlap of the boxes.
    EXPECT_EQ(GLContext_Pixel(56, 104), kGreen); // room (110, 110)
    EXPECT_EQ(GLContext_Pixel(16, 24), kRed);    // room (100, 90)
    // View 1, one window pixel a room pixel.
    EXPECT_EQ(GLContext_Pixel(448, 128), kGreen); // room (128, 128)
    EXPECT_EQ(GLContext_Pixel(410, 90), kRed);    // room (90, 90)
    // View 2 through its surface, two window pixels a room pixel from (0, 240): the offset tile.
    EXPECT_EQ(GLContext_Pixel(416, 416), kCyan); // room (254, 44)
    EXPECT_EQ(GLContext_Pixel(204, 416), kGrey); // room (201, 44)

    ExpectMatchesReference("tests/fixtures/room_draw/views.png", HalfWindow());
    GR_Surface_Free(surface, true);
}

namespace
{
const char* const kGameVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
void main()
{
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
}
)";

// Swaps red and blue.
const char* const kSwapFragment = R"(#version 120
uniform sampler2D vt_BaseTexture;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(vt_BaseTexture, v_uv).bgra; }
)";
} // namespace

// A layer's shader draws that layer's elements and no other layer's: the red box (layer "Back")
// turns blue, the green box above it (layer "Front") and the background below stay.
TEST_F(RoomDrawWorld, ALayersShaderDrawsOnlyThatLayer)
{
    WriteLayersArt(m_art);
    m_art.WriteFile("swap.vsh", kGameVertex);
    m_art.WriteFile("swap.fsh", kSwapFragment);
    ASSERT_TRUE(Start(Replaced(kLayersGame, R"("tilesets")", R"("shaders": [{"name": "sh_swap",
      "attributes": ["in_Position", "in_Colour", "in_TextureCoord"], "vertex": "swap.vsh", "fragment": "swap.fsh"}],
      "tilesets")")));
    eAssetType type = eAssetType_Unknown;
    const int32_t shader = Asset_FindIndex("sh_swap", &type);
    ASSERT_EQ(type, eAssetType_Shader);
    ASSERT_EQ(CallRow("layer_shader", {Str("Back"), Real(shader)}).error, "");
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(90, 90), kBlue);
    EXPECT_EQ(RoomPixel(110, 110), kGreen);
    EXPECT_EQ(RoomPixel(4, 60), kGrey);
    EXPECT_EQ(RoomPixel(12, 60), kCyan);
    // Reset, the layer draws as before.
    ASSERT_EQ(CallRow("layer_shader", {Str("Back"), Real(-1)}).error, "");
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(90, 90), kRed);
}
