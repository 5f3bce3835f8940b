// script_execute, as the player's state machine calls it every step, against the calls it stands
// for. The row is called through the call gate compiled code uses (QXKSC_CallLegacyFunction)
// with one argument after the function id:
//   - a script id (100000 + slot): the row finds the script and runs its compiled function through
//     Script_Perform, then moves the result; the baseline calls that compiled function directly
//     with the same argument;
//   - a built-in id: the row calls the built-in's routine with the remaining argument; the
//     baseline calls the routine directly.
// The baselines are the plain calls, without the gate. Expect a small constant per call on top
// (the gate, the argument reader, the script lookup, the argument-count save and restore and the
// result move): a few tens of ns, so ratios of a few for calls this small.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>

#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace
{
double g_sum = 0;

// The state script: adds its argument to a sum, as a small state step would.
QXRValue& StateScript(CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    if (argc > 0) g_sum += args[0]->val;
    return result;
}

CompiledCodeEntry g_entry{"ksc_Script_scrState", StateScript, nullptr};

// One script, "scrState" in slot 0, bound to StateScript; the resource family registered.
void Prepare()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    Script_Main_number = 1;
    Script_Main_items =
        static_cast<CScript**>(MemoryManager::Alloc(sizeof(CScript*), __FILE__, __LINE__, true));
    Script_Main_names = static_cast<char**>(MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true));
    Script_Main_items[0] = new CScript("ksc_Script_scrState");
    Script_Main_items[0]->m_pFunc = &g_entry;
    Script_Main_names[0] = QXStrDup("ksc_Script_scrState");
    InitResourceFunctions();
}

int Row(const char* name)
{
    Prepare();
    return Function_Find(name);
}

void Execute(benchmark::State& state, double id)
{
    const int row = Row("script_execute");
    QXRValue function(id), argument(1.0);
    QXRValue* args[] = {&function, &argument};
    for (auto _ : state)
    {
        QXRValue result;
        QXKSC_CallLegacyFunction(nullptr, nullptr, result, 2, row, args);
        benchmark::DoNotOptimize(result);
    }
}

void ScriptExecute_Script(benchmark::State& state)
{
    Execute(state, 100000);
}

void ScriptExecute_ScriptBaseline(benchmark::State& state)
{
    Prepare();
    QXRValue argument(1.0);
    QXRValue* args[] = {&argument};
    for (auto _ : state)
    {
        QXRValue result;
        g_entry.function(nullptr, nullptr, result, 1, args);
        benchmark::DoNotOptimize(result);
    }
}

// The built-in: script_exists, one argument, a real result.
void ScriptExecute_Builtin(benchmark::State& state)
{
    Execute(state, Row("script_exists"));
}

void ScriptExecute_BuiltinBaseline(benchmark::State& state)
{
    const BuiltinRoutine routine = the_functions[Row("script_exists")].routine;
    RValue argument{};
    argument.kind = VALUE_REAL;
    argument.val = 100000;
    for (auto _ : state)
    {
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        routine(result, nullptr, nullptr, 1, &argument);
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(ScriptExecute_Script);
BENCHMARK(ScriptExecute_ScriptBaseline);
BENCHMARK(ScriptExecute_Builtin);
BENCHMARK(ScriptExecute_BuiltinBaseline);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatios(
        {{"script id / compiled function", "ScriptExecute_Script", "ScriptExecute_ScriptBaseline"},
         {"built-in id / routine", "ScriptExecute_Builtin", "ScriptExecute_BuiltinBaseline"}},
        32);
    return 0;
}
