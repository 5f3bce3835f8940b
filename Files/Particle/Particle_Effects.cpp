// The twelve built-in effects in three sizes, made only with the public particle operations: two
// persistent systems (below and above the instances) and 35 types whose settings every effect
// writes afresh, scaled by the speed factor, before it creates its particles in the caller's
// colour.
#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_GameState.h"

namespace
{
enum EffectKind : int32_t
{
    kExplosion,
    kRing,
    kEllipse,
    kFirework,
    kSmoke,
    kSmokeUp,
    kStar,
    kSpark,
    kFlare,
    kCloud,
    kRain,
    kSnow,
    kEffectKinds,
};

// Types per kind, created in kind order: the explosion pairs a first and a second type per
// size, rain and snow have one for every size, the others one per size.
constexpr int32_t kTypesPerKind[kEffectKinds] = {6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1};
constexpr int32_t kMostTypes = 6;

int32_t ps_below = -1, ps_above = -1;
bool types_created = false;
int32_t g_effectTypes[kEffectKinds][kMostTypes];

// Size classes: 0 small, 2 large, any other value medium.
int SizeIndex(int32_t size)
{
    return size == 0 ? 0 : size == 2 ? 2 : 1;
}

// A life of k steps at the effect's speed: k / f to the nearest integer, ties to even.
int32_t Life(double steps, float f)
{
    return SaturatingTrunc<int32_t>(std::nearbyint(steps / f));
}

void SetLives(int32_t type, double min, double max, float f)
{
    ParticleType_Life(type, Life(min, f), Life(max, f));
}

void CreateTypes(EffectKind kind)
{
    for (int32_t i = 0; i < kTypesPerKind[kind]; ++i)
        g_effectTypes[kind][i] = ParticleType_Create();
}

// Where an effect is made: its system, position, size index, colour and speed factor.
struct EffectCall
{
    int32_t system;
    float x, y;
    int s;
    uint32_t colour;
    float f;
};

void Explosion(const EffectCall& c)
{
    struct Row
    {
        float size, growth, speed, slowing, secondGrowth;
        int32_t life1, life2;
    };
    constexpr Row kRows[3] = {{0.1f, 0.05f, 2, 0.1f, 0.1f, 10, 15},
                              {0.3f, 0.1f, 4, 0.18f, 0.2f, 12, 17},
                              {0.4f, 0.2f, 7, 0.2f, 0.4f, 15, 20}};
    const Row& r = kRows[c.s];
    const float f = c.f;
    const int32_t first = g_effectTypes[kExplosion][2 * c.s], second = g_effectTypes[kExplosion][2 * c.s + 1];
    ParticleType_Shape(first, 10);
    ParticleType_Size(first, r.size, r.size, r.growth * f, 0);
    ParticleType_Orientation(first, 0, 360, 0, 0, false);
    ParticleType_Direction(first, 0, 360, 0, 0);
    ParticleType_Speed(first, r.speed * f, r.speed * f, -r.slowing * f, 0);
    ParticleType_Alpha2(first, 0.6f, 0);
    SetLives(first, r.life1, r.life2, f);
    ParticleType_Shape(second, 10);
    ParticleType_Size(second, r.size, r.size, r.secondGrowth * f, 0);
    ParticleType_Orientation(second, 0, 360, 0, 0, false);
    ParticleType_Alpha2(second, 0.8f, 0);
    SetLives(second, r.life2, r.life2, f);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, first, c.colour, 20);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, second, 0, 1);
}

// The ring and the ellipse: one growing shape that fades out.
void Ring(const EffectCall& c, EffectKind kind, const float (&growth)[3], float yscale)
{
    constexpr int32_t kLives[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t type = g_effectTypes[kind][c.s];
    ParticleType_Shape(type, 6);
    ParticleType_Scale(type, 1, yscale);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Size(type, 0, 0, growth[c.s] * c.f, 0);
    SetLives(type, kLives[c.s][0], kLives[c.s][1], c.f);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, type, c.colour, 1);
}

void RingEffect(const EffectCall& c)
{
    constexpr float kGrowth[3] = {0.15f, 0.25f, 0.4f};
    Ring(c, kRing, kGrowth, 1);
}

void EllipseEffect(const EffectCall& c)
{
    constexpr float kGrowth[3] = {0.2f, 0.35f, 0.6f};
    Ring(c, kEllipse, kGrowth, 0.5f);
}

void Firework(const EffectCall& c)
{
    constexpr float kTopSpeed[3] = {3, 6, 8};
    constexpr int32_t kLives[3][2] = {{15, 25}, {20, 30}, {30, 40}};
    constexpr float kGravity[3] = {0.1f, 0.15f, 0.17f};
    constexpr int32_t kCount[3] = {75, 150, 250};
    const float f = c.f;
    const int32_t type = g_effectTypes[kFirework][1];
    ParticleType_Shape(type, 8);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, 0.5f * f, kTopSpeed[c.s] * f, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    SetLives(type, kLives[c.s][0], kLives[c.s][1], f);
    ParticleType_Gravity(type, kGravity[c.s] * f, 270);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, type, c.colour, kCount[c.s]);
}

// Smoke, rising when `up`: puffs scattered over a square about the point.
void Smoke(const EffectCall& c, bool up)
{
    constexpr float kSizes[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    constexpr int32_t kLives[3] = {25, 30, 50};
    constexpr float kSpeeds[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    constexpr int32_t kCount[3] = {6, 11, 16};
    constexpr int32_t kOffset[3] = {5, 15, 30};
    constexpr int32_t kSpread[3] = {10, 30, 60};
    const float f = c.f;
    const int32_t type = g_effectTypes[up ? kSmokeUp : kSmoke][c.s];
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, kSizes[c.s][0], kSizes[c.s][1], -0.01f * f, 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    SetLives(type, kLives[c.s], kLives[c.s], f);
    if (up)
    {
        ParticleType_Speed(type, kSpeeds[c.s][0] * f, kSpeeds[c.s][1] * f, 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    for (int32_t i = 0; i < kCount[c.s]; ++i)
    {
        const int32_t dx = QXRandom(kSpread[c.s]);
        const int32_t dy = QXRandom(kSpread[c.s]);
        ParticleSystem_Particles_Create_Color(c.system, c.x - float(kOffset[c.s]) + float(dx),
                                              c.y - float(kOffset[c.s]) + float(dy), type, c.colour, 1);
    }
}

void SmokeEffect(const EffectCall& c)
{
    Smoke(c, false);
}

void SmokeUpEffect(const EffectCall& c)
{
    Smoke(c, true);
}

// The star, spark and flare: one shrinking, turned shape. The star's small size is 0.4 to 0.3,
// which always gives 0.4.
void Twinkle(const EffectCall& c, EffectKind kind, int32_t shape, float smallMax)
{
    const float kSizes[3][2] = {{0.4f, smallMax}, {0.75f, 0.75f}, {1.2f, 1.2f}};
    constexpr float kShrink[3] = {-0.02f, -0.03f, -0.04f};
    constexpr int32_t kLives[3] = {20, 25, 30};
    const int32_t type = g_effectTypes[kind][c.s];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSizes[c.s][0], kSizes[c.s][1], kShrink[c.s] * c.f, 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    SetLives(type, kLives[c.s], kLives[c.s], c.f);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, type, c.colour, 1);
}

void StarEffect(const EffectCall& c)
{
    Twinkle(c, kStar, 4, 0.3f);
}

void SparkEffect(const EffectCall& c)
{
    Twinkle(c, kSpark, 9, 0.4f);
}

void FlareEffect(const EffectCall& c)
{
    Twinkle(c, kFlare, 8, 0.4f);
}

void Cloud(const EffectCall& c)
{
    constexpr float kSizes[3] = {2, 4, 8};
    const int32_t type = g_effectTypes[kCloud][c.s];
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, kSizes[c.s], kSizes[c.s], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    SetLives(type, 100, 100, c.f);
    ParticleSystem_Particles_Create_Color(c.system, c.x, c.y, type, c.colour, 1);
}

// Rain and snow fall across the whole room: each drop starts at (room width × r × 1.2 + dx,
// s - 30), r in [0, 1) drawn before s in [0, 20).
void Fall(const EffectCall& c, int32_t type, int32_t count, float dx)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const double r = fQXRandom(1.0);
        const double s = fQXRandom(20.0);
        ParticleSystem_Particles_Create_Color(c.system, float(Run_Room->m_width * r * 1.2) + dx,
                                              float(s - 30), type, c.colour, 1);
    }
}

void Rain(const EffectCall& c)
{
    if (!Run_Room) return;
    constexpr int32_t kCount[3] = {2, 5, 9};
    const float f = c.f;
    const int32_t type = g_effectTypes[kRain][0];
    ParticleType_Shape(type, 3);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, 7 * f, 7 * f, 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
    const double life = Run_Room->m_height * 0.2;
    SetLives(type, life, life, f);
    Fall(c, type, kCount[c.s], 0);
}

void Snow(const EffectCall& c)
{
    if (!Run_Room) return;
    constexpr int32_t kCount[3] = {1, 3, 7};
    const float f = c.f;
    const int32_t type = g_effectTypes[kSnow][0];
    ParticleType_Shape(type, 13);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, 2.5f * f, 3 * f, 0, 0);
    ParticleType_Direction(type, 240, 300, 0, 20);
    const double life = Run_Room->m_height * 0.5;
    SetLives(type, life, life, f);
    Fall(c, type, kCount[c.s], -60);
}

using Effect = void (*)(const EffectCall&);
constexpr Effect kEffects[kEffectKinds] = {Explosion,   RingEffect,    EllipseEffect, Firework,
                                           SmokeEffect, SmokeUpEffect, StarEffect,    SparkEffect,
                                           FlareEffect, Cloud,         Rain,          Snow};

// The two systems, made when missing (persistent, at the depths below and above the instances),
// and the types, made once.
void EnsureSystemsAndTypes()
{
    if (!ParticleSystem_Exists(ps_below))
    {
        ps_below = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(ps_below, g_isTarn ? 50.0f : 100000.0f);
    }
    if (!ParticleSystem_Exists(ps_above))
    {
        ps_above = ParticleSystem_Create(-1, true);
        ParticleSystem_Depth(ps_above, g_isTarn ? -15000.0f : -100000.0f);
    }
    if (types_created) return;
    types_created = true;
    for (int32_t kind = 0; kind < kEffectKinds; ++kind)
        CreateTypes(EffectKind(kind));
}
} // namespace

float Effect_SpeedFactor()
{
    const int32_t target = g_isTarn   ? SaturatingTrunc<int32_t>(g_GameTimer.GetFPS())
                           : Run_Room ? Run_Room->m_speed
                                      : 0;
    if (target < 31 || Fps < 31) return 1;
    if (double(target) / double(Fps) >= 1.2) return 30.0f / float(Fps);
    return 30.0f / float(target);
}

void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    EnsureSystemsAndTypes();
    if (uint32_t(kind) >= uint32_t(kEffectKinds)) return;
    kEffects[kind]({below ? ps_below : ps_above, x, y, SizeIndex(size), colour, Effect_SpeedFactor()});
}

void Effect_Clear()
{
    ParticleSystem_Particles_Clear(ps_below);
    ParticleSystem_Particles_Clear(ps_above);
}

int32_t Effect_SystemBelow()
{
    return ps_below;
}

int32_t Effect_SystemAbove()
{
    return ps_above;
}

void Effect_ForgetTypes()
{
    types_created = false;
}

void Effect_ForgetSystems()
{
    ps_below = ps_above = -1;
}
