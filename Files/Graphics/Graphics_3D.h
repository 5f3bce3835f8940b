#pragma once
// The legacy 3-D interface: 3-D mode (the depth test against the target's depth buffer), the
// depth all 2-D drawing is placed at, look-at, orthographic and perspective projections, the
// world transform built step by step with a 51-deep stack of saved world transforms, and the
// light table the lit default shaders read. Matrices are row-vector qxMatrix; angles are degrees.
// Main thread only.
#include <cstdint>

#include "Platform/Matrix.h"

// 3-D mode is on (depth test, perspective views); starts off.
extern bool GR_3DMode;
// The z of all 2-D drawing, within ±16000; starts 0.
extern float GR_Depth;

// The world-transform stack: index 0 at the bottom, `mstacktop` the top entry, -1 when empty.
constexpr int32_t kTransformStackSize = 51;
extern qxMatrix mstack[kTransformStackSize];
extern int32_t mstacktop;

// The light table: colours are floats 0-1 (r, g, b, a).
extern float g_LightAmbient[4];   // (0, 0, 0, 1)
extern float g_LightColour[8][4]; // light 0 (1, 0, 0, 0), the others 0
extern float g_LightPos[8][4];    // directional (dx, dy, dz, 0); point (x, y, z, 1)
extern float g_LightRange[8];     // directional 1000000.0; point its range
extern int32_t g_LightTypes[8];   // 0 directional, 1 point
extern int32_t g_LightFlags;      // bit i while light i is enabled
extern int32_t g_HighestUsedLight;
extern int32_t g_NumUsedDirectionalLights;
extern int32_t g_NumUsedPointLights;
extern int32_t g_MaxUsedLights; // the larger count (0-8): the lit shader variant

// Switches 3-D mode: the same value again does nothing; otherwise the batch is flushed, the
// perspective wish follows the mode and the depth test is re-evaluated. Always true.
bool GR_3D_Set_Mode(bool on);
// Clears depth (to 1.0) and stencil in 3-D mode; nothing otherwise.
void GR_3D_Clear_Z();
// The depth of 2-D drawing: in 3-D mode, or for a data file of the newer layout, `depth` clamped
// to ±16000 (NaN gives -16000); otherwise 0.
void GR_3D_Set_Depth(float depth);

// The view matrix looking from `from` towards `to` with `up` up.
void GR_3D_Projection_LookAt(float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                             float upX, float upY, float upZ);
// The look-at view and a perspective projection of `fov` degrees (vertical), `aspect`, near and
// far planes; sprite culling stays on.
void GR_3D_Projection_LookAt_Ext(float fromX, float fromY, float fromZ, float toX, float toY, float toZ,
                                 float upX, float upY, float upZ, float fov, float aspect, float zNear,
                                 float zFar);
// A 2-D style view of the room rectangle (x, y, w, h) at `angle` degrees with an orthographic
// projection (y down on the window, upright in a render target); sprite culling is switched off.
void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle);
// The same view seen in perspective from w in front of the room plane; sprite culling stays on.
void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle);

// World = the transform given.
void GR_3D_Transform_Set_Identity();
void GR_3D_Transform_Set_Translation(float x, float y, float z);
void GR_3D_Transform_Set_Scaling(float x, float y, float z);
void GR_3D_Transform_Set_Rotation_X(float angle);
void GR_3D_Transform_Set_Rotation_Y(float angle);
void GR_3D_Transform_Set_Rotation_Z(float angle);
void GR_3D_Transform_Set_Rotation_Axis(float x, float y, float z, float angle);
// World = world × the transform given (applied after the transforms already in the world).
void GR_3D_Transform_Add_Translation(float x, float y, float z);
void GR_3D_Transform_Add_Scaling(float x, float y, float z);
void GR_3D_Transform_Add_Rotation_X(float angle);
void GR_3D_Transform_Add_Rotation_Y(float angle);
void GR_3D_Transform_Add_Rotation_Z(float angle);
void GR_3D_Transform_Add_Rotation_Axis(float x, float y, float z, float angle);

// The stack of saved world matrices. Push refuses (false) when 51 are held; pop, top and
// discard refuse (false) when none is.
void GR_3D_Transform_Stack_Clear();
bool GR_3D_Transform_Stack_Empty();
bool GR_3D_Transform_Stack_Push();
bool GR_3D_Transform_Stack_Pop();
bool GR_3D_Transform_Stack_Top();
bool GR_3D_Transform_Stack_Discard();
// Transforms the point in place by the world matrix (w taken as 1, no division).
void GR_3D_TransformVertex(float& x, float& y, float& z);
// Kept for the interface; does nothing.
void VT_GetMatrix(int32_t kind);

// The ambient colour from a script colour 0x00BBGGRR (alpha 1).
void GR_3D_Set_Ambient(uint32_t colour);
// Light (index & 7) becomes directional along (dx, dy, dz), or a point light at (x, y, z) lighting
// within `range` (0.001 for a range ≤ 0), in `colour`. Whether it is enabled, and the counts the
// shader variant is chosen by, are left alone.
void GR_3D_Light_Define_Direction(int32_t index, float dx, float dy, float dz, uint32_t colour);
void GR_3D_Light_Define_Point(int32_t index, float x, float y, float z, float range, uint32_t colour);
// Enables or disables light (index & 7) and recounts the lights in use by type.
void GR_3D_Light_Enable(int32_t index, bool on);
// Kept for the interface; they do nothing. The renderer calls GR_3D_Light_Process whenever the
// view or world matrix changes.
void GR_3D_Light_Set_Ambient();
void GR_3D_Light_Update(int32_t index);
void GR_3D_Light_Process();
void GR_D3D_Lights_Resume();
