// The destroy event of oBerryBush: the bush shadow its mask overlaps (the nearest one) goes with it. A
// bush over no bush shadow removes none: a shadow elsewhere belongs to a live bush.
#include "Game/Support/Scenery.h"

void ksc_Object_oBerryBush_Destroy_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryBush_Destroy_0", self);
    frame.line(1);
    RemoveOverlappedShadow(self, other, oShadowBush);
}
