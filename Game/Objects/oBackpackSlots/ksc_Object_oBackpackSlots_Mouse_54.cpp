// The global right press of oBackpackSlots: while the backpack is open, one unit between the slot
// under the mouse and the cursor on every column (none for a tool or paddle in the slot; drops
// into the worn backpacks' column stop at 12); a drop that empties the cursor returns the slot to
// lift mode.
#include "Game/Support/SlotClicks.h"

void ksc_Object_oBackpackSlots_Mouse_54(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackpackSlots_Mouse_54", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_backpackInventory);
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) ||
        !IsSet(Global(g_VAR_backpackOpen)) || NeverSplit(start.slotItem))
        return;
    frame.line(5);
    const double most = start.column == BACKPACK_STACK_SLOT ? 12 : STACK_LIMIT;
    MoveOneUnit(self, other, g_VAR_backpackInventory, start, {true, most});
}
