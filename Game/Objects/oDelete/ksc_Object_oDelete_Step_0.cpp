// The step event of oDelete, the notebook's clear button: frame 1 under the pointer; a click
// empties the notes and the previous generation's notes.
#include "Game/Support/Menus.h"

void ksc_Object_oDelete_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDelete_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kClearButton)) return;
    frame.line(2);
    QXRValue empty;
    empty = "";
    SetGlobal(g_VAR_noteStore, empty);
    SetGlobal(g_VAR_noteGenSt, empty);
}
