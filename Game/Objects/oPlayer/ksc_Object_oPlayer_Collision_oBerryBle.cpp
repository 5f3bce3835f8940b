// The player touching an oBerryBle: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryBle(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryBle", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryBle, PickupAmount::One, PickupHint::Clears);
}
