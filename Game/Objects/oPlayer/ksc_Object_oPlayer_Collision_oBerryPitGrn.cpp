// The player touching an oBerryPitGrn: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPitGrn(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPitGrn", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPitGrn, PickupAmount::One, PickupHint::Keeps);
}
