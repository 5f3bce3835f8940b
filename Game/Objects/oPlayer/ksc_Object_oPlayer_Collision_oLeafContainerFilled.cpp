// The player touching an oLeafContainerFilled: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oLeafContainerFilled(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oLeafContainerFilled", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_LeafContainerFilled, PickupAmount::One, PickupHint::Keeps);
}
