#include "Files/Particle/Particle_Main.h"

Texture* g_MouseCursor = nullptr;

void ParticleSystem_UpdateAll() {}

void ParticleSystem_ChangeDepth(int32_t) {}

void ParticleSystem_AddAllToLayers() {}

void ParticleSystem_RemoveAllFromLayers() {}

void Effect_Clear() {}

float ParticleSystem_LargestDepth()
{
    return -1000000001.0f;
}

float ParticleSystem_NextDepth(float)
{
    return -1000000001.0f;
}

void ParticleSystem_DrawDepth(float) {}

void ParticleSystem_AutoDraw(int32_t) {}
