// 3-D mode, projections, shapes and lights drawn on the EGL context (24-bit depth buffer).
#include <epoxy/gl.h>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "support/GLTest.h"

namespace
{
constexpr uint32_t kNearRed = 0xFF0000FF, kFarBlue = 0xFFFF0000;

// Draws flat-coloured quads in room coordinates that equal window pixels. The teardown leaves 3-D
// mode and resets the world, as both are global and would alter later tests.
struct Legacy3DDrawTest : GLTest
{
    // The quads name no texture; sampling white leaves their vertex colours as given.
    WhiteTextureOnUnit0 white;
    void SetUp() override
    {
        GLTest::SetUp();
        white.Bind();
        GR_3D_Transform_Stack_Clear();
        GR_3D_Transform_Set_Identity();
        GR_3D_Projection_Ortho(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
        Graphics::Clear(0, 1.0f, 0, 3);
    }
    void TearDown() override
    {
        GR_3D_Set_Mode(false);
        GR_3D_Transform_Set_Identity();
    }
};

// Two triangles that share a diagonal. The flush draws them at once, under the mode in force now
// and ahead of the next quad, so that the order of calls is the order of drawing.
void DepthQuad(float x1, float y1, float x2, float y2, float z, uint32_t colour)
{
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
    v[0] = {x1, y1, z, colour};
    v[1] = {x2, y1, z, colour};
    v[2] = {x2, y2, z, colour};
    v[3] = {x2, y2, z, colour};
    v[4] = {x1, y2, z, colour};
    v[5] = {x1, y1, z, colour};
    Graphics::Flush();
}

TEST_F(Legacy3DDrawTest, InThreeDModeTheNearerQuadShowsInEitherOrder)
{
    // The quads overlap from 150 to 200, so (175, 175) shows which one won, while (225, 225) lies
    // in the blue one alone and proves that it was drawn.
    struct Row
    {
        bool mode;
        bool nearFirst;
        uint32_t expected;
    } rows[] = {
        {true, true, kNearRed},
        {true, false, kNearRed},
        {false, true, kFarBlue}, // without the depth test the last drawn wins
        {false, false, kNearRed},
    };
    for (const Row& row : rows)
    {
        GR_3D_Set_Mode(row.mode);
        Graphics::Clear(0, 1.0f, 0, 3);
        // Red is nearer the eye (smaller z) than blue.
        if (row.nearFirst)
        {
            DepthQuad(100, 100, 200, 200, -100, kNearRed);
            DepthQuad(150, 150, 250, 250, 100, kFarBlue);
        }
        else
        {
            DepthQuad(150, 150, 250, 250, 100, kFarBlue);
            DepthQuad(100, 100, 200, 200, -100, kNearRed);
        }
        EXPECT_EQ(GLContext_Pixel(175, 175), row.expected) << row.mode << row.nearFirst;
        EXPECT_EQ(GLContext_Pixel(225, 225), kFarBlue);
    }
}

TEST_F(Legacy3DDrawTest, ClearingDepthLetsALaterFarQuadThrough)
{
    GR_3D_Set_Mode(true);
    DepthQuad(100, 100, 200, 200, -100, kNearRed);
    // This blue quad is behind the red and fails the depth test. The same quad shows below once
    // the stored depths are cleared, with the red pixels still in place until then.
    DepthQuad(100, 100, 200, 200, 100, kFarBlue);
    EXPECT_EQ(GLContext_Pixel(150, 150), kNearRed);
    GR_3D_Clear_Z();
    DepthQuad(100, 100, 200, 200, 100, kFarBlue);
    EXPECT_EQ(GLContext_Pixel(150, 150), kFarBlue);
    // Out of 3-D mode the depth clear does nothing.
    GR_3D_Set_Mode(false);
    // Fills the depth buffer with 0 directly through GL, a value a working GR_3D_Clear_Z would
    // replace.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    GR_3D_Clear_Z();
    // Starts at 1 so that a read which writes nothing fails the check too.
    float depth = 1;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 0.0f);
    // The clear depth is lasting GL state, so GL's default of 1 is put back for later clears.
    glClearDepth(1.0);
}
} // namespace
