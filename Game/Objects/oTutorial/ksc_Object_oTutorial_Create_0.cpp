// The create event of oTutorial, the tutorial button of the title: the menu button template's, no animation,
// depth as placed.
#include "Game/Support/Menus.h"

void ksc_Object_oTutorial_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTutorial_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kTutorialButton);
}
