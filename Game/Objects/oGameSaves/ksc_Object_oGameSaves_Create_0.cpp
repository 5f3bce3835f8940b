// The create event of oGameSaves, the slot-screen button of the title: the menu button template's, fixed,
// depth -1000.
#include "Game/Support/Menus.h"

void ksc_Object_oGameSaves_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGameSaves_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kTitleButton);
}
