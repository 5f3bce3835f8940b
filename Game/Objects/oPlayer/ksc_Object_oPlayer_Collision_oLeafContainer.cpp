// The player touching an oLeafContainer: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oLeafContainer(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oLeafContainer", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_LeafContainer, PickupAmount::One, PickupHint::Keeps);
}
