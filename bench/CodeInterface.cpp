// The cost of compiled code's ways into the runtime against a direct C++ call of the same work:
// the built-in call gate with 0, 3 and 8 arguments, and a compiled script run through its frame
// guard (stack-trace entry, array owner, result release, static-object lookup). Prints each as a
// ratio to the baseline, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>

#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace
{
int g_row = -1;
QXRValue g_args[8];
QXRValue* g_argPointers[8];

// The work every variant does: the result becomes the argument count.
__attribute__((noinline)) void Work(RValue& result, int argc)
{
    result.val = argc;
    result.kind = VALUE_REAL;
}

__attribute__((noinline)) void CountArguments(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Work(result, argc);
}

__attribute__((noinline)) QXRValue& CompiledScript(CInstance* self, CInstance*, QXRValue& result, int argc,
                                                   QXRValue**)
{
    QXKSCFrame frame("ksc_Script_Bench", self, result, 100000);
    frame.line(2);
    Work(result, argc);
    return result;
}

void SetUpWorld()
{
    g_fGarbageCollection = false; // no collector thread in a benchmark
    g_slotObjects.Init(128);
    Function_Add("bench_count", CountArguments, -1, false);
    g_row = Function_Find("bench_count");
    for (int i = 0; i < 8; ++i)
    {
        g_args[i] = double(i);
        g_argPointers[i] = &g_args[i];
    }
    // One script, so that the frame finds (and on first use makes) its static-variables object.
    Script_Main_number = 1;
    Script_Main_items =
        static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*), __FILE__, __LINE__, true));
    Script_Main_names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    Script_Main_items[0] = new CScript("Bench");
    Script_Main_names[0] = QXStrDup("Bench");
}

void Baseline_DirectCall(benchmark::State& state)
{
    const int argc = int(state.range(0));
    QXRValue result;
    for (auto _ : state)
    {
        CountArguments(result, nullptr, nullptr, argc, g_args);
        benchmark::DoNotOptimize(result.val);
    }
}

void Gate_Builtin(benchmark::State& state)
{
    const int argc = int(state.range(0));
    QXRValue result;
    for (auto _ : state)
    {
        QXKSC_CallLegacyFunction(nullptr, nullptr, result, argc, g_row, g_argPointers);
        benchmark::DoNotOptimize(result.val);
    }
}

void Script_ThroughFrame(benchmark::State& state)
{
    QXRValue result;
    for (auto _ : state)
    {
        CompiledScript(nullptr, nullptr, result, 0, nullptr);
        benchmark::DoNotOptimize(result.val);
    }
}

BENCHMARK(Baseline_DirectCall)->Arg(0)->Arg(3)->Arg(8);
BENCHMARK(Gate_Builtin)->Arg(0)->Arg(3)->Arg(8);
BENCHMARK(Script_ThroughFrame);
} // namespace

int main(int argc, char** argv)
{
    SetUpWorld();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\ntime / direct C++ call of the same work (1 = as fast)\n");
    for (int count : {0, 3, 8})
    {
        const std::string arg = "/" + std::to_string(count);
        std::printf("built-in gate, %d arguments   %5.2f\n", count,
                    reporter.Ratio("Gate_Builtin" + arg, "Baseline_DirectCall" + arg));
    }
    std::printf("script through the frame guard %5.2f\n",
                reporter.Ratio("Script_ThroughFrame", "Baseline_DirectCall/0"));
    Script_Free();
    return 0;
}
