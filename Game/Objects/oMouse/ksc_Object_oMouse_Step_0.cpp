// The step event of oMouse: its depth, and the mouse's position in the room.
#include "Game/Support/GameCode.h"

void ksc_Object_oMouse_Step_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oMouse_Step_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-24999.0));
    frame.line(2);
    SetBuiltinVar(self, g_VAR_x, BuiltinVar(self, g_VAR_mouse_x));
    SetBuiltinVar(self, g_VAR_y, BuiltinVar(self, g_VAR_mouse_y));
}
