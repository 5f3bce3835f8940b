// The player touching an oShavedTwig: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oShavedTwig(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oShavedTwig", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_ShavedTwig, PickupAmount::One, PickupHint::Clears);
}
