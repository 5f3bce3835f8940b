// The stacking scripts through the code table: InventoryFind and InventoryFindBackpack put the
// whole amount onto the first stack it keeps within 16 (never a tool's), else into the first
// empty column, never the crafting column or the worn backpacks' column; InventoryIncreaseDecrease
// changes or sets one inventory count and empties the column at 0 or below.
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
using Cells = std::map<int, Stack>; // the columns a case sets or checks; the others empty

struct StackCase
{
    const char* what;
    Cells start;
    int64_t item;
    double amount;
    double placed;
    Cells end;
};
} // namespace

class Stacking : public InventoryWorld
{
protected:
    void Check(const char* script, const char* grid, int width, const StackCase& c)
    {
        SCOPED_TRACE(c.what);
        GameProbe::CallBuiltin("ds_grid_clear", {world.Global(grid), Num(0)});
        for (const auto& [column, stack] : c.start)
            Put(grid, column, stack);
        QXRValue item;
        item = static_cast<long long>(c.item);
        const QXRValue placed = world.CallScript(script, {item, Num(c.amount)});
        EXPECT_EQ(KindOf(placed), VALUE_REAL);
        EXPECT_EQ(placed.val, c.placed);
        std::vector<Stack> expected(static_cast<size_t>(width));
        for (const auto& [column, stack] : c.end)
            expected[size_t(column)] = stack;
        EXPECT_EQ(Columns(world, grid, width), expected);
    }
};

TEST_F(Stacking, InventoryFindStacksWithinSixteenElseFillsTheFirstEmptyColumn)
{
    const StackCase cases[] = {
        {"15 + 1 makes 16", {{2, {Twig, 15}}}, Twig, 1, 1, {{2, {Twig, 16}}}},
        // The stack would pass 16: the whole amount goes to the first empty column.
        {"15 + 5 goes to the first empty column",
         {{2, {Twig, 15}}},
         Twig,
         5,
         1,
         {{0, {Twig, 5}}, {2, {Twig, 15}}}},
        {"a full stack is passed over", {{2, {Twig, 16}}}, Twig, 1, 1, {{0, {Twig, 1}}, {2, {Twig, 16}}}},
        {"a stack anywhere wins over an empty column", {{5, {Log, 3}}}, Log, 2, 1, {{5, {Log, 5}}}},
        {"columns 0-5 full: the crafting column stays empty",
         {{0, {Log, 16}}, {1, {Sap, 2}}, {2, {Leaf, 2}}, {3, {Hide, 2}}, {4, {Fibre, 16}}, {5, {Feather, 1}}},
         Twig,
         1,
         0,
         {{0, {Log, 16}},
          {1, {Sap, 2}},
          {2, {Leaf, 2}},
          {3, {Hide, 2}},
          {4, {Fibre, 16}},
          {5, {Feather, 1}}}},
        {"a stack in the crafting column is never topped up",
         {{6, {Twig, 3}}},
         Twig,
         1,
         1,
         {{0, {Twig, 1}}, {6, {Twig, 3}}}},
        {"a second hatchet takes its own column",
         {{0, {Hatchet, 10}}},
         Hatchet,
         10,
         1,
         {{0, {Hatchet, 10}}, {1, {Hatchet, 10}}}},
        {"a second bow takes its own column", {{0, {Bow, 4}}}, Bow, 10, 1, {{0, {Bow, 4}}, {1, {Bow, 10}}}},
        // Uses, not units: two shovels never merge their uses.
        {"a second shovel takes its own column",
         {{0, {Shovel, 5}}},
         Shovel,
         3,
         1,
         {{0, {Shovel, 5}}, {1, {Shovel, 3}}}},
        {"paddles stack", {{1, {Paddle, 1}}}, Paddle, 1, 1, {{1, {Paddle, 2}}}},
    };
    for (const StackCase& c : cases)
        Check("InventoryFind", "inventory", 7, c);
    // The empty pass writes the item as a real.
    GameProbe::CallBuiltin("ds_grid_clear", {world.Global("inventory"), Num(0)});
    QXRValue twig;
    twig = static_cast<long long>(Twig);
    world.CallScript("InventoryFind", {twig, Num(1)});
    EXPECT_EQ(KindOf(CellValue("inventory", 0, 0)), VALUE_REAL);
}

TEST_F(Stacking, InventoryFindBackpackUsesTheWornColumnsOnly)
{
    const auto full = [](int columns)
    {
        Cells cells;
        for (int c = 0; c < columns; ++c)
            cells[c] = {Log, 16};
        return cells;
    };
    const struct
    {
        double equipped, usable;
        StackCase c;
    } cases[] = {
        {0, 0, {"no backpack worn", {}, Twig, 1, 0, {}}},
        {1, 3, {"only the usable columns", full(3), Twig, 1, 0, full(3)}},
        {1, 3, {"stacks within 16", {{1, {Twig, 15}}}, Twig, 1, 1, {{1, {Twig, 16}}}}},
        {1,
         3,
         {"15 + 5 to an empty column", {{1, {Twig, 15}}}, Twig, 5, 1, {{0, {Twig, 5}}, {1, {Twig, 15}}}}},
        // Past 12 the search still ends before the worn backpacks' column.
        {1, 15, {"never column 12", full(12), Twig, 1, 0, full(12)}},
    };
    for (const auto& row : cases)
    {
        world.SetGlobal("backpackEquipped", Num(row.equipped));
        world.SetGlobal("backpackEquippedNum", Num(row.usable));
        Check("InventoryFindBackpack", "backpackInventory", 13, row.c);
    }
}

TEST_F(Stacking, InventoryIncreaseDecreaseChangesOrSetsACount)
{
    const struct
    {
        const char* what;
        Stack start;
        double amount, mode;
        Stack end;
    } cases[] = {
        {"the last use of a bow", {Bow, 1}, -1, 0, {None, 0}},
        {"set to 0", {Twig, 7}, 0, 1, {None, 0}},
        {"set to 5", {Twig, 7}, 5, 1, {Twig, 5}},
        {"add 3", {Twig, 7}, 3, 0, {Twig, 10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Put("inventory", 2, c.start);
        world.CallScript("InventoryIncreaseDecrease", {Num(2), Num(c.amount), Num(c.mode)});
        EXPECT_EQ(Columns(world, "inventory", 7)[2], c.end);
    }
    // An emptied column holds the 64-bit integer 0 and the real 0.
    Put("inventory", 2, {Twig, 1});
    world.CallScript("InventoryIncreaseDecrease", {Num(2), Num(-1), Num(0)});
    EXPECT_EQ(KindOf(CellValue("inventory", 2, 0)), VALUE_INT64);
    EXPECT_EQ(KindOf(CellValue("inventory", 2, 1)), VALUE_REAL);
}
