// The player touching an oBerryPitRd: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPitRd(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPitRd", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPitRd, PickupAmount::One, PickupHint::Keeps);
}
