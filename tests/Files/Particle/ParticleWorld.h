#pragma once
// The particle module for tests: emptied before and after each test, the engine generator on a
// fixed seed, the debug console captured and the older data layout unless a test asks for the
// newer one; helpers that read particles and compute the generator's draws the module makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"

constexpr uint32_t kParticleSeed = 12345;

// The module's state for one test: everything released on both sides of it.
class ParticleState
{
public:
    ParticleState()
    {
        INITIALIZE_Particle_Main();
        g_ParticleDepthChange.Clear();
        InitRandom(kParticleSeed);
    }
    ~ParticleState()
    {
        FINALIZE_Particle_Main();
        InitRandom(0);
    }
    ParticleState(const ParticleState&) = delete;
    ParticleState& operator=(const ParticleState&) = delete;

    CaptureConsole console;

private:
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &console};
    ScopedOverride<bool> m_tarn{g_isTarn, false};
    ScopedOverride<bool> m_suppress{g_fSuppressErrors, false};
};

class ParticleWorld : public ::testing::Test
{
protected:
    ParticleState state;

    // The system's live particles, oldest first.
    static std::vector<RParticle> Particles(int32_t system)
    {
        const RParticleSystem* s = ParticleSystem_Data(system);
        if (!s) return {};
        return std::vector<RParticle>(s->particles, s->particles + s->count);
    }
    static RParticle Only(int32_t system)
    {
        const std::vector<RParticle> all = Particles(system);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? RParticle{} : all[0];
    }
    // A type of default settings with `life` steps of life.
    static int32_t TypeWithLife(int32_t life)
    {
        const int32_t type = ParticleType_Create();
        ParticleType_Life(type, life, life);
        return type;
    }
};

// The range rule as the module draws it: min + (max - min) × r from the engine generator, or the
// minimum (no draw) when max - min is not above 0.
inline float ExpectedRange(float min, float max)
{
    const double span = double(max) - double(min);
    return span > 0 ? float(min + span * fQXRandom(1.0)) : min;
}
