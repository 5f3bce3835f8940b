// Physics worlds: (1) a settled pile of 500 boxes on a floor, one CPhysicsWorld::Update a frame
// (the library step, instances moved, every resting contact collected and its two collision
// events dispatched) against the same pile stepped by the library alone (b2World::Step, no
// contact listener), in ms per update: aim at most 1.3; (2) a room start's bodies: 1,000
// instances given their bodies from their object's physics settings, against the library making
// the same bodies alone, in ms; (3) 10,000 liquid particles at rest on a floor, one step, against
// 10,000 of the library's circle bodies piled the same way, in ns per particle per sub-step: aim
// well below 1. Ends with the ratios of this run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <box2d/box2d.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
constexpr float kScale = 0.1f; // metres per pixel
constexpr int32_t kFloor = 0, kBox = 1;
constexpr int kPile = 500;
constexpr int kRoomBodies = 1000;
constexpr int kParticles = 10000;

int64_t g_events = 0;

QXRValue& CollisionBody(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    ++g_events;
    return result;
}

CompiledCodeEntry g_rows[1] = {{"ksc_Object_box_Collision", CollisionBody, nullptr}};
SLLVMVars g_vars{};

// Types floor (static) and box (a 10-pixel square of density 1), each with a collision event
// with the other and the box with itself, in a running room.
void SetUpTypes()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_vars.nCodeEntries = 1;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);
    Sprite_Init();
    const int32_t sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 1;
    Object_Init();
    for (int32_t index : {kFloor, kBox})
    {
        auto* type = new CObjectVT(index);
        type->SetName(index == kFloor ? "floor" : "box");
        type->m_SpriteIndex = sprite;
        type->m_UsesPhysics = index == kBox;
        type->m_PhysicsShape = 1;
        type->m_PhysicsShapePoints = {-5, -5, 5, -5, 5, 5, -5, 5};
        type->m_PhysicsDensity = 1;
        for (int32_t other : {kFloor, kBox})
        {
            if (index == kFloor && other == kFloor) continue;
            CEvent* hit = CEvent::Make(index);
            hit->SetCodeRow(0);
            type->SetEvent(EVENT_COLLISION, other, hit);
        }
        Object_AddType(type);
    }
    g_ObjectNumber = 2;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
    Run_Room = new CRoom();
}

// An instance of `type` at (x, y) pixels with a box body of half extents in pixels.
CInstance* Boxed(CPhysicsWorld& world, int32_t type, float x, float y, float halfWidth, float halfHeight,
                 float density, int32_t id)
{
    auto* instance = new CInstance(x, y, id, type, true);
    Run_Room->AddInstance(instance);
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
    fixture->SetBoxShape(halfWidth * kScale, halfHeight * kScale);
    fixture->m_density = density;
    world.CreateBody(fixture, instance, 0, 0);
    CPhysicsFixtureFactory::DestroyFixture(fixture->m_id);
    return instance;
}

// A world with a floor and a pile of kPile boxes, 25 to a row, settled for three seconds. Its
// bodies never sleep, so every update solves every resting contact.
std::unique_ptr<CPhysicsWorld> Pile(int32_t firstId)
{
    SetUpTypes();
    auto world = std::make_unique<CPhysicsWorld>(kScale, 60);
    world->LibraryWorld()->SetAllowSleeping(false);
    Boxed(*world, kFloor, 200, 400, 400, 10, 0, firstId);
    for (int i = 0; i < kPile; ++i)
        Boxed(*world, kBox, 80 + float(i % 25) * 11, 385 - float(i / 25) * 11, 5, 5, 1, firstId + 1 + i);
    Run_Room->m_pPhysicsWorld = world.get();
    for (int frame = 0; frame < 180; ++frame)
        world->Update(60, false);
    Run_Room->m_pPhysicsWorld = nullptr;
    return world;
}

void Update_Pile(benchmark::State& state)
{
    std::unique_ptr<CPhysicsWorld> world = Pile(100001);
    Run_Room->m_pPhysicsWorld = world.get();
    g_events = 0;
    for (auto _ : state)
        world->Update(60, false);
    state.counters["events"] = benchmark::Counter(double(g_events), benchmark::Counter::kAvgIterations);
    Run_Room->m_pPhysicsWorld = nullptr;
}

void Baseline_Pile(benchmark::State& state)
{
    std::unique_ptr<CPhysicsWorld> world = Pile(200001);
    b2World* library = world->LibraryWorld();
    library->SetContactListener(nullptr);
    for (auto _ : state)
    {
        library->Step(1 / 60.0f, 10, 10);
        library->ClearForces();
    }
}

// ---- Room start ----

void Bodies_RoomStart(benchmark::State& state)
{
    SetUpTypes();
    std::vector<CInstance*> instances;
    for (int i = 0; i < kRoomBodies; ++i)
    {
        auto* instance = new CInstance(float(i % 40) * 12, float(i / 40) * 12, 300001 + i, kBox, true);
        Run_Room->AddInstance(instance);
        instances.push_back(instance);
    }
    for (auto _ : state)
    {
        auto world = std::make_unique<CPhysicsWorld>(kScale, 60);
        Run_Room->m_pPhysicsWorld = world.get();
        for (CInstance* instance : instances)
            instance->CreatePhysicsBody(Run_Room);
        state.PauseTiming();
        Run_Room->m_pPhysicsWorld = nullptr;
        world.reset();
        state.ResumeTiming();
    }
}

void Baseline_RoomStart(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto world = std::make_unique<b2World>(b2Vec2(0, 10));
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < kRoomBodies; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(float(i % 40) * 1.2f, float(i / 40) * 1.2f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1;
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// ---- Liquid ----

// Metres: 10,000 particles (or circles) in a block 100 wide and 100 high, a hair apart, on a
// floor 100 metres wide; both settle for a second before the timing.
constexpr float kRadius = 0.25f;
constexpr float kSpacing = 2 * kRadius + 0.01f;

void Step_Liquid(benchmark::State& state)
{
    SetUpTypes();
    CPhysicsWorld world(kScale, 60);
    Boxed(world, kFloor, 250, 600, 1000, 10, 0, 400001); // top at 59 metres
    LiquidParticles& liquid = world.Particles();
    liquid.m_radius = kRadius;
    for (int i = 0; i < kParticles; ++i)
        liquid.Create(0, float(i % 100) * kSpacing, 58 - float(i / 100) * kSpacing, 0, 0, 0xFFFFFFFF, 0);
    for (int step = 0; step < 60; ++step)
        liquid.Step(world.LibraryWorld(), 1 / 60.0f, 0, 10);
    for (auto _ : state)
        liquid.Step(world.LibraryWorld(), 1 / 60.0f, 0, 10);
    state.counters["particles"] = double(liquid.Count());
}

void Baseline_Liquid(benchmark::State& state)
{
    b2World world(b2Vec2(0, 10));
    b2BodyDef floorDef;
    floorDef.position.Set(25, 60);
    b2PolygonShape floor;
    floor.SetAsBox(100, 1);
    world.CreateBody(&floorDef)->CreateFixture(&floor, 0);
    b2CircleShape circle;
    circle.m_radius = kRadius;
    for (int i = 0; i < kParticles; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(float(i % 100) * kSpacing, 58 - float(i / 100) * kSpacing);
        world.CreateBody(&def)->CreateFixture(&circle, 1);
    }
    for (int step = 0; step < 60; ++step)
        world.Step(1 / 60.0f, 10, 10);
    for (auto _ : state)
        world.Step(1 / 60.0f, 10, 10);
}

BENCHMARK(Baseline_Pile)->Unit(benchmark::kMillisecond);
BENCHMARK(Update_Pile)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_RoomStart)->Unit(benchmark::kMillisecond);
BENCHMARK(Bodies_RoomStart)->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_Liquid)->Unit(benchmark::kMillisecond);
BENCHMARK(Step_Liquid)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nsame run\n");
    std::printf("pile of %d boxes: %.3f ms an update, library step alone %.3f ms  ratio %.2f (aim <= 1.3)\n",
                kPile, reporter.Time("Update_Pile"), reporter.Time("Baseline_Pile"),
                reporter.Ratio("Update_Pile", "Baseline_Pile"));
    std::printf("room start of %d bodies: %.3f ms, library bodies alone %.3f ms  ratio %.2f\n", kRoomBodies,
                reporter.Time("Bodies_RoomStart"), reporter.Time("Baseline_RoomStart"),
                reporter.Ratio("Bodies_RoomStart", "Baseline_RoomStart"));
    std::printf(
        "%d liquid particles: %.1f ns a particle a sub-step, library circles %.1f ns  ratio %.2f (aim well "
        "below 1)\n",
        kParticles, reporter.Time("Step_Liquid") * 1e6 / kParticles,
        reporter.Time("Baseline_Liquid") * 1e6 / kParticles,
        reporter.Ratio("Step_Liquid", "Baseline_Liquid"));
    return 0;
}
