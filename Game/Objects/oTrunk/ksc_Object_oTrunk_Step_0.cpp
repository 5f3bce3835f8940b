// The step event of oTrunk. Next to the player (closer than 10), E in play opens and closes a
// repaired trunk, or gives a broken one the twigs (11) or the logs (4) of the selected hotbar
// column, one material a press; a repaired trunk closes once the player is away. The frame shows
// broken (1) or repaired (0). A repaired trunk whose days have run out breaks: closed, every
// repair flag cleared, and 7 days again for the next repair.
#include "Game/Support/Scenery.h"

namespace
{
constexpr double kReach = 10, kTwigsNeeded = 11, kLogsNeeded = 4, kRepairDays = 7;

// The selected column holds `item` with at least `needed` and the material is not given yet:
// `needed` taken (the column emptied when nothing is left), and the material given.
void Give(int64_t item, double needed, const VariableRef& given)
{
    const QXRValue column = Global(g_VAR_selectItem);
    if (!IsItem(Cell(g_VAR_inventory, column, 0), item)) return;
    if (Compare(Cell(g_VAR_inventory, column, 1), QXRValue(needed)) < 0 || !(Global(given) == 0)) return;
    SetCell(g_VAR_inventory, column, 1, Cell(g_VAR_inventory, column, 1) - needed);
    if (AtMost(Cell(g_VAR_inventory, column, 1), 0))
        SetCell(g_VAR_inventory, column, 0, ItemValue(Item_None));
    SetGlobal(given, QXRValue(1.0));
}
} // namespace

void ksc_Object_oTrunk_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oTrunk_Step_0", self);
    frame.line(1);
    const bool near = Below(DistanceTo(self, other, oPlayer), kReach);
    if (Global(g_VAR_trunkRepaired) == 1)
    {
        if (!near)
            SetGlobal(g_VAR_trunkOpen, QXRValue(0.0));
        else if (InPlay() && UseKeyPressed(self, other))
            SetGlobal(g_VAR_trunkOpen, QXRValue(IsSet(Global(g_VAR_trunkOpen)) ? 0.0 : 1.0));
    }
    else if (near && Global(g_VAR_trunkRepaired) == 0 && InPlay() && UseKeyPressed(self, other))
    {
        frame.line(2);
        Give(Item_Twig, kTwigsNeeded, g_VAR_twigRepair);
        Give(Item_Log, kLogsNeeded, g_VAR_logRepair);
        if (IsSet(Global(g_VAR_twigRepair)) && IsSet(Global(g_VAR_logRepair)))
            SetGlobal(g_VAR_trunkRepaired, QXRValue(1.0));
    }
    frame.line(3);
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(Global(g_VAR_trunkRepaired) == 0 ? 1.0 : 0.0));
    frame.line(4);
    if (Global(g_VAR_trunkRepaired) == 1 && AtMost(Global(g_VAR_trunkDayRepair), 0))
    {
        const QXRValue zero(0.0);
        SetGlobal(g_VAR_trunkRepaired, zero);
        SetGlobal(g_VAR_logRepair, zero);
        SetGlobal(g_VAR_twigRepair, zero);
        SetGlobal(g_VAR_trunkOpen, zero);
        SetGlobal(g_VAR_trunkDayRepair, QXRValue(kRepairDays));
    }
}
