// PlayerShoot: one bow shot (sprite 21, mask 7). At the middle of the strip an arrow flies from
// 24 pixels above the player; when the strip ends the player is free again and the bow loses one
// use. The arrow item was taken when K was pressed.
#include "Game/Support/Player.h"

namespace
{
// The inventory column the shot's use comes from: the selected one while it holds the bow, else
// the first that does; -1 when none does (the bow left the inventory mid-shot), so a switch of
// column during the shot never spends another item.
int32_t BowColumn(CInstance* self, CInstance* other)
{
    if (SelectedColumnHolds(self, other, Item_Bow)) return INT32_RValue(&Global(g_VAR_selectItem));
    QXRValue width;
    Builtin(self, other, width, g_FUNC_ds_grid_width, {&Global(g_VAR_inventory)});
    for (QXRValue c(0.0); Compare(c, width) < 0; c += 1)
        if (IsItem(Cell(g_VAR_inventory, c, 0), Item_Bow)) return INT32_RValue(&c);
    return -1;
}
} // namespace

QXRValue& ksc_Script_PlayerShoot(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerShoot", self, result, g_Script_PlayerShoot.id);
    frame.line(1);
    SetVar(self, g_VAR_shootArrow, Number(0));
    frame.line(2);
    if (!InPlay()) return result;

    frame.line(3);
    if (!(BuiltinVar(self, g_VAR_sprite_index) == 21))
    {
        SetBuiltinVar(self, g_VAR_sprite_index, Number(21));
        SetVar(self, g_VAR_localFrame, Number(0));
        SetBuiltinVar(self, g_VAR_image_index, Number(0));
        SetBuiltinVar(self, g_VAR_mask_index, Number(7));
    }

    frame.line(4);
    QXRValue ignored;
    Script(self, other, ignored, g_Script_PlayerAnimateSprite);

    frame.line(5);
    if (Var(self, g_VAR_shootArrow) == 1)
    {
        CreateOnLayer(self, other, Real(ObjectVar(oPlayer, g_VAR_x)), Real(ObjectVar(oPlayer, g_VAR_y) - 24),
                      "InstancesDeactivate", oArrow);
        SetVar(self, g_VAR_shootArrow, Number(0));
    }

    frame.line(6);
    if (IsSet(Var(self, g_VAR_animationEnd)))
    {
        SetVar(self, g_VAR_state, ScriptId(g_Script_PlayerStateFree));
        SetVar(self, g_VAR_animationEnd, Number(0));
        SetBuiltinVar(self, g_VAR_mask_index, Number(1));
        SetVar(self, g_VAR_stateHit, ScriptId(g_Script_PlayerHit));
        const int32_t column = BowColumn(self, other);
        if (column >= 0)
        {
            QXRValue slot{double(column)}, use(-1.0), add(0.0);
            Script(self, other, ignored, g_Script_InventoryIncreaseDecrease, {&slot, &use, &add});
        }
    }
    return result;
}

QXRValue& ksc_GlobalScript_PlayerShoot(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerShoot", self, result);
    DefineScript(self, g_VAR_PlayerShoot, ksc_Script_PlayerShoot);
    return result;
}
