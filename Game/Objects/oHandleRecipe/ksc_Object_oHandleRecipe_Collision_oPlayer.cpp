// The player touching the recipe hint: E pauses the game (the controller then opens its menu); an
// "e" typed into an open notebook does not.
#include "Game/Support/GameCode.h"

void ksc_Object_oHandleRecipe_Collision_oPlayer(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oHandleRecipe_Collision_oPlayer", self);
    frame.line(1);
    QXRValue keyE(69.0), pressed;
    Builtin(self, other, pressed, g_FUNC_keyboard_check_pressed, {&keyE});
    if (IsSet(pressed) && Global(g_VAR_notesOpen) == 0) SetGlobal(g_VAR_gamePaused, QXRValue(1.0));
}
