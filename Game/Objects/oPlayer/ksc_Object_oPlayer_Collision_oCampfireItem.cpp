// The player touching an oCampfireItem: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oCampfireItem(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oCampfireItem", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_CampfireItem, PickupAmount::One, PickupHint::Keeps);
}
