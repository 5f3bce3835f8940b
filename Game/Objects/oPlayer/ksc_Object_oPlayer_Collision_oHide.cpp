// The player touching an oHide: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oHide(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oHide", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Hide, PickupAmount::One, PickupHint::Clears);
}
