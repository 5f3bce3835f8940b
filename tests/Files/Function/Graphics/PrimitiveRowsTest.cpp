// The shape, path and user-primitive rows, and the drawing-state rows, by pixel on a packed
// game's window: outline flags, circle precision, health bars, corner colours, the draw alpha on
// explicit colours, primitives that draw nothing, the illegal texture, paths, blend modes, the
// colour write mask, the alpha test, clearing and the automatic room drawing.
#include "DrawWorld.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "support/ScopedOverride.h"

namespace
{
const char* const kPlainGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr", "frames": ["white.png"]}],
  "objects": [{"name": "o", "sprite": "spr"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "layers": [{"name": "L", "type": "none"}]}]
})";

class PrimitiveRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        StartShown(kPlainGame);
    }
    void TearDown() override
    {
        GR_D3D_Set_Blend(0);
        GR_D3D_Set_Colour_Write_Enable(true, true, true, true);
        GR_D3D_Set_Alpha_Test_Enable(false);
        DrawWorld::TearDown();
    }
};

uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

} // namespace

TEST_F(PrimitiveRows, ShapesByRow)
{
    struct Probe
    {
        int32_t x, y;
        uint32_t expected;
    };
    struct Case
    {
        const char* what;
        const char* row;
        Args args;
        std::vector<Probe> probes;
    };
    const double red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
    const Case cases[] = {
        // Outline 0.4: a real above 0 for the triangle, a bool (above 0.5) for the circle.
        {"triangle outline 0.4",
         "draw_triangle",
         Reals({20, 20, 100, 20, 20, 100, 0.4}),
         {{20, 50, kWhite}, {40, 40, kBlack}}},
        {"circle outline 0.4", "draw_circle", Reals({60, 60, 20, 0.4}), {{60, 60, kWhite}}},
        {"circle outline 1", "draw_circle", Reals({60, 60, 20, 1}), {{60, 60, kBlack}}},
        {"roundrect_ext outline 0.4",
         "draw_roundrect_ext",
         Reals({20, 20, 100, 100, 10, 10, 0.4}),
         {{60, 60, kBlack}}},
        {"roundrect outline 0.4", "draw_roundrect", Reals({20, 20, 100, 100, 0.4}), {{60, 60, kWhite}}},
        {"rectangle", "draw_rectangle", Reals({20, 20, 30, 30, 0}), {{20, 20, kWhite}, {30, 30, kWhite}}},
        {"line colour", "draw_line_colour", Reals({10, 10, 100, 10, red, red}), {{50, 10, kRed}}},
        {"line width colour",
         "draw_line_width_color",
         Reals({10, 20, 100, 20, 6, green, green}),
         {{50, 22, kGreen}, {50, 24, kBlack}}},
        {"point colour", "draw_point_colour", Reals({7, 7, blue}), {{7, 7, kBlue}}},
        {"triangle colour",
         "draw_triangle_colour",
         Reals({20, 20, 100, 20, 20, 100, red, red, red, 0}),
         {{30, 30, kRed}}},
        {"circle colour outline",
         "draw_circle_colour",
         Reals({60, 60, 20, red, blue, 1}),
         {{60, 60, kBlack}}},
        {"ellipse colour",
         "draw_ellipse_color",
         Reals({20, 40, 100, 80, green, green, 0}),
         {{60, 60, kGreen}}},
        {"roundrect colour",
         "draw_roundrect_colour",
         Reals({20, 20, 100, 100, green, green, 0}),
         {{60, 60, kGreen}, {20, 20, kBlack}}},
        {"roundrect colour ext",
         "draw_roundrect_colour_ext",
         Reals({20, 20, 100, 100, 5, 5, red, red, 0}),
         {{60, 60, kRed}}},
        {"healthbar 150 in max colour",
         "draw_healthbar",
         Reals({20, 20, 120, 30, 150, 0, red, blue, 0, 0, 0}),
         {{21, 25, kBlue}, {119, 25, kBlue}}},
        // 25: halfway between the min colour and the middle (0x800080): 0x4000C0.
        {"healthbar 25",
         "draw_healthbar",
         Reals({20, 20, 120, 30, 25, 0, red, blue, 0, 0, 0}),
         {{30, 25, 0xFF4000C0u}, {50, 25, kBlack}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShowRoom();
        EXPECT_EQ(CallRow(c.row, c.args).error, "");
        for (const Probe& p : c.probes)
            EXPECT_EQ(BlockPixel(p.x, p.y), p.expected) << p.x << ", " << p.y;
    }
}

// A coloured outline is drawn in the edge colour alone.
TEST_F(PrimitiveRows, ColouredOutlinesTakeTheEdgeColour)
{
    Do("draw_circle_colour", Reals({60, 60, 20, 0x0000FF, 0xFF0000, 1}));
    Do("draw_ellipse_colour", Reals({20, 120, 100, 160, 0x0000FF, 0xFF0000, 1}));
    Graphics::Flush();
    for (const auto& [x, y] : {std::pair{158, 116}, std::pair{198, 276}})
    {
        std::set<uint32_t> seen;
        for (const uint32_t pixel : GLContext_Read(x, y, 6, 8))
            seen.insert(pixel);
        EXPECT_EQ(seen, (std::set<uint32_t>{kBlack, kBlue})) << x;
    }
}

TEST_F(PrimitiveRows, CirclePrecisionIsStoredInStepsOfFour)
{
    for (const auto& [asked, stored] :
         {std::pair{30, 28}, std::pair{2, 4}, std::pair{100, 64}, std::pair{24, 24}})
    {
        Do("draw_set_circle_precision", {Real(asked)});
        EXPECT_EQ(Num("draw_get_circle_precision"), stored) << asked;
    }
}

// Corners come from the smaller and larger coordinates, so colour1 stays at the top-left; the
// explicit colours take the draw alpha.
TEST_F(PrimitiveRows, CornerColoursAndTheDrawAlpha)
{
    Do("draw_rectangle_colour", Reals({120, 120, 20, 20, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0}));
    const uint32_t topLeft = Pixel(21, 21), bottomRight = Pixel(119, 119);
    EXPECT_GE(Channel(topLeft, 0), 0xF0u);
    EXPECT_LE(Channel(topLeft, 8), 0x10u);
    EXPECT_GE(Channel(bottomRight, 16), 0xF0u);
    EXPECT_LE(Channel(bottomRight, 0), 0x10u);

    ShowRoom();
    Do("draw_set_alpha", {Real(0.5)});
    Do("draw_rectangle_color", Reals({20, 20, 40, 40, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0}));
    Do("draw_point_color", Reals({60, 60, 0x0000FF}));
    EXPECT_NEAR(double(Channel(Pixel(30, 30), 0)), 127.5, 1.0);
    EXPECT_NEAR(double(Channel(BlockPixel(60, 60), 0)), 127.5, 1.0);
}

TEST_F(PrimitiveRows, UserPrimitives)
{
    // A triangle list of three vertices draws; a one-vertex line strip and a two-vertex triangle
    // list draw nothing.
    Do("draw_primitive_begin", {Real(4)});
    Do("draw_vertex_colour", Reals({20, 20, 0x00FF00, 1}));
    Do("draw_vertex_colour", Reals({100, 20, 0x00FF00, 1}));
    Do("draw_vertex_colour", Reals({20, 100, 0x00FF00, 1}));
    Do("draw_primitive_end");
    EXPECT_EQ(Pixel(30, 30), kGreen);

    ShowRoom();
    Do("draw_primitive_begin", {Real(3)});
    Do("draw_vertex", Reals({20, 20}));
    Do("draw_primitive_end");
    Do("draw_primitive_begin", {Real(4)});
    Do("draw_vertex", Reals({20, 20}));
    Do("draw_vertex", Reals({100, 20}));
    Do("draw_primitive_end");
    EXPECT_EQ(Pixel(20, 20), kBlack);
    EXPECT_EQ(Pixel(30, 21), kBlack);

    // An illegal texture raises after the kind is stored and the list emptied.
    Do("draw_primitive_begin", {Real(2)});
    Do("draw_vertex", Reals({1, 1}));
    EXPECT_EQ(ErrorOfRow("draw_primitive_begin_texture", Reals({5, 20000})), "Illegal texture supplied.");
    EXPECT_EQ(g_PrimType, 5);
    EXPECT_EQ(g_NumPrims, 0);
    Do("draw_primitive_begin_texture", Reals({6, -1}));
    EXPECT_EQ(g_PrimType, 6);
}

// An open straight path from (20, 40) to (120, 40): 100 pixels give 25 vertices, at fractions
// 0 to 24/25 (x 20 to 116). Absolute draws it where it is; otherwise it starts at the given point.
// A path shorter than 2 pixels rounds to no vertex.
TEST_F(PrimitiveRows, Paths)
{
    EXPECT_EQ(ErrorOfRow("draw_path", Reals({0, 10, 20, 1})), "Trying to drawn non-existing path.");
    const int32_t line = Path_Add();
    Path_Data(line)->SetClosed(false);
    Path_Data(line)->AddPoint(20, 40.5f, 100);
    Path_Data(line)->AddPoint(120, 40.5f, 100);
    const int32_t stub = Path_Add();
    Path_Data(stub)->SetClosed(false);
    Path_Data(stub)->AddPoint(20, 60.5f, 100);
    Path_Data(stub)->AddPoint(21, 60.5f, 100);
    Path_Delete(Path_Add());
    EXPECT_EQ(ErrorOfRow("draw_path", Reals({2, 10, 20, 1})), "Trying to drawn non-existing path.");

    Do("draw_path", Reals({double(line), 10, 20, 1}));
    EXPECT_EQ(BlockPixel(60, 40), kWhite) << "absolute: its own place";
    EXPECT_EQ(BlockPixel(114, 40), kWhite);
    EXPECT_EQ(BlockPixel(119, 40), kBlack) << "the last vertex stands at 24/25";
    ShowRoom();
    Do("draw_path", Reals({double(line), 30, 100.5, 0}));
    EXPECT_EQ(BlockPixel(60, 40), kBlack);
    EXPECT_EQ(BlockPixel(31, 100), kWhite) << "relative: starts at the point given";
    EXPECT_EQ(BlockPixel(120, 100), kWhite);
    EXPECT_EQ(BlockPixel(29, 100), kBlack);
    ShowRoom();
    Do("draw_path", Reals({double(stub), 0, 0, 1}));
    for (int32_t x = 18; x <= 22; ++x)
        EXPECT_EQ(BlockPixel(x, 60), kBlack) << "k = 0: nothing at " << x;
    Path_Init();
}

// Over a grey 0x80 background a 0x40 grey rectangle blends by mode: normal, additive, maximum
// (source + destination × (1 - source)), subtractive (destination × (1 - source)).
TEST_F(PrimitiveRows, BlendModesWriteMaskAndAlphaTest)
{
    struct Case
    {
        const char* row;
        Args args;
        double expected;
    };
    const Case cases[] = {
        {"draw_set_blend_mode", Reals({0}), 0x40},
        {"draw_set_blend_mode", Reals({1}), 0xC0},
        {"draw_set_blend_mode", Reals({2}), 64 + 128 * 191 / 255.0},
        {"draw_set_blend_mode", Reals({3}), 128 * 191 / 255.0},
        {"draw_set_blend_mode_ext", Reals({1, 2}), 0x80}, // zero, one: the destination stays
        {"draw_set_blend_mode_ext", Reals({2, 2}), 0xC0}, // one, one
    };
    for (const Case& c : cases)
    {
        ShowRoom();
        GR_Draw_Clear(0xFF808080u);
        Do(c.row, c.args);
        Do("draw_set_colour", {Real(0x404040)});
        Do("draw_rectangle", Reals({10, 10, 20, 20, 0}));
        EXPECT_NEAR(double(Channel(Pixel(15, 15), 8)), c.expected, 1.5) << c.row << " " << c.args[0].v.val;
        Do("draw_set_blend_mode", {Real(0)});
    }

    // Only red (and alpha) written.
    ShowRoom();
    GR_Draw_Clear(0xFF808080u);
    Do("draw_set_colour_write_enable", Reals({1, 0, 0, 1}));
    Do("draw_rectangle", Reals({10, 10, 20, 20, 0}));
    EXPECT_EQ(Pixel(15, 15), 0xFF8080FFu);
    Do("draw_set_color_write_enable", Reals({1, 1, 1, 1}));

    // Alpha test against 128: alpha 0.4 (102) is dropped, 0.6 (153) drawn.
    ShowRoom();
    Do("draw_set_alpha_test", {Real(1)});
    Do("draw_set_alpha_test_ref_value", {Real(128)});
    EXPECT_EQ(Num("draw_get_alpha_test"), 1);
    EXPECT_EQ(Num("draw_get_alpha_test_ref_value"), 128);
    Do("draw_set_alpha", {Real(0.4)});
    Do("draw_rectangle", Reals({10, 10, 20, 20, 0}));
    Do("draw_set_alpha", {Real(0.6)});
    Do("draw_rectangle", Reals({30, 10, 40, 20, 0}));
    EXPECT_EQ(Pixel(15, 15), kBlack);
    EXPECT_NE(Pixel(35, 15), kBlack);
    Do("draw_set_alpha_test", {Real(0)});
    EXPECT_EQ(Num("draw_get_alpha_test"), 0);
}

TEST_F(PrimitiveRows, ClearingAndTheAutomaticRoomDrawing)
{
    Do("draw_clear", {Real(0x0000FF)});
    EXPECT_EQ(Pixel(100, 100), kRed);
    Do("draw_clear_alpha", Reals({0x00FF00, 0}));
    EXPECT_EQ(Pixel(100, 100), 0x0000FF00u);
    Do("draw_clear_alpha", Reals({0xFF0000, 0.5}));
    EXPECT_EQ(Pixel(100, 100), 0x7FFF0000u);

    // Without automatic drawing the next step leaves the window as it is; with it the room is
    // drawn over it (its colour is black).
    ScopedOverride<bool> automatic(Draw_Automatic);
    Do("draw_clear", {Real(0xFF0000)});
    Graphics::Flush();
    Do("draw_enable_drawevent", {Real(0)});
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(RoomPixel(100, 100), kBlue);
    Do("draw_enable_drawevent", {Real(1)});
    ASSERT_EQ(Frames(1), 1);
    EXPECT_NE(RoomPixel(100, 100), kBlue);
}
