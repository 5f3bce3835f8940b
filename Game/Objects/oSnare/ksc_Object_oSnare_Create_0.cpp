// The create event of oSnare: empty and unbaited, no animation, drawn by its y, its clock at 0 and
// running at the day/night clock's rate, the catch time still to draw.
#include "Game/Support/Player.h"

void ksc_Object_oSnare_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSnare_Create_0", self);
    (void)other;
    frame.line(1);
    SetVar(self, g_VAR_fruitHave, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - Y(self));
    SetVar(self, g_VAR_caught, QXRValue(0.0));
    frame.line(2);
    SetVar(self, g_VAR_timeIncrement, ObjectVar(DayNightCycle, g_VAR_timeIncrement));
    for (const VariableRef* zero : {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_hours, &g_VAR_setTime,
                                    &g_VAR_catchTimeM, &g_VAR_catchTimeH, &g_VAR_set})
        SetVar(self, *zero, QXRValue(0.0));
}
