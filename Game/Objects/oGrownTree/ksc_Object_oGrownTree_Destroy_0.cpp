// The destroy event of oGrownTree: the grown-tree shadow its mask overlaps (the nearest one) goes
// with it; a tree over no tree shadow removes none, however close one lies.
#include "Game/Support/Scenery.h"

void ksc_Object_oGrownTree_Destroy_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGrownTree_Destroy_0", self);
    frame.line(1);
    RemoveOverlappedShadow(self, other, oGrownTreeShadow);
}
