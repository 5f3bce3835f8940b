/*
 * Checks the matrix builders, products and the reciprocal square root against elements worked out
 * by hand. Small helpers make the expected matrices as the identity or zero plus a few changes,
 * and other helpers run a builder over a matrix filled with junk bytes, so an element left
 * unwritten shows up as a mismatch. Matrices are sixteen floats, row after row, applied to row
 * vectors, so a translation sits in elements 12 to 14. Builder results are compared within a
 * tolerance, while aliased products and the square root are compared bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Matrix.h"

namespace
{
qxMatrix Identity()
{
    qxMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

// Identity except the listed elements.
qxMatrix IdentityWith(std::initializer_list<std::pair<int, float>> changes)
{
    // Later pairs overwrite earlier ones, and an index must be 0 to 15, as nothing checks it here.
    qxMatrix m = Identity();
    for (auto [index, value] : changes)
        m.m[index] = value;
    return m;
}

// Zero except the listed elements.
qxMatrix ZeroWith(std::initializer_list<std::pair<int, float>> changes)
{
    qxMatrix m{};
    for (auto [index, value] : changes)
        m.m[index] = value;
    return m;
}

// The tolerance is absolute, and a NaN in either matrix fails because no comparison with NaN
// holds.
void ExpectNear(const qxMatrix& actual, const qxMatrix& expected, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-6f) << what << " element " << i;
}

// Row vector (x, y, z, 1) times m.
qxVector3 Transform(const qxVector3& v, const qxMatrix& m)
{
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12],
            v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]};
}

struct BuilderCase
{
    const char* what;
    qxMatrix actual;
    qxMatrix expected;
};

// a and b mean field of view and aspect for PerspectiveFovLH, but width and height for
// PerspectiveLH and OrthoLH.
qxMatrix Built(void (*build)(qxMatrix&, float, float, float, float), float a, float b, float zn, float zf)
{
    qxMatrix m;
    // Four 0x5A bytes read as a float of about 1.5e16, far from every expected element.
    std::memset(&m, 0x5A, sizeof m); // every element must be written
    build(m, a, b, zn, zf);
    return m;
}

qxMatrix Rotated(void (*build)(qxMatrix&, float), float degrees)
{
    qxMatrix m;
    std::memset(&m, 0x5A, sizeof m);
    build(m, degrees);
    return m;
}

TEST(Matrix, BuildersGiveTheDocumentedElements)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The field of view is in radians, unlike the rotation builders, which take degrees.
    const float halfPi = 1.5707964f;
    // The depth elements follow from zn and zf: for the perspective case with 1 and 3, element 10
    // is 3 / (3 - 1) = 1.5 and element 14 is -1 * 1.5. For OrthoLH with the same planes they are 1
    // / (3 - 1) = 0.5 and -0.5. Inputs that would divide by zero, or that are NaN, must give the
    // identity.
    const BuilderCase cases[] = {
        {"SetZRotation 90", Rotated(qxMatrix::SetZRotation, 90),
         IdentityWith({{0, 0}, {1, -1}, {4, 1}, {5, 0}})},
        {"SetXRotation 90", Rotated(qxMatrix::SetXRotation, 90),
         IdentityWith({{5, 0}, {6, -1}, {9, 1}, {10, 0}})},
        {"SetYRotation 90", Rotated(qxMatrix::SetYRotation, 90),
         IdentityWith({{0, 0}, {2, 1}, {8, -1}, {10, 0}})},
        {"PerspectiveFovLH 90deg", Built(qxMatrix::PerspectiveFovLH, halfPi, 1, 1, 2),
         ZeroWith({{0, 1}, {5, 1}, {10, 2}, {11, 1}, {14, -2}})},
        {"PerspectiveFovLH aspect 2", Built(qxMatrix::PerspectiveFovLH, halfPi, 2, 1, 2),
         ZeroWith({{0, 0.5f}, {5, 1}, {10, 2}, {11, 1}, {14, -2}})},
        {"PerspectiveLH", Built(qxMatrix::PerspectiveLH, 2, 4, 1, 3),
         ZeroWith({{0, 1}, {5, 0.5f}, {10, 1.5f}, {11, 1}, {14, -1.5f}})},
        {"OrthoLH 640x480", Built(qxMatrix::OrthoLH, 640, 480, 0, 1),
         ZeroWith({{0, 1.0f / 320}, {5, 1.0f / 240}, {10, 1}, {14, 0}, {15, 1}})},
        {"OrthoLH zn 1 zf 3", Built(qxMatrix::OrthoLH, 2, 2, 1, 3),
         ZeroWith({{0, 1}, {5, 1}, {10, 0.5f}, {14, -0.5f}, {15, 1}})},
        {"PerspectiveFovLH zn = zf", Built(qxMatrix::PerspectiveFovLH, halfPi, 1, 5, 5), Identity()},
        {"PerspectiveFovLH fovy 0", Built(qxMatrix::PerspectiveFovLH, 0, 1, 1, 2), Identity()},
        {"PerspectiveFovLH aspect NaN", Built(qxMatrix::PerspectiveFovLH, halfPi, nan, 1, 2), Identity()},
        {"PerspectiveLH width 0", Built(qxMatrix::PerspectiveLH, 0, 1, 1, 2), Identity()},
        {"PerspectiveLH zn = zf", Built(qxMatrix::PerspectiveLH, 1, 1, 2, 2), Identity()},
        {"OrthoLH height NaN", Built(qxMatrix::OrthoLH, 1, nan, 0, 1), Identity()},
        {"OrthoLH height 0", Built(qxMatrix::OrthoLH, 1, 0, 0, 1), Identity()},
        {"OrthoLH zn = zf", Built(qxMatrix::OrthoLH, 1, 1, 0, 0), Identity()},
    };
    for (const BuilderCase& c : cases)
        ExpectNear(c.actual, c.expected, c.what);
}

TEST(Matrix, MultiplyAppliesTheLeftMatrixFirst)
{
    qxMatrix translate = IdentityWith({{12, 5}});
    qxMatrix rotate;
    qxMatrix::SetZRotation(rotate, 90);
    qxMatrix both;
    qxMatrix::Multiply(both, translate, rotate);
    // (1, 0, 0) moves to (6, 0, 0), then turns to (0, -6, 0).
    qxVector3 p = Transform({1, 0, 0}, both);
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, -6, 1e-5f);
    EXPECT_NEAR(p.z, 0, 1e-5f);

    // a holds 1 to 16 and b holds 8 down to 0.5, so no two elements within a matrix are equal and
    // a swapped index changes the result.
    qxMatrix a, b, expected;
    for (int i = 0; i < 16; ++i)
    {
        a.m[i] = static_cast<float>(i + 1);
        b.m[i] = static_cast<float>(16 - i) * 0.5f;
    }
    qxMatrix::Multiply(expected, a, b);
    EXPECT_FLOAT_EQ(expected.m[1], 1 * 7.5f + 2 * 5.5f + 3 * 3.5f + 4 * 1.5f); // row 0 . column 1
    // The output may be either operand. Writing elements straight into it would spoil inputs still
    // needed for later ones, so both aliased results must match the separate one exactly.
    qxMatrix intoLeft = a;
    qxMatrix::Multiply(intoLeft, intoLeft, b);
    qxMatrix intoRight = b;
    qxMatrix::Multiply(intoRight, a, intoRight);
    EXPECT_EQ(std::memcmp(&intoLeft, &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(&intoRight, &expected, sizeof expected), 0);
}

TEST(Matrix, TransposeSwapsRowsAndColumnsEvenInPlace)
{
    qxMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    // Source and destination are the same, so a plain element copy would lose element 1 once
    // element 4 is written over it.
    qxMatrix::Transpose(m, m);
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], expected[i]) << i;
}

TEST(Matrix, RotationAxisNormalisesAndMatchesTheAxisRotations)
{
    qxVector3 axis{0, 0, 2};
    qxMatrix aboutZ, z;
    qxMatrix::CreateRotationAxis(aboutZ, axis, 30);
    // The angle is negated because CreateRotationAxis turns the opposite way to the SetXRotation
    // and SetZRotation builders.
    qxMatrix::SetZRotation(z, -30);
    ExpectNear(aboutZ, z, "axis (0,0,2) vs SetZRotation(-30)");
    // The axis is normalised in the caller's own vector, so (0, 0, 2) comes back as (0, 0, 1).
    EXPECT_FLOAT_EQ(axis.z, 1);

    qxVector3 xAxis{3, 0, 0};
    qxMatrix aboutX, x;
    qxMatrix::CreateRotationAxis(aboutX, xAxis, 45);
    qxMatrix::SetXRotation(x, -45);
    ExpectNear(aboutX, x, "axis (3,0,0) vs SetXRotation(-45)");

    qxVector3 slanted{3, 4, 0};
    qxMatrix ignored;
    qxMatrix::CreateRotationAxis(ignored, slanted, 10);
    // The length is 5, giving 3 / 5 and 4 / 5; the tolerance leaves room for one float step.
    EXPECT_NEAR(slanted.x, 0.6f, 1e-7f);
    EXPECT_NEAR(slanted.y, 0.8f, 1e-7f);
    EXPECT_EQ(slanted.z, 0.0f);
}

TEST(Matrix, ZeroRotationAxisGivesTheIdentity)
{
    qxVector3 axis{0, 0, 0};
    qxMatrix m;
    // With junk in place first, the identity must really be written, not merely left over.
    std::memset(&m, 0x5A, sizeof m);
    qxMatrix::CreateRotationAxis(m, axis, 45);
    ExpectNear(m, Identity(), "zero axis");
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);
}

TEST(Matrix, LookAtPutsTheAxesInColumnsAndTheEyeInTheLastRow)
{
    qxMatrix m;
    qxMatrix::LookAtLH(m, {1, 2, -10}, {1, 2, 0}, {0, 3, 0});
    // The last row is the negated eye along each axis: -1, -2 and 10. The up vector of length 3
    // must not scale the y axis.
    ExpectNear(m, IdentityWith({{12, -1}, {13, -2}, {14, 10}}), "looking down +z");

    // Looking down +x with y up: x axis = up x z = (0, 0, -1), y axis = z x x = (0, 1, 0).
    qxMatrix::LookAtLH(m, {0, 0, 0}, {5, 0, 0}, {0, 1, 0});
    // Each axis fills a column: x lands in elements 0, 4, 8, so its -1 is element 8, and z = (1,
    // 0, 0) puts its 1 in element 2.
    ExpectNear(m, ZeroWith({{2, 1}, {5, 1}, {8, -1}, {15, 1}}), "looking down +x");

    // Eye on target: no direction, but no NaNs either.
    qxMatrix::LookAtLH(m, {1, 1, 1}, {1, 1, 1}, {0, 1, 0});
    for (float v : m.m)
        EXPECT_TRUE(std::isfinite(v));
}

// The refined reciprocal square root is pinned bit for bit: a hardware estimate would differ.
TEST(Matrix, ReciprocalSqrtGivesTheSameBitsEverywhere)
{
    // The last value is one float step below 1000, so a correctly rounded 1 / sqrt(d) would fail
    // here too.
    const struct
    {
        float d;
        uint32_t bits;
    } cases[] = {{1.0f, 0x3F800000u}, {4.0f, 0x3F000000u}, {2.0f, 0x3F3504F3u},
                 {3.0f, 0x3F13CD3Au}, {0.5f, 0x3FB504F3u}, {1e-6f, 0x4479FFFFu}};
    for (const auto& c : cases)
    {
        float r = Matrix_ReciprocalSqrt(c.d);
        uint32_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        EXPECT_EQ(bits, c.bits) << c.d;
    }
}
} // namespace
