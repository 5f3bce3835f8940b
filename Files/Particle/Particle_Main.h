#pragma once
// Particle systems as rooms and the step see them. Particle systems land with the particle
// module; until then none exist and these calls have nothing to act on. Main thread only.
#include <cstdint>

// Steps every particle system once.
void ParticleSystem_UpdateAll();
// Moves particle system `id`, whose depth changed, to its new place.
void ParticleSystem_ChangeDepth(int32_t id);
// Puts every particle system on, or takes it off, the running room's layers.
void ParticleSystem_AddAllToLayers();
void ParticleSystem_RemoveAllFromLayers();
// Removes every effect.
void Effect_Clear();
