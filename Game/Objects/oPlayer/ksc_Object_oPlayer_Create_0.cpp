// The create event of oPlayer: the player's first values, its shadow, the free state with the
// swing as its attack, the room's "Coll" tilemap, and the four stats of a new generation (a loaded
// game overwrites them afterwards).
#include "Game/Support/Player.h"

// Seeds the instance variables and globals that the step, begin-step and draw events read without
// checking first, so a value dropped here reaches them unset. The state is stored as a script id,
// which the step event executes and the begin step swaps for the death state.
void ksc_Object_oPlayer_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Create_0", self);
    const QXRValue zero(0.0);
    frame.line(1);
    SetVar(self, g_VAR_sprintTF, zero);
    frame.line(2);
    // Starting equal to the held item, the first step's comparison sees no change of hand.
    SetVar(self, g_VAR_lastPit, Global(g_VAR_playerHold));
    frame.line(3);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesActivate", oShadow);
    frame.line(4);
    SetVar(self, g_VAR_keyAttack, zero);
    frame.line(5);
    SetVar(self, g_VAR_state, ScriptId(g_Script_PlayerStateFree));
    frame.line(6);
    SetVar(self, g_VAR_stateHit, ScriptId(g_Script_PlayerHit));
    frame.line(7);
    SetVar(self, g_VAR_hitThisAttack, zero);
    frame.line(8);
    {
        QXRValue name, layer;
        name = "Coll";
        Builtin(self, other, layer, g_FUNC_layer_get_id, {&name});
        QXRValue map;
        Builtin(self, other, map, g_FUNC_layer_tilemap_get_id, {&layer});
        // Kept for the E key's probes for water tiles around the player.
        SetVar(self, g_VAR_collisionMap, map);
    }
    frame.line(9);
    SetBuiltinVar(self, g_VAR_mask_index, Number(1));
    SetBuiltinVar(self, g_VAR_image_index, zero);
    SetBuiltinVar(self, g_VAR_image_speed, zero);
    frame.line(10);
    SetVar(self, g_VAR_hSpeed, zero);
    SetVar(self, g_VAR_vSpeed, zero);
    frame.line(11);
    // Lasts until the step event's sprint section writes 1 or 1.8.
    SetVar(self, g_VAR_speedWalk, Number(1.25));
    frame.line(12);
    // Matches the step event's fallback sprite row, for hands without a listed tool.
    SetVar(self, g_VAR_spriteWalk, Number(7));
    SetVar(self, g_VAR_spriteSprint, Number(10));
    SetVar(self, g_VAR_spriteIdle, Number(1));
    frame.line(13);
    SetVar(self, g_VAR_localFrame, zero);
    SetVar(self, g_VAR_hitFrame, zero);
    frame.line(14);
    // Thirst, hunger and health must start above 0, or the begin step selects the death state.
    SetGlobal(g_VAR_staminaValue, Number(100));
    SetGlobal(g_VAR_healthValue, Number(150));
    SetGlobal(g_VAR_thirstValue, Number(200));
    SetGlobal(g_VAR_maxThirstValue, Number(200));
    SetGlobal(g_VAR_hungerValue, Number(200));
    SetGlobal(g_VAR_maxHungerValue, Number(200));
    frame.line(15);
    SetVar(self, g_VAR_sprintStop, zero);
}
