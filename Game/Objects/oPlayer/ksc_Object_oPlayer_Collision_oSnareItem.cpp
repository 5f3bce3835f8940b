// The player touching an oSnareItem: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oSnareItem(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oSnareItem", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_SnareItem, PickupAmount::One, PickupHint::Clears);
}
