// The player touching an oBerryPurp: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPurp(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPurp", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPurp, PickupAmount::One, PickupHint::Clears);
}
