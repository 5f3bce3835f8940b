// Cameras and the debug overlay on a real context: a camera's room rectangle fills the window
// or a render target, y down; the overlay's timing bar, panel, and the state it leaves behind.
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Support/Bitmap.h"
#include "Files/Support/Timing.h"
#include "support/GLTest.h"

namespace
{
constexpr uint32_t kRed = 0xFF0000FF;

void Quad(float x1, float y1, float x2, float y2, uint32_t colour)
{
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
    v[0] = {x1, y1, 0, colour};
    v[1] = {x2, y1, 0, colour};
    v[2] = {x2, y2, 0, colour};
    v[3] = {x2, y2, 0, colour};
    v[4] = {x1, y2, 0, colour};
    v[5] = {x1, y1, 0, colour};
}

using CameraDraw = GLTest;

TEST_F(CameraDraw, ACameraAppliedToTheBackBufferShowsItsAreaUpright)
{
    CCamera* camera = g_CM.CreateCamera();
    camera->m_viewX = 100;
    camera->m_viewY = 50;
    camera->m_viewWidth = 320;
    camera->m_viewHeight = 240;
    camera->SetViewDirty();
    camera->ApplyMatrices();
    Quad(110, 60, 130, 80, kRed);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(20, 20), kRed);
    EXPECT_EQ(GLContext_Pixel(59, 59), kRed);
    EXPECT_EQ(GLContext_Pixel(19, 40), 0u);
    EXPECT_EQ(GLContext_Pixel(40, 19), 0u);
    EXPECT_EQ(GLContext_Pixel(60, 40), 0u);
    EXPECT_EQ(GLContext_Pixel(40, 60), 0u);
    g_CM.Clean();
}

// Drawing into a render target the projection is not flipped: the camera's area reads back
// upright from the target, top row first.
TEST_F(CameraDraw, ACameraDrawingIntoARenderTargetReadsBackUpright)
{
    const int32_t surface = GR_Surface_Create(kGLContextWidth, kGLContextHeight, -1);
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, surface));
    EXPECT_EQ(g_RenderTargetActive, -1);
    CCamera* camera = g_CM.CreateCamera();
    camera->m_viewX = 100;
    camera->m_viewY = 50;
    camera->m_viewWidth = 320;
    camera->m_viewHeight = 240;
    camera->SetViewDirty();
    camera->ApplyMatrices();
    Quad(110, 60, 130, 80, kRed);
    ASSERT_TRUE(QXKSC_surface_reset_target());
    IBitmap* bitmap = GR_Surface_Screenshot_Part(surface, 0, 0, 80, 80);
    ASSERT_NE(bitmap, nullptr);
    int32_t stride = 0;
    const auto* rows = static_cast<const uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
    const auto pixel = [&](int32_t x, int32_t y)
    {
        uint32_t value = 0;
        std::memcpy(&value, rows + int64_t(y) * stride + x * 4, 4);
        return value;
    };
    EXPECT_EQ(pixel(20, 20), kRed);
    EXPECT_EQ(pixel(59, 59), kRed);
    EXPECT_EQ(pixel(19, 40), 0u);
    EXPECT_EQ(pixel(40, 19), 0u);
    EXPECT_EQ(pixel(60, 40), 0u);
    EXPECT_EQ(pixel(40, 60), 0u);
    bitmap->UnlockBits(nullptr);
    delete bitmap;
    GR_Surface_Free(surface, true);
    g_CM.Clean();
}

// The overlay drawn by a frame's end on a 640 × 480 window region, the clock fixed; untextured
// quads sample a white texture on unit 0, as the texture layer's blank texture gives them.
class OverlayDraw : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        white.Bind();
        Timing_SetTestClock(&clock);
        clock.now = 1000;
        wind_regionwidth = 640;
        wind_regionheight = 480;
    }
    void TearDown() override
    {
        GraphicsPerf::ms_DisplayFlags = 0;
        wind_regionwidth = wind_regionheight = 0;
        Timing_SetTestClock(nullptr);
    }
    TimingTestClock clock;
    WhiteTextureOnUnit0 white;
};

uint8_t Channel(uint32_t pixel, int shift)
{
    return uint8_t(pixel >> shift);
}

TEST_F(OverlayDraw, ABlockSpansItsShareOfTheBar)
{
    // The bar's width is 1/15 s: a block from a quarter to a half of it covers columns 160-320,
    // the frame's own block the columns before. The outlined rate text ("0fps", the last frame's
    // rate as the context's start-up state leaves it) reaches down to row 15 under its
    // descenders, so its width decides which columns of the row show the bar.
    GraphicsPerf::ms_DisplayFlags = kPerfShowTiming;
    GraphicsPerf::BeginFrame();
    clock.now = 1000 + 16667;
    GraphicsPerf::Push(kRed, "Block");
    clock.now = 1000 + 33333;
    GraphicsPerf::Pop();
    GraphicsPerf::EndFrame();
    Graphics::Flush();
    for (int32_t x : {1, 80, 158})
        EXPECT_EQ(GLContext_Pixel(x, 15), 0xFF000080u) << x;
    for (int32_t x : {162, 240, 318})
        EXPECT_EQ(GLContext_Pixel(x, 15), kRed) << x;
    for (int32_t x : {322, 400, 630})
        EXPECT_EQ(GLContext_Pixel(x, 15), 0u) << x;
    EXPECT_EQ(GLContext_Pixel(240, 21), 0u); // the bar is 10 high, from row 10
    // The quarter marks are white lines from row 8.
    uint32_t mark = 0;
    for (int32_t x : {479, 480, 481})
        mark |= GLContext_Pixel(x, 9);
    EXPECT_EQ(mark, 0xFFFFFFFFu);
}

TEST_F(OverlayDraw, ThePanelDarkensWhatIsBehindIt)
{
    Graphics::Clear(0xFF2864C8u, 1.0f, 0, 1); // red 200, green 100, blue 40
    GraphicsPerf::ms_DisplayFlags = kPerfShowPanel;
    GraphicsPerf::BeginFrame();
    GraphicsPerf::EndFrame();
    Graphics::Flush();
    // 0xC0 of black over the colour leaves 63/255 of it.
    const uint32_t pixel = GLContext_Pixel(5, 95);
    EXPECT_NEAR(Channel(pixel, 0), 200 * 63 / 255, 2);
    EXPECT_NEAR(Channel(pixel, 8), 100 * 63 / 255, 2);
    EXPECT_NEAR(Channel(pixel, 16), 40 * 63 / 255, 2);
    EXPECT_EQ(GLContext_Pixel(5, 101), 0xFF2864C8u); // below the panel
}

TEST_F(OverlayDraw, DrawingStateAndMatricesComeBackAfterTheOverlay)
{
    g_States.SetRenderState(eRS_ZEnable, 1);
    g_States.SetRenderState(eRS_CullMode, 2);
    g_States.SetRenderState(eRS_Lighting, 1);
    g_States.SetRenderState(eRS_FogEnable, 1);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    GR_D3D_Set_View_Area(10, 20, 300, 200, 15);
    float view[16], projection[16];
    Graphics::GetMatrix(eMatrixView, view);
    Graphics::GetMatrix(eMatrixProjection, projection);
    const int32_t depth = g_States.Depth();

    GraphicsPerf::BeginDebugDraw();
    EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaBlendEnable), 1u);
    GraphicsPerf::RenderRectangle(0, 0, 10, 10, kRed);
    GraphicsPerf::EndDebugDraw();
    Graphics::Flush();

    EXPECT_EQ(GLContext_Pixel(5, 5), kRed); // overlay coordinates are device pixels
    EXPECT_EQ(g_States.Depth(), depth);
    EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 2u);
    EXPECT_EQ(g_States.GetRenderState(eRS_Lighting), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_AlphaBlendEnable), 0u);
    float after[16];
    Graphics::GetMatrix(eMatrixView, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(view, view + 16));
    Graphics::GetMatrix(eMatrixProjection, after);
    EXPECT_EQ(std::vector<float>(after, after + 16), std::vector<float>(projection, projection + 16));
}
TEST_F(OverlayDraw, TheBuiltInFontDrawsItsGlyphsInTheTextColour)
{
    // The font comes from the program's image store, as at start-up, where the store is
    // recorded before the graphics start.
    Graphics::FreeTexture(g_pDebugFont);
    g_pDebugFont = nullptr;
    RomDisk::Init(g_RomDisk);
    GraphicsPerf::Init();
    ASSERT_NE(g_pDebugFont, nullptr);

    GraphicsPerf::BeginDebugDraw();
    GraphicsPerf::Print(0, 0, 1, 1, kRed, "#", 1);
    GraphicsPerf::EndDebugDraw();
    Graphics::Flush();
    // The '#' glyph is 12 x 13: some of its texels are ink in the text colour, some are clear.
    int ink = 0, clear = 0;
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 12; ++x)
        {
            const uint32_t pixel = GLContext_Pixel(x, y);
            ink += pixel == kRed;
            clear += pixel == 0u;
        }
    EXPECT_GE(ink, 16);
    EXPECT_GT(clear, 10);
    EXPECT_EQ(GLContext_Pixel(40, 6), 0u); // nothing past the glyph
}
} // namespace
