// The player touching an oCanoeParts: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oCanoeParts(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oCanoeParts", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_CanoeParts, PickupAmount::One, PickupHint::Keeps);
}
