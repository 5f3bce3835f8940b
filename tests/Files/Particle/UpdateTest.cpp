// One update of a system: motion with gravity, increments and wiggles against positions worked
// out here, colours and alphas over life, death and step spawning with their chances, the
// same-type error, bounded spawning cycles, destroyed types and streams.
#include <cmath>

#include "Files/Code/Error.h"
#include "Files/Support/Colour.h"
#include "ParticleWorld.h"
#include "support/Raised.h"

namespace
{
constexpr double kRad = 3.14159265358979323846 / 180.0;

// A triangle wave for phases from 0 up to 4: 0 gives -1, 1 gives 0, 2 gives 1, 3 gives 0 again,
// and the next cycle starts at -1. Callers must reduce the phase first, since nothing is wrapped
// here.
double Tri(double phase)
{
    return (phase > 2 ? 4 - phase : phase) - 1;
}

// One particle's motion worked out from its type as the update describes it: each step the age
// grows, then speed, direction and gravity, then the wiggled move.
struct Motion
{
    double x, y, speed, direction;
    int64_t age = 0, seed;

    void Step(const RParticleType& t)
    {
        ++age;
        speed = std::max(speed + t.speedIncrement, 0.0);
        direction += t.directionIncrement;
        // Without gravity the direction is left as the increments made it. Rebuilding it from the
        // two components would lose it at speed 0.
        if (t.gravityAmount != 0)
        {
            const double vx =
                speed * std::cos(direction * kRad) + t.gravityAmount * std::cos(t.gravityDirection * kRad);
            const double vy =
                -speed * std::sin(direction * kRad) - t.gravityAmount * std::sin(t.gravityDirection * kRad);
            speed = std::hypot(vx, vy);
            const double a = std::atan2(vy, vx) / kRad;
            // Room y grows downwards, so atan2 gives angles with the opposite sense. A fall
            // straight down has a = 90 and becomes 270; a = -90 becomes 90. The floor below brings
            // the result into the range from 0 up to 360.
            direction = a > 0 ? 360 - a : -a;
            direction -= 360 * std::floor(direction / 360);
        }
        // The wiggles shift the move alone and are not stored. The remainder over 24, divided by
        // 6, takes the wave through one cycle in 24 steps: with age 1 and seed 0 the phase is 1/6,
        // the wave -5/6, and a wiggle of 20 turns the move by about -16.7 degrees. The speed
        // wiggle repeats every 20 steps.
        const double moving = direction + Tri(double((age + 3 * seed) % 24) / 6) * t.directionWiggle;
        const double pace = speed + Tri(double((age + 4 * seed) % 20) * 0.2) * t.speedWiggle;
        x += pace * std::cos(moving * kRad);
        y -= pace * std::sin(moving * kRad);
    }
};
} // namespace

TEST_F(ParticleWorld, MotionFollowsSpeedGravityIncrementsAndWiggles)
{
    const struct
    {
        const char* what;
        float speed, direction, speedIncrement, directionIncrement, speedWiggle, directionWiggle, gravity,
            gravityDirection;
    } cases[] = {
        {"gravity", 2, 45, 0, 0, 0, 0, 0.3f, 270},
        {"sideways gravity and a turn", 1, 90, 0, 5, 0, 0, 0.2f, 0},
        {"slowing to a stop", 1.5f, 200, -0.1f, 0, 0, 0, 0, 270},
        {"wiggles", 3, 10, 0, 0, 1, 20, 0, 270},
    };
    for (const auto& c : cases)
    {
        ParticleType_DestroyAll();
        ParticleSystem_DestroyAll();
        const int32_t system = ParticleSystem_Create(-1, true);
        const int32_t type = TypeWithLife(1000);
        ParticleType_Speed(type, c.speed, c.speed, c.speedIncrement, c.speedWiggle);
        ParticleType_Direction(type, c.direction, c.direction, c.directionIncrement, c.directionWiggle);
        ParticleType_Gravity(type, c.gravity, c.gravityDirection);
        ParticleSystem_Particles_Create(system, 100, 50, type, 1);
        // The seed is random at birth and sets the phase of the wiggles, so the model has to take
        // it from the particle made. The life of 1000 outlasts the 30 steps, and equal bounds give
        // the start speed and direction exactly.
        Motion m{100, 50, c.speed, c.direction, 0, Only(system).seed};
        for (int step = 1; step <= 30; ++step)
        {
            ParticleSystem_Update(system);
            m.Step(*ParticleType_Data(type));
            const RParticle p = Only(system);
            ASSERT_NEAR(p.x, m.x, 2e-3) << c.what << " step " << step;
            ASSERT_NEAR(p.y, m.y, 2e-3) << c.what << " step " << step;
            ASSERT_NEAR(p.speed, m.speed, 1e-4) << c.what << " step " << step;
        }
        if (c.directionWiggle != 0)
        {
            EXPECT_EQ(Only(system).direction, c.direction) << "the stored direction stays";
            EXPECT_EQ(Only(system).speed, c.speed) << "the stored speed stays";
        }
    }
}

TEST_F(ParticleWorld, GravityFromRestPointsAlongItAndAddsItsAmountEachStep)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = TypeWithLife(100);
    ParticleType_Gravity(type, 0.5f, 270);
    ParticleSystem_Particles_Create(system, 0, 0, type, 1);
    for (int step = 1; step <= 4; ++step)
    {
        ParticleSystem_Update(system);
        EXPECT_NEAR(Only(system).direction, 270, 1e-4);
        EXPECT_NEAR(Only(system).speed, 0.5 * step, 1e-5);
    }
    // The move uses the speed already raised in the same step, so the first step moves 0.5, not 0.
    // Four steps give 0.5 + 1 + 1.5 + 2 = 5 downwards.
    EXPECT_NEAR(Only(system).y, 0.5 * (1 + 2 + 3 + 4), 1e-4);
    EXPECT_NEAR(Only(system).xprevious, 0, 1e-4);
}

TEST_F(ParticleWorld, ColoursAlphasAndSizesChangeOverLife)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t two = TypeWithLife(10), three = TypeWithLife(10);
    ParticleType_Color2(two, 0x0000FF, 0xFF0000);
    ParticleType_Alpha3(two, 1, 0.5f, 0);
    ParticleType_Size(two, 1, 1, -0.3f, 0);
    ParticleType_Color3(three, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleSystem_Particles_Create(system, 0, 0, two, 1);
    ParticleSystem_Particles_Create(system, 0, 0, three, 1);
    for (int age = 1; age <= 9; ++age)
    {
        ParticleSystem_Update(system);
        const std::vector<RParticle> p = Particles(system);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].colour, Color_Merge(0x0000FF, 0xFF0000, age / 10.0f)) << age;
        // Three values split the life into two halves, each blended on its own. At age 3, t is 0.6
        // and alpha 0.4 × 1 + 0.6 × 0.5 = 0.7; at age 7, t is 1.4 and alpha 0.6 × 0.5 = 0.3, as
        // the last value is 0 and adds nothing.
        const float t = 2 * age / 10.0f;
        const float alpha = t < 1 ? (1 - t) * 1 + t * 0.5f : (2 - t) * 0.5f;
        EXPECT_FLOAT_EQ(p[0].alpha, alpha) << age;
        EXPECT_FLOAT_EQ(p[0].size, std::max(1 - 0.3f * age, 0.0f)) << age;
        EXPECT_EQ(p[1].colour,
                  t < 1 ? Color_Merge(0x0000FF, 0x00FF00, t) : Color_Merge(0x00FF00, 0xFF0000, t - 1))
            << age;
        EXPECT_EQ(p[1].alpha, 1);
    }
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Particles_Count(system), 0) << "both die as their age reaches their life";
}

TEST_F(ParticleWorld, ParticlesLiveTheirLifeAndDeathSpawnsAreOneStepOld)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t brief = TypeWithLife(1), parent = TypeWithLife(2), child = TypeWithLife(10);
    ParticleType_Death(parent, 3, child);
    ParticleSystem_Particles_Create(system, 0, 0, brief, 1);
    ParticleSystem_Particles_Create(system, 7, 8, parent, 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(Particles(system).size(), 1u) << "life 1 is gone at the first update";
    // The parent reaches its life of 2 here. Its three children join the same update's ageing,
    // which is why they show an age of 1 rather than 0, with the parent's place as their previous
    // position.
    ParticleSystem_Update(system);
    const std::vector<RParticle> spawned = Particles(system);
    ASSERT_EQ(spawned.size(), 3u);
    for (const RParticle& p : spawned)
    {
        EXPECT_EQ(p.type, child);
        EXPECT_EQ(p.age, 1);
        EXPECT_EQ(p.xprevious, 7);
        EXPECT_EQ(p.yprevious, 8);
    }
}

// A negative number spawns one particle with a chance of 1 in -n: about a third of 3,000.
TEST_F(ParticleWorld, NegativeStepAndDeathNumbersSpawnByChance)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t stepping = TypeWithLife(5), dying = TypeWithLife(1), spawned = TypeWithLife(100);
    ParticleType_Step(stepping, -3, spawned);
    ParticleType_Death(dying, -3, spawned);
    for (const int32_t type : {stepping, dying})
    {
        ParticleSystem_Particles_Clear(system);
        ParticleSystem_Particles_Create(system, 0, 0, type, 3000);
        ParticleSystem_Update(system);
        int32_t made = 0;
        // Living parents are still in the list in the stepping case, so the count goes by type.
        // The standard deviation around 1,000 is about 26, well inside the 150 allowed either way.
        for (const RParticle& p : Particles(system))
            made += p.type == spawned;
        EXPECT_GT(made, 850) << type;
        EXPECT_LT(made, 1150) << type;
    }
}

TEST_F(ParticleWorld, StepSpawningOfTheSameTypeRaisesAndNeverSpawns)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t self = TypeWithLife(10), dying = TypeWithLife(1);
    ParticleType_Step(self, 2, self);
    ParticleSystem_Particles_Create(system, 0, 0, dying, 1);
    ParticleSystem_Particles_Create(system, 0, 0, self, 1);
    EXPECT_EQ(Raised([&] { ParticleSystem_Update(system); }),
              "Error: a particle cannot spawn another of the same type");
    ASSERT_EQ(Particles(system).size(), 1u) << "the dead are removed even so";
    EXPECT_EQ(Only(system).type, self);

    // With errors suppressed the update returns normally and the flag is the sign that the error
    // occurred. It is cleared first so that the check sees this update's error and not an earlier
    // one.
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    ParticleSystem_Update(system);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(Only(system).age, 2) << "the update goes on without spawning";
    EXPECT_EQ(Only(system).x, 0);
}

// Spawns of this update's life stage age with it but spawn nothing before the next update, so a
// type that dies into itself, or two that step each other, end every update with a bounded count.
TEST_F(ParticleWorld, SpawningCyclesEndEveryUpdate)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t phoenix = TypeWithLife(1);
    ParticleType_Death(phoenix, 1, phoenix);
    ParticleSystem_Particles_Create(system, 0, 0, phoenix, 5);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Particles_Count(system), 0) << "each rebirth dies in the same update";

    // With a life of 2 the child survives: the parent dies at the second update, the child reaches
    // age 1 in it and dies at the third, leaving a child of its own. From then on one particle
    // replaces another at each update.
    const int32_t renewing = TypeWithLife(2);
    ParticleType_Death(renewing, 1, renewing);
    ParticleSystem_Particles_Create(system, 0, 0, renewing, 1);
    for (int i = 0; i < 5; ++i)
    {
        ParticleSystem_Update(system);
        ASSERT_EQ(ParticleSystem_Particles_Count(system), 1);
    }

    ParticleSystem_Particles_Clear(system);
    const int32_t a = TypeWithLife(100), b = TypeWithLife(100);
    ParticleType_Step(a, 1, b);
    ParticleType_Step(b, 1, a);
    ParticleSystem_Particles_Create(system, 0, 0, a, 1);
    // The particles present at the start of an update spawn one each, so the count doubles: 2, 4,
    // 8, up to 64. Lives of 100 keep deaths out of the sum.
    for (int32_t update = 1; update <= 6; ++update)
    {
        ParticleSystem_Update(system);
        EXPECT_EQ(ParticleSystem_Particles_Count(system), 1 << update);
    }
}

TEST_F(ParticleWorld, ParticlesOfADestroyedTypeAgeAndDieButStayUntilTheSlotIsTaken)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = TypeWithLife(5);
    ParticleType_Speed(type, 2, 2, 0, 0);
    ParticleSystem_Particles_Create(system, 10, 10, type, 1);
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    EXPECT_EQ(Only(system).x, 10) << "no type: no motion";
    EXPECT_EQ(Only(system).age, 1);

    // The particle keeps its type's number, so the new type in the same slot takes it over. Its
    // own speed of 2 has stayed from birth; gravity 1 along direction 0 makes it 3, and x goes
    // from 10 to 13. Its life of 5 was also fixed at birth, so it dies at the fifth update despite
    // the new type's default of 100.
    const int32_t taken = ParticleType_Create();
    ASSERT_EQ(taken, type);
    ParticleType_Gravity(taken, 1, 0);
    ParticleSystem_Update(system);
    EXPECT_NEAR(Only(system).x, 13, 1e-4) << "the new type of the slot moves it";
    for (int i = 0; i < 3; ++i)
        ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_Particles_Count(system), 0);
}

TEST_F(ParticleWorld, StreamsEmitAfterMotionAndOnlyAutomaticSystemsUpdateTogether)
{
    const int32_t streaming = ParticleSystem_Create(-1, true), still = ParticleSystem_Create(-1, true);
    const int32_t type = TypeWithLife(3);
    ParticleType_Speed(type, 1, 1, 0, 0);
    const int32_t emitter = ParticleSystem_Emitter_Create(streaming);
    ParticleSystem_Emitter_Region(streaming, emitter, 40, 40, 20, 20, 0, 0);
    ParticleSystem_Emitter_Stream(streaming, emitter, type, 5);
    ParticleSystem_Particles_Create(still, 0, 0, type, 1);
    ParticleSystem_AutomaticUpdate(still, false);
    // A particle emitted at age 0 dies three updates later, at life 3. The counts run 5, 10, 15,
    // and from the fourth update five die while five are emitted, so 15 holds.
    for (int32_t update = 1; update <= 5; ++update)
    {
        ParticleSystem_UpdateAll();
        EXPECT_EQ(ParticleSystem_Particles_Count(streaming), 5 * std::min(update, 3));
    }
    // New particles stand last in the list. The region is the single point (40, 20), and with
    // speed 1 the newest would already have left x = 40 if emission came before motion.
    const RParticle newest = Particles(streaming).back();
    EXPECT_EQ(newest.x, 40);
    EXPECT_EQ(newest.age, 0);
    EXPECT_EQ(Only(still).age, 0);
}
