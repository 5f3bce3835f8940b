// The create event of oFullscreenMain, the title's full-screen toggle: the menu button template's, anchored
// to the view, depth -1000.
#include "Game/Support/Menus.h"

void ksc_Object_oFullscreenMain_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFullscreenMain_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kTitleScreenToggle);
}
