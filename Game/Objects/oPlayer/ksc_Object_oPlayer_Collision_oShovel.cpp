// The player touching an oShovel: E takes the tool with the uses it carries into the backpack or
// the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oShovel(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oShovel", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Shovel, PickupAmount::Uses, PickupHint::Keeps);
}
