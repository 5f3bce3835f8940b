// The player touching an oAcorn: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oAcorn(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oAcorn", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Acorn, PickupAmount::One, PickupHint::Keeps);
}
