// The ds_* built-ins as scripts reach them (the registered rows, called as the gate calls them)
// against the standard containers doing the same work, and the compiled-code grid cell entries
// in their checking and fast forms against a plain array. The container classes alone are
// measured by bench_Containers. Prints each case's time as a ratio to its baseline, same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/CommandLine.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchValue.h"

namespace
{
// Times script-level containers against standard ones doing the same work. Map and list calls, and
// the grid sum, go through a Row, which finds a registered routine by name and then calls it
// directly; single grid cells use the QXKSC_ds_grid_* functions. The containers are reached by
// handle and outlive the variable that holds it, so each benchmark frees what it made before it
// ends. The results meet in main, where the reporter pairs them by benchmark name.
constexpr int kKeys = 1000;     // entries of a map or list
constexpr int kListFinds = 100; // values looked up in a list of kKeys
constexpr int kGridSide = 100;  // the grid is kGridSide x kGridSide

// A registered row, called as the gate calls it: result, no self or other, borrowed arguments.
struct Row
{
    BuiltinRoutine routine = nullptr;
    // Looks the row up by name once, so the calls themselves carry no search. The name must be
    // registered, because the id is used as an index straight away.
    explicit Row(const char* name)
    {
        // ds_set_precision serves as a probe: a negative id means the ds_* rows are not registered
        // yet. This lets a benchmark run first, or alone under a filter.
        if (Function_Find("ds_set_precision") < 0) InitDataStructuresFunctions();
        const int id = Function_Find(name);
        routine = the_functions[id].routine;
        // Set when the Row is built, not on each call, so the global names the Row built last.
        // Build the Row for a timed loop after any helper that builds its own, as DsMap_Find does
        // after FilledMap.
        g_pFunction = &the_functions[id];
    }
    void operator()(RValue& result, int argc, RValue* args) const
    {
        routine(result, nullptr, nullptr, argc, args);
    }
};

// Gives key_0, key_7919, key_15838 and so on up to key_7911081, all distinct. The number keys
// elsewhere use the same multiples.
std::vector<std::string> KeyTexts()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("key_" + std::to_string(i * 7919));
    return keys;
}

std::vector<Value> KeyValues(bool strings)
{
    std::vector<Value> keys;
    keys.reserve(kKeys);
    const std::vector<std::string> texts = KeyTexts();
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(strings ? Value(texts[size_t(i)].c_str()) : Value(double(i * 7919)));
    return keys;
}

// A map of kKeys entries through "ds_map_add"; its handle as a value.
Value FilledMap(const std::vector<Value>& keys)
{
    Value result, handle;
    Row("ds_map_create")(result.v, 0, nullptr);
    handle.v = result.v;
    const Row add("ds_map_add");
    for (const Value& key : keys)
    {
        // The array holds plain copies: the key still belongs to the caller's vector, and the real
        // 1.0 sits in the copy itself, so its temporary may end here.
        RValue args[3] = {handle.v, key.v, Value(1.0).v};
        add(result.v, 3, args);
    }
    return handle;
}

void DestroyMap(const Value& handle)
{
    Value result;
    RValue args[1] = {handle.v};
    Row("ds_map_destroy")(result.v, 1, args);
}

// range(0) picks the keys: 1 for strings, 0 for numbers. An iteration covers creating, filling and
// destroying the map, and also building three Rows with two name lookups each, spread over 1000
// adds.
void DsMap_Add(benchmark::State& state)
{
    const std::vector<Value> keys = KeyValues(state.range(0) != 0);
    for (auto _ : state)
    {
        Value handle = FilledMap(keys);
        DestroyMap(handle);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void DsMap_Find(benchmark::State& state)
{
    const std::vector<Value> keys = KeyValues(state.range(0) != 0);
    const Value handle = FilledMap(keys);
    const Row find("ds_map_find_value");
    Value result;
    for (auto _ : state)
        for (const Value& key : keys)
        {
            RValue args[2] = {handle.v, key.v};
            find(result.v, 2, args);
            benchmark::DoNotOptimize(result.v.val);
        }
    DestroyMap(handle);
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// The map is built and destroyed within the iteration, to match the create and destroy calls in
// DsMap_Add. No space is reserved, so the cost of growing counts too.
void Std_Add(benchmark::State& state)
{
    const std::vector<std::string> texts = KeyTexts();
    for (auto _ : state)
    {
        if (state.range(0))
        {
            std::unordered_map<std::string, double> map;
            for (const std::string& key : texts)
                map.emplace(key, 1.0);
            benchmark::DoNotOptimize(map.size());
        }
        else
        {
            std::unordered_map<double, double> map;
            for (int i = 0; i < kKeys; ++i)
                map.emplace(double(i * 7919), 1.0);
            benchmark::DoNotOptimize(map.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Both maps are filled whichever argument runs, as this happens before timing starts. Every key
// looked up was inserted, which is what makes reading through the iterator without an end check
// valid.
void Std_Find(benchmark::State& state)
{
    const std::vector<std::string> texts = KeyTexts();
    std::unordered_map<std::string, double> byText;
    std::unordered_map<double, double> byNumber;
    for (int i = 0; i < kKeys; ++i)
    {
        byText.emplace(texts[size_t(i)], 1.0);
        byNumber.emplace(double(i * 7919), 1.0);
    }
    for (auto _ : state)
        for (int i = 0; i < kKeys; ++i)
        {
            const double found = state.range(0) ? byText.find(texts[size_t(i)])->second
                                                : byNumber.find(double(i * 7919))->second;
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// A list of the reals 0 .. kKeys - 1 through "ds_list_add"; its handle as a value.
Value FilledList()
{
    Value result, handle;
    Row("ds_list_create")(result.v, 0, nullptr);
    handle.v = result.v;
    const Row add("ds_list_add");
    for (int i = 0; i < kKeys; ++i)
    {
        RValue args[2] = {handle.v, Value(double(i)).v};
        add(result.v, 2, args);
    }
    return handle;
}

void DestroyList(const Value& handle)
{
    Value result;
    RValue args[1] = {handle.v};
    Row("ds_list_destroy")(result.v, 1, args);
}

void DsList_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        const Value handle = FilledList();
        DestroyList(handle);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void Vector_Add(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> values;
        for (int i = 0; i < kKeys; ++i)
            values.push_back(double(i));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Finds spread over the list, so each walks half of it on average.
void DsList_Find(benchmark::State& state)
{
    const Value handle = FilledList();
    const Row find("ds_list_find_index");
    Value result;
    for (auto _ : state)
        for (int i = 0; i < kListFinds; ++i)
        {
            // The step is 1000 / 100 = 10, so the wanted values are 0, 10, 20 up to 990. Each
            // equals its own position in the list, and the average position is 495.
            RValue args[2] = {handle.v, Value(double(i * (kKeys / kListFinds))).v};
            find(result.v, 2, args);
            benchmark::DoNotOptimize(result.v.val);
        }
    DestroyList(handle);
    state.SetItemsProcessed(state.iterations() * kListFinds);
}

void Vector_Find(benchmark::State& state)
{
    std::vector<double> values;
    for (int i = 0; i < kKeys; ++i)
        values.push_back(double(i));
    for (auto _ : state)
        for (int i = 0; i < kListFinds; ++i)
        {
            const double wanted = double(i * (kKeys / kListFinds));
            benchmark::DoNotOptimize(std::find(values.begin(), values.end(), wanted) - values.begin());
        }
    state.SetItemsProcessed(state.iterations() * kListFinds);
}

void DsGrid_RegionSum(benchmark::State& state)
{
    g_DebugMode = 1;
    const int32_t grid = QXKSC_ds_grid_create(kGridSide, kGridSide);
    // Cell (x, y) holds x + y, so the whole grid sums to 990,000, which a double holds exactly.
    for (int x = 0; x < kGridSide; ++x)
        for (int y = 0; y < kGridSide; ++y)
            QXKSC_ds_grid_set(grid, x, y, Value(double(x + y)).v);
    const Row sum("ds_grid_get_sum");
    Value result;
    for (auto _ : state)
    {
        // The corners 0,0 and 99,99 are inclusive, so all 10,000 cells are summed. Building the
        // five arguments is part of the timing.
        RValue args[5] = {Value(double(grid)).v, Value(0.0).v, Value(0.0).v, Value(kGridSide - 1.0).v,
                          Value(kGridSide - 1.0).v};
        sum(result.v, 5, args);
        benchmark::DoNotOptimize(result.v.val);
    }
    // Takes no handle, so it is not limited to this grid; keep no other container alive across it.
    FreeAllDataStructures();
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}

// The array uses the layout x + y * 100. The inner loop runs over y, so consecutive reads lie 100
// doubles apart, unlike the row-by-row walk in Plain_CellSetGet.
void Plain_RegionSum(benchmark::State& state)
{
    std::vector<double> cells(size_t(kGridSide * kGridSide));
    for (int x = 0; x < kGridSide; ++x)
        for (int y = 0; y < kGridSide; ++y)
            cells[size_t(x + y * kGridSide)] = double(x + y);
    for (auto _ : state)
    {
        double total = 0;
        for (int x = 0; x < kGridSide; ++x)
            for (int y = 0; y < kGridSide; ++y)
                total += cells[size_t(x + y * kGridSide)];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}

// Every cell set, then every cell read, through the compiled-code entries; range(0) is the
// debug mode (1: checking forms, 0: fast forms).
void DsGrid_CellSetGet(benchmark::State& state)
{
    // Chosen before the grid is created, so creation and all cell calls run in one mode.
    g_DebugMode = uint8_t(state.range(0));
    const int32_t grid = QXKSC_ds_grid_create(kGridSide, kGridSide);
    const Value value(2.0);
    Value out;
    for (auto _ : state)
    {
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                QXKSC_ds_grid_set(grid, x, y, value.v);
        double total = 0;
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                total += QXKSC_ds_grid_get(out.v, grid, x, y).val;
        benchmark::DoNotOptimize(total);
    }
    FreeAllDataStructures();
    // Puts the checking mode back, as the global outlives this benchmark and the last registered
    // argument is 0.
    g_DebugMode = 1;
    state.SetItemsProcessed(state.iterations() * 2 * kGridSide * kGridSide);
}

void Plain_CellSetGet(benchmark::State& state)
{
    std::vector<double> cells(size_t(kGridSide * kGridSide));
    double value = 2.0;
    // Hides the constant from the compiler, which could otherwise treat the stored cells as known
    // to be 2.0.
    benchmark::DoNotOptimize(value);
    for (auto _ : state)
    {
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                cells[size_t(x + y * kGridSide)] = value;
        benchmark::ClobberMemory();
        double total = 0;
        for (int y = 0; y < kGridSide; ++y)
            for (int x = 0; x < kGridSide; ++x)
                total += cells[size_t(x + y * kGridSide)];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kGridSide * kGridSide);
}

// Each Arg becomes part of the benchmark's name, as in DsMap_Add/1, and main relies on those exact
// names.
BENCHMARK(DsMap_Add)->Arg(1)->Arg(0);
BENCHMARK(Std_Add)->Arg(1)->Arg(0);
BENCHMARK(DsMap_Find)->Arg(1)->Arg(0);
BENCHMARK(Std_Find)->Arg(1)->Arg(0);
BENCHMARK(DsList_Add);
BENCHMARK(Vector_Add);
BENCHMARK(DsList_Find);
BENCHMARK(Vector_Find);
BENCHMARK(DsGrid_RegionSum);
BENCHMARK(Plain_RegionSum);
BENCHMARK(DsGrid_CellSetGet)->Arg(1)->Arg(0);
BENCHMARK(Plain_CellSetGet);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    // Each entry is a label, the measured benchmark and its baseline. A renamed function or
    // changed Arg needs the same change here.
    reporter.PrintRatios(
        {
            {"ds_map add, string keys / std::unordered_map", "DsMap_Add/1", "Std_Add/1"},
            {"ds_map add, number keys / std::unordered_map", "DsMap_Add/0", "Std_Add/0"},
            {"ds_map find, string keys / std::unordered_map", "DsMap_Find/1", "Std_Find/1"},
            {"ds_map find, number keys / std::unordered_map", "DsMap_Find/0", "Std_Find/0"},
            {"ds_list add / std::vector push_back", "DsList_Add", "Vector_Add"},
            {"ds_list find / std::find", "DsList_Find", "Vector_Find"},
            {"ds_grid_get_sum 100 x 100 / plain loop", "DsGrid_RegionSum", "Plain_RegionSum"},
            {"grid cell set+get, checking / fast", "DsGrid_CellSetGet/1", "DsGrid_CellSetGet/0"},
            {"grid cell set+get, checking / plain array", "DsGrid_CellSetGet/1", "Plain_CellSetGet"},
            {"grid cell set+get, fast / plain array", "DsGrid_CellSetGet/0", "Plain_CellSetGet"},
        },
        48);
    return 0;
}
