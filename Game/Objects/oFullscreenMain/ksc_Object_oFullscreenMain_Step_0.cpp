// The step event of oFullscreenMain, the title's full-screen toggle: the frame by the setting; the
// click is its global left press.
#include "Game/Support/Menus.h"

void ksc_Object_oFullscreenMain_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFullscreenMain_Step_0", self);
    frame.line(1);
    ShowFrame(self, ScreenFrame(MenuButtonStep(self, other, kTitleScreenToggle)));
}
