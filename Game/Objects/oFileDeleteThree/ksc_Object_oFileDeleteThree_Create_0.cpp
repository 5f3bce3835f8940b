// The create event of oFileDeleteThree, the third slot's delete button: the menu button template's, fixed,
// depth -1000.
#include "Game/Support/Menus.h"

void ksc_Object_oFileDeleteThree_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFileDeleteThree_Create_0", self);
    frame.line(1);
    MenuButtonCreate(self, other, kDeleteButton);
}
