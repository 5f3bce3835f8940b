// The crafting routine every recipe body runs.
#include "Game/Support/Crafting.h"

#include <cmath>

#include "Game/Support/Inventory.h"
#include "Game/Support/Scripts.h"

namespace
{
constexpr int32_t kUsableBackpackColumns = 12; // the backpack recipe acts only below this
constexpr double kCanoeUses = 25;
constexpr double kCanoeBelowPlayer = 3;
constexpr const char* kDropLayer = "InstancesDeactivate";

// The four values a step's test reads, taken once before the chain.
struct Stacks
{
    QXRValue slotItem, slotCount, heldItem, heldCount;
};

// One arrangement of a step: `inSlot` in the slot with at least `slotNeed`, `held` on the cursor
// with at least `heldNeed`; tested left to right.
bool Holds(const Stacks& s, int64_t inSlot, int32_t slotNeed, int64_t held, int32_t heldNeed)
{
    return s.slotItem == static_cast<long long>(inSlot) && s.slotCount >= slotNeed &&
           s.heldItem == static_cast<long long>(held) && s.heldCount >= heldNeed;
}

void ClearTutorialFlag(const VariableRef& flag)
{
    if (Global(flag) == 1) SetGlobal(flag, QXRValue(0.0));
}

bool PlayerExists(CInstance* self, CInstance* other)
{
    return QXKSC_instance_exists(self, other, oPlayer);
}

// The slot's surplus of `item` over `keep`, from amountInt, offered whole to the inventory, then
// to the worn backpack, else dropped as one world item per unit at the player (read anew for
// each). False, with nothing placed, when it has to drop and there is no player.
bool GiveBack(CInstance* self, CInstance* other, int64_t input, int32_t keep)
{
    const QXRValue item = ItemValue(input);
    QXRValue placed;
    {
        QXRValue amount, surplus;
        Builtin(self, other, amount, g_FUNC_real, {&Var(self, g_VAR_amountInt)});
        surplus = amount - keep;
        Script(self, other, placed, g_Script_InventoryFind, {const_cast<QXRValue*>(&item), &surplus});
    }
    if (placed == 0)
    {
        QXRValue amount, surplus;
        Builtin(self, other, amount, g_FUNC_real, {&Var(self, g_VAR_amountInt)});
        surplus = amount - keep;
        Script(self, other, placed, g_Script_InventoryFindBackpack, {const_cast<QXRValue*>(&item), &surplus});
    }
    if (!(placed == 0)) return true;
    if (!PlayerExists(self, other)) return false;
    for (QXRValue left = Var(self, g_VAR_amountInt) - keep; left > 0; --left)
        DropOneAtPlayer(self, other, input, DropPlace::OnPlayer);
    return true;
}

// Lowers the cursor's count by `take` and empties its item at 0; a tool (take 0) stays untouched.
void LowerCursor(CInstance* self, CInstance* other, int32_t take)
{
    if (take == 0) return;
    SetGridCell(self, other, g_VAR_mouse_slot, 0, 1, GridCell(self, other, g_VAR_mouse_slot, 0, 1) - take);
    if (GridCell(self, other, g_VAR_mouse_slot, 0, 1) == 0)
        SetGridCell(self, other, g_VAR_mouse_slot, 0, 0, ItemValue(0));
}

void MakeCanoe(CInstance* self, CInstance* other)
{
    const double x = Real(ObjectVar(oPlayer, g_VAR_x));
    const double y = Real(ObjectVar(oPlayer, g_VAR_y) + kCanoeBelowPlayer);
    const QXRValue canoe = CreateOnLayer(self, other, x, y, kDropLayer, oCanoe);
    QXRValue uses(kCanoeUses);
    QXKSC_Variable_SetValue(INT32_RValue(&canoe), g_VAR_durability.id, ARRAY_INDEX_NONE, &uses);
}

// The step that fired: extra action, slot surplus, cursor, product, craftingProcess.
void Act(CInstance* self, CInstance* other, const Recipe& recipe, const RecipeStep& step, double column)
{
    if (recipe.extra == RecipeExtra::HandleTutorial) ClearTutorialFlag(g_VAR_tutorialHandleCraft);
    if (recipe.extra == RecipeExtra::ShardTutorial) ClearTutorialFlag(g_VAR_tutorialShardCraft);
    // The canoe is placed at the player: without one the recipe changes nothing.
    if (recipe.extra == RecipeExtra::Canoe && !PlayerExists(self, other)) return;

    const QXRValue item = GridCell(self, other, g_VAR_inventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_inventory, column, 1);
    bool placed = true;
    if (item == static_cast<long long>(recipe.a) && count > step.takeA)
        placed = GiveBack(self, other, recipe.a, step.takeA);
    else if (item == static_cast<long long>(recipe.b) && count > step.takeB)
        placed = GiveBack(self, other, recipe.b, step.takeB);
    if (!placed) return;

    const QXRValue held = GridCell(self, other, g_VAR_mouse_slot, 0, 0);
    if (held == static_cast<long long>(recipe.a))
        LowerCursor(self, other, step.takeA);
    else if (held == static_cast<long long>(recipe.b))
        LowerCursor(self, other, step.takeB);

    if (recipe.extra == RecipeExtra::Canoe)
    {
        MakeCanoe(self, other);
        EmptyGridColumn(self, other, g_VAR_inventory, QXRValue(column));
    }
    else
    {
        SetGridCell(self, other, g_VAR_inventory, column, 0, ItemValue(recipe.product));
        SetGridCell(self, other, g_VAR_inventory, column, 1, QXRValue(step.product));
    }
    SetVar(self, g_VAR_craftingProcess, QXRValue(1.0));
}
} // namespace

void Craft(CInstance* self, CInstance* other, const Recipe& recipe)
{
    if (!MouseOnSelf(self, other)) return;

    const QXRValue slot(Var(self, g_VAR_var_slot));
    const double column = std::trunc(Real(slot));
    const Stacks stacks{
        GridCell(self, other, g_VAR_inventory, column, 0), GridCell(self, other, g_VAR_inventory, column, 1),
        GridCell(self, other, g_VAR_mouse_slot, 0, 0), GridCell(self, other, g_VAR_mouse_slot, 0, 1)};
    SetVar(self, g_VAR_amountInt, GridCell(self, other, g_VAR_inventory, column, 1));
    if (recipe.extra == RecipeExtra::BackpackGate &&
        !(Global(g_VAR_backpackEquippedNum) < kUsableBackpackColumns))
        return;
    if (!(slot == CRAFTING_SLOT)) return;

    const bool oneInput = recipe.a == recipe.b;
    for (size_t i = 0; i < recipe.stepCount; ++i)
    {
        const RecipeStep& step = recipe.steps[i];
        if (Holds(stacks, recipe.a, step.needA, recipe.b, step.needB) ||
            (!oneInput && Holds(stacks, recipe.b, step.needB, recipe.a, step.needA)))
        {
            Act(self, other, recipe, step, column);
            return;
        }
    }
}
