// The wildlife of a generated world in the runner (the game's code table on the lean data file,
// the null host, a fixed clock; the spawner's own first world: 235 birds, 300 deer and 75 wolves
// among about 35,000 instances, culled to the view, the player at its start):
//  - the step event of each kind dispatched over that kind's live instances, in ns per creature,
//    against the same dispatch of an empty compiled event put in the kind's code-table row
//    (the ratio is what the bodies cost over the dispatch itself);
//  - the same for the deer and the wolves with every one of them fleeing (the flee's ground
//    tests and the player's position read each step);
//  - one whole frame of the world, and the animals' share of it.
// Aim: the 610 animals under 1 ms a step on one core.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <cstdio>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"

namespace
{
// An event row's body that does nothing but open its frame, as a generated empty body does.
QXRValue& EmptyStep(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("bench_EmptyStep", self);
    return result;
}

struct Kind
{
    int32_t object;
    const char* step; // its step event's code-table row
};
constexpr Kind kBird = {oBird, "ksc_Object_oBird_Step_0"};
constexpr Kind kDeer = {oDeer, "ksc_Object_oDeer_Step_0"};
constexpr Kind kWolf = {oWolf, "ksc_Object_oWolf_Step_0"};

CompiledCodeEntry* EntryOf(const char* name)
{
    for (int32_t row = 0; row < QXKSC_CodeEntryCount(); ++row)
        if (const char* rowName = QXKSC_CodeEntry(row)->name; rowName && std::string(rowName) == name)
            return QXKSC_CodeEntry(row);
    return nullptr;
}

// The kind's active instances not marked for destruction, in the room's order.
std::vector<CInstance*> LiveOf(int32_t object)
{
    std::vector<CInstance*> live;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        if (instance->m_ObjectIndex == object && !instance->Marked()) live.push_back(instance);
    return live;
}

QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}

// Every deer and wolf fleeing for a long while.
void MakeFlee()
{
    for (int32_t object : {oDeer, oWolf})
        for (CInstance* animal : LiveOf(object))
        {
            GameCall("variable_instance_set", {QXRValue(double(animal->m_ID)), Text("state"), Text("Flee")});
            GameCall("variable_instance_set",
                     {QXRValue(double(animal->m_ID)), Text("fleetime"), QXRValue(1e9)});
        }
}

double g_count[3];

// The kind's step over its live instances (collected before each pass: birds replace themselves
// once they fly out of view), ns per creature; `empty` dispatches the empty body instead.
void Dispatch(benchmark::State& state, const Kind& kind, bool empty, bool flee)
{
    CompiledCodeEntry* entry = EntryOf(kind.step);
    const QXMethodRoutine own = entry->function;
    if (empty) entry->function = EmptyStep;
    if (flee) MakeFlee();
    size_t creatures = 0, passes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<CInstance*> live = LiveOf(kind.object);
        state.ResumeTiming();
        for (CInstance* animal : live)
            Perform_Event(animal, animal, EVENT_STEP, EVENT_STEP_NORMAL);
        creatures += live.size();
        ++passes;
    }
    entry->function = own;
    state.counters["creatures"] = double(creatures) / double(passes ? passes : 1);
    g_count[kind.object == oBird ? 0 : kind.object == oDeer ? 1 : 2] = state.counters["creatures"];
}

void Birds(benchmark::State& state)
{
    Dispatch(state, kBird, false, false);
}
void Birds_Empty(benchmark::State& state)
{
    Dispatch(state, kBird, true, false);
}
void Deer(benchmark::State& state)
{
    Dispatch(state, kDeer, false, false);
}
void Deer_Empty(benchmark::State& state)
{
    Dispatch(state, kDeer, true, false);
}
void Wolves(benchmark::State& state)
{
    Dispatch(state, kWolf, false, false);
}
void Wolves_Empty(benchmark::State& state)
{
    Dispatch(state, kWolf, true, false);
}
void Deer_Fleeing(benchmark::State& state)
{
    Dispatch(state, kDeer, false, true);
}
void Wolves_Fleeing(benchmark::State& state)
{
    Dispatch(state, kWolf, false, true);
}

// One whole frame of the world: every step, the drawing through the null renderer.
void WorldFrame(benchmark::State& state)
{
    for (auto _ : state)
        Mac_Process();
    state.counters["instances"] = double(RoomInstances());
}

BENCHMARK(Birds_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(Birds)->Unit(benchmark::kMicrosecond);
BENCHMARK(Deer_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(Deer)->Unit(benchmark::kMicrosecond);
BENCHMARK(Wolves_Empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(Wolves)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Deer_Fleeing)->Unit(benchmark::kMicrosecond);
BENCHMARK(Wolves_Fleeing)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The spawner's own alarm makes the first world 300 steps in.
    if (!StartGameInWorldRoom("bench_GameWildlife") || (GameFrames(309), !Run_Running))
    {
        std::fprintf(stderr, "bench_GameWildlife: the game did not reach the world room\n");
        return 1;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nthe wildlife's step (%.0f birds, %.0f deer, %.0f wolves)\n", g_count[0], g_count[1],
                g_count[2]);
    const struct
    {
        const char *name, *baseline;
        int kind;
    } rows[] = {{"Birds", "Birds_Empty", 0},
                {"Deer", "Deer_Empty", 1},
                {"Wolves", "Wolves_Empty", 2},
                {"Deer_Fleeing", "Deer_Empty", 1},
                {"Wolves_Fleeing", "Wolves_Empty", 2}};
    for (const auto& row : rows)
    {
        const double count = g_count[row.kind] > 0 ? g_count[row.kind] : 1;
        std::printf("%-16s %8.0f ns per creature (empty event %.0f ns; %.1f x)\n", row.name,
                    reporter.Time(row.name) * 1000 / count, reporter.Time(row.baseline) * 1000 / count,
                    reporter.Ratio(row.name, row.baseline));
    }
    const double animals = reporter.Time("Birds") + reporter.Time("Deer") + reporter.Time("Wolves");
    const double fleeing =
        reporter.Time("Birds") + reporter.Time("Deer_Fleeing") + reporter.Time("Wolves_Fleeing");
    std::printf("all animals        %8.0f us a step (all deer and wolves fleeing: %.0f us; aim under 1000)\n",
                animals, fleeing);
    std::printf("world frame        %8.0f us; the animals' share %.1f %%\n", reporter.Time("WorldFrame"),
                animals / reporter.Time("WorldFrame") * 100.0);
    Run_Running = false;
    Mac_End();
    return 0;
}
