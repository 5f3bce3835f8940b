// The step event of oInteractControl, a control hint: it follows the view and lights up under the pointer; a
// click does nothing.
#include "Game/Support/Menus.h"

void ksc_Object_oInteractControl_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInteractControl_Step_0", self);
    frame.line(1);
    ShowFrame(self, MenuButtonStep(self, other, kPauseButton) ? 1 : 0);
}
