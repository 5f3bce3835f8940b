// The global left press of oBackpackSlots: while the backpack is open (and neither paused nor in
// the notebook) a usable column (below backpackEquippedNum) exchanges stacks with the cursor; the
// worn backpacks' column 12 takes a stack of at most 12 backpacks when empty, and merges an equal
// stack while the sum stays within 12.
#include "Game/Support/SlotClicks.h"

namespace
{
constexpr double kMostBackpacks = 12;

void WornBackpacksColumn(CInstance* self, CInstance* other, const SlotStart& s)
{
    if (s.slotItem == 0 && s.heldItem == static_cast<long long>(Item_Backpack))
    {
        if (Compare(s.heldCount, QXRValue(kMostBackpacks), false) <= 0)
            ExchangeWithCursor(self, other, g_VAR_backpackInventory, s);
        return;
    }
    if (Compare(s.slotItem, s.heldItem, false) != 0 ||
        Compare(s.slotCount + s.heldCount, QXRValue(kMostBackpacks), false) > 0)
        return;
    const QXRValue cursor(0.0);
    QXRValue held = GridCell(self, other, g_VAR_mouse_slot, cursor, 1);
    SetGridCell(self, other, g_VAR_backpackInventory, s.column, 1,
                GridCell(self, other, g_VAR_backpackInventory, s.column, 1) + held);
    EmptyGridColumn(self, other, g_VAR_mouse_slot, cursor);
}
} // namespace

void ksc_Object_oBackpackSlots_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackpackSlots_Mouse_53", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_backpackInventory);
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)) ||
        !IsSet(Global(g_VAR_backpackOpen)))
        return;
    frame.line(5);
    if (start.column == BACKPACK_STACK_SLOT)
    {
        WornBackpacksColumn(self, other, start);
        return;
    }
    if (!(Compare(start.column, Global(g_VAR_backpackEquippedNum), false) < 0)) return;
    frame.line(9);
    ExchangeWithCursor(self, other, g_VAR_backpackInventory, start);
}
