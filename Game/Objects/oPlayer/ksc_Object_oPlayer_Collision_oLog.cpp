// The player touching an oLog: E takes one unit into the backpack or the inventory.
#include "Game/Support/Pickup.h"

void ksc_Object_oPlayer_Collision_oLog(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oLog", self);
    frame.line(1);
    PickUpTouchedItem(self, other, Item_Log, PickupAmount::One, PickupHint::Keeps);
}
