// The draw-GUI event of oTrunkSlots: while the trunk panel is shown, the column draws its stack
// in the panel's first row (columns 0-7) or second row (8-15); the second row's badge has an
// anchor of its own.
#include "Game/Support/SlotDrawing.h"

void ksc_Object_oTrunkSlots_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunkSlots_Draw_64", self);
    frame.line(2);
    const QXRValue column(Var(self, g_VAR_var_slot));
    const QXRValue item = GridCell(self, other, g_VAR_trunkInventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_trunkInventory, column, 1);
    SetVar(self, g_VAR_matchX, QXRValue(290.0));
    SetVar(self, g_VAR_matchY, QXRValue(50.0));
    SetVar(self, g_VAR_matchXTwo, QXRValue(99.0));
    SetVar(self, g_VAR_matchYTwo, QXRValue(73.0));
    frame.line(8);
    if (!PanelSlotsShown(g_VAR_trunkOpen)) return;
    frame.line(9);
    const double x = Real(Var(self, g_VAR_matchX)), y = Real(Var(self, g_VAR_matchY));
    if (column <= 7)
    {
        DrawSlotStack(self, other, item, count, column, {x, y, x, y}, false);
        return;
    }
    frame.line(14);
    DrawSlotStack(self, other, item, count, column,
                  {Real(Var(self, g_VAR_matchXTwo)), Real(Var(self, g_VAR_matchYTwo)), x - 190, y + 25},
                  false);
}
