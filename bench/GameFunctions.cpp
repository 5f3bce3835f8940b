// The game built-ins against the engine work under them, in the collision benchmarks' world.
// Queries (10,000 instances): 1,000 place_meeting and instance_place calls of walkers against
// rocks through the call gate compiled code uses (QXKSC_CallLegacyFunction), against the same
// queries through Command_IsMeeting and Command_InstancePlace; for a target the collision tree
// serves (the rock type) and for one tested directly (a rock's id). The rows add reading three
// arguments and making the result, so the ratio should stay close to 1.
// Culling (30,000 instances of nine types): the controller's pass, nine instance_deactivate_object
// calls, one instance_activate_region around a moving view and the step's list update, against a
// plain walk that flips the same flags by the same region test and moves nothing. The pass also
// appends every flipped instance to the pending list and moves instances between the room's
// lists, so a ratio of a few is expected; what matters is that it stays a small multiple of one
// walk of the room.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/CollisionWorld.h"

#include <cstdio>
#include <random>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Game.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Room.h"

namespace
{
using namespace collision_world;
constexpr int kQueries = 1000;
constexpr int32_t kTypes = 9;
constexpr int32_t kCullingInstances = 30000;
constexpr float kViewWidth = 1280, kViewHeight = 720, kViewBorder = 150;

int g_placeMeeting = -1, g_instancePlace = -1, g_deactivateObject = -1, g_activateRegion = -1;

// Calls built-in row `row` with numeric arguments as compiled code does; the result's number.
template <size_t N> double CallRow(CInstance* self, int row, const double (&numbers)[N])
{
    QXRValue values[N];
    QXRValue* args[N];
    for (size_t i = 0; i < N; ++i)
    {
        values[i] = QXRValue(numbers[i]);
        args[i] = &values[i];
    }
    QXRValue result;
    QXKSC_CallLegacyFunction(self, self, result, int(N), row, args);
    return result.val;
}

// The object of the queries: the rock type (a tree search), or the id of the rock nearest the
// query's walker (tested directly).
int32_t Target(bool tree, CInstance* walker)
{
    if (tree) return kRock;
    static std::vector<int32_t> nearest;
    if (nearest.size() != size_t(kWalkers))
    {
        nearest.clear();
        for (CInstance* w : g_world.walkers)
            nearest.push_back(Command_InstanceNearest(w->m_x, w->m_y, kRock)->m_ID);
    }
    return nearest[size_t(walker->m_ID - 100001)];
}

template <bool Rows, bool Tree> void Queries(benchmark::State& state)
{
    Ensure(10000);
    std::uniform_real_distribution<float> offset(-8, 8);
    int64_t found = 0;
    for (auto _ : state)
    {
        for (int q = 0; q < kQueries; ++q)
        {
            CInstance* self = g_world.walkers[size_t(q % kWalkers)];
            const float x = self->m_x + offset(g_world.random), y = self->m_y + offset(g_world.random);
            const int32_t object = Target(Tree, self);
            if (Rows)
                found += CallRow(self, q % 2 ? g_placeMeeting : g_instancePlace, {x, y, double(object)}) > 0;
            else if (q % 2)
                found += Command_IsMeeting(self, object, x, y);
            else
                found += Command_InstancePlace(self, x, y, object, nullptr) != nullptr;
        }
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}

void Queries_Rows_Tree(benchmark::State& state)
{
    Queries<true, true>(state);
}
void Queries_Commands_Tree(benchmark::State& state)
{
    Queries<false, true>(state);
}
void Queries_Rows_Scan(benchmark::State& state)
{
    Queries<true, false>(state);
}
void Queries_Commands_Scan(benchmark::State& state)
{
    Queries<false, false>(state);
}

// A fresh room of the culling world: instances of the nine types in turn, spread as the rocks
// are. The query world is built again when next needed.
struct Culling
{
    std::vector<CInstance*> instances;
    float side = 0;
    float viewX = 0;

    void Build()
    {
        g_InstanceActivateDeactive.Clear();
        delete Run_Room;
        CleanCollisions();
        g_world.count = 0;
        g_world.walkers.clear();
        Run_Room = new CRoom();
        instances.clear();
        side = float(std::sqrt(double(kCullingInstances)) * 64);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0, side);
        for (int32_t i = 0; i < kCullingInstances; ++i)
        {
            auto* instance = new CInstance(place(random), place(random), 200001 + i, i % kTypes, true);
            Run_Room->AddInstance(instance);
            instances.push_back(instance);
        }
        viewX = 0;
    }

    // The next view position: the view pans right across the middle of the room.
    void Pan() { viewX = std::fmod(viewX + 37, side - kViewWidth); }
    float Top() const { return side / 2 - kViewBorder; }
};
Culling g_culling;

void CullingPass_Rows(benchmark::State& state)
{
    g_culling.Build();
    int64_t active = 0;
    for (auto _ : state)
    {
        g_culling.Pan();
        for (int32_t type = 0; type < kTypes; ++type)
            CallRow(nullptr, g_deactivateObject, {double(type)});
        CallRow(nullptr, g_activateRegion,
                {g_culling.viewX - kViewBorder, g_culling.Top(), kViewWidth + 2 * kViewBorder,
                 kViewHeight + 2 * kViewBorder, 1.0});
        UpdateActiveLists();
        active += Run_Room->m_Active.m_Count;
    }
    state.counters["active"] = benchmark::Counter(double(active), benchmark::Counter::kAvgIterations);
}

void CullingPass_PlainWalk(benchmark::State& state)
{
    g_culling.Build();
    int64_t active = 0;
    for (auto _ : state)
    {
        g_culling.Pan();
        const float left = g_culling.viewX - kViewBorder, top = g_culling.Top();
        const float right = left + kViewWidth + 2 * kViewBorder, bottom = top + kViewHeight + 2 * kViewBorder;
        for (CInstance* instance : g_culling.instances)
        {
            const bool inside = !(instance->m_x < left || instance->m_x > right || instance->m_y < top ||
                                  instance->m_y > bottom);
            if (inside)
            {
                instance->m_InstFlags &= ~INSTANCE_DEACTIVATED;
                ++active;
            }
            else
            {
                instance->m_InstFlags |= INSTANCE_DEACTIVATED;
            }
        }
        benchmark::ClobberMemory();
    }
    // The flags went behind the room's back: the next room starts clean.
    for (CInstance* instance : g_culling.instances)
        instance->m_InstFlags &= ~INSTANCE_DEACTIVATED;
    state.counters["active"] = benchmark::Counter(double(active), benchmark::Counter::kAvgIterations);
}

BENCHMARK(Queries_Rows_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(Queries_Commands_Tree)->Unit(benchmark::kMicrosecond);
BENCHMARK(Queries_Rows_Scan)->Unit(benchmark::kMicrosecond);
BENCHMARK(Queries_Commands_Scan)->Unit(benchmark::kMicrosecond);
BENCHMARK(CullingPass_Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(CullingPass_PlainWalk)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpTypes(kTypes - 2);
    InitGameFunctions();
    g_placeMeeting = Function_Find("place_meeting");
    g_instancePlace = Function_Find("instance_place");
    g_deactivateObject = Function_Find("instance_deactivate_object");
    g_activateRegion = Function_Find("instance_activate_region");
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nGame built-ins against the engine work under them (same run):\n");
    std::printf("  %-52s %8.3f\n", "place_meeting/instance_place rows / commands, tree:",
                reporter.Ratio("Queries_Rows_Tree", "Queries_Commands_Tree"));
    std::printf("  %-52s %8.3f\n", "place_meeting/instance_place rows / commands, direct:",
                reporter.Ratio("Queries_Rows_Scan", "Queries_Commands_Scan"));
    std::printf("  %-52s %8.3f\n", "culling pass at 30,000 / plain walk flipping flags:",
                reporter.Ratio("CullingPass_Rows", "CullingPass_PlainWalk"));
    const double pass = reporter.Time("CullingPass_Rows");
    if (pass > 0)
        std::printf("  %-52s %7.2f%%\n", "culling pass, share of a 60 Hz step:", pass / (1e6 / 60) * 100);
    return 0;
}
