// The surface rows on the EGL context: the answers and messages of the edge cases, the target
// stack through the rows, the application surface's queued resize, pixels read back, every
// drawing form at probe pixels, saved PNG files decoded, copies that replace the destination's
// pixels, and the debugger's tags.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "DrawWorld.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Header.h"
#include "Files/Variable/Variable_GameState.h"
#include "Tools/Packer/Png.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
const char* const kNoSurface = "Trying to use non-existing surface.";

class SurfaceRows : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        g_GraphicsInitialised = true;
        dbg_csol = &m_console;
        g_currSurfID = 0;
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        ShowWindow();
    }
    void TearDown() override
    {
        while (StackSP > 0)
            QXKSC_surface_reset_target();
        GR_Surface_FreeAll();
        std::fill(std::begin(currenttargets), std::end(currenttargets), -1);
        g_ApplicationWidth = g_ApplicationHeight = -1;
        LoadSave::SetSaveFolder(nullptr);
    }

    static void ShowWindow()
    {
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
        Draw_Alpha = 255;
        Graphics::Clear(kClear, 1, 0, 3);
    }

    // A new surface through the row.
    static int32_t Make(int32_t width, int32_t height)
    {
        return int32_t(Num("surface_create", Reals({double(width), double(height)})));
    }

    // Writes `pixels` (0xAABBGGRR, top row first) over the whole surface.
    static void Fill(int32_t id, const std::vector<uint32_t>& pixels)
    {
        const RSurface* surface = GR_Surface_Get(id);
        ASSERT_NE(surface, nullptr);
        Graphics::Surface_SetRect(pixels.data(), GR_Texture_Get_Surface(surface->texture), 0, 0,
                                  surface->width, surface->height);
    }

    // A 16 × 16 surface: a red top-left quarter, the rest green.
    static int32_t Quartered()
    {
        const int32_t id = Make(16, 16);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                pixels.push_back(x < 8 && y < 8 ? kRed : kGreen);
        Fill(id, pixels);
        return id;
    }

    static uint32_t WindowPixel(int32_t x, int32_t y)
    {
        Graphics::Flush();
        return GLContext_Pixel(x, y);
    }

    // The PNG file `name` of the save area as pixels, or an empty image when there is none.
    PackImage Saved(const std::string& name) const
    {
        PackImage image{};
        std::ifstream file(m_save / name, std::ios::binary);
        if (!file) return image;
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        EXPECT_TRUE(
            Pack_DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, error))
            << error;
        return image;
    }

    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_consoleSaved{dbg_csol};
    ScopedOverride<bool> m_layout{g_isTarn, false};
    ScopedOverride<bool> m_depth{g_createsurfacedepthbuffers};
    ScopedOverride<int32_t> m_application{g_ApplicationSurface};
    TempFolder m_save;
};
} // namespace

// The edge cases as one table of rows in order: each row's answer (or message) on one surface.
TEST_F(SurfaceRows, AnswersAndMessages)
{
    const int32_t s = Make(16, 16);
    ASSERT_EQ(s, 0);
    const int32_t largest = Graphics::GetMaxTextureSize();
    struct Case
    {
        const char* row;
        Args args;
        double answer; // -999: no number (undefined)
        const char* error;
    };
    const double none = -999;
    const Case cases[] = {
        {"surface_create", Reals({0, 10}), none, "Can't create a surface with either a width or height of 0"},
        {"surface_create", Reals({10, 0}), none, "Can't create a surface with either a width or height of 0"},
        // Sides no texture can have make nothing.
        {"surface_create", Reals({-5, 10}), -1, ""},
        {"surface_create", Reals({10, double(largest) + 1}), -1, ""},
        {"surface_create_ext", Reals({10, 10, 0}), none, "surface_create_ext() not supported"},
        {"surface_resize", Reals({double(s), 8193, 10}), none, "Invalid surface dimensions"},
        {"surface_resize", Reals({double(s), 10, 0}), none, "Invalid surface dimensions"},
        {"surface_resize", Reals({99, 10, 10}), none, "Surface does not exist"},
        // Invalid dimensions are checked before the surface.
        {"surface_resize", Reals({99, 0, 10}), none, "Invalid surface dimensions"},
        {"surface_resize", Reals({double(s), 8192, 1}), 1, ""},
        {"surface_resize", Reals({double(s), 1, 8192}), 1, ""},
        {"surface_resize", Reals({double(s), 16, 16}), 1, ""},
        {"surface_free", Reals({-1}), none, ""},
        {"surface_free", Reals({99}), none, ""},
        {"surface_exists", Reals({double(s)}), 1, ""},
        {"surface_exists", Reals({99}), 0, ""},
        {"surface_get_width", Reals({99}), -1, ""},
        {"surface_get_height", Reals({99}), -1, ""},
        {"surface_get_texture", Reals({99}), -1, ""},
        {"surface_get_width", Reals({double(s)}), 16, ""},
        {"surface_get_height", Reals({double(s)}), 16, ""},
        {"surface_reset_target",
         {},
         none,
         "Unbalanced surface stack. you are trying to pop a surface that has not been set."},
        {"surface_set_target", Reals({99}), none, "Trying to set a surface target that does not exist."},
        {"surface_get_target", {}, -1, ""},
        {"surface_get_target_ext", Reals({4}), -1, ""},
        {"surface_get_depth_disable", {}, 0, ""},
        // Every row naming a surface without an answer of its own raises for an unknown id.
        {"draw_surface", Reals({99, 0, 0}), none, kNoSurface},
        {"draw_surface_ext", Reals({99, 0, 0, 1, 1, 0, 0xFFFFFF, 1}), none, kNoSurface},
        {"draw_surface_stretched", Reals({99, 0, 0, 4, 4}), none, kNoSurface},
        {"draw_surface_stretched_ext", Reals({99, 0, 0, 4, 4, 0xFFFFFF, 1}), none, kNoSurface},
        {"draw_surface_part", Reals({99, 0, 0, 4, 4, 0, 0}), none, kNoSurface},
        {"draw_surface_part_ext", Reals({99, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1}), none, kNoSurface},
        {"draw_surface_general", Reals({99, 0, 0, 4, 4, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1}), none, kNoSurface},
        {"draw_surface_tiled", Reals({99, 0, 0}), none, kNoSurface},
        {"draw_surface_tiled_ext", Reals({99, 0, 0, 1, 1, 0xFFFFFF, 1}), none, kNoSurface},
        {"surface_getpixel", Reals({99, 0, 0}), none, kNoSurface},
        {"surface_getpixel_ext", Reals({99, 0, 0}), none, kNoSurface},
        {"surface_copy", Reals({99, 0, 0, double(s)}), none, kNoSurface},
        {"surface_copy", Reals({double(s), 0, 0, 99}), none, kNoSurface},
        {"surface_copy_part", Reals({double(s), 0, 0, 99, 0, 0, 4, 4}), none, kNoSurface},
    };
    for (const Case& c : cases)
    {
        const RowCalled called = CallRow(c.row, c.args);
        EXPECT_EQ(called.error, c.error) << c.row;
        if (c.answer == none)
            EXPECT_EQ(called.value.v.kind, uint32_t(VALUE_UNDEFINED)) << c.row;
        else if (called.value.v.kind == VALUE_REAL)
            EXPECT_EQ(called.value.v.val, c.answer) << c.row;
        else
            ADD_FAILURE() << c.row << " gave kind " << called.value.v.kind;
    }
    // Nothing was made by the refused creates: the next surface takes the next id.
    EXPECT_EQ(Make(4, 4), s + 1);
    Args save{Real(99), Str("x.png")};
    EXPECT_EQ(CallRow("surface_save", save).error, kNoSurface);
    save.push_back(Real(0));
    save.push_back(Real(0));
    save.push_back(Real(4));
    save.push_back(Real(4));
    EXPECT_EQ(CallRow("surface_save_part", save).error, kNoSurface);

    // The texture is a pointer value holding the texture index.
    const RowCalled texture = CallRow("surface_get_texture", Reals({double(s)}));
    EXPECT_EQ(texture.value.v.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(texture.value.v.v64, GR_Surface_Get_Texture(s));

    // Disabling depth buffers stores the negation.
    Do("surface_depth_disable", {Bool(1)});
    EXPECT_FALSE(g_createsurfacedepthbuffers);
    EXPECT_EQ(Num("surface_get_depth_disable"), 1);
    Do("surface_depth_disable", {Bool(0)});
    EXPECT_TRUE(g_createsurfacedepthbuffers);
}

TEST_F(SurfaceRows, TheTargetStack)
{
    const int32_t s = Make(8, 8), t = Make(8, 8);
    // Free and resize are refused while the surface is a target; the surface stays.
    EXPECT_EQ(Num("surface_set_target", Reals({double(s)})), 1);
    EXPECT_EQ(Num("surface_get_target"), s);
    EXPECT_EQ(
        ErrorOfRow("surface_free", Reals({double(s)})),
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface stack.");
    EXPECT_EQ(ErrorOfRow("surface_resize", Reals({double(s), 4, 4})),
              "Surface in use via surface_set_target(). It can not be resized until it has been removed from "
              "the surface stack.");
    EXPECT_EQ(Num("surface_exists", Reals({double(s)})), 1);
    EXPECT_EQ(Num("surface_get_width", Reals({double(s)})), 8);

    // Slots 1-3 push nothing.
    const int32_t depth = StackSP;
    EXPECT_EQ(Num("surface_set_target_ext", Reals({1, double(t)})), 1);
    EXPECT_EQ(StackSP, depth);
    EXPECT_EQ(Num("surface_get_target_ext", Reals({1})), t);
    EXPECT_EQ(Num("surface_set_target_ext", Reals({7, double(t)})), 0);
    EXPECT_EQ(Num("surface_reset_target"), 1);
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(Num("surface_get_target"), -1);

    // 17 nested sets are held; the 18th raises and is not pushed.
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(Num("surface_set_target", Reals({double(i % 2 ? t : s)})), 1) << i;
    EXPECT_EQ(
        ErrorOfRow("surface_set_target", Reals({double(s)})),
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(StackSP, 17);
    while (StackSP > 0)
        ASSERT_EQ(Num("surface_reset_target"), 1);

    // Off the stack the surface frees.
    Do("surface_free", Reals({double(s)}));
    EXPECT_EQ(Num("surface_exists", Reals({double(s)})), 0);

    // The compiled-code entry sets target 0.
    EXPECT_TRUE(QXKSC_surface_set_target(t));
    EXPECT_EQ(QXKSC_surface_get_target(), t);
    EXPECT_TRUE(QXKSC_surface_reset_target());
}

// The application surface's resize is queued for the frame loop; it is never freed by the row.
TEST_F(SurfaceRows, TheApplicationSurface)
{
    const int32_t app = Make(32, 32);
    g_ApplicationSurface = app;
    ScopedOverride<int32_t> width{g_NewApplicationWidth, 0}, height{g_NewApplicationHeight, 0};
    ScopedOverride<bool> pending{g_NewApplicationSize, false};
    EXPECT_EQ(Num("surface_resize", Reals({double(app), 64, 48})), 1);
    EXPECT_TRUE(g_NewApplicationSize);
    EXPECT_EQ(g_NewApplicationWidth, 64);
    EXPECT_EQ(g_NewApplicationHeight, 48);
    EXPECT_EQ(GR_Surface_Get(app)->width, 32);
    Do("surface_free", Reals({double(app)}));
    EXPECT_TRUE(GR_Surface_Exists(app));
}

// On a device whose render buffers stop at 64 (below its texture and viewport limits), a side of
// 65 is past it: creation makes nothing and a resize leaves the surface, its texture and its
// pixels as they were, answering nothing; 64 is taken.
TEST_F(SurfaceRows, SizesPastTheDevicesRenderBuffersAreRefused)
{
    const ScopedOverride<int32_t> renderBuffers{g_MaxRenderbufferSize, 64};
    const int32_t s = Quartered();
    const int32_t texture = GR_Surface_Get_Texture(s);
    EXPECT_EQ(Num("surface_create", Reals({65, 8})), -1);
    EXPECT_EQ(Num("surface_create_special", Reals({8, 65, 0})), -1);
    for (const auto& [width, height] : {std::pair{65, 16}, std::pair{16, 65}})
    {
        const RowCalled resized =
            CallRow("surface_resize", Reals({double(s), double(width), double(height)}));
        EXPECT_EQ(resized.error, "");
        EXPECT_EQ(resized.value.v.kind, uint32_t(VALUE_UNDEFINED));
    }
    EXPECT_EQ(GR_Surface_Get_Texture(s), texture);
    EXPECT_EQ(Num("surface_get_width", Reals({double(s)})), 16);
    EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(s), 0, 0})), double(kRed));
    EXPECT_EQ(Num("surface_resize", Reals({double(s), 64, 64})), 1);
    EXPECT_EQ(Num("surface_get_width", Reals({double(s)})), 64);
    EXPECT_NE(
        m_console.text.find("surface_create: render target of 65 x 8 refused (the device takes 1 x 1 to 64 "
                            "x 64)\n"),
        std::string::npos)
        << m_console.text;
}

TEST_F(SurfaceRows, PixelsReadBack)
{
    const int32_t s = Make(4, 2);
    Fill(s, {kWhite, 0x80402010u, kRed, kGreen, kBlue, kBlue, kBlue, kBlue});
    struct Case
    {
        double x, y, pixel, pixelExt;
    };
    const Case cases[] = {
        {0, 0, 16777215, 4294967295.0},
        {1, 0, 0x402010, 0x80402010u},
        {2, 0, 0x0000FF, 0xFF0000FFu},
        {3, 1, 0xFF0000, 0xFFFF0000u},
        // Outside the surface nothing is read.
        {-1, 0, 0, 0},
        {4, 0, 0, 0},
        {0, 2, 0, 0},
        {0, -2147483648.0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Num("surface_getpixel", Reals({double(s), c.x, c.y})), c.pixel) << c.x << "," << c.y;
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(s), c.x, c.y})), c.pixelExt) << c.x << "," << c.y;
    }
}

// Each form reads its arguments in order: the surface drawn at probe pixels of the window.
TEST_F(SurfaceRows, DrawingFormsAtProbes)
{
    const double s = Quartered();
    const double white = 0xFFFFFF, blue = 0xFF0000;
    struct Probe
    {
        int32_t x, y;
        uint32_t expected;
    };
    struct Case
    {
        const char* row;
        Args args;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"draw_surface", Reals({s, 100, 100}), {{101, 101, kRed}, {115, 115, kGreen}, {116, 100, kClear}}},
        {"draw_surface_ext",
         Reals({s, 100, 100, 2, 2, 0, white, 1}),
         {{115, 115, kRed}, {131, 131, kGreen}, {132, 100, kClear}}},
        // 90 degrees anticlockwise: the surface stands above its origin.
        {"draw_surface_ext", Reals({s, 100, 100, 1, 1, 90, white, 1}), {{104, 96, kRed}, {104, 104, kClear}}},
        {"draw_surface_ext", Reals({s, 100, 100, 1, 1, 0, blue, 1}), {{110, 110, 0xFF000000u}}},
        {"draw_surface_stretched", Reals({s, 100, 100, 64, 8}), {{131, 103, kRed}, {132, 103, kGreen}}},
        {"draw_surface_stretched_ext", Reals({s, 100, 100, 64, 8, white, 0}), {{120, 103, kClear}}},
        {"draw_surface_stretched_ext",
         Reals({s, 100, 100, 64, 8, white, 1}),
         {{131, 103, kRed}, {132, 103, kGreen}}},
        {"draw_surface_part", Reals({s, 4, 4, 8, 8, 100, 100}), {{101, 101, kRed}, {105, 105, kGreen}}},
        {"draw_surface_part_ext",
         Reals({s, 4, 4, 8, 8, 100, 100, 2, 2, white, 1}),
         {{107, 107, kRed}, {109, 109, kGreen}, {116, 100, kClear}}},
        {"draw_surface_general",
         Reals({s, 0, 0, 8, 8, 100, 100, 1, 1, 0, blue, blue, blue, blue, 1}),
         {{103, 103, 0xFF000000u}}},
        {"draw_surface_general",
         Reals({s, 8, 8, 8, 8, 100, 100, 1, 1, 0, white, white, white, white, 1}),
         {{103, 103, kGreen}, {108, 108, kClear}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        ShowWindow();
        Do(c.row, c.args);
        for (const Probe& p : c.probes)
            EXPECT_EQ(WindowPixel(p.x, p.y), p.expected) << p.x << "," << p.y;
    }

    // The short forms take the draw alpha.
    ShowWindow();
    Draw_Alpha = 0;
    Do("draw_surface_stretched", Reals({s, 100, 100, 16, 16}));
    Do("draw_surface_part", Reals({s, 0, 0, 16, 16, 100, 100}));
    EXPECT_EQ(WindowPixel(101, 101), kClear);
    Draw_Alpha = 255;

    // Tiled forms draw only while a room runs, over the room from (0, 0) to its size.
    CRoom room;
    room.m_width = 64;
    room.m_height = 40;
    ScopedOverride<CRoom*> running{Run_Room, nullptr};
    ShowWindow();
    Do("draw_surface_tiled", Reals({s, 4, 0}));
    EXPECT_EQ(WindowPixel(5, 1), kClear);
    Run_Room = &room;
    Do("draw_surface_tiled", Reals({s, 4, 0}));
    EXPECT_EQ(WindowPixel(1, 1), kGreen);
    EXPECT_EQ(WindowPixel(5, 1), kRed);
    EXPECT_EQ(WindowPixel(13, 1), kGreen);
    EXPECT_EQ(WindowPixel(32 + 5, 16 + 1), kRed);
    ShowWindow();
    Do("draw_surface_tiled_ext", Reals({s, 0, 0, 2, 2, white, 1}));
    EXPECT_EQ(WindowPixel(15, 15), kRed);
    EXPECT_EQ(WindowPixel(17, 15), kGreen);
    EXPECT_EQ(WindowPixel(32 + 15, 32 + 5), kRed);
}

// A saved surface decodes to the surface, top row first; a part across the edge is clipped to
// the surface with the outside transparent black; names that leave the save area write nothing.
TEST_F(SurfaceRows, SavedFiles)
{
    const int32_t s = Make(3, 2);
    const std::vector<uint32_t> pixels = {kRed, kGreen, kBlue, kWhite, 0x80402010u, kRed};
    Fill(s, pixels);
    Do("surface_save", {Real(s), Str("whole.png")});
    const PackImage whole = Saved("whole.png");
    EXPECT_EQ(whole.width, 3u);
    EXPECT_EQ(whole.height, 2u);
    EXPECT_EQ(whole.pixels, pixels);

    Do("surface_save_part", {Real(s), Str("part.png"), Real(-1), Real(1), Real(3), Real(2)});
    const PackImage part = Saved("part.png");
    EXPECT_EQ(part.width, 3u);
    EXPECT_EQ(part.height, 2u);
    EXPECT_EQ(part.pixels, (std::vector<uint32_t>{kClear, kWhite, 0x80402010u, kClear, kClear, kClear}));

    // Sides below 1 and sizes past the image limit write nothing.
    Do("surface_save_part", {Real(s), Str("empty.png"), Real(0), Real(0), Real(0), Real(2)});
    Do("surface_save_part", {Real(s), Str("huge.png"), Real(0), Real(0), Real(1 << 20), Real(1 << 20)});
    EXPECT_EQ(Saved("empty.png").width, 0u);
    EXPECT_EQ(Saved("huge.png").width, 0u);

    TempFolder outside;
    const std::string escape = "../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/x.png";
    Do("surface_save", {Real(s), Str(escape.c_str())});
    Do("surface_save", {Real(s), Str("../x.png")});
    EXPECT_FALSE(std::ifstream(outside / "x.png").good());
    EXPECT_FALSE(std::ifstream(m_save / "../x.png").good());
}

// The source's pixels, alpha included, replace the destination's whatever the destination id
// (0 and 1 here); the render states are as before.
TEST_F(SurfaceRows, CopiesReplaceTheDestination)
{
    const int32_t first = Make(4, 4), second = Make(4, 4), source = Make(2, 2);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    const uint32_t half = 0x800000FFu, quarter = 0x4000FF00u;
    Fill(source, {half, quarter, quarter, half});
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    g_States.SetRenderState(eRS_ZEnable, 1);
    for (const int32_t destination : {first, second})
    {
        SCOPED_TRACE(destination);
        Fill(destination, std::vector<uint32_t>(16, kBlue));
        Do("surface_copy", Reals({double(destination), 1, 1, double(source)}));
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 1, 1})), half);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 2, 1})), quarter);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 2, 2})), half);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 0, 0})), kBlue);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 3, 3})), kBlue);

        Fill(destination, std::vector<uint32_t>(16, kBlue));
        Do("surface_copy_part", Reals({double(destination), 3, 0, double(source), 1, 0, 1, 2}));
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 3, 0})), quarter);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 3, 1})), half);
        EXPECT_EQ(Num("surface_getpixel_ext", Reals({double(destination), 2, 0})), kBlue);

        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaBlendEnable), 1u);
        EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 1u);
        EXPECT_EQ(StackSP, 0);
        EXPECT_EQ(QXKSC_surface_get_target(), -1);
    }
    g_States.Reset();
}

// Creating, resizing and freeing are tagged for the debugger only in newer-layout data files
// without the debug flag.
TEST_F(SurfaceRows, DebuggerTags)
{
    static std::vector<std::pair<int32_t, std::string>> tags;
    tags.clear();
    ScopedOverride<DebuggerHooks> hooks{g_DebuggerHooks};
    g_DebuggerHooks.addTag = [](int32_t kind, const char* text) { tags.emplace_back(kind, text); };
    ScopedOverride<bool> debugBuild{g_DebugBuild, false};

    g_isTarn = true;
    const int32_t s = Make(20, 10);
    Do("surface_resize", Reals({double(s), 30, 5}));
    Do("surface_free", Reals({double(s)}));
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {4, "Create 20x10 surface (id " + std::to_string(s) + ")"},
        {4, "Resize surface to 30x5 (id " + std::to_string(s) + ")"},
        {4, "Free surface (id " + std::to_string(s) + ")"},
    };
    EXPECT_EQ(tags, expected);

    tags.clear();
    g_DebugBuild = true;
    Do("surface_free", Reals({double(Make(2, 2))}));
    g_DebugBuild = false;
    g_isTarn = false;
    Do("surface_free", Reals({double(Make(2, 2))}));
    EXPECT_TRUE(tags.empty());
}
