// The frame bracket on a real context.
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "support/GLTest.h"

namespace
{
using FrameTest = GLTest;

TEST_F(FrameTest, TwoStartsOpenOneSceneAndOnlyAShownFinishRequestsAPresent)
{
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(begin_end);
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 3));
    v[0] = {0, 0, 0, 0xFF0000FF};
    v[1] = {10, 0, 0, 0xFF0000FF};
    v[2] = {0, 10, 0, 0xFF0000FF};
    EXPECT_TRUE(GR_D3D_Start_Frame()); // the scene stays open, the batch kept
    EXPECT_EQ(Graphics::CurrentVertexCount(), 3);
    EXPECT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_FALSE(begin_end);
    EXPECT_FALSE(g_fFlip);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
    EXPECT_EQ(g_TrianglesDrawn, 0); // the frame's count is cleared at its end
    EXPECT_EQ(GLContext_Pixel(1, 1), 0xFF0000FFu);

    GR_D3D_Start_Frame();
    EXPECT_FALSE(g_fFlip);
    GR_D3D_Finish_Frame(true);
    EXPECT_TRUE(g_fFlip);
    GR_D3D_Start_Frame();
    EXPECT_FALSE(g_fFlip);
    GR_D3D_Finish_Frame(false);
}
} // namespace
