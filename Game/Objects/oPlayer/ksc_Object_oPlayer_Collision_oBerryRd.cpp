// The player touching an oBerryRd: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryRd(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryRd", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryRd, PickupAmount::One, PickupHint::Clears);
}
