// The player touching an oSmallRock: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oSmallRock(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oSmallRock", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_SmallRock, PickupAmount::One, PickupHint::Clears);
}
