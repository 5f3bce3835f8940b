// The player touching an oSap: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oSap(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oSap", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Sap, PickupAmount::One, PickupHint::Clears);
}
