// The player touching an oHatchet: E takes the tool with the uses it carries into the backpack or
// the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oHatchet(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oHatchet", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Hatchet, PickupAmount::Uses, PickupHint::Keeps);
}
