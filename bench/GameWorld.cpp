// The game's world in the runner (the game's code table on the lean data file, the null host, a
// fixed clock): the world generation of the spawner's alarm against the same creations made
// directly through instance_create_layer (µs per creation; the spawner's own work is the counts,
// the random points and the berry kind, so the ratio should stay near 1); one culling pass (the
// controller's alarm and the next list update) with the view moving 50 pixels a step, in ns per
// instance of the room for the generated world and for three times it (a culling walks the nine
// kinds' active instances and every deactivated one, so the cost per instance should stay within
// 1.5x); and one whole frame of the generated world as a share of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <cstdio>

#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"

namespace
{
// Instances one generation makes (25 + 9,150 + 4,080 + 520 + 3,000 + 150 + 235 + 300 + 75).
constexpr double kCreations = 17535;
constexpr int32_t kGenerated[] = {oBodyWater,  oGrownTree, oBush, oBerryBush, oSmallRock,
                                  oCanoeParts, oBird,      oDeer, oWolf};

double g_cullInstances[4]; // the room's instances in the culling runs, by worlds made

// The game started as the title menus start it, in the world room, its first world made.
bool EnterWorldRoom()
{
    if (!StartGameInWorldRoom("bench_GameWorld")) return false;
    // The spawner's own alarm makes the first world 300 steps later; the benchmarks make theirs.
    GameFrames(309);
    return Run_Running && Run_Room && FirstActive(oSpawn) != nullptr;
}

// The generated instances in the room, active and deactivated.
size_t GeneratedInstances()
{
    size_t count = 0;
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
            for (int32_t kind : kGenerated)
                count += instance->m_ObjectIndex == kind;
    return count;
}

// Removes every generated instance, the deactivated ones too (activated first: the destruction
// by object sees live instances only; a culling may deactivate some again in between).
void ClearWorld()
{
    for (int pass = 0; pass < 8 && GeneratedInstances() > 0; ++pass)
    {
        GameCall("instance_activate_all");
        UpdateActiveLists();
        for (int32_t kind : kGenerated)
            GameCall("instance_destroy", {QXRValue(double(kind))});
        GameFrames(1);
    }
}

// Makes `generations` worlds afresh; the world is then ready and culled once.
void MakeWorld(int generations)
{
    ClearWorld();
    CInstance* spawner = FirstActive(oSpawn);
    for (int i = 0; i < generations; ++i)
        Perform_Event(spawner, spawner, EVENT_ALARM, 0);
    GameFrames(2);
}

void Generation(benchmark::State& state)
{
    CInstance* spawner = FirstActive(oSpawn);
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearWorld();
        state.ResumeTiming();
        Perform_Event(spawner, spawner, EVENT_ALARM, 0);
    }
}

// The same creations, each kind as often, through instance_create_layer at points of the range.
void Baseline_Creations(benchmark::State& state)
{
    const struct
    {
        int32_t object, count;
        const char* layer;
    } passes[] = {{oBodyWater, 25, "InstancesDeactivate"},   {oGrownTree, 9150, "InstancesDeactivate"},
                  {oBush, 4080, "InstancesDeactivate"},      {oBerryBush, 520, "InstancesDeactivate"},
                  {oSmallRock, 3000, "InstancesDeactivate"}, {oCanoeParts, 150, "InstancesDeactivate"},
                  {oBird, 235, "InstancesActivate"},         {oDeer, 300, "InstancesActivate"},
                  {oWolf, 75, "InstancesActivate"}};
    const int row = Function_Find("instance_create_layer");
    for (auto _ : state)
    {
        state.PauseTiming();
        ClearWorld();
        state.ResumeTiming();
        for (const auto& pass : passes)
        {
            QXRValue args[4] = {QXRValue(0.0), QXRValue(0.0), GameText(pass.layer),
                                QXRValue(double(pass.object))};
            for (int32_t i = 0; i < pass.count; ++i)
            {
                args[0].val = 3100 + (i * 37) % 9800;
                args[1].val = 3100 + (i * 91) % 9800;
                QXRValue result;
                the_functions[row].routine(result, nullptr, nullptr, 4, args);
            }
        }
    }
}

// One culling: the view 50 pixels further along, the controller's alarm, the next list update.
void Culling(benchmark::State& state)
{
    MakeWorld(int(state.range(0)));
    CInstance* game = FirstActive(oGame);
    const QXRValue camera = GameCall("view_get_camera", {QXRValue(0.0)});
    double x = 4000;
    for (auto _ : state)
    {
        x = x >= 12000 ? 4000 : x + 50;
        GameCall("camera_set_view_pos", {camera, QXRValue(x), QXRValue(8000.0)});
        Perform_Event(game, game, EVENT_ALARM, 0);
        UpdateActiveLists();
    }
    g_cullInstances[state.range(0)] = double(RoomInstances());
    state.counters["instances"] = g_cullInstances[state.range(0)];
}

// One whole frame of the generated world: every step, the drawing through the null renderer.
void WorldFrame(benchmark::State& state)
{
    MakeWorld(1);
    for (auto _ : state)
        Mac_Process();
    state.counters["instances"] = double(RoomInstances());
}

BENCHMARK(Baseline_Creations)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Generation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Culling)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!EnterWorldRoom())
    {
        std::fprintf(stderr, "bench_GameWorld: the game did not reach the world room\n");
        return 1;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double generation = reporter.Time("Generation/iterations:5");
    const double baseline = reporter.Time("Baseline_Creations/iterations:5");
    std::printf("\nthe game's world\n");
    std::printf("generation          %8.2f us per creation (direct creations %.2f us; %.2f x)\n",
                generation * 1000 / kCreations, baseline * 1000 / kCreations,
                reporter.Ratio("Generation/iterations:5", "Baseline_Creations/iterations:5"));
    const double one = reporter.Time("Culling/1"), three = reporter.Time("Culling/3");
    const double perOne = one * 1000 / g_cullInstances[1];
    const double perThree = three * 1000 / g_cullInstances[3];
    std::printf("culling, 1 world    %8.2f ns per instance (%.0f us a pass)\n", perOne, one);
    std::printf("culling, 3 worlds   %8.2f ns per instance (%.0f us a pass; %.2f x per instance)\n", perThree,
                three, perThree / perOne);
    std::printf("world frame         %8.1f %% of a 16.7 ms frame (%.0f us)\n",
                reporter.Time("WorldFrame") / 16667.0 * 100.0, reporter.Time("WorldFrame"));
    Run_Running = false;
    Mac_End();
    return 0;
}
