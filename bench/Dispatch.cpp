// Step-event dispatch to 35,000 instances of 125 object types (25 parents with their own step
// event, 100 children of which every other one inherits its parent's), against calling the
// compiled step function directly on each instance. Dispatch by the room's active list
// (Perform_Event_All) and by the per-event object lists and each type's own instance list (the
// way the step phase reaches the types that react). Prints each as a ratio to the direct calls,
// measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchWorld.h"
#include "bench/support/BenchMain.h"

#include <cstdio>

#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"

namespace
{
constexpr int32_t kTypes = 125;
constexpr int32_t kParents = 25;
constexpr int32_t kInstances = 35000;

int64_t g_steps = 0;

QXRValue& StepBody(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    self->m_x += 1.0f;
    ++g_steps;
    return result;
}

CompiledCodeEntry g_rows[1] = {{"ksc_Object_bench_Step_0", StepBody, nullptr}};
SLLVMVars g_vars{};

void SetUpWorld()
{
    g_vars.nCodeEntries = 1;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);

    Object_Init();
    for (int32_t index = 0; index < kTypes; ++index)
    {
        auto* type = new CObjectVT(index);
        type->SetName(("obj_" + std::to_string(index)).c_str());
        if (index >= kParents) type->m_ParentIndex = index % kParents;
        if (index < kParents || index % 2 == 0)
        {
            CEvent* step = CEvent::Make(index);
            step->SetCodeRow(0);
            type->SetEvent(EVENT_STEP, EVENT_STEP_NORMAL, step);
        }
        Object_AddType(type);
    }
    g_ObjectNumber = kTypes;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();

    Run_Room = new CRoom();
    for (int32_t i = 0; i < kInstances; ++i)
    {
        auto* instance = new CInstance(float(i), 0, 100001 + i, i % kTypes, true);
        Run_Room->AddInstance(instance);
    }
}

void Baseline_DirectCall(benchmark::State& state)
{
    QXRValue result;
    for (auto _ : state)
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            StepBody(instance, instance, result, 0, nullptr);
    benchmark::DoNotOptimize(g_steps);
}

void Dispatch_ActiveList(benchmark::State& state)
{
    for (auto _ : state)
        Perform_Event_All(EVENT_STEP, EVENT_STEP_NORMAL);
    benchmark::DoNotOptimize(g_steps);
}

void Dispatch_PerEventLists(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int32_t* objects = nullptr;
        const int32_t count = Object_EventList(EVENT_STEP, EVENT_STEP_NORMAL, &objects);
        for (int32_t k = 0; k < count; ++k)
        {
            CObjectVT* type = Object_GetType(objects[k]);
            for (SLinkedListNode* node = type->m_Instances.m_pFirst; node; node = node->m_pNext)
                Perform_Event_Object_ASync(node->m_pObj, node->m_pObj, objects[k], EVENT_STEP,
                                           EVENT_STEP_NORMAL);
        }
    }
    benchmark::DoNotOptimize(g_steps);
}

BENCHMARK(Baseline_DirectCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(Dispatch_ActiveList)->Unit(benchmark::kMicrosecond);
BENCHMARK(Dispatch_PerEventLists)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpWorld();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf(
        "\nstep dispatch to %d instances of %d types / direct calls of the step function (1 = as fast)\n",
        kInstances, kTypes);
    std::printf("active list (Perform_Event_All)  %5.2f   (%.0f us per step)\n",
                reporter.Ratio("Dispatch_ActiveList", "Baseline_DirectCall"),
                reporter.Time("Dispatch_ActiveList"));
    std::printf("per-event lists                  %5.2f   (%.0f us per step)\n",
                reporter.Ratio("Dispatch_PerEventLists", "Baseline_DirectCall"),
                reporter.Time("Dispatch_PerEventLists"));
    return 0;
}
