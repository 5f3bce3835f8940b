// The create event of oBerryPitBle: the placement check every world item runs (gone on water or a
// "Coll" tile, else lying at depth -y).
#include "Game/Support/WorldItems.h"

void ksc_Object_oBerryPitBle_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryPitBle_Create_0", self);
    frame.line(1);
    WorldItemSpawnCheck(self, other);
}
