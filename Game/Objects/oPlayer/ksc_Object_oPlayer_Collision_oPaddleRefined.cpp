// The player touching an oPaddleRefined: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oPaddleRefined(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oPaddleRefined", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_PaddleRefined, PickupAmount::One, PickupHint::Keeps);
}
