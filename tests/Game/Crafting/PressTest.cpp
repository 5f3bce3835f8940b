// The recipes through the inventory slots' left press: one acting row per recipe, each acting
// alone with no swap after it, also while the crafting panel is closed; and a drop that fails
// inside the press, with the recipe and the press in its stack trace, leaving the stack trace head
// and the array owner as they were.
#include "Files/Code/Exception.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Array.h"
#include "tests/Game/Crafting/CraftingWorld.h"

namespace
{
constexpr int32_t kGlobalLeftPress = 53;

// clang-format off
const Case kPresses[] = {
    {"Handle", {Fibre, 6}, {Twig, 5}, Inventory, {Handle, 1}, kEmpty, 0},
    {"Hatchet", {Handle, 1}, {RockShard, 6}, Inventory, {Hatchet, 10}, {RockShard, 1}, 0},
    {"Twine", {Sap, 10}, {Fibre, 10}, Inventory, {Twine, 2}, {Fibre, 2}, 8},
    {"Bow", {ShavedTwig, 13}, {Twine, 6}, Inventory, {Bow, 15}, kEmpty, 0},
    {"Shaft", {Twig, 16}, {Feather, 3}, Inventory, {Shaft, 3}, kEmpty, 10},
    {"Arrow", {RockShard, 5}, {Shaft, 3}, Inventory, {ArrowItem, 3}, kEmpty, 2},
    {"Backpack", {Twine, 9}, {Hide, 16}, Inventory, {Backpack, 1}, kEmpty, 3},
    {"Campfire", {Log, 3}, {SmallRock, 7}, Inventory, {CampfireItem, 1}, kEmpty, 0},
    {"LeafContainer", {Fibre, 3}, {Leaf, 16}, Inventory, {LeafContainer, 3}, {Leaf, 4}, 0},
    {"BerryPitPurple", {BerryPurp, 12}, {BerryPurp, 5}, Inventory, {BerryPitPurple, 5}, kEmpty, 7},
    {"BerryPitRd", {BerryRd, 12}, {BerryRd, 5}, Inventory, {BerryPitRd, 5}, kEmpty, 7},
    {"BerryPitPnk", {BerryPnk, 12}, {BerryPnk, 5}, Inventory, {BerryPitPnk, 5}, kEmpty, 7},
    {"BerryPitGrn", {BerryGrn, 12}, {BerryGrn, 5}, Inventory, {BerryPitGrn, 5}, kEmpty, 7},
    {"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Inventory, {BerryPitBle, 5}, kEmpty, 7},
    {"Fence", {Log, 15}, {Twine, 15}, Inventory, {FenceItem, 3}, {Twine, 3}, 3},
    {"Snare", {Twig, 12}, {Twine, 15}, Inventory, {SnareItem, 2}, {Twine, 3}, 4},
    {"RockShard", {SmallRock, 2}, {SmallRock, 15}, Inventory, {RockShard, 4}, {SmallRock, 13}, 0},
    {"ShavedTwig", {Twig, 12}, {RockShard, 1}, Inventory, {ShavedTwig, 12}, {RockShard, 1}, 0},
    {"Shovel", {SmallRock, 5}, {Handle, 1}, Inventory, {Shovel, 25}, kEmpty, 0},
    {"Plank", {Log, 5}, {Log, 9}, Inventory, {Plank, 5}, {Log, 4}, 0},
    {"Canoe", {CanoeParts, 4}, {Plank, 12}, Inventory, kEmpty, {Plank, 2}, 0},
    {"Paddle", {Log, 2}, {Handle, 1}, Inventory, {Paddle, 1}, kEmpty, 0},
    {"PaddleRefined", {Paddle, 1}, {Plank, 5}, Inventory, {PaddleRefined, 1}, kEmpty, 0},
};
// clang-format on

class Presses : public CraftingWorld
{
protected:
    void LeftPress() { world.CallEvent(slots[6], EVENT_MOUSE, kGlobalLeftPress); }
};
} // namespace

TEST_F(Presses, EachRecipeActsAloneThroughTheLeftPressAndNoSwapFollows)
{
    world.SetGlobal("gamePaused", Num(0));
    world.SetGlobal("notesOpen", Num(0));
    ASSERT_EQ(std::size(kPresses), PressOrder().size());
    for (double open : {1.0, 0.0})
    {
        world.SetGlobal("craftingOpen", Num(open));
        for (const Case& c : kPresses)
        {
            SCOPED_TRACE(testing::Message() << c.recipe << " craftingOpen " << open);
            Prepare(c);
            LeftPress();
            EXPECT_EQ(Cell("inventory", 6), c.slotAfter);
            EXPECT_EQ(Cell("mouse_slot", 0), c.cursorAfter);
            EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "1");
            EXPECT_EQ(Cell("inventory", 0), (Stack{c.surplus > 0 ? c.slot.item : None, c.surplus}));
        }
    }
}

TEST_F(Presses, ADropWithoutItsLayerRaisesInsideThePressAndLeavesTheStacks)
{
    world.SetGlobal("gamePaused", Num(0));
    world.SetGlobal("notesOpen", Num(0));
    world.SetGlobal("craftingOpen", Num(1));
    Prepare({"BerryPitBle", {BerryBle, 12}, {BerryBle, 5}, Ground, {}, {}, 0});
    QXRValue layer;
    layer = "InstancesDeactivate";
    GameProbe::CallBuiltin("layer_destroy", {layer});
    SQXStackTrace* head = SQXStackTrace::s_pStart;
    const int64_t owner = g_CurrentArrayOwner = 12345;
    try
    {
        LeftPress();
        ADD_FAILURE() << "no error raised";
    }
    catch (const QXKSCException& error)
    {
        const QXRValue trace = GameProbe::CallBuiltin(
            "variable_struct_get", {QXRValue(error.GetExceptionObject()), Str("stacktrace")});
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("array_get", {trace, Num(0)})),
                  "\"ksc_Script_CraftBerryPitBle (line 2)\"");
        // The press handler's own record follows.
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("array_get", {trace, Num(1)})),
                  "\"ksc_Object_oInventorySlots_Mouse_53 (line 2)\"");
    }
    // The error passed out through the recipe's frame and the press's: both gave the stack trace
    // head and the array owner back.
    EXPECT_EQ(SQXStackTrace::s_pStart, head);
    EXPECT_EQ(g_CurrentArrayOwner, owner);
    EXPECT_EQ(Cell("inventory", 6), (Stack{BerryBle, 12}));
    EXPECT_EQ(Cell("mouse_slot", 0), (Stack{BerryBle, 5}));
    EXPECT_EQ(TextOf(world.Var(slots[6], "craftingProcess")), "0");
}
