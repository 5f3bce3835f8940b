// The step event of oBackpackSlots: the slot follows the view; the worn backpacks' column (12)
// wears what it holds: while it holds backpacks (item 16) a backpack is worn and its count is the
// number of usable columns; while it holds none, no backpack is worn and no column is usable (the
// stored items stay in the grid and show again once backpacks are worn).
#include "Game/Support/Inventory.h"

void ksc_Object_oBackpackSlots_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackpackSlots_Step_0", self);
    frame.line(2);
    SlotFollowView(self, other);
    frame.line(3);
    const QXRValue column(Var(self, g_VAR_var_slot));
    const QXRValue item = GridCell(self, other, g_VAR_backpackInventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_backpackInventory, column, 1);
    if (!(column == BACKPACK_STACK_SLOT)) return;
    frame.line(6);
    if (item == static_cast<long long>(Item_Backpack))
    {
        SetGlobal(g_VAR_backpackEquipped, QXRValue(1.0));
        SetGlobal(g_VAR_backpackEquippedNum, count);
        return;
    }
    SetGlobal(g_VAR_backpackEquipped, QXRValue(0.0));
    SetGlobal(g_VAR_backpackEquippedNum, QXRValue(0.0));
}
