// The matrix rows against the renderer's matrices on the EGL context: set/get round trips and
// frustum planes built from a known view and projection.
#include "Files/Function/Function_3D.h"
#include "Files/Graphics/Graphics_View.h"
#include "support/GLContext.h"
#include "ThreeDWorld.h"

namespace
{
class MatrixDraw : public ThreeDWorld
{
protected:
    float saved[3][16];
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        ThreeDWorld::SetUp();
        for (int kind = 0; kind < 3; ++kind)
            Graphics::GetMatrix(eMatrix(kind), saved[kind]);
    }
    void TearDown() override
    {
        for (int kind = 0; kind < 3; ++kind)
            Graphics::SetMatrix(eMatrix(kind), saved[kind]);
        ThreeDWorld::TearDown();
    }
};

TEST_F(MatrixDraw, SetAndGetRoundTripForEachKind)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        std::vector<double> m;
        for (int i = 0; i < 16; ++i)
            m.push_back(kind * 100 + i + 0.5);
        g_transRoomExtentsDirty = false;
        Do("matrix_set", {Real(kind), Reals(m)});
        EXPECT_EQ(Numbers("matrix_get", {Real(kind)}), m) << kind;
        // Only the world matrix marks the room extents for recomputation.
        EXPECT_EQ(g_transRoomExtentsDirty, kind == 2) << kind;
    }
    EXPECT_EQ(ErrorOfRow("matrix_get", {Real(3)}), "Illegal matrix type");
    EXPECT_EQ(ErrorOfRow("matrix_set", {Real(-1), Reals(std::vector<double>(16, 0))}), "Illegal matrix type");
    EXPECT_EQ(ErrorOfRow("matrix_set", {Real(0), Reals(std::vector<double>(15, 0))}), "Illegal matrix");
    EXPECT_EQ(ErrorOfRow("matrix_set", {Real(0), Real(1)}), "Illegal matrix");
}

TEST_F(MatrixDraw, FrustumFromViewAndProjection)
{
    // Eye at x = 50: the view translates by -50; an orthographic box 200 × 100, depth 0-10.
    Do("matrix_set", {Real(0), Reals({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -50, 0, 0, 1})});
    Do("matrix_set",
       {Real(1), CallRow("matrix_build_projection_ortho", {Real(200), Real(100), Real(0), Real(10)}).value});
    EXPECT_EQ(Num("frustum_build"), 0);
    // Left plane: x + r + 0.5 >= 0 (d is not scaled with the normal); right: -x + r + 1.5 >= 0.
    EXPECT_NEAR(g_Frustrum[0][0], 1, 1e-6);
    EXPECT_NEAR(g_Frustrum[0][3], 0.5, 1e-6);
    EXPECT_NEAR(g_Frustrum[1][3], 1.5, 1e-6);
    struct Case
    {
        double x, y, z, r, inside;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1},   {-0.4, 0, 0, 0, 1}, {-0.6, 0, 0, 0, 0},   {-0.6, 0, 0, 0.2, 1},
        {1.4, 0, 0, 0, 1}, {1.6, 0, 0, 0, 0},  {0, 0, -0.5, 0, 0},   {0, 0, -0.5, 0.5, 1},
        {0, 0, 1.2, 0, 0}, {0, 1.2, 0, 0, 0},  {0, -1.2, 0, 0.3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num("frustum_test_sphere", {Real(c.x), Real(c.y), Real(c.z), Real(c.r)}), c.inside)
            << c.x << " " << c.y << " " << c.z << " " << c.r;
}
} // namespace
