// The ambient colour and the eight lights the lit default shaders read. Only the GLSL pipeline
// runs here, so positions, ranges, types and the enable counts are always kept.
#include "Files/Graphics/Graphics_3D.h"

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

namespace
{
constexpr float kDirectionalLightRange = 1000000.0f;

// A script colour 0x00BBGGRR as channels 0-1 with the given alpha.
void SetLightChannels(float* out, uint32_t colour, float alpha)
{
    out[0] = float(colour & 0xFF) * 0.003921569f;
    out[1] = float((colour >> 8) & 0xFF) * 0.003921569f;
    out[2] = float((colour >> 16) & 0xFF) * 0.003921569f;
    out[3] = alpha;
}
} // namespace

void GR_3D_Set_Ambient(uint32_t colour)
{
    SetLightChannels(g_LightAmbient, colour, 1.0f);
}

void GR_3D_Light_Define_Direction(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    const int32_t i = index & 7;
    SetLightChannels(g_LightColour[i], colour, 1.0f);
    g_LightPos[i][0] = dx;
    g_LightPos[i][1] = dy;
    g_LightPos[i][2] = dz;
    g_LightPos[i][3] = 0.0f;
    g_LightRange[i] = kDirectionalLightRange;
    g_LightTypes[i] = 0;
}

void GR_3D_Light_Define_Point(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    const int32_t i = index & 7;
    SetLightChannels(g_LightColour[i], colour, 1.0f);
    g_LightPos[i][0] = x;
    g_LightPos[i][1] = y;
    g_LightPos[i][2] = z;
    g_LightPos[i][3] = 1.0f;
    // A NaN range is not above 0 either.
    g_LightRange[i] = range > 0.0f ? range : 0.001f;
    g_LightTypes[i] = 1;
}

void GR_3D_Light_Enable(int32_t index, bool on)
{
    const int32_t bit = 1 << (index & 7);
    g_LightFlags = on ? (g_LightFlags | bit) : (g_LightFlags & ~bit);
    g_HighestUsedLight = 0;
    g_NumUsedDirectionalLights = 0;
    g_NumUsedPointLights = 0;
    for (int32_t light = 0; light < 8; ++light)
    {
        if (!(g_LightFlags & (1 << light))) continue;
        g_HighestUsedLight = light;
        if (g_LightTypes[light] == 0) ++g_NumUsedDirectionalLights;
        if (g_LightTypes[light] == 1) ++g_NumUsedPointLights;
    }
    g_MaxUsedLights =
        g_NumUsedDirectionalLights > g_NumUsedPointLights ? g_NumUsedDirectionalLights : g_NumUsedPointLights;
}

void GR_3D_Light_Set_Ambient() {}
void GR_3D_Light_Update(int32_t) {}
void GR_3D_Light_Process() {}
void GR_D3D_Lights_Resume() {}
