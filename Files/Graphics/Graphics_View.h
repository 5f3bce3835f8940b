#pragma once
// The current transformation: five 4×4 matrices (row vectors, left-handed view space) handed as
// one uniform array to every shader, the viewport and scissor rectangle, and the view area: the
// 2-D camera that turns a rectangle of the room, with an angle, into view and projection
// matrices, with the integer culling rectangle sprite drawing skips by. Operations that say so
// do nothing while graphics is not initialised. Main thread only.
#include <cstdint>

#include "Files/Base/Rect.h"
#include "Platform/Matrix.h"

enum eMatrix : int32_t
{
    eMatrixView = 0,
    eMatrixProjection = 1,
    eMatrixWorld = 2,
    eMatrixWorldView = 3,           // world × view
    eMatrixWorldViewProjection = 4, // world × view × projection
    eMatrixCount = 5,
};

namespace Graphics
{
// The five current matrices in eMatrix order.
extern qxMatrix m_CurrentMatrix[eMatrixCount];
} // namespace Graphics
// Bumped by every matrix change; programs re-upload their matrices when it moved.
extern uint32_t g_MatrixSetID;

// The stored viewport (-1 until set) and the rectangle last applied, in runner coordinates
// (origin top left).
extern int32_t g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH;
extern int32_t old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h;
// The view area (room pixels, angle in degrees); -1 until set.
extern float g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA;
extern bool g_ProjIsOrtho;
extern float g_ProjNear, g_ProjFar;
// The part of the room the current view shows (inclusive integer bounds), and the same
// rectangle mapped back through the inverse world matrix, recomputed when marked dirty.
extern tagQXRECT g_roomExtents;
extern tagQXRECT g_transRoomExtents;
extern bool g_transRoomExtentsDirty;

namespace Graphics
{
// Copies the 16 floats of matrix `which` (0-4).
void GetMatrix(eMatrix which, float* out);
// Sets the view, projection or world matrix (flushing the batch first) and recomputes the
// products; nothing while graphics is not initialised.
void SetMatrix(eMatrix which, const float* matrix);
// Sets any of the three at once; null leaves one unchanged.
void SetMatrices(const float* world, const float* view, const float* projection);
// Applies a viewport in runner coordinates (flipped to GL's bottom-left origin while drawing to
// the window) with the scissor test on and the scissor set to the same rectangle.
void SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
} // namespace Graphics

// Flushes the batch, stores and applies a viewport; nothing while graphics is not initialised.
void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h);
// Sets the view and projection for a room rectangle seen at `angle` degrees, and the culling
// rectangle.
void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle);
// Only the culling rectangle of a view area.
void SetViewExtents(float x, float y, float w, float h, float angle);
// Marks the world-transformed room extents for recomputation.
void DirtyRoomExtents();
// Recomputes g_transRoomExtents when marked.
void UpdateTransRoomExtents();
// A new window region (clamped to the display); the same size does nothing.
void GR_D3D_Set_Region(int32_t w, int32_t h);
void GR_D3D_Get_Region(int32_t& w, int32_t& h);

// a / b, or 0 when b is 0: view, port, window and device sizes are 0 while minimised or before
// they are built, and a degenerate matrix has a zero element where a divisor is read.
inline float GR_Ratio(float a, float b)
{
    return b == 0 ? 0.0f : a / b;
}
