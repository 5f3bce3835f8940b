#pragma once
// The game in process, ready for a crafting press: a started game (room 4, the player, the slot
// instances with their columns, the grids), the cursor's grid made, the mouse put on a known point
// through the host and the slot under test moved so that the point lies in its box.
#include <string>
#include <vector>

#include "support/QueuedInput.h"
#include "tests/Game/Controller/ControllerWorld.h"

// The game's item numbers this suite uses.
enum TestItem : int64_t
{
    None = 0,
    Twig = 1,
    ShavedTwig = 2,
    SmallRock = 3,
    Fibre = 4,
    Hide = 5,
    Handle = 6,
    Log = 7,
    Hatchet = 8,
    Twine = 10,
    Bow = 11,
    Sap = 12,
    Feather = 13,
    Shaft = 14,
    ArrowItem = 15,
    Backpack = 16,
    CampfireItem = 17,
    Leaf = 20,
    LeafContainer = 21,
    FenceItem = 23,
    BerryPurp = 24,
    BerryPnk = 25,
    BerryRd = 26,
    BerryGrn = 27,
    BerryBle = 28,
    BerryPitPurple = 29,
    BerryPitPnk = 30,
    BerryPitRd = 31,
    BerryPitGrn = 32,
    BerryPitBle = 33,
    SnareItem = 34,
    RockShard = 35,
    Shovel = 36,
    Plank = 37,
    CanoeParts = 38,
    Paddle = 39,
    PaddleRefined = 40,
};

// One grid column: item and count.
struct Stack
{
    int64_t item = 0;
    double count = 0;
};
inline constexpr Stack kEmpty{None, 0};

inline bool operator==(const Stack& a, const Stack& b)
{
    return a.item == b.item && a.count == b.count;
}
inline std::ostream& operator<<(std::ostream& out, const Stack& s)
{
    return out << "(" << s.item << " x " << s.count << ")";
}

// An item cell's number, whether a 64-bit integer or a real holds it.
inline int64_t ItemOf(const QXRValue& value)
{
    return KIND_RValue(&value) == VALUE_INT64 ? value.v64 : static_cast<int64_t>(value.val);
}

inline uint32_t KindOf(const QXRValue& value)
{
    return KIND_RValue(&value);
}

// The 23 recipes in the order the slot's left press calls them.
inline const std::vector<std::string>& PressOrder()
{
    static const std::vector<std::string> order = {
        "CraftHandle",        "CraftHatchet",        "CraftTwine",        "CraftBow",
        "CraftShaft",         "CraftArrow",          "CraftBackpack",     "CraftCampfire",
        "CraftLeafContainer", "CraftBerryPitPurple", "CraftBerryPitRd",   "CraftBerryPitPnk",
        "CraftBerryPitGrn",   "CraftBerryPitBle",    "CraftFence",        "CraftSnare",
        "CraftRockShard",     "CraftShavedTwig",     "CraftShovel",       "CraftPlank",
        "CraftCanoe",         "CraftPaddle",         "CraftPaddleRefined"};
    return order;
}

// Where a surplus of the slot's input can go in a row: the inventory has room; the inventory is
// full (six hatchets) and a backpack with 3 usable columns is worn; neither, so it drops.
enum Room
{
    Inventory,
    Worn,
    Ground,
};

struct Case
{
    const char* recipe;
    Stack slot, cursor;
    Room room;
    Stack slotAfter, cursorAfter;
    double surplus; // units of the slot's input given back
};

class CraftingWorld : public testing::Test
{
protected:
    static constexpr double kPlayerX = 5000, kPlayerY = 6000;

    void SetUp() override
    {
        StartGame(world);
        world.SetGlobal("mouse_slot", GameProbe::CallBuiltin("ds_grid_create", {Num(1), Num(2)}));
        for (const char* flag :
             {"backpackEquipped", "backpackEquippedNum", "tutorialHandleCraft", "tutorialShardCraft"})
            world.SetGlobal(flag, Num(0));
        for (CInstance* slot : world.Instances("oInventorySlots"))
            slots[static_cast<int>(world.Var(slot, "var_slot").val)] = slot;
        player = Only(world, "oPlayer");
        ASSERT_NE(player, nullptr);
        world.SetVar(player, "x", Num(kPlayerX));
        world.SetVar(player, "y", Num(kPlayerY));
        QueuedInput::Move(300, 200);
        world.Frames(1);
        mouseX = GameProbe::Global("mouse_x").val;
        mouseY = GameProbe::Global("mouse_y").val;
        for (int c = 0; c < 7; ++c)
            ASSERT_NE(slots[c], nullptr) << c;
        PointInside(slots[6]);
    }

    // Moves `slot` so that the mouse lies 2 units inside its left and top edges.
    void PointInside(CInstance* slot) { MoveBox(slot, mouseX - 2, mouseY - 2); }
    // Moves `slot` so that its box's left and top edges lie at (left, top).
    void MoveBox(CInstance* slot, double left, double top)
    {
        const double dx = left - world.Var(slot, "bbox_left").val, dy = top - world.Var(slot, "bbox_top").val;
        world.SetVar(slot, "x", Num(world.Var(slot, "x").val + dx));
        world.SetVar(slot, "y", Num(world.Var(slot, "y").val + dy));
    }

    QXRValue Grid(const char* grid) { return world.Global(grid); }
    QXRValue CellValue(const char* grid, int column, int row)
    {
        return GameProbe::CallBuiltin("ds_grid_get", {Grid(grid), Num(column), Num(row)});
    }
    Stack Cell(const char* grid, int column)
    {
        return {ItemOf(CellValue(grid, column, 0)), CellValue(grid, column, 1).val};
    }
    void SetCell(const char* grid, int column, const Stack& s)
    {
        QXRValue item;
        item = static_cast<long long>(s.item);
        GameProbe::CallBuiltin("ds_grid_set", {Grid(grid), Num(column), Num(0), item});
        GameProbe::CallBuiltin("ds_grid_set", {Grid(grid), Num(column), Num(1), Num(s.count)});
    }

    // Runs the 23 recipes on `slot` as the left press does (craftingProcess reset first).
    void Press(CInstance* slot)
    {
        world.SetVar(slot, "craftingProcess", Num(0));
        for (const std::string& recipe : PressOrder())
            world.CallScript(recipe, {}, slot);
    }

    // The grids, flags and slot variables of a row's start.
    void Prepare(const Case& c)
    {
        GameProbe::CallBuiltin("ds_grid_clear", {Grid("inventory"), Num(0)});
        GameProbe::CallBuiltin("ds_grid_clear", {Grid("backpackInventory"), Num(0)});
        for (int column = 0; c.room != Inventory && column < 6; ++column)
            SetCell("inventory", column, {Hatchet, 10});
        world.SetGlobal("backpackEquipped", Num(c.room == Worn ? 1 : 0));
        world.SetGlobal("backpackEquippedNum", Num(c.room == Worn ? 3 : 0));
        SetCell("inventory", 6, c.slot);
        SetCell("mouse_slot", 0, c.cursor);
        world.SetVar(slots[6], "amountInt", Num(-1));
    }
    size_t Count(const std::string& object) { return world.Instances(object).size(); }

    GameWorld world;
    CInstance* slots[7] = {};
    CInstance* player = nullptr;
    double mouseX = 0, mouseY = 0;
};
