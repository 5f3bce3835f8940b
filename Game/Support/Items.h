#pragma once
// The forty kinds of items and their world objects: one row per ItemId naming the object whose
// instances are that item lying in the world (one instance per unit; a tool is one instance that
// carries its uses left in `durability`), and the one road from the world into the grids: the
// worn backpack first, then the inventory. Every place that turns items into world instances or
// back uses this table; nothing keeps a copy.
#include <array>

#include "Game/Support/GameCode.h"
#include "Game/Support/World.h"

struct ItemObject
{
    int64_t item;   // ItemId, 1 to 40
    int32_t object; // its world object (ObjectIndex)
    bool tool;      // counted in uses (row 1 of its column), not in units
};

inline constexpr std::array<ItemObject, kItemCount> kItemObjects = {{
    {Item_Twig, oTwig, false},
    {Item_ShavedTwig, oShavedTwig, false},
    {Item_SmallRock, oSmallRock, false},
    {Item_Fibre, oFibre, false},
    {Item_Hide, oHide, false},
    {Item_Handle, oHandle, false},
    {Item_Log, oLog, false},
    {Item_Hatchet, oHatchet, true},
    {Item_Acorn, oAcorn, false},
    {Item_Twine, oTwine, false},
    {Item_Bow, oBow, true},
    {Item_Sap, oSap, false},
    {Item_Feather, oFeather, false},
    {Item_Shaft, oShaft, false},
    {Item_ArrowItem, oArrowItem, false},
    {Item_Backpack, oBackpack, false},
    {Item_CampfireItem, oCampfireItem, false},
    {Item_Meat, oMeat, false},
    {Item_MeatCooked, oMeatCooked, false},
    {Item_Leaf, oLeaf, false},
    {Item_LeafContainer, oLeafContainer, false},
    {Item_LeafContainerFilled, oLeafContainerFilled, false},
    {Item_FenceItem, oFenceItem, false},
    {Item_BerryPurp, oBerryPurp, false},
    {Item_BerryPnk, oBerryPnk, false},
    {Item_BerryRd, oBerryRd, false},
    {Item_BerryGrn, oBerryGrn, false},
    {Item_BerryBle, oBerryBle, false},
    {Item_BerryPitPurple, oBerryPitPurple, false},
    {Item_BerryPitPnk, oBerryPitPnk, false},
    {Item_BerryPitRd, oBerryPitRd, false},
    {Item_BerryPitGrn, oBerryPitGrn, false},
    {Item_BerryPitBle, oBerryPitBle, false},
    {Item_SnareItem, oSnareItem, false},
    {Item_RockShard, oRockShard, false},
    {Item_Shovel, oShovel, true},
    {Item_Plank, oPlank, false},
    {Item_CanoeParts, oCanoeParts, false},
    {Item_Paddle, oPaddle, false},
    {Item_PaddleRefined, oPaddleRefined, false},
}};

// The uses a new tool is made with, the most a tool's column holds; every other item's column
// holds at most STACK_LIMIT units.
inline constexpr double kHatchetUses = 10, kBowUses = 15, kShovelUses = 25;

// The world object of `item`, -1 for 0 (no item) and numbers outside the catalogue.
constexpr int32_t WorldObjectOf(int64_t item)
{
    return item >= 1 && item <= kItemCount ? kItemObjects[size_t(item - 1)].object : -1;
}

// The item whose world object is `object`, Item_None for every other object.
constexpr int64_t ItemOfWorldObject(int32_t object)
{
    for (const ItemObject& row : kItemObjects)
        if (row.object == object) return row.item;
    return Item_None;
}

// The item number as the code's constants hold it: a 64-bit integer.
inline QXRValue ItemValue(int64_t item)
{
    QXRValue value;
    SetInt64(&value, item);
    return value;
}

// Puts `amount` of `item` into the worn backpack, else (no backpack worn, or no room in it) into
// the inventory, through the two stacking scripts; true when one of them placed it, and then
// nothing else changed. `item` goes as a 64-bit integer.
inline bool StoreInBackpackOrInventory(CInstance* self, CInstance* other, int64_t item,
                                       const QXRValue& amount)
{
    QXRValue kind = ItemValue(item), count(amount), placed;
    Script(self, other, placed, g_Script_InventoryFindBackpack, {&kind, &count});
    if (placed == 0) Script(self, other, placed, g_Script_InventoryFind, {&kind, &count});
    return placed == 1;
}

// inventory[selectItem, row]: the selected column's item (row 0) or count (row 1).
inline QXRValue SelectedColumnCell(CInstance* self, CInstance* other, double row)
{
    QXRValue grid = Global(g_VAR_inventory), column = Global(g_VAR_selectItem), cell(row), value;
    Builtin(self, other, value, g_FUNC_ds_grid_get, {&grid, &column, &cell});
    return value;
}

// The selected column's item is `item` (compared as a number).
inline bool SelectedColumnHolds(CInstance* self, CInstance* other, int64_t item)
{
    return SelectedColumnCell(self, other, 0) == static_cast<long long>(item);
}

// `amount` units or uses taken from the selected column; a column whose count reaches 0 becomes
// empty (item the 64-bit integer 0).
inline void TakeFromSelectedColumn(CInstance* self, CInstance* other, double amount)
{
    QXRValue grid = Global(g_VAR_inventory), column = Global(g_VAR_selectItem), row(1.0), ignored;
    QXRValue less = SelectedColumnCell(self, other, 1) - amount;
    Builtin(self, other, ignored, g_FUNC_ds_grid_set, {&grid, &column, &row, &less});
    if (!(SelectedColumnCell(self, other, 1) == 0)) return;
    QXRValue itemRow(0.0), none = ItemValue(Item_None);
    Builtin(self, other, ignored, g_FUNC_ds_grid_set, {&grid, &column, &itemRow, &none});
}
inline void TakeOneFromSelectedColumn(CInstance* self, CInstance* other)
{
    TakeFromSelectedColumn(self, other, 1);
}

// Where a unit dropped at the player lands: on the player's position, or scattered about it
// (x + random_range(-4, 4), y + 1; every unit draws its own offset).
enum class DropPlace
{
    OnPlayer,
    Scattered,
};

// One instance of `item`'s world object at the first oPlayer (its x, then the offset, then its y,
// read anew) on "InstancesDeactivate"; its create event has run and may have removed it again.
// The new instance's id; nothing is made (and the player not read) for an item without an object.
inline QXRValue DropOneAtPlayer(CInstance* self, CInstance* other, int64_t item, DropPlace place)
{
    const int32_t object = WorldObjectOf(item);
    if (object < 0) return QXRValue(-4.0); // noone
    double x = Real(ObjectVar(oPlayer, g_VAR_x));
    if (place == DropPlace::Scattered)
    {
        QXRValue low(-4.0), high(4.0), offset;
        Builtin(self, other, offset, g_FUNC_random_range, {&low, &high});
        x += Real(offset);
    }
    const double y = Real(ObjectVar(oPlayer, g_VAR_y)) + (place == DropPlace::Scattered ? 1 : 0);
    return CreateOnLayer(self, other, x, y, "InstancesDeactivate", object);
}
