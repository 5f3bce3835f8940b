// One step's collision work on a world of 10,000 and 35,000 instances, almost all static rocks
// and 100 walkers that move every step: the collision event phase (the walkers have a collision
// event with rocks) plus 1,000 instance_place and place_meeting queries of a walker against the
// rocks, through the collision tree, against the same work done by scanning every candidate (the
// phase testing each walker against every instance, each query against every rock). Sprites have
// precise masks, so the pixel tests run wherever boxes meet. Ends with the time ratio tree / scan
// of this run and the tree's share of a 60 Hz step.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/CollisionWorld.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/GC.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
using namespace collision_world;
constexpr int kQueries = 1000;

// The queries through the commands the built-ins call: instance_place for even query numbers,
// place_meeting for odd ones.
bool Place_Tree(CInstance* self, float x, float y, int32_t object, int query)
{
    if (query % 2) return Command_IsMeeting(self, object, x, y);
    return Command_InstancePlace(self, x, y, object, nullptr) != nullptr;
}

CInstance* InstancePlace_Scan(CInstance* self, float x, float y, int32_t object)
{
    const float ox = self->m_x, oy = self->m_y;
    self->SetPosition(x, y);
    CInstance* found = nullptr;
    for (SLinkedListNode* node = Object_GetType(object)->m_InstancesRecursive.m_pFirst; node && !found;
         node = node->m_pNext)
    {
        CInstance* candidate = node->m_pObj;
        if (!candidate->Marked() && !candidate->Deactivated() &&
            candidate->Collision_Instance(self, true, true))
            found = candidate;
    }
    self->SetPosition(ox, oy);
    return found;
}

bool Place_Scan(CInstance* self, float x, float y, int32_t object, int)
{
    return InstancePlace_Scan(self, x, y, object) != nullptr;
}

// The collision phase without a tree: every walker against every instance.
void CollisionPhase_Scan()
{
    for (CInstance* walker : g_world.walkers)
    {
        for (CInstance* other = Run_Room->m_Active.m_pFirst; other; other = other->m_pNext)
        {
            if (other == walker || !walker->Collision_Instance(other, true, true)) continue;
            Perform_Event(walker, other, EVENT_COLLISION, other->m_ObjectIndex);
            Perform_Event(other, walker, EVENT_COLLISION, walker->m_ObjectIndex);
        }
    }
}

template <bool (*Place)(CInstance*, float, float, int32_t, int), void (*Phase)()>
void Step(benchmark::State& state)
{
    Ensure(int32_t(state.range(0)));
    std::uniform_real_distribution<float> offset(-8, 8);
    int64_t found = 0;
    const int64_t hitsBefore = g_hits;
    for (auto _ : state)
    {
        g_world.MoveWalkers();
        Phase();
        for (int q = 0; q < kQueries; ++q)
        {
            CInstance* self = g_world.walkers[size_t(q % kWalkers)];
            found +=
                Place(self, self->m_x + offset(g_world.random), self->m_y + offset(g_world.random), kRock, q);
        }
    }
    // What the step found, so that tree and scan can be seen doing the same work.
    state.counters["places_found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
    state.counters["collision_events"] =
        benchmark::Counter(double(g_hits - hitsBefore), benchmark::Counter::kAvgIterations);
}

void Step_Tree(benchmark::State& state)
{
    Step<Place_Tree, HandleCollision>(state);
}

void Step_Scan(benchmark::State& state)
{
    Step<Place_Scan, CollisionPhase_Scan>(state);
}

BENCHMARK(Step_Tree)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step_Scan)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpTypes();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nOne step (%d walkers moving, collision phase, %d instance_place / place_meeting queries): "
                "tree / scan\n",
                kWalkers, kQueries);
    std::printf("%10s %12s %12s %10s %16s\n", "instances", "tree (us)", "scan (us)", "ratio",
                "tree % of 60 Hz");
    for (int instances : {10000, 35000})
    {
        const double tree = reporter.Time("Step_Tree/" + std::to_string(instances));
        const double scan = reporter.Time("Step_Scan/" + std::to_string(instances));
        if (tree <= 0 || scan <= 0) continue;
        std::printf("%10d %12.1f %12.1f %10.4f %15.2f%%\n", instances, tree, scan, tree / scan,
                    tree / (1e6 / 60) * 100);
    }
    return 0;
}
