// The player touching an oFibre: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oFibre(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oFibre", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Fibre, PickupAmount::One, PickupHint::Clears);
}
