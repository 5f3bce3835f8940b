// E on a campfire, with the player standing on it and neither the pause menu nor the notebook
// open: a Log in hand feeds the fire; else a meat on the fire comes off (cooked or raw, into the
// backpack, else the inventory, else dropped beside the fire); else a Meat in hand goes on. The
// log and the meat are taken from the selected column only while that column holds them: the hand
// is refreshed only when the interface draws, so two campfires under the player would otherwise
// take one unit twice.
#include "Game/Support/Items.h"
#include "Game/Support/Player.h"

namespace
{
// The meat on the fire goes to the player as `item`, or lies as `object` at the campfire.
void GiveMeat(CInstance* self, CInstance* other, int64_t item, int32_t object)
{
    if (StoreInBackpackOrInventory(self, other, item, QXRValue(1.0))) return;
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", object);
}
} // namespace

void ksc_Object_oCampfire_KeyPress_69(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCampfire_KeyPress_69", self);
    frame.line(1);
    if (!InPlay() || !MeetsHere(self, other, oPlayer)) return;
    frame.line(2);
    if (Holds(Item_Log))
    {
        if (!SelectedColumnHolds(self, other, Item_Log)) return;
        SetVar(self, g_VAR_logHave, Var(self, g_VAR_logHave) + 1);
        TakeOneFromSelectedColumn(self, other);
        return;
    }
    frame.line(3);
    if (Var(self, g_VAR_meatHave) == 1)
    {
        if (Var(self, g_VAR_meatCooked) == 1) GiveMeat(self, other, Item_MeatCooked, oMeatCooked);
        if (Var(self, g_VAR_meatCooked) == 0) GiveMeat(self, other, Item_Meat, oMeat);
        for (const VariableRef* zero : {&g_VAR_meatHave, &g_VAR_cookTime, &g_VAR_meatCooked})
            SetVar(self, *zero, QXRValue(0.0));
        return;
    }
    frame.line(4);
    if (!Holds(Item_Meat) || !(Var(self, g_VAR_meatHave) == 0) ||
        !SelectedColumnHolds(self, other, Item_Meat))
        return;
    SetVar(self, g_VAR_meatHave, QXRValue(1.0));
    SetBuiltinVar(self, g_VAR_sprite_index, QXRValue(72.0));
    TakeOneFromSelectedColumn(self, other);
}
