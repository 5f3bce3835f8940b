// The create event of oLoadingScreen: in front of every other object, on its first image.
#include "Game/Support/GameCode.h"

void ksc_Object_oLoadingScreen_Create_0(CInstance* self, CInstance*)
{
    QXKSCFrame frame("ksc_Object_oLoadingScreen_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-25000.0));
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(0.0));
}
