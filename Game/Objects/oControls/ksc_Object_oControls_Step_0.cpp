// The step event of oControls: frame 1 under the pointer, else 2 while the player is dead, else 0; a
// click shows the control hints in place of the pause buttons (the controller makes and removes the buttons).
#include "Game/Support/Menus.h"

void ksc_Object_oControls_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oControls_Step_0", self);
    frame.line(1);
    if (!MenuButtonClicked(self, other, kPauseButton, PauseIdleFrame())) return;
    frame.line(2);
    SetGlobal(g_VAR_controlsMenu, QXRValue(1.0));
}
