// ScreenShake(magnitude, frames): starts a shake of the camera (global iCamera) unless one at
// least as strong is still running; the camera's step jitters the view by up to shakeRemain and
// lowers it by magnitude / frames a step.
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_ScreenShake(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                 QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_ScreenShake", self, result, g_Script_ScreenShake.id);
    frame.line(1);
    const QXRValue magnitude = Argument(argc, args, 0), frames = Argument(argc, args, 1);
    for (WithBlock with(self, other, Global(g_VAR_iCamera)); with.Next();)
    {
        frame.line(2);
        if (Compare(magnitude, Var(self, g_VAR_shakeRemain), false) <= 0) continue;
        SetVar(self, g_VAR_shakeMagnitude, magnitude);
        SetVar(self, g_VAR_shakeRemain, Var(self, g_VAR_shakeMagnitude));
        SetVar(self, g_VAR_shakeLength, frames);
    }
    return result;
}

QXRValue& ksc_GlobalScript_ScreenShake(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_ScreenShake", self, result);
    DefineScript(self, g_VAR_ScreenShake, ksc_Script_ScreenShake);
    return result;
}
