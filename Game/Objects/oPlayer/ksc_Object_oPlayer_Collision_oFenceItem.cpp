// The player touching an oFenceItem: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oFenceItem(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oFenceItem", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_FenceItem, PickupAmount::One, PickupHint::Keeps);
}
