// The particle actions over the shared system and its numbered slots: what registration and
// action_partsyst_create leave in the slots, types and emitters made on demand, the emitter
// error, chances, destroying, slots outside the tables, and the effect action.
#include <gtest/gtest.h>

#include <memory>

#include "Files/Code/CodeBlock.h"
#include "Files/Function/Function_Action.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Particle/ParticleWorld.h"
#include "support/RowCall.h"

using namespace Function_Action;

namespace
{
// Runs the particle actions by row name and then looks at what they left in part_syst, part_type
// and part_emit and in the particle data behind those numbers. An action finds its type or emitter
// through these global slots, and a type action makes the system and the type it lacks on the way.
// Order matters within a case: an emitter has to be created before a burst, and creating the
// system resets the slots. The fixture registers the functions again before every case.
constexpr const char* kNoEmitter = "The particle emitter must first be created.";

class ParticleActions : public ParticleWorld
{
protected:
    void SetUp() override
    {
        // Registration gives the slots their starting values, so the old table is dropped and the
        // flag cleared first, for a full new registration.
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        Function_RegisterAll();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
    }

    static std::vector<TestValue> R(std::initializer_list<double> values)
    {
        std::vector<TestValue> out;
        for (double v : values)
            out.push_back(Real(v));
        return out;
    }
    static void Act(const char* name, std::initializer_list<double> values = {}) { Do(name, R(values)); }
};
} // namespace

// Registration leaves every slot 0, so a type action changes type 0 until the system's creation
// makes the slots forget; from then on a slot gets a type of its own and keeps it.
TEST_F(ParticleActions, SlotsNameTypeZeroUntilTheSystemIsCreated)
{
    EXPECT_EQ(part_syst, -1);
    // One sum covers both tables: two slots at the forgotten value -1 would give -2.
    for (int32_t i = 0; i < kParticleActionSlots; ++i)
        ASSERT_EQ(part_type[i] + part_emit[i], 0);
    const int32_t zero = ParticleType_Create();
    // Slot 3 holds 0, so the life of 20 to 40 lands on the type made above and the type count
    // stays 1. The system did not exist yet and is made by this action.
    Act("action_parttype_life", {3, 20, 40});
    EXPECT_TRUE(ParticleSystem_Exists(part_syst));
    EXPECT_EQ(ParticleType_Data(zero)->lifeMax, 40);
    EXPECT_EQ(CountParticleTypes(), 1);

    // Three particles are put in so that the next action has something to remove: creating a
    // system that already exists empties it and sets the new depth.
    ParticleSystem_Particles_Create(part_syst, 0, 0, zero, 3);
    Act("action_partsyst_create", {-20});
    EXPECT_EQ(ParticleSystem_Particles_Count(part_syst), 0);
    EXPECT_EQ(ParticleSystem_Data(part_syst)->depth, -20);
    EXPECT_EQ(g_ParticleDepthChange.m_Count, 1);
    EXPECT_EQ(part_type[15], -1);
    EXPECT_EQ(part_emit[0], -1);
    // Slot 3 now reads -1, so this call makes a type and stores its index there, while type zero
    // keeps its lifeMax of 40.
    Act("action_parttype_life", {3, 5, 6});
    const int32_t three = part_type[3];
    EXPECT_NE(three, zero);
    EXPECT_EQ(ParticleType_Data(zero)->lifeMax, 40);
    Act("action_parttype_gravity", {3, 0.5, 90});
    EXPECT_EQ(part_type[3], three);
    EXPECT_EQ(ParticleType_Data(three)->gravityAmount, 0.5f);
    EXPECT_EQ(ParticleType_Data(three)->lifeMin, 5);
}

TEST_F(ParticleActions, TypeActionsWriteTheirSettings)
{
    Act("action_partsyst_create", {0});
    Act("action_parttype_create", {1, 4, 2, 0.5, 0.75, -0.01});
    const RParticleType& one = *ParticleType_Data(part_type[1]);
    EXPECT_EQ(one.shape, 4);
    EXPECT_EQ(one.sprite, 2) << "the sprite is set after the shape";
    EXPECT_TRUE(one.animate);
    EXPECT_FALSE(one.stretch || one.randomStart);
    EXPECT_EQ((std::vector<float>{one.sizeMin, one.sizeMax, one.sizeIncrement}),
              (std::vector<float>{0.5f, 0.75f, -0.01f}));

    Act("action_parttype_create_old", {2, 6, 1, 2, 0xFF, 0xFF0000});
    const RParticleType& two = *ParticleType_Data(part_type[2]);
    EXPECT_EQ(two.colourMode, 1);
    EXPECT_EQ(two.colour[1], 0xFF0000u);
    EXPECT_EQ(two.sizeIncrement, 0);

    Act("action_parttype_color", {2, 0, 0x10, 0x20, 1, 0});
    EXPECT_EQ(two.colourMode, 5) << "kind 0 mixes";
    // Alpha runs from 1 to 0, and the middle value is their mean: (1 + 0) / 2 = 0.5.
    EXPECT_EQ(two.alpha2, 0.5f);
    Act("action_parttype_colour", {2, 1, 0x10, 0x20, 1, 1});
    EXPECT_EQ(two.colourMode, 1);

    // The last argument is stored with its sign turned: 0.25 becomes a speed increment of -0.25.
    Act("action_parttype_speed", {2, 1, 3, 80, 100, 0.25});
    EXPECT_EQ((std::vector<float>{two.speedMin, two.speedMax, two.speedIncrement, two.directionMin,
                                  two.directionMax}),
              (std::vector<float>{1, 3, -0.25f, 80, 100}));

    // Slot numbers are translated to type indexes before they are stored, so stepType is compared
    // with part_type[1] and not with 1. The empty slot 9 passes on its -1, while its number -3 is
    // stored all the same.
    Act("action_parttype_secondary", {2, 1, 4, 9, -3});
    EXPECT_EQ(two.stepType, part_type[1]);
    EXPECT_EQ(two.stepNumber, 4);
    EXPECT_EQ(two.deathType, -1) << "slot 9 has no type and none is made";
    EXPECT_EQ(two.deathNumber, -3);
    EXPECT_EQ(part_type[9], -1);
}

TEST_F(ParticleActions, EmittersMustBeCreatedBeforeTheyBurstOrStream)
{
    Act("action_partsyst_create", {0});
    Act("action_parttype_life", {0, 50, 50});
    EXPECT_EQ(ErrorOfRow("action_partemit_burst", R({2, 0, 10})), kNoEmitter);
    EXPECT_EQ(ErrorOfRow("action_partemit_stream", R({2, 0, 10})), kNoEmitter);
    Act("action_partemit_create", {2, 0, 0, 100, 0, 100});
    Act("action_partemit_burst", {2, 0, 10});
    const std::vector<RParticle> made = Particles(part_syst);
    ASSERT_EQ(made.size(), 10u);
    for (const RParticle& p : made)
    {
        EXPECT_EQ(p.type, part_type[0]);
        EXPECT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100);
    }
    // A negative number is a chance, not an amount: a call with -4 adds one particle or none, so
    // the count may rise by at most 1 in each of the 40 calls.
    for (int i = 0; i < 40; ++i)
    {
        const int32_t before = ParticleSystem_Particles_Count(part_syst);
        Act("action_partemit_burst", {2, 0, -4});
        ASSERT_LE(ParticleSystem_Particles_Count(part_syst) - before, 1);
    }
    Act("action_partemit_stream", {2, 0, 3});
    EXPECT_EQ(ParticleSystem_Data(part_syst)->emitters[size_t(part_emit[2])].streamNumber, 3);

    // Saved first, since destroying sets the slot to -1 and the checks after it still need the
    // index.
    const int32_t first = part_emit[2];
    Act("action_partemit_destroy", {2});
    EXPECT_EQ(part_emit[2], -1);
    EXPECT_FALSE(ParticleSystem_Emitter_Exists(part_syst, first));
    EXPECT_EQ(ErrorOfRow("action_partemit_burst", R({2, 0, 10})), kNoEmitter);
    Act("action_partemit_create", {2, 1, 0, 10, 0, 10});
    EXPECT_EQ(part_emit[2], first) << "a fresh emitter in the freed slot";
    // The index is reused but the stream of 3 is not: a new emitter starts at 0.
    EXPECT_EQ(ParticleSystem_Data(part_syst)->emitters[size_t(first)].streamNumber, 0);
    EXPECT_EQ(ParticleSystem_Data(part_syst)->emitters[size_t(first)].shape, 1);
}

TEST_F(ParticleActions, DestroyingAndClearingAreHarmlessAndMakeNothing)
{
    Act("action_partsyst_destroy");
    Act("action_partsyst_clear");
    EXPECT_EQ(CountParticleSystems(), 0);
    Act("action_partemit_destroy", {4});
    EXPECT_EQ(CountParticleSystems(), 1) << "destroying an emitter makes the system first";
    Act("action_partsyst_destroy");
    Act("action_partsyst_destroy");
    EXPECT_EQ(part_syst, -1);
    EXPECT_EQ(CountParticleSystems(), 0);

    // Slots outside 0-15 do nothing at all.
    for (const double slot : {-1.0, 16.0, 1e9})
    {
        Act("action_parttype_life", {slot, 1, 1});
        Act("action_partemit_create", {slot, 0, 0, 1, 0, 1});
        Act("action_partemit_burst", {slot, 0, 1});
        // Here the emitter slot 0 is in range and only the type slot is not. The counts after the
        // loop show that the range is tested before a system or type is made on demand.
        Act("action_partemit_burst", {0, slot, 1});
        Act("action_parttype_secondary", {0, slot, 1, 0, 1});
    }
    EXPECT_EQ(CountParticleSystems(), 0);
    EXPECT_EQ(CountParticleTypes(), 0);
}

TEST_F(ParticleActions, TheEffectActionTakesItsSideAndTheRelativePoint)
{
    Do("action_effect", R({7, 10, 20, 1, 0xFF, 1}));
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemBelow()), 1);
    Do("action_effect", R({7, 10, 20, 1, 0xFF, 0}));
    ASSERT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 1);
    EXPECT_EQ(Particles(Effect_SystemAbove())[0].x, 10);

    // The case's own instance goes with it: a registered instance left behind was freed only by
    // a later case's reset, and reported as a leak when none came after it.
    const std::unique_ptr<CInstance> self(new CInstance(100, 200, 100951, 0, false));
    ScopedOverride<uint8_t> relative(Argument_Relative, uint8_t(1));
    // The particle left from the call above is cleared, so that entry 0 is the one made relative
    // to the caller: 100 + 10 and 200 + 20.
    Effect_Clear();
    CallRow("action_effect", R({7, 10, 20, 1, 0xFF, 0}), self.get());
    const RParticle p = Particles(Effect_SystemAbove()).at(0);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 220);
    Do("action_effect", R({12, 10, 20, 1, 0xFF, 0}));
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 1) << "kinds past 11 make nothing";
}
