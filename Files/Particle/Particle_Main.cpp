#include "Files/Particle/Particle_Main.h"

void ParticleSystem_UpdateAll() {}

void ParticleSystem_ChangeDepth(int32_t) {}

void ParticleSystem_AddAllToLayers() {}

void ParticleSystem_RemoveAllFromLayers() {}

void Effect_Clear() {}
