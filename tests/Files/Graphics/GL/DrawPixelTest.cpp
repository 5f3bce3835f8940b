// The 2-D primitives on a real context: shapes land on the pixels they name, a textured user
// primitive samples its texture, and clearing a surface whose texture is larger than it reaches
// one pixel past its size.
#include <epoxy/gl.h>

#include <functional>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Texture.h"
#include "Files/Option/Option_Main.h"
#include "Platform/MemoryManager.h"
#include "support/GLTest.h"
#include "support/ScopedOverride.h"

namespace
{
// Fixture that puts the drawing globals into a known state before each test, so that a room
// coordinate can be read back as the window pixel of the same number. Surfaces and textures that a
// test makes are dropped afterwards.
class DrawPixelTest : public GLTest
{
protected:
    // Pixels read back as 0xAABBGGRR, so red is the low byte. kClear has zero alpha as well, which
    // sets it apart from opaque black, 0xFF000000.
    static constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF,
                              kClear = 0;

    void SetUp() override
    {
        GLTest::SetUp();
        g_GraphicsInitialised = true;
        g_currSurfID = 0;
        Draw_Alpha = 255;
        INITIALIZE_Graphics_Draw();
        // The port and the area have the same origin and size, so one room unit is one pixel. The
        // tests rely on this when they draw and probe with the same numbers.
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
    }
    void TearDown() override
    {
        // Surfaces refer to textures by index, so they go first, before the texture table is set
        // up anew.
        GR_Surface_FreeAll();
        GR_Texture_Init();
    }

    static uint32_t WindowPixel(int32_t x, int32_t y)
    {
        // Draws are gathered in a batch. Without the flush the pixel would be read before the
        // pending vertices had reached GL.
        Graphics::Flush();
        return GLContext_Pixel(x, y);
    }

    // Covers the draw colour for the fixture's lifetime, so the colours set in the tests don't
    // carry over into later ones.
    ScopedOverride<int32_t> m_colour{Draw_Color};
};

TEST_F(DrawPixelTest, ShapesLandOnTheirPixels)
{
    // One draw and one probed pixel. A shape that needs several probes is listed once for each,
    // which keeps every probe independent of the others.
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        int32_t x, y;
        uint32_t expected;
    };
    // The probes sit close to the edges. The circle's (108, 108) is about 11.3 from the centre,
    // outside the radius of 10, though 8 along one axis is inside. The triangle's long side is x +
    // y = 420, so 203 + 203 is in and 218 + 218 is out. The health bar at 50 of 100 fills 300 to
    // 350, so 320 shows the bar and 380 the back.
    const Case cases[] = {
        // A filled rectangle includes both edges.
        {"rectangle, near corner", [] { QXKSC_draw_rectangle(10, 10, 20, 20, false); }, 10, 10, kRed},
        {"rectangle, far corner", [] { QXKSC_draw_rectangle(10, 10, 20, 20, false); }, 20, 20, kRed},
        {"rectangle, past it", [] { QXKSC_draw_rectangle(10, 10, 20, 20, false); }, 21, 20, kClear},
        {"rectangle, before it", [] { QXKSC_draw_rectangle(10, 10, 20, 20, false); }, 9, 10, kClear},
        {"outline, corner", [] { QXKSC_draw_rectangle(30, 10, 40, 20, true); }, 40, 20, kRed},
        {"outline, top edge", [] { QXKSC_draw_rectangle(30, 10, 40, 20, true); }, 35, 10, kRed},
        {"outline, inside", [] { QXKSC_draw_rectangle(30, 10, 40, 20, true); }, 35, 15, kClear},
        {"circle, centre", [] { GR_Draw_Circle(100, 100, 10, false); }, 100, 100, kRed},
        {"circle, near the edge", [] { GR_Draw_Circle(100, 100, 10, false); }, 100, 108, kRed},
        {"circle, outside", [] { GR_Draw_Circle(100, 100, 10, false); }, 108, 108, kClear},
        {"circle outline, inside", [] { GR_Draw_Circle(100, 100, 10, true); }, 100, 100, kClear},
        {"line", [] { GR_Draw_Line(50, 50, 60, 50); }, 55, 50, kRed},
        {"line, beside", [] { GR_Draw_Line(50, 50, 60, 50); }, 55, 51, kClear},
        {"wide line", [] { GR_Draw_Line_Width(50, 60, 70, 60, 6); }, 60, 62, kRed},
        {"triangle", [] { GR_Draw_Triangle(200, 200, 220, 200, 200, 220, false); }, 203, 203, kRed},
        {"triangle, beyond its edge", [] { GR_Draw_Triangle(200, 200, 220, 200, 200, 220, false); }, 218, 218,
         kClear},
        {"point", [] { QXKSC_draw_point(250, 250); }, 250, 250, kRed},
        {"health bar, filled part",
         [] { GR_Draw_Healthbar(300, 10, 400, 20, 50, 0, 0xFF, 0xFF, 0xFF, 0, true, false); }, 320, 15, kRed},
        {"health bar, back",
         [] { GR_Draw_Healthbar(300, 10, 400, 20, 50, 0xFF0000, 0xFF, 0xFF, 0xFF, 0, true, false); }, 380, 15,
         kBlue},
    };
    for (const Case& c : cases)
    {
        // Clearing for each case keeps an earlier shape from satisfying or spoiling the next
        // probe.
        Graphics::Clear(0, 1, 0, 1);
        // The colour carries no alpha. With Draw_Alpha at 255 from the setup, 0x0000FF lands as
        // 0xFF0000FF, which is kRed.
        QXKSC_draw_set_colour(0x0000FF);
        c.draw();
        EXPECT_EQ(WindowPixel(c.x, c.y), c.expected) << c.name;
    }
}

// A 2 × 2 texture (red, green / blue, white) on a quad built vertex by vertex.
TEST_F(DrawPixelTest, ATexturedUserPrimitiveSamplesItsTexture)
{
    // Row by row from the top: texel 1 is green at u = 1, v = 0, and texel 2 is blue at u = 0, v =
    // 1.
    const uint32_t texels[4] = {kRed, kGreen, kBlue, kWhite};
    const int32_t texture = GR_Texture_Create_And_Fill(2, 2, texels, sizeof texels);
    ASSERT_GE(texture, 0);
    Graphics::Clear(0, 1, 0, 1);
    // These vertices take no colour of their own, so white is set to let the texels through
    // unchanged.
    QXKSC_draw_set_colour(0xFFFFFF);
    GR_Draw_Primitive_Begin(ePrim_TriangleStrip, texture);
    // Strip order, left to right and then the next row, so that the two triangles share the
    // diagonal and fill the square. Going round the edge, as the fan below does, would not cover
    // it.
    GR_Draw_Vertex_Texture(300, 300, 0, 0);
    GR_Draw_Vertex_Texture(340, 300, 1, 0);
    GR_Draw_Vertex_Texture(300, 340, 0, 1);
    GR_Draw_Vertex_Texture(340, 340, 1, 1);
    GR_Draw_Primitive_End();
    // The quad is 40 wide, so 10 in is about u = 0.25, in the first texel, and 30 in is about
    // 0.75, in the second.
    EXPECT_EQ(WindowPixel(310, 310), kRed);
    EXPECT_EQ(WindowPixel(330, 310), kGreen);
    EXPECT_EQ(WindowPixel(310, 330), kBlue);
    EXPECT_EQ(WindowPixel(330, 330), kWhite);

    // Vertex colours tint it; the untextured form draws with the blank texture.
    GR_Draw_Primitive_Begin(ePrim_TriangleFan, texture);
    GR_Draw_Vertex_Texture_Color(400, 300, 0, 0, 0x00FF00, 1);
    GR_Draw_Vertex_Texture_Color(440, 300, 1, 0, 0x00FF00, 1);
    GR_Draw_Vertex_Texture_Color(440, 340, 1, 1, 0x00FF00, 1);
    GR_Draw_Vertex_Texture_Color(400, 340, 0, 1, 0x00FF00, 1);
    GR_Draw_Primitive_End();
    // Red has no green in it, so the product is black with full alpha, while the white texel below
    // turns plain green.
    EXPECT_EQ(WindowPixel(410, 310), 0xFF000000u); // red × green
    EXPECT_EQ(WindowPixel(430, 330), kGreen);
    GR_Draw_Primitive_Begin(ePrim_TriangleList, -1);
    GR_Draw_Vertex_Color(500, 300, 0xFF0000, 1);
    GR_Draw_Vertex_Color(540, 300, 0xFF0000, 1);
    GR_Draw_Vertex_Color(500, 340, 0xFF0000, 1);
    GR_Draw_Primitive_End();
    EXPECT_EQ(WindowPixel(505, 305), kBlue);
}

// Without non-power-of-two textures a 20 × 20 surface has a 32 × 32 texture: the clear reaches
// row and column 20 and no further, and the viewport is as before.
TEST_F(DrawPixelTest, ClearingASurfaceReachesOnePixelPastIt)
{
    // Must come before the surface is created, as the size of its texture is settled there: 20 is
    // rounded up to 32.
    ScopedOverride npot(g_SupportNPOT, false);
    const int32_t id = GR_Surface_Create(20, 20, -1);
    Texture* texture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(id));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->width, 32);
    // The whole texture, padding included, is filled with green first, so a pixel the clear did
    // not touch can be told from one it did.
    std::vector<uint32_t> green(32 * 32, kGreen);
    Graphics::Surface_SetRect(green.data(), texture, 0, 0, 32, 32);

    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, id));
    GR_Draw_Clear_Alpha(0x0000FF, 1);
    // The extra row and column belong to the clear alone; later drawing must still see the
    // surface's own 20 × 20 viewport.
    EXPECT_EQ(g_ViewPortW, 20);
    EXPECT_EQ(g_ViewPortH, 20);
    ASSERT_TRUE(QXKSC_surface_reset_target());

    uint8_t* bytes = Graphics::Surface_GrabRect(texture, 0, 0, 32, 32);
    ASSERT_NE(bytes, nullptr);
    // Captures bytes by reference, so after the second grab the same lambda reads the new buffer.
    // It must not be called between the free and that grab.
    auto at = [&](int32_t x, int32_t y)
    {
        uint32_t value = 0;
        // The buffer is tightly packed, 32 pixels of 4 bytes to a row: (20, 3) is pixel 116, at
        // byte 464.
        std::memcpy(&value, bytes + (y * 32 + x) * 4, 4);
        return value;
    };
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(19, 19), kRed);
    EXPECT_EQ(at(20, 20), kRed);
    EXPECT_EQ(at(20, 3), kRed);
    EXPECT_EQ(at(21, 3), kGreen);
    EXPECT_EQ(at(3, 21), kGreen);
    EXPECT_EQ(at(31, 31), kGreen);
    // The grabbed block belongs to the caller and goes back through MemoryManager, not delete or
    // free.
    MemoryManager::Free(bytes);

    // A viewport that is not the surface's is cleared as it stands.
    Graphics::Surface_SetRect(green.data(), texture, 0, 0, 32, 32);
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, id));
    // A 10 × 10 viewport differs from the surface's 20 × 20, so no extra pixel is added: column 9
    // is cleared and column 10 stays green.
    GR_D3D_Set_View_Port(0, 0, 10, 10);
    GR_Draw_Clear(kRed);
    ASSERT_TRUE(QXKSC_surface_reset_target());
    bytes = Graphics::Surface_GrabRect(texture, 0, 0, 32, 32);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(at(9, 9), kRed);
    EXPECT_EQ(at(10, 9), kGreen);
    MemoryManager::Free(bytes);
}
} // namespace
