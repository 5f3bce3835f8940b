// The player touching an oMeat: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oMeat(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oMeat", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Meat, PickupAmount::One, PickupHint::Clears);
}
