// InventoryIncreaseDecrease(slot, amount, mode): inventory column `slot`'s count plus the amount
// (mode 0) or set to it (any other mode); a count of 0 or below empties the column.
#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

// Writes the count row first and tests it afterwards, so both modes share one emptying rule; the
// item in row 0 is not checked beforehand.
QXRValue& ksc_Script_InventoryIncreaseDecrease(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                               QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_InventoryIncreaseDecrease", self, result,
                     g_Script_InventoryIncreaseDecrease.id);
    frame.line(2);
    const QXRValue slot = Argument(argc, args, 0), amount = Argument(argc, args, 1),
                   mode = Argument(argc, args, 2);
    // A negative amount takes items away in mode 0: a count of 5 with -2 becomes 3. In any other
    // mode the old count is ignored.
    if (mode == 0)
        SetGridCell(self, other, g_VAR_inventory, slot, 1,
                    GridCell(self, other, g_VAR_inventory, slot, 1) + amount);
    else
        SetGridCell(self, other, g_VAR_inventory, slot, 1, amount);
    frame.line(5);
    // Reads the stored count back: 5 plus -5 gives 0, and the column is emptied rather than
    // keeping an item with no count.
    if (GridCell(self, other, g_VAR_inventory, slot, 1) <= 0)
        EmptyGridColumn(self, other, g_VAR_inventory, slot);
    return result;
}

QXRValue& ksc_GlobalScript_InventoryIncreaseDecrease(CInstance* self, CInstance*, QXRValue& result, int,
                                                     QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_InventoryIncreaseDecrease", self, result);
    frame.line(2);
    // Only hands the function over under its variable; no inventory cell is touched here.
    DefineScript(self, g_VAR_InventoryIncreaseDecrease, ksc_Script_InventoryIncreaseDecrease);
    return result;
}
