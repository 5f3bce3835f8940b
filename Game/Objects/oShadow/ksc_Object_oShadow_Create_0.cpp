// The create event of oShadow: frame 3 of its sprite, never animated.
#include "Game/Support/GameCode.h"

void ksc_Object_oShadow_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oShadow_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(3.0));
    frame.line(2);
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
}
