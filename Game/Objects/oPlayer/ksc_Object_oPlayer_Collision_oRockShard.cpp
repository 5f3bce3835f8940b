// The player touching an oRockShard: E takes one unit into the backpack or the inventory and ends
// the pickup hint.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oRockShard(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oRockShard", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_RockShard, PickupAmount::One, PickupHint::Clears);
}
