// The player touching an oShaft: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oShaft(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oShaft", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Shaft, PickupAmount::One, PickupHint::Keeps);
}
