// The player touching an oTwig: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oTwig(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oTwig", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Twig, PickupAmount::One, PickupHint::Clears);
}
