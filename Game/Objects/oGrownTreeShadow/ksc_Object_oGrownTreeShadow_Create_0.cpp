// The create event of oGrownTreeShadow: a tree shadow on water, desert or a "Coll" tile, or whose
// mask meets a structure, a snare, the player, the house, its floor or a pond, destroys itself.
#include "Game/Support/Scenery.h"

void ksc_Object_oGrownTreeShadow_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGrownTreeShadow_Create_0", self);
    frame.line(1);
    ShadowSpotTest(self, other, kTreeShadowObstacles);
}
