// The ds_* containers against plain standard containers doing the same work: map add and find
// with string and number keys against std::unordered_map, list add and find against std::vector,
// and a 100 x 100 grid region sum against a plain loop. Ends with the time ratios container /
// baseline of this run (below 1: the container is faster).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace
{
// Times the container classes themselves, with no script call in between, against standard
// containers. Values builds script values before timing and releases them afterwards. The add
// benchmarks make and destroy a container in each iteration, while the find and sum benchmarks
// fill one first and time only the queries. Both sides of a map or list pair derive the same 1000
// entries from the index, and main then divides the times of each pair by name.
constexpr int kEntries = 1000;

// Script values the benchmarks own for their whole run.
struct Values
{
    std::vector<RValue> values;
    // For 1000 entries this makes key0 to key999 as strings, or the numbers 0, 1.5, 3 up to
    // 1498.5. The vector gets its full size first, so references to its values stay valid.
    explicit Values(int count, bool strings)
    {
        values.resize(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            RValue& value = values[size_t(i)];
            // Every value starts as a well-formed real 0, so QXCreateString is not handed unset
            // fields.
            value.v64 = 0;
            value.flags = 0;
            value.kind = VALUE_REAL;
            if (strings)
                QXCreateString(&value, ("key" + std::to_string(i)).c_str());
            else
                value.val = i * 1.5;
        }
    }
    // The benchmarks declare their containers after their Values, so a container is destroyed
    // before the keys are released.
    ~Values()
    {
        for (RValue& value : values)
            FREE_RValue(&value);
    }
};

// The map's destructor runs at the end of each iteration, so its cost is timed with the adds. The
// same value serves as key and as stored value.
void MapAdd(benchmark::State& state, bool strings)
{
    Values keys(kEntries, strings);
    for (auto _ : state)
    {
        CDS_Map map;
        for (const RValue& key : keys.values)
            map.Add(&key, &key);
        benchmark::DoNotOptimize(map.m_count);
    }
}

// Looks up the very values that were added, so this measures hits only. Counting the non-null
// results gives the compiler a value it must keep.
void MapFind(benchmark::State& state, bool strings)
{
    Values keys(kEntries, strings);
    CDS_Map map;
    for (const RValue& key : keys.values)
        map.Add(&key, &key);
    for (auto _ : state)
    {
        int found = 0;
        for (const RValue& key : keys.values)
            found += map.Find(&key) != nullptr;
        benchmark::DoNotOptimize(found);
    }
}

// BENCHMARK takes a function of the state alone, so these four wrappers fix the key kind and
// supply the names that main looks up.
void Map_Add_Strings(benchmark::State& state)
{
    MapAdd(state, true);
}
void Map_Add_Numbers(benchmark::State& state)
{
    MapAdd(state, false);
}
void Map_Find_Strings(benchmark::State& state)
{
    MapFind(state, true);
}
void Map_Find_Numbers(benchmark::State& state)
{
    MapFind(state, false);
}

// Must build the same texts as Values does for strings, or the two sides would work on different
// keys.
std::vector<std::string> TextKeys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kEntries; ++i)
        keys.push_back("key" + std::to_string(i));
    return keys;
}

void Unordered_Add_Strings(benchmark::State& state)
{
    const std::vector<std::string> keys = TextKeys();
    for (auto _ : state)
    {
        std::unordered_map<std::string, std::string> map;
        for (const std::string& key : keys)
            map.emplace(key, key);
        benchmark::DoNotOptimize(map);
    }
}

void Unordered_Add_Numbers(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unordered_map<double, double> map;
        for (int i = 0; i < kEntries; ++i)
            map.emplace(i * 1.5, i * 1.5);
        benchmark::DoNotOptimize(map);
    }
}

void Unordered_Find_Strings(benchmark::State& state)
{
    const std::vector<std::string> keys = TextKeys();
    std::unordered_map<std::string, std::string> map;
    for (const std::string& key : keys)
        map.emplace(key, key);
    for (auto _ : state)
    {
        int found = 0;
        for (const std::string& key : keys)
            found += map.count(key) != 0;
        benchmark::DoNotOptimize(found);
    }
}

// The keys are computed again for the lookups; i * 1.5 is exact in a double here, so the same
// product compares equal.
void Unordered_Find_Numbers(benchmark::State& state)
{
    std::unordered_map<double, double> map;
    for (int i = 0; i < kEntries; ++i)
        map.emplace(i * 1.5, i * 1.5);
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < kEntries; ++i)
            found += map.count(i * 1.5) != 0;
        benchmark::DoNotOptimize(found);
    }
}

void List_Add(benchmark::State& state)
{
    Values values(kEntries, false);
    for (auto _ : state)
    {
        CDS_List list;
        for (const RValue& value : values.values)
            list.Add(&value);
        benchmark::DoNotOptimize(list.m_count);
    }
}

void Vector_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> list;
        for (int i = 0; i < kEntries; ++i)
            list.push_back(i * 1.5);
        benchmark::DoNotOptimize(list.data());
    }
}

// Linear searches for every 10th value, with the container epsilon.
void List_Find(benchmark::State& state)
{
    Values values(kEntries, false);
    CDS_List list;
    for (const RValue& value : values.values)
        list.Add(&value);
    for (auto _ : state)
    {
        int64_t sum = 0;
        // Takes indexes 0, 10, 20 up to 990, which makes 100 searches per iteration.
        for (int i = 0; i < kEntries; i += 10)
            sum += list.Find(&values.values[size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
}

void Vector_Find(benchmark::State& state)
{
    std::vector<double> list;
    for (int i = 0; i < kEntries; ++i)
        list.push_back(i * 1.5);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kEntries; i += 10)
        {
            const double wanted = i * 1.5;
            // Uses the tolerance theprec instead of equality, to match the list's kind of
            // comparison. Neighbours are 1.5 apart, so while theprec is below that, the positions
            // found add up to 0 + 10 + ... + 990 = 49,500.
            sum += std::find_if(list.begin(), list.end(),
                                [&](double d) { return std::fabs(d - wanted) <= theprec; }) -
                   list.begin();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Grid_Region_Sum(benchmark::State& state)
{
    CDS_Grid grid(100, 100);
    // Only the number is written, so each cell keeps the kind its constructor gave it. The value x
    // + y makes the total 990,000.
    for (int32_t x = 0; x < 100; ++x)
        for (int32_t y = 0; y < 100; ++y)
            grid.CellAt(x, y)->val = x + y;
    RValue result{};
    result.kind = VALUE_REAL;
    for (auto _ : state)
    {
        // The last two arguments are inclusive corners: 99, not 100, covers the full side.
        grid.Get_Sum(&result, 0, 0, 99, 99);
        benchmark::DoNotOptimize(result.val);
    }
}

void Loop_Region_Sum(benchmark::State& state)
{
    std::vector<double> cells(100 * 100);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            cells[size_t(x + y * 100)] = x + y;
    for (auto _ : state)
    {
        double sum = 0;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                sum += cells[size_t(x + y * 100)];
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(Map_Add_Strings);
BENCHMARK(Unordered_Add_Strings);
BENCHMARK(Map_Add_Numbers);
BENCHMARK(Unordered_Add_Numbers);
BENCHMARK(Map_Find_Strings);
BENCHMARK(Unordered_Find_Strings);
BENCHMARK(Map_Find_Numbers);
BENCHMARK(Unordered_Find_Numbers);
BENCHMARK(List_Add);
BENCHMARK(Vector_Add);
BENCHMARK(List_Find);
BENCHMARK(Vector_Find);
BENCHMARK(Grid_Region_Sum);
BENCHMARK(Loop_Region_Sum);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init(); // size classes on, as the engine runs them
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nContainer / baseline time ratio (%d entries; grid 100 x 100):\n", kEntries);
    // Label, container benchmark, baseline. No Arg is registered, so the names are the bare
    // function names; renaming a function means changing them here too.
    const char* pairs[][3] = {
        {"map add, string keys", "Map_Add_Strings", "Unordered_Add_Strings"},
        {"map add, number keys", "Map_Add_Numbers", "Unordered_Add_Numbers"},
        {"map find, string keys", "Map_Find_Strings", "Unordered_Find_Strings"},
        {"map find, number keys", "Map_Find_Numbers", "Unordered_Find_Numbers"},
        {"list add", "List_Add", "Vector_Add"},
        {"list find", "List_Find", "Vector_Find"},
        {"grid region sum", "Grid_Region_Sum", "Loop_Region_Sum"},
    };
    for (const auto& pair : pairs)
        std::printf("%-24s %8.2f\n", pair[0], reporter.Ratio(pair[1], pair[2]));
    return 0;
}
