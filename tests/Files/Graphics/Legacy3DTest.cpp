// 3-D mode, the drawing depth, projections, the world transform and its stack, and the light
// table, on the renderer without a GL context (matrices and states are kept, batches dropped).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics_API/GL_Context.h"
#include "support/SavedLights.h"
#include "support/ScopedOverride.h"

namespace
{
// Starts each test in 2-D mode with an empty stack and an identity world, and resets the renderer
// globals afterwards, because they outlive a test.
struct Legacy3DTest : ::testing::Test
{
    // Given no new value, it just remembers the flag, which the depth test changes row by row.
    ScopedOverride<bool> tarn{g_isTarn};
    void SetUp() override
    {
        ASSERT_FALSE(GL_HasContext());
        Graphics_SetDeviceSize(0, 0);
        g_RenderTargetActive = 1;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0x8));
        GR_3D_Set_Mode(false);
        GR_3D_Transform_Stack_Clear();
        GR_3D_Transform_Set_Identity();
    }
    void TearDown() override
    {
        GR_3D_Set_Mode(false);
        GR_Depth = 0;
        // Put back here by hand, together with the other globals, and not left to the member's
        // destructor.
        tarn.Restore();
        g_RenderTargetActive = 1;
        Graphics::ResetVBuffers();
    }
};

// Returns a copy, so a world read before a change can be compared with the one after it.
qxMatrix World()
{
    qxMatrix m;
    Graphics::GetMatrix(eMatrixWorld, m.m);
    return m;
}

// For matrices reached by different calculations, where the last bits may differ. Tests that need
// exact equality compare the bytes.
void ExpectMatrixNear(const qxMatrix& a, const qxMatrix& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

// Reserves three vertices and ignores the memory it gets, since the tests look only at how many
// are queued.
void QueueTriangle()
{
    Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 3);
}

TEST_F(Legacy3DTest, SwitchingModeOnTwiceFlushesOnceAndTheDepthTestFollows)
{
    QueueTriangle();
    ASSERT_GT(Graphics::CurrentVertexCount(), 0);
    EXPECT_TRUE(GR_3D_Set_Mode(true));
    // Vertices queued in the old mode have to leave before the depth test changes, or they would
    // be drawn with the new state.
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
    EXPECT_TRUE(GR_3DMode);
    EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 1u);

    QueueTriangle();
    const int32_t queued = Graphics::CurrentVertexCount();
    EXPECT_TRUE(GR_3D_Set_Mode(true));
    // Setting the mode that is already on leaves the queue alone, so repeated calls don't break up
    // a batch.
    EXPECT_EQ(Graphics::CurrentVertexCount(), queued);

    EXPECT_TRUE(GR_3D_Set_Mode(false));
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
    EXPECT_EQ(g_States.GetRenderState(eRS_ZEnable), 0u);
}

TEST_F(Legacy3DTest, DrawingDepthIsClampedInThreeDModeOrTheNewerLayoutAndZeroOtherwise)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        bool mode, tarn;
        // The limits are -16000 and 16000, and NaN ends at the lower one. Either the mode or the
        // flag is enough to keep a depth, and with both off even a depth within the limits becomes
        // 0.
        float depth, expected;
    } rows[] = {
        {true, false, 20000, 16000}, {true, false, -20000, -16000}, {true, false, nan, -16000},
        {true, false, 12.5f, 12.5f}, {false, true, 20000, 16000},   {false, true, -7, -7},
        {false, false, 20000, 0},    {false, false, -7, 0},
    };
    for (const Row& row : rows)
    {
        GR_3D_Set_Mode(row.mode);
        g_isTarn = row.tarn;
        // No row expects 99, so a call that left the depth as it was would fail.
        GR_Depth = 99;
        GR_3D_Set_Depth(row.depth);
        EXPECT_EQ(GR_Depth, row.expected) << row.mode << row.tarn << " " << row.depth;
    }
}

TEST_F(Legacy3DTest, AddFormsApplyAfterTheTransformsAlreadyInTheWorld)
{
    GR_3D_Transform_Set_Translation(1, 2, 3);
    GR_3D_Transform_Add_Scaling(2, 3, 4);
    float x = 1, y = 1, z = 1;
    GR_3D_TransformVertex(x, y, z);
    // The point moves to (2, 3, 4) and is then scaled to (4, 9, 16). The other order would give
    // (3, 5, 7).
    EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{4, 9, 16}));

    GR_3D_Transform_Set_Rotation_Z(90);
    GR_3D_Transform_Add_Translation(10, 0, 0);
    x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    qxMatrix z90;
    qxMatrix::SetZRotation(z90, 90);
    // The translation comes after the rotation, so the 10 is added to x and isn't turned. The
    // rotated part is read from qxMatrix, so the test doesn't fix the direction of the turn
    // itself.
    EXPECT_NEAR(x, z90.m[0] + 10, 1e-5f);
    EXPECT_NEAR(y, z90.m[1], 1e-5f);
}

TEST_F(Legacy3DTest, OnlyTheAxisFormTurnsTheOtherWay)
{
    struct Row
    {
        void (*set)(float);
        void (*add)(float);
        float axis[3];
    } rows[] = {
        {GR_3D_Transform_Set_Rotation_X, GR_3D_Transform_Add_Rotation_X, {1, 0, 0}},
        {GR_3D_Transform_Set_Rotation_Y, GR_3D_Transform_Add_Rotation_Y, {0, 1, 0}},
        {GR_3D_Transform_Set_Rotation_Z, GR_3D_Transform_Add_Rotation_Z, {0, 0, 1}},
    };
    for (const Row& row : rows)
    {
        row.set(35);
        const qxMatrix single = World();
        GR_3D_Transform_Set_Rotation_Axis(row.axis[0], row.axis[1], row.axis[2], 35);
        // A rotation about a coordinate axis must give the same world as the matching single-axis
        // call with the same angle.
        ExpectMatrixNear(World(), single);
        row.add(35);
        const qxMatrix twice = World();
        // Both paths must end at 70 degrees. The add form is applied twice from the identity,
        // because it builds on the world that is already there.
        GR_3D_Transform_Set_Identity();
        GR_3D_Transform_Add_Rotation_Axis(row.axis[0], row.axis[1], row.axis[2], 35);
        GR_3D_Transform_Add_Rotation_Axis(row.axis[0], row.axis[1], row.axis[2], 35);
        ExpectMatrixNear(World(), twice);
    }
    // The axis is normalised: a long axis turns the same way.
    GR_3D_Transform_Set_Rotation_Z(20);
    const qxMatrix z20 = World();
    // The axis has length 5. Used as it is, it would scale the matrix.
    GR_3D_Transform_Set_Rotation_Axis(0, 0, 5, 20);
    ExpectMatrixNear(World(), z20);
}

TEST_F(Legacy3DTest, TheStackHoldsFiftyOneWorldsAndRefusesBeyondAndBelow)
{
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    EXPECT_FALSE(GR_3D_Transform_Stack_Pop());
    EXPECT_FALSE(GR_3D_Transform_Stack_Top());
    EXPECT_FALSE(GR_3D_Transform_Stack_Discard());
    // World i is moved by i along x, so m[12] tells later which world came back.
    for (int i = 0; i < 51; ++i)
    {
        GR_3D_Transform_Set_Translation(float(i), 0, 0);
        EXPECT_TRUE(GR_3D_Transform_Stack_Push()) << i;
    }
    // mstacktop is the index of the top world and not a count, so 51 worlds end at 50.
    EXPECT_EQ(mstacktop, 50);
    GR_3D_Transform_Set_Translation(99, 0, 0);
    EXPECT_FALSE(GR_3D_Transform_Stack_Push());
    EXPECT_EQ(mstacktop, 50);
    // The refused push must not have written its 99 over the top world.
    EXPECT_EQ(mstack[50].m[12], 50.0f);

    // Top restores without removing; discard removes without restoring; pop does both.
    EXPECT_TRUE(GR_3D_Transform_Stack_Top());
    // The world was at 99 after the refused push, so this 50 comes from the stack.
    EXPECT_EQ(World().m[12], 50.0f);
    EXPECT_EQ(mstacktop, 50);
    EXPECT_TRUE(GR_3D_Transform_Stack_Discard());
    // The world stays at 50 although entry 50 is gone, so the pop that follows brings back 49 and
    // leaves 48 on top.
    EXPECT_EQ(World().m[12], 50.0f);
    EXPECT_TRUE(GR_3D_Transform_Stack_Pop());
    EXPECT_EQ(World().m[12], 49.0f);
    EXPECT_EQ(mstacktop, 48);
    EXPECT_FALSE(GR_3D_Transform_Stack_Empty());
    GR_3D_Transform_Stack_Clear();
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
}

TEST_F(Legacy3DTest, APushTranslateAndPopRestoresTheWorldExactly)
{
    GR_3D_Transform_Set_Rotation_Axis(0.3f, 0.5f, 0.7f, 33.3f);
    GR_3D_Transform_Add_Scaling(1.5f, 0.25f, 3);
    const qxMatrix before = World();
    ASSERT_TRUE(GR_3D_Transform_Stack_Push());
    GR_3D_Transform_Add_Translation(17, -4, 2);
    ASSERT_TRUE(GR_3D_Transform_Stack_Pop());
    // Compared byte for byte: the stack returns the stored matrix, whereas undoing the translation
    // by calculation could leave rounding errors.
    EXPECT_EQ(std::memcmp(World().m, before.m, sizeof before.m), 0);
}

TEST_F(Legacy3DTest, EveryWorldSetButTheStackTopMarksTheRoomExtents)
{
    GR_3D_Transform_Stack_Push();
    void (*sets[])() = {
        [] { GR_3D_Transform_Set_Identity(); },
        [] { GR_3D_Transform_Add_Translation(1, 1, 1); },
        [] { GR_3D_Transform_Stack_Pop(); },
        [] { GR_3D_Projection_LookAt(0, 0, -10, 0, 0, 0, 0, 1, 0); },
        [] { GR_3D_Projection_Perspective(0, 0, 640, 480, 0); },
        [] { GR_3D_Projection_Ortho(0, 0, 640, 480, 0); },
    };
    for (auto set : sets)
    {
        // Each round pushes a world first, so the pop in the list has something to restore. The
        // flag is cleared after the push, so only the call under test can set it.
        GR_3D_Transform_Stack_Push();
        g_transRoomExtentsDirty = false;
        set();
        EXPECT_TRUE(g_transRoomExtentsDirty);
    }
    // There must be a world to restore, since a refused call would leave the flag clear as well
    // and prove nothing.
    GR_3D_Transform_Stack_Push();
    g_transRoomExtentsDirty = false;
    EXPECT_TRUE(GR_3D_Transform_Stack_Top());
    EXPECT_FALSE(g_transRoomExtentsDirty);
}

TEST_F(Legacy3DTest, ProjectionsSetTheirKindPlanesAndCulling)
{
    qxMatrix projection;
    GR_3D_Projection_LookAt_Ext(0, 0, -100, 0, 0, 0, 0, 1, 0, 60, 4.0f / 3, 2, 500);
    EXPECT_FALSE(g_ProjIsOrtho);
    EXPECT_EQ(g_ProjNear, 2);
    EXPECT_EQ(g_ProjFar, 500);
    EXPECT_FALSE(g_SurfaceIgnoreCull);
    qxMatrix expected;
    // The call takes its angle in degrees, while the matrix function takes radians.
    qxMatrix::PerspectiveFovLH(expected, 60 * 3.14159265358979f / 180, 4.0f / 3, 2, 500);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    ExpectMatrixNear(projection, expected);

    GR_3D_Projection_Ortho(0, 0, 640, 480, 0);
    EXPECT_TRUE(g_ProjIsOrtho);
    EXPECT_TRUE(g_SurfaceIgnoreCull);
    GR_3D_Projection_Perspective(0, 0, 640, 480, 0);
    EXPECT_FALSE(g_ProjIsOrtho);
    EXPECT_EQ(g_ProjNear, 1);
    EXPECT_EQ(g_ProjFar, 32000);
    EXPECT_FALSE(g_SurfaceIgnoreCull);
    // The view is 1 wide and 480 / 640 = 0.75 high at the near plane, which is at distance 1. At a
    // distance of 640 it is therefore 640 by 480, the size of the room area.
    qxMatrix::PerspectiveLH(expected, 1, 480.0f / 640, 1, 32000);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    ExpectMatrixNear(projection, expected);
    // The perspective eye stands w in front of the room plane.
    qxMatrix view;
    Graphics::GetMatrix(eMatrixView, view.m);
    EXPECT_NEAR(view.m[14], 640, 1e-3f);
}

TEST_F(Legacy3DTest, InARenderTargetTheOrthographicHeightTurnsOver)
{
    qxMatrix onWindow, inSurface;
    GR_3D_Projection_Ortho(0, 0, 200, 100, 0);
    Graphics::GetMatrix(eMatrixProjection, onWindow.m);
    // A value of -1 stands for drawing into a surface. TearDown sets it back to 1 for the tests
    // that follow.
    g_RenderTargetActive = -1;
    GR_3D_Projection_Ortho(0, 0, 200, 100, 0);
    Graphics::GetMatrix(eMatrixProjection, inSurface.m);
    EXPECT_EQ(onWindow.m[5], -inSurface.m[5]);
    // The scale is 2 / height, so 100 gives 0.02. Only its sign depends on the target, and the
    // width keeps its scale.
    EXPECT_NEAR(inSurface.m[5], 2.0f / 100, 1e-7f);
    EXPECT_EQ(onWindow.m[0], inSurface.m[0]);
}

TEST_F(Legacy3DTest, DegenerateProjectionsGiveTheIdentity)
{
    const qxMatrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    qxMatrix projection;
    // A field of view of 0 has no finite scale, and the width of 0 further down would be a
    // divisor. The identity keeps infinities and NaN out of the projection.
    GR_3D_Projection_LookAt_Ext(0, 0, -100, 0, 0, 0, 0, 1, 0, 0, 1, 1, 100);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    ExpectMatrixNear(projection, identity);
    GR_3D_Projection_Perspective(0, 0, 0, 480, 0);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    ExpectMatrixNear(projection, identity);
}

// Each test starts from the light table's start values and puts back what it found.
struct LightTableTest : ::testing::Test
{
    std::optional<SavedRendererLights> lights;
    void SetUp() override
    {
        // The lights are saved before the loop changes them. The optional delays this from the
        // fixture's construction to SetUp, and resetting it gives them back.
        lights.emplace();
        for (int i = 0; i < 8; ++i)
        {
            g_LightTypes[i] = 0;
            // Enabling recounts the lights, so once all eight are off the counts are zero too.
            GR_3D_Light_Enable(i, false);
        }
    }
    void TearDown() override { lights.reset(); }
};

TEST_F(LightTableTest, DefiningStoresColourPlaceAndRangeByIndexAndSeven)
{
    // 9 & 7 is 1, so this is light 1. A range of 0 is raised to 0.001, and so is the negative one
    // below.
    GR_3D_Light_Define_Point(9, 1, 2, 3, 0, 0x0000FF);
    EXPECT_EQ(g_LightTypes[1], 1);
    // The fourth number tells the kinds apart: 1 for a point light's place, 0 for a direction.
    EXPECT_EQ((std::vector<float>(g_LightPos[1], g_LightPos[1] + 4)), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_FLOAT_EQ(g_LightRange[1], 0.001f);
    // Red is the lowest byte of the colour, and the factor is about 1 / 255.
    EXPECT_FLOAT_EQ(g_LightColour[1][0], 255 * 0.003921569f);
    EXPECT_EQ(g_LightColour[1][1], 0);
    EXPECT_EQ(g_LightColour[1][3], 1);
    GR_3D_Light_Define_Point(1, 1, 2, 3, -5, 0);
    EXPECT_FLOAT_EQ(g_LightRange[1], 0.001f);
    GR_3D_Light_Define_Point(1, 1, 2, 3, 40, 0);
    EXPECT_EQ(g_LightRange[1], 40);

    // The lowest three bits of -6 are 010, so a negative index lands on light 2.
    GR_3D_Light_Define_Direction(-6, 0, 0, 1, 0xFF0000);
    EXPECT_EQ(g_LightTypes[2], 0);
    EXPECT_EQ((std::vector<float>(g_LightPos[2], g_LightPos[2] + 4)), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(g_LightRange[2], 1000000.0f);
    EXPECT_FLOAT_EQ(g_LightColour[2][2], 255 * 0.003921569f);

    GR_3D_Set_Ambient(0x804020);
    // Red comes from the low byte, 0x20, and blue from the high one, 0x80.
    EXPECT_FLOAT_EQ(g_LightAmbient[0], 0x20 * 0.003921569f);
    EXPECT_FLOAT_EQ(g_LightAmbient[2], 0x80 * 0.003921569f);
    EXPECT_EQ(g_LightAmbient[3], 1);
    // Defining enables nothing.
    EXPECT_EQ(g_LightFlags, 0);
    EXPECT_EQ(g_MaxUsedLights, 0);
}

TEST_F(LightTableTest, EnablingRecountsByTypeAndDefiningDoesNot)
{
    const int types[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        if (types[i] == 0)
            GR_3D_Light_Define_Direction(i, 0, 0, 1, 0xFFFFFF);
        else
            GR_3D_Light_Define_Point(i, 0, 0, 0, 10, 0xFFFFFF);
        GR_3D_Light_Enable(i, true);
    }
    struct Counts
    {
        int32_t directional, point, highest, max;
        bool operator==(const Counts&) const = default;
    };
    auto counts = [] {
        return Counts{g_NumUsedDirectionalLights, g_NumUsedPointLights, g_HighestUsedLight, g_MaxUsedLights};
    };
    // The last number is the larger of the two counts by type, not the total of 4. The third is
    // the highest index in use.
    EXPECT_TRUE(counts() == (Counts{2, 2, 3, 2}));
    GR_3D_Light_Enable(3, false);
    EXPECT_TRUE(counts() == (Counts{2, 1, 2, 2}));
    // Light 0 turns into a point light while enabled: counted so only at the next enable call.
    GR_3D_Light_Define_Point(8, 0, 0, 0, 10, 0xFFFFFF);
    EXPECT_TRUE(counts() == (Counts{2, 1, 2, 2}));
    // Light 5 is already off, so the call changes no light, but it still recounts. Lights 0 and 1
    // are now points and light 2 is directional.
    GR_3D_Light_Enable(5, false);
    EXPECT_TRUE(counts() == (Counts{1, 2, 2, 2}));
    for (int i = 0; i < 4; ++i)
        GR_3D_Light_Enable(i, false);
    // With no light on, the highest index reads 0, the same as when only light 0 is on.
    EXPECT_TRUE(counts() == (Counts{0, 0, 0, 0}));
    EXPECT_EQ(g_LightFlags, 0);
}
} // namespace
