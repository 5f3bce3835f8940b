// Script objects and the collector: allocation against new/delete of objects of the same size,
// collections per second, and the main-thread pause of a generation-0 collection beside a
// generation-3 collection of the same heap of 100,000 live objects. Ends with the ratios of this
// run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int kBatch = 1024;

// The object world as the game-data load makes it; `thread` keeps the collector thread.
void StartWorld(bool thread)
{
    g_fGarbageCollection = true;
    g_fDoGC = true;
    g_UseMultithreadedGC = g_TargetMultithreadedGC = thread;
    Code_Variable_Init(0, 0, 0);
    g_slotObjects.Init(128);
    for (CGCGeneration& generation : g_GCGens)
        generation.Reset();
    LoadGameData_SetupObjects();
    if (!thread) EndGCThread();
}

void StopWorld()
{
    FreeAllObjects();
    DoFullGC();
    ResetGC();
    EndGCThread();
    QXObjectBase::FreeAll();
}

QXObjectBase* NewStruct()
{
    return QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
}

// A plain object of the object base's size, with a virtual destructor like it.
struct SameSize
{
    virtual ~SameSize() = default;
    char bytes[sizeof(QXObjectBase) - sizeof(void*)] = {};
};
static_assert(sizeof(SameSize) == sizeof(QXObjectBase));

void Alloc_ObjectBase(benchmark::State& state)
{
    StartWorld(false);
    std::vector<QXObjectBase*> objects(kBatch);
    for (auto _ : state)
    {
        for (QXObjectBase*& object : objects)
            object = NewStruct();
        benchmark::DoNotOptimize(objects.data());
        for (QXObjectBase* object : objects)
            QXObjectBase::Free(object, true);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    StopWorld();
}

void Alloc_Collected(benchmark::State& state)
{
    StartWorld(false);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(NewStruct());
        DoGenerationalGC(0);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    StopWorld();
}

void Alloc_NewDelete(benchmark::State& state)
{
    std::vector<SameSize*> objects(kBatch);
    for (auto _ : state)
    {
        for (SameSize*& object : objects)
            object = new SameSize();
        benchmark::DoNotOptimize(objects.data());
        for (SameSize* object : objects)
            delete object;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Collections of generation 0, each finding a batch of new garbage beside 1,000 live objects;
// argument 1 hands the dead objects to the collector thread.
void Collect_Gen0(benchmark::State& state)
{
    bool thread = state.range(0) != 0;
    StartWorld(thread);
    g_GameTimer.SetFrameRate(1000000.0);
    for (int i = 0; i < 1000; ++i)
        g_pGlobal->Add(("live" + std::to_string(i)).c_str(), NewStruct(), 0);
    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
            benchmark::DoNotOptimize(NewStruct());
        MarkAndSweepGen(0, g_GCframe++, true);
    }
    state.SetItemsProcessed(state.iterations());
    g_GameTimer.SetFrameRate(0.0);
    StopWorld();
}

// One collection of generation `state.range(0)` on a heap of 100,000 live objects that have
// been promoted (100 chains of 1,000 from the global object) plus 1,000 new dead objects. Only
// the collection is timed; the collector thread finishes its batch outside. (New objects stored
// into old ones would stay barrier roots of generation 0 until an older collection, so they are
// left out of the steady state measured here.)
void Pause_100k(benchmark::State& state)
{
    int generation = int(state.range(0));
    StartWorld(true);
    for (int chain = 0; chain < 100; ++chain)
    {
        QXObjectBase* head = NewStruct();
        g_pGlobal->Add(("chain" + std::to_string(chain)).c_str(), head, 0);
        for (int i = 1; i < 1000; ++i)
        {
            QXObjectBase* next = NewStruct();
            head->Add("next", next, 0);
            head = next;
        }
    }
    DoGenerationalGC(3);
    DoGenerationalGC(3);
    WaitForGCThread();
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(NewStruct());
        auto start = std::chrono::steady_clock::now();
        MarkAndSweepGen(generation, g_GCframe++, true);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        WaitForGCThread();
    }
    state.counters["live"] = double(g_slotObjects.m_count);
    StopWorld();
}

BENCHMARK(Alloc_ObjectBase);
BENCHMARK(Alloc_Collected);
BENCHMARK(Alloc_NewDelete);
BENCHMARK(Collect_Gen0)->Arg(0)->Arg(1);
BENCHMARK(Pause_100k)->Arg(0)->Arg(3)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init(); // size classes on, as the engine runs them
    Timing_Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nTime ratios of this run (below 1: the first is faster):\n");
    std::printf("  allocate+free object base / new+delete       %6.2f\n",
                reporter.Ratio("Alloc_ObjectBase", "Alloc_NewDelete"));
    std::printf("  allocate+collect (gen 0) / new+delete        %6.2f\n",
                reporter.Ratio("Alloc_Collected", "Alloc_NewDelete"));
    std::printf("  gen-0 collection, thread on / thread off     %6.2f\n",
                reporter.Ratio("Collect_Gen0/1", "Collect_Gen0/0"));
    std::printf("  gen-0 pause / gen-3 pause (100,000 live)     %6.3f\n",
                reporter.Ratio("Pause_100k/0/manual_time", "Pause_100k/3/manual_time"));
    return 0;
}
