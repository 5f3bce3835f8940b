// The player touching the notebook left in the world: E flips the pause and the letter and gives
// the player the previous generation's notes; the press that closes the letter removes the book.
// An "e" typed into an open notebook is a letter of the note, not a press.
#include "Game/Support/GameCode.h"

void ksc_Object_oNoteBookItem_Collision_oPlayer(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNoteBookItem_Collision_oPlayer", self);
    frame.line(1);
    QXRValue keyE(69.0), pressed;
    Builtin(self, other, pressed, g_FUNC_keyboard_check_pressed, {&keyE});
    if (!IsSet(pressed) || !(Global(g_VAR_notesOpen) == 0)) return;
    frame.line(2);
    SetGlobal(g_VAR_gamePaused, QXRValue(Global(g_VAR_gamePaused) == 0 ? 1.0 : 0.0));
    SetGlobal(g_VAR_notebooklost, QXRValue(Global(g_VAR_notebooklost) == 0 ? 1.0 : 0.0));
    frame.line(3);
    SetGlobal(g_VAR_noteStore, Global(g_VAR_noteGenSt));
    frame.line(4);
    if (Global(g_VAR_notebooklost) == 0) QXKSC_instance_destroy(self, other, 0, nullptr);
}
