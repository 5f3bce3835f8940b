// Variable access against the direct cell read compiled code makes for self
// (InternalGetQXVarRef): the engine-side direct read of a script variable on instances with 20
// and 100 variables, of a built-in row, and the compiled-code gate's read by object index.
// Prints each as a ratio to the baseline, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <cstdio>
#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

namespace
{
// These equal the benchmark arguments 0 and 1, which choose between the small and the large
// instance.
constexpr int32_t kSmallObject = 0, kLargeObject = 1;
CInstance* g_small = nullptr; // 20 variables
CInstance* g_large = nullptr; // 100 variables
int32_t g_readId = 0;         // a variable both instances hold
// Stays 0, so Direct_BuiltinRow relies on "x" being the first built-in row added.
int32_t g_rowX = 0;

// The getter behind the "x" row. It fills value, flags and kind, since the caller's result is
// reused from one read to the next.
bool GetX(CInstance* self, int32_t, RValue* value)
{
    value->val = self->m_x;
    value->flags = 0;
    value->kind = VALUE_REAL;
    return true;
}

// Needs Run_Room to be set. The variables are v0, v1 and so on, each holding its own number as a
// real.
CInstance* MakeInstance(int32_t objectIndex, int32_t id, int variables)
{
    auto* instance = new CInstance(1, 2, id, objectIndex, true);
    Run_Room->AddInstance(instance);
    for (int i = 0; i < variables; ++i)
    {
        RValue value{};
        value.val = i;
        value.kind = VALUE_REAL;
        // The slot belongs to the name, not the instance, so a name used for both instances gives
        // one id that reads either of them.
        int32_t variable = Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("v" + std::to_string(i)).c_str());
        Variable_SetValue_Direct(instance, variable, ARRAY_INDEX_NONE, &value);
    }
    return instance;
}

void SetUpWorld()
{
    BenchWorld_Start();
    Variable_BuiltIn_Add("x", GetX, nullptr);
    // Taken after "x" is added, so that the count includes it.
    g_nStartGlobalVariables = builtin_numb;
    Object_Init();
    for (int32_t index : {kSmallObject, kLargeObject})
        g_ObjectHash->Insert(uint32_t(index), new CObjectVT(index));
    // The room and both objects must exist before MakeInstance makes instances of those objects
    // and adds them to the room.
    Run_Room = new CRoom();
    g_small = MakeInstance(kSmallObject, 100001, 20);
    g_large = MakeInstance(kLargeObject, 100002, 100);
    // Already allocated by MakeInstance, so this finds the existing id. It must stay below v20 for
    // the small instance to hold it.
    g_readId = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "v13");
}

void Baseline_InternalGetQXVarRef(benchmark::State& state)
{
    CInstance* instance = state.range(0) ? g_large : g_small;
    for (auto _ : state)
    {
        // Yields a pointer to the cell, so the baseline is the lookup and one load, with no RValue
        // copied out.
        RValue* cell = instance->InternalGetQXVarRef(g_readId);
        benchmark::DoNotOptimize(cell->val);
    }
}

void Direct_ScriptVariable(benchmark::State& state)
{
    CInstance* instance = state.range(0) ? g_large : g_small;
    // Reused without being freed between reads, which holds because the variables are reals and
    // own no memory.
    RValue result{};
    for (auto _ : state)
    {
        Variable_GetValue_Direct(instance, g_readId, ARRAY_INDEX_NONE, &result, false, false);
        benchmark::DoNotOptimize(result.val);
    }
}

void Direct_BuiltinRow(benchmark::State& state)
{
    RValue result{};
    for (auto _ : state)
    {
        // Goes through GetX rather than a stored variable, so the instance's variable count is not
        // varied here.
        Variable_GetValue_Direct(g_small, g_rowX, ARRAY_INDEX_NONE, &result, false, false);
        benchmark::DoNotOptimize(result.val);
    }
}

void Gate_ByObjectIndex(benchmark::State& state)
{
    int32_t objectIndex = state.range(0) ? kLargeObject : kSmallObject;
    RValue result{};
    for (auto _ : state)
    {
        // Is given an object index instead of an instance, so the time includes finding the
        // instance. Each object has exactly one.
        QXKSC_Variable_GetValue(objectIndex, g_readId, ARRAY_INDEX_NONE, &result, false, false);
        benchmark::DoNotOptimize(result.val);
    }
}

BENCHMARK(Baseline_InternalGetQXVarRef)->Arg(0)->Arg(1);
BENCHMARK(Direct_ScriptVariable)->Arg(0)->Arg(1);
BENCHMARK(Direct_BuiltinRow);
BENCHMARK(Gate_ByObjectIndex)->Arg(0)->Arg(1);
} // namespace

int main(int argc, char** argv)
{
    // Must come before RunBenchmarks: the benchmarks use the instances and ids it sets.
    SetUpWorld();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\naccess time / InternalGetQXVarRef time on the same instance (1 = as fast)\n");
    // In the order of the arguments: "/0" is the small instance, "/1" the large one.
    const char* sizes[] = {"20 variables", "100 variables"};
    for (int i = 0; i < 2; ++i)
    {
        std::string arg = "/" + std::to_string(i);
        std::string baseline = "Baseline_InternalGetQXVarRef" + arg;
        std::printf("%-14s Variable_GetValue_Direct %5.2f   QXKSC read by object index %5.2f\n", sizes[i],
                    reporter.Ratio("Direct_ScriptVariable" + arg, baseline),
                    reporter.Ratio("Gate_ByObjectIndex" + arg, baseline));
    }
    // Registered without an argument, so its name has no suffix; it reads g_small, hence the "/0"
    // baseline.
    std::printf("built-in row   Variable_GetValue_Direct %5.2f\n",
                reporter.Ratio("Direct_BuiltinRow", "Baseline_InternalGetQXVarRef/0"));
    return 0;
}
