// The step event of oCampfire: the clock runs on by the day/night clock's increment; every 60
// clock minutes (2,880 steps) one log burns away; a meat on the fire cooks (cooked from cookTime
// 30, burnt and lost above 45); the sprite shows logs and meat; with no log left the campfire
// becomes a dead campfire. Everything stands still while the game is paused, as the day/night
// clock does, so the pause menu neither burns logs nor spoils a meat.
#include "Game/Support/Player.h"

namespace
{
// Sprite by logs (3 or more, or fewer) and meat state: cooked meat, raw meat, no meat.
int32_t CampfireSprite(CInstance* self)
{
    const bool fullFire = Compare(Var(self, g_VAR_logHave), QXRValue(3.0)) >= 0;
    if (Var(self, g_VAR_meatHave) == 1)
    {
        if (Var(self, g_VAR_meatCooked) == 1) return 74;
        return fullFire ? 72 : 77;
    }
    return fullFire ? 71 : 76;
}
} // namespace

void ksc_Object_oCampfire_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCampfire_Step_0", self);
    if (IsSet(Global(g_VAR_gamePaused))) return;
    frame.line(1);
    SetVar(self, g_VAR_seconds, Var(self, g_VAR_seconds) + Var(self, g_VAR_timeIncrement));
    frame.line(2);
    SetVar(self, g_VAR_minutes, Var(self, g_VAR_seconds) / 60.0);
    SetVar(self, g_VAR_minuteLog, Var(self, g_VAR_seconds) / 60.0);
    SetVar(self, g_VAR_hours, Var(self, g_VAR_minutes) / 60.0);
    frame.line(3);
    if (Compare(Var(self, g_VAR_minuteLog), QXRValue(60.0)) >= 0)
    {
        SetVar(self, g_VAR_logHave, Var(self, g_VAR_logHave) - 1);
        for (const VariableRef* zero : {&g_VAR_seconds, &g_VAR_minutes, &g_VAR_minuteLog})
            SetVar(self, *zero, QXRValue(0.0));
    }
    frame.line(4);
    if (Var(self, g_VAR_meatHave) == 1)
        SetVar(self, g_VAR_cookTime, Var(self, g_VAR_cookTime) + Var(self, g_VAR_timeIncrement) / 60.0);
    frame.line(5);
    const QXRValue cook = Var(self, g_VAR_cookTime);
    if (Compare(cook, QXRValue(30.0)) >= 0 && Compare(cook, QXRValue(55.0)) <= 0)
        SetVar(self, g_VAR_meatCooked, QXRValue(1.0));
    frame.line(6);
    if (Above(cook, 45))
    {
        SetVar(self, g_VAR_meatCooked, QXRValue(2.0));
        SetVar(self, g_VAR_meatHave, QXRValue(0.0));
    }
    frame.line(7);
    SetBuiltinVar(self, g_VAR_sprite_index, QXRValue(double(CampfireSprite(self))));
    frame.line(8);
    if (Var(self, g_VAR_meatCooked) == 2)
        for (const VariableRef* zero : {&g_VAR_meatHave, &g_VAR_cookTime, &g_VAR_meatCooked})
            SetVar(self, *zero, QXRValue(0.0));
    frame.line(9);
    if (!(Var(self, g_VAR_logHave) == 0)) return;
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", oDeadCampfire);
    QXKSC_instance_destroy(self, other, 0, nullptr);
}
