// The application surface between frames: a pending new size resizes it at the start of the next
// frame, and its blit to the window keeps the surface's aspect when asked, centring it between
// bars and recording the rectangle it filled.
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/IO_View.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Variable/Variable_GameState.h"
#include "RoomDrawWorld.h"
#include "support/ScopedOverride.h"

namespace
{
// A blue room that fills its application surface.
const char* const kBlueRoom = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 16711680, "showColour": true,
             "layers": [{"name": "L", "type": "none"}]}]
})";

class ApplicationSurface : public RoomDrawWorld
{
protected:
    // Asks for the surface to be `width` × `height` and draws one frame into a window cleared to
    // black.
    void FrameAtSize(int32_t width, int32_t height)
    {
        g_NewApplicationWidth = width;
        g_NewApplicationHeight = height;
        g_NewApplicationSize = true;
        Graphics::Clear(0xFF000000u, 1, 0, 7);
        ASSERT_EQ(Frames(1), 1);
    }
};
} // namespace

TEST_F(ApplicationSurface, APendingSizeResizesTheSurfaceOnce)
{
    ASSERT_TRUE(Start(kBlueRoom));
    ASSERT_EQ(Frames(1), 1);
    const int32_t surface = g_ApplicationSurface;
    FrameAtSize(160, 120);
    EXPECT_FALSE(g_NewApplicationSize);
    EXPECT_EQ(g_ApplicationSurface, surface);
    EXPECT_EQ(g_ApplicationWidth, 160);
    EXPECT_EQ(g_ApplicationHeight, 120);
    EXPECT_EQ(GR_Surface_Get_Width(surface), 160);
    EXPECT_EQ(GR_Surface_Get_Height(surface), 120);
    // Stretched over the whole window.
    EXPECT_EQ(GLContext_Pixel(1, 1), kBlue);
    EXPECT_EQ(GLContext_Pixel(638, 478), kBlue);
}

// The window is 640 × 480 (4:3). A narrower surface is centred between bars left and right, a
// wider one between bars above and below; without keeping the aspect it fills the window.
TEST_F(ApplicationSurface, KeepingTheAspectLetterboxesTheBlit)
{
    struct Case
    {
        int32_t width, height;
        bool keep;
        float left, right; // the drawn rectangle's edges
        int32_t barX, barY, pictureX, pictureY;
    };
    const Case cases[] = {
        {320, 240, true, 0, 640, -1, -1, 320, 240},     // same aspect: no bars
        {160, 240, true, 160, 480, 150, 240, 170, 240}, // 2:3 in 4:3, 320 wide
        {320, 120, true, 0, 640, 320, 110, 320, 130},   // 8:3 in 4:3, 240 high
        {160, 240, false, 0, 640, -1, -1, 150, 240},    // stretched
    };
    ASSERT_TRUE(Start(kBlueRoom));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.keep ? " kept" : ""));
        const ScopedOverride<bool> keep(g_KeepAspectRatio, c.keep);
        FrameAtSize(c.width, c.height);
        EXPECT_FLOAT_EQ(g_Display_x1, c.left);
        EXPECT_FLOAT_EQ(g_Display_x2, c.right);
        EXPECT_FLOAT_EQ(g_Display_y1, 0);
        EXPECT_FLOAT_EQ(g_Display_y2, 480);
        EXPECT_EQ(g_WindowClientX, int32_t(c.left));
        EXPECT_EQ(g_WindowClientY, 0);
        EXPECT_EQ(GLContext_Pixel(c.pictureX, c.pictureY), kBlue);
        if (c.barX >= 0)
        {
            EXPECT_NE(GLContext_Pixel(c.barX, c.barY), kBlue);
        }
    }
}
