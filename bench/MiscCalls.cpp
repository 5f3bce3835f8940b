// Two calls of the miscellaneous family against what they wrap, measured in the same run:
// "external_call" of a native function taking two doubles, through its registered row (argument
// slots, the record's checks, the form chosen from the kinds), against calling the same symbol
// directly; and QXKSC_event_inherited (the object lookup of the running event's owner, then the
// dispatch) against Perform_Event_Object of the parent named directly. The native call should stay
// within a small multiple of the bare call (tens of nanoseconds either way); the inherited entry
// adds one hash lookup to the dispatch, so its ratio should be close to 1.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

namespace
{
int64_t g_bodies = 0;

QXRValue& CreateBody(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    ++g_bodies;
    return result;
}

CompiledCodeEntry g_rows[1] = {{"ksc_Object_parent_Create_0", CreateBody, nullptr}};
SLLVMVars g_vars{};
CInstance* g_child = nullptr;
constexpr int32_t kParent = 0, kChild = 1;

double g_nativeId = -1;
double (*g_direct)(double, double) = nullptr;

void SetUpWorld()
{
    g_vars.nCodeEntries = 1;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);
    Object_Init();
    for (int32_t index : {kParent, kChild})
    {
        auto* type = new CObjectVT(index);
        type->SetName(index == kParent ? "parent" : "child");
        if (index == kChild) type->m_ParentIndex = kParent;
        if (index == kParent)
        {
            CEvent* create = CEvent::Make(index);
            create->SetCodeRow(0);
            type->SetEvent(EVENT_CREATE, 0, create);
        }
        Object_AddType(type);
    }
    g_ObjectNumber = 2;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
    Run_Room = new CRoom();
    g_child = new CInstance(0, 0, 100001, kChild, true);
    Run_Room->AddInstance(g_child);
}

bool SetUpNative()
{
    char folder[] = "/tmp/qx_bench_native_XXXXXX";
    if (!mkdtemp(folder)) return false;
    std::filesystem::copy_file(QX_NATIVE_FIXTURE, std::string(folder) + "/native.so");
    LoadSave::SetBundleFolder(folder);
    InitMiscFunctions();
    const int define = Function_Find("external_define");
    RValue args[7];
    QXSetString(&args[0], "native.so");
    QXSetString(&args[1], "f_add");
    for (int i = 2; i < 7; ++i)
        SetReal(&args[i], i == 4 ? 2 : 0);
    RValue result;
    SetUndefined(&result);
    g_pFunction = &the_functions[define];
    the_functions[define].routine(result, nullptr, nullptr, 7, args);
    g_nativeId = result.val;
    FREE_RValue(&args[0]);
    FREE_RValue(&args[1]);
    void* library = dlopen(QX_NATIVE_FIXTURE, RTLD_NOW | RTLD_LOCAL);
    g_direct = library ? reinterpret_cast<double (*)(double, double)>(dlsym(library, "f_add")) : nullptr;
    std::filesystem::remove_all(folder);
    return g_nativeId >= 0 && g_direct;
}

void Native_Row(benchmark::State& state)
{
    const int call = Function_Find("external_call");
    RValue args[3];
    SetReal(&args[0], g_nativeId);
    SetReal(&args[1], 1.5);
    SetReal(&args[2], 2.5);
    RValue result;
    SetUndefined(&result);
    for (auto _ : state)
    {
        g_pFunction = &the_functions[call];
        the_functions[call].routine(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.val);
    }
}

void Native_Direct(benchmark::State& state)
{
    double (*volatile direct)(double, double) = g_direct; // called through a pointer, as the row does
    double a = 1.5, b = 2.5;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(direct(a, b));
    }
}

void Inherited_Entry(benchmark::State& state)
{
    Current_Object = kChild;
    Current_Event_Type = EVENT_CREATE;
    Current_Event_Number = 0;
    for (auto _ : state)
        QXKSC_event_inherited(g_child, g_child);
    benchmark::DoNotOptimize(g_bodies);
}

void Inherited_Baseline(benchmark::State& state)
{
    for (auto _ : state)
        Perform_Event_Object(g_child, g_child, kParent, EVENT_CREATE, 0);
    benchmark::DoNotOptimize(g_bodies);
}

BENCHMARK(Native_Row);
BENCHMARK(Native_Direct);
BENCHMARK(Inherited_Entry);
BENCHMARK(Inherited_Baseline);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    SetUpWorld();
    if (!SetUpNative())
    {
        std::fprintf(stderr, "the native fixture library could not be bound\n");
        return 1;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nexternal_call row / direct call of the symbol      %6.2f\n",
                reporter.Ratio("Native_Row", "Native_Direct"));
    std::printf("QXKSC_event_inherited / Perform_Event_Object       %6.2f\n",
                reporter.Ratio("Inherited_Entry", "Inherited_Baseline"));
    return 0;
}
