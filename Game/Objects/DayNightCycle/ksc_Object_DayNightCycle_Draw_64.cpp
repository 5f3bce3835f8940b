// The GUI draw event of DayNightCycle: the clock texts in the top-left corner, then the night
// overlay over the whole GUI. While the player is dead the overlay fades to black instead, and
// once it is fully dark the next generation starts in the same world.
#include "Game/Support/World.h"

namespace
{
constexpr int32_t kNavy = 8388608; // blue 128: the overlay's colour by day
constexpr double kFade = 1.007;    // darkness grows by this factor each drawn frame of a death

QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}

QXRValue Merged(CInstance* self, CInstance* other, const QXRValue& amount)
{
    QXRValue black(0.0), navy{double(kNavy)}, colour;
    Builtin(self, other, colour, g_FUNC_merge_color, {&black, &navy, const_cast<QXRValue*>(&amount)});
    return colour;
}

// "label" + string(value)
QXRValue Labelled(CInstance* self, CInstance* other, const char* label, const VariableRef& var)
{
    QXRValue text;
    Builtin(self, other, text, g_FUNC_string, {&Var(self, var)});
    return Text(label) + text;
}

void DrawLine(CInstance* self, CInstance* other, double y, const QXRValue& text)
{
    QXRValue px(10.0), py(y), black(0.0), alpha(1.0), ignored;
    Builtin(self, other, ignored, g_FUNC_draw_text_color,
            {&px, &py, const_cast<QXRValue*>(&text), &black, &black, &black, &black, &alpha});
}

// Time, day and generation in play; month and year too while paused; nothing in any other state.
void DrawClock(CInstance* self, CInstance* other)
{
    const bool loading = IsSet(Global(g_VAR_loadingProcess));
    const bool paused = IsSet(Global(g_VAR_gamePaused));
    const bool playing = !paused && !IsSet(Global(g_VAR_notesOpen)) && !loading;
    const bool pauseMenu = paused && !loading && Global(g_VAR_playerDie) == 0;
    if (!playing && !pauseMenu) return;

    QXRValue time = Labelled(self, other, "Time: ", g_VAR_hoursDisplay), minutes;
    Builtin(self, other, minutes, g_FUNC_string, {&Var(self, g_VAR_minutes)});
    time += Text(Var(self, g_VAR_minutes) < 10 ? ":0" : ":");
    time += minutes;
    DrawLine(self, other, 10, time);
    DrawLine(self, other, 30, Labelled(self, other, "Day: ", g_VAR_day));
    if (pauseMenu)
    {
        DrawLine(self, other, 50, Labelled(self, other, "Month: ", g_VAR_month));
        DrawLine(self, other, 70, Labelled(self, other, "Year: ", g_VAR_year));
    }
    DrawLine(self, other, pauseMenu ? 90 : 50, Labelled(self, other, "Generation: ", g_VAR_generation));
}

void DrawOverlay(CInstance* self, CInstance* other, const QXRValue& colour)
{
    QXKSC_draw_set_alpha(float(Real(Var(self, g_VAR_darkness))));
    QXRValue left(0.0), top(0.0), right(Var(self, g_VAR_guiWidth)), bottom(Var(self, g_VAR_guiHeight)),
        outline, ignored;
    QXRValue* c = const_cast<QXRValue*>(&colour);
    SetBool(&outline, false);
    Builtin(self, other, ignored, g_FUNC_draw_rectangle_color,
            {&left, &top, &right, &bottom, c, c, c, c, &outline});
    QXKSC_draw_set_alpha(1);
}

// The next generation: the same world, clock and player, the player back at the house with full
// stats and empty hands, the dead player's notes left in a notebook where they fell.
void ChangeGeneration(CInstance* self, CInstance* other)
{
    SetGlobal(g_VAR_generationLoad, QXRValue(1.0));
    // Each fence is lost with an even chance.
    for (WithBlock with(self, other, int32_t(oFence)); with.Next();)
    {
        QXRValue one(1.0), two(2.0), chosen;
        QXRValue* choices[] = {&one, &two};
        QXKSC_choose(chosen, 2, choices);
        if (chosen == 1) QXKSC_instance_destroy(self, other, 0, nullptr);
    }
    // The animals scatter.
    for (int32_t kind : {oDeer, oBird, oWolf})
        for (WithBlock with(self, other, kind); with.Next();)
        {
            SetBuiltinVar(self, g_VAR_x, QXRValue(QXKSC_random_range(3273, 12745)));
            SetBuiltinVar(self, g_VAR_y, QXRValue(QXKSC_random_range(3273, 12745)));
        }
    CreateOnLayer(self, other, Real(ObjectVar(oPlayer, g_VAR_x) + 64),
                  Real(ObjectVar(oPlayer, g_VAR_y) + 128), "Instances", oNoteBookItem);
    for (WithBlock with(self, other, int32_t(oPlayer)); with.Next();)
    {
        SetBuiltinVar(self, g_VAR_x, ObjectVar(oHouse, g_VAR_x));
        SetBuiltinVar(self, g_VAR_y, ObjectVar(oHouse, g_VAR_y) + 128);
    }
    SetGlobal(g_VAR_noteGenSt, Global(g_VAR_noteStore));
    SetGlobal(g_VAR_noteStore, Text(""));
    SetGlobal(g_VAR_gamePaused, QXRValue(0.0));
    SetGlobal(g_VAR_notesOpen, QXRValue(0.0));
    SetGlobal(g_VAR_healthValue, QXRValue(150.0));
    SetGlobal(g_VAR_hungerValue, QXRValue(200.0));
    SetGlobal(g_VAR_thirstValue, QXRValue(200.0));
    SetGlobal(g_VAR_staminaValue, QXRValue(100.0));
    for (const VariableRef* grid : {&g_VAR_inventory, &g_VAR_backpackInventory})
    {
        QXRValue empty(0.0), ignored;
        Builtin(self, other, ignored, g_FUNC_ds_grid_clear, {&Global(*grid), &empty});
    }
    for (const VariableRef* flag : {&g_VAR_logRepair, &g_VAR_trunkRepaired, &g_VAR_twigRepair})
        SetGlobal(*flag, QXRValue(0.0));
    SetVar(self, g_VAR_generation, Var(self, g_VAR_generation) + 1);
    SetGlobal(g_VAR_playerDie, QXRValue(0.0));
    const QXRValue freeState{double(g_Script_PlayerStateFree.id)};
    for (WithBlock with(self, other, int32_t(oPlayer)); with.Next();)
        SetVar(self, g_VAR_state, freeState);
    SetVar(self, g_VAR_darkness, Var(self, g_VAR_defDark));
}
} // namespace

void ksc_Object_DayNightCycle_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_DayNightCycle_Draw_64", self);
    frame.line(1);
    QXRValue colour = Merged(self, other, Var(self, g_VAR_dayNightMerge));
    frame.line(2);
    DrawClock(self, other);

    frame.line(3);
    if (Global(g_VAR_playerDie) == 0)
    {
        DrawOverlay(self, other, colour);
        SetVar(self, g_VAR_defDark, Var(self, g_VAR_darkness));
        return;
    }
    frame.line(4);
    if (!(Global(g_VAR_playerDie) == 1)) return;
    SetGlobal(g_VAR_gamePaused, QXRValue(0.0));
    SetVar(self, g_VAR_dayNightMerge, QXRValue(0.0));
    SetVar(self, g_VAR_darkness, Var(self, g_VAR_darkness) * kFade);
    colour = Merged(self, other, QXRValue(0.0));
    DrawOverlay(self, other, colour);
    if (Var(self, g_VAR_darkness) >= 1) ChangeGeneration(self, other);
}
