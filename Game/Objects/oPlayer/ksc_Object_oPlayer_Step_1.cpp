// The begin step of oPlayer, whatever the pause, notebook and loading flags: the death frames one
// a step up to 23 while the player is dead, and the death state whenever thirst, hunger or health
// (tested in that order) is at or below 0.
#include "Game/Support/Player.h"

void ksc_Object_oPlayer_Step_1(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Step_1", self);
    frame.line(1);
    if (IsSet(Global(g_VAR_playerDie)))
    {
        const QXRValue frameNow = BuiltinVar(self, g_VAR_image_index);
        SetBuiltinVar(self, g_VAR_image_index, frameNow < 23 ? frameNow + 1 : Number(23));
    }
    frame.line(2);
    if (Global(g_VAR_thirstValue) <= 0 || Global(g_VAR_hungerValue) <= 0 || Global(g_VAR_healthValue) <= 0)
        SetVar(self, g_VAR_state, ScriptId(g_Script_PlayerStateDie));
}
