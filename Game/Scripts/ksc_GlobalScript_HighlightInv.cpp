// HighlightInv(): the selected hotbar slot drawn highlighted, on the slot instance in its draw-GUI
// event: the item's frame of sprite 98 on the hotbar row (matchX 40, matchY 258 from the slot's
// anchor, columns 24 apart) with its count badge; an empty slot shows frame 0 alone.
#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

QXRValue& ksc_Script_HighlightInv(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_HighlightInv", self, result, g_Script_HighlightInv.id);
    frame.line(2);
    const QXRValue column(Var(self, g_VAR_var_slot));
    const QXRValue item = GridCell(self, other, g_VAR_inventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_inventory, column, 1);
    SetVar(self, g_VAR_matchY, QXRValue(258.0));
    SetVar(self, g_VAR_matchX, QXRValue(40.0));
    frame.line(5);
    const double x = Real(Var(self, g_VAR_gox) + 24 * Real(column) + Var(self, g_VAR_matchX));
    const double y = Real(Var(self, g_VAR_goy) + Var(self, g_VAR_matchY));
    QXKSC_draw_sprite(self, sSlotItemsSelected, INT32_RValue(&item), float(x), float(y));
    if (item == 0) return result;
    frame.line(8);
    const double shift = count > 9 ? 26 : 22;
    DrawCountBadge(self, other, item, count, x - 18, y - 18, x - shift, y - 28);
    return result;
}

QXRValue& ksc_GlobalScript_HighlightInv(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_HighlightInv", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_HighlightInv, ksc_Script_HighlightInv);
    return result;
}
