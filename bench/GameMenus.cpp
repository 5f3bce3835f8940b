// The menus in the running game (the game's code table on the lean data file, the null host, a
// fixed clock):
// - the notebook editor's step on a page of 21 wrapped lines (the most that is still wrapped) while
//   one character is typed each step, against one string_width row call of that page: the step
//   inserts the character, appends nothing (the caret is there) and wraps the whole text again,
//   measuring every prefix of it, so expect a few hundred string_widths' worth;
// - a frame of the title's slot screen (three slot buttons, one saved with its summary and delete
//   button) against a frame of the title's main screen: each slot button asks the file layer for
//   its save once in its step and once in its draw, so expect a small ratio above 1.
// Ratios come from one run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <cstdio>
#include <string>

#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Script/Script_Main.h"

namespace
{
CInstance* g_notes = nullptr;
QXRValue g_page;

// keyboard_check_pressed answers true for "any key" (1) only: a character typed each step.
void AnyKeyPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetBool(&result, args[0].val == 1);
}

void WriteSaveFile(const char* name, const char* text)
{
    QXRValue file = GameCall("file_text_open_write", {GameText(name)});
    GameCall("file_text_write_string", {file, GameText(text)});
    GameCall("file_text_close", {file});
}

void Baseline_StringWidthOfThePage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GameCall("string_width", {g_page}));
}

void NotebookStep(benchmark::State& state)
{
    const int row = Function_Find("keyboard_check_pressed");
    const BuiltinRoutine own = the_functions[row].routine;
    the_functions[row].routine = AnyKeyPressed;
    for (auto _ : state)
    {
        GameSetGlobal("noteStore", g_page);
        GameCall("variable_global_set", {GameText("keyboard_string"), GameText("a")});
        Perform_Event(g_notes, g_notes, EVENT_STEP, EVENT_STEP_NORMAL);
    }
    the_functions[row].routine = own;
}

// A title frame with the main screen (the game restarted once, after the notebook's runs), then
// with the slot screen (the three slot buttons made once).
void TitleFrame(benchmark::State& state)
{
    if (!FirstActive(oMenu))
    {
        GameCall("game_restart");
        GameFrames(2);
    }
    for (auto _ : state)
        GameFrames(1);
}
void SlotScreenFrame(benchmark::State& state)
{
    if (!FirstActive(oNewGameOne))
    {
        QXRValue layer = GameText("Instances");
        for (auto [object, x] : {std::pair{oNewGameOne, 160.0}, {oNewGameTwo, 320.0}, {oNewGameThree, 480.0}})
            GameCall("instance_create_layer",
                     {QXRValue(x), QXRValue(170.0), layer, QXRValue(double(object))});
        GameFrames(1);
    }
    for (auto _ : state)
        GameFrames(1);
}

BENCHMARK(Baseline_StringWidthOfThePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(NotebookStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(TitleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SlotScreenFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!StartGameInWorldRoom("bench_GameMenus"))
    {
        std::fprintf(stderr, "bench_GameMenus: the game did not reach the world room\n");
        return 1;
    }
    GameCall("instance_destroy", {QXRValue(double(oSpawn))});
    GameCall("instance_destroy", {QXRValue(double(DayNightCycle))});
    GameSetGlobal("loadingProcess", QXRValue(0.0));
    GameFrames(1);

    // The open notebook, in the font its draw leaves set, on a page of 21 wrapped lines.
    QXRValue layer = GameText("InstancesActivate");
    GameCall("instance_create_layer", {QXRValue(0.0), QXRValue(0.0), layer, QXRValue(double(oNoteBook))});
    const QXRValue notes =
        GameCall("instance_create_layer", {QXRValue(0.0), QXRValue(0.0), layer, QXRValue(double(Notes))});
    g_notes = FirstActive(Notes);
    GameCall("draw_set_font", {QXRValue(double(fntMain))});
    std::string text;
    g_page = GameText("");
    while (GameCall("string_count", {GameText("\n"), g_page}).val < 21)
    {
        text += "the camp lies east of the pond ";
        g_page = GameText((text + "|").c_str());
        const int32_t wrap = Script_Find_Id("sTextWrap");
        QXRValue width(330.0), lineBreak = GameText(" \n"), split(1.0), wrapped;
        QXRValue* args[] = {&g_page, &width, &lineBreak, &split};
        QXKSC_CallScriptFunction(nullptr, nullptr, wrapped, 4, wrap, args);
        g_page = wrapped;
    }
    if (!g_notes || notes.val < 0)
    {
        std::fprintf(stderr, "bench_GameMenus: no notebook editor\n");
        return 1;
    }

    // The slot files for the title's runs.
    WriteSaveFile("savedGameOne.sav", "{}");
    WriteSaveFile("savedGameOneGen.sav", "Generation: 4");
    WriteSaveFile("savedGameOneDays.sav", "Day: 120");
    WriteSaveFile("savedGameOneYears.sav", "Year: 0");

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    const double step = reporter.Time("NotebookStep"), width = reporter.Time("Baseline_StringWidthOfThePage");
    const double slots = reporter.Time("SlotScreenFrame"), title = reporter.Time("TitleFrame");
    std::printf("\nnotebook: a step typing on a 21-line page %.1f us; one string_width of the page %.2f us; "
                "%.0f x\n",
                step, width, width > 0 ? step / width : 0.0);
    std::printf("title: a slot-screen frame %.1f us; a main-screen frame %.1f us; %.2f x\n", slots, title,
                title > 0 ? slots / title : 0.0);
    return 0;
}
