// The step event of oResume: frame 1 under the pointer, else 2 while the player is dead, else 0; a
// click resumes play (the controller makes and removes the buttons).
#include "Game/Support/Menus.h"

void ksc_Object_oResume_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oResume_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kPauseButton, PauseIdleFrame())) return;
    frame.line(2);
    SetGlobal(g_VAR_gamePaused, QXRValue(0.0));
}
