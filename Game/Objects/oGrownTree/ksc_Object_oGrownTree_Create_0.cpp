// The create event of oGrownTree: the plants' placement check, shadow, look and first values
// (PlantSpawnCheck); a grown tree on a blocked spot makes its replacement and destroys itself.
#include "Game/Support/Scenery.h"

void ksc_Object_oGrownTree_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGrownTree_Create_0", self);
    frame.line(1);
    PlantSpawnCheck(self, other, oGrownTree);
}
