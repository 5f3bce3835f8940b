/*
 * Keeps the current matrices, viewport and view area, and turns a room rectangle into the matrices
 * that drawing uses. A matrix setter flushes the batch, copies its input, rebuilds the products
 * and then announces the change through MatricesChanged. GR_D3D_Set_View_Area records the camera,
 * updates the culling rectangle and ends in SetMatrices, while GR_D3D_Set_Region drives both
 * viewport and view area. The culling rectangle mapped through the inverse world matrix is
 * computed lazily: a dirty flag is raised here and cleared by UpdateTransRoomExtents.
 */
#include "Files/Graphics/Graphics_View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"

namespace Graphics
{
// Starting as identity keeps the two products consistent with their factors before the first set.
qxMatrix m_CurrentMatrix[eMatrixCount] = {
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
};
} // namespace Graphics
uint32_t g_MatrixSetID = 0;

int32_t g_ViewPortX = -1, g_ViewPortY = -1, g_ViewPortW = -1, g_ViewPortH = -1;
int32_t old_view_port_x = 0, old_view_port_y = 0, old_view_port_w = 0, old_view_port_h = 0;
float g_ViewAreaX = -1, g_ViewAreaY = -1, g_ViewAreaW = -1, g_ViewAreaH = -1, g_ViewAreaA = -1;
bool g_ProjIsOrtho = true;
float g_ProjNear = 1.0f, g_ProjFar = 32000.0f;
tagQXRECT g_roomExtents;
tagQXRECT g_transRoomExtents;
bool g_transRoomExtentsDirty = false;

namespace
{
using Graphics::m_CurrentMatrix;

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// World-view-projection is built from the stored world-view product, so that one has to be
// refreshed first. A change of projection alone leaves world-view valid and skips its
// multiplication.
void RecomputeProducts(bool worldOrViewChanged)
{
    if (worldOrViewChanged)
        qxMatrix::Multiply(m_CurrentMatrix[eMatrixWorldView], m_CurrentMatrix[eMatrixWorld],
                           m_CurrentMatrix[eMatrixView]);
    qxMatrix::Multiply(m_CurrentMatrix[eMatrixWorldViewProjection], m_CurrentMatrix[eMatrixWorldView],
                       m_CurrentMatrix[eMatrixProjection]);
}

// After any matrix change: the cull front face follows a new projection, the active game
// program gets the matrices, and programs learn that theirs are stale.
void MatricesChanged(bool projectionChanged)
{
    if (projectionChanged) Graphics::SetRenderState(eRS_CullMode, g_States.GetRenderState(eRS_CullMode));
    Shader_SetActiveMatrices();
    ++g_MatrixSetID;
}
} // namespace

void Graphics::GetMatrix(eMatrix which, float* out)
{
    // The unsigned casts turn a negative index into a huge one, so a single comparison rejects
    // both ends of the range.
    if (unsigned(which) >= unsigned(eMatrixCount)) return;
    std::memcpy(out, m_CurrentMatrix[which].m, sizeof m_CurrentMatrix[which].m);
}

void Graphics::SetMatrix(eMatrix which, const float* matrix)
{
    // Only indices 0 to 2 may be set. The products at 3 and 4 are derived, and writing them
    // directly would break their agreement with the factors.
    if (!g_GraphicsInitialised || unsigned(which) > unsigned(eMatrixWorld)) return;
    // Geometry already batched belongs to the old matrices, so it has to go out before they are
    // overwritten.
    Flush();
    std::memcpy(m_CurrentMatrix[which].m, matrix, sizeof m_CurrentMatrix[which].m);
    if (which == eMatrixProjection)
        RecomputeProducts(false);
    else
    {
        RecomputeProducts(true);
        GR_3D_Light_Process();
    }
    MatricesChanged(which == eMatrixProjection);
}

// Setting several matrices here costs one flush and one rebuild, where separate SetMatrix calls
// would repeat both. With three nulls it still flushes and bumps g_MatrixSetID.
void Graphics::SetMatrices(const float* world, const float* view, const float* projection)
{
    if (!g_GraphicsInitialised) return;
    Flush();
    if (world) std::memcpy(m_CurrentMatrix[eMatrixWorld].m, world, sizeof(qxMatrix::m));
    if (view) std::memcpy(m_CurrentMatrix[eMatrixView].m, view, sizeof(qxMatrix::m));
    if (projection) std::memcpy(m_CurrentMatrix[eMatrixProjection].m, projection, sizeof(qxMatrix::m));
    if (world || view)
    {
        RecomputeProducts(true);
        GR_3D_Light_Process();
    }
    else if (projection)
        RecomputeProducts(false);
    MatricesChanged(projection != nullptr);
}

void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_GraphicsInitialised) return;
    Graphics::Flush();
    g_ViewPortX = x;
    g_ViewPortY = y;
    g_ViewPortW = w;
    g_ViewPortH = h;
    Graphics::SetViewPort(x, y, w, h);
}

void SetViewExtents(float x, float y, float w, float h, float angle)
{
    // Truncation toward zero, saturating outside the 32-bit range (NaN gives the most negative).
    if (std::fabs(angle) < 0.001f)
    {
        // The rectangle is widened by just under a pixel before truncation so that partly covered
        // pixels count as visible. With x = 10.5 and w = 100, left is 9 (from 9.501) and right is
        // 111 (from 111.499).
        g_roomExtents.left = TruncToInt32(x - 0.999f);
        g_roomExtents.top = TruncToInt32(y - 0.999f);
        g_roomExtents.right = TruncToInt32(x + 0.999f + w);
        g_roomExtents.bottom = TruncToInt32(y + 0.999f + h);
    }
    else
    {
        // For a turned view the extents are the upright box around it: m is the box's width, n its
        // height, both centred on the view. A 640 by 480 view at the origin turned by 90 degrees
        // has m = 480 and n = 640, giving left 80, right 560, top -80 and bottom 560.
        const float s = float(std::fabs(std::sin(angle * kDegreesToRadians)));
        const float c = float(std::fabs(std::cos(angle * kDegreesToRadians)));
        const float m = s * h + c * w;
        const float n = c * h + s * w;
        g_roomExtents.left = TruncToInt32((w - m) * 0.5f + x);
        g_roomExtents.right = TruncToInt32((m + w) * 0.5f + x);
        g_roomExtents.top = TruncToInt32((h - n) * 0.5f + y);
        g_roomExtents.bottom = TruncToInt32((n + h) * 0.5f + y);
    }
    DirtyRoomExtents();
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle)
{
    g_ViewAreaX = x;
    g_ViewAreaY = y;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(x, y, w, h, angle);

    const float cx = x + w * 0.5f;
    const float cy = y + h * 0.5f;
    // The up vector is turned against the angle, which rolls the view about its centre; 90 degrees
    // gives (-1, 0, 0).
    const qxVector3 up{float(std::sin(-angle * kDegreesToRadians)),
                       float(std::cos(-angle * kDegreesToRadians)), 0.0f};
    const qxVector3 target{cx, cy, 0.0f};
    const float r = float(g_RenderTargetActive);
    qxMatrix view;
    qxMatrix projection;
    if (GR_3DMode && set_perspective)
    {
        // The eye stands w away from the room plane and the frustum is 1 wide at distance 1, so at
        // depth 0 exactly w room pixels fit across. Room coordinates thus keep their scale in
        // perspective.
        qxMatrix::LookAtLH(view, qxVector3{cx, cy, -w}, target, up);
        qxMatrix::PerspectiveLH(projection, 1.0f, r * h / w, 1.0f, 32000.0f);
        g_ProjIsOrtho = false;
    }
    else
    {
        // At 16000 in front of the room, depth 0 falls in the middle of the 1 to 32000 range,
        // leaving about equal space for depths on both sides.
        qxMatrix::LookAtLH(view, qxVector3{cx, cy, -16000.0f}, target, up);
        const float height = GR_3DMode ? r * h : -(r * h);
        qxMatrix::OrthoLH(projection, w, height, 1.0f, 32000.0f);
        g_ProjIsOrtho = true;
    }
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    // The world matrix is left alone. Before graphics is initialised this call does nothing, yet
    // the view area and extents stored above remain.
    Graphics::SetMatrices(nullptr, view.m, projection.m);
}

void DirtyRoomExtents()
{
    g_transRoomExtentsDirty = true;
}

void UpdateTransRoomExtents()
{
    if (!g_transRoomExtentsDirty) return;
    // Inverting a copy leaves the current world matrix untouched.
    qxMatrix m = m_CurrentMatrix[eMatrixWorld];
    m.Invert(); // a singular world matrix is used as it is
    const float xs[2] = {float(g_roomExtents.left), float(g_roomExtents.right)};
    const float ys[2] = {float(g_roomExtents.top), float(g_roomExtents.bottom)};
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Bit 0 of the corner picks left or right and bit 1 top or bottom, so corner 2 is left-bottom.
    // The four corners are needed because a rotating or mirroring world matrix can make a
    // different one the extreme.
    for (int corner = 0; corner < 4; ++corner)
    {
        const float px = xs[corner & 1];
        const float py = ys[corner >> 1];
        const int32_t tx = TruncToInt32(m.m[0] * px + m.m[4] * py + m.m[12]);
        const int32_t ty = TruncToInt32(m.m[1] * px + m.m[5] * py + m.m[13]);
        // Corner 0 seeds the bounds; comparing against the initial zeros would wrongly pull the
        // origin into the rectangle.
        if (corner == 0 || tx < minX) minX = tx;
        if (corner == 0 || ty < minY) minY = ty;
        if (corner == 0 || tx > maxX) maxX = tx;
        if (corner == 0 || ty > maxY) maxY = ty;
    }
    g_transRoomExtents = tagQXRECT{minX, minY, maxX, maxY};
    g_transRoomExtentsDirty = false;
}

void GR_D3D_Set_Region(int32_t w, int32_t h)
{
    w = std::min(w, g_DisplayWidth);
    h = std::min(h, g_DisplayHeight);
    // The comparison uses the clamped size, so asking again for something larger than the display
    // also counts as unchanged.
    if (w == region_width && h == region_height) return;
    region_width = w;
    region_height = h;
    if (g_GraphicsInitialised)
    {
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, w, h);
    }
    // This runs even before initialisation, so the view area and culling rectangle already match
    // the region.
    GR_D3D_Set_View_Area(0, 0, float(w), float(h), 0);
}

void GR_D3D_Get_Region(int32_t& w, int32_t& h)
{
    w = region_width;
    h = region_height;
}
