// The create event of oCampfire: drawn by its y, three logs and a fresh clock that runs at the
// day/night clock's rate, no meat on the fire.
#include "Game/Support/Player.h"

void ksc_Object_oCampfire_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCampfire_Create_0", self);
    (void)other;
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - Y(self));
    frame.line(2);
    SetVar(self, g_VAR_dayCreated, ObjectVar(DayNightCycle, g_VAR_day));
    SetVar(self, g_VAR_timeIncrement, ObjectVar(DayNightCycle, g_VAR_timeIncrement));
    for (const VariableRef* zero : {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours})
        SetVar(self, *zero, QXRValue(0.0));
    SetVar(self, g_VAR_logHave, QXRValue(3.0));
    for (const VariableRef* zero : {&g_VAR_doneHour, &g_VAR_meatHave, &g_VAR_cookTime, &g_VAR_meatCooked})
        SetVar(self, *zero, QXRValue(0.0));
}
