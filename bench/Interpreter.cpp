// The bytecode interpreter on a data file the packer makes in memory (assembled blocks loaded as
// a bytecode game):
//   - Interpreter_MixedLoop: a loop of locals, a global, an array element, a string
//     concatenation and arithmetic, 29 instructions an iteration; ns per executed instruction is
//     printed at the end. Baseline_MixedLoopCompiled is the same loop as compiled code writes it
//     (QXRValue operators, the global object's slot, the array cell);
//   - Interpreter_Fib20: fib(20), 21891 script calls, in the release loop; Interpreter_Fib20Debug
//     the same through the debug loop (every word decoded), against the release loop;
//   - Interpreter_ScriptExecute: 1000 calls of "script_execute" on a one-line script, each a
//     native entry into the interpreter (a block run of its own), summed in a loop;
//   - heap allocations per script call in steady state (malloc calls counted over fib(20));
//   - Interpreter_Array2DWrite / 3DWrite: every element of a global 32 x 32 and 16 x 16 x 16
//     array written as compiled code writes a[i][j] and a[i][j][k] (an element reference to the
//     row, then break -3, and break -4 between); Array2DRead / 3DRead sum them through break -2;
//     Interpreter_ArrayCollect: 256 arrays each written as t[0][0] (a reference made into it) and
//     dropped, then the full collection that frees them. Figures to compare across builds
//     (callgrind instructions per run of RunArrays or CollectArrays), not against a baseline of
//     this run: the element-reference table should cost the writes and the collection under 2 %
//     against a build whose references were plain addresses, and the reads nothing.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM.h"
#include "Files/Code/VariableNames.h"
#include "Files/Function/Function_Families.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/Array.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Tools/Packer/Bytecode.h"

namespace
{
std::atomic<int64_t> g_mallocs{0};
} // namespace

// Every malloc of the program is counted (the allocations-per-call figure).
extern "C" void* __libc_malloc(size_t) noexcept;
extern "C" void* malloc(size_t size) noexcept
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace
{
constexpr int kIterations = 1000;
constexpr int kInstructionsPerIteration = 29;
constexpr double kFib20Calls = 21891;

const char* kMixed = R"(
    push.i 0
    pop.v.i local.i
    push.d 0
    pop.v.d local.sum
    push.d 0
    pop.v.d global.g
loop:
    pushloc.v local.i
    push.i 1000
    cmp.i.v lt
    bf end
    pushloc.v local.sum
    pushloc.v local.i
    push.i 2
    mul.i.v
    add.v.v
    pop.v.v local.sum
    pushglb.v global.g
    push.i 1
    add.i.v
    pop.v.v global.g
    pushloc.v local.sum
    pushloc.v local.i
    push.i 15
    and.i.v
    conv.v.i
    pop.v.v local.arr[i]
    push.s "ab"
    push.s "cd"
    add.s.s
    pop.v.s local.t
    pushloc.v local.i
    push.i 1
    add.i.v
    pop.v.v local.i
    b loop
end:
    pushloc.v local.sum
    ret.v
)";

const char* kFib = R"(
    push.v arg.#0
    push.i 2
    cmp.i.v lt
    bf recurse
    push.v arg.#0
    ret.v
recurse:
    push.v arg.#0
    push.i 1
    sub.i.v
    call fib 1
    push.v arg.#0
    push.i 2
    sub.i.v
    call fib 1
    add.v.v
    ret.v
)";

// `body` run for the local `var` from 0 to `count` - 1.
std::string Loop(const std::string& var, int count, const std::string& body)
{
    const std::string local = "local." + var + "\n";
    return "push.i 0\npop.v.i " + local + var + "Loop:\npushloc.v " + local + "push.i " +
           std::to_string(count) + "\ncmp.i.v lt\nbf " + var + "End\n" + body + "pushloc.v " + local +
           "push.i 1\nadd.i.v\npop.v.v " + local + "b " + var + "Loop\n" + var + "End:\n";
}

// The local `var` as an index entry.
std::string Index(const std::string& var)
{
    return "pushloc.v local." + var + "\nconv.v.i\n";
}

// Adds element `indices` of global `array` (read through break -2) to local.sum.
std::string AddElement(const std::string& array, const std::vector<std::string>& indices)
{
    std::string code = "pushloc.v local.sum\npush.v global." + array + "\n";
    for (const std::string& index : indices)
        code += Index(index) + "break -2\n";
    return code + "add.v.v\npop.v.v local.sum\n";
}

const std::string kSum = "push.d 0\npop.v.d local.sum\n";
const std::string kReturnSum = "pushloc.v local.sum\nret.v\n";

// "execute": sums "script_execute" of "leaf" (the entry after it) over 0..999.
std::vector<std::pair<std::string, std::string>> ExecuteScripts(size_t leafSlot)
{
    const std::string leaf = std::to_string(100000 + leafSlot);
    return {
        {"execute", kSum +
                        Loop("n", kIterations,
                             "pushloc.v local.n\npush.i " + leaf +
                                 "\nconv.i.v\ncall script_execute 2\npushloc.v local.sum\nadd.v.v\n"
                                 "pop.v.v local.sum\n") +
                        kReturnSum},
        {"leaf", "push.v arg.#0\nret.v\n"},
    };
}

// The array cases' scripts, by name.
std::vector<std::pair<std::string, std::string>> ArrayScripts()
{
    return {
        {"write2d", Loop("i", 32,
                         Loop("j", 32,
                              "pushloc.v local.j\n" + Index("i") + "push.v global.grid2[e]\n" + Index("j") +
                                  "break -3\n")) +
                        "push.i 0\nret.i\n"},
        {"read2d", kSum + Loop("i", 32, Loop("j", 32, AddElement("grid2", {"i", "j"}))) + kReturnSum},
        {"write3d", Loop("i", 16,
                         Loop("j", 16,
                              Loop("k", 16,
                                   "pushloc.v local.k\n" + Index("i") + "push.v global.grid3[e]\n" +
                                       Index("j") + "break -4\n" + Index("k") + "break -3\n"))) +
                        "push.i 0\nret.i\n"},
        {"read3d", kSum + Loop("i", 16, Loop("j", 16, Loop("k", 16, AddElement("grid3", {"i", "j", "k"})))) +
                       kReturnSum},
        {"collect", Loop("n", 256,
                         "push.d 0\npop.v.d global.t\npush.d 1\nconv.d.v\npush.i 0\npush.v global.t[e]\n"
                         "push.i 0\nbreak -3\n") +
                        "push.d 0\npop.v.d global.t\npush.i 0\nret.i\n"},
    };
}

struct QuietConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};

std::vector<uint8_t> g_file;

CCode* Block(const char* name)
{
    CScript* script = Script_Data(Script_Find(name));
    return script ? script->m_pCode : nullptr;
}

// The game: "mixed", "fib" and the array cases' scripts, loaded through both walks.
bool Load()
{
    static QuietConsole quiet;
    init_csol = rel_csol = dbg_csol = &quiet;
    Function_RegisterAll(); // the "script_execute" case calls a built-in
    std::vector<std::pair<std::string, std::string>> scripts = {{"mixed", kMixed}, {"fib", kFib}};
    for (const auto& script : ArrayScripts())
        scripts.push_back(script);
    for (const auto& script : ExecuteScripts(scripts.size() + 1))
        scripts.push_back(script);
    std::vector<PackCodeEntry> entries(scripts.size());
    std::vector<std::optional<PackScript>> table;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        entries[i].name = scripts[i].first;
        std::string error;
        if (!Pack_Assemble(scripts[i].second, entries[i].code, error))
        {
            std::fprintf(stderr, "assembly of %s: %s\n", scripts[i].first.c_str(), error.c_str());
            return false;
        }
        table.push_back(PackScript{scripts[i].first, uint32_t(i)});
    }
    entries[1].arguments = 1;
    PackFile file;
    PackHeader header;
    header.roomOrder = {};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file, table);
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_Bytecode(file, entries);
    g_file = file.Build();
    if (!GetResolution(g_file.data(), g_file.size()) || !LoadGameData(g_file.data(), g_file.size()))
    {
        std::fprintf(stderr, "load: %s\n", LoadGameData_Error());
        return false;
    }
    Script_Prepare();
    for (const auto& script : scripts)
        if (!Block(script.first.c_str()))
        {
            std::fprintf(stderr, "%s has no code\n", script.first.c_str());
            return false;
        }
    return true;
}

[[gnu::noinline]] void Run(CCode* code, double argument)
{
    RValue arg, result;
    SetReal(&arg, argument);
    SetUndefined(&result);
    VM::Exec(code, nullptr, nullptr, &result, nullptr, 1, &arg, nullptr);
    benchmark::DoNotOptimize(result.val);
    FREE_RValue(&result);
}

// One run of an array case's script (not inlined: callgrind counts instructions per call).
[[gnu::noinline]] void RunArrays(CCode* code)
{
    RValue result;
    SetUndefined(&result);
    VM::Exec(code, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(result.val);
    FREE_RValue(&result);
}

void ArrayCase(benchmark::State& state, const char* script, int64_t elements)
{
    CCode* code = Block(script);
    for (auto _ : state)
        RunArrays(code);
    state.SetItemsProcessed(state.iterations() * elements);
}

void Interpreter_Array2DWrite(benchmark::State& state)
{
    ArrayCase(state, "write2d", 32 * 32);
}
void Interpreter_Array2DRead(benchmark::State& state)
{
    ArrayCase(state, "read2d", 32 * 32);
}
void Interpreter_Array3DWrite(benchmark::State& state)
{
    ArrayCase(state, "write3d", 16 * 16 * 16);
}
void Interpreter_Array3DRead(benchmark::State& state)
{
    ArrayCase(state, "read3d", 16 * 16 * 16);
}

// 256 arrays with references made into them, then the collection that frees them.
[[gnu::noinline]] void CollectArrays(CCode* code)
{
    RunArrays(code);
    DoFullGC();
}

void Interpreter_ArrayCollect(benchmark::State& state)
{
    CCode* code = Block("collect");
    for (auto _ : state)
        CollectArrays(code);
    state.SetItemsProcessed(state.iterations() * 256);
}

void Interpreter_MixedLoop(benchmark::State& state)
{
    CCode* code = Block("mixed");
    for (auto _ : state)
        Run(code, 0);
    state.SetItemsProcessed(state.iterations() * kIterations * kInstructionsPerIteration);
}

void Baseline_MixedLoopCompiled(benchmark::State& state)
{
    RValue* global = g_pGlobal->InternalGetQXVar(Code_Variable_Find("g"));
    for (auto _ : state)
    {
        QXRValue i(0.0), sum(0.0), arr, t;
        AsQXRValue(*global) = 0.0;
        while (i < 1000)
        {
            sum = sum + i * 2;
            AsQXRValue(*global) += 1;
            *ARRAY_LVAL_RValue(&arr, INT32_RValue(&i) & 15) = sum;
            QXRValue left, right;
            left = "ab";
            right = "cd";
            t = left + right;
            i = i + 1;
        }
        benchmark::DoNotOptimize(sum.val);
    }
    state.SetItemsProcessed(state.iterations() * kIterations * kInstructionsPerIteration);
}

void Interpreter_Fib20(benchmark::State& state)
{
    CCode* code = Block("fib");
    for (auto _ : state)
        Run(code, 20);
    state.SetItemsProcessed(int64_t(double(state.iterations()) * kFib20Calls));
}

void Interpreter_Fib20Debug(benchmark::State& state)
{
    CCode* code = Block("fib");
    g_fVMDebugLoop = true;
    for (auto _ : state)
        Run(code, 20);
    g_fVMDebugLoop = false;
    state.SetItemsProcessed(int64_t(double(state.iterations()) * kFib20Calls));
}

void Interpreter_ScriptExecute(benchmark::State& state)
{
    CCode* code = Block("execute");
    for (auto _ : state)
        RunArrays(code);
    state.SetItemsProcessed(state.iterations() * kIterations);
}

BENCHMARK(Interpreter_MixedLoop);
BENCHMARK(Baseline_MixedLoopCompiled);
BENCHMARK(Interpreter_Fib20);
BENCHMARK(Interpreter_Fib20Debug);
BENCHMARK(Interpreter_Array2DWrite);
BENCHMARK(Interpreter_Array2DRead);
BENCHMARK(Interpreter_Array3DWrite);
BENCHMARK(Interpreter_Array3DRead);
BENCHMARK(Interpreter_ArrayCollect);
BENCHMARK(Interpreter_ScriptExecute);
} // namespace

int main(int argc, char** argv)
{
    if (!Load()) return 1;
    // Steady state: one run warms the stacks and caches, then a run's mallocs are counted.
    Run(Block("fib"), 20);
    const int64_t before = g_mallocs.load();
    Run(Block("fib"), 20);
    const double perCall = double(g_mallocs.load() - before) / kFib20Calls;
    // The arrays the reads sum, written once.
    RunArrays(Block("write2d"));
    RunArrays(Block("write3d"));
    // The counter's check: the mixed loop concatenates a string every iteration.
    Run(Block("mixed"), 0);
    const int64_t beforeMixed = g_mallocs.load();
    Run(Block("mixed"), 0);
    const double perIteration = double(g_mallocs.load() - beforeMixed) / kIterations;

    // The script_execute case runs its script: the sum of 0..999.
    {
        RValue sum;
        SetUndefined(&sum);
        VM::Exec(Block("execute"), nullptr, nullptr, &sum, nullptr, 0, nullptr, nullptr);
        const bool summed = KIND_RValue(&sum) == VALUE_REAL && sum.val == 499500;
        FREE_RValue(&sum);
        if (!summed)
        {
            std::fprintf(stderr, "script_execute case: wrong sum\n");
            return 1;
        }
    }

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double mixed = reporter.Time("Interpreter_MixedLoop");
    if (mixed > 0)
        std::printf("\nmixed loop: %.2f ns per executed instruction\n",
                    mixed / (kIterations * kInstructionsPerIteration));
    reporter.PrintRatios(
        {{"mixed loop, interpreted / compiled", "Interpreter_MixedLoop", "Baseline_MixedLoopCompiled"},
         {"fib(20), debug loop / release loop", "Interpreter_Fib20Debug", "Interpreter_Fib20"}},
        40);
    const double fib = reporter.Time("Interpreter_Fib20");
    if (fib > 0) std::printf("fib(20): %.0f script calls per second\n", kFib20Calls / (fib * 1e-9));
    std::printf("heap allocations per script call (steady state): %.3f\n", perCall);
    std::printf("heap allocations per mixed-loop iteration (one concatenation): %.3f\n", perIteration);
    return 0;
}
