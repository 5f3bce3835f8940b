// The player touching an oBerryPitBle: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPitBle(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPitBle", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPitBle, PickupAmount::One, PickupHint::Keeps);
}
