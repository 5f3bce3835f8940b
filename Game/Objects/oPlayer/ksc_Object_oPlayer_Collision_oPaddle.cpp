// The player touching an oPaddle: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oPaddle(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oPaddle", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Paddle, PickupAmount::One, PickupHint::Keeps);
}
