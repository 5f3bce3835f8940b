// The same packer-built physics scene run twice: a ramp, a ball rolling down it onto a crate and
// a liquid group poured over them. After 300 steps both runs hash to the same bodies and
// particles, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "PhysicsTestGame.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

namespace
{
// Code rows named by the packed events. RunScene gives a body to kScenePour only; kSceneTouch is
// there so that the objects have collision events with each other.
enum SceneRow : int32_t
{
    kSceneTouch = 1,
    kScenePour = 2,
};

// The values are object indices, used for placing and as collision subtypes, so they must keep the
// order of the object list in BuildScene.
enum SceneObject : int32_t
{
    oRamp,
    oBall,
    oCrate,
    oPourer,
};

// Turns each entry of touches into a collision event against that object, all sharing one code
// row.
PackObject SceneBody(const char* name, int32_t shape, float density,
                     std::vector<std::pair<float, float>> points, std::vector<int32_t> touches)
{
    std::vector<PackEvent> events;
    for (int32_t other : touches)
        events.push_back(PackEvent{EVENT_COLLISION, other, kSceneTouch});
    return PhysicsBodyObject(name, shape, density, std::move(points), std::move(events));
}

std::vector<uint8_t> BuildScene()
{
    PackSprite dot;
    dot.name = "sDot";
    dot.frames = {Picture({"#"})};
    // Made without a physics body: it only carries the create event that pours the liquid, and
    // SceneHash passes over it.
    PackObject pourer;
    pourer.name = "oPourer";
    pourer.events = {PackEvent{EVENT_CREATE, 0, kScenePour}};
    // Points are relative to the placed position. The first ramp's surface runs from (0, 200) to
    // (300, 350), falling one pixel for every two across, and the second carries on from there to
    // (600, 500). Density 0 keeps the ramps static.
    return PhysicsGame("Scene", dot,
                       {// A slope falling to the right, clockwise on screen; then a floor along its foot.
                        SceneBody("oRamp", 2, 0, {{0, 0}, {300, 150}, {0, 150}}, {}),
                        SceneBody("oBall", 0, 1, {{8, 8}, {8, 0}}, {oRamp, oCrate}),
                        SceneBody("oCrate", 1, 0.5f, {{0, 0}, {24, 0}, {24, 24}, {0, 24}}, {oRamp, oBall}),
                        pourer},
                       {PhysicsPlaced(oRamp, 100001, 0, 200),
                        PhysicsPlaced(oRamp, 100002, 300, 350), // a second slope under the first's foot
                        PhysicsPlaced(oBall, 100003, 20, 170), PhysicsPlaced(oCrate, 100004, 200, 280),
                        PhysicsPlaced(oPourer, 100005, 0, 0)},
                       640, 640);
}

// FNV-1a over the bytes of the bodies' instances (by id) and the particle buffers.
struct Hash
{
    uint64_t value = 0xcbf29ce484222325ull;
    // Hashes the raw bytes, so the type must have no padding and hold no pointers, which could
    // differ between equal runs. Even 0 and -0 count as different, and the order of the calls is
    // part of the result.
    template <typename T> void Add(const T& item)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&item);
        for (size_t i = 0; i < sizeof item; ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;
    }
};

uint64_t SceneHash()
{
    Hash hash;
    std::vector<CInstance*> bodies;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        if (instance->m_pPhysicsObject) bodies.push_back(instance);
    // Sorting by id keeps the order of the active list out of the hash.
    std::sort(bodies.begin(), bodies.end(), [](CInstance* a, CInstance* b) { return a->m_ID < b->m_ID; });
    for (CInstance* instance : bodies)
    {
        float vx, vy;
        // Velocities are hashed as well, since bodies at the same place may be about to part.
        instance->m_pPhysicsObject->GetLinearVelocity(vx, vy);
        hash.Add(instance->m_x);
        hash.Add(instance->m_y);
        hash.Add(instance->m_ImageAngle);
        hash.Add(vx);
        hash.Add(vy);
    }
    // The caller must have checked the room and its world. Particles are taken in buffer order, so
    // a different order counts as a difference; the three buffers share one index.
    const LiquidParticles& liquid = Run_Room->m_pPhysicsWorld->Particles();
    for (size_t i = 0; i < liquid.m_positions.size(); ++i)
    {
        hash.Add(liquid.m_positions[i]);
        hash.Add(liquid.m_velocities[i]);
        hash.Add(liquid.m_flags[i]);
    }
    return hash.value;
}

struct SceneRun
{
    uint64_t start, end;
    int32_t particles;
    float ballX;
};

SceneRun RunScene()
{
    ScopedOverride<NullRendererRecord> renderer{g_NullRenderer};
    TraceCodeTable table;
    // Set before Start, because the create event that runs it belongs to the room's start.
    g_traceBodies[kScenePour] = [](CInstance* self, CInstance*)
    {
        // Water above the ramp's top, poured as scripts pour it.
        Gate(self, "physics_particle_set_radius", {Real(3)});
        // The group is centred on (80, 60), while the ramp's surface at x = 80 is at y = 240, so
        // the liquid falls before it lands. The shape has to be given between begin and end.
        Gate(self, "physics_particle_group_begin",
             {Real(0), Real(0), Real(80), Real(60), Real(0), Real(0), Real(0), Real(0), Real(0xFF0000),
              Real(1), Real(1), Real(0)});
        Gate(self, "physics_particle_group_box", {Real(30), Real(20)});
        Gate(self, "physics_particle_group_end");
    };
    RunnerHarness runner(table.Record());
    // An ASSERT would need a void function. If the start fails, the zeroed result below goes back
    // and the test fails on its particle count.
    EXPECT_TRUE(runner.Start(BuildScene())) << runner.debug.text;
    SceneRun run{};
    if (!Run_Room || !Run_Room->m_pPhysicsWorld) return run;
    run.start = SceneHash();
    runner.Frames(300);
    run.end = SceneHash();
    run.particles = Run_Room->m_pPhysicsWorld->Particles().Count();
    run.ballX = CInstance::Find(100003)->m_x;
    return run;
}

TEST(PhysicsDeterminism, TheSameSceneTwiceHashesTheSameAfter300Steps)
{
    const SceneRun first = RunScene();
    // Runs in the same process after the first run's locals are gone, so state left behind by the
    // first run would show as a different hash.
    const SceneRun second = RunScene();
    // These three checks keep the equal hashes from passing on an empty or frozen scene. The ball
    // starts at x = 20.
    EXPECT_GT(first.particles, 0);
    EXPECT_GT(first.ballX, 100) << "the ball has rolled down the ramp";
    EXPECT_NE(first.end, first.start) << "the scene moved";
    EXPECT_EQ(first.start, second.start);
    EXPECT_EQ(first.end, second.end);
}
} // namespace
