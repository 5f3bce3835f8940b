#pragma once
// 4x4 single-precision matrices in the left-handed, row-vector convention: element (row r,
// column c) is m[4r + c], a point is a row vector multiplied on the left (v x M), so the
// translation sits in m[12], m[13], m[14] and m[15] is the homogeneous 1. Angles of the
// rotation builders are in degrees; the field of view of PerspectiveFovLH is in radians.

struct qxVector3
{
    float x;
    float y;
    float z;
};

struct qxMatrix
{
    float m[16];

    // out = a x b (a applies first, then b). Safe when out is also a or b.
    static void Multiply(qxMatrix& out, const qxMatrix& a, const qxMatrix& b);
    // out[r][c] = in[c][r]. Safe when out is in.
    static void Transpose(qxMatrix& out, const qxMatrix& in);
    static void SetXRotation(qxMatrix& m, float degrees);
    static void SetYRotation(qxMatrix& m, float degrees);
    static void SetZRotation(qxMatrix& m, float degrees);
    // Rotation about `axis`, which is normalised in place first. A zero axis leaves the
    // identity (and the axis unchanged). About (0, 0, 1) this is SetZRotation(-degrees).
    static void CreateRotationAxis(qxMatrix& m, qxVector3& axis, float degrees);
    // View matrix looking from `eye` towards `at` with `up` as the up direction.
    static void LookAtLH(qxMatrix& m, const qxVector3& eye, const qxVector3& at, const qxVector3& up);
    // The projections give the identity for degenerate arguments: a zero or NaN fovy, aspect,
    // width or height, or zn equal to zf.
    static void PerspectiveFovLH(qxMatrix& m, float fovyRadians, float aspect, float zn, float zf);
    static void PerspectiveLH(qxMatrix& m, float width, float height, float zn, float zf);
    static void OrthoLH(qxMatrix& m, float width, float height, float zn, float zf);

    // Inverts in place (the adjugate divided by the determinant) and answers true; a
    // determinant of exactly 0 answers false and leaves the matrix unchanged.
    bool Invert();
};

// 1 / sqrt(d) as an estimate refined by one Newton step, r * (3 - d * r^2) / 2. Built from
// correctly rounded operations so every CPU gives the same bits.
float Matrix_ReciprocalSqrt(float d);
