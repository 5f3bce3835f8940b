// The step event of oInventorySlots: the slot follows the view.
#include "Game/Support/Inventory.h"

void ksc_Object_oInventorySlots_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Step_0", self);
    frame.line(2);
    SlotFollowView(self, other);
}
