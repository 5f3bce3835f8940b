// Vector sprites drawn on the EGL context and read back: fills, colour transforms, frames,
// stencil masks, fringes, tiling, "draw_shape" sequences and the point test.
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "VectorShapes.h"
#include "support/GLTest.h"
#include "support/ScopedOverride.h"

namespace
{
uint32_t Channel(uint32_t pixel, int i)
{
    return (pixel >> (8 * i)) & 0xFF;
}

// Each channel within `tolerance` of the expected 0xAABBGGRR.
::testing::AssertionResult Near(uint32_t pixel, uint32_t expected, int tolerance = 3)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(Channel(pixel, i)) - int(Channel(expected, i))) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "pixel 0x" << pixel << ", expected 0x" << expected;
    return ::testing::AssertionSuccess();
}

class VectorDraw : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override { GR_Texture_Init(); }

    // The block built into `sprite`; the test fails when it is refused.
    void Build(CSprite& sprite, const PackVectorBlock& block, int32_t xo = 0, int32_t yo = 0)
    {
        const std::vector<uint8_t> bytes = Pack_VectorBlock(block);
        const char* error = nullptr;
        ASSERT_TRUE(sprite.BuildSWFData(bytes.data(), bytes.size(), xo, yo, &error)) << error;
        sprite.m_kind = 1;
    }
    void Draw(CSprite& sprite, int32_t frame, float x, float y, float scale = 1, float angle = 0,
              uint32_t colour = 0xFFFFFF, float alpha = 1)
    {
        sprite.DrawSWF(frame, float(sprite.m_xOrigin), float(sprite.m_yOrigin), x, y, scale, scale, angle,
                       colour, alpha);
        Graphics::Flush();
    }
    ScopedOverride<bool> m_aa{g_SWF_AA, false};
};

constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

TEST_F(VectorDraw, SolidFillsTakeTheColourTransformAndTheLastFrameIsMinusOne)
{
    PackVectorBlock block = RedSquareBlock(6);
    block.items.push_back(ShapeItem(2, Solid(kGreen), {Square(800, 0, 400)}));
    PackVectorObject tinted = Place(0, 1);
    tinted.mult = {128, 256, 256, 256};
    tinted.add = {0, 60, 0, 0};
    block.frames = {{{Place(0, 1)}, {}}, {{tinted, Place(1, 2)}, {}}};
    CSprite sprite;
    Build(sprite, block);

    Draw(sprite, 0, 10, 10);
    EXPECT_TRUE(Near(GLContext_Pixel(20, 20), kRed));
    EXPECT_EQ(GLContext_Pixel(35, 20), 0u);
    EXPECT_EQ(GLContext_Pixel(55, 20), 0u);

    // Frame -1 is frame 1: red halved, green added; the second shape 40 pixels along.
    Draw(sprite, -1, 10, 100);
    const uint32_t tintedPixel = GLContext_Pixel(20, 110);
    EXPECT_NEAR(int(Channel(tintedPixel, 0)), 127, 3); // ((255 × 255 >> 8) × 128 >> 8)
    EXPECT_NEAR(int(Channel(tintedPixel, 1)), 60, 3);  // 0 + 60
    EXPECT_EQ(Channel(tintedPixel, 2), 0u);
    EXPECT_TRUE(Near(GLContext_Pixel(55, 110), kGreen));

    // Scaled by 2 and turned a quarter about (200, 200): the square covers x 200..240, y 160..200.
    Draw(sprite, 0, 200, 200, 2, 90);
    EXPECT_TRUE(Near(GLContext_Pixel(220, 180), kRed));
    EXPECT_EQ(GLContext_Pixel(220, 220), 0u);
    // Colour and alpha of the draw.
    Draw(sprite, 0, 300, 10, 1, 0, 0x00FF00, 1);
    EXPECT_TRUE(Near(GLContext_Pixel(310, 20), 0xFE000000u, 3));
}

// Depth 1 clips to depth 3: the shapes at depths 2 and 3 show only inside it; depth 4 is whole.
TEST_F(VectorDraw, MasksClipTheDepthsTheyCoverAndArePoppedAfter)
{
    PackVectorBlock block;
    block.version = 6;
    block.items.push_back(ShapeItem(1, Solid(kRed), {Square(0, 0, 200)}));   // mask: 10 × 10
    block.items.push_back(ShapeItem(2, Solid(kBlue), {Square(0, 0, 400)}));  // 20 × 20
    block.items.push_back(ShapeItem(3, Solid(kGreen), {Square(0, 0, 400)})); // 20 × 20
    PackVectorObject third = Place(2, 3);
    third.matrix = {1, 0, 0, 0, 1, 400, 0, 0, 1}; // 20 pixels lower
    PackVectorObject fourth = Place(2, 4);
    fourth.matrix = {1, 0, 800, 0, 1, 0, 0, 0, 1}; // 40 pixels along
    block.frames = {{{Place(0, 1, 3), Place(1, 2), third, fourth}, {}}};
    block.bounds = {0, 1200, 0, 800};
    CSprite sprite;
    Build(sprite, block);
    Draw(sprite, 0, 100, 100);

    EXPECT_TRUE(Near(GLContext_Pixel(105, 105), kBlue));  // depth 2 inside the mask
    EXPECT_EQ(GLContext_Pixel(115, 105), 0u);             // outside: clipped, the mask itself unseen
    EXPECT_EQ(GLContext_Pixel(105, 125), 0u);             // depth 3 lies wholly outside the mask
    EXPECT_TRUE(Near(GLContext_Pixel(155, 115), kGreen)); // depth 4 after the pop: whole
    // The states come back: stencil off, colour writes on.
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColorWriteEnable), 15u);

    // With fringes on, the mask still gets none: the clipped square stops at the mask's edge.
    g_SWF_AA = true;
    Draw(sprite, 0, 300, 100);
    EXPECT_TRUE(Near(GLContext_Pixel(308, 105), kBlue));
    EXPECT_EQ(GLContext_Pixel(310, 105), 0u);
    EXPECT_EQ(GLContext_Pixel(305, 110), 0u);
    EXPECT_GT(Channel(GLContext_Pixel(339, 115), 3), 0u); // the fourth square's own fringe
}

TEST_F(VectorDraw, FringesRampOutOnlyWhenOn)
{
    CSprite sprite;
    Build(sprite, RedSquareBlock(6));
    Draw(sprite, 0, 10, 10);
    EXPECT_EQ(GLContext_Pixel(9, 20), 0u);
    g_SWF_AA = true;
    Draw(sprite, 0, 110, 10);
    const uint32_t edge = GLContext_Pixel(109, 20);
    EXPECT_GT(Channel(edge, 3), 0u);
    EXPECT_LT(Channel(edge, 3), 200u);
    EXPECT_TRUE(Near(GLContext_Pixel(120, 20), kRed));
    EXPECT_EQ(GLContext_Pixel(107, 20), 0u);
    // Width factor 0: no fringe.
    ScopedOverride<float> level(g_AA_extrascale, 0.0f);
    Draw(sprite, 0, 210, 10);
    EXPECT_EQ(GLContext_Pixel(209, 20), 0u);
}

TEST_F(VectorDraw, GradientAndBitmapFills)
{
    PackVectorBlock block;
    block.version = 6;
    // Linear: x 0..400 twips onto gradient space -16384..16384, black to white.
    PackVectorFill linear;
    linear.type = 2;
    linear.kind = 0;
    linear.matrix = {81.92f, 0, -16384, 0, 81.92f, -16384, 0, 0, 1};
    linear.records = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    PackVectorFill radial = linear;
    radial.kind = 1;
    radial.records = {{0, kRed}, {255, kBlue}};
    // A 2 × 2 bitmap, left column red, right green, 2 pixels per 200 twips.
    PackVectorItem bitmap;
    bitmap.type = 2;
    bitmap.id = 7;
    bitmap.kind = 6;
    bitmap.width = bitmap.height = 2;
    for (uint32_t p : {kRed, kGreen, kRed, kGreen})
        for (int i = 0; i < 4; ++i)
            bitmap.data[0].push_back(uint8_t(p >> (8 * i)));
    PackVectorFill repeat;
    repeat.type = 3;
    repeat.kind = 0;
    repeat.bitmapId = 7;
    repeat.matrix = {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 1};
    PackVectorFill clamp = repeat;
    clamp.kind = 1;
    block.items = {bitmap, ShapeItem(1, linear, {Square(0, 0, 400)}),
                   ShapeItem(2, radial, {Square(0, 0, 400)}), ShapeItem(3, repeat, {Square(0, 0, 400)}),
                   ShapeItem(4, clamp, {Square(0, 0, 400)})};
    PackVectorFrame frame;
    for (int32_t i = 1; i <= 4; ++i)
    {
        PackVectorObject o = Place(i, i);
        o.matrix = {1, 0, float(800 * (i - 1)), 0, 1, 0, 0, 0, 1}; // 40 pixels apart
        frame.objects.push_back(o);
    }
    block.frames = {frame};
    CSprite sprite;
    Build(sprite, block);
    Draw(sprite, 0, 0, 0);

    EXPECT_LT(Channel(GLContext_Pixel(1, 10), 0), 40u);   // linear: dark on the left
    EXPECT_GT(Channel(GLContext_Pixel(18, 10), 0), 215u); // light on the right
    EXPECT_TRUE(Near(GLContext_Pixel(50, 10), kRed, 40)); // radial: the centre
    EXPECT_GT(Channel(GLContext_Pixel(41, 1), 2), 200u);  // a corner: the last record
    // Bitmap coordinates 2.5 across: repeated, column 0 (red); clamped, column 1 (green).
    EXPECT_TRUE(Near(GLContext_Pixel(80 + 12, 5), kRed, 8));
    EXPECT_TRUE(Near(GLContext_Pixel(120 + 12, 5), kGreen, 8));
}

TEST_F(VectorDraw, TiledDrawingRepeatsAtTheSpriteWidth)
{
    PackVectorBlock block = RedSquareBlock(6);
    block.bounds = {0, 800, 0, 400}; // 40 × 20: a square, then a gap
    CSprite sprite;
    Build(sprite, block);
    ASSERT_EQ(sprite.m_width, 40);
    sprite.DrawSWFTiled(0, 5, 300, 1, 1, true, false, 0, 0, 640, 480, 0xFFFFFF, 1);
    Graphics::Flush();
    for (int x : {10, 50, 90, 610})
        EXPECT_TRUE(Near(GLContext_Pixel(x, 310), kRed)) << x;
    for (int x : {30, 70, 630})
        EXPECT_EQ(GLContext_Pixel(x, 310), 0u) << x;
    EXPECT_EQ(GLContext_Pixel(10, 330), 0u); // one row only
}

// A mask shape drawn in one call clips shapes drawn by later calls until a deeper shape pops it;
// the end call restores the states saved by the begin call.
TEST_F(VectorDraw, DrawShapeMasksHoldAcrossCalls)
{
    PackVectorBlock block;
    block.version = 6;
    block.items.push_back(ShapeItem(10, Solid(kRed), {Square(0, 0, 200)}));
    block.items.push_back(ShapeItem(11, Solid(kBlue), {Square(0, 0, 400)}));
    CSprite sprite;
    Build(sprite, block);
    g_States.SetRenderState(eRS_StencilRef, 9);
    const uint32_t before = g_States.GetRenderState(eRS_StencilRef);

    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    sprite.DrawShape(10, 2, 5, 100, 100, 1, 1, 0, 0xFFFFFF, 0, 1); // mask up to depth 5
    sprite.DrawShape(11, 3, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 0, 1); // clipped to 10 × 10
    sprite.DrawShape(11, 6, 0, 200, 100, 1, 1, 0, 0xFFFFFF, 0, 1); // pops the mask first: whole
    sprite.DrawShape(12, 6, 0, 300, 100, 1, 1, 0, 0xFFFFFF, 0, 1); // no such shape: nothing
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    Graphics::Flush();
    EXPECT_GT(Channel(GLContext_Pixel(105, 105), 2), 200u);
    EXPECT_EQ(GLContext_Pixel(115, 105), 0u);
    EXPECT_GT(Channel(GLContext_Pixel(215, 115), 2), 200u);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), before);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilEnable), 0u);

    // An end call with no masks only restores.
    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    g_States.SetRenderState(eRS_StencilRef, 3);
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_StencilRef), before);
}

TEST_F(VectorDraw, PointTestFollowsTheShapeTransform)
{
    PackVectorBlock block;
    block.version = 6;
    block.items.push_back(ShapeItem(5, Solid(kRed), {Square(0, 0, 400)})); // 20 × 20 pixels
    CSprite sprite;
    Build(sprite, block);
    struct Case
    {
        float angle, scale, px, py;
        bool inside;
    } cases[] = {
        {0, 1, 110, 110, true}, {0, 1, 125, 110, false},  {0, 1, 95, 110, false},
        {0, 2, 135, 135, true}, {0, 2, 145, 110, false},  // scaled to 40 × 40
        {90, 1, 110, 95, true}, {90, 1, 110, 105, false}, // a quarter turn: y runs up
    };
    for (const Case& c : cases)
        EXPECT_EQ(sprite.Collision(5, 100, 100, c.angle, c.scale, c.scale, c.px, c.py), c.inside)
            << c.angle << " " << c.scale << " " << c.px << "," << c.py;
    EXPECT_FALSE(sprite.Collision(6, 100, 100, 0, 1, 1, 110, 110));
}
} // namespace
