// The profiler's own cost: one Push/Pop pair under a node with 1 child and under a node with 64
// children (the pair's node is the last child, so the child walk is longest), against two reads
// of the engine clock in the same run (the least a timed scope can cost: a pair reads the clock
// three times). Prints each pair's time, its ratio to the clock baseline (expect about 1.5 with
// one child; the 64-child walk adds some tens of nanoseconds) and the share of a 60 Hz frame
// that 10,000 pairs take.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Files/Debug/Profiler.h"
#include "Files/Support/Timing.h"
#include "bench/support/BenchMain.h"

namespace
{
// A profiled frame whose current node has `children` children; the last is the one pushed.
void OpenFrame(int32_t children)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    for (int32_t id = 0; id < children; ++id)
    {
        g_Profiler.Push(kProfileBuiltin, id);
        g_Profiler.Pop();
    }
}

void PushPop(benchmark::State& state)
{
    const int32_t children = int32_t(state.range(0));
    OpenFrame(children);
    for (auto _ : state)
    {
        g_Profiler.Push(kProfileBuiltin, children - 1);
        g_Profiler.Pop();
    }
    g_Profiler.EndFrame();
    g_Profiler.Clean();
}

void Baseline_TwoClockReads(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Timing_Time());
        benchmark::DoNotOptimize(Timing_Time());
    }
}

BENCHMARK(Baseline_TwoClockReads);
BENCHMARK(PushPop)->Arg(1)->Arg(64);
} // namespace

int main(int argc, char** argv)
{
    Timing_Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\none Push/Pop pair against two clock reads\n");
    std::printf("1 child     %6.1f ns (%.2f x two clock reads)\n", reporter.Time("PushPop/1"),
                reporter.Ratio("PushPop/1", "Baseline_TwoClockReads"));
    std::printf("64 children %6.1f ns (%.2f x two clock reads)\n", reporter.Time("PushPop/64"),
                reporter.Ratio("PushPop/64", "Baseline_TwoClockReads"));
    std::printf("10,000 pairs (64 children) %.2f %% of a 16.7 ms frame\n",
                reporter.Time("PushPop/64") * 10000.0 / 16667000.0 * 100.0);
    return 0;
}
