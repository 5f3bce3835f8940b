// The global right press of oInventorySlots: one unit between the slot under the mouse and the
// cursor (none for a tool or paddle in the slot), on every column; the slot stays in drop mode
// when the cursor empties.
#include "Game/Support/SlotClicks.h"

void ksc_Object_oInventorySlots_Mouse_54(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Mouse_54", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_inventory);
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) ||
        NeverSplit(start.slotItem))
        return;
    frame.line(5);
    MoveOneUnit(self, other, g_VAR_inventory, start, {false, STACK_LIMIT});
}
