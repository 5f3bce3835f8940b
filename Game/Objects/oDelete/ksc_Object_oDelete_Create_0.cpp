// The create event of oDelete, the notebook's clear button: the menu button template's, depth -25010 only.
#include "Game/Support/Menus.h"

void ksc_Object_oDelete_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oDelete_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kClearButton);
}
