#pragma once
// The slot clicks every slot kind shares: a left press swaps the slot's stack with the cursor's or
// merges them up to STACK_LIMIT, a right press moves one unit between them in the direction the
// slot's oneDown holds (0 lift, 1 drop). Every rule tests the four start values read before
// anything changed; counts changed relative to their present value are read again. Main thread,
// inside a slot's global mouse-press event.
#include "Game/Support/Inventory.h"

// The slot's and the cursor's cells as the press found them.
struct SlotStart
{
    QXRValue column, slotItem, slotCount, heldItem, heldCount;
};
SlotStart ReadSlotStart(CInstance* self, CInstance* other, const VariableRef& grid);

// Items the clicks never merge or split: the tools and the paddles.
bool NeverSplit(const QXRValue& item);

// Swap of the start values crosswise when either side is empty or the items differ; else, for an
// item that can be split, the cursor's stack merged into the slot's up to STACK_LIMIT (whole when
// it fits, the cursor keeping the rest otherwise).
void ExchangeWithCursor(CInstance* self, CInstance* other, const VariableRef& grid, const SlotStart& start);

// How a right press's drop ends: inventory slots stay in drop mode when the cursor empties,
// backpack and trunk slots go back to lift mode. `most` is the count a drop fills the slot to.
struct RightPressRules
{
    bool liftWhenCursorEmpties;
    double most;
};
// The right press's move and tidy steps (its guards are the caller's).
void MoveOneUnit(CInstance* self, CInstance* other, const VariableRef& grid, const SlotStart& start,
                 const RightPressRules& rules);
