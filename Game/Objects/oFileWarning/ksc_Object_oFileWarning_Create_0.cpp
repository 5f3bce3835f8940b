// The create event of oFileWarning, the warning box: no animation, then depth -1000.
#include "Game/Support/Menus.h"

void ksc_Object_oFileWarning_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oFileWarning_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-1000.0));
}
