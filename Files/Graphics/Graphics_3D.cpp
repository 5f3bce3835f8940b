// 3-D mode, the depth of 2-D drawing, projections and the world transform with its stack.
#include "Files/Graphics/Graphics_3D.h"

#include <cmath>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"

// Holds the state of the legacy 3-D interface and turns its calls into view, projection and world
// matrices handed to Graphics. The current world matrix lives in Graphics: the Set calls replace
// it, the Add calls read it back and multiply onto it, and the stack keeps copies of it. The
// projection calls also record the projection's kind, its near and far planes and whether sprites
// are culled, so these values have to change together with the matrices.
bool GR_3DMode = false;
float GR_Depth = 0.0f;

qxMatrix mstack[kTransformStackSize];
int32_t mstacktop = -1;

namespace
{
constexpr float kDegreesToRadians3D = 3.14159265358979f / 180.0f;
constexpr float kFarthestDepth = 16000.0f;

// The up vector of a 2-D style view turned by `angle` degrees.
qxVector3 ViewUp(float angle)
{
    // Angle 0 gives (0, 1, 0) and angle 90 gives (-1, 0, 0).
    return qxVector3{std::sin(-angle * kDegreesToRadians3D), std::cos(-angle * kDegreesToRadians3D), 0.0f};
}

// Every matrix change here marks the room extents for recomputation.
void SetMatrixDirty(eMatrix which, const qxMatrix& m)
{
    Graphics::SetMatrix(which, m.m);
    DirtyRoomExtents();
}

qxMatrix WorldMatrix()
{
    qxMatrix w;
    Graphics::GetMatrix(eMatrixWorld, w.m);
    return w;
}

qxMatrix Identity3D()
{
    return qxMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

qxMatrix Translation3D(float x, float y, float z)
{
    // With row vectors the offset belongs in the last row, elements 12 to 14, where
    // GR_3D_TransformVertex reads it.
    qxMatrix m = Identity3D();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

qxMatrix Scaling3D(float x, float y, float z)
{
    qxMatrix m = Identity3D();
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

qxMatrix Rotation3D(void (*rotate)(qxMatrix&, float), float angle)
{
    // Starting from identity gives a defined value to any element the rotation function leaves
    // alone.
    qxMatrix m = Identity3D();
    rotate(m, angle);
    return m;
}

// The axis form is the only one that turns the other way.
qxMatrix AxisRotation3D(float x, float y, float z, float angle)
{
    qxMatrix m = Identity3D();
    qxVector3 axis{x, y, z};
    qxMatrix::CreateRotationAxis(m, axis, -angle);
    return m;
}

void SetWorld(const qxMatrix& m)
{
    SetMatrixDirty(eMatrixWorld, m);
}

void AddWorld(const qxMatrix& n)
{
    // The current world goes on the left, so `n` acts last: after a scaling by 2, adding a
    // translation of 10 takes x = 1 to 12, not 22.
    qxMatrix out;
    qxMatrix::Multiply(out, WorldMatrix(), n);
    SetMatrixDirty(eMatrixWorld, out);
}
} // namespace

bool GR_3D_Set_Mode(bool on)
{
    if (on == GR_3DMode) return true;
    // Queued vertices belong to the old mode and must be drawn before the depth test changes.
    Graphics::Flush();
    GR_3DMode = on;
    GR_D3D_Set_Perspective(on);
    SetZBuffer(GR_3DMode);
    return true;
}

void GR_3D_Clear_Z()
{
    if (GR_3DMode) Graphics::Clear(0, 1.0f, 0, 6);
}

void GR_3D_Set_Depth(float depth)
{
    // GR_3D_Set_Mode does not touch GR_Depth itself, so a depth set in 3-D mode stays until the
    // next call here.
    if (!GR_3DMode && !g_isTarn)
    {
        GR_Depth = 0.0f;
        return;
    }
    // NaN compares false with everything, so it gets its own branch; for other values 20000
    // becomes 16000.
    if (std::isnan(depth))
        GR_Depth = -kFarthestDepth;
    else
        GR_Depth = std::fmin(std::fmax(depth, -kFarthestDepth), kFarthestDepth);
}

void GR_3D_Projection_LookAt(float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                             float upX, float upY, float upZ)
{
    // Only the view changes; the projection and its recorded planes stay as they were.
    qxMatrix view;
    qxMatrix::LookAtLH(view, qxVector3{fromX, fromY, fromZ}, qxVector3{toX, toY, toZ},
                       qxVector3{upX, upY, upZ});
    SetMatrixDirty(eMatrixView, view);
}

void GR_3D_Projection_LookAt_Ext(float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                                 float upX, float upY, float upZ, float fov, float aspect, float zNear,
                                 float zFar)
{
    GR_3D_Projection_LookAt(fromX, fromY, fromZ, toX, toY, toZ, upX, upY, upZ);
    g_ProjIsOrtho = false;
    g_ProjNear = zNear;
    g_ProjFar = zFar;
    // A factor of -1 negates both the field of view and the aspect. In the standard formula (y
    // scale = cot(fov / 2), x scale = y scale / aspect) that flips y alone: 90 degrees with aspect
    // 2 gives scales 0.5 and 1, then 0.5 and -1.
    const float rt = float(g_RenderTargetActive);
    qxMatrix projection;
    qxMatrix::PerspectiveFovLH(projection, fov * kDegreesToRadians3D * rt, aspect * rt, zNear, zFar);
    SetMatrixDirty(eMatrixProjection, projection);
    // Has to be reset here, because an earlier orthographic projection leaves it true.
    g_SurfaceIgnoreCull = false;
}

void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle)
{
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    qxMatrix view, projection;
    // The eye sits at z -16000 and the planes are 1 and 32000 away, so z from -15999 to 16000 is
    // visible.
    qxMatrix::LookAtLH(view, qxVector3{cx, cy, -16000.0f}, qxVector3{cx, cy, 0.0f}, ViewUp(angle));
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    // A negative height turns y downwards: a render-target factor of 1 passes -h, a factor of -1
    // passes +h.
    qxMatrix::OrthoLH(projection, w, -(float(g_RenderTargetActive) * h), 1.0f, 32000.0f);
    Graphics::SetMatrices(nullptr, view.m, projection.m);
    // SetMatrices bypasses SetMatrixDirty, so the room extents are marked by hand.
    DirtyRoomExtents();
    g_SurfaceIgnoreCull = true;
}

void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle)
{
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    qxMatrix view, projection;
    // The eye stands w away from the room plane and the view is 1 wide at distance 1, so it is
    // exactly w wide at z 0. For a 640 by 480 room, 1 by 0.75 at the near plane grows to 640 by
    // 480 at distance 640.
    qxMatrix::LookAtLH(view, qxVector3{cx, cy, -w}, qxVector3{cx, cy, 0.0f}, ViewUp(angle));
    g_ProjIsOrtho = false;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    qxMatrix::PerspectiveLH(projection, 1.0f, float(g_RenderTargetActive) * GR_Ratio(h, w), 1.0f, 32000.0f);
    Graphics::SetMatrices(nullptr, view.m, projection.m);
    DirtyRoomExtents();
    g_SurfaceIgnoreCull = false;
}

void GR_3D_Transform_Set_Identity()
{
    SetWorld(Identity3D());
}
void GR_3D_Transform_Set_Translation(float x, float y, float z)
{
    SetWorld(Translation3D(x, y, z));
}
void GR_3D_Transform_Set_Scaling(float x, float y, float z)
{
    SetWorld(Scaling3D(x, y, z));
}
void GR_3D_Transform_Set_Rotation_X(float angle)
{
    SetWorld(Rotation3D(qxMatrix::SetXRotation, angle));
}
void GR_3D_Transform_Set_Rotation_Y(float angle)
{
    SetWorld(Rotation3D(qxMatrix::SetYRotation, angle));
}
void GR_3D_Transform_Set_Rotation_Z(float angle)
{
    SetWorld(Rotation3D(qxMatrix::SetZRotation, angle));
}
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle)
{
    SetWorld(AxisRotation3D(x, y, z, angle));
}

void GR_3D_Transform_Add_Translation(float x, float y, float z)
{
    AddWorld(Translation3D(x, y, z));
}
void GR_3D_Transform_Add_Scaling(float x, float y, float z)
{
    AddWorld(Scaling3D(x, y, z));
}
void GR_3D_Transform_Add_Rotation_X(float angle)
{
    AddWorld(Rotation3D(qxMatrix::SetXRotation, angle));
}
void GR_3D_Transform_Add_Rotation_Y(float angle)
{
    AddWorld(Rotation3D(qxMatrix::SetYRotation, angle));
}
void GR_3D_Transform_Add_Rotation_Z(float angle)
{
    AddWorld(Rotation3D(qxMatrix::SetZRotation, angle));
}
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle)
{
    AddWorld(AxisRotation3D(x, y, z, angle));
}

void GR_3D_Transform_Stack_Clear()
{
    // Forgets the saved entries only; the current world matrix is unchanged.
    mstacktop = -1;
}

bool GR_3D_Transform_Stack_Empty()
{
    return mstacktop < 0;
}

bool GR_3D_Transform_Stack_Push()
{
    // Tested before the increment, so a refused push changes nothing: the last accepted push moves
    // the top from 49 to 50.
    if (mstacktop >= kTransformStackSize - 1) return false;
    ++mstacktop;
    mstack[mstacktop] = WorldMatrix();
    return true;
}

bool GR_3D_Transform_Stack_Pop()
{
    if (mstacktop < 0) return false;
    SetWorld(mstack[mstacktop]);
    --mstacktop;
    return true;
}

bool GR_3D_Transform_Stack_Top()
{
    if (mstacktop < 0) return false;
    Graphics::SetMatrix(eMatrixWorld, mstack[mstacktop].m);
    return true;
}

bool GR_3D_Transform_Stack_Discard()
{
    // Drops the saved matrix without restoring it, unlike pop.
    if (mstacktop < 0) return false;
    --mstacktop;
    return true;
}

void GR_3D_TransformVertex(float& x, float& y, float& z)
{
    const float* m = Graphics::m_CurrentMatrix[eMatrixWorld].m;
    // The parameters are references overwritten one by one, so y and z need the original x from
    // these copies.
    const float ix = x, iy = y, iz = z;
    x = m[0] * ix + m[4] * iy + m[8] * iz + m[12];
    y = m[1] * ix + m[5] * iy + m[9] * iz + m[13];
    z = m[2] * ix + m[6] * iy + m[10] * iz + m[14];
}

void VT_GetMatrix(int32_t) {}
