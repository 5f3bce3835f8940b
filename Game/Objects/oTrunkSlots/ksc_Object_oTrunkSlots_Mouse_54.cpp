// The global right press of oTrunkSlots: while the trunk is open, one unit between the slot under
// the mouse and the cursor (none for a tool or paddle in the slot); a drop that empties the
// cursor returns the slot to lift mode.
#include "Game/Support/SlotClicks.h"

void ksc_Object_oTrunkSlots_Mouse_54(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunkSlots_Mouse_54", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_trunkInventory);
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) ||
        !IsSet(Global(g_VAR_trunkOpen)) || NeverSplit(start.slotItem))
        return;
    frame.line(5);
    MoveOneUnit(self, other, g_VAR_trunkInventory, start, {true, STACK_LIMIT});
}
