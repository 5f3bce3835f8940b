// The particle family: its rows in both data layouts and its place among the families, the
// readers its rows use and what they answer, the layer rows of the newer layout, and the
// particle lines of the resource counts.
#include <gtest/gtest.h>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Room/Room_Layers.h"
#include "MiscArgs.h"
#include "support/CaptureConsole.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"

namespace
{
// Every family registered afresh for the layout, the particle module empty, the debug console
// captured; the table is emptied again afterwards.
class ParticleRows : public ::testing::Test
{
protected:
    // The layout flag must be set before the rows are registered, because the particle family
    // registers 64 rows for the newer layout and 61 for the older.
    void Register(bool newer)
    {
        g_isTarn = newer;
        // With the module empty, ids count from 0. The tests rely on this when they pass 0.0 as a
        // type or system and read slot 0 directly.
        INITIALIZE_Particle_Main();
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        Function_RegisterAll();
    }
    // Runs before the fixture's members are destroyed, so the module and the table are emptied
    // while the captured console and the layout override are still in place.
    void TearDown() override
    {
        FINALIZE_Particle_Main();
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
    }

    static double Number(const char* name, std::initializer_list<Arg> args = {})
    {
        return NumberOf(CallRow(name, A(args)));
    }

    // Declared ahead of m_debug, which keeps its address. Members are destroyed in reverse order,
    // so dbg_csol gets its earlier value back before the capture goes away.
    CaptureConsole console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &console};
    // Register assigns g_isTarn directly; this override is what puts the earlier value back when
    // the fixture ends.
    ScopedOverride<bool> m_tarn{g_isTarn, false};
};
} // namespace

TEST_F(ParticleRows, RegistrationMatchesTheGoldenTableInBothLayouts)
{
    const std::vector<std::string> golden = GoldenLines("tests/Files/Function/ParticleRows.golden");
    for (const bool newer : {false, true})
    {
        g_isTarn = newer;
        // The family is first registered alone into an empty table, so the_numb counts its rows
        // and nothing else.
        FINALIZE_Code_Function();
        InitParticlesFunctions();
        EXPECT_EQ(RegisteredRows(0, false), GoldenSection(golden, newer ? "newer" : "older"));
        EXPECT_EQ(the_numb, newer ? 64 : 61);

        // Between the 3-D and the miscellaneous families.
        Register(newer);
        const int first = Function_Find("part_type_create");
        ASSERT_GT(first, 0);
        // Ids run on without gaps, so with 64 rows the last one is first + 63, and with 61 it is
        // first + 60.
        EXPECT_EQ(Function_Find("effect_clear"), first + (newer ? 63 : 60));
        EXPECT_LT(Function_Find("draw_flush"), first);
        EXPECT_EQ(Function_Find("event_inherited"), Function_Find("effect_clear") + 1);
    }
    const std::pair<const char*, const char*> shared[] = {
        {"part_type_color", "part_type_color3"},
        {"part_type_colour", "part_type_color3"},
        {"part_type_colour_mix", "part_type_color_mix"},
        {"part_type_colour_rgb", "part_type_color_rgb"},
        {"part_type_colour_hsv", "part_type_color_hsv"},
        {"part_type_colour1", "part_type_color1"},
        {"part_type_colour2", "part_type_color2"},
        {"part_type_colour3", "part_type_color3"},
        {"part_type_alpha", "part_type_alpha3"},
        {"part_particles_create_colour", "part_particles_create_color"},
    };
    // Each spelling has a row of its own, so the routines are compared and not the ids. The
    // lookups use the table left by the last pass of the loop above, the newer layout.
    for (const auto& [alias, name] : shared)
        EXPECT_EQ(the_functions[Function_Find(alias)].routine, the_functions[Function_Find(name)].routine)
            << alias;
}

// Ids and counts come back as reals and setters leave the result undefined; sizes are read as
// floats, colours as 32-bit integers taken unsigned, flags as truth values.
TEST_F(ParticleRows, RowsReadTheirArgumentsAndAnswerReals)
{
    Register(false);
    EXPECT_EQ(Number("part_type_create"), 0);
    EXPECT_EQ(Number("part_type_create"), 1);
    EXPECT_TRUE(IsUndefined(CallRow("part_type_destroy", A({0.0}))));
    EXPECT_EQ(Number("part_type_exists", {0.0}), 0);
    EXPECT_EQ(Number("part_type_create"), 0) << "the first empty slot";

    Do("part_type_size", A({0.0, 0.5, 1.5, -0.25, 0.125}));
    Do("part_type_colour", A({0.0, 1.0, 2.0, -1.0}));
    Do("part_type_alpha", A({0.0, 0.1, 0.2, 0.3}));
    // The three flags are 0.0, 1.0 and 0.6. The last must come out true, which cutting it to an
    // integer would turn into 0.
    Do("part_type_sprite", A({0.0, 3.0, 0.0, 1.0, 0.6}));
    const RParticleType& t = *ParticleType_Data(0);
    // These four sizes are exact in binary, so narrowing the row's doubles to float changes
    // nothing and plain equality holds.
    EXPECT_EQ((std::vector<float>{t.sizeMin, t.sizeMax, t.sizeIncrement, t.sizeWiggle}),
              (std::vector<float>{0.5f, 1.5f, -0.25f, 0.125f}));
    EXPECT_EQ(t.colourMode, 2);
    // The third colour was passed as -1.0; as a 32-bit integer that has all its bits set, which
    // reads as 0xFFFFFFFF unsigned.
    EXPECT_EQ(t.colour[2], 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<float>{t.alpha1, t.alpha2, t.alpha3}), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ((std::vector<bool>{t.animate, t.stretch, t.randomStart}),
              (std::vector<bool>{false, true, true}));

    EXPECT_EQ(Number("part_system_create"), 0);
    EXPECT_EQ(Number("part_system_exists", {0.0}), 1);
    EXPECT_EQ(Number("part_emitter_create", {0.0}), 0);
    // There is no system 5, so no emitter is made and the answer is -1.
    EXPECT_EQ(Number("part_emitter_create", {5.0}), -1);
    EXPECT_EQ(Number("part_emitter_exists", {0.0, 0.0}), 1);
    Do("part_emitter_region", A({0.0, 0.0, 10.0, 20.0, 30.0, 40.0, 0.0, 0.0}));
    // A number of -3 may add one particle or none to the system, never three. Each burst is
    // checked against that limit, and the total is left open.
    for (int i = 0; i < 40; ++i)
    {
        const double before = Number("part_particles_count", {0.0});
        Do("part_emitter_burst", A({0.0, 0.0, 0.0, -3.0}));
        ASSERT_LE(Number("part_particles_count", {0.0}) - before, 1);
    }
    Do("part_particles_create_colour", A({0.0, 1.5, 2.5, 0.0, 0xFF, 2.0}));
    const RParticleSystem& s = *ParticleSystem_Data(0);
    // The bursts leave no fixed count, so the new particle is looked for at the end of the array.
    // Its x of 1.5 lies below all the bounds given for the emitter's region.
    EXPECT_EQ(s.particles[s.count - 1].colour, 0xFFu);
    EXPECT_EQ(s.particles[s.count - 1].x, 1.5f);
    EXPECT_EQ(Number("part_particles_count", {7.0}), 0);
    // The requests naming the missing systems 5 and 7 were answered without a message on the debug
    // console.
    EXPECT_EQ(console.text, "");

    // Effect number 12 adds no particle, while number 7 below adds exactly one, which gives
    // effect_clear something to remove.
    Do("effect_create_below", A({12.0, 0.0, 0.0, 1.0, 0.0}));
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemBelow()), 0);
    Do("effect_create_above", A({7.0, 10.0, 20.0, 1.0, 0xFF00}));
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 1);
    Do("effect_clear");
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 0);
}

TEST_F(ParticleRows, ResourceCountsPrintTheParticleLines)
{
    Register(false);
    Do("part_type_create");
    Do("part_type_create");
    Do("part_system_create");
    Do("part_emitter_create", A({0.0}));
    Do("part_emitter_create", A({0.0}));
    // One of the two emitters goes again, so the expected 1 shows that the line counts living
    // emitters and not those ever created.
    Do("part_emitter_destroy", A({0.0, 0.0}));
    // Drops whatever the setup calls printed, so the search below sees only the output of
    // debug_event.
    console.text.clear();
    Do("debug_event", A({"ResourceCounts"}));
    // The three lines are sought as one string, which also fixes their order and that nothing is
    // printed between them.
    EXPECT_NE(console.text.find("Particle Systems: 1\nParticle Types: 2\nParticle Emitters: 1\n"),
              std::string::npos)
        << console.text;
}

namespace
{
// The layer rows on a running room of the newer layout with layers "Back" (id 1, depth 100) and
// "Front" (id 2, depth -100).
class ParticleLayerRows : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        PackRoom room;
        room.name = "rm";
        room.layers = {InstanceLayer("Back", 1, 100, {}), InstanceLayer("Front", 2, -100, {})};
        // A failed load leaves SetUp here and the test body is skipped, but TearDown still runs,
        // so it must cope with rows that were not registered.
        ASSERT_TRUE(Load({Obj("obj")}, {room}));
        Start(0);
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        Function_RegisterAll();
    }
    // Undoes SetUp in reverse: particles and rows go first, and the base class takes down its room
    // last.
    void TearDown() override
    {
        FINALIZE_Particle_Main();
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        RoomWorld::TearDown();
    }
};
} // namespace

TEST_F(ParticleLayerRows, LayersAreNamedOrNumberedAndTheMoveAnswersMinusOne)
{
    const auto number = [](const char* name, std::initializer_list<Arg> args)
    { return NumberOf(CallRow(name, A(args))); };
    // The layer is called "Front"; names match whatever their case.
    const double front = number("part_system_create_layer", {"fRONT"});
    ASSERT_EQ(front, 0);
    EXPECT_EQ(number("part_system_get_layer", {front}), 2);
    EXPECT_TRUE(ParticleSystem_Data(0)->destroyAtRoomEnd) << "one argument: not persistent";
    // Here the layer is given by its id, and the second argument makes the system persistent. The
    // depth of 100 checked below comes from layer "Back".
    const double back = number("part_system_create_layer", {1.0, 1.0});
    EXPECT_FALSE(ParticleSystem_Data(int32_t(back))->destroyAtRoomEnd);
    EXPECT_EQ(ParticleSystem_Data(int32_t(back))->depth, 100);
    EXPECT_EQ(number("part_system_create_layer", {"Middle"}), -1);
    EXPECT_EQ(number("part_system_create_layer", {9.0}), -1);
    // The two failed creations left no system behind.
    EXPECT_EQ(CountParticleSystems(), 2);

    // The move answers -1 even when it succeeds, so only part_system_get_layer can tell whether
    // the system changed layers.
    EXPECT_EQ(number("part_system_layer", {front, "Back"}), -1);
    EXPECT_EQ(number("part_system_get_layer", {front}), 1);
    EXPECT_EQ(number("part_system_layer", {front, 2.0}), -1);
    EXPECT_EQ(number("part_system_get_layer", {front}), 2);
    EXPECT_EQ(number("part_system_layer", {front, "Nowhere"}), -1);
    EXPECT_EQ(number("part_system_get_layer", {front}), 2) << "a missing layer moves nothing";
}
