// The view area, viewport, clears and reads on a real context.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Platform/MemoryManager.h"
#include "support/GLTest.h"

namespace
{
using ViewAndPixelsTest = GLTest;

// Colours are 0xAABBGGRR words, so opaque red has its 0xFF in the lowest byte and opaque green in
// the second. Pixels read back are compared with the same words.
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;

// Queues two triangles that share the diagonal from (x1, y1) to (x2, y2), all at depth 0. The quad
// is only batched here, so a test has to flush, or call something that flushes, before it reads
// pixels.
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

TEST_F(ViewAndPixelsTest, RoomRowZeroIsTheTopRowOfTheWindow)
{
    EXPECT_EQ(g_roomExtents, (tagQXRECT{0, 0, 640, 480}));
    Quad(0, 0, 640, 1, kRed);
    Graphics::Flush();
    // Checking both row 1 and row 479 catches a quad that is too tall as well as one drawn upside
    // down, since GL itself counts rows from the bottom.
    EXPECT_EQ(GLContext_Pixel(100, 0), kRed);
    EXPECT_EQ(GLContext_Pixel(100, 1), 0u);
    EXPECT_EQ(GLContext_Pixel(100, 479), 0u);
}

TEST_F(ViewAndPixelsTest, AViewportIsFlippedForGLAndClipsDrawing)
{
    GR_D3D_Set_View_Port(10, 20, 100, 50);
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // GL measures y from the bottom edge: 480 - (20 + 50) = 410. The scissor box has to match the
    // viewport, because a GL viewport alone does not limit clears.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{10, 410, 100, 50}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{10, 410, 100, 50}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The view area still spans the whole window, squeezed into the viewport: drawing there
    // reaches only the viewport.
    Quad(0, 0, 640, 480, kGreen);
    Graphics::Flush();
    // The viewport covers columns 10 to 109 and rows 20 to 69, so (50, 40) is inside, (5, 40) is
    // left of it and (50, 75) is below it.
    EXPECT_EQ(GLContext_Pixel(50, 40), kGreen);
    EXPECT_EQ(GLContext_Pixel(5, 40), 0u);
    EXPECT_EQ(GLContext_Pixel(50, 75), 0u);
}

// Any rectangle flips without overflow and reaches GL as the device takes it: sides 0 to its
// largest viewport, corners from -2 to 2 times that less 1; GL reports no error. (The window is
// 480 high.)
TEST_F(ViewAndPixelsTest, ViewportsAtTheEdgesOfTheRangeAreFittedToTheDevice)
{
    // The limits differ between devices, so the expected rectangles are built from them and not
    // from fixed numbers.
    const GLint w = g_MaxViewportWidth, h = g_MaxViewportHeight;
    struct Case
    {
        int32_t x, y, width, height;
        std::vector<GLint> applied;
    };
    // The flip is 480 - (y + height), taken with the height as passed and fitted afterwards. In
    // the second case it gives 2147483648, one more than int32_t holds, and ends at 2h - 1. In the
    // fourth, a height of -1 gives y 481 while both sides become 0. In the last, y still comes
    // from h + 1 although the height applied is h.
    const Case cases[] = {
        {0, 0, 640, 1936941536, {0, -2 * h, 640, h}},
        {0, INT32_MIN, 640, 480, {0, 2 * h - 1, 640, 480}},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {2 * w - 1, -2 * h, w, h}},
        {INT32_MIN, 0, -1, -1, {-2 * w, 481, 0, 0}},
        {0, 0, w + 1, h + 1, {0, 480 - (h + 1), w, h}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.width) +
                     ", " + std::to_string(c.height));
        GR_D3D_Set_View_Port(c.x, c.y, c.width, c.height);
        GLint viewport[4] = {}, scissor[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), c.applied);
        EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), c.applied);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(ViewAndPixelsTest, ClearingColourKeepsToTheViewport)
{
    GR_D3D_Set_View_Port(10, 10, 100, 100);
    Graphics::Clear(kRed, 0.5f, 0, 1);
    // A viewport of 100 from 10 ends at 109, so 109 is the last column cleared and 110 the first
    // one left alone.
    EXPECT_EQ(GLContext_Pixel(10, 10), kRed);
    EXPECT_EQ(GLContext_Pixel(109, 109), kRed);
    EXPECT_EQ(GLContext_Pixel(9, 50), 0u);
    EXPECT_EQ(GLContext_Pixel(110, 50), 0u);
    // The states pushed around the clear are back.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    Graphics::Flush();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ViewAndPixelsTest, ClearingDepthAlwaysReachesTheFarPlane)
{
    // Depth is first set to 0.25, so the 1.0 read below can only come from the clear under test,
    // which is passed 0.5.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    Graphics::Clear(kRed, 0.5f, 3, 2);
    float depth = 0;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    GLint stencil = 0;
    glReadPixels(320, 240, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(stencil, 3);
    EXPECT_EQ(GLContext_Pixel(320, 240), 0u); // colour untouched
}

TEST_F(ViewAndPixelsTest, ClearingByDrawingClearsTheSamePixels)
{
    for (bool manual : {false, true})
    {
        SCOPED_TRACE(manual);
        std::string error;
        // Each round opens the context anew, so that the second way of clearing is not judged by
        // pixels left from the first.
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        g_bManualClear = manual;
        GR_D3D_Set_View_Port(10, 10, 100, 100);
        Graphics::Clear(kGreen, 1.0f, 0, 1);
        EXPECT_EQ(GLContext_Pixel(10, 10), kGreen);
        EXPECT_EQ(GLContext_Pixel(109, 109), kGreen);
        EXPECT_EQ(GLContext_Pixel(9, 9), 0u);
        EXPECT_EQ(GLContext_Pixel(110, 110), 0u);
        g_bManualClear = false;
    }
}

TEST_F(ViewAndPixelsTest, GrabsAreTopRowFirstAndPixelsRedLow)
{
    Quad(0, 0, 4, 1, kRed);
    Quad(0, 1, 4, 2, kGreen);
    // The grab flushes the batch itself.
    int32_t w = 4, h = 2;
    // The grab is 4 pixels of 4 bytes wide, so the second row starts at byte 16. The caller owns
    // the returned memory and frees it through MemoryManager.
    uint8_t* pixels = Graphics::GrabScreenRect(0, 0, 0, 0, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFF); // top row red
    EXPECT_EQ(pixels[1], 0x00);
    EXPECT_EQ(pixels[16 + 1], 0xFF); // second row green
    EXPECT_EQ(pixels[16 + 0], 0x00);
    MemoryManager::Free(pixels);
    EXPECT_EQ(GR_D3D_GetPixel(1, 0), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(1, 1), kGreen);
}
} // namespace
