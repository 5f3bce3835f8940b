// PlayerAnimateSprite: shows the frame of the current strip of the player's facing (four strips:
// right, up, left, down), advances the position in the strip by the sprite's own speed, raises the
// bow's release flag at the middle of the shooting sprite and reports the end of the strip, the
// overshoot carried into the next one.
#include "Game/Support/Player.h"

namespace
{
constexpr int32_t kShotSprite = 21;

QXRValue SpriteRow(CInstance* self, CInstance* other, const BuiltinFunctionRef& fn)
{
    QXRValue sprite = BuiltinVar(self, g_VAR_sprite_index), value;
    Builtin(self, other, value, fn, {&sprite});
    return value;
}
} // namespace

QXRValue& ksc_Script_PlayerAnimateSprite(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerAnimateSprite", self, result, g_Script_PlayerAnimateSprite.id);
    frame.line(1);
    // round halves to even: 45 faces right, 135 and 225 left, 315 one strip past the last.
    QXRValue quarter = BuiltinVar(self, g_VAR_direction) / 90.0, facing;
    Builtin(self, other, facing, g_FUNC_round, {&quarter});
    frame.line(2);
    const QXRValue strip = SpriteRow(self, other, g_FUNC_sprite_get_number) / 4.0;
    frame.line(3);
    SetBuiltinVar(self, g_VAR_image_index, Var(self, g_VAR_localFrame) + facing * strip);
    frame.line(4);
    SetVar(self, g_VAR_localFrame,
           Var(self, g_VAR_localFrame) + SpriteRow(self, other, g_FUNC_sprite_get_speed) / 60.0);
    frame.line(5);
    if (BuiltinVar(self, g_VAR_sprite_index) == kShotSprite &&
        Compare(Var(self, g_VAR_localFrame), strip / 2.0) == 0)
        SetVar(self, g_VAR_shootArrow, QXRValue(1.0));
    frame.line(6);
    if (Compare(Var(self, g_VAR_localFrame), strip) < 0)
        SetVar(self, g_VAR_animationEnd, QXRValue(0.0));
    else
    {
        SetVar(self, g_VAR_animationEnd, QXRValue(1.0));
        SetVar(self, g_VAR_localFrame, Var(self, g_VAR_localFrame) - strip);
    }
    return result;
}

QXRValue& ksc_GlobalScript_PlayerAnimateSprite(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerAnimateSprite", self, result);
    DefineScript(self, g_VAR_PlayerAnimateSprite, ksc_Script_PlayerAnimateSprite);
    return result;
}
