// World items in the running game (the game's code table on the lean data file, the null host, a
// fixed clock; the world room without generation and without the day clock):
//  - one whole frame with 10,000 items lying (kinds the culling never deactivates) and the player
//    touching 100 of them, against the same room without items: the touched items run their
//    pickup event every step (a key test), the others lie still; each item is drawn at its own
//    depth;
//  - one item made with its placement check (oTwig: the "Coll" layer looked up, place_meeting
//    against water, a tile read, the depth set) against a plain creation of an object without a
//    create event (oGrowingTreeShadow), in µs per creation.
// Ratios come from one run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <array>
#include <cstdio>

namespace
{
constexpr int32_t kLying = 10000, kTouched = 100, kMade = 1000;
// The kinds that only lie (no tools, no rock: the rock is culled, a tool carries uses).
constexpr std::array<int32_t, 8> kKinds = {oTwig, oLog, oFibre, oLeaf, oSap, oBerryRd, oHide, oFeather};

double g_playerX = 0, g_playerY = 0;

void DestroyAll(int32_t object)
{
    GameCall("instance_destroy", {QXRValue(double(object))});
}
void ClearItems()
{
    for (int32_t kind : kKinds)
        DestroyAll(kind);
    DestroyAll(oGrowingTreeShadow);
    GameFrames(1);
}

void Make(double x, double y, int32_t object)
{
    GameCall("instance_create_layer",
             {QXRValue(x), QXRValue(y), GameText("InstancesDeactivate"), QXRValue(double(object))});
}

// `count` items: the first 100 under the player, the rest spread over the island away from it.
void LayItems(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t kind = kKinds[size_t(i) % kKinds.size()];
        if (i < kTouched)
            Make(g_playerX + i % 5 - 2, g_playerY + i / 5 % 5 - 2, kind);
        else
            Make(6000 + (i * 37) % 6000, 6000 + (i * 91) % 6000, kind);
    }
    GameFrames(2);
}

void Frame(benchmark::State& state)
{
    ClearItems();
    LayItems(int32_t(state.range(0)));
    for (auto _ : state)
        Mac_Process();
    state.counters["instances"] = double(RoomInstances());
}

void Creation(benchmark::State& state, int32_t object)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearItems();
        state.ResumeTiming();
        for (int32_t i = 0; i < kMade; ++i)
            Make(3100 + (i * 37) % 9800, 3100 + (i * 91) % 9800, object);
    }
}
void Creation_Checked(benchmark::State& state)
{
    Creation(state, oTwig);
}
void Baseline_PlainCreation(benchmark::State& state)
{
    Creation(state, oGrowingTreeShadow);
}

BENCHMARK(Frame)->Arg(0)->Arg(kLying)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_PlainCreation)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Creation_Checked)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    if (!StartGameInWorldRoom("bench_GameItems"))
    {
        std::fprintf(stderr, "bench_GameItems: the game did not reach the world room\n");
        return 1;
    }
    // No generation: the spawner goes before its alarm; the world counts as loaded. The clock goes
    // too: its first new day would add 3000 rocks in the middle of a run.
    DestroyAll(oSpawn);
    DestroyAll(DayNightCycle);
    GameSetGlobal("loadingProcess", QXRValue(0.0));
    GameFrames(1);
    CInstance* player = FirstActive(oPlayer);
    if (!player)
    {
        std::fprintf(stderr, "bench_GameItems: no player\n");
        return 1;
    }
    g_playerX = player->m_x;
    g_playerY = player->m_y;

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double empty = reporter.Time("Frame/0"), lying = reporter.Time("Frame/10000");
    std::printf("\nworld items\n");
    std::printf("frame, 10,000 items   %8.1f us (no items %.1f us; %.2f x; %.1f %% of a 16.7 ms frame)\n",
                lying, empty, lying / empty, lying / 16667.0 * 100.0);
    const double checked = reporter.Time("Creation_Checked/iterations:20");
    const double plain = reporter.Time("Baseline_PlainCreation/iterations:20");
    std::printf("creation with check   %8.2f us (plain %.2f us; %.2f x)\n", checked * 1000 / kMade,
                plain * 1000 / kMade, checked / plain);
    Run_Running = false;
    Mac_End();
    return 0;
}
