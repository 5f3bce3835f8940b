// Instances following their depth across layers: 10,000 and 35,000 instances on dynamic layers,
// each moving in y every step and setting its depth to -y, so instances leave and join layers
// and lone ones take their layers along (CLayerManager::ChangeInstanceDepth for each). Against
// the same walk storing the depth only. Prints the time per step and the 35,000 / 10,000 ratio,
// which stays near 3.5 when no layer operation walks the layer list.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <cstdio>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/GC.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

namespace
{
constexpr int32_t kHeight = 2000; // y range, so about 2000 depths are in use

struct Mover
{
    CInstance* instance;
    float y;
    float vy;
};

struct World
{
    CRoom* room = nullptr;
    std::vector<Mover> movers;
};

World g_worlds[2];

void Build(World& world, int32_t count)
{
    world.room = new CRoom();
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const float y = float(next() % kHeight);
        CInstance* instance = world.room->AddInstance(float(i % 1000), y, -int32_t(y), 0);
        world.movers.push_back({instance, y, float(int32_t(next() % 7) - 3)});
    }
}

void SetUpWorlds()
{
    BenchWorld_Start();
    g_isTarn = true;
    Object_Init();
    auto* type = new CObjectVT(0);
    type->SetName("obj_mover");
    Object_AddType(type);
    g_ObjectNumber = 1;
    CLayerManager::Init();
    Build(g_worlds[0], 10000);
    Build(g_worlds[1], 35000);
}

void Move(Mover& mover)
{
    mover.y += mover.vy;
    if (mover.y < 0 || mover.y >= kHeight) mover.vy = -mover.vy;
    mover.instance->m_depth = -mover.y;
}

void Baseline_StoreDepth(benchmark::State& state)
{
    World& world = g_worlds[state.range(0) == 35000];
    for (auto _ : state)
        for (Mover& mover : world.movers)
            Move(mover);
    benchmark::DoNotOptimize(world.movers.data());
}

void Layers_FollowDepth(benchmark::State& state)
{
    World& world = g_worlds[state.range(0) == 35000];
    for (auto _ : state)
        for (Mover& mover : world.movers)
        {
            Move(mover);
            CLayerManager::ChangeInstanceDepth(world.room, mover.instance);
        }
    benchmark::DoNotOptimize(world.movers.data());
}

BENCHMARK(Baseline_StoreDepth)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Layers_FollowDepth)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpWorlds();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\ninstances following their depth across layers, every instance every step\n");
    for (int32_t count : {10000, 35000})
    {
        const std::string suffix = "/" + std::to_string(count);
        std::printf("%5d instances: %8.0f us per step, %5.2f x storing the depth only (%d layers)\n", count,
                    reporter.Time("Layers_FollowDepth" + suffix),
                    reporter.Ratio("Layers_FollowDepth" + suffix, "Baseline_StoreDepth" + suffix),
                    CLayerManager::GetNumLayersInRoom(g_worlds[count == 35000].room));
    }
    std::printf("35,000 / 10,000 instances: %.2f (3.5 is linear)\n",
                reporter.Ratio("Layers_FollowDepth/35000", "Layers_FollowDepth/10000"));
    return 0;
}
