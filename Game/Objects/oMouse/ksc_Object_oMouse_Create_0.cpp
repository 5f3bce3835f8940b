// The create event of oMouse, the cursor object: in front of everything but the loading screen.
#include "Game/Support/GameCode.h"

void ksc_Object_oMouse_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oMouse_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-24999.0));
}
