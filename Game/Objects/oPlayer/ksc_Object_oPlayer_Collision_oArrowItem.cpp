// The player touching an oArrowItem: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oArrowItem(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oArrowItem", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_ArrowItem, PickupAmount::One, PickupHint::Keeps);
}
