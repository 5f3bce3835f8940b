// The player touching an oMeatCooked: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oMeatCooked(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oMeatCooked", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_MeatCooked, PickupAmount::One, PickupHint::Keeps);
}
