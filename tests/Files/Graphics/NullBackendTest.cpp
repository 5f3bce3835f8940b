// The renderer without a GL context: the device opens, batches are counted and dropped, reads
// give nothing, no program is built and nothing is printed; the view and matrix logic runs.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Context.h"
#include "support/CaptureConsole.h"

namespace
{
struct NullBackendTest : ::testing::Test
{
    CaptureConsole console;
    tagIConsole* saved = nullptr;
    void SetUp() override
    {
        ASSERT_FALSE(GL_HasContext());
        saved = dbg_csol;
        dbg_csol = &console;
        Graphics_SetDeviceSize(0, 0);
        g_RenderTargetActive = 1;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0x8));
    }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        dbg_csol = saved;
    }
};

TEST_F(NullBackendTest, OpensSilentlyWithTheWindowAsItsDrawable)
{
    EXPECT_TRUE(g_GraphicsInitialised);
    EXPECT_TRUE(console.text.empty()) << console.text;
    EXPECT_EQ(SV_Shader[0], -1);
    EXPECT_EQ(g_DeviceWidth, 640);
    EXPECT_EQ(g_DeviceHeight, 480);
    EXPECT_TRUE(g_InterpolatePixels);
    EXPECT_EQ(g_States.GetSamplerState(5, eSS_MagFilter), 1u);
    EXPECT_EQ((std::vector<int32_t>{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH}),
              (std::vector<int32_t>{0, 0, 640, 480}));
}

TEST_F(NullBackendTest, BatchesAreCountedThenDropped)
{
    // Once the store has held a batch this size, the requests share one batch.
    for (int i = 0; i < 3; ++i)
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6);
    Graphics::Flush();
    const int32_t batches = g_numVertexBatches;
    g_TrianglesDrawn = 0;
    for (int i = 0; i < 3; ++i)
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6);
    Graphics::FreeVerts(2);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 16);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches - batches, 1);
    EXPECT_EQ(g_TrianglesDrawn, 16);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
    EXPECT_TRUE(console.text.empty());
}

TEST_F(NullBackendTest, ReadsGiveNothing)
{
    int32_t w = 4, h = 4;
    EXPECT_EQ(Graphics::GrabScreenRect(4, 4, 0, 0, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(GR_D3D_GetPixel(0, 0), 0u);
    EXPECT_EQ(Shader_Add("a", "b", nullptr, nullptr, 0, nullptr), -1);
    EXPECT_TRUE(console.text.empty());
}

TEST_F(NullBackendTest, ViewAreasGiveTheirCullingRectangleAndProjection)
{
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    EXPECT_EQ(g_roomExtents, (tagQXRECT{0, 0, 640, 480}));
    // Room y grows downwards: the 2-D projection's height is negated.
    EXPECT_FLOAT_EQ(Graphics::m_CurrentMatrix[eMatrixProjection].m[5], -2.0f / 480.0f);
    // Under a render target the image is upright when drawn later.
    g_RenderTargetActive = -1;
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    EXPECT_FLOAT_EQ(Graphics::m_CurrentMatrix[eMatrixProjection].m[5], 2.0f / 480.0f);
    g_RenderTargetActive = 1;
    // The box of a rotated view, truncated toward zero.
    GR_D3D_Set_View_Area(0, 0, 100, 100, 45);
    EXPECT_EQ(g_roomExtents, (tagQXRECT{-20, -20, 120, 120}));
    // Outside the 32-bit range the conversion saturates.
    SetViewExtents(0, 0, 1e12f, 10, 0);
    EXPECT_EQ(g_roomExtents.right, INT32_MIN);
}

TEST_F(NullBackendTest, MatricesMultiplyInRowVectorOrderAndBumpTheSetId)
{
    const uint32_t id = g_MatrixSetID;
    qxMatrix world{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1}};
    Graphics::SetMatrix(eMatrixWorld, world.m);
    EXPECT_NE(g_MatrixSetID, id);
    qxMatrix expected;
    qxMatrix::Multiply(expected, world, Graphics::m_CurrentMatrix[eMatrixView]);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(Graphics::m_CurrentMatrix[eMatrixWorldView].m[i], expected.m[i]);
    // The culling rectangle in the world's own space: the inverse scale and translation.
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    UpdateTransRoomExtents();
    EXPECT_EQ(g_transRoomExtents, (tagQXRECT{-5, -10, 315, 230}));
    // A singular world matrix is used as it is.
    qxMatrix flat{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1}};
    EXPECT_FALSE(qxMatrix(flat).Invert());
    Graphics::SetMatrix(eMatrixWorld, flat.m);
    DirtyRoomExtents();
    UpdateTransRoomExtents();
    EXPECT_EQ(g_transRoomExtents, (tagQXRECT{3, 4, 3, 4}));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(eMatrixWorld, identity);
}

TEST_F(NullBackendTest, ARegionOfTheCurrentSizeChangesNothing)
{
    GR_D3D_Set_View_Area(5, 5, 50, 50, 0);
    GR_D3D_Set_Region(640, 480);
    EXPECT_FLOAT_EQ(g_ViewAreaX, 5.0f);
    GR_D3D_Set_Region(2000, 300); // clamped to the display
    int32_t w = 0, h = 0;
    GR_D3D_Get_Region(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 300);
    EXPECT_FLOAT_EQ(g_ViewAreaW, 1024.0f);
}

TEST_F(NullBackendTest, AShaderAskedForAndTakenBackIsNotPending)
{
    Shader_SetM(3);
    EXPECT_TRUE(g_ShaderDirtyM);
    Shader_SetM(-1);
    EXPECT_FALSE(g_ShaderDirtyM);
    // A handle naming no program leaves no game program active at the commit.
    Shader_SetM(7);
    Graphics::Flush();
    EXPECT_EQ(g_ActiveUserShaderM, -1);
    EXPECT_FALSE(g_ShaderDirtyM);
    Shader_SetM(-1);
}

TEST_F(NullBackendTest, TheFrameBracketsWithoutAContext)
{
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_TRUE(g_fFlip);
    EXPECT_GT(g_curRoomFPS, 0.0f);
}
} // namespace
