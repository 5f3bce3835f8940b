#pragma once
// Particle systems as rooms and the step see them. Particle systems land with the particle
// module; until then none exist and these calls have nothing to act on. Main thread only.
#include <cstdint>

struct Texture;

// The mouse-cursor texture the particle module makes at start-up; null until it does.
extern Texture* g_MouseCursor;

// Steps every particle system once.
void ParticleSystem_UpdateAll();
// Moves particle system `id`, whose depth changed, to its new place.
void ParticleSystem_ChangeDepth(int32_t id);
// Puts every particle system on, or takes it off, the running room's layers.
void ParticleSystem_AddAllToLayers();
void ParticleSystem_RemoveAllFromLayers();
// Drawing by depth, as the legacy room order merges it: the greatest depth of any particle
// system (below -1000000000 when there is none), the next depth below `depth` (-100000000 or
// less when none is left), drawing every system at a depth, and drawing one system by index.
// With no particle systems the depths say none and the draws do nothing.
float ParticleSystem_LargestDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawDepth(float depth);
void ParticleSystem_AutoDraw(int32_t index);
// Removes every effect.
void Effect_Clear();
