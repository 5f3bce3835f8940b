// InventoryFind(item, amount): the whole amount onto the first inventory stack of the item that
// stays within 16 with it, else into the first empty column; never the crafting column, and a
// hatchet, bow or shovel (counted in uses) never onto a stack. Real 1 when placed, 0 when nothing
// changed.
#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_InventoryFind(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                   QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_InventoryFind", self, result, g_Script_InventoryFind.id);
    frame.line(2);
    const double width = GridWidth(self, other, g_VAR_inventory);
    result = StackInto(self, other, g_VAR_inventory, width, CRAFTING_SLOT, Argument(argc, args, 0),
                       Argument(argc, args, 1))
                 ? 1.0
                 : 0.0;
    return result;
}

QXRValue& ksc_GlobalScript_InventoryFind(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_InventoryFind", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_InventoryFind, ksc_Script_InventoryFind);
    return result;
}
