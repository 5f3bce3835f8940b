// The player touching an oTwine: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oTwine(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oTwine", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Twine, PickupAmount::One, PickupHint::Keeps);
}
