#pragma once
// The 3-D built-ins: the GPU render and sampler state rows (gpu_*), matrices, the script matrix
// stack and frustum tests (matrix_*, frustum_*), the legacy 3-D drawing, model and light rows
// (d3d_*) and the light read-back rows (draw_light_*). Init3DFunctions registers them in three
// blocks chosen by the data layout. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"

// The three blocks in registration order; a null name ends each. The legacy block is
// registered only for the older layout (g_isTarn clear), the newer block only with g_isTarn.
extern const BuiltinFunctionRow g_3DLegacyRows[];
extern const BuiltinFunctionRow g_3DCommonRows[];
extern const BuiltinFunctionRow g_3DNewerRows[];

// Registers the blocks for the current layout. With g_isTarn the draw colour becomes opaque
// white first and the bottom of the script matrix stack the identity last.
void Init3DFunctions();

// The script matrix stack: 51 matrices, index 0 the base; g_matstacktop the top index (0 means
// empty). Independent of the renderer's matrices.
constexpr int32_t kMatrixStackSize = 51;
extern float g_matstack[kMatrixStackSize][16];
extern int32_t g_matstacktop;
// The six frustum planes (a, b, c, d): a·x + b·y + c·z + d >= 0 inside. Before the first
// frustum_build each is (-99999, -99999, -99999, 0).
extern float g_Frustrum[6][4];

// The light read-back table the light rows keep beside the renderer's own.
extern float g_Light_Direction[8][4]; // directional: negated unit direction, 1
extern float g_Light_Point[8][4];     // point: x, y, z, range
extern float g_Light_Colours[8][4];   // r, g, b (bytes / 255), 1
extern float g_Light_Enable[8];       // 1 on, 0 off
extern int32_t g_Light_Type[8];       // 0 directional, 1 point
extern uint32_t g_AmbientColour;      // 0xFFFFFFFF at start
extern bool g_LightingEnabled;
