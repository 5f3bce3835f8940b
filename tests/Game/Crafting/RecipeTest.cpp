// Every recipe on the crafting slot: the needs in both arrangements, the steps down the cascades,
// the slot's surplus returned to the inventory, a worn backpack or the ground at the player, the
// cursor's rest, the tools, the specials, and the presses that change nothing.
#include <map>

#include "tests/Game/Crafting/CraftingWorld.h"

namespace
{
// The world object each input drops as.
const std::map<int64_t, std::string> kDropObject = {
    {Twig, "oTwig"},
    {ShavedTwig, "oShavedTwig"},
    {SmallRock, "oSmallRock"},
    {Fibre, "oFibre"},
    {Hide, "oHide"},
    {Handle, "oHandle"},
    {Log, "oLog"},
    {Twine, "oTwine"},
    {Sap, "oSap"},
    {Feather, "oFeather"},
    {Shaft, "oShaft"},
    {Leaf, "oLeaf"},
    {BerryPurp, "oBerryPurp"},
    {BerryPnk, "oBerryPnk"},
    {BerryRd, "oBerryRd"},
    {BerryGrn, "oBerryGrn"},
    {BerryBle, "oBerryBle"},
    {RockShard, "oRockShard"},
    {Plank, "oPlank"},
    {CanoeParts, "oCanoeParts"},
    {Paddle, "oPaddle"},
};

// clang-format off
const Case kCrafts[] = {
    // Single products: needs both ways, surplus to each place, the cursor's rest.
    {"Handle", {Fibre, 6}, {Twig, 5}, Inventory, {Handle, 1}, kEmpty, 0},
    {"Handle", {Twig, 5}, {Fibre, 6}, Inventory, {Handle, 1}, kEmpty, 0},
    {"Handle", {Fibre, 10}, {Twig, 8}, Inventory, {Handle, 1}, {Twig, 3}, 4},
    {"Handle", {Twig, 7}, {Fibre, 6}, Worn, {Handle, 1}, kEmpty, 2},
    {"Handle", {Fibre, 9}, {Twig, 5}, Ground, {Handle, 1}, kEmpty, 3},
    {"Hatchet", {RockShard, 5}, {Handle, 1}, Inventory, {Hatchet, 10}, kEmpty, 0},
    {"Hatchet", {Handle, 1}, {RockShard, 5}, Inventory, {Hatchet, 10}, kEmpty, 0},
    {"Hatchet", {RockShard, 8}, {Handle, 3}, Inventory, {Hatchet, 10}, {Handle, 2}, 3},
    {"Hatchet", {Handle, 2}, {RockShard, 9}, Worn, {Hatchet, 10}, {RockShard, 4}, 1},
    {"Hatchet", {RockShard, 7}, {Handle, 1}, Ground, {Hatchet, 10}, kEmpty, 2},
    {"Bow", {ShavedTwig, 13}, {Twine, 6}, Inventory, {Bow, 15}, kEmpty, 0},
    {"Bow", {Twine, 6}, {ShavedTwig, 13}, Inventory, {Bow, 15}, kEmpty, 0},
    {"Bow", {ShavedTwig, 16}, {Twine, 9}, Inventory, {Bow, 15}, {Twine, 3}, 3},
    {"Bow", {Twine, 8}, {ShavedTwig, 13}, Worn, {Bow, 15}, kEmpty, 2},
    {"Bow", {ShavedTwig, 14}, {Twine, 6}, Ground, {Bow, 15}, kEmpty, 1},
    {"Shovel", {SmallRock, 5}, {Handle, 1}, Inventory, {Shovel, 25}, kEmpty, 0},
    {"Shovel", {Handle, 1}, {SmallRock, 5}, Inventory, {Shovel, 25}, kEmpty, 0},
    {"Shovel", {SmallRock, 9}, {Handle, 2}, Inventory, {Shovel, 25}, {Handle, 1}, 4},
    {"Shovel", {Handle, 3}, {SmallRock, 5}, Worn, {Shovel, 25}, kEmpty, 2},
    {"Shovel", {SmallRock, 7}, {Handle, 1}, Ground, {Shovel, 25}, kEmpty, 2},
    {"Paddle", {Log, 2}, {Handle, 1}, Inventory, {Paddle, 1}, kEmpty, 0},
    {"Paddle", {Handle, 1}, {Log, 2}, Inventory, {Paddle, 1}, kEmpty, 0},
    {"Paddle", {Log, 6}, {Handle, 4}, Inventory, {Paddle, 1}, {Handle, 3}, 4},
    {"Paddle", {Handle, 2}, {Log, 3}, Worn, {Paddle, 1}, {Log, 1}, 1},
    {"Paddle", {Log, 4}, {Handle, 1}, Ground, {Paddle, 1}, kEmpty, 2},
    {"PaddleRefined", {Paddle, 1}, {Plank, 5}, Inventory, {PaddleRefined, 1}, kEmpty, 0},
    {"PaddleRefined", {Plank, 5}, {Paddle, 1}, Inventory, {PaddleRefined, 1}, kEmpty, 0},
    {"PaddleRefined", {Plank, 8}, {Paddle, 2}, Inventory, {PaddleRefined, 1}, {Paddle, 1}, 3},
    {"PaddleRefined", {Paddle, 3}, {Plank, 7}, Worn, {PaddleRefined, 1}, {Plank, 2}, 2},
    {"PaddleRefined", {Plank, 6}, {Paddle, 1}, Ground, {PaddleRefined, 1}, kEmpty, 1},
    {"Campfire", {Log, 3}, {SmallRock, 7}, Inventory, {CampfireItem, 1}, kEmpty, 0},
    {"Campfire", {SmallRock, 7}, {Log, 3}, Inventory, {CampfireItem, 1}, kEmpty, 0},
    {"Campfire", {Log, 5}, {SmallRock, 9}, Inventory, {CampfireItem, 1}, {SmallRock, 2}, 2},
    {"Campfire", {SmallRock, 10}, {Log, 3}, Worn, {CampfireItem, 1}, kEmpty, 3},
    {"Campfire", {Log, 4}, {SmallRock, 7}, Ground, {CampfireItem, 1}, kEmpty, 1},
    {"Backpack", {Hide, 16}, {Twine, 6}, Inventory, {Backpack, 1}, kEmpty, 0},
    {"Backpack", {Twine, 6}, {Hide, 16}, Inventory, {Backpack, 1}, kEmpty, 0},
    {"Backpack", {Twine, 9}, {Hide, 16}, Inventory, {Backpack, 1}, kEmpty, 3},
    {"Backpack", {Hide, 16}, {Twine, 8}, Inventory, {Backpack, 1}, {Twine, 2}, 0},
    {"Backpack", {Twine, 10}, {Hide, 16}, Worn, {Backpack, 1}, kEmpty, 4},
    {"Backpack", {Twine, 10}, {Hide, 16}, Ground, {Backpack, 1}, kEmpty, 4},
    {"Canoe", {CanoeParts, 4}, {Plank, 12}, Inventory, kEmpty, {Plank, 2}, 0},
    {"Canoe", {Plank, 10}, {CanoeParts, 4}, Inventory, kEmpty, kEmpty, 0},
    {"Canoe", {Plank, 16}, {CanoeParts, 4}, Inventory, kEmpty, kEmpty, 6},
    {"Canoe", {CanoeParts, 6}, {Plank, 10}, Worn, kEmpty, kEmpty, 2},
    {"Canoe", {CanoeParts, 5}, {Plank, 11}, Ground, kEmpty, {Plank, 1}, 1},
    // Berry pits: k from each stack, k from 16 down.
    {"BerryPitBle", {BerryBle, 16}, {BerryBle, 16}, Inventory, {BerryPitBle, 16}, kEmpty, 0},
    {"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Inventory, {BerryPitBle, 5}, kEmpty, 7},
    {"BerryPitBle", {BerryBle, 5}, {BerryBle, 12}, Inventory, {BerryPitBle, 5}, {BerryBle, 7}, 0},
    {"BerryPitBle", {BerryBle, 16}, {BerryBle, 3}, Worn, {BerryPitBle, 3}, kEmpty, 13},
    {"BerryPitBle", {BerryBle, 4}, {BerryBle, 2}, Ground, {BerryPitBle, 2}, kEmpty, 2},
    {"BerryPitBle", {BerryBle, 1}, {BerryBle, 1}, Inventory, {BerryPitBle, 1}, kEmpty, 0},
    {"BerryPitPnk", {BerryPnk, 12}, {BerryPnk, 5}, Inventory, {BerryPitPnk, 5}, kEmpty, 7},
    {"BerryPitPnk", {BerryPnk, 2}, {BerryPnk, 9}, Inventory, {BerryPitPnk, 2}, {BerryPnk, 7}, 0},
    {"BerryPitPnk", {BerryPnk, 6}, {BerryPnk, 4}, Worn, {BerryPitPnk, 4}, kEmpty, 2},
    {"BerryPitPnk", {BerryPnk, 3}, {BerryPnk, 1}, Ground, {BerryPitPnk, 1}, kEmpty, 2},
    {"BerryPitPurple", {BerryPurp, 12}, {BerryPurp, 5}, Inventory, {BerryPitPurple, 5}, kEmpty, 7},
    {"BerryPitPurple", {BerryPurp, 16}, {BerryPurp, 16}, Inventory, {BerryPitPurple, 16}, kEmpty, 0},
    {"BerryPitPurple", {BerryPurp, 6}, {BerryPurp, 4}, Worn, {BerryPitPurple, 4}, kEmpty, 2},
    {"BerryPitPurple", {BerryPurp, 3}, {BerryPurp, 1}, Ground, {BerryPitPurple, 1}, kEmpty, 2},
    {"BerryPitGrn", {BerryGrn, 12}, {BerryGrn, 5}, Inventory, {BerryPitGrn, 5}, kEmpty, 7},
    {"BerryPitGrn", {BerryGrn, 1}, {BerryGrn, 16}, Inventory, {BerryPitGrn, 1}, {BerryGrn, 15}, 0},
    {"BerryPitGrn", {BerryGrn, 6}, {BerryGrn, 4}, Worn, {BerryPitGrn, 4}, kEmpty, 2},
    {"BerryPitGrn", {BerryGrn, 3}, {BerryGrn, 1}, Ground, {BerryPitGrn, 1}, kEmpty, 2},
    {"BerryPitRd", {BerryRd, 12}, {BerryRd, 5}, Inventory, {BerryPitRd, 5}, kEmpty, 7},
    {"BerryPitRd", {BerryRd, 7}, {BerryRd, 7}, Inventory, {BerryPitRd, 7}, kEmpty, 0},
    {"BerryPitRd", {BerryRd, 6}, {BerryRd, 4}, Worn, {BerryPitRd, 4}, kEmpty, 2},
    {"BerryPitRd", {BerryRd, 3}, {BerryRd, 1}, Ground, {BerryPitRd, 1}, kEmpty, 2},
    // Material cascades.
    {"Plank", {Log, 16}, {Log, 16}, Inventory, {Plank, 16}, kEmpty, 0},
    {"Plank", {Log, 5}, {Log, 9}, Inventory, {Plank, 5}, {Log, 4}, 0},
    {"Plank", {Log, 15}, {Log, 10}, Inventory, {Plank, 10}, kEmpty, 5},
    {"Plank", {Log, 7}, {Log, 4}, Worn, {Plank, 4}, kEmpty, 3},
    {"Plank", {Log, 3}, {Log, 2}, Ground, {Plank, 2}, kEmpty, 1},
    {"RockShard", {SmallRock, 8}, {SmallRock, 8}, Inventory, {RockShard, 16}, kEmpty, 0},
    {"RockShard", {SmallRock, 16}, {SmallRock, 16}, Inventory, {RockShard, 16}, {SmallRock, 8}, 8},
    {"RockShard", {SmallRock, 2}, {SmallRock, 15}, Inventory, {RockShard, 4}, {SmallRock, 13}, 0},
    {"RockShard", {SmallRock, 5}, {SmallRock, 3}, Worn, {RockShard, 6}, kEmpty, 2},
    {"RockShard", {SmallRock, 2}, {SmallRock, 1}, Ground, {RockShard, 2}, kEmpty, 1},
    {"Snare", {Twig, 12}, {Twine, 16}, Inventory, {SnareItem, 3}, kEmpty, 0},
    {"Snare", {Twine, 16}, {Twig, 16}, Inventory, {SnareItem, 3}, {Twig, 4}, 0},
    {"Snare", {Twig, 12}, {Twine, 15}, Inventory, {SnareItem, 2}, {Twine, 3}, 4},
    {"Snare", {Twig, 10}, {Twine, 10}, Inventory, {SnareItem, 1}, {Twine, 4}, 6},
    {"Snare", {Twine, 20}, {Twig, 12}, Worn, {SnareItem, 3}, kEmpty, 4},
    {"Snare", {Twig, 20}, {Twine, 16}, Ground, {SnareItem, 3}, kEmpty, 8},
    {"LeafContainer", {Leaf, 16}, {Fibre, 4}, Inventory, {LeafContainer, 4}, kEmpty, 0},
    {"LeafContainer", {Fibre, 3}, {Leaf, 16}, Inventory, {LeafContainer, 3}, {Leaf, 4}, 0},
    {"LeafContainer", {Leaf, 20}, {Fibre, 5}, Inventory, {LeafContainer, 4}, {Fibre, 1}, 4},
    {"LeafContainer", {Leaf, 6}, {Fibre, 1}, Worn, {LeafContainer, 1}, kEmpty, 2},
    {"LeafContainer", {Fibre, 3}, {Leaf, 4}, Ground, {LeafContainer, 1}, kEmpty, 2},
    {"Twine", {Sap, 4}, {Fibre, 16}, Inventory, {Twine, 4}, kEmpty, 0},
    {"Twine", {Fibre, 16}, {Sap, 4}, Inventory, {Twine, 4}, kEmpty, 0},
    {"Twine", {Sap, 10}, {Fibre, 16}, Inventory, {Twine, 4}, kEmpty, 6},
    {"Twine", {Sap, 10}, {Fibre, 10}, Inventory, {Twine, 2}, {Fibre, 2}, 8},
    {"Twine", {Fibre, 6}, {Sap, 1}, Worn, {Twine, 1}, kEmpty, 2},
    {"Twine", {Sap, 2}, {Fibre, 4}, Ground, {Twine, 1}, kEmpty, 1},
    {"Shaft", {Feather, 8}, {Twig, 16}, Inventory, {Shaft, 8}, kEmpty, 0},
    {"Shaft", {Twig, 16}, {Feather, 3}, Inventory, {Shaft, 3}, kEmpty, 10},
    {"Shaft", {Feather, 5}, {Twig, 16}, Inventory, {Shaft, 5}, {Twig, 6}, 0},
    {"Shaft", {Twig, 4}, {Feather, 1}, Worn, {Shaft, 1}, kEmpty, 2},
    {"Shaft", {Feather, 2}, {Twig, 2}, Ground, {Shaft, 1}, kEmpty, 1},
    {"Fence", {Log, 16}, {Twine, 16}, Inventory, {FenceItem, 4}, kEmpty, 0},
    {"Fence", {Twine, 16}, {Log, 16}, Inventory, {FenceItem, 4}, kEmpty, 0},
    {"Fence", {Log, 15}, {Twine, 15}, Inventory, {FenceItem, 3}, {Twine, 3}, 3},
    {"Fence", {Twine, 6}, {Log, 4}, Worn, {FenceItem, 1}, kEmpty, 2},
    {"Fence", {Log, 5}, {Twine, 4}, Ground, {FenceItem, 1}, kEmpty, 1},
    // Arrows and shaved twigs.
    {"Arrow", {RockShard, 5}, {Shaft, 3}, Inventory, {ArrowItem, 3}, kEmpty, 2},
    {"Arrow", {Shaft, 3}, {RockShard, 3}, Inventory, {ArrowItem, 3}, kEmpty, 0},
    {"Arrow", {RockShard, 1}, {Shaft, 16}, Inventory, {ArrowItem, 1}, {Shaft, 15}, 0},
    {"Arrow", {RockShard, 16}, {Shaft, 16}, Inventory, {ArrowItem, 16}, kEmpty, 0},
    {"Arrow", {Shaft, 4}, {RockShard, 2}, Worn, {ArrowItem, 2}, kEmpty, 2},
    {"Arrow", {RockShard, 3}, {Shaft, 1}, Ground, {ArrowItem, 1}, kEmpty, 2},
    {"ShavedTwig", {RockShard, 3}, {Twig, 10}, Inventory, {ShavedTwig, 10}, kEmpty, 3},
    {"ShavedTwig", {Twig, 12}, {RockShard, 1}, Inventory, {ShavedTwig, 12}, {RockShard, 1}, 0},
    {"ShavedTwig", {Twig, 16}, {RockShard, 16}, Inventory, {ShavedTwig, 16}, {RockShard, 16}, 0},
    {"ShavedTwig", {RockShard, 1}, {Twig, 1}, Inventory, {ShavedTwig, 1}, kEmpty, 1},
    {"ShavedTwig", {RockShard, 5}, {Twig, 20}, Inventory, {ShavedTwig, 16}, {Twig, 4}, 5},
    {"ShavedTwig", {RockShard, 2}, {Twig, 3}, Worn, {ShavedTwig, 3}, kEmpty, 2},
    {"ShavedTwig", {RockShard, 2}, {Twig, 1}, Ground, {ShavedTwig, 1}, kEmpty, 2},
    // Stacks above 16 in the slot give their surplus back like any other.
    {"Plank", {Log, 20}, {Log, 16}, Inventory, {Plank, 16}, kEmpty, 4},
    {"Twine", {Fibre, 20}, {Sap, 4}, Inventory, {Twine, 4}, kEmpty, 4},
    {"BerryPitRd", {BerryRd, 20}, {BerryRd, 16}, Inventory, {BerryPitRd, 16}, kEmpty, 4},
    {"Backpack", {Hide, 19}, {Twine, 6}, Ground, {Backpack, 1}, kEmpty, 3},
    {"Arrow", {Shaft, 20}, {RockShard, 18}, Inventory, {ArrowItem, 16}, {RockShard, 2}, 4},
    {"ShavedTwig", {Twig, 20}, {RockShard, 2}, Inventory, {ShavedTwig, 16}, {RockShard, 2}, 4},
};
// clang-format on

using Recipes = CraftingWorld;
} // namespace

// Plays the table through one shared world: for every row Prepare sets the stacks and the room,
// one Press on the crafting slot runs the recipes, and then the slot, the cursor, the place for
// the surplus and the world objects are checked together, so a unit that is lost or doubled shows
// up in the row that caused it.
TEST_F(Recipes, EachRowCraftsOnceAndGivesTheSlotsSurplusBack)
{
    // The rows pin the needs of each step, which are not always a fixed amount per product. One
    // snare takes 4 twigs and 6 twine and two take 8 and 12, but three take 12 and 16, so {Twig,
    // 12} with {Twine, 16} gives three snares with nothing left, while {Twine, 15} gives two and
    // leaves 3 twine and 4 twigs.
    for (const Case& c : kCrafts)
    {
        // Many rows share a recipe name, so the trace also carries both stacks and the room to
        // tell a failing row from its neighbours.
        SCOPED_TRACE(testing::Message()
                     << c.recipe << " slot " << c.slot << " cursor " << c.cursor << " room " << c.room);
        Prepare(c);
        // The surplus comes from the slot's stack, never from the cursor's, so the slot's item
        // picks the object to count. The map's at() throws for an item it does not list, so a new
        // row with a new slot item needs an entry in kDropObject too.
        const std::string drop = kDropObject.at(c.slot.item);
        // Both counts are taken before the press and compared as differences, so objects that
        // earlier rows may have left in the world do not disturb this row.
        const size_t dropsBefore = Count(drop), canoesBefore = Count("oCanoe");
        Press(slots[6]);

        // The product replaces the slot's stack and stops at 16: {SmallRock, 16} on {SmallRock,
        // 16} gives 16 shards from 8 rocks of each stack, and the other 8 of each remain as cursor
        // rest and surplus.
        EXPECT_EQ(Cell("inventory", 6), c.slotAfter);
        // What the recipe did not take from the cursor stays on the cursor. For {Fibre, 10} with
        // {Twig, 8} the handle takes 5 twigs, so {Twig, 3} is left there while 4 fibres leave the
        // slot as surplus.
        EXPECT_EQ(Cell("mouse_slot", 0), c.cursorAfter);
        // The flag reads 1 after a recipe has acted and 0 after a press that crafted nothing, as
        // the idle rows below check.
        EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "1");
        // The recipes after the one that acted wrote the product's count; the refined paddle is
        // the last one called.
        const bool last = std::string(c.recipe) == "PaddleRefined";
        // The refined paddle has no later recipe to write the new count, so amountInt keeps the
        // count from before the craft: {Plank, 8} with {Paddle, 2} expects 8, although the slot
        // then holds one paddle. A Plank row of {Log, 5} and {Log, 9} expects the product's 5.
        EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")),
                  TextOf(Num(last ? c.slot.count : c.slotAfter.count)));
        // Items as 64-bit integers, counts as reals.
        EXPECT_EQ(KindOf(CellValue("inventory", 6, 0)), VALUE_INT64);
        // Comparing stacks by value alone may not tell an integer from a real, so the kind of each
        // half of the cell is checked on its own.
        EXPECT_EQ(KindOf(CellValue("inventory", 6, 1)), VALUE_REAL);
        // An emptied cursor must hold its empty item as a 64-bit integer as well, not as a real.
        // Rows that leave a rest on the cursor skip this check.
        if (c.cursorAfter.count == 0)
        {
            EXPECT_EQ(KindOf(CellValue("mouse_slot", 0, 0)), VALUE_INT64);
        }

        // With no surplus this is the empty stack, so the comparisons below also prove that
        // nothing was handed back. Shaving twigs uses up no shards, so {RockShard, 3} in the slot
        // comes back whole as a surplus of 3.
        const Stack given{c.surplus > 0 ? c.slot.item : None, c.surplus};
        // In the Worn and Ground rows column 0 must still hold {Hatchet, 10}: the surplus neither
        // joins that stack nor overwrites it, and has to go on to the backpack or the ground.
        EXPECT_EQ(Cell("inventory", 0), (c.room == Inventory ? given : Stack{Hatchet, 10}));
        // The backpack takes the surplus only in the Worn rows. In the Inventory rows it must stay
        // empty because the inventory comes first, and in the Ground rows because it is not
        // available.
        EXPECT_EQ(Cell("backpackInventory", 0), c.room == Worn ? given : kEmpty);
        // The ground receives one object per unit, not one object holding a stack: {Log, 4} with
        // {Handle, 1} leaves 2 logs over, so two oLog objects must appear.
        const size_t dropped = c.room == Ground ? static_cast<size_t>(c.surplus) : 0;
        // This has to be an assertion that stops the test: the loop below subtracts dropped from
        // the unsigned size of the list, which would wrap round to a huge index if there were too
        // few objects.
        ASSERT_EQ(Count(drop), dropsBefore + dropped) << drop;
        const std::vector<CInstance*> drops = world.Instances(drop);
        // Only the newest objects are looked at, relying on the list giving instances in the order
        // of their creation. With 3 old objects and 2 drops the loop visits indices 3 and 4; with
        // no drops it does not run.
        for (size_t i = drops.size() - dropped; i < drops.size(); ++i)
        {
            // Drops land exactly on the player's position, with no scatter, so the coordinates are
            // compared without a tolerance.
            EXPECT_EQ(world.Var(drops[i], "x").val, kPlayerX);
            EXPECT_EQ(world.Var(drops[i], "y").val, kPlayerY);
        }
        // The canoe is the one product that becomes a world object instead of a stack in the slot.
        // Each Canoe row must add exactly one, and every other row none.
        EXPECT_EQ(Count("oCanoe"), canoesBefore + (std::string(c.recipe) == "Canoe" ? 1 : 0));
    }
}

// clang-format off
// Presses that change nothing but amountInt: counts on the wrong sides, the same item on both
// sides of a two-input recipe, an empty cursor, short of the last step.
const Case kIdle[] = {
    {"Handle", {Fibre, 5}, {Twig, 6}, Inventory, {}, {}, 0},
    {"Handle", {Fibre, 16}, {Fibre, 16}, Inventory, {}, {}, 0},
    {"Handle", {Twig, 16}, {Twig, 16}, Inventory, {}, {}, 0},
    {"Handle", {Fibre, 6}, kEmpty, Inventory, {}, {}, 0},
    {"Hatchet", {RockShard, 4}, {Handle, 1}, Inventory, {}, {}, 0},
    {"Hatchet", {Handle, 16}, {Handle, 16}, Inventory, {}, {}, 0},
    {"Bow", {ShavedTwig, 12}, {Twine, 16}, Inventory, {}, {}, 0},
    {"Bow", {Twine, 5}, {ShavedTwig, 16}, Inventory, {}, {}, 0},
    {"Shovel", {SmallRock, 4}, {Handle, 1}, Inventory, {}, {}, 0},
    {"Paddle", {Log, 1}, {Handle, 1}, Inventory, {}, {}, 0},
    {"PaddleRefined", {Plank, 4}, {Paddle, 1}, Inventory, {}, {}, 0},
    {"Campfire", {Log, 2}, {SmallRock, 7}, Inventory, {}, {}, 0},
    {"Campfire", {SmallRock, 6}, {Log, 16}, Inventory, {}, {}, 0},
    {"Backpack", {Hide, 15}, {Twine, 6}, Inventory, {}, {}, 0},
    {"Backpack", {Twine, 16}, {Twine, 16}, Inventory, {}, {}, 0},
    {"Canoe", {CanoeParts, 3}, {Plank, 16}, Inventory, {}, {}, 0},
    {"Canoe", {Plank, 9}, {CanoeParts, 16}, Inventory, {}, {}, 0},
    {"BerryPitBle", {BerryBle, 5}, {BerryRd, 5}, Inventory, {}, {}, 0},
    {"BerryPitBle", {BerryPitBle, 5}, {BerryBle, 5}, Inventory, {}, {}, 0},
    {"BerryPitBle", {BerryBle, 5}, kEmpty, Inventory, {}, {}, 0},
    {"Plank", {Log, 5}, {Twig, 5}, Inventory, {}, {}, 0},
    {"RockShard", {SmallRock, 16}, kEmpty, Inventory, {}, {}, 0},
    {"Snare", {Twig, 3}, {Twine, 16}, Inventory, {}, {}, 0},
    {"Snare", {Twine, 5}, {Twig, 16}, Inventory, {}, {}, 0},
    {"LeafContainer", {Leaf, 3}, {Fibre, 16}, Inventory, {}, {}, 0},
    {"Twine", {Sap, 16}, {Fibre, 3}, Inventory, {}, {}, 0},
    {"Shaft", {Feather, 16}, {Twig, 1}, Inventory, {}, {}, 0},
    {"Fence", {Log, 3}, {Twine, 16}, Inventory, {}, {}, 0},
    {"Fence", {Twine, 16}, {Twine, 16}, Inventory, {}, {}, 0},
    {"Arrow", {RockShard, 16}, {RockShard, 16}, Inventory, {}, {}, 0},
    {"Arrow", {Shaft, 16}, kEmpty, Inventory, {}, {}, 0},
    {"ShavedTwig", {Twig, 16}, {Twig, 16}, Inventory, {}, {}, 0},
    {"ShavedTwig", {ShavedTwig, 5}, {RockShard, 5}, Inventory, {}, {}, 0},
    {"ShavedTwig", {RockShard, 0}, {Twig, 5}, Inventory, {}, {}, 0},
};
// clang-format on

TEST_F(Recipes, StacksNoStepTakesChangeOnlyAmountInt)
{
    // Both hints start at 1, the value that a successful handle or shard craft clears, so an idle
    // press that ran such a recipe's ending would be caught after the loop.
    world.SetGlobal("tutorialHandleCraft", Num(1));
    world.SetGlobal("tutorialShardCraft", Num(1));
    // Taken once before all rows, because an idle press must drop nothing. Only fibres and twigs
    // are counted, the two inputs of the handle.
    const size_t before = world.Instances("oFibre").size() + world.Instances("oTwig").size();
    // Several rows sit one unit below a need: {Fibre, 5} with {Twig, 6} has 11 items like a
    // craftable handle, but is one fibre short. The berry row with two colours shows that equal
    // counts do not help when the items differ.
    for (const Case& c : kIdle)
    {
        SCOPED_TRACE(testing::Message() << c.recipe << " slot " << c.slot << " cursor " << c.cursor);
        Prepare(c);
        Press(slots[6]);
        // The after fields of these rows are left empty and are not read; the expected stacks are
        // the ones the row started with.
        EXPECT_EQ(Cell("inventory", 6), c.slot);
        EXPECT_EQ(Cell("mouse_slot", 0), c.cursor);
        EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "0");
        // Even when nothing is crafted, the press writes the slot's own count, so {Fibre, 5} gives
        // 5 and the row with {RockShard, 0} gives 0.
        EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")), TextOf(Num(c.slot.count)));
        // Column 0 must stay empty, since a surplus may be handed back only by a recipe that has
        // really acted.
        EXPECT_EQ(Cell("inventory", 0), kEmpty);
    }
    // One comparison covers the whole table, so a failure here does not say which row dropped
    // something.
    EXPECT_EQ(world.Instances("oFibre").size() + world.Instances("oTwig").size(), before);
    EXPECT_EQ(TextOf(world.Global("tutorialHandleCraft")), "1");
    EXPECT_EQ(TextOf(world.Global("tutorialShardCraft")), "1");
}

TEST_F(Recipes, OnlyAPressInTheCraftingSlotsBoxCrafts)
{
    // The stacks are exactly what a handle needs, so each press below that crafts nothing does so
    // because of where the mouse is, not for want of material.
    const Case handle{"Handle", {Fibre, 6}, {Twig, 5}, Inventory, {}, {}, 0};

    // Another slot under the mouse: its count goes to its amountInt and nothing else changes.
    Prepare(handle);
    // 9 fibres here and the 5 twigs on the cursor would satisfy the handle's needs too, so this
    // also proves that an ordinary slot does not craft even with a matching pair.
    SetCell("inventory", 2, {Fibre, 9});
    // The crafting slot's box is moved well to the right of the mouse, which leaves slot 2 as the
    // one meant to be hit.
    MoveBox(slots[6], mouseX + 100, mouseY);
    PointInside(slots[2]);
    Press(slots[2]);
    EXPECT_EQ(TextOf(world.Var(slots[2], "amountInt")), "9");
    EXPECT_EQ(Cell("inventory", 2), (Stack{Fibre, 9}));
    EXPECT_EQ(Cell("inventory", 6), handle.slot);
    EXPECT_EQ(Cell("mouse_slot", 0), handle.cursor);
    EXPECT_EQ(TextOf(world.Var(slots[2], "craftingProcess")), "0");

    // One unit past the right or the bottom edge: not even amountInt.
    for (auto [left, top] : {std::pair{mouseX - 24, mouseY - 2}, {mouseX - 2, mouseY - 28}})
    {
        Prepare(handle);
        // The box reaches 23 units right and 27 units down from its corner. A left of mouseX - 24
        // therefore ends at mouseX - 1, while the top of mouseY - 2 keeps the mouse inside
        // vertically; the second pair does the reverse, so each pass misses on one axis only.
        MoveBox(slots[6], left, top);
        // Checks the box size that the offsets depend on. If the slot's box changed, the presses
        // could miss by more than one unit or not at all, and the edge would no longer be tested.
        ASSERT_TRUE(world.Var(slots[6], "bbox_right").val == mouseX - 1 ||
                    world.Var(slots[6], "bbox_bottom").val == mouseY - 1);
        Press(slots[6]);
        // Still the value from before the press. A press that reached the slot would have written
        // its count, 6.
        EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")), "-1");
        EXPECT_EQ(Cell("inventory", 6), handle.slot);
    }

    // On the right and bottom edges: inside. The crafting panel's flag is not looked at.
    world.SetGlobal("craftingOpen", Num(0));
    Prepare(handle);
    // One unit further than the misses above, on both axes at once: the right edge is now mouseX
    // and the bottom edge mouseY, so the mouse is on the corner, and both edges have to count as
    // inside for the handle to be made.
    MoveBox(slots[6], mouseX - 23, mouseY - 27);
    ASSERT_EQ(world.Var(slots[6], "bbox_right").val, mouseX);
    ASSERT_EQ(world.Var(slots[6], "bbox_bottom").val, mouseY);
    Press(slots[6]);
    EXPECT_EQ(Cell("inventory", 6), (Stack{Handle, 1}));
}

TEST_F(Recipes, TheHandleAndTheShardsClearTheirHints)
{
    const Case handle{"Handle", {Fibre, 6}, {Twig, 5}, Inventory, {}, {}, 0};
    const Case shards{"RockShard", {SmallRock, 3}, {SmallRock, 3}, Inventory, {}, {}, 0};
    // Only a hint of exactly 1 is cleared. The 0 shows that a cleared hint stays cleared, and the
    // 2 that the recipe compares with 1 rather than resetting whatever it finds.
    for (double before : {1.0, 0.0, 2.0})
    {
        world.SetGlobal("tutorialHandleCraft", Num(before));
        world.SetGlobal("tutorialShardCraft", Num(before));
        Prepare(handle);
        Press(slots[6]);
        EXPECT_EQ(TextOf(world.Global("tutorialHandleCraft")), before == 1 ? "0" : TextOf(Num(before)));
        // The handle must leave the shards' hint alone. This has to be checked before the shards
        // are crafted, since that press may clear it.
        EXPECT_EQ(TextOf(world.Global("tutorialShardCraft")), TextOf(Num(before)));
        Prepare(shards);
        Press(slots[6]);
        EXPECT_EQ(TextOf(world.Global("tutorialShardCraft")), before == 1 ? "0" : TextOf(Num(before)));
        // The hint's value has no bearing on the craft: 3 rocks from each side give 6 shards on
        // all three passes.
        EXPECT_EQ(Cell("inventory", 6), (Stack{RockShard, 6}));
    }
}

// Tests the limit from both sides with the same stacks: at 12 the recipe is refused, at 11 it
// acts.
TEST_F(Recipes, TheBackpackIsMadeOnlyBelowTwelveUsableColumns)
{
    const Case backpack{"Backpack", {Twine, 9}, {Hide, 16}, Inventory, {}, {}, 0};
    Prepare(backpack);
    // Set after Prepare, so that this is the value in force when the press comes. The same order
    // is kept for 11 below.
    world.SetGlobal("backpackEquippedNum", Num(12));
    Press(slots[6]);
    EXPECT_EQ(Cell("inventory", 6), backpack.slot);
    EXPECT_EQ(Cell("mouse_slot", 0), backpack.cursor);
    EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "0");
    // The refusal still leaves the slot's count in amountInt, just like a press that is short of
    // material.
    EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")), "9");

    Prepare(backpack);
    world.SetGlobal("backpackEquippedNum", Num(11));
    Press(slots[6]);
    EXPECT_EQ(Cell("inventory", 6), (Stack{Backpack, 1}));
    // The backpack takes 6 of the 9 twine, and the other 3 return to the inventory as for any
    // other recipe.
    EXPECT_EQ(Cell("inventory", 0), (Stack{Twine, 3}));
}

TEST_F(Recipes, TheCanoeStandsThreeBelowThePlayerWithTwentyFiveUses)
{
    Prepare({"Canoe", {CanoeParts, 4}, {Plank, 12}, Inventory, {}, {}, 0});
    Press(slots[6]);
    const std::vector<CInstance*> canoes = world.Instances("oCanoe");
    // Stops the test if there is no canoe, because the lines below index the first element.
    ASSERT_EQ(canoes.size(), 1u);
    EXPECT_EQ(world.Var(canoes[0], "x").val, kPlayerX);
    // The canoe shares the player's x but stands 3 units further down, unlike surplus drops, which
    // lie exactly at the player's position.
    EXPECT_EQ(world.Var(canoes[0], "y").val, kPlayerY + 3);
    EXPECT_EQ(TextOf(world.Var(canoes[0], "durability")), "25");
    // The canoe leaves no product in the slot, so the recipe has to write the empty item itself,
    // and that must be a 64-bit integer too.
    EXPECT_EQ(KindOf(CellValue("inventory", 6, 0)), VALUE_INT64);
}

TEST_F(Recipes, WithoutAPlayerASurplusThatMustDropStopsTheRecipeQuietly)
{
    GameProbe::CallBuiltin("instance_destroy", {Num(static_cast<double>(oPlayer))});
    // A destroyed instance can remain listed until the current step is over, so one frame is run
    // before the next line checks that the player is gone.
    world.Frames(1);
    ASSERT_TRUE(world.Instances("oPlayer").empty());
    // The mouse position is read again after the frame, so that the box is placed around the
    // position the game now reports.
    mouseX = GameProbe::Global("mouse_x").val;
    mouseY = GameProbe::Global("mouse_y").val;
    PointInside(slots[6]);
    // The two cases need the player for different reasons. The handle has 3 fibres left over that
    // must go to the ground; the canoe uses its 4 parts and 10 planks completely, but has to be
    // placed beside the player.
    for (const Case& c : {Case{"Handle", {Fibre, 9}, {Twig, 5}, Ground, {}, {}, 0},
                          Case{"Canoe", {CanoeParts, 4}, {Plank, 10}, Ground, {}, {}, 0}})
    {
        SCOPED_TRACE(c.recipe);
        Prepare(c);
        const size_t fibres = world.Instances("oFibre").size();
        EXPECT_NO_THROW(Press(slots[6]));
        // Both pairs are enough to craft from, yet nothing may be taken: without a player the
        // recipe gives up before it changes a stack, so no material is lost.
        EXPECT_EQ(Cell("inventory", 6), c.slot);
        EXPECT_EQ(Cell("mouse_slot", 0), c.cursor);
        EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "0");
        EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")), TextOf(Num(c.slot.count)));
        EXPECT_EQ(world.Instances("oFibre").size(), fibres);
        EXPECT_TRUE(world.Instances("oCanoe").empty());
    }
}

TEST_F(Recipes, WithoutTheDropLayerTheFirstDropRaisesAndTheStacksStay)
{
    // 5 pits leave 7 berries over, and with room only on the ground the recipe has to create
    // objects, which is the step that will fail.
    Prepare({"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Ground, {}, {}, 0});
    QXRValue layer;
    layer = "InstancesDeactivate";
    GameProbe::CallBuiltin("layer_destroy", {layer});
    // The script is called directly below and not through Press, so the flag gets its starting
    // value here; otherwise the check for 0 at the end could be reading an older value.
    world.SetVar(slots[6], "craftingProcess", Num(0));
    try
    {
        world.CallScript("CraftBerryPitBle", {}, slots[6]);
        // Reached only if the script returns normally. Without it the test would pass when no
        // error is raised, since the checks on the error are all inside the handler.
        ADD_FAILURE() << "no error raised";
    }
    catch (const QXKSCException& error)
    {
        // Only a fragment of the message is matched, so the rest of its wording may change without
        // breaking the test; the full text is printed on failure.
        EXPECT_NE(std::string(error.Message()).find("does not exist"), std::string::npos) << error.Message();
        const QXRValue trace = GameProbe::CallBuiltin(
            "variable_struct_get", {QXRValue(error.GetExceptionObject()), Str("stacktrace")});
        // Entry 0 is the innermost frame and must name the recipe itself. The extra quotes are
        // there because TextOf shows a string value with its quotation marks.
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("array_get", {trace, Num(0)})),
                  "\"ksc_Script_CraftBerryPitBle (line 2)\"");
    }
    // The drops come before the recipe writes either stack, so an error at the first one leaves
    // all 12 and 5 berries in place.
    EXPECT_EQ(Cell("inventory", 6), (Stack{BerryBle, 12}));
    EXPECT_EQ(Cell("mouse_slot", 0), (Stack{BerryBle, 5}));
    EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "0");
    // The count was already written when the drop failed, while the flag was not. Together the two
    // values fix the order: amountInt first, then the drops, and the stacks and craftingProcess
    // after them.
    EXPECT_EQ(TextOf(world.Var(slots[6], "amountInt")), "12");
}

TEST_F(Recipes, ASurplusThatWouldTakeAStackPastSixteenFillsAnEmptyColumn)
{
    // Pairs a press with the stack already in column 0 and with what columns 0 and 1 must hold
    // afterwards, which the plain table has no fields for.
    struct Capped
    {
        Case press;
        Stack column0Before, column0After, column1After;
    };
    // clang-format off
    const Capped cases[] = {
        {{"Arrow", {RockShard, 12}, {Shaft, 4}, Inventory, {ArrowItem, 4}, kEmpty, 8}, {RockShard, 15}, {RockShard, 15}, {RockShard, 8}},
        {{"ShavedTwig", {RockShard, 4}, {Twig, 6}, Inventory, {ShavedTwig, 6}, kEmpty, 4}, {RockShard, 15}, {RockShard, 15}, {RockShard, 4}},
        {{"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Inventory, {BerryPitBle, 5}, kEmpty, 7}, {BerryBle, 15}, {BerryBle, 15}, {BerryBle, 7}},
        {{"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Inventory, {BerryPitBle, 5}, kEmpty, 7}, {BerryBle, 9}, {BerryBle, 16}, kEmpty},
    };
    // clang-format on
    for (const Capped& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.press.recipe << " beside " << c.column0Before);
        Prepare(c.press);
        // Placed after Prepare, so that the stack is there when the surplus looks for a column
        // with the same item.
        SetCell("inventory", 0, c.column0Before);
        Press(slots[6]);
        EXPECT_EQ(Cell("inventory", 6), c.press.slotAfter);
        EXPECT_EQ(Cell("mouse_slot", 0), c.press.cursorAfter);
        // A surplus is never split. 8 shards beside 15 would make 23, so column 0 keeps its 15
        // rather than being filled up to 16. In the last case 9 and 7 make exactly 16, which is
        // still allowed, and the stacks merge.
        EXPECT_EQ(Cell("inventory", 0), c.column0After);
        // The whole surplus moves to the next empty column, all 8 shards in the first case; after
        // the merge in the last case this column must stay empty.
        EXPECT_EQ(Cell("inventory", 1), c.column1After);
    }
}
