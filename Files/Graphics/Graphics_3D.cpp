#include "Files/Graphics/Graphics_3D.h"

#include <cmath>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Platform/Matrix.h"

bool GR_3DMode = false;
float GR_Depth = 0.0f;

float g_LightAmbient[4] = {0, 0, 0, 1};
float g_LightColour[8][4] = {{1, 0, 0, 0}};
float g_LightPos[8][4] = {};
float g_LightRange[8] = {};
int32_t g_LightTypes[8] = {};
int32_t g_LightFlags = 0;
int32_t g_HighestUsedLight = 0;
int32_t g_NumUsedDirectionalLights = 0;
int32_t g_NumUsedPointLights = 0;
int32_t g_MaxUsedLights = 0;

void GR_3D_Light_Process() {}

void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle)
{
    constexpr float kOrthoDegreesToRadians = 3.14159265358979f / 180.0f;
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    const qxVector3 up{std::sin(-angle * kOrthoDegreesToRadians), std::cos(-angle * kOrthoDegreesToRadians),
                       0.0f};
    qxMatrix view, projection;
    qxMatrix::LookAtLH(view, qxVector3{cx, cy, -16000.0f}, qxVector3{cx, cy, 0.0f}, up);
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    qxMatrix::OrthoLH(projection, w, -(float(g_RenderTargetActive) * h), 1.0f, 32000.0f);
    Graphics::SetMatrices(nullptr, view.m, projection.m);
    g_SurfaceIgnoreCull = true;
}
