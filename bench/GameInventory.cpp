// The inventory's HUD in the running game (the game's code table on the lean data file, the null
// host, a fixed clock; the world room without generation and without the day clock): one frame's
// HUD work with every panel open and every column holding a stack (the 36 slots' step and draw-GUI
// events, then the cursor stack's), per slot, against as many plain draw_sprite row calls (one
// item picture each). A slot draws a picture and a badge (a disc and a scaled text) and follows
// the view; the ratio says what the badge, the grid reads and the events' frames cost on top of
// the picture. Ratios come from one run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <cstdio>
#include <vector>

#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"

namespace
{
constexpr int32_t kGuiEvent = 64;

std::vector<CInstance*> g_slots;
CInstance* g_cursorPanel = nullptr;

void Cell(const char* grid, double column, double row, double value)
{
    QXRValue handle = GameCall("variable_global_get", {GameText(grid)});
    GameCall("ds_grid_set", {handle, QXRValue(column), QXRValue(row), QXRValue(value)});
}

// Every column holds a stack with a badge; the worn column 12 backpacks; a stack on the cursor;
// every panel open, nothing paused.
void FillGrids()
{
    for (int c = 0; c < 7; ++c)
    {
        Cell("inventory", c, 0, c == 1 ? 8 : 7); // a hatchet in column 1: the tool's badge
        Cell("inventory", c, 1, 10 + c);
    }
    for (int c = 0; c < 12; ++c)
    {
        Cell("backpackInventory", c, 0, 1);
        Cell("backpackInventory", c, 1, 9);
    }
    Cell("backpackInventory", 12, 0, 16);
    Cell("backpackInventory", 12, 1, 12);
    for (int c = 0; c < 16; ++c)
    {
        Cell("trunkInventory", c, 0, 3);
        Cell("trunkInventory", c, 1, 12);
    }
    Cell("mouse_slot", 0, 0, 24);
    Cell("mouse_slot", 0, 1, 5);
    for (const char* open : {"craftingOpen", "backpackOpen", "trunkOpen"})
        GameSetGlobal(open, QXRValue(1.0));
    GameSetGlobal("backpackEquippedNum", QXRValue(12.0));
    for (const char* flag :
         {"gamePaused", "notesOpen", "playerDie", "loadingProcess", "dropLoot", "selectItem"})
        GameSetGlobal(flag, QXRValue(0.0));
}

void HudFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (CInstance* slot : g_slots)
            Perform_Event(slot, slot, EVENT_STEP, EVENT_STEP_NORMAL);
        for (CInstance* slot : g_slots)
            Perform_Event(slot, slot, EVENT_DRAW, kGuiEvent);
        Perform_Event(g_cursorPanel, g_cursorPanel, EVENT_DRAW, kGuiEvent);
    }
}

void Baseline_DrawSprite(benchmark::State& state)
{
    const int row = Function_Find("draw_sprite");
    BuiltinFunctionEntry* saved = g_pFunction;
    g_pFunction = &the_functions[row];
    QXRValue args[4] = {QXRValue(double(sSlotItems)), QXRValue(7.0), QXRValue(0.0), QXRValue(0.0)};
    for (auto _ : state)
        for (size_t i = 0; i < g_slots.size(); ++i)
        {
            QXRValue result;
            args[2] = QXRValue(double(40 + 24 * (i % 16)));
            args[3] = QXRValue(double(50 + 25 * (i / 16)));
            the_functions[row].routine(result, nullptr, nullptr, 4, args);
        }
    g_pFunction = saved;
}

BENCHMARK(Baseline_DrawSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(HudFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!StartGameInWorldRoom("bench_GameInventory"))
    {
        std::fprintf(stderr, "bench_GameInventory: the game did not reach the world room\n");
        return 1;
    }
    // No generation and no clock: the panels and slots the spawner made stay.
    GameCall("instance_destroy", {QXRValue(double(oSpawn))});
    GameCall("instance_destroy", {QXRValue(double(DayNightCycle))});
    GameSetGlobal("loadingProcess", QXRValue(0.0));
    GameFrames(1);
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        const int32_t object = instance->m_ObjectIndex;
        if (object == oInventorySlots || object == oBackpackSlots || object == oTrunkSlots)
            g_slots.push_back(instance);
        if (object == oInventory) g_cursorPanel = instance;
    }
    if (g_slots.size() != 36 || !g_cursorPanel)
    {
        std::fprintf(stderr, "bench_GameInventory: %zu slots, %s cursor panel\n", g_slots.size(),
                     g_cursorPanel ? "a" : "no");
        return 1;
    }
    FillGrids();

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double slots = double(g_slots.size());
    const double hud = reporter.Time("HudFrame") / slots,
                 plain = reporter.Time("Baseline_DrawSprite") / slots;
    std::printf("\ninventory HUD\n");
    std::printf("per slot (step, draw-GUI, cursor share) %8.3f us; a draw_sprite row call %.3f us; %.2f x\n",
                hud, plain, plain > 0 ? hud / plain : 0.0);
    std::printf("one frame's HUD work %.1f us (%.1f %% of a 16.7 ms frame)\n", hud * slots,
                hud * slots / 16667.0 * 100.0);
    return 0;
}
