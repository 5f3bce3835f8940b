// The panels' grids and the slot objects: the three grids and the cursor grid the panels make,
// the 36 slot instances' set-up, their boxes following the view, and the worn backpacks' column
// wearing what it holds.
#include "Files/Event/Event_Types.h"
#include "tests/Game/Inventory/InventoryWorld.h"

using SlotObjects = InventoryWorld;

// The slot widths add up to the 36 instances: 7 + 13 + 16. mouse_slot has a grid but no slot
// object, so its null slot skips the instance checks.
TEST_F(SlotObjects, ThePanelsMakeTheGridsAndTheSpawnerOneSlotPerColumn)
{
    const struct
    {
        const char* grid;
        const char* slot;
        int width;
    } kinds[] = {{"inventory", "oInventorySlots", 7},
                 {"backpackInventory", "oBackpackSlots", 13},
                 {"trunkInventory", "oTrunkSlots", 16},
                 {"mouse_slot", nullptr, 1}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.grid);
        EXPECT_EQ(GameProbe::CallBuiltin("ds_grid_width", {world.Global(k.grid)}).val, k.width);
        EXPECT_EQ(GameProbe::CallBuiltin("ds_grid_height", {world.Global(k.grid)}).val, 2);
        EXPECT_EQ(Columns(world, k.grid, k.width), std::vector<Stack>(static_cast<size_t>(k.width)));
        if (!k.slot) continue;
        const std::map<int, CInstance*> slots = SlotsOf(k.slot);
        // The map is keyed by column, so two instances on one column would leave it short of the
        // width.
        ASSERT_EQ(slots.size(), static_cast<size_t>(k.width));
        for (const auto& [column, slot] : slots)
        {
            EXPECT_EQ(world.Var(slot, "depth").val, 25000) << column;
            EXPECT_EQ(world.Var(slot, "mask_index").val, sSlotItems) << column;
            EXPECT_EQ(world.Var(slot, "image_xscale").val, 0.5) << column;
            EXPECT_EQ(world.Var(slot, "image_speed").val, 0) << column;
            // gox and goy begin as the start position; the drawing tests set them to 0 to get bare
            // offsets.
            EXPECT_EQ(world.Var(slot, "gox").val, world.Var(slot, "xstart").val) << column;
            EXPECT_EQ(world.Var(slot, "goy").val, world.Var(slot, "ystart").val) << column;
            EXPECT_EQ(world.Var(slot, "oneDown").val, 0) << column;
        }
    }
    // Each panel made a cursor grid; the trunk panel's, made last, stays.
    EXPECT_EQ(world.Global("mouse_slot").val, world.Global("trunkInventory").val + 1);
    for (const char* panel : {"oInventory", "oBackpackInventory", "oTrunkInventory"})
    {
        CInstance* made = Only(world, panel);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(world.Var(made, "depth").val, -30000) << panel;
        EXPECT_EQ(world.Var(made, "image_yscale").val, 2) << panel;
    }
}

TEST_F(SlotObjects, EverySlotKeepsItsOffsetFromTheView)
{
    const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
    // The second position moves right by 37 and up by 5, so an offset that piled up from call to
    // call, or an axis that was ignored, would show. A slot with xstart 100 would go from x 1100
    // to 1137.
    for (auto [left, top] : {std::pair{1000.0, 2000.0}, {1037.0, 1995.0}})
    {
        GameProbe::CallBuiltin("camera_set_view_pos", {camera, Num(left), Num(top)});
        for (const char* kind : {"oInventorySlots", "oBackpackSlots", "oTrunkSlots"})
            for (const auto& [column, slot] : SlotsOf(kind))
            {
                // The step event takes the slot's place from the view, so the camera has to be
                // moved before it.
                world.CallEvent(slot, EVENT_STEP, 0);
                EXPECT_EQ(world.Var(slot, "x").val, left + world.Var(slot, "xstart").val) << kind << column;
                EXPECT_EQ(world.Var(slot, "y").val, top + world.Var(slot, "ystart").val) << kind << column;
                EXPECT_EQ(world.Var(slot, "cx").val, left) << kind << column;
            }
    }
}

// The steps share one world with no reset between them, so each starts from the globals the last
// one left. That gives the emptied column its meaning: backpackEquippedNum has to drop from 1 to
// 0, not keep the old count.
TEST_F(SlotObjects, TheWornBackpacksColumnWearsWhatItHolds)
{
    const std::map<int, CInstance*> slots = SlotsOf("oBackpackSlots");
    const struct
    {
        const char* what;
        int column;
        Stack stack;
        double equipped, usable;
    } steps[] = {
        {"three backpacks", 12, {Backpack, 3}, 1, 3},
        {"a fourth", 12, {Backpack, 4}, 1, 4},
        {"taken out to one", 12, {Backpack, 1}, 1, 1},
        // Not worn any more: nothing is usable, whatever was counted before.
        {"the column emptied", 12, {None, 0}, 0, 0},
        {"worn again", 12, {Backpack, 2}, 1, 2},
        {"another item in the column", 12, {Log, 5}, 0, 0},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        Put("backpackInventory", s.column, s.stack);
        // Both globals follow column 12: backpacks there give 1 and the stack's count, anything
        // else 0 and 0, as with the 5 logs.
        world.CallEvent(slots.at(12), EVENT_STEP, 0);
        EXPECT_EQ(world.Global("backpackEquipped").val, s.equipped);
        EXPECT_EQ(world.Global("backpackEquippedNum").val, s.usable);
    }
    // A backpack in any other column wears nothing.
    Put("backpackInventory", 12, {None, 0});
    Put("backpackInventory", 5, {Backpack, 3});
    // Every backpack slot steps, so one that counted the backpacks in its own column, here column
    // 5, would be noticed.
    for (const auto& [column, slot] : slots)
        world.CallEvent(slot, EVENT_STEP, 0);
    EXPECT_EQ(world.Global("backpackEquipped").val, 0);
    // In play: a backpack put into column 12 is worn in the next step.
    Put("backpackInventory", 12, {Backpack, 3});
    // Runs a whole frame instead of calling the event directly, which shows that the game's own
    // step reaches the slot.
    world.Frames(1);
    EXPECT_EQ(world.Global("backpackEquippedNum").val, 3);
}
