// The capture rows on the EGL context: screen_save_part moving a negative corner to 0 and cutting
// to the window, screen_save taking only the letterboxed surface's rectangle, both opaque and in
// the save area only; draw_getpixel(_ext) in a Draw event through a view with a port offset, and
// 0 outside the target.
#include <filesystem>

#include "DrawWorld.h"
#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Variable/Variable_GameState.h"
#include "support/ScopedOverride.h"

namespace
{
const char* const kCaptureGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0}]
})";

// The PNG the save area holds under `name`; an empty image when there is none.
PackImage Saved(const RunnerHarness& runner, const std::string& name)
{
    PackImage image;
    std::string error;
    if (!std::filesystem::exists(runner.save / name)) return image;
    EXPECT_TRUE(Pack_ReadPng(runner.save / name, image, error)) << error;
    return image;
}

class CaptureRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        StartShown(kCaptureGame);
    }

    // The window cleared to transparent black with an opaque red band over columns 0-19 and a green
    // one over columns 20-39, rows 0-39.
    void DrawBands()
    {
        ShowRoom();
        Graphics::Clear(0, 1, 0, 3);
        Do("draw_set_colour", Reals({0x0000FF}));
        Do("draw_rectangle", Reals({0, 0, 9.5, 19.5, 0}));
        Do("draw_set_colour", Reals({0x00FF00}));
        Do("draw_rectangle", Reals({10, 0, 19.5, 19.5, 0}));
        Graphics::Flush();
    }
};
} // namespace

TEST_F(CaptureRows, ScreenSavePartMovesANegativeCornerToZeroAndCutsToTheWindow)
{
    DrawBands();
    ASSERT_EQ(GLContext_Pixel(5, 5), kRed);
    ASSERT_EQ(GLContext_Pixel(45, 5), kClear);
    Do("screen_save_part", {Str("part.png"), Real(-10), Real(0), Real(100), Real(40)});
    const PackImage part = Saved(*m_runner, "part.png");
    ASSERT_EQ(part.width, 90u);
    ASSERT_EQ(part.height, 40u);
    EXPECT_EQ(part.pixels[0], kRed);
    EXPECT_EQ(part.pixels[19], kRed);
    EXPECT_EQ(part.pixels[20], kGreen);
    EXPECT_EQ(part.pixels[39 * 90 + 39], kGreen);
    // Transparent black on the window is written opaque.
    EXPECT_EQ(part.pixels[39 * 90 + 89], kBlack);

    // Cut at the window's right and bottom edges; a negative y shortens the height.
    Do("screen_save_part", {Str("edge.png"), Real(600), Real(-5), Real(100), Real(20)});
    const PackImage edge = Saved(*m_runner, "edge.png");
    EXPECT_EQ(edge.width, 40u);
    EXPECT_EQ(edge.height, 15u);
    Do("screen_save_part", {Str("bottom.png"), Real(0), Real(470), Real(10), Real(100)});
    EXPECT_EQ(Saved(*m_runner, "bottom.png").height, 10u);
    // Nothing left: no file.
    for (const auto& args : {Reals({-100, 0, 100, 10}), Reals({640, 0, 10, 10}), Reals({0, 0, 0, 10})})
    {
        Args call = {Str("none.png")};
        call.insert(call.end(), args.begin(), args.end());
        Do("screen_save_part", call);
        EXPECT_FALSE(std::filesystem::exists(m_runner->save / "none.png"));
    }
}

TEST_F(CaptureRows, ScreenSaveTakesTheLetterboxedSurfacesRectangleOpaque)
{
    // A 2:1 application surface kept in proportion in the 640 × 480 window: rows 80-399.
    ScopedOverride<bool> keep(g_KeepAspectRatio, true), appSurface(g_bUsingAppSurface, true);
    ScopedOverride<int32_t> width(g_ApplicationWidth, 320), height(g_ApplicationHeight, 160);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(left, top, right, bottom);
    ASSERT_EQ(std::vector<int32_t>({left, top, right, bottom}), std::vector<int32_t>({0, 80, 640, 400}));
    ShowRoom();
    Graphics::Clear(0, 1, 0, 3);
    Do("draw_set_colour", Reals({0xFF0000}));
    Do("draw_rectangle", Reals({0, 40, 320, 199.5, 0})); // window rows 80-399
    Do("draw_set_colour", Reals({0x0000FF}));
    Do("draw_rectangle", Reals({0, 100, 4.5, 100.5, 0})); // window rows 200-201, columns 0-9
    Graphics::Flush();
    Do("screen_save", {Str("shot.png")});
    const PackImage shot = Saved(*m_runner, "shot.png");
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 320u);
    EXPECT_EQ(shot.pixels[0], kBlue);
    EXPECT_EQ(shot.pixels[319 * 640 + 639], kBlue);
    EXPECT_EQ(shot.pixels[120 * 640 + 5], kRed);
    EXPECT_EQ(shot.pixels[120 * 640 + 15], kBlue);

    // Names that leave the save area write nothing.
    Do("screen_save", {Str("../x.png")});
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "../x.png"));
}

TEST_F(CaptureRows, PixelHelpersWorkInPlace)
{
    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetImageALPHA(pixels, 2, 1);
    ImageBGRAtoRGBA(pixels, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8), std::vector<uint8_t>({3, 2, 1, 255, 7, 6, 5, 255}));
}

namespace
{
// View 0 shows room (0, 0)-(160, 120) at port (40, 20), unscaled: view 1's port covers the whole
// application surface, so the ports are not scaled. While view 0 is drawn, the Draw event
// (compiled row 0) draws a white block at room (10, 10)-(20, 20) and reads pixels back.
const char* const kViewGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "code": ["draw"],
  "objects": [{"name": "oProbe", "events": [{"type": "draw", "subtype": 0, "code": "draw"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0, "enableViews": true,
             "views": [{"visible": true, "x": 0, "y": 0, "width": 160, "height": 120,
                        "portX": 40, "portY": 20, "portWidth": 160, "portHeight": 120},
                       {"visible": true, "x": 0, "y": 0, "width": 320, "height": 240,
                        "portX": 0, "portY": 0, "portWidth": 320, "portHeight": 240}],
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "id": 100001}],
             "layers": [{"name": "I", "type": "instances", "instances": [100001]}]}]
})";
} // namespace

TEST_F(DrawWorld, DrawGetPixelReadsTheTargetThroughTheViewBeingDrawn)
{
    std::vector<double> read;
    g_traceBodies[0] = [&](CInstance* self, CInstance*)
    {
        if (!read.empty() || Current_View != 0) return;
        Gate(self, "draw_set_colour", Reals({0xFFFFFF}));
        Gate(self, "draw_rectangle", Reals({10, 10, 20, 20, 0}));
        for (const auto& [x, y] :
             {std::pair{15, 15}, std::pair{100, 100}, std::pair{-100, -100}, std::pair{5000, 15}})
        {
            read.push_back(Gate(self, "draw_getpixel", Reals({double(x), double(y)})).val);
            read.push_back(Gate(self, "draw_getpixel_ext", Reals({double(x), double(y)})).val);
        }
    };
    ASSERT_TRUE(Start(kViewGame));
    ASSERT_EQ(Frames(2), 2);
    g_traceBodies[0] = nullptr;
    // White, then the room's black (opaque), then outside the target twice.
    EXPECT_EQ(read, (std::vector<double>{16777215, 4294967295.0, 0, 4278190080.0, 0, 0, 0, 0}));
}
