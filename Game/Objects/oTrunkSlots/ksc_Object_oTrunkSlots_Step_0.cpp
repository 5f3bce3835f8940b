// The step event of oTrunkSlots: the slot follows the view.
#include "Game/Support/Inventory.h"

void ksc_Object_oTrunkSlots_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunkSlots_Step_0", self);
    frame.line(2);
    SlotFollowView(self, other);
}
