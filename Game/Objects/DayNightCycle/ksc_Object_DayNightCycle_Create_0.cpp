// The create event of DayNightCycle, the game's clock: midnight of a random whole hour on day 0
// of the first generation, 1.25 game seconds a step, and the overlay sized to the GUI of the
// moment.
#include "Game/Support/GameCode.h"

void ksc_Object_DayNightCycle_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_DayNightCycle_Create_0", self);
    const QXRValue zero(0.0);
    frame.line(1);
    SetVar(self, g_VAR_seconds, zero);
    SetVar(self, g_VAR_minutes, zero);
    QXRValue hour(QXKSC_random_range(0, 24)), whole;
    Builtin(self, other, whole, g_FUNC_floor, {&hour});
    SetVar(self, g_VAR_hours, whole);
    SetVar(self, g_VAR_hoursDisplay, Var(self, g_VAR_hours));
    frame.line(2);
    SetVar(self, g_VAR_dayRespawn, zero);
    SetVar(self, g_VAR_respawnedWolf, zero);
    SetVar(self, g_VAR_day, zero);
    SetVar(self, g_VAR_month, zero);
    SetVar(self, g_VAR_year, zero);
    SetVar(self, g_VAR_generation, QXRValue(1.0));
    frame.line(3);
    SetGlobal(g_VAR_trunkDayRepair, QXRValue(7.0));
    SetGlobal(g_VAR_incremented, zero);
    SetVar(self, g_VAR_timeIncrement, QXRValue(1.25));
    SetVar(self, g_VAR_darkness, zero);
    SetVar(self, g_VAR_dayNightMerge, zero);
    frame.line(4);
    QXRValue width, height;
    Builtin(self, other, width, g_FUNC_display_get_gui_width);
    SetVar(self, g_VAR_guiWidth, width);
    Builtin(self, other, height, g_FUNC_display_get_gui_height);
    SetVar(self, g_VAR_guiHeight, height);
}
