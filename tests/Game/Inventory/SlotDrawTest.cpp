// The inventory slots' draw-GUI event: the hand follows the selected column one call late; the
// crafting column, with its panel closed, gives its stack back to the inventory, the worn
// backpack or the ground (also while paused, loading or dead); the badges at the hotbar and
// crafting anchors and their gates; Q's drop from the selected column. Mended rows: the return
// drops planks and a shovel (with its uses), Q drops backpacks, and a tool's drop clears the
// request at once.
#include <cmath>

#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
constexpr double kPlayerX = 5000, kPlayerY = 6000;
constexpr int kGui = 64; // the draw-GUI event

// What a case expects on the ground: count is the number of new instances, not the number in the
// stack. A tool's stack number is its uses, so a hatchet of 7 makes one oHatchet with durability
// 7, while 5 twigs make five oTwig.
struct Made
{
    const char* object;
    int count;
    // Read from the last instance in the list; the rows that give it expect a single new one, so
    // first and last are the same.
    double durability; // of the first one made; -1: not looked at
};
} // namespace

class SlotDraw : public InventoryWorld
{
protected:
    // The base set-up has to run first, because the lookups need its world. player and slots are
    // then kept for the whole test; Reset alters their variables but leaves the instances in
    // place.
    void SetUp() override
    {
        InventoryWorld::SetUp();
        player = Only(world, "oPlayer");
        ASSERT_NE(player, nullptr);
        slots = SlotsOf("oInventorySlots");
        Reset();
    }
    // Empty grids, every flag 0, the player at a known place, the slots' anchors at the origin (so
    // the positions drawn are the offsets themselves).
    void Reset()
    {
        // Instances dropped by earlier cases are not removed: only grids, flags and positions are
        // restored, so the tests count new objects against a number taken beforehand.
        for (const char* g : {"inventory", "backpackInventory", "trunkInventory", "mouse_slot"})
            GameProbe::CallBuiltin("ds_grid_clear", {world.Global(g), Num(0)});
        // craftingOpen goes to 0 here, so after a Reset a draw of column 6 gives its stack back
        // unless the case opens the panel first. selectItem 0 makes column 0 the selected one.
        for (const char* flag : {"gamePaused", "notesOpen", "loadingProcess", "playerDie", "dropLoot",
                                 "craftingOpen", "selectItem", "backpackEquipped", "backpackEquippedNum"})
            world.SetGlobal(flag, Num(0));
        world.SetVar(player, "x", Num(kPlayerX));
        world.SetVar(player, "y", Num(kPlayerY));
        for (auto& [column, slot] : slots)
        {
            world.SetVar(slot, "gox", Num(0));
            world.SetVar(slot, "goy", Num(0));
        }
    }
    void Draw(int column) { world.CallEvent(slots.at(column), EVENT_DRAW, kGui); }
    // Every column's call, in column order, as one frame's GUI phase runs them.
    void DrawAll()
    {
        for (int c = 0; c < 7; ++c)
            Draw(c);
    }
    // Inventory columns 0-5 taken by one hatchet each: nothing stacks there.
    void FillHotbar()
    {
        for (int c = 0; c < 6; ++c)
            Put("inventory", c, {Hatchet, 1});
    }
    // A worn backpack with three usable columns.
    void WearBackpacks()
    {
        // In play the step event of column 12's slot derives both globals from the grid. No step
        // runs here, so they are set by hand and have to agree with the three backpacks put in.
        Put("backpackInventory", 12, {Backpack, 3});
        world.SetGlobal("backpackEquipped", Num(1));
        world.SetGlobal("backpackEquippedNum", Num(3));
    }
    size_t CountOf(const char* object) { return world.Instances(object).size(); }

    CInstance* player = nullptr;
    std::map<int, CInstance*> slots;
};

// Each destination is reached when the one before it has no room: an empty hotbar takes the stack,
// six hatchets push it on to backpack column 0, and without a worn backpack it lands at the
// player. So FillHotbar alone selects the ground, and FillHotbar with WearBackpacks the backpack.
TEST_F(SlotDraw, TheClosedCraftingSlotGivesItsStackBack)
{
    enum Where
    {
        ToInventory,
        ToBackpack,
        ToGround,
    };
    const struct
    {
        const char* name;
        Stack stack;
        Where where;
        const char* flag; // set to 1 before the call, or null
        Made made;
    } cases[] = {
        {"5 twigs to the inventory", {Twig, 5}, ToInventory, nullptr, {"oTwig", 0, -1}},
        {"also while paused", {Twig, 5}, ToInventory, "gamePaused", {"oTwig", 0, -1}},
        {"also while loading", {Twig, 5}, ToInventory, "loadingProcess", {"oTwig", 0, -1}},
        {"also while dead", {Twig, 5}, ToInventory, "playerDie", {"oTwig", 0, -1}},
        {"5 twigs to the worn backpack", {Twig, 5}, ToBackpack, nullptr, {"oTwig", 0, -1}},
        {"5 twigs to the ground", {Twig, 5}, ToGround, nullptr, {"oTwig", 5, -1}},
        {"arrows to the ground", {ArrowItem, 4}, ToGround, nullptr, {"oArrowItem", 4, -1}},
        {"a hatchet with its uses", {Hatchet, 7}, ToGround, "gamePaused", {"oHatchet", 1, 7}},
        {"a bow with its uses", {Bow, 15}, ToGround, nullptr, {"oBow", 1, 15}},
        {"mended: planks", {Plank, 3}, ToGround, nullptr, {"oPlank", 3, -1}},
        {"mended: a shovel with its uses", {Shovel, 12}, ToGround, nullptr, {"oShovel", 1, 12}},
        {"mended: canoe parts", {CanoeParts, 2}, ToGround, nullptr, {"oCanoeParts", 2, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        if (c.where != ToInventory) FillHotbar();
        if (c.where == ToBackpack) WearBackpacks();
        if (c.flag) world.SetGlobal(c.flag, Num(1));
        Put("inventory", 6, c.stack);
        const size_t before = CountOf(c.made.object);
        Draw(6);
        EXPECT_EQ(Columns(world, "inventory", 7)[6], kEmpty);
        // The emptied cell must hold an int64, a matter of kind that comparing the stack's numbers
        // does not settle.
        EXPECT_EQ(KindOf(CellValue("inventory", 6, 0)), uint32_t(VALUE_INT64));
        EXPECT_EQ(Columns(world, "inventory", 7)[0], (c.where == ToInventory ? c.stack : Stack{Hatchet, 1}));
        EXPECT_EQ(Columns(world, "backpackInventory", 13)[0], (c.where == ToBackpack ? c.stack : kEmpty));
        const std::vector<CInstance*> all = world.Instances(c.made.object);
        // The subtraction is unsigned, so losing an instance wraps to a huge number and fails too.
        // The loop below takes the new ones to be at the end of the list, from index before
        // onwards.
        ASSERT_EQ(all.size() - before, size_t(c.made.count));
        for (size_t i = before; i < all.size(); ++i)
        {
            EXPECT_EQ(world.Var(all[i], "x").val, kPlayerX) << "exactly at the player";
            EXPECT_EQ(world.Var(all[i], "y").val, kPlayerY);
        }
        if (c.made.durability >= 0)
        {
            EXPECT_EQ(world.Var(all.back(), "durability").val, c.made.durability);
        }
        // A second call with the panel still closed finds column 6 empty and must not drop the
        // stack again.
        Draw(6);
        EXPECT_EQ(CountOf(c.made.object) - before, size_t(c.made.count)) << "once only";
    }
}

TEST_F(SlotDraw, TheOpenCraftingSlotKeepsItsStack)
{
    world.SetGlobal("craftingOpen", Num(1));
    Put("inventory", 6, {Twig, 5});
    Draw(6);
    EXPECT_EQ(Columns(world, "inventory", 7)[6], (Stack{Twig, 5}));
    EXPECT_EQ(Columns(world, "inventory", 7)[0], kEmpty);
}

// dropLoot is the request: 1 asks for a drop, and the selected column's draw event carries it out,
// empties the column and sets it back to 0. An empty column makes nothing but still uses up the
// request.
TEST_F(SlotDraw, QDropsTheSelectedStackBesideThePlayer)
{
    const struct
    {
        const char* name;
        Stack stack;
        Made made;
    } cases[] = {
        {"3 logs", {Log, 3}, {"oLog", 3, -1}},
        {"a bow: the request cleared at once (mended)", {Bow, 15}, {"oBow", 1, 15}},
        {"a shovel with its uses", {Shovel, 9}, {"oShovel", 1, 9}},
        {"a hatchet with its uses", {Hatchet, 4}, {"oHatchet", 1, 4}},
        {"mended: backpacks", {Backpack, 2}, {"oBackpack", 2, -1}},
        {"an empty column", kEmpty, {"oLog", 0, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        world.SetGlobal("selectItem", Num(2));
        Put("inventory", 2, c.stack);
        // A neighbour with logs: in the first case it holds the same object that is counted, so a
        // drop from the wrong column would show in the count or in its own stack.
        Put("inventory", 1, {Log, 5});
        world.SetGlobal("dropLoot", Num(1));
        world.SetGlobal("gamePaused", Num(1)); // carried out while paused
        const size_t before = CountOf(c.made.object);
        // Drawn first, while the request is still pending, to show that a column which is not
        // selected leaves it alone.
        Draw(1);
        EXPECT_EQ(CountOf(c.made.object), before) << "another column does nothing";
        Draw(2);
        EXPECT_EQ(Columns(world, "inventory", 7)[2], kEmpty);
        EXPECT_EQ(Columns(world, "inventory", 7)[1], (Stack{Log, 5}));
        EXPECT_EQ(TextOf(world.Global("dropLoot")), "0");
        const std::vector<CInstance*> all = world.Instances(c.made.object);
        ASSERT_EQ(all.size() - before, size_t(c.made.count));
        for (size_t i = before; i < all.size(); ++i)
        {
            // For a drop by Q, x may be up to 4 to either side and y is exactly one more: x from
            // 4996 to 5004, y 6001. The crafting slot's return uses the bare position instead.
            EXPECT_LE(std::abs(world.Var(all[i], "x").val - kPlayerX), 4);
            EXPECT_EQ(world.Var(all[i], "y").val, kPlayerY + 1);
        }
        if (c.made.count > 1)
        {
            EXPECT_NE(world.Var(all[before], "x").val, world.Var(all.back(), "x").val) << "an offset each";
        }
        if (c.made.durability >= 0)
        {
            EXPECT_EQ(world.Var(all.back(), "durability").val, c.made.durability);
        }
    }
}

// The late hand follows from the order inside the event: the hand is taken from the column first
// and the drop comes after, so the call that empties the column still leaves Log in playerHold,
// and the next one finds None.
TEST_F(SlotDraw, QWaitsWhileLoadingOrDeadAndTheHandLagsOneCall)
{
    world.SetGlobal("selectItem", Num(0));
    Put("inventory", 0, {Log, 3});
    for (const char* flag : {"loadingProcess", "playerDie"})
    {
        SCOPED_TRACE(flag);
        world.SetGlobal(flag, Num(1));
        world.SetGlobal("dropLoot", Num(1));
        Draw(0);
        EXPECT_EQ(Columns(world, "inventory", 7)[0], (Stack{Log, 3}));
        EXPECT_EQ(TextOf(world.Global("dropLoot")), "1");
        EXPECT_EQ(ItemOf(world.Global("playerHold")), Log) << "the hand is kept even so";
        world.SetGlobal(flag, Num(0));
    }
    // dropLoot is still 1 from the loop, since neither gate used it up; with both flags back at 0
    // the next call carries it out.
    const size_t before = CountOf("oLog");
    Draw(0);
    EXPECT_EQ(CountOf("oLog") - before, 3u);
    EXPECT_EQ(ItemOf(world.Global("playerHold")), Log) << "until the column's next call";
    Draw(0);
    EXPECT_EQ(ItemOf(world.Global("playerHold")), None);
}

// The disc's centre lies 18 left of and 18 above the anchor: column 1 has its anchor at 24 + 40 =
// 64, so its disc is at (46, 240), and the crafting column's is at (189, 240). The count starts 10
// higher, and 4 or 8 further left for one or two digits.
TEST_F(SlotDraw, BadgesAtTheHotbarAndCraftingAnchors)
{
    // Column c's hotbar anchor is (24c + 40, 258), the crafting column's (207, 258).
    const struct
    {
        const char* name;
        int column;
        Stack stack;
        const char* flag; // set to 1, or null
        std::vector<std::string> disc, text;
    } cases[] = {
        {"10 logs",
         1,
         {Log, 10},
         nullptr,
         {"46", "240", "9", "0", "0", "0"},
         {"38", "230", "\"10\"", "16777215"}},
        {"9 logs",
         1,
         {Log, 9},
         nullptr,
         {"46", "240", "9", "0", "0", "0"},
         {"42", "230", "\"9\"", "16777215"}},
        {"a bow of 15 uses",
         3,
         {Bow, 15},
         nullptr,
         {"94", "240", "9", "16777215", "16777215", "0"},
         {"86", "230", "\"15\"", "0"}},
        {"a shovel of 0 uses",
         5,
         {Shovel, 0},
         nullptr,
         {"142", "240", "9", "16777215", "16777215", "0"},
         {"138", "230", "\"0\"", "0"}},
        {"the hotbar also while paused",
         1,
         {Log, 9},
         "gamePaused",
         {"46", "240", "9", "0", "0", "0"},
         {"42", "230", "\"9\"", "16777215"}},
        {"a paddle", 1, {Paddle, 3}, nullptr, {}, {}},
        {"a refined paddle", 1, {PaddleRefined, 3}, nullptr, {}, {}},
        {"an empty column", 1, kEmpty, nullptr, {}, {}},
        {"loading", 1, {Log, 9}, "loadingProcess", {}, {}},
        {"dead", 1, {Log, 9}, "playerDie", {}, {}},
        {"5 twigs in the crafting slot",
         6,
         {Twig, 5},
         nullptr,
         {"189", "240", "9", "0", "0", "0"},
         {"185", "230", "\"5\"", "16777215"}},
        {"crafting, paused", 6, {Twig, 5}, "gamePaused", {}, {}},
        {"crafting, notebook", 6, {Twig, 5}, "notesOpen", {}, {}},
        {"crafting, empty", 6, kEmpty, nullptr, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        // Without this, column 6 would hand its stack back instead of drawing a badge. Reset
        // leaves selectItem at 0 and no case uses column 0, so the hotbar cases draw their own
        // badge, not the highlight's.
        world.SetGlobal("craftingOpen", Num(1));
        if (c.flag) world.SetGlobal(c.flag, Num(1));
        Put("inventory", c.column, c.stack);
        RowRecorder draws{"draw_circle_color", "draw_text_transformed_color"};
        Draw(c.column);
        CInstance* slot = slots.at(c.column);
        EXPECT_EQ(TextOf(world.Var(slot, "matchX")), "40");
        EXPECT_EQ(TextOf(world.Var(slot, "matchY")), "258");
        EXPECT_EQ(TextOf(world.Var(slot, "matchXTwo")), "-177");
        EXPECT_EQ(TextOf(world.Var(slot, "matchYTwo")), "258");
        const std::vector<RowCall> discs = RowRecorder::Of("draw_circle_color");
        const std::vector<RowCall> texts = RowRecorder::Of("draw_text_transformed_color");
        ASSERT_EQ(discs.size(), c.disc.empty() ? 0u : 1u);
        ASSERT_EQ(texts.size(), discs.size());
        if (c.disc.empty()) continue;
        EXPECT_EQ(discs[0].args, c.disc);
        const std::vector<std::string>& t = texts[0].args;
        EXPECT_EQ((std::vector<std::string>{t[0], t[1], t[2], t[6]}), c.text);
        EXPECT_EQ((std::vector<std::string>{t[3], t[4], t[5], t[10]}),
                  (std::vector<std::string>{"0.8", "0.8", "0", "1"}));
    }
}

TEST_F(SlotDraw, TheSelectedColumnDrawsOnlyThroughTheHighlight)
{
    int highlights = 0;
    // Takes the place of the highlight script, counting calls and drawing nothing. With the
    // highlight's badge out of the way, an empty record after DrawAll means that the slot events
    // drew none of their own.
    GameWorld::StandIn spy(world.Row("ksc_Script_HighlightInv"),
                           [&](CInstance* self, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                           {
                               EXPECT_EQ(self, slots.at(3));
                               ++highlights;
                               return result;
                           });
    world.SetGlobal("selectItem", Num(3));
    Put("inventory", 3, {Log, 10});
    RowRecorder draws{"draw_circle_color", "draw_text_transformed_color"};
    DrawAll();
    EXPECT_EQ(highlights, 1);
    EXPECT_TRUE(RowRecorder::Calls().empty());
    world.SetGlobal("playerDie", Num(1));
    Draw(3);
    EXPECT_EQ(highlights, 1) << "dead: no highlight";
}

TEST_F(SlotDraw, PicturesAtTheHotbarAndCraftingAnchors)
{
    world.SetGlobal("selectItem", Num(0));
    world.SetGlobal("craftingOpen", Num(1));
    Put("inventory", 0, {Twig, 2});
    Put("inventory", 1, {Log, 3});
    // Returns the quads of one column's event, picture first. Columns with a badge have more quads
    // after it, so they are checked with at(0); those without are compared whole.
    const auto drawn = [&](int column) { return QuadsDrawn([&] { Draw(column); }); };
    // A hotbar column: its frame of sprite 96 at (24c + 40, 258), then its badge.
    EXPECT_EQ(drawn(1).at(0), SpriteQuad(sSlotItems, Log, 64, 258));
    EXPECT_EQ(drawn(2), std::vector<Quad>{SpriteQuad(sSlotItems, 0, 88, 258)}) << "empty: frame 0 alone";
    // The selected column: sprite 98 through the highlight, never sprite 96.
    EXPECT_EQ(drawn(0).at(0), SpriteQuad(sSlotItemsSelected, Twig, 40, 258));
    // The open crafting slot: its backdrop, then its frame, at (207, 258).
    EXPECT_EQ(drawn(6), (std::vector<Quad>{SpriteQuad(sSlotBackdrop, 0, 207, 258),
                                           SpriteQuad(sSlotItems, 0, 207, 258)}));
    for (const char* flag : {"gamePaused", "notesOpen"})
    {
        world.SetGlobal(flag, Num(1));
        EXPECT_TRUE(drawn(6).empty()) << flag;
        EXPECT_FALSE(drawn(1).empty()) << "the hotbar stays: " << flag;
        world.SetGlobal(flag, Num(0));
    }
    // Column 6 is empty here, so closing the panel only hides it, with no stack to give back.
    world.SetGlobal("craftingOpen", Num(0));
    EXPECT_TRUE(drawn(6).empty());
}
