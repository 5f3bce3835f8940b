// The draw-GUI event of oBackpackSlots: while the backpack panel is shown, a usable column (below
// backpackEquippedNum) draws its stack in the panel's first row (columns 0-5) or second row
// (6-11), and the worn backpacks' column 12 draws, whatever is worn, on its backdrop.
#include "Game/Support/SlotDrawing.h"

void ksc_Object_oBackpackSlots_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBackpackSlots_Draw_64", self);
    frame.line(2);
    const QXRValue column(Var(self, g_VAR_var_slot));
    const QXRValue item = GridCell(self, other, g_VAR_backpackInventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_backpackInventory, column, 1);
    SetVar(self, g_VAR_matchX, QXRValue(21.0));
    SetVar(self, g_VAR_matchY, QXRValue(50.0));
    SetVar(self, g_VAR_matchXTwo, QXRValue(-123.0));
    SetVar(self, g_VAR_matchYTwo, QXRValue(73.0));
    SetVar(self, g_VAR_matchXThree, QXRValue(162.0));
    SetVar(self, g_VAR_matchYThree, QXRValue(260.0));
    frame.line(10);
    if (!PanelSlotsShown(g_VAR_backpackOpen)) return;
    frame.line(11);
    const bool usable = Compare(column, Global(g_VAR_backpackEquippedNum), false) < 0;
    const auto anchors = [&](const VariableRef& ax, const VariableRef& ay)
    {
        const double x = Real(Var(self, ax)), y = Real(Var(self, ay));
        return SlotAnchors{x, y, x, y};
    };
    if (column <= 5 && usable)
        DrawSlotStack(self, other, item, count, column, anchors(g_VAR_matchX, g_VAR_matchY), false);
    else if (column >= 6 && column < BACKPACK_STACK_SLOT && usable)
        DrawSlotStack(self, other, item, count, column, anchors(g_VAR_matchXTwo, g_VAR_matchYTwo), false);
    else if (column == BACKPACK_STACK_SLOT)
        DrawSlotStack(self, other, item, count, column, anchors(g_VAR_matchXThree, g_VAR_matchYThree), true);
}
