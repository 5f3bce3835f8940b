// One whole step (DoAStep) of a room of 10,000 and of 35,000 instances standing on layers, each
// setting its depth from a changing y in its step event (so thousands of dynamic layers are
// moved, merged, made and emptied every step), with no-op begin-step and end-step events; against
// the same number of direct calls of the step body. Prints the time per step, the 35,000/10,000
// ratio of each (linear growth gives 3.5 for both) and the share of a 60 Hz frame that the
// 35,000-instance step takes. Also the removal of 2,000 and of 20,000 destroyed instances of one
// object type, which leave its instance lists in depth order, not in the order they joined them.
#include <benchmark/benchmark.h>

#include "bench/support/BenchWorld.h"
#include "bench/support/BenchMain.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"

namespace
{
constexpr int32_t kTypes = 25;
// y wraps inside a band of one pixel per ten instances, so both rooms have about ten instances per
// whole depth and the comparison measures size, not crowding.
constexpr float kInstancesPerDepth = 10.0f;
float g_band = 1000.0f;

QXRValue& NoOp(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    return result;
}

// Walks down the band at a speed of its own and takes depth -y (nearer the bottom is in front).
QXRValue& Walk(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    self->m_y = std::fmod(self->m_y + 0.5f + float(self->m_ID % 7), g_band);
    self->SetDepth(-self->m_y);
    return result;
}

CompiledCodeEntry g_rows[2] = {{"ksc_Object_bench_Walk_0", Walk, nullptr},
                               {"ksc_Object_bench_NoOp_0", NoOp, nullptr}};
SLLVMVars g_vars{};

void SetUpTypes()
{
    g_vars.nCodeEntries = 2;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);
    g_isTarn = true;
    CLayerManager::Init();

    Object_Init();
    for (int32_t index = 0; index < kTypes; ++index)
    {
        auto* type = new CObjectVT(index);
        type->SetName(("obj_" + std::to_string(index)).c_str());
        const struct
        {
            int32_t subtype, row;
        } events[] = {{EVENT_STEP_NORMAL, 0}, {EVENT_STEP_BEGIN, 1}, {EVENT_STEP_END, 1}};
        for (const auto& e : events)
        {
            CEvent* event = CEvent::Make(index);
            event->SetCodeRow(e.row);
            type->SetEvent(EVENT_STEP, e.subtype, event);
        }
        Object_AddType(type);
    }
    g_ObjectNumber = kTypes;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
}

// A running room of `count` instances spread over the band, each on the dynamic layer of its
// depth; a few steps run so the layers have settled. Made in ascending depth, so each joins the
// active list at its end.
void MakeRoom(int32_t count)
{
    delete Run_Room;
    Run_Room = new CRoom();
    g_band = float(count) / kInstancesPerDepth;
    for (int32_t i = 0; i < count; ++i)
    {
        const float y = g_band * float(count - i) / float(count);
        auto* instance = new CInstance(float(i % 1000), y, 100001 + i, i % kTypes, true);
        instance->m_depth = -y;
        Run_Room->AddInstance(instance);
    }
    Draw_Automatic = true;
    for (int i = 0; i < 3; ++i)
        DoAStep();
}

void Step(benchmark::State& state)
{
    MakeRoom(int32_t(state.range(0)));
    for (auto _ : state)
        DoAStep();
    state.counters["layers"] = double(CLayerManager::GetNumLayersInRoom(Run_Room));
}

void Baseline_DirectCalls(benchmark::State& state)
{
    MakeRoom(int32_t(state.range(0)));
    QXRValue result;
    for (auto _ : state)
    {
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        {
            NoOp(instance, instance, result, 0, nullptr);
            Walk(instance, instance, result, 0, nullptr);
            NoOp(instance, instance, result, 0, nullptr);
        }
        g_InstanceChangeDepth.Clear();
    }
}

// Each pass makes a room of `count` instances of one type at scattered depths (untimed), marks
// them all destroyed and times the room's removal of the marked instances.
void DestroyMarked(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        delete Run_Room;
        Run_Room = new CRoom();
        for (int32_t i = 0; i < count; ++i)
        {
            auto* instance = new CInstance(0, 0, 100001 + i, 0, true);
            instance->m_depth = float(i * 7919 % count);
            Run_Room->AddInstance(instance);
            instance->m_InstFlags |= INSTANCE_MARKED;
        }
        CInstance::ms_markedCount = count;
        state.ResumeTiming();
        Run_Room->RemoveMarked();
    }
}

BENCHMARK(DestroyMarked)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_DirectCalls)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpTypes();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    const double step10 = reporter.Time("Step/10000"), step35 = reporter.Time("Step/35000");
    std::printf("\none step of instances on layers, each setting its depth every step\n");
    std::printf("10,000 instances  %8.0f us per step (%.1f x the direct calls)\n", step10,
                reporter.Ratio("Step/10000", "Baseline_DirectCalls/10000"));
    std::printf("35,000 instances  %8.0f us per step (%.1f x the direct calls)\n", step35,
                reporter.Ratio("Step/35000", "Baseline_DirectCalls/35000"));
    std::printf("35,000 / 10,000   %8.2f (direct calls %.2f; linear 3.50)\n",
                reporter.Ratio("Step/35000", "Step/10000"),
                reporter.Ratio("Baseline_DirectCalls/35000", "Baseline_DirectCalls/10000"));
    std::printf("35,000 step       %8.1f %% of a 16.7 ms frame\n", step35 / 16667.0 * 100.0);
    std::printf("\nremoving destroyed instances of one type, scattered in depth\n");
    for (const int32_t count : {2000, 20000})
        std::printf("%6d instances  %8.0f ns per instance\n", count,
                    reporter.Time("DestroyMarked/" + std::to_string(count)) * 1000.0 / count);
    std::printf("20,000 / 2,000    %8.2f (linear 10.00)\n",
                reporter.Ratio("DestroyMarked/20000", "DestroyMarked/2000"));
    return 0;
}
