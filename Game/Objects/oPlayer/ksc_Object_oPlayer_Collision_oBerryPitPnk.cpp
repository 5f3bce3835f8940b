// The player touching an oBerryPitPnk: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBerryPitPnk(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryPitPnk", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_BerryPitPnk, PickupAmount::One, PickupHint::Keeps);
}
