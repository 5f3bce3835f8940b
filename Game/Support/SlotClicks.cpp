// The slot clicks the three slot kinds share.
#include "Game/Support/SlotClicks.h"

namespace
{
// The cursor's stack is column 0 of the mouse_slot grid: row 0 holds the item, row 1 its count,
// the same layout as a slot's column.
const QXRValue kCursorColumn(0.0);

QXRValue Held(CInstance* self, CInstance* other, double row)
{
    return GridCell(self, other, g_VAR_mouse_slot, kCursorColumn, row);
}
void SetHeld(CInstance* self, CInstance* other, double row, const QXRValue& value)
{
    SetGridCell(self, other, g_VAR_mouse_slot, kCursorColumn, row, value);
}

bool Same(const QXRValue& a, const QXRValue& b)
{
    return Compare(a, b, false) == 0;
}
} // namespace

// Snapshot of slot and cursor. The click functions branch on these copies, so an early write to a
// grid cannot change which later branch is taken.
SlotStart ReadSlotStart(CInstance* self, CInstance* other, const VariableRef& grid)
{
    SlotStart start;
    start.column = Var(self, g_VAR_var_slot);
    start.slotItem = GridCell(self, other, grid, start.column, 0);
    start.slotCount = GridCell(self, other, grid, start.column, 1);
    start.heldItem = Held(self, other, 0);
    start.heldCount = Held(self, other, 1);
    return start;
}

bool NeverSplit(const QXRValue& item)
{
    for (const int64_t tool : {Item_Hatchet, Item_Bow, Item_Paddle, Item_PaddleRefined, Item_Shovel})
        if (item == static_cast<long long>(tool)) return true;
    return false;
}

// Merge example: with the slot 3 short of STACK_LIMIT and 5 on the cursor, moved is 3, the slot
// ends full and the cursor keeps 2.
void ExchangeWithCursor(CInstance* self, CInstance* other, const VariableRef& grid, const SlotStart& s)
{
    if (s.slotItem == 0 || s.heldItem == 0 || !Same(s.slotItem, s.heldItem))
    {
        SetGridCell(self, other, grid, s.column, 0, s.heldItem);
        SetGridCell(self, other, grid, s.column, 1, s.heldCount);
        SetHeld(self, other, 0, s.slotItem);
        SetHeld(self, other, 1, s.slotCount);
        return;
    }
    // The same tool on both sides reaches this point, and the press then changes nothing: neither
    // a swap nor a merge.
    if (NeverSplit(s.slotItem)) return;
    if (Compare(s.slotCount + s.heldCount, QXRValue(STACK_LIMIT), false) <= 0)
    {
        SetGridCell(self, other, grid, s.column, 1,
                    GridCell(self, other, grid, s.column, 1) + Held(self, other, 1));
        SetHeld(self, other, 0, ItemValue(Item_None));
        SetHeld(self, other, 1, QXRValue(0.0));
        return;
    }
    // Reached only when the sum exceeds the limit, so rest is above 0 and the cursor keeps its
    // item id.
    const QXRValue moved = QXRValue(STACK_LIMIT) - s.slotCount;
    const QXRValue rest = s.heldCount - moved;
    SetGridCell(self, other, grid, s.column, 1, GridCell(self, other, grid, s.column, 1) + moved);
    SetHeld(self, other, 1, rest);
}

void MoveOneUnit(CInstance* self, CInstance* other, const VariableRef& grid, const SlotStart& s,
                 const RightPressRules& rules)
{
    const QXRValue one(1.0);
    if (s.heldItem == 0 || (Same(s.heldItem, s.slotItem) && s.heldCount < 16))
    {
        // An empty cursor has nothing to drop, so the press is turned into a lift before the
        // direction is tested.
        if (Held(self, other, 1) == 0) SetVar(self, g_VAR_oneDown, QXRValue(0.0));
        if (Var(self, g_VAR_oneDown) == 0)
        {
            // Lift: the item id is written along with the count because the cursor may have been
            // empty until now.
            SetGridCell(self, other, grid, s.column, 1, GridCell(self, other, grid, s.column, 1) - one);
            SetHeld(self, other, 0, s.slotItem);
            SetHeld(self, other, 1, Held(self, other, 1) + one);
        }
        // A drop fills the slot no further than `most`.
        else if (Var(self, g_VAR_oneDown) == 1 &&
                 Compare(GridCell(self, other, grid, s.column, 1), QXRValue(rules.most), false) < 0)
        {
            SetGridCell(self, other, grid, s.column, 1, GridCell(self, other, grid, s.column, 1) + one);
            SetHeld(self, other, 0, s.slotItem);
            SetHeld(self, other, 1, Held(self, other, 1) - one);
            if (rules.liftWhenCursorEmpties && Held(self, other, 1) == 0)
                SetVar(self, g_VAR_oneDown, QXRValue(0.0));
        }
    }
    // Taking the last unit leaves an id with count 0; clearing the id makes the slot read as empty
    // to the next press.
    if (GridCell(self, other, grid, s.column, 1) == 0)
        SetGridCell(self, other, grid, s.column, 0, ItemValue(Item_None));
    // One unit of the cursor's stack into the empty slot; a tool's count is its uses, not units,
    // so a tool is never split this way.
    if (s.slotItem == 0 && Var(self, g_VAR_oneDown) == 0 && !CountedInUses(s.heldItem))
    {
        // The test uses the item found at the start, so a slot whose last unit was just lifted
        // above is not refilled here in the same press.
        SetGridCell(self, other, grid, s.column, 0, s.heldItem);
        SetGridCell(self, other, grid, s.column, 1, GridCell(self, other, grid, s.column, 1) + one);
        SetHeld(self, other, 1, Held(self, other, 1) - one);
        // Switches to drop mode, so the next right press adds another unit to this slot instead of
        // lifting this one back.
        SetVar(self, g_VAR_oneDown, QXRValue(1.0));
    }
    // Runs last because both the drop and the placement above can use up the cursor's stack.
    if (Held(self, other, 1) == 0) SetHeld(self, other, 0, ItemValue(Item_None));
}
