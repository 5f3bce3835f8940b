// The create event of oSaveAndQuit, the pause menu's save-and-quit button: the menu button template's,
// anchored to the view, depth -20001.
#include "Game/Support/Menus.h"

void ksc_Object_oSaveAndQuit_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSaveAndQuit_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kPauseButton);
}
