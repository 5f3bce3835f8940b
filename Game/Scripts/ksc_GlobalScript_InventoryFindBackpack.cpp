// InventoryFindBackpack(item, amount): as InventoryFind over the usable backpack columns (below
// backpackEquippedNum, never the worn backpacks' column 12), and only while a backpack is worn.
#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_InventoryFindBackpack(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                           QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_InventoryFindBackpack", self, result, g_Script_InventoryFindBackpack.id);
    frame.line(2);
    const QXRValue item = Argument(argc, args, 0), amount = Argument(argc, args, 1);
    result = 0.0;
    if (Global(g_VAR_backpackEquipped) == 0) return result;
    frame.line(4);
    // Read once; the passes end before the worn backpacks' column whatever it holds.
    QXRValue usable(Global(g_VAR_backpackEquippedNum));
    const double columns = usable > BACKPACK_STACK_SLOT ? double(BACKPACK_STACK_SLOT) : Real(usable);
    if (StackInto(self, other, g_VAR_backpackInventory, columns, -1, item, amount)) result = 1.0;
    return result;
}

QXRValue& ksc_GlobalScript_InventoryFindBackpack(CInstance* self, CInstance*, QXRValue& result, int,
                                                 QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_InventoryFindBackpack", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_InventoryFindBackpack, ksc_Script_InventoryFindBackpack);
    return result;
}
