// The player touching an oPlank: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oPlank(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oPlank", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Plank, PickupAmount::One, PickupHint::Keeps);
}
