// A packed game of the newer layout whose compiled events use the particle rows through the gate
// as a game's own would, run by the frame loop on the EGL context: a type, a persistent system on
// the layer "Front" with a streaming emitter, a system that is not persistent on "Back", and an
// effect above. The window shows the particles, the counts follow the stream, a room change
// keeps the persistent system on the next room's layer of that name and drops the other and the
// effect, and a second run ends in the same particle state.
#include "Files/Base/RunFlags.h"
#include "Files/Function/Graphics/DrawWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "ParticleWorld.h"

namespace
{
const char* const kParticleGame = R"({
  "header": {"roomOrder": ["rm0", "rm1"], "width": 320, "height": 240},
  "code": ["create", "step"],
  "objects": [{"name": "oController",
               "events": [{"type": "create", "subtype": 0, "code": "create"},
                          {"type": "step", "subtype": 0, "code": "step"}]}],
  "rooms": [{"name": "rm0", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "oController", "x": 0, "y": 0, "id": 100001}],
             "layers": [{"name": "Front", "id": 5, "type": "instances", "depth": -100, "instances": [100001]},
                        {"name": "Back", "id": 6, "type": "instances", "depth": 100, "instances": []}]},
            {"name": "rm1", "width": 320, "height": 240, "colour": 0,
             "layers": [{"name": "FRONT", "id": 9, "type": "instances", "depth": -50, "instances": []}]}]
})";

enum Row : int32_t
{
    kCreate,
    kStep,
};

// What one run saw.
struct Played
{
    std::vector<double> counts; // the persistent system's particles at each step event
    uint64_t hash = 0;          // of every system's particles at the end
};

// FNV-1a over the particles' records, system by system.
uint64_t ParticleStateHash()
{
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](const void* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    };
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i)
    {
        const RParticleSystem* s = ParticleSystem_Data(i);
        for (int32_t k = 0; s && k < s->count; ++k)
        {
            const RParticle& p = s->particles[k];
            const float fields[] = {p.x, p.y, p.speed, p.direction, p.alpha, p.size};
            mix(fields, sizeof fields);
            mix(&p.colour, sizeof p.colour);
            mix(&p.age, sizeof p.age);
            mix(&p.seed, sizeof p.seed);
        }
    }
    return hash;
}

class ParticleGame : public DrawWorld
{
protected:
    double Call(CInstance* self, const char* name, const std::vector<TestValue>& args = {})
    {
        return Gate(self, name, args).val;
    }

    // Starts the game and runs it for `frames` frames; the controller's step event changes room
    // at its tenth step.
    Played Play(int frames)
    {
        Played run;
        g_traceBodies[kCreate] = [&](CInstance* self, CInstance*)
        {
            Call(self, "random_set_seed", Reals({42}));
            type = Call(self, "part_type_create");
            Call(self, "part_type_shape", Reals({type, 2}));
            Call(self, "part_type_size", Reals({type, 0.125, 0.125, 0, 0}));
            Call(self, "part_type_life", Reals({type, 30, 30}));
            Call(self, "part_type_speed", Reals({type, 2, 2, 0, 0}));
            Call(self, "part_type_direction", Reals({type, -5, 5, 0, 0}));
            Call(self, "part_type_colour1", Reals({type, 0x00FF00}));
            still = Call(self, "part_type_create");
            Call(self, "part_type_shape", Reals({still, 2}));
            Call(self, "part_type_size", Reals({still, 0.25, 0.25, 0, 0}));
            Call(self, "part_type_life", Reals({still, 1000, 1000}));
            Call(self, "part_type_colour1", Reals({still, 0x0000FF}));

            persistent = Call(self, "part_system_create_layer", {Str("Front"), Real(1)});
            other = Call(self, "part_system_create_layer", {Str("Back")});
            const double emitter = Call(self, "part_emitter_create", Reals({persistent}));
            Call(self, "part_emitter_region", Reals({persistent, emitter, 40, 40, 60, 60, 0, 0}));
            Call(self, "part_emitter_stream", Reals({persistent, emitter, type, 1}));
            Call(self, "part_particles_create", Reals({other, 200, 150, still, 1}));
            Call(self, "effect_create_above", Reals({6, 260, 40, 2, 0xFFFFFF}));
        };
        g_traceBodies[kStep] = [&](CInstance* self, CInstance*)
        {
            run.counts.push_back(Call(self, "part_particles_count", Reals({persistent})));
            if (run.counts.size() == 10) Call(self, "room_goto_next");
        };
        EXPECT_TRUE(Start(kParticleGame));
        EXPECT_EQ(Frames(frames), frames);
        run.hash = ParticleStateHash();
        return run;
    }

    double type = -1, still = -1, persistent = -1, other = -1;
};
} // namespace

TEST_F(ParticleGame, RowsMakeStreamDrawAndCarrySystemsAcrossARoomChange)
{
    const Played first = Play(8);
    ASSERT_EQ(first.counts.size(), 8u);
    for (size_t step = 0; step < first.counts.size(); ++step)
        EXPECT_EQ(first.counts[step], double(step)) << "one more each update";
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(200, 150), kRed) << "the still particle on Back";
    EXPECT_EQ(RoomPixel(40 + 2 * 3, 60), kGreen) << "the stream, three updates old";
    EXPECT_NE(RoomPixel(260, 40), kBlack) << "the effect";
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(persistent)), 5);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(other)), 6);
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 1);

    // The room change comes at the tenth step, which ends before the particles' update; the
    // stream goes on in the next room.
    ASSERT_EQ(Frames(6), 6);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_FALSE(ParticleSystem_Exists(int32_t(other)));
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(persistent)), 9) << "\"Front\" finds \"FRONT\"";
    EXPECT_EQ(ParticleSystem_Particles_Count(Effect_SystemAbove()), 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(int32_t(persistent)), 13);
    Graphics::Flush();
    EXPECT_EQ(RoomPixel(200, 150), kBlack);
    EXPECT_EQ(RoomPixel(40 + 2 * 3, 60), kGreen);

    const uint64_t hash = ParticleStateHash();
    m_runner->End();
    delete m_runner;
    m_runner = nullptr;
    const Played second = Play(14);
    EXPECT_EQ(second.hash, hash) << "the same seed, the same particles";
    EXPECT_NE(hash, 14695981039346656037ull) << "particles were hashed";
    EXPECT_EQ(second.counts.size(), 10u) << "the controller stays in the first room";
}
