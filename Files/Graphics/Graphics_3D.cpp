#include "Files/Graphics/Graphics_3D.h"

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
