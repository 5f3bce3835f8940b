// The player touching an oLeaf: E takes one unit into the backpack or the inventory and ends the
// pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oLeaf(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oLeaf", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Leaf, PickupAmount::One, PickupHint::Clears);
}
