// Shapes, lights and models drawn in 3-D mode on the EGL context.
#include <epoxy/gl.h>

#include <optional>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Bitmap.h"
#include "support/FileAreaTest.h"
#include "support/GLTest.h"
#include "support/SavedLights.h"

namespace
{
// Draw-colour vertices carry the draw colour with bit 0 cleared: white draws as red 254.
constexpr uint32_t kShapeWhite = 0xFFFFFFFE, kShapeClear = 0xFF000000;

// Sets up 3-D mode with an orthographic projection in which room units are pixels, a white draw
// colour and an opaque black background. What the tests change in global state, such as lights,
// lighting, draw colour and buffer support, is put back in the teardown, which also runs when an
// assertion ends a test early.
struct Legacy3DShapesDrawTest : GLTest
{
    WhiteTextureOnUnit0 white;
    // Read when the fixture is constructed, before SetUp overwrites the draw colour. A second
    // SetUp within a test therefore doesn't lose the original.
    int32_t savedColour = Draw_Color;
    std::optional<SavedRendererLights> lights;
    void SetUp() override
    {
        GLTest::SetUp();
        white.Bind();
        // If SetUp runs again in the same test, emplace destroys the earlier saver before it
        // builds the new one.
        lights.emplace();
        Draw_Color = int32_t(0xFFFFFFFFu);
        GR_3D_Transform_Stack_Clear();
        GR_3D_Transform_Set_Identity();
        GR_3D_Set_Mode(true);
        GR_3D_Projection_Ortho(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
        Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    }
    void TearDown() override
    {
        GR_D3D_Set_Lighting(false);
        lights.reset();
        GR_3D_Set_Mode(false);
        GR_3D_Transform_Set_Identity();
        // One test switches buffers off; restoring the flag here covers it even if it stops
        // halfway.
        g_SupportVBOs = true;
        Draw_Color = savedColour;
    }
};

// The colour at (x, y) with each channel within 1 of the expected one.
::testing::AssertionResult PixelNear(int32_t x, int32_t y, uint32_t expected)
{
    // Compares the four bytes one by one, alpha included, so that a difference in one channel
    // can't borrow from the next. An expected 0xA0 accepts 0x9F to 0xA1, which leaves room for
    // rounding in the lighting sums.
    const uint32_t got = GLContext_Pixel(x, y);
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = int((got >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 1)
            return ::testing::AssertionFailure() << std::hex << "(" << std::dec << x << ", " << y << ") is 0x"
                                                 << std::hex << got << ", not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Legacy3DShapesDrawTest, AnOrthographicBlockFaceCoversItsRoomRectangle)
{
    GR_3D_Draw_Block(100, 100, -50, 200, 200, 50, -1, 1, 1);
    // The probes lie 1 or 2 pixels either side of the edges at 100 and 200, which leaves the edge
    // pixels themselves open.
    EXPECT_EQ(GLContext_Pixel(101, 101), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(198, 198), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(98, 150), kShapeClear);
    EXPECT_EQ(GLContext_Pixel(150, 202), kShapeClear);

    // The world transform moves it.
    Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    // Moves the span 100 to 200 to 400 to 500 in x, so the old place must now be background.
    GR_3D_Transform_Set_Translation(300, 0, 0);
    GR_3D_Draw_Block(100, 100, -50, 200, 200, 50, -1, 1, 1);
    EXPECT_EQ(GLContext_Pixel(150, 150), kShapeClear);
    EXPECT_EQ(GLContext_Pixel(401, 101), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(498, 198), kShapeWhite);
}

// One pixel of a surface, or a marker when it cannot be read.
uint32_t Legacy3DSurfacePixel(int32_t id, int32_t x, int32_t y)
{
    // The caller owns the bitmap: it is unlocked and then deleted here. If locking gives no row,
    // value keeps its marker and the comparison fails visibly.
    IBitmap* bitmap = GR_Surface_Screenshot_Part(id, x, y, 1, 1);
    if (!bitmap) return 0xDEADBEEF;
    int32_t stride = 0;
    uint32_t value = 0xDEADBEEF;
    if (const auto* row = static_cast<const uint8_t*>(bitmap->LockBits(0, nullptr, &stride)))
        std::memcpy(&value, row, 4);
    bitmap->UnlockBits(nullptr);
    delete bitmap;
    return value;
}

TEST_F(Legacy3DShapesDrawTest, AnOrthographicBlockIsUprightInASurface)
{
    const int32_t id = GR_Surface_Create(64, 64, -1);
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, id));
    // The projection has to match the 64 × 64 target, as the one from SetUp spans the whole
    // window.
    GR_3D_Projection_Ortho(0, 0, 64, 64, 0);
    GR_3D_Draw_Block(4, 4, -5, 20, 12, 5, -1, 1, 1);
    ASSERT_TRUE(QXKSC_surface_reset_target());
    EXPECT_EQ(Legacy3DSurfacePixel(id, 10, 8), kShapeWhite);
    // The block covers rows 4 to 12. Upside down it would cover 52 to 60, so row 56 is the one
    // that would give a flipped image away.
    EXPECT_NE(Legacy3DSurfacePixel(id, 10, 56), kShapeWhite);
    EXPECT_NE(Legacy3DSurfacePixel(id, 30, 8), kShapeWhite);
    GR_Surface_Free(id, false);
}

TEST_F(Legacy3DShapesDrawTest, APerspectiveBlockFaceNearerThanTheRoomPlaneIsMagnified)
{
    GR_3D_Projection_Perspective(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
    // The room plane z = 0 maps one to one; a face at half the eye's distance doubles about the
    // centre (320, 240): x 300..340 -> 280..360.
    GR_3D_Draw_Block(300, 220, -320, 340, 260, 0, -1, 1, 1);
    // In y the face grows from 220..260 to 200..280. The probes lie 3 pixels either side of the
    // magnified edges, so a wrong eye distance shows up in both directions.
    EXPECT_EQ(GLContext_Pixel(283, 240), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(357, 240), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(277, 240), kShapeClear);
    EXPECT_EQ(GLContext_Pixel(363, 240), kShapeClear);
    EXPECT_EQ(GLContext_Pixel(320, 203), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(320, 197), kShapeClear);
}

TEST_F(Legacy3DShapesDrawTest, ADirectionalLightShadesTheFaceAndAmbientRemainsWhenDisabled)
{
    GR_D3D_Set_Lighting(true);
    GR_3D_Set_Ambient(0x202020);
    GR_3D_Light_Define_Direction(0, 0, 0, 1, 0x000080);
    GR_3D_Light_Enable(0, true);
    // The face's normal (0, 0, -1), negated, meets the light head on: red 0x80 + 0x20.
    GR_3D_Draw_Block(100, 100, -50, 200, 200, 50, -1, 1, 1);
    // In 0xAABBGGRR order the red byte is 0x80 + 0x20 = 0xA0, and green and blue hold just the
    // ambient 0x20.
    EXPECT_TRUE(PixelNear(150, 150, 0xFF2020A0));
    GR_3D_Light_Enable(0, false);
    // Drawn beside the first block, not over it, so neither the earlier pixels nor their depths
    // can affect the result.
    GR_3D_Draw_Block(300, 100, -50, 400, 200, 50, -1, 1, 1);
    EXPECT_TRUE(PixelNear(350, 150, 0xFF202020));
    // Lighting off: the plain colour.
    GR_D3D_Set_Lighting(false);
    // Green has bit 0 clear already, so the colour comes back exactly and needs no tolerance.
    Draw_Color = int32_t(0xFF00FF00u);
    GR_3D_Draw_Block(450, 100, -50, 550, 200, 50, -1, 1, 1);
    EXPECT_EQ(GLContext_Pixel(500, 150), 0xFF00FF00u);
}

TEST_F(Legacy3DShapesDrawTest, APointLightLightsInsideItsRangeOnly)
{
    GR_D3D_Set_Lighting(true);
    GR_3D_Set_Ambient(0x101010);
    // A near corner such as (100, 100, -50) is 10, 10 and 50 away, about 51.96 in all, under the
    // range of 60. The other block starts 190 away in x alone.
    GR_3D_Light_Define_Point(3, 110, 110, -100, 60, 0x0000FF);
    GR_3D_Light_Enable(3, true);
    // Every corner of the near face is within 52 of the light; the far block's are beyond 60.
    GR_3D_Draw_Block(100, 100, -50, 120, 120, 50, -1, 1, 1);
    GR_3D_Draw_Block(300, 100, -50, 320, 120, 50, -1, 1, 1);
    const uint32_t lit = GLContext_Pixel(110, 110);
    // A lower bound, not an exact value: light reaches the corners at a slant, with a cosine of
    // about 50 / 52. The unlit block can be checked closely, as it shows the ambient colour alone.
    EXPECT_GT(int(lit & 0xFF), 0xE0) << std::hex << lit;
    EXPECT_TRUE(PixelNear(310, 110, 0xFF101010));
}

// The top left 320 × 240 pixels, enough to hold the shapes of the tests that compare whole images.
std::vector<uint32_t> Region()
{
    return GLContext_Read(0, 0, 320, 240);
}

// Adds one empty model to the shapes fixture. It is destroyed before the base teardown, while the
// state it was drawn with is still set up.
struct Legacy3DModelDrawTest : Legacy3DShapesDrawTest
{
    int32_t model = -1;
    void SetUp() override
    {
        Legacy3DShapesDrawTest::SetUp();
        model = GR_3DM_Create();
    }
    void TearDown() override
    {
        GR_3DM_Destroy(model);
        Legacy3DShapesDrawTest::TearDown();
    }
};

TEST_F(Legacy3DModelDrawTest, VertexBuffersAndClientArraysDrawTheSamePixels)
{
    GR_3DM_Cylinder(model, 40, 40, -30, 200, 160, 30, 1, 1, true, 24);
    // The cylinder takes the draw colour and the fan brings its own, so both kinds of vertex go
    // through the comparison.
    GR_3DM_Primitive_Begin(model, ePrim_TriangleFan);
    GR_3DM_Vertex_Color(model, 220, 20, -60, 0x0000FF, 1);
    GR_3DM_Vertex_Color(model, 300, 20, -60, 0x00FF00, 1);
    GR_3DM_Vertex_Color(model, 300, 100, -60, 0xFF0000, 1);
    GR_3DM_Primitive_End(model);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    // Proves that the first image really came from buffers; otherwise the test could compare
    // client arrays with themselves.
    ASSERT_FALSE(g_TheModels[size_t(model)]->recorders[0]->triangles.buffers.empty());
    const std::vector<uint32_t> withBuffers = Region();
    EXPECT_EQ(GLContext_Pixel(120, 100), kShapeWhite);

    // Switched off before the second model is first drawn, because that draw is what records it.
    // The new model takes the same entries but has recorders of its own, so nothing recorded with
    // buffers is reused.
    g_SupportVBOs = false;
    const int32_t other = GR_3DM_Create();
    g_TheModels[size_t(other)]->entries = g_TheModels[size_t(model)]->entries;
    Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    GR_3DM_Draw(other, 0, 0, 0, -1);
    EXPECT_TRUE(g_TheModels[size_t(other)]->recorders[0]->triangles.buffers.empty());
    EXPECT_EQ(Region(), withBuffers);
    GR_3DM_Destroy(other);
}

TEST_F(Legacy3DModelDrawTest, TheDeviceEndingTakesTheStaticBuffersWhichTheNextDrawRemakes)
{
    GR_3DM_Block(model, 20, 20, -10, 100, 100, 10, 1, 1);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    // This reference is used again after the device has ended, so the recorder itself must survive
    // GR_D3D_End and lose just its buffers.
    GraphicsRecorder& recorder = *g_TheModels[size_t(model)]->recorders.at(0);
    ASSERT_EQ(recorder.triangles.buffers.size(), 1u);
    GR_D3D_End();
    EXPECT_TRUE(recorder.triangles.buffers.empty());
    // Named through the base class on purpose: the model fixture's own SetUp would create another
    // model and overwrite the index of the one under test.
    Legacy3DShapesDrawTest::SetUp();
    GR_3DM_Draw(model, 0, 0, 0, -1);
    EXPECT_EQ(recorder.triangles.buffers.size(), 1u);
    EXPECT_EQ(GLContext_Pixel(60, 60), kShapeWhite);
}

TEST_F(Legacy3DModelDrawTest, ANewDrawColourRecoloursOnlyTheDrawColourVertices)
{
    // The block has no colours of its own and follows the draw colour; the triangle after it
    // carries red in its vertices. One draw therefore has to recolour some vertices and leave
    // others alone.
    GR_3DM_Block(model, 20, 20, -10, 100, 100, 10, 1, 1);
    GR_3DM_Primitive_Begin(model, ePrim_TriangleList);
    GR_3DM_Vertex_Color(model, 150, 20, -10, 0x0000FF, 1);
    GR_3DM_Vertex_Color(model, 250, 20, -10, 0x0000FF, 1);
    GR_3DM_Vertex_Color(model, 150, 120, -10, 0x0000FF, 1);
    GR_3DM_Primitive_End(model);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    EXPECT_EQ(GLContext_Pixel(60, 60), kShapeWhite);
    EXPECT_EQ(GLContext_Pixel(160, 30), 0xFF0000FFu);
    Draw_Color = int32_t(0xFF00FF00u);
    Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    EXPECT_EQ(GLContext_Pixel(60, 60), 0xFF00FF00u);
    EXPECT_EQ(GLContext_Pixel(160, 30), 0xFF0000FFu);
    // Drawn at an offset, the world is put back afterwards.
    GR_3DM_Draw(model, 300, 0, 0, -1);
    // The offset of 300 moves the block's pixel at x = 60 to 360.
    EXPECT_EQ(GLContext_Pixel(360, 60), 0xFF00FF00u);
    // Element 12 holds the x translation of the world matrix, so a leftover offset would read 300
    // here.
    EXPECT_EQ(Graphics::m_CurrentMatrix[eMatrixWorld].m[12], 0.0f);
    // Three draws, with a new colour and an offset among them, still share one recorder; a change
    // of colour must not add another.
    EXPECT_EQ(g_TheModels[size_t(model)]->recorders.size(), 1u);
}

TEST_F(Legacy3DModelDrawTest, AFreedAndReusedTextureIndexIsRecordedAgain)
{
    const uint32_t red = 0xFF0000FF, blue = 0xFFFF0000;
    const int32_t first = GR_Texture_Create_And_Fill(1, 1, &red, 4);
    GR_3DM_Block(model, 20, 20, -10, 100, 100, 10, 1, 1);
    GR_3DM_Draw(model, 0, 0, 0, first);
    // The texel is multiplied by the white draw colour, whose red is 254, so red reads back as
    // 0xFF0000FE. Blue has no red in it and comes back unchanged below.
    EXPECT_EQ(GLContext_Pixel(60, 60), red & kShapeWhite);
    GR_Texture_Free(first);
    const int32_t second = GR_Texture_Create_And_Fill(1, 1, &blue, 4);
    // The case depends on the freed index being handed out again. With a different index the model
    // would be recorded anew anyway and the test would prove nothing.
    ASSERT_EQ(second, first);
    Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    GR_3DM_Draw(model, 0, 0, 0, second);
    EXPECT_EQ(GLContext_Pixel(60, 60), blue);
    // The stale recording is replaced, not kept beside the new one.
    EXPECT_EQ(g_TheModels[size_t(model)]->recorders.size(), 1u);
    GR_Texture_Free(second);
}

TEST_F(Legacy3DModelDrawTest, ASavedCylinderReloadsToTheSamePixels)
{
    // Borrows the file fixture's setup inside a test that already has another fixture. SetUp and
    // TearDown are protected, hence the public wrappers, and the empty TestBody is needed because
    // the base leaves it pure virtual. The framework doesn't run this object, so Open and Close
    // are called by hand.
    class Folders : public FileAreaTest
    {
    public:
        void TestBody() override {}
        void Open() { SetUp(); }
        void Close() { TearDown(); }
    } folders;
    folders.Open();
    GR_3DM_Cylinder(model, 40, 40, -30, 200, 160, 30, 1, 1, true, 24);
    // The tilt of 30 brings the cylinder's side into view as well as its cap. The transform stays
    // in force for both draws, so a difference in the images can come only from the saved and
    // reloaded model.
    GR_3D_Transform_Set_Rotation_X(30);
    GR_3D_Transform_Add_Translation(0, 40, 0);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    const std::vector<uint32_t> before = Region();
    ASSERT_TRUE(GR_3DM_SaveToFile(model, "cylinder.d3d"));
    const int32_t loaded = GR_3DM_Create();
    ASSERT_TRUE(GR_3DM_LoadFromFile(loaded, "cylinder.d3d"));
    Graphics::Clear(kShapeClear, 1.0f, 0, 3);
    GR_3DM_Draw(loaded, 0, 0, 0, -1);
    EXPECT_EQ(Region(), before);
    GR_3DM_Destroy(loaded);
    folders.Close();
}
} // namespace
