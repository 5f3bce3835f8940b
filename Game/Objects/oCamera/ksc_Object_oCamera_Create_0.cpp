// The create event of oCamera, the view's follower: it follows the player, measures the view once
// (in the room it is made in) and starts without a shake.
#include "Game/Support/World.h"

void ksc_Object_oCamera_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCamera_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_cam, ViewCamera(self));
    SetVar(self, g_VAR_follow, QXRValue(double(oPlayer)));
    frame.line(2);
    QXRValue width, height;
    Builtin(self, other, width, g_FUNC_camera_get_view_width, {&Var(self, g_VAR_cam)});
    SetVar(self, g_VAR_viewWidthHalf, width * 0.5);
    Builtin(self, other, height, g_FUNC_camera_get_view_height, {&Var(self, g_VAR_cam)});
    SetVar(self, g_VAR_viewHeightHalf, height * 0.5);
    frame.line(3);
    SetVar(self, g_VAR_xTo, BuiltinVar(self, g_VAR_xstart));
    SetVar(self, g_VAR_yTo, BuiltinVar(self, g_VAR_ystart));
    frame.line(4);
    const QXRValue zero(0.0);
    SetVar(self, g_VAR_shakeLength, zero);
    SetVar(self, g_VAR_shakeMagnitude, zero);
    SetVar(self, g_VAR_shakeRemain, zero);
}
