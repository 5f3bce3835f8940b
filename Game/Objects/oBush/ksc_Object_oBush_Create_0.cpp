// The create event of oBush: the plants' placement check, shadow, look and first values
// (PlantSpawnCheck); a bush on a blocked spot makes its replacement and destroys itself.
#include "Game/Support/Scenery.h"

void ksc_Object_oBush_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBush_Create_0", self);
    frame.line(1);
    PlantSpawnCheck(self, other, oBush);
}
