// The create event of oBackMain, the title's back button: the menu button template's, anchored to the view,
// depth -1000.
#include "Game/Support/Menus.h"

void ksc_Object_oBackMain_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackMain_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kBackMainButton);
}
