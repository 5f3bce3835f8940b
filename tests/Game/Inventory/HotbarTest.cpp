// The inventory slots' step with keys pressed: 1-6 select (the highest wins) and Q asks for a drop
// also while paused, but not while the notebook is open (typed into a note); E on the selected column places
// at the preview or eats and drinks, using up one unit. Mended rows: nothing happens unless the selected
// column still holds the item in the hand, and a placing flag without its preview places nothing and raises
// nothing.
#include <set>

#include "Files/Event/Event_Types.h"
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
std::set<int32_t>& PressedKeys()
{
    static std::set<int32_t> keys;
    return keys;
}
void AnswerPressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetBool(&result, PressedKeys().count(int32_t(args[0].val)) > 0);
}

constexpr int32_t kKey1 = 49, kKey2 = 50, kKey5 = 53, kE = 69, kQ = 81;
} // namespace

class Hotbar : public InventoryWorld
{
protected:
    void SetUp() override
    {
        InventoryWorld::SetUp();
        for (const char* flag : {"gamePaused", "notesOpen", "canoeHold", "dropLoot", "selectItem",
                                 "canPlantTree", "canPlaceFence", "canPlantBushBerry", "canDig"})
            world.SetGlobal(flag, Num(0));
        world.SetGlobal("hungerValue", Num(100));
        world.SetGlobal("thirstValue", Num(100));
        world.SetGlobal("healthValue", Num(150));
        world.SetGlobal("maxHungerValue", Num(200));
        world.SetGlobal("maxThirstValue", Num(200));
    }
    // One step of every inventory slot with `keys` down in it.
    void Step(std::set<int32_t> keys)
    {
        PressedKeys() = std::move(keys);
        for (const auto& [column, slot] : SlotsOf("oInventorySlots"))
            world.CallEvent(slot, EVENT_STEP, EVENT_STEP_NORMAL);
        PressedKeys().clear();
    }
    // `item` x `count` in column 0, selected and in the hand.
    void Hold(int64_t item, double count)
    {
        Put("inventory", 0, {item, count});
        QXRValue held;
        held = static_cast<long long>(item);
        world.SetGlobal("playerHold", held);
    }
    CInstance* MakePreview(const char* name, int32_t object, double x, double y)
    {
        GameProbe::CallBuiltin("instance_create_layer",
                               {Num(x), Num(y), Str("InstancesActivate"), Num(object)});
        return world.Instances(name).back();
    }
    double G(const char* name) { return world.Global(name).val; }

    RowStandIn keys{"keyboard_check_pressed", AnswerPressed};
};

TEST_F(Hotbar, NumberKeysSelectAndQAsksForADropAlsoWhilePausedButNotInTheNotebook)
{
    world.SetGlobal("gamePaused", Num(1));
    Step({kKey2, kKey5});
    EXPECT_EQ(G("selectItem"), 4);
    Step({kQ});
    EXPECT_EQ(G("dropLoot"), 1);
    // Typed into a note, the digits and the q act nowhere in the world.
    world.SetGlobal("dropLoot", Num(0));
    world.SetGlobal("notesOpen", Num(1));
    Step({kKey1, kQ});
    EXPECT_EQ(G("selectItem"), 4);
    EXPECT_EQ(G("dropLoot"), 0);
}

TEST_F(Hotbar, EatingAndDrinking)
{
    const struct
    {
        const char* what;
        int64_t item;
        double count, hunger, thirst, maxThirst;
        Stack end;
        double endHunger, endThirst;
    } cases[] = {
        {"cooked meat 170", Item_MeatCooked, 3, 170, 100, 200, {Item_MeatCooked, 2}, 190, 100},
        {"cooked meat 190", Item_MeatCooked, 3, 190, 100, 200, {Item_MeatCooked, 2}, 200, 100},
        {"cooked meat 180", Item_MeatCooked, 3, 180, 100, 200, {Item_MeatCooked, 2}, 200, 100},
        {"the last blue berry", BerryBle, 1, 100, 195, 200, {None, 0}, 100, 200},
        {"pink berry", BerryPnk, 2, 198, 100, 200, {BerryPnk, 1}, 200, 105},
        {"purple berry", BerryPurp, 2, 100, 100, 200, {BerryPurp, 1}, 106, 100},
        {"green berry", BerryGrn, 2, 100, 100, 200, {BerryGrn, 1}, 110, 100},
        {"water caps at 200", Item_LeafContainerFilled, 1, 100, 190, 300, {None, 0}, 100, 200},
        {"raw meat is not eaten", Item_Meat, 2, 100, 100, 200, {Item_Meat, 2}, 100, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Hold(c.item, c.count);
        world.SetGlobal("hungerValue", Num(c.hunger));
        world.SetGlobal("thirstValue", Num(c.thirst));
        world.SetGlobal("maxThirstValue", Num(c.maxThirst));
        Step({kE});
        EXPECT_EQ(Columns(world, "inventory", 1)[0], c.end);
        EXPECT_EQ(G("hungerValue"), c.endHunger);
        EXPECT_EQ(G("thirstValue"), c.endThirst);
    }
    EXPECT_EQ(KindOf(CellValue("inventory", 0, 0)), VALUE_INT64) << "an emptied column";
    // The red berry costs 15 to 24 health, unbounded; nothing else changes.
    Hold(BerryRd, 2);
    world.SetGlobal("healthValue", Num(10));
    Step({kE});
    EXPECT_GE(G("healthValue"), 10 - 24);
    EXPECT_LE(G("healthValue"), 10 - 15);
    EXPECT_EQ(G("hungerValue"), 100);
}

TEST_F(Hotbar, EActsOnlyOnTheSelectedColumnOutsideThePauseTheNotebookAndTheCanoe)
{
    const char* blockers[] = {"gamePaused", "notesOpen", "canoeHold"};
    for (const char* blocker : blockers)
    {
        SCOPED_TRACE(blocker);
        Hold(Item_MeatCooked, 3);
        world.SetGlobal(blocker, Num(1));
        Step({kE});
        EXPECT_EQ(Columns(world, "inventory", 1)[0], (Stack{Item_MeatCooked, 3}));
        world.SetGlobal(blocker, Num(0));
    }
    // Mended: 2 and E in one step move the selection to an empty column before E: no count changes.
    Hold(Item_MeatCooked, 3);
    world.SetGlobal("hungerValue", Num(100));
    Step({kKey2, kE});
    EXPECT_EQ(G("selectItem"), 1);
    EXPECT_EQ(Columns(world, "inventory", 2), (std::vector<Stack>{{Item_MeatCooked, 3}, {None, 0}}));
    EXPECT_EQ(G("hungerValue"), 100);
}

TEST_F(Hotbar, PlacingAtThePreview)
{
    // Mended: the flag set but no preview: nothing placed, no error.
    Hold(Item_Acorn, 2);
    world.SetGlobal("canPlantTree", Num(1));
    Step({kE});
    EXPECT_EQ(Columns(world, "inventory", 1)[0], (Stack{Item_Acorn, 2}));
    EXPECT_TRUE(world.Instances("oSmallTree").empty());

    MakePreview("oTreePlantPhantom", oTreePlantPhantom, 1200, 1300);
    world.SetGlobal("canPlantTree", Num(0));
    Step({kE});
    EXPECT_TRUE(world.Instances("oSmallTree").empty()) << "a blocked spot";
    world.SetGlobal("canPlantTree", Num(1));
    Step({kE});
    ASSERT_EQ(world.Instances("oSmallTree").size(), 1u);
    EXPECT_EQ(world.Var(world.Instances("oSmallTree")[0], "x").val, 1200);
    EXPECT_EQ(Columns(world, "inventory", 1)[0], (Stack{Item_Acorn, 1}));

    CInstance* fencePreview = MakePreview("oFencePhantom", oFencePhantom, 1500, 1500);
    // The frame the preview shows for the fence to be placed (of the fence's eight).
    world.SetVar(fencePreview, "sprite_index", Num(sFence));
    world.SetVar(fencePreview, "image_index", Num(5));
    ASSERT_EQ(world.Var(fencePreview, "image_index").val, 5);
    world.SetGlobal("canPlaceFence", Num(1));
    Hold(FenceItem, 4);
    Step({kE});
    ASSERT_EQ(world.Instances("oFence").size(), 1u);
    EXPECT_EQ(world.Var(world.Instances("oFence")[0], "image_index").val, 5);

    CInstance* pitPreview = MakePreview("oBerryBushGrowPhantom", oBerryBushGrowPhantom, 1600, 1600);
    world.SetVar(pitPreview, "evolveBsh", Num(3));
    world.SetGlobal("canPlantBushBerry", Num(1));
    Hold(BerryPitRd, 1);
    Step({kE});
    ASSERT_EQ(world.Instances("oBerryBushGrow").size(), 1u);
    EXPECT_EQ(world.Var(world.Instances("oBerryBushGrow")[0], "evolveBsh").val, 3);
    EXPECT_EQ(Columns(world, "inventory", 1)[0], (Stack{None, 0}));

    MakePreview("oDigPhantom", oDigPhantom, 1700, 1700);
    world.SetGlobal("canDig", Num(1));
    Hold(Shovel, 1);
    Step({kE});
    EXPECT_EQ(world.Instances("oDig").size(), 1u);
    EXPECT_EQ(Columns(world, "inventory", 1)[0], (Stack{None, 0})) << "the shovel's last use";
}
