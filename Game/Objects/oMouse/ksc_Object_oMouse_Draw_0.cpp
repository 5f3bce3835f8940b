// The draw event of oMouse: its own sprite in the title room only (elsewhere the controller draws
// the cursor on the GUI).
#include "Game/Support/GameCode.h"

void ksc_Object_oMouse_Draw_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oMouse_Draw_0", self);
    frame.line(1);
    if (BuiltinVar(self, g_VAR_room) == rmTitle) QXKSC_draw_self(self);
}
