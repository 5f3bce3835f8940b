// The built-in effects: the systems and types they make, the speed factor, each kind's settings
// at full and half speed, the explosion's black last particle, the size classes, and rain and
// snow across the running room.
#include <cmath>

#include "Files/Room/Room_Class.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_GameState.h"
#include "ParticleWorld.h"

namespace
{
class Effects : public ParticleWorld
{
protected:
    // The particles an effect of the above system made, after clearing what was there.
    std::vector<RParticle> Made(int32_t kind, int32_t size, uint32_t colour = 0x123456)
    {
        Effect_Clear();
        Effect_Create(false, kind, 100, 80, size, colour);
        return Particles(Effect_SystemAbove());
    }

    ScopedOverride<int32_t> m_fps{Fps, 30};
    ScopedOverride<CTimingSource> m_timer{g_GameTimer};
    ScopedOverride<CRoom*> m_room{Run_Room, nullptr};
};
} // namespace

TEST_F(Effects, KindsOutsideTheTableMakeTheSystemsAndTypesButNoParticles)
{
    for (const bool newer : {false, true})
    {
        INITIALIZE_Particle_Main();
        g_isTarn = newer;
        for (const int32_t kind : {12, -1})
            Effect_Create(true, kind, 0, 0, 1, 0);
        ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemBelow()));
        ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemAbove()));
        EXPECT_EQ(CountParticleTypes(), 35);
        EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemBelow()), 0);
        EXPECT_EQ(ParticleSystem_Data(Effect_SystemBelow())->depth, newer ? 50 : 100000);
        EXPECT_EQ(ParticleSystem_Data(Effect_SystemAbove())->depth, newer ? -15000 : -100000);
        Effect_Create(true, 0, 0, 0, 1, 0);
        EXPECT_EQ(CountParticleTypes(), 35) << "the types are made once";
    }
    g_isTarn = false;

    // Emptied tables are made again on the next effect.
    INITIALIZE_Particle_Main();
    EXPECT_EQ(Effect_SystemAbove(), -1);
    const int32_t script = ParticleSystem_Create(-1, true);
    Effect_Create(false, 1, 0, 0, 1, 0);
    EXPECT_NE(Effect_SystemAbove(), script);
    EXPECT_EQ(CountParticleTypes(), 35);
    EXPECT_EQ(ParticleSystem_Particles_Count(script), 0);
}

// The target rate (the game timer's in the newer layout, the room speed in the older) and the
// measured rate: at 31 and above effects slow down by 30 / target, or 30 / measured when the
// game runs well below its target.
TEST_F(Effects, TheSpeedFactorFollowsTheTargetAndMeasuredRates)
{
    CRoom room;
    const struct
    {
        bool newer;
        double timerRate;
        int32_t roomSpeed;
        bool withRoom;
        int32_t fps;
        float expected;
    } cases[] = {
        {true, 60, 0, false, 60, 0.5f},
        {true, 60, 0, false, 40, 0.75f},
        {true, 60, 0, false, 30, 1},
        {true, 30, 0, false, 60, 1},
        {true, 59.9, 0, false, 59, 30.0f / 59},
        {false, 0, 60, true, 55, 0.5f},
        {false, 0, 60, true, 50, 30.0f / 50},
        {false, 0, 60, false, 60, 1},
    };
    for (const auto& c : cases)
    {
        g_isTarn = c.newer;
        g_GameTimer.SetFrameRate(c.timerRate);
        room.m_speed = c.roomSpeed;
        Run_Room = c.withRoom ? &room : nullptr;
        Fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.expected) << c.newer << " " << c.timerRate << " " << c.fps;
    }
    g_isTarn = false;
    Run_Room = nullptr;
}

// Per kind (medium size): how many particles, the shape, speed range and its increment, the size
// increment, the life range and the gravity of the type of the first particle.
TEST_F(Effects, EachKindWritesItsSettingsScaledByTheSpeedFactor)
{
    struct Setting
    {
        size_t count;
        int32_t shape;
        float speedMin, speedMax, speedIncrement, sizeIncrement;
        int32_t lifeMin, lifeMax;
        float gravity;
    };
    const struct
    {
        int32_t kind;
        Setting full, half; // at f = 1 and f = 0.5
    } cases[] = {
        {0, {21, 10, 4, 4, -0.18f, 0.1f, 12, 17, 0}, {21, 10, 2, 2, -0.09f, 0.05f, 24, 34, 0}},
        {1, {1, 6, 0, 0, 0, 0.25f, 13, 15, 0}, {1, 6, 0, 0, 0, 0.125f, 26, 30, 0}},
        {2, {1, 6, 0, 0, 0, 0.35f, 13, 15, 0}, {1, 6, 0, 0, 0, 0.175f, 26, 30, 0}},
        {3, {150, 8, 0.5f, 6, 0, 0, 20, 30, 0.15f}, {150, 8, 0.25f, 3, 0, 0, 40, 60, 0.075f}},
        {4, {11, 10, 0, 0, 0, -0.01f, 30, 30, 0}, {11, 10, 0, 0, 0, -0.005f, 60, 60, 0}},
        {5, {11, 10, 5, 6, 0, -0.01f, 30, 30, 0}, {11, 10, 2.5f, 3, 0, -0.005f, 60, 60, 0}},
        {6, {1, 4, 0, 0, 0, -0.03f, 25, 25, 0}, {1, 4, 0, 0, 0, -0.015f, 50, 50, 0}},
        {7, {1, 9, 0, 0, 0, -0.03f, 25, 25, 0}, {1, 9, 0, 0, 0, -0.015f, 50, 50, 0}},
        {8, {1, 8, 0, 0, 0, -0.03f, 25, 25, 0}, {1, 8, 0, 0, 0, -0.015f, 50, 50, 0}},
        {9, {1, 10, 0, 0, 0, 0, 100, 100, 0}, {1, 10, 0, 0, 0, 0, 200, 200, 0}},
    };
    for (const bool half : {false, true})
    {
        g_isTarn = half;
        g_GameTimer.SetFrameRate(60);
        Fps = half ? 60 : 30;
        for (const auto& c : cases)
        {
            const Setting& s = half ? c.half : c.full;
            const std::vector<RParticle> made = Made(c.kind, 1);
            ASSERT_EQ(made.size(), s.count) << c.kind;
            const RParticleType& t = *ParticleType_Data(made[0].type);
            EXPECT_EQ(t.shape, s.shape) << c.kind;
            EXPECT_FLOAT_EQ(t.speedMin, s.speedMin) << c.kind;
            EXPECT_FLOAT_EQ(t.speedMax, s.speedMax) << c.kind;
            EXPECT_FLOAT_EQ(t.speedIncrement, s.speedIncrement) << c.kind;
            EXPECT_FLOAT_EQ(t.sizeIncrement, s.sizeIncrement) << c.kind;
            EXPECT_EQ(t.lifeMin, s.lifeMin) << c.kind;
            EXPECT_EQ(t.lifeMax, s.lifeMax) << c.kind;
            EXPECT_FLOAT_EQ(t.gravityAmount, s.gravity) << c.kind;
        }
    }
    g_isTarn = false;

    // The cloud's three-point alpha and flat scale; smoke up rises; the ellipse is half as high.
    const RParticleType& cloud = *ParticleType_Data(Made(9, 1)[0].type);
    EXPECT_EQ((std::vector<float>{cloud.alpha1, cloud.alpha2, cloud.alpha3, cloud.yscale}),
              (std::vector<float>{0, 0.3f, 0, 0.5f}));
    EXPECT_EQ(ParticleType_Data(Made(5, 1)[0].type)->directionMin, 90);
    EXPECT_EQ(ParticleType_Data(Made(2, 1)[0].type)->yscale, 0.5f);
}

TEST_F(Effects, SizesPickTheirTypesAndTheExplosionEndsInBlack)
{
    const std::vector<RParticle> large = Made(0, 2, 0x00FF00);
    ASSERT_EQ(large.size(), 21u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(large[i].colour, 0x00FF00u);
    EXPECT_EQ(large[20].colour, 0u);
    EXPECT_EQ(ParticleType_Data(large[0].type)->sizeMin, 0.4f);
    EXPECT_EQ(ParticleType_Data(large[20].type)->sizeIncrement, 0.4f);

    EXPECT_EQ(Made(3, 0).size(), 75u);
    EXPECT_EQ(Made(3, 5).size(), 150u) << "any size but 0 and 2 is medium";
    EXPECT_EQ(Made(3, 2).size(), 250u);
    EXPECT_EQ(Made(3, 0)[0].type, Made(3, 2)[0].type) << "the firework uses one type for every size";
    EXPECT_EQ(Made(6, 0)[0].size, 0.4f) << "the small star's 0.4 to 0.3";

    for (const RParticle& p : Made(4, 0))
    {
        EXPECT_GE(p.x, 95);
        EXPECT_LT(p.x, 105);
        EXPECT_GE(p.y, 75);
        EXPECT_LT(p.y, 85);
    }
    Effect_Create(true, 9, 0, 0, 1, 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemBelow()), 1);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemBelow()), 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 0);
}

// Rain and snow start above the room, across 1.2 room widths (snow from 60 further left), with
// lives from the room's height; without a room nothing falls.
TEST_F(Effects, RainAndSnowFallAcrossTheRunningRoomOnly)
{
    EXPECT_TRUE(Made(10, 1).empty());
    EXPECT_TRUE(Made(11, 1).empty());

    CRoom room;
    room.m_width = 320;
    room.m_height = 241;
    Run_Room = &room;
    const struct
    {
        int32_t kind, size;
        size_t count;
        float left;
        int32_t life;             // height × 0.2 or × 0.5, ties to even
        int32_t drawsPerParticle; // the particle's own draws after its position's two
    } cases[] = {
        {10, 0, 2, 0, 48, 2},
        {10, 2, 9, 0, 48, 2},
        {11, 1, 3, -60, 120, 5},
        {11, 2, 7, -60, 120, 5},
    };
    for (const auto& c : cases)
    {
        InitRandom(77);
        const std::vector<RParticle> made = Made(c.kind, c.size);
        ASSERT_EQ(made.size(), c.count) << c.kind;
        InitRandom(77);
        for (const RParticle& p : made)
        {
            const double r = fQXRandom(1.0), s = fQXRandom(20.0);
            EXPECT_FLOAT_EQ(p.x, float(320 * r * 1.2) + c.left) << c.kind;
            EXPECT_FLOAT_EQ(p.y, float(s - 30)) << c.kind;
            EXPECT_EQ(p.life, c.life) << c.kind;
            for (int32_t i = 0; i < c.drawsPerParticle; ++i)
                fQXRandom(1.0);
        }
    }
    Run_Room = nullptr;
}
