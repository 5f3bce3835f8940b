// PlayerStateDie: the dead player's state: the death sprite for the item in hand and the flag from
// which the day/night clock fades to the next generation (the begin step plays the frames). It
// also puts back the collision mask, the swing as the attack and the strip's start, which a death
// mid-attack would otherwise carry into the next generation.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerStateDie(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerStateDie", self, result, g_Script_PlayerStateDie.id);
    frame.line(1);
    const QXRValue& held = Global(g_VAR_playerHold);
    if (IsItem(held, Item_Hatchet))
        SetBuiltinVar(self, g_VAR_sprite_index, Number(15));
    else if (!(IsItem(held, Item_Bow)))
        SetBuiltinVar(self, g_VAR_sprite_index, Number(13));
    frame.line(3);
    if (IsItem(Global(g_VAR_playerHold), Item_Bow)) SetBuiltinVar(self, g_VAR_sprite_index, Number(14));
    frame.line(4);
    SetBuiltinVar(self, g_VAR_mask_index, Number(1));
    SetVar(self, g_VAR_stateHit, ScriptId(g_Script_PlayerHit));
    SetVar(self, g_VAR_localFrame, Number(0));
    frame.line(5);
    SetGlobal(g_VAR_playerDie, Number(1));
    return result;
}

QXRValue& ksc_GlobalScript_PlayerStateDie(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerStateDie", self, result);
    DefineScript(self, g_VAR_PlayerStateDie, ksc_Script_PlayerStateDie);
    return result;
}
