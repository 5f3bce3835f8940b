// A with block over the 100 instances of an object against the direct C++ loop over the same
// instances (the object's instance list, skipping marked and deactivated ones, making each the
// self). Prints the with block's time as a ratio to the loop's, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>

#include "Files/Code/GC.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/VariableNames.h"
#include "Files/Code/With.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kObject = 0;
constexpr int kInstances = 100;
CInstance* g_caller = nullptr;

void SetUpWorld()
{
    MemoryManager::Init();        // size-class buckets, as the runner has them
    g_fGarbageCollection = false; // no collector thread in a benchmark
    g_slotObjects.Init(256);
    Code_Variable_Init(0, 0, 0);
    LoadGameData_SetupObjects();
    Object_Init();
    g_ObjectHash->Insert(uint32_t(kObject), new CObjectVT(kObject));
    g_ObjectHash->Insert(uint32_t(kObject + 1), new CObjectVT(kObject + 1));
    Run_Room = new CRoom();
    g_caller = new CInstance(0, 0, 100000, kObject + 1, true);
    Run_Room->AddInstance(g_caller);
    for (int i = 0; i < kInstances; ++i)
    {
        auto* instance = new CInstance(float(i), 0, 100001 + i, kObject, true);
        Run_Room->AddInstance(instance);
    }
}

void Baseline_DirectLoop(benchmark::State& state)
{
    CInstance* self = g_caller;
    CInstance* other = g_caller;
    for (auto _ : state)
    {
        float sum = 0;
        CInstance* const savedSelf = self;
        CInstance* const savedOther = other;
        other = self;
        for (SLinkedListNode* node = Object_GetType(kObject)->m_InstancesRecursive.m_pFirst; node;
             node = node->m_pNext)
        {
            CInstance* instance = node->m_pObj;
            if (instance->Marked() || instance->Deactivated()) continue;
            self = instance;
            benchmark::DoNotOptimize(self);
            sum += self->m_x;
        }
        self = savedSelf;
        other = savedOther;
        benchmark::DoNotOptimize(sum);
    }
}

void With_ObjectIndex(benchmark::State& state)
{
    CInstance* self = g_caller;
    CInstance* other = g_caller;
    RValue target{};
    target.val = kObject;
    target.kind = VALUE_REAL;
    for (auto _ : state)
    {
        float sum = 0;
        for (WithBlock with(self, other, target); with.Next();)
        {
            benchmark::DoNotOptimize(self);
            sum += self->m_x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(Baseline_DirectLoop);
BENCHMARK(With_ObjectIndex);
} // namespace

int main(int argc, char** argv)
{
    SetUpWorld();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nwith over %d instances / direct loop over them (1 = as fast): %5.2f\n", kInstances,
                reporter.Ratio("With_ObjectIndex", "Baseline_DirectLoop"));
    return 0;
}
