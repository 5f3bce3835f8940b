// The create event of ShaderMenu, the menus' dark blue tint.
#include "Game/Support/GameCode.h"

void ksc_Object_ShaderMenu_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_ShaderMenu_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_dayNightMerge, QXRValue(0.4));
    SetVar(self, g_VAR_darkness, QXRValue(0.4));
}
