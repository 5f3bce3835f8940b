#pragma once
// Legacy 3-D state that the 2-D renderer reads, and the light table the lit default shaders read.
// Only the start values live here until the 3-D mode and the light built-ins land. Main thread
// only.
#include <cstdint>

// 3-D mode is on (depth test, perspective views); starts off.
extern bool GR_3DMode;
// The z of all 2-D drawing, within ±16000; starts 0.
extern float GR_Depth;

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

// Called whenever the view or world matrix changes; nothing to do for the lights kept here.
void GR_3D_Light_Process();

// A 2-D style view of the room rectangle (x, y, w, h) at `angle` degrees with an orthographic
// projection (y down on the window, upright in a render target); sprite culling is switched off.
void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle);

// Switches legacy 3-D mode (flushing first); true.
bool GR_3D_Set_Mode(bool on);
// The z of 2-D drawing: in 3-D mode or a newer-layout game the depth clamped to ±16000 (NaN
// -16000), else 0.
void GR_3D_Set_Depth(float depth);
