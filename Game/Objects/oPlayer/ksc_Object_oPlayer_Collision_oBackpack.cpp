// The player touching an oBackpack: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBackpack(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBackpack", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Backpack, PickupAmount::One, PickupHint::Clears);
}
