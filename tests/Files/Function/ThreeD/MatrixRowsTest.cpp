// The matrix rows that need no graphics: building, multiplying, transforming, the script matrix
// stack and the frustum tests against planes from the default state.
#include <cstring>

#include "Files/Function/Function_3D.h"
#include "ThreeDWorld.h"

namespace
{
using MatrixRows = ThreeDWorld;

// Elements run row by row, with the translation in 12 to 14, as the row-vector form needs.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Gives sixteen consecutive values, so a swapped or transposed element shows up. Small whole
// numbers are exact as floats, which lets the tests compare with EXPECT_EQ.
std::vector<double> Range16(double first)
{
    std::vector<double> m;
    for (int i = 0; i < 16; ++i)
        m.push_back(first + i);
    return m;
}

TEST_F(MatrixRows, BuildsAndProjections)
{
    EXPECT_EQ(Numbers("matrix_build_identity"), kIdentity);
    EXPECT_EQ(Numbers("matrix_build", std::vector<TestValue>{Real(0), Real(0), Real(0), Real(0), Real(0),
                                                             Real(0), Real(1), Real(1), Real(1)}),
              kIdentity);
    // The arguments are position, rotation, then scale. The scale of 2 reaches the diagonal but
    // not the position, which stays 5, 6, 7.
    EXPECT_EQ(Numbers("matrix_build",
                      {Real(5), Real(6), Real(7), Real(0), Real(0), Real(0), Real(2), Real(2), Real(2)}),
              (std::vector<double>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}));
    // A z rotation of 90 degrees: the angle is negated, so x maps to -y... in row-vector form.
    const std::vector<double> r = Numbers(
        "matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(90), Real(1), Real(1), Real(1)});
    // The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(r[0], 0, 1e-6);
    EXPECT_NEAR(r[1], -1, 1e-6);
    EXPECT_NEAR(r[4], 1, 1e-6);
    EXPECT_EQ(ErrorOfRow("matrix_build", {Real(1)}), "Illegal argument count or type");

    // A zero width, or near equal to far, would divide by zero; the orthographic row answers both
    // with the identity. The perspective row below raises an error for a zero width but also gives
    // the identity when near equals far.
    EXPECT_EQ(Numbers("matrix_build_projection_ortho", {Real(0), Real(10), Real(1), Real(100)}), kIdentity);
    EXPECT_EQ(Numbers("matrix_build_projection_ortho", {Real(10), Real(10), Real(5), Real(5)}), kIdentity);
    const std::vector<double> ortho =
        Numbers("matrix_build_projection_ortho", {Real(200), Real(100), Real(0), Real(10)});
    // The scales are 2 / width and 2 / height: 2 / 200 is 0.01 and 2 / 100 is 0.02.
    EXPECT_FLOAT_EQ(ortho[0], 0.01f);
    EXPECT_FLOAT_EQ(ortho[5], 0.02f);
    EXPECT_EQ(ErrorOfRow("matrix_build_projection_perspective", {Real(0), Real(10), Real(1), Real(100)}),
              "matrix_build_projection_perspective() - can't have width or height of zero");
    EXPECT_EQ(Numbers("matrix_build_projection_perspective", {Real(10), Real(10), Real(3), Real(3)}),
              kIdentity);
    EXPECT_EQ(ErrorOfRow("matrix_build_projection_perspective_fov", {Real(60), Real(0), Real(1), Real(100)}),
              "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    // fov 90 degrees, aspect 1: the y scale is 1 / tan(45°) = 1.
    const std::vector<double> fov =
        Numbers("matrix_build_projection_perspective_fov", {Real(90), Real(1), Real(1), Real(100)});
    EXPECT_NEAR(fov[5], 1, 1e-6);
    const std::vector<double> look =
        Numbers("matrix_build_lookat",
                {Real(0), Real(0), Real(-10), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)});
    EXPECT_EQ(look.size(), 16u);
    // The eye sits at z = -10 looking along +z, so the view moves the world by +10 to bring the
    // eye to the origin.
    EXPECT_FLOAT_EQ(look[14], 10);
}

TEST_F(MatrixRows, MultiplyAndTransformVertex)
{
    const TestValue a = Reals(Range16(1));
    EXPECT_EQ(Numbers("matrix_multiply", {a, Reals(kIdentity)}), Range16(1));
    const TestValue translate = Reals({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    const TestValue scale = Reals({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    // a × b applies a first: translate then scale doubles the translation.
    const std::vector<double> ts = Numbers("matrix_multiply", {translate, scale});
    // 10 × 2 is 20 and 30 × 2 is 60; the opposite order would leave 10 and 30.
    EXPECT_EQ(ts[12], 20);
    EXPECT_EQ(ts[14], 60);
    // Argument count, argument kind and array length are refused separately, each with its own
    // message.
    EXPECT_EQ(ErrorOfRow("matrix_multiply", {a}), "Illegal argument count expected 2 got 1");
    EXPECT_EQ(ErrorOfRow("matrix_multiply", {a, Real(1)}), "Illegal argument type expected array");
    EXPECT_EQ(ErrorOfRow("matrix_multiply", {a, Reals({1, 2})}),
              "Illegal matrix expected array with 16 elements");

    EXPECT_EQ(Numbers("matrix_transform_vertex", {Reals(kIdentity), Real(1), Real(2), Real(3)}),
              (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Numbers("matrix_transform_vertex", {translate, Real(1), Real(2), Real(3)}),
              (std::vector<double>{11, 22, 33}));
    // Values past the 16th are ignored; fewer than 16 are refused.
    std::vector<double> longer = kIdentity;
    longer.push_back(99);
    EXPECT_EQ(Numbers("matrix_transform_vertex", {Reals(longer), Real(1), Real(2), Real(3)}),
              (std::vector<double>{1, 2, 3}));
    std::vector<double> shorter = kIdentity;
    shorter.pop_back();
    EXPECT_EQ(ErrorOfRow("matrix_transform_vertex", {Reals(shorter), Real(1), Real(2), Real(3)}),
              "Illegal matrix");
    EXPECT_EQ(ErrorOfRow("matrix_transform_vertex", {Real(1), Real(1), Real(2), Real(3)}),
              "Illegal argument type");
    // Elements of other kinds convert as numbers.
    std::vector<TestValue> mixed;
    for (double v : kIdentity)
        mixed.push_back(Real(v));
    // Elements 12 and 13 are the x and y translation, so transforming the origin reads them
    // straight back: "5" becomes 5 and true becomes 1.
    mixed[12] = Str("5");
    mixed[13] = Bool(1);
    EXPECT_EQ(Numbers("matrix_transform_vertex", {ArrayOf(mixed), Real(0), Real(0), Real(0)}),
              (std::vector<double>{5, 1, 0}));
}

TEST_F(MatrixRows, ScriptStack)
{
    // The stack is global, so the test empties it before relying on its depth.
    Do("matrix_stack_clear");
    EXPECT_EQ(Num("matrix_stack_is_empty"), 1);
    const TestValue m = Reals(Range16(1));
    Do("matrix_stack_push", {m});
    EXPECT_EQ(Numbers("matrix_stack_top"), Range16(1));
    EXPECT_EQ(Num("matrix_stack_is_empty"), 0);
    // The new top is M × previous top.
    const TestValue twice = Reals({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    Do("matrix_stack_push", {twice});
    const std::vector<double> top = Numbers("matrix_stack_top");
    EXPECT_EQ(top[0], 2);
    EXPECT_EQ(top[1], 4);
    // Element 12 tells the two orders apart: the last row of the scale is 0, 0, 0, 1, so M × top
    // keeps 13, while top × M would give 26.
    EXPECT_EQ(top[12], 13);

    // A failed push changes nothing: not the top index, not the top matrix.
    EXPECT_EQ(ErrorOfRow("matrix_stack_push", {Real(3)}), "matrix_stack_push() - argument must be matrix");
    // The length error carries the name matrix_stack_multiply although the row called is
    // matrix_stack_push.
    EXPECT_EQ(ErrorOfRow("matrix_stack_push", {Reals({1, 2, 3})}),
              "matrix_stack_multiply() - matrix not valid");
    // Index 0 is the base, so two successful pushes leave the top at 2.
    EXPECT_EQ(g_matstacktop, 2);
    EXPECT_EQ(Numbers("matrix_stack_top"), top);
    EXPECT_EQ(Num("matrix_stack_is_empty"), 0);

    Do("matrix_stack_pop");
    // Each level keeps its own product, so a pop brings the earlier matrix back without undoing
    // any multiplication.
    EXPECT_EQ(Numbers("matrix_stack_top"), Range16(1));
    EXPECT_EQ(ErrorOfRow("matrix_stack_set", {Real(1)}), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(ErrorOfRow("matrix_stack_set", {}), "matrix_stack_set() - expects matrix");
    EXPECT_EQ(ErrorOfRow("matrix_stack_set", {Reals({1})}), "matrix_stack_set() - Illegal matrix");
    // Setting replaces the top outright; a multiplication would not give Range16(3) back.
    Do("matrix_stack_set", {Reals(Range16(3))});
    EXPECT_EQ(Numbers("matrix_stack_top"), Range16(3));

    // Fifty pushes fill the stack; the next is refused and changes nothing.
    Do("matrix_stack_clear");
    // A push without an argument repeats the top, here the identity. With the base at index 0,
    // fifty pushes end at index 50.
    for (int i = 0; i < 50; ++i)
        Do("matrix_stack_push");
    EXPECT_EQ(ErrorOfRow("matrix_stack_push"), "matrix_stack_push() - stack is full");
    EXPECT_EQ(g_matstacktop, 50);
    EXPECT_EQ(Numbers("matrix_stack_top"), kIdentity);

    // A pop below the bottom makes the base the identity.
    Do("matrix_stack_clear");
    // The base is first made something other than the identity, otherwise the reset done by the
    // pop could not be seen.
    Do("matrix_stack_set", {Reals(Range16(1))});
    Do("matrix_stack_pop");
    EXPECT_EQ(Num("matrix_stack_is_empty"), 1);
    EXPECT_EQ(Numbers("matrix_stack_top"), kIdentity);
}

TEST_F(MatrixRows, FrustumSphereBeforeAnyBuild)
{
    float saved[6][4];
    // The planes are global and the fixture does not restore them, so the test saves them itself.
    // Failed EXPECT checks do not leave the function, so the restore at the end still runs.
    std::memcpy(saved, g_Frustrum, sizeof saved);
    for (auto& plane : g_Frustrum)
    {
        // At the origin with radius 0 each plane gives exactly 0, which counts as inside. At x = 1
        // it gives -99999, which is outside. A NaN coordinate makes the comparison false, so the
        // sphere is reported outside as well.
        plane[0] = plane[1] = plane[2] = -99999.0f;
        plane[3] = 0;
    }
    EXPECT_EQ(Num("frustum_test_sphere", {Real(0), Real(0), Real(0), Real(0)}), 1);
    EXPECT_EQ(Num("frustum_test_sphere", {Real(1), Real(0), Real(0), Real(0)}), 0);
    EXPECT_EQ(Num("frustum_test_sphere", {Real(std::nan("")), Real(0), Real(0), Real(0)}), 0);
    std::memcpy(g_Frustrum, saved, sizeof saved);
}
} // namespace
