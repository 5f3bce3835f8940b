// The create event of oBow: a tool lying in the world starts with no uses; whoever makes it (a drop
// from a slot, loading) sets `durability` to the uses left once this event has run. Then the
// placement check every world item runs.
#include "Game/Support/WorldItems.h"

void ksc_Object_oBow_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBow_Create_0", self);
    frame.line(1);
    SetVar(self, g_VAR_durability, QXRValue(0.0));
    frame.line(2);
    WorldItemSpawnCheck(self, other);
}
