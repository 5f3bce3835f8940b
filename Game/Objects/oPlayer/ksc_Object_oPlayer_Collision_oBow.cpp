// The player touching an oBow: E takes the tool with the uses it carries into the backpack or the
// inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oBow(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBow", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Bow, PickupAmount::Uses, PickupHint::Keeps);
}
