// The player touching an oBerryPitPurple: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPitPurple(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPitPurple", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPitPurple, PickupAmount::One, PickupHint::Keeps);
}
