// The player touching an oBerryPnk: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPnk(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPnk", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPnk, PickupAmount::One, PickupHint::Clears);
}
