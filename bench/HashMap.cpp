// CHashMap against std::unordered_map with int keys: building a map by inserts and finding every
// key, 8 to 100,000 entries. Ends with the time ratios CHashMap / std::unordered_map of this run
// (below 1: CHashMap is faster).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/HashMap.h"
#include "Platform/MemoryManager.h"

namespace
{
// The fixed seed makes each call with the same count return the same sequence, so both maps are
// timed on identical keys and runs can be compared. The 32-bit outputs are cast to int, so about
// half the keys are negative, and nothing here rules out a repeated key.
std::vector<int> RandomKeys(size_t count)
{
    std::mt19937 random(12345);
    std::vector<int> keys(count);
    for (int& key : keys)
        key = int(random());
    return keys;
}

void Insert_CHashMap(benchmark::State& state)
{
    const std::vector<int> keys = RandomKeys(size_t(state.range(0)));
    for (auto _ : state)
    {
        // Built inside the timed loop, so every pass starts from an empty map and the time covers
        // construction, growth and destruction as well as the inserts. The std::unordered_map run
        // does the same.
        CHashMap<int, int, 3> map;
        for (int key : keys)
            map.Insert(key, key);
        benchmark::DoNotOptimize(map.m_elements);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Insert_unordered_map(benchmark::State& state)
{
    const std::vector<int> keys = RandomKeys(size_t(state.range(0)));
    for (auto _ : state)
    {
        std::unordered_map<int, int> map;
        for (int key : keys)
            map[key] = key;
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Find_CHashMap(benchmark::State& state)
{
    const std::vector<int> keys = RandomKeys(size_t(state.range(0)));
    CHashMap<int, int, 3> map;
    // Filled before timing starts, so only lookups are measured.
    for (int key : keys)
        map.Insert(key, key);
    for (auto _ : state)
    {
        int64_t sum = 0;
        // The result is dereferenced without a check, which relies on each key having been
        // inserted above. Summing the values gives the lookups a used result, so the compiler
        // cannot drop them.
        for (int key : keys)
            sum += *map.Find(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Find_unordered_map(benchmark::State& state)
{
    const std::vector<int> keys = RandomKeys(size_t(state.range(0)));
    std::unordered_map<int, int> map;
    for (int key : keys)
        map[key] = key;
    for (auto _ : state)
    {
        // 64 bits wide because 100,000 int values can add up to about 2.1e14 in magnitude, far
        // beyond an int.
        int64_t sum = 0;
        for (int key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The range expands to 8, 64, 512, 4096, 32768 and 100000, the upper bound being added although it
// is no power of 8. The table in main looks up these same sizes, so change both together.
BENCHMARK(Insert_CHashMap)->RangeMultiplier(8)->Range(8, 100000);
BENCHMARK(Insert_unordered_map)->RangeMultiplier(8)->Range(8, 100000);
BENCHMARK(Find_CHashMap)->RangeMultiplier(8)->Range(8, 100000);
BENCHMARK(Find_unordered_map)->RangeMultiplier(8)->Range(8, 100000);

} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init(); // size classes on, as the engine runs them
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nCHashMap / std::unordered_map time ratio (int keys), wall and CPU time:\n");
    std::printf("%10s %10s %10s %10s %10s\n", "entries", "insert", "find", "insert CPU", "find CPU");
    for (int entries : {8, 64, 512, 4096, 32768, 100000})
    {
        double ratios[2] = {0, 0}, cpuRatios[2] = {0, 0};
        const char* operations[2] = {"Insert", "Find"};
        for (int i = 0; i < 2; ++i)
        {
            char mineName[64], baseName[64];
            // Rebuilds the name the library gives a run, function name, slash and argument, such
            // as Insert_CHashMap/512; renaming a benchmark function breaks this lookup.
            std::snprintf(mineName, sizeof mineName, "%s_CHashMap/%d", operations[i], entries);
            std::snprintf(baseName, sizeof baseName, "%s_unordered_map/%d", operations[i], entries);
            ratios[i] = reporter.Ratio(mineName, baseName);
            cpuRatios[i] = reporter.CpuRatio(mineName, baseName);
        }
        std::printf("%10d %10.2f %10.2f %10.2f %10.2f\n", entries, ratios[0], ratios[1], cpuRatios[0],
                    cpuRatios[1]);
    }
    return 0;
}
