/*
 * Builds, multiplies, transposes and inverts the matrices that rotate points, bring them into view
 * space and project them. Each builder sets the caller's whole matrix: most start from SetIdentity
 * or SetZero and then fill in the elements that differ, while LookAtLH writes all sixteen.
 * Directions are scaled to unit length through Normalise, which relies on Matrix_ReciprocalSqrt.
 * No state is kept between calls, so the order of steps lives in the arguments of Multiply, for
 * instance rotation, then view, then projection.
 */
#include "Platform/Matrix.h"

#include <cmath>

namespace
{
// Degrees to radians, in single precision.
constexpr float kDegToRad = 0.017453292f;

void SetIdentity(qxMatrix& m)
{
    for (int i = 0; i < 16; ++i)
        m.m[i] = 0.0f;
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

void SetZero(qxMatrix& m)
{
    for (int i = 0; i < 16; ++i)
        m.m[i] = 0.0f;
}

// Scales v to unit length; a zero vector stays zero instead of turning into NaNs.
void Normalise(qxVector3& v)
{
    float d = v.x * v.x + v.y * v.y + v.z * v.z;
    // The test is on the squared length, so components too small to square above 0 also leave the
    // vector unscaled.
    if (d == 0.0f) return;
    float r = Matrix_ReciprocalSqrt(d);
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

qxVector3 Cross(const qxVector3& a, const qxVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const qxVector3& a, const qxVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool IsZeroOrNaN(float v)
{
    // NaN compares unequal to everything, so it needs its own test; -0 equals 0 and is caught by
    // the first.
    return v == 0.0f || std::isnan(v);
}
} // namespace

// Needs d above 0: at 0 the estimate is infinite and 0 times infinity gives NaN, which is why
// Normalise returns first. For d = 4 the estimate 0.5 refines to 0.5 * (3 - 4 * 0.25) / 2 = 0.5.
float Matrix_ReciprocalSqrt(float d)
{
    // A hardware estimate (rsqrtss and kin) differs between CPU makers; IEEE square root and
    // division are correctly rounded everywhere, so the refined result is reproducible.
    float r = 1.0f / std::sqrt(d);
    return r * (3.0f - d * (r * r)) / 2.0f;
}

void qxMatrix::Multiply(qxMatrix& out, const qxMatrix& a, const qxMatrix& b)
{
    const float* x = a.m;
    const float* y = b.m;
    // x and y point into the inputs, so the sums are gathered in a local; with out the same matrix
    // as a or b, direct writes would destroy elements that later sums still read.
    qxMatrix r;
    r.m[0] = x[0] * y[0] + x[1] * y[4] + x[2] * y[8] + x[3] * y[12];
    r.m[1] = x[0] * y[1] + x[1] * y[5] + x[2] * y[9] + x[3] * y[13];
    r.m[2] = x[0] * y[2] + x[1] * y[6] + x[2] * y[10] + x[3] * y[14];
    r.m[3] = x[0] * y[3] + x[1] * y[7] + x[2] * y[11] + x[3] * y[15];
    r.m[4] = x[4] * y[0] + x[5] * y[4] + x[6] * y[8] + x[7] * y[12];
    r.m[5] = x[4] * y[1] + x[5] * y[5] + x[6] * y[9] + x[7] * y[13];
    r.m[6] = x[4] * y[2] + x[5] * y[6] + x[6] * y[10] + x[7] * y[14];
    r.m[7] = x[4] * y[3] + x[5] * y[7] + x[6] * y[11] + x[7] * y[15];
    r.m[8] = x[8] * y[0] + x[9] * y[4] + x[10] * y[8] + x[11] * y[12];
    r.m[9] = x[8] * y[1] + x[9] * y[5] + x[10] * y[9] + x[11] * y[13];
    r.m[10] = x[8] * y[2] + x[9] * y[6] + x[10] * y[10] + x[11] * y[14];
    r.m[11] = x[8] * y[3] + x[9] * y[7] + x[10] * y[11] + x[11] * y[15];
    r.m[12] = x[12] * y[0] + x[13] * y[4] + x[14] * y[8] + x[15] * y[12];
    r.m[13] = x[12] * y[1] + x[13] * y[5] + x[14] * y[9] + x[15] * y[13];
    r.m[14] = x[12] * y[2] + x[13] * y[6] + x[14] * y[10] + x[15] * y[14];
    r.m[15] = x[12] * y[3] + x[13] * y[7] + x[14] * y[11] + x[15] * y[15];
    out = r;
}

void qxMatrix::Transpose(qxMatrix& out, const qxMatrix& in)
{
    // In place, element 1 would be overwritten before it could be copied to element 4, hence the
    // local.
    qxMatrix r;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
            r.m[4 * row + col] = in.m[4 * col + row];
    }
    out = r;
}

// A positive angle turns +Y towards -Z: at 90 degrees row 1 becomes (0, 0, -1). CreateRotationAxis
// about (1, 0, 0) turns the opposite way.
void qxMatrix::SetXRotation(qxMatrix& m, float degrees)
{
    float rad = degrees * kDegToRad;
    float s = std::sin(rad);
    float c = std::cos(rad);
    SetIdentity(m);
    m.m[5] = c;
    m.m[6] = -s;
    m.m[9] = s;
    m.m[10] = c;
}

// A positive angle turns +X towards +Z: at 90 degrees row 0 becomes (0, 0, 1).
void qxMatrix::SetYRotation(qxMatrix& m, float degrees)
{
    float rad = degrees * kDegToRad;
    float s = std::sin(rad);
    float c = std::cos(rad);
    SetIdentity(m);
    m.m[0] = c;
    m.m[2] = s;
    m.m[8] = -s;
    m.m[10] = c;
}

// A positive angle turns +X towards -Y: at 90 degrees row 0 becomes (0, -1, 0).
void qxMatrix::SetZRotation(qxMatrix& m, float degrees)
{
    float rad = degrees * kDegToRad;
    float s = std::sin(rad);
    float c = std::cos(rad);
    SetIdentity(m);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
}

void qxMatrix::CreateRotationAxis(qxMatrix& m, qxVector3& axis, float degrees)
{
    // Must come before the early return, which hands this identity back, and it also supplies the
    // last row and column, which the code below leaves alone.
    SetIdentity(m);
    // A zero axis has no direction; the identity is the only rotation it can stand for.
    if (axis.x * axis.x + axis.y * axis.y + axis.z * axis.z == 0.0f) return;
    Normalise(axis);
    float rad = degrees * kDegToRad;
    float s = std::sin(rad);
    float c = std::cos(rad);
    float t = 1.0f - c;
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;
    // Each element is the product of two axis components times t, plus c on the diagonal or a
    // signed s term off it. The axis must be unit length here. For axis (0, 0, 2) and 90 degrees,
    // z is 1, so m[1] = 1 and m[4] = -1: +X goes to +Y.
    m.m[0] = x * x * t + c;
    m.m[1] = x * y * t + z * s;
    m.m[2] = x * z * t - y * s;
    m.m[4] = x * y * t - z * s;
    m.m[5] = y * y * t + c;
    m.m[6] = y * z * t + x * s;
    m.m[8] = x * z * t + y * s;
    m.m[9] = y * z * t - x * s;
    m.m[10] = z * z * t + c;
}

void qxMatrix::LookAtLH(qxMatrix& m, const qxVector3& eye, const qxVector3& at, const qxVector3& up)
{
    qxVector3 zaxis{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    Normalise(zaxis);
    qxVector3 upUnit = up;
    Normalise(upUnit);
    // The operand order makes the basis left-handed: up (0, 1, 0) and forward (0, 0, 1) give right
    // (1, 0, 0). If up is parallel to the view direction and the product is zero, xaxis and yaxis
    // stay zero and the matrix has no inverse.
    qxVector3 xaxis = Cross(upUnit, zaxis);
    Normalise(xaxis);
    qxVector3 yaxis = Cross(zaxis, xaxis);
    Normalise(yaxis);

    m.m[0] = xaxis.x;
    m.m[1] = yaxis.x;
    m.m[2] = zaxis.x;
    m.m[3] = 0.0f;
    m.m[4] = xaxis.y;
    m.m[5] = yaxis.y;
    m.m[6] = zaxis.y;
    m.m[7] = 0.0f;
    m.m[8] = xaxis.z;
    m.m[9] = yaxis.z;
    m.m[10] = zaxis.z;
    m.m[11] = 0.0f;
    // The axes are the columns, so these dot products move the eye to the origin. With the eye at
    // (0, 0, -5) looking at the origin, m[14] is 5 and the target lands at depth 5.
    m.m[12] = -Dot(xaxis, eye);
    m.m[13] = -Dot(yaxis, eye);
    m.m[14] = -Dot(zaxis, eye);
    m.m[15] = 1.0f;
}

void qxMatrix::PerspectiveFovLH(qxMatrix& m, float fovyRadians, float aspect, float zn, float zf)
{
    if (IsZeroOrNaN(fovyRadians) || IsZeroOrNaN(aspect) || zn == zf)
    {
        SetIdentity(m);
        return;
    }
    float y = 1.0f / std::tan(fovyRadians / 2.0f);
    SetZero(m);
    m.m[0] = y / aspect;
    m.m[5] = y;
    // With m[14] this maps depth zn to 0 and zf to 1 after the divide by w, which m[11] sets to
    // the view depth. For zn = 1 and zf = 3 they are 1.5 and -1.5: depth 3 gives (4.5 - 1.5) / 3 =
    // 1.
    m.m[10] = zf / (zf - zn);
    m.m[11] = 1.0f;
    m.m[14] = -zn * zf / (zf - zn);
}

void qxMatrix::PerspectiveLH(qxMatrix& m, float width, float height, float zn, float zf)
{
    if (IsZeroOrNaN(width) || IsZeroOrNaN(height) || zn == zf)
    {
        SetIdentity(m);
        return;
    }
    SetZero(m);
    // Width and height are measured at the near plane: with zn = 1 and width 4 the factor is 0.5,
    // so x = 2 lands on the edge at 1.
    m.m[0] = 2.0f * zn / width;
    m.m[5] = 2.0f * zn / height;
    m.m[10] = zf / (zf - zn);
    m.m[11] = 1.0f;
    m.m[14] = -zn * zf / (zf - zn);
}

void qxMatrix::OrthoLH(qxMatrix& m, float width, float height, float zn, float zf)
{
    if (IsZeroOrNaN(width) || IsZeroOrNaN(height) || zn == zf)
    {
        SetIdentity(m);
        return;
    }
    SetZero(m);
    m.m[0] = 2.0f / width;
    m.m[5] = 2.0f / height;
    // Depth is linear here, and w stays 1 through m[15]. For zn = 1 and zf = 3, depth 3 gives 1.5
    // - 0.5 = 1.
    m.m[10] = 1.0f / (zf - zn);
    m.m[14] = zn / (zn - zf);
    m.m[15] = 1.0f;
}

bool qxMatrix::Invert()
{
    const float* a = m;
    // The cofactors go to a separate array because a aliases the matrix itself, which must stay
    // intact until the determinant has been tested.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing the cofactors in the first column of inv. A diagonal of
    // 2, 2, 2, 1 has inv[0] = 4 and determinant 8, so element 0 becomes 0.5.
    const float determinant = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (determinant == 0.0f) return false;
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * scale;
    return true;
}
