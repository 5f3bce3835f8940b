// PlayerHit: one swing, the hatchet's (sprite 19, mask 20) or the bare one (16, mask 17), chosen
// in its first step; back to the free state with mask 1 when the strip ends. The swing harms
// nothing itself: what it meets reads the player's sprite.
#include "Game/Support/Player.h"

QXRValue& ksc_Script_PlayerHit(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerHit", self, result, g_Script_PlayerHit.id);
    frame.line(1);
    if (!InPlay()) return result;

    frame.line(2);
    const QXRValue sprite = BuiltinVar(self, g_VAR_sprite_index);
    if (!(sprite == 16) && !(sprite == 19))
    {
        const bool hatchet = IsItem(Global(g_VAR_playerHold), Item_Hatchet);
        SetBuiltinVar(self, g_VAR_sprite_index, Number(hatchet ? 19 : 16));
        SetVar(self, g_VAR_localFrame, Number(0));
        SetBuiltinVar(self, g_VAR_image_index, Number(0));
        SetBuiltinVar(self, g_VAR_mask_index, Number(hatchet ? 20 : 17));
    }

    frame.line(3);
    QXRValue ignored;
    Script(self, other, ignored, g_Script_PlayerAnimateSprite);

    frame.line(4);
    if (IsSet(Var(self, g_VAR_animationEnd)))
    {
        SetVar(self, g_VAR_state, ScriptId(g_Script_PlayerStateFree));
        SetVar(self, g_VAR_animationEnd, Number(0));
        SetBuiltinVar(self, g_VAR_mask_index, Number(1));
    }
    return result;
}

QXRValue& ksc_GlobalScript_PlayerHit(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerHit", self, result);
    DefineScript(self, g_VAR_PlayerHit, ksc_Script_PlayerHit);
    return result;
}
