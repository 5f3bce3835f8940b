// PlayerStateFree: the player's ordinary state. Turns the held keys into this step's velocity,
// moves through the tile collision, picks the standing, walking or sprinting sprite and animates
// it, starts an attack on K (a bow shot when an arrow can be taken from the inventory or the
// backpack, else a swing), and pushes the player back out of the obstacles it walked into.
#include <array>

#include "Game/Support/Player.h"

namespace
{
struct Obstacle
{
    int32_t kind;
    const ScriptRef* pushBack;
};
// Tried in this order, each from the position the ones before left.
const std::array<Obstacle, 6> kObstacles = {{
    {oGrownTree, &g_Script_PlayerCollisionTreeAfter},
    {oCanoe, &g_Script_PlayerCollisionCanoeAfter},
    {oHouse, &g_Script_PlayerCollisionHouseAfter},
    {oBodyWater, &g_Script_PlayerCollisionWaterAfter},
    {oTrunk, &g_Script_PlayerCollisionTrunkAfter},
    {oFence, &g_Script_PlayerCollisionFenceAfter},
}};

// Takes one arrow from the first column of `grid` (columns 0 to width - 1) that holds some:
// the last one empties the column. False when none holds an arrow.
bool TakeArrow(const VariableRef& grid, const QXRValue& width)
{
    for (QXRValue c(0.0); Compare(c, width) < 0; c += 1)
    {
        if (!(IsItem(Cell(grid, c, 0), Item_ArrowItem)) || !IsSet(Cell(grid, c, 1))) continue;
        SetCell(grid, c, 1, Cell(grid, c, 1) - 1);
        if (Cell(grid, c, 1) == 0) SetCell(grid, c, 0, ItemValue(Item_None));
        return true;
    }
    return false;
}
} // namespace

QXRValue& ksc_Script_PlayerStateFree(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerStateFree", self, result, g_Script_PlayerStateFree.id);
    frame.line(1);
    QXRValue inventoryWidth, backpackWidth;
    Builtin(self, other, inventoryWidth, g_FUNC_ds_grid_width, {&Global(g_VAR_inventory)});
    Builtin(self, other, backpackWidth, g_FUNC_ds_grid_width, {&Global(g_VAR_backpackInventory)});

    frame.line(2);
    if (!InPlay()) return result;

    frame.line(3);
    const float length = float(Real(Var(self, g_VAR_inputMagnitude) * Var(self, g_VAR_speedWalk)));
    const float direction = float(Real(Var(self, g_VAR_inputDirection)));
    SetVar(self, g_VAR_hSpeed, QXRValue(double(QXKSC_lengthdir_x(length, direction))));
    SetVar(self, g_VAR_vSpeed, QXRValue(double(QXKSC_lengthdir_y(length, direction))));

    frame.line(4);
    QXRValue ignored;
    Script(self, other, ignored, g_Script_PlayerCollision);

    frame.line(5);
    const QXRValue before = BuiltinVar(self, g_VAR_sprite_index);
    frame.line(6);
    if (Var(self, g_VAR_inputMagnitude) == 0)
        SetBuiltinVar(self, g_VAR_sprite_index, Var(self, g_VAR_spriteIdle));
    else if (Var(self, g_VAR_keyLeft) == 1 || Var(self, g_VAR_keyRight) == 1 || Var(self, g_VAR_keyUp) == 1 ||
             Var(self, g_VAR_keyDown) == 1)
    {
        const bool sprinting = Var(self, g_VAR_sprintTF) == 1;
        SetBuiltinVar(self, g_VAR_sprite_index, Var(self, sprinting ? g_VAR_spriteSprint : g_VAR_spriteWalk));
        SetBuiltinVar(self, g_VAR_direction, Var(self, g_VAR_inputDirection));
    }
    else
        SetBuiltinVar(self, g_VAR_sprite_index, Var(self, g_VAR_spriteIdle));

    frame.line(7);
    if (Compare(BuiltinVar(self, g_VAR_sprite_index), before, false) != 0)
        SetVar(self, g_VAR_localFrame, QXRValue(0.0));

    frame.line(8);
    Script(self, other, ignored, g_Script_PlayerAnimateSprite);

    // The attack starts with the next run of the state; this call still moves and pushes back.
    frame.line(9);
    if (IsSet(Var(self, g_VAR_keyAttack)))
    {
        SetVar(self, g_VAR_state, ScriptId(g_Script_PlayerStateAttack));
        if (IsItem(Global(g_VAR_playerHold), Item_Bow))
        {
            // Every backpack column, whatever backpackEquipped says.
            if (TakeArrow(g_VAR_inventory, inventoryWidth) ||
                TakeArrow(g_VAR_backpackInventory, backpackWidth))
                SetVar(self, g_VAR_stateHit, ScriptId(g_Script_PlayerShoot));
        }
        else
            SetVar(self, g_VAR_stateHit, ScriptId(g_Script_PlayerHit));
    }

    frame.line(10);
    for (const Obstacle& obstacle : kObstacles)
        if (MeetsHere(self, other, obstacle.kind)) Script(self, other, ignored, *obstacle.pushBack);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerStateFree(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerStateFree", self, result);
    DefineScript(self, g_VAR_PlayerStateFree, ksc_Script_PlayerStateFree);
    return result;
}
