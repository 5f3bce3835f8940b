// The collision event of oArrow with oBird: the arrow kills the animal whatever its health (its
// deathReason set to 1, so its destroy event drops the loot) and is gone; it leaves no item.
#include "Game/Support/Wildlife.h"

void ksc_Object_oArrow_Collision_oBird(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oArrow_Collision_oBird", self);
    frame.line(1);
    KillOther(self, other);
}
