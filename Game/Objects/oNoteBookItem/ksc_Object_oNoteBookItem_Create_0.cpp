// The create event of oNoteBookItem, the notebook left in the world: the world items' placement
// check (gone on water or on a "Coll" tile) and the depth -y.
#include "Game/Support/WorldItems.h"

void ksc_Object_oNoteBookItem_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNoteBookItem_Create_0", self);
    frame.line(1);
    WorldItemSpawnCheck(self, other);
}
