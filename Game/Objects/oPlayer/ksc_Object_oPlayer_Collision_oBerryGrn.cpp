// The player touching an oBerryGrn: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryGrn(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryGrn", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryGrn, PickupAmount::One, PickupHint::Clears);
}
