// The player touching an oHandle: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oHandle(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oHandle", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Handle, PickupAmount::One, PickupHint::Keeps);
}
