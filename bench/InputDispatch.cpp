// One whole step (DoAStep) of a room of 1,000 and of 10,000 instances (a 16-pixel disc sprite,
// precise masks, spread over a square of 32 x 32 pixels an instance) whose type has keyboard,
// key-press, mouse-button events under the pointer, global button events, enter, leave and wheel
// events, while the pointer moves across them, the left button goes down and up every four steps,
// a key every eight and the wheel every sixteen; against the step of the same room whose type has
// only its step event (the same input arrives, nothing listens). Every event runs a no-op row.
// Prints the time per step of both and their ratio; the enter and leave test of every instance
// with those events is what grows with the room.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/CollisionWorld.h"

#include <cmath>
#include <cstdio>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_View.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Step.h"

namespace
{
constexpr int32_t kListening = 0, kDeaf = 1;

int64_t g_calls = 0;

QXRValue& NoOp(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    ++g_calls;
    return result;
}

CompiledCodeEntry g_rows[1] = {{"ksc_Object_bench_NoOp_0", NoOp, nullptr}};
SLLVMVars g_vars{};

void AddEvent(CObjectVT* type, int32_t index, int32_t eventType, int32_t subtype)
{
    CEvent* event = CEvent::Make(index);
    event->SetCodeRow(0);
    type->SetEvent(eventType, subtype, event);
}

void SetUpTypes()
{
    g_vars.nCodeEntries = 1;
    g_vars.pKSCFuncs = g_rows;
    BenchWorld_Start(&g_vars);
    Sprite_Init();
    const int32_t disc = collision_world::DiscSprite(16, 1);
    Object_Init();
    for (int32_t index : {kListening, kDeaf})
    {
        auto* type = new CObjectVT(index);
        type->SetName(index == kListening ? "listening" : "deaf");
        type->m_SpriteIndex = disc;
        AddEvent(type, index, EVENT_STEP, EVENT_STEP_NORMAL);
        if (index == kListening)
        {
            AddEvent(type, index, EVENT_KEYBOARD, 1);
            AddEvent(type, index, EVENT_KEYPRESS, 65);
            for (int32_t subtype : {0, 3, 4, 7, 10, 11, 50, 53, 56, 60})
                AddEvent(type, index, EVENT_MOUSE, subtype);
        }
        Object_AddType(type);
    }
    g_ObjectNumber = 2;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
    IO_Init();
}

float g_side = 0;
int64_t g_tick = 0;

void MakeRoom(int32_t count, int32_t type)
{
    delete Run_Room;
    Run_Room = new CRoom();
    const int32_t columns = int32_t(std::sqrt(double(count)));
    g_side = float(columns) * 32;
    for (int32_t i = 0; i < count; ++i)
        Run_Room->AddInstance(
            new CInstance(float(i % columns) * 32 + 8, float(i / columns) * 32 + 8, 100001 + i, type, true));
    Graphics_SetDeviceSize(int32_t(g_side), int32_t(g_side));
    Draw_Automatic = false;
    g_tick = 0;
}

// The window's input before a step: the pointer on a diagonal sweep, the left button, a key and
// the wheel now and then.
void Input()
{
    ++g_tick;
    g_MouseX = int32_t(std::fmod(float(g_tick) * 5.0f, g_side));
    g_MouseY = int32_t(std::fmod(float(g_tick) * 3.0f, g_side));
    g_DoMouseButton = (g_tick / 4) % 2 ? 1 : 0;
    if (g_tick % 8 == 0)
    {
        g_mac_keysDown[65] = g_mac_keysDownEdge[65] = 1;
        g_mac_keysUpEdge[65] = 0;
    }
    else if (g_tick % 8 == 4)
    {
        g_mac_keysDown[65] = 0;
        g_mac_keysUpEdge[65] = 1;
    }
    if (g_tick % 16 == 0) g_MouseWheelUp = 1;
    updateEvents();
}

void Run(benchmark::State& state, int32_t type)
{
    MakeRoom(int32_t(state.range(0)), type);
    g_calls = 0;
    for (auto _ : state)
    {
        Input();
        DoAStep();
    }
    // Events run per step, the step events included: shows the input events really fire.
    state.counters["events"] = double(g_calls) / double(state.iterations());
}

void Step_Input(benchmark::State& state)
{
    Run(state, kListening);
}

void Baseline_StepWithoutInputEvents(benchmark::State& state)
{
    Run(state, kDeaf);
}

BENCHMARK(Baseline_StepWithoutInputEvents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step_Input)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpTypes();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\none step with keyboard and mouse events on every instance, the pointer moving\n");
    for (const char* n : {"1000", "10000"})
        std::printf("%6s instances  %8.0f us per step (%.2f x the step without input events, %.0f us)\n", n,
                    reporter.Time(std::string("Step_Input/") + n),
                    reporter.Ratio(std::string("Step_Input/") + n,
                                   std::string("Baseline_StepWithoutInputEvents/") + n),
                    reporter.Time(std::string("Baseline_StepWithoutInputEvents/") + n));
    return 0;
}
