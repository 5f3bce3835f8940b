// The player touching an oFeather: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oFeather(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oFeather", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Feather, PickupAmount::One, PickupHint::Clears);
}
