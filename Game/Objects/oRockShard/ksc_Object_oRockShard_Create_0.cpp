// The create event of oRockShard: the placement check every world item runs, nothing more.
#include "Game/Support/WorldItems.h"

void ksc_Object_oRockShard_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oRockShard_Create_0", self);
    frame.line(1);
    WorldItemSpawnCheck(self, other);
}
