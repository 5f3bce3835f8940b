// The global left press of oTrunkSlots: while the trunk is open (and neither paused nor in the
// notebook) the slot under the mouse exchanges stacks with the cursor.
#include "Game/Support/SlotClicks.h"

void ksc_Object_oTrunkSlots_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunkSlots_Mouse_53", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_trunkInventory);
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) ||
        !IsSet(Global(g_VAR_trunkOpen)))
        return;
    frame.line(5);
    ExchangeWithCursor(self, other, g_VAR_trunkInventory, start);
}
