// The draw-GUI event of oInventorySlots, once per column each frame: the selected column sets the
// item in the hand; the crafting column, once the crafting panel is closed, gives its stack back
// (inventory, else worn backpack, else on the ground at the player), also while paused, loading or
// dead; then, unless loading or dead, the column is drawn (the selected one through HighlightInv,
// the crafting column on its backdrop while the panel is open and neither pause nor notebook is)
// and the selected column carries out a Q drop: its stack scattered by the player, one world item
// per unit, or a tool as one item carrying its uses; either clears the request.
#include "Game/Support/Inventory.h"

namespace
{
constexpr double kHotbarX = 40, kHotbarY = 258, kCraftingX = -177, kCraftingY = 258;
constexpr double kHotbarPitch = 24, kCraftingPitch = 64;

// The column's stack as one world item per unit at the player, or a tool as one item whose
// durability is the column's count read after it was made.
void DropStack(CInstance* self, CInstance* other, const QXRValue& column, const QXRValue& item,
               const QXRValue& count, DropPlace place)
{
    const int64_t kind = static_cast<int64_t>(Real(item));
    if (CountedInUses(item))
    {
        const QXRValue made = DropOneAtPlayer(self, other, kind, place);
        QXRValue uses = GridCell(self, other, g_VAR_inventory, column, 1);
        QXKSC_Variable_SetValue(INT32_RValue(&made), g_VAR_durability.id, ARRAY_INDEX_NONE, &uses);
        return;
    }
    for (QXRValue left = count; left > 0; --left)
        DropOneAtPlayer(self, other, kind, place);
}

// The crafting column's stack back into the inventory, else the worn backpack, else at the
// player; the column empties in every case.
void ReturnCraftingStack(CInstance* self, CInstance* other, const QXRValue& column, const QXRValue& count)
{
    QXRValue item = GridCell(self, other, g_VAR_inventory, column, 0), amount(count), placed;
    Script(self, other, placed, g_Script_InventoryFind, {&item, &amount});
    if (placed == 0) Script(self, other, placed, g_Script_InventoryFindBackpack, {&item, &amount});
    if (placed == 0) DropStack(self, other, column, item, count, DropPlace::OnPlayer);
    EmptyGridColumn(self, other, g_VAR_inventory, column);
}

void DrawBadge(CInstance* self, CInstance* other, const QXRValue& item, const QXRValue& count, double ax,
               double ay)
{
    DrawCountBadge(self, other, item, count, ax - 18, ay - 18, ax - (count > 9 ? 26 : 22), ay - 28);
}

bool PanelShown()
{
    return IsSet(Global(g_VAR_craftingOpen)) && !IsSet(Global(g_VAR_gamePaused)) &&
           !IsSet(Global(g_VAR_notesOpen));
}
} // namespace

void ksc_Object_oInventorySlots_Draw_64(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Draw_64", self);
    frame.line(2);
    const QXRValue column(Var(self, g_VAR_var_slot));
    const QXRValue item = GridCell(self, other, g_VAR_inventory, column, 0);
    const QXRValue count = GridCell(self, other, g_VAR_inventory, column, 1);
    SetVar(self, g_VAR_matchY, QXRValue(kHotbarY));
    SetVar(self, g_VAR_matchX, QXRValue(kHotbarX));
    SetVar(self, g_VAR_matchYTwo, QXRValue(kCraftingY));
    SetVar(self, g_VAR_matchXTwo, QXRValue(kCraftingX));
    frame.line(7);
    const bool selected = Compare(column, Global(g_VAR_selectItem), false) == 0;
    if (selected) SetGlobal(g_VAR_playerHold, item);
    frame.line(9);
    const bool crafting = column == CRAFTING_SLOT;
    if (!IsSet(Global(g_VAR_craftingOpen)) && crafting &&
        !(GridCell(self, other, g_VAR_inventory, column, 0) == 0))
        ReturnCraftingStack(self, other, column, count);
    frame.line(12);
    if (IsSet(Global(g_VAR_loadingProcess)) || IsSet(Global(g_VAR_playerDie))) return;

    frame.line(14);
    const double x = Real(Var(self, g_VAR_gox)), y = Real(Var(self, g_VAR_goy)), slot = Real(column);
    const double hotbarX = x + kHotbarPitch * slot + Real(Var(self, g_VAR_matchX));
    const double hotbarY = y + Real(Var(self, g_VAR_matchY));
    const double craftingX = x + kCraftingPitch * slot + Real(Var(self, g_VAR_matchXTwo));
    const double craftingY = y + Real(Var(self, g_VAR_matchYTwo));
    if (selected)
    {
        QXRValue ignored;
        Script(self, other, ignored, g_Script_HighlightInv);
    }
    else
    {
        frame.line(18);
        if (crafting && PanelShown())
        {
            QXKSC_draw_sprite(self, sSlotBackdrop, 0, float(craftingX), float(craftingY));
            QXKSC_draw_sprite(self, sSlotItems, INT32_RValue(&item), float(craftingX), float(craftingY));
        }
        else if (column < 6)
        {
            QXKSC_draw_sprite(self, sSlotItems, INT32_RValue(&item), float(hotbarX), float(hotbarY));
            if (!(item == 0)) DrawBadge(self, other, item, count, hotbarX, hotbarY);
        }
        frame.line(25);
        if (crafting && PanelShown() && count > 0) DrawBadge(self, other, item, count, craftingX, craftingY);
    }

    frame.line(28);
    if (!IsSet(Global(g_VAR_dropLoot)) || !selected) return;
    frame.line(30);
    DropStack(self, other, column, item, count, DropPlace::Scattered);
    EmptyGridColumn(self, other, g_VAR_inventory, column);
    SetGlobal(g_VAR_dropLoot, QXRValue(0.0));
}
