// Engine heap against the system allocator: churn of a live set of blocks, per size class and
// with mixed sizes. Each engine run is paired with a malloc run of the same pattern in the same
// process, and the program ends with a table of engine / malloc time ratios. Every case runs twice:
// on the heap's home thread (the one that called Init, which takes the heap without an atomic
// instruction while no other thread uses it), then on a thread of its own, which takes the heap's
// mutex as every thread but the home thread does.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/MemoryManager.h"

namespace
{
constexpr int kLiveBlocks = 1024;       // blocks kept alive while churning
constexpr int kPairsPerIteration = 256; // free + alloc pairs per benchmark iteration

struct EngineHeap
{
    static void* Alloc(uint64_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__); }
    static void Free(void* block) { MemoryManager::Free(block); }
};

struct SystemHeap
{
    static void* Alloc(uint64_t size) { return std::malloc(size); }
    static void Free(void* block) { std::free(block); }
};

// Sizes for the mixed run: mostly small texts and values, some tables, a few large buffers.
std::vector<uint64_t> MixedSizes()
{
    std::vector<uint64_t> sizes;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        uint32_t pick = (seed >> 8) % 100;
        uint32_t spread = seed >> 20;
        if (pick < 60)
            sizes.push_back(1 + spread % 64);
        else if (pick < 85)
            sizes.push_back(65 + spread % 448);
        else if (pick < 95)
            sizes.push_back(513 + spread % 3584);
        else
            sizes.push_back(16384);
    }
    return sizes;
}

template <typename Heap> void Churn(benchmark::State& state, const std::vector<uint64_t>& sizes)
{
    std::vector<void*> live(kLiveBlocks);
    size_t nextSize = 0;
    auto size = [&] { return sizes[nextSize++ % sizes.size()]; };
    for (void*& block : live)
        block = Heap::Alloc(size());
    uint32_t seed = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kPairsPerIteration; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            void*& slot = live[(seed >> 8) % kLiveBlocks];
            Heap::Free(slot);
            slot = Heap::Alloc(size());
            *static_cast<volatile char*>(slot) = 1;
        }
    }
    for (void* block : live)
        Heap::Free(block);
    state.SetItemsProcessed(state.iterations() * kPairsPerIteration);
}

// The same churn on a thread started for the run (the timer reads that thread's CPU time).
template <typename Heap>
void ChurnOnAnotherThread(benchmark::State& state, const std::vector<uint64_t>& sizes)
{
    std::thread([&] { Churn<Heap>(state, sizes); }).join();
}

constexpr const char* kAnotherThread = "/another-thread";

// Registers the engine and malloc runs of one case, on the home thread or (`another`) on a thread
// of its own.
void Register(const std::string& name, const std::vector<uint64_t>& sizes, bool another)
{
    const std::string suffix = another ? kAnotherThread : "";
    benchmark::RegisterBenchmark(
        ("Churn/engine/" + name + suffix).c_str(), [sizes, another](benchmark::State& s)
        { another ? ChurnOnAnotherThread<EngineHeap>(s, sizes) : Churn<EngineHeap>(s, sizes); });
    benchmark::RegisterBenchmark(
        ("Churn/malloc/" + name + suffix).c_str(), [sizes, another](benchmark::State& s)
        { another ? ChurnOnAnotherThread<SystemHeap>(s, sizes) : Churn<SystemHeap>(s, sizes); });
}

// Prints engine / malloc time ratios for each size case after the usual report, on each thread:
// wall time, and the CPU time of the benchmark thread (steadier when other work shares the core).
void PrintRatios(const RatioReporter& reporter, const std::vector<std::string>& cases, bool another)
{
    std::printf("\nengine / malloc time per free+alloc pair (below 1: the engine heap is faster), %s\n",
                another ? "on another thread (the heap's mutex)"
                        : "on the heap's home thread (its fast path)");
    for (const std::string& name : cases)
    {
        const std::string suffix = another ? kAnotherThread : "";
        const std::string engineRun = "Churn/engine/" + name + suffix,
                          systemRun = "Churn/malloc/" + name + suffix;
        const double engine = reporter.Time(engineRun), system = reporter.Time(systemRun);
        const double engineCpu = reporter.CpuTime(engineRun), systemCpu = reporter.CpuTime(systemRun);
        if (engine <= 0 || system <= 0 || engineCpu <= 0 || systemCpu <= 0) continue;
        std::printf("  %-8s engine %8.2f ns  malloc %8.2f ns  ratio %.2f   CPU: engine %8.2f ns  malloc "
                    "%8.2f ns  ratio %.2f\n",
                    name.c_str(), engine / kPairsPerIteration, system / kPairsPerIteration, engine / system,
                    engineCpu / kPairsPerIteration, systemCpu / kPairsPerIteration, engineCpu / systemCpu);
    }
}
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    std::vector<std::string> cases;
    std::vector<std::vector<uint64_t>> sizes;
    for (uint64_t size : {8, 16, 32, 64, 128, 256, 512, 2048, 16384})
    {
        cases.push_back(std::to_string(size));
        sizes.push_back({size});
    }
    cases.push_back("mixed");
    sizes.push_back(MixedSizes());
    // The home thread's runs first: another thread's marks the heap shared for a while after.
    for (bool another : {false, true})
        for (size_t i = 0; i < cases.size(); ++i)
            Register(cases[i], sizes[i], another);

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    PrintRatios(reporter, cases, false);
    PrintRatios(reporter, cases, true);
    return 0;
}
