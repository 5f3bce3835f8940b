// The create event of oShadowBush: a bush shadow on water, desert or a "Coll" tile, or whose mask
// meets a structure, the player, the house, its floor or a pond, destroys itself (a snare does not
// remove it).
#include "Game/Support/Scenery.h"

void ksc_Object_oShadowBush_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oShadowBush_Create_0", self);
    frame.line(1);
    ShadowSpotTest(self, other, kBushShadowObstacles);
}
