// The slot clicks through the code table, one table per family: start cells, flags and mode, the
// press (the global mouse event on the slot under the mouse), end cells and mode. Rows marked
// "mended" fail on the rules as first written: a drop never fills a slot past 16 (12 in the worn
// backpacks' column), a tool on the cursor is never split into an empty slot, and the worn
// backpacks' column takes at most 12.
#include "Files/Event/Event_Types.h"
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
// Plays one mouse press per table row and compares the slot, the cursor and the slot's mode with
// the row's end values. Clicks::Run clears the grids, sets the flags, fills the slot's cell and
// the cursor's, puts the mouse in the slot and calls its mouse event. The inventory, backpack and
// trunk tables share Run and differ in the object and grid names they pass. The last test bypasses
// Run to send one press to all inventory slots. These defaults let an ordinary row leave its flags
// out.
struct Flags
{
    double paused = 0, notes = 0, craftingOpen = 1, backpackOpen = 1, trunkOpen = 1, usable = 3;
};

// Rows fill these fields by position, so a new field belongs at the end with a default, as flags
// has, or existing rows change meaning.
struct Press
{
    const char* what;
    // Serves both as the column in the grid and as the key of the slot instance.
    int column;
    Stack slot, held;
    // The mode of a right press: at 0 it lifts one unit from the slot to the cursor, at 1 it drops
    // one from the cursor into the slot.
    double oneDown;
    int button; // 53 left, 54 right
    Stack endSlot, endHeld;
    double endOneDown;
    Flags flags = {};
};

constexpr int kLeft = 53, kRight = 54;
} // namespace

class Clicks : public InventoryWorld
{
protected:
    // The game lives on through a whole table, so each row must set up all it depends on here and
    // take nothing from the row before.
    void Run(const char* object, const char* grid, const Press& p)
    {
        SCOPED_TRACE(std::string(object) + ": " + p.what);
        // Cleared before the two Put calls, which fill only one cell of the tested grid and the
        // cursor's.
        for (const char* g : {"inventory", "backpackInventory", "trunkInventory", "mouse_slot"})
            GameProbe::CallBuiltin("ds_grid_clear", {world.Global(g), Num(0)});
        world.SetGlobal("gamePaused", Num(p.flags.paused));
        world.SetGlobal("notesOpen", Num(p.flags.notes));
        world.SetGlobal("craftingOpen", Num(p.flags.craftingOpen));
        world.SetGlobal("backpackOpen", Num(p.flags.backpackOpen));
        world.SetGlobal("trunkOpen", Num(p.flags.trunkOpen));
        // Stays 1 in every row; the row without a worn backpack differs in the usable count of 0,
        // set on the next line.
        world.SetGlobal("backpackEquipped", Num(1));
        world.SetGlobal("backpackEquippedNum", Num(p.flags.usable));
        Put(grid, p.column, p.slot);
        Put("mouse_slot", 0, p.held);
        CInstance* slot = SlotsOf(object).at(p.column);
        // The mode belongs to the slot instance, not to the game, so it would carry over from an
        // earlier row on the same slot.
        world.SetVar(slot, "oneDown", Num(p.oneDown));
        // Must come before the event, since a slot acts only when the mouse is in its box.
        PutMouseIn(slot);
        world.CallEvent(slot, EVENT_MOUSE, p.button);
        // Reads the columns from 0 up to the tested one and compares the last of them.
        EXPECT_EQ(Columns(world, grid, p.column + 1)[static_cast<size_t>(p.column)], p.endSlot);
        EXPECT_EQ(Columns(world, "mouse_slot", 1)[0], p.endHeld);
        EXPECT_EQ(world.Var(slot, "oneDown").val, p.endOneDown);
    }
};

TEST_F(Clicks, InventorySlots)
{
    Flags paused, notes, closed;
    paused.paused = 1;
    notes.notes = 1;
    closed.craftingOpen = 0;
    // A left press swaps different items and merges equal ones up to 16: 10 + 9 twigs leave 16 and
    // 3, and 17 + 5 leave 16 and 6. Two tools of one kind stay put. A right press on an empty slot
    // in lift mode puts one unit down and turns to drop mode. Column 6 is the crafting slot: 6
    // fibres with 5 twigs held become one handle. Closing it stops a left press but not a right
    // one.
    const Press presses[] = {
        {"swap", 2, {Twig, 10}, {Log, 3}, 0, kLeft, {Log, 3}, {Twig, 10}, 0},
        {"merge to 16", 2, {Twig, 10}, {Twig, 6}, 0, kLeft, {Twig, 16}, {None, 0}, 0},
        {"top up", 2, {Twig, 10}, {Twig, 9}, 0, kLeft, {Twig, 16}, {Twig, 3}, 0},
        {"a full stack takes nothing", 2, {Twig, 16}, {Twig, 5}, 0, kLeft, {Twig, 16}, {Twig, 5}, 0},
        {"17 back to 16", 2, {Twig, 17}, {Twig, 5}, 0, kLeft, {Twig, 16}, {Twig, 6}, 0},
        {"two hatchets stay", 2, {Hatchet, 4}, {Hatchet, 9}, 0, kLeft, {Hatchet, 4}, {Hatchet, 9}, 0},
        {"hatchet and bow swap", 2, {Hatchet, 4}, {Bow, 9}, 0, kLeft, {Bow, 9}, {Hatchet, 4}, 0},
        {"paused", 2, {Twig, 10}, {Log, 3}, 0, kLeft, {Twig, 10}, {Log, 3}, 0, paused},
        {"in the notebook", 2, {Twig, 10}, {Log, 3}, 1, kRight, {Twig, 10}, {Log, 3}, 1, notes},
        {"a left press returns to lift mode", 2, {Twig, 10}, {Log, 3}, 1, kLeft, {Log, 3}, {Twig, 10}, 0},
        {"a handle crafted", 6, {Fibre, 6}, {Twig, 5}, 1, kLeft, {Handle, 1}, {None, 0}, 1},
        {"into the open crafting slot", 6, {None, 0}, {Fibre, 6}, 0, kLeft, {Fibre, 6}, {None, 0}, 0},
        {"the closed crafting slot", 6, {Fibre, 6}, {Log, 3}, 0, kLeft, {Fibre, 6}, {Log, 3}, 0, closed},
        {"lift the last unit", 2, {Twig, 1}, {None, 0}, 0, kRight, {None, 0}, {Twig, 1}, 0},
        {"lift", 2, {Twig, 5}, {Twig, 3}, 0, kRight, {Twig, 4}, {Twig, 4}, 0},
        {"drop", 2, {Twig, 5}, {Twig, 3}, 1, kRight, {Twig, 6}, {Twig, 2}, 1},
        {"drop the last unit: still drop mode", 2, {Twig, 5}, {Twig, 1}, 1, kRight, {Twig, 6}, {None, 0}, 1},
        {"mended: no 17th unit", 2, {Twig, 16}, {Twig, 3}, 1, kRight, {Twig, 16}, {Twig, 3}, 1},
        {"a tool in the slot", 2, {Hatchet, 5}, {None, 0}, 0, kRight, {Hatchet, 5}, {None, 0}, 0},
        {"different items", 2, {Twig, 5}, {Log, 3}, 0, kRight, {Twig, 5}, {Log, 3}, 0},
        {"one unit into an empty slot", 2, {None, 0}, {Twig, 5}, 0, kRight, {Twig, 1}, {Twig, 4}, 1},
        {"mended: a hatchet is not split",
         2,
         {None, 0},
         {Hatchet, 10},
         0,
         kRight,
         {None, 0},
         {Hatchet, 10},
         0},
        {"both empty: drop mode", 2, {None, 0}, {None, 0}, 0, kRight, {None, 0}, {None, 0}, 1},
        {"empty slot in drop mode", 2, {None, 0}, {Twig, 5}, 1, kRight, {None, 0}, {Twig, 5}, 1},
        {"the crafting slot, closed, right press",
         6,
         {Twig, 5},
         {None, 0},
         0,
         kRight,
         {Twig, 4},
         {Twig, 1},
         0,
         closed},
    };
    // Run uses EXPECT checks, so a row that fails them does not stop the rows after it.
    for (const Press& p : presses)
        Run("oInventorySlots", "inventory", p);
}

TEST_F(Clicks, BackpackAndTrunkSlots)
{
    // One value closes both the backpack and the trunk, so both tables below can use it.
    Flags shut, none;
    shut.backpackOpen = 0;
    shut.trunkOpen = 0;
    none.usable = 0;
    // With usable at 3 a left press works on column 2 but not on column 3, while a right press
    // still lifts from column 5. Column 12 is apart from that count and takes only backpacks, as a
    // whole stack or not at all: 5 + 7 makes 12, but 6 + 7 leaves both stacks as they were.
    // Dropping the last unit returns to lift mode here, where an inventory slot stays in drop
    // mode.
    const Press backpack[] = {
        {"swap in a usable column", 2, {Twig, 10}, {Log, 3}, 0, kLeft, {Log, 3}, {Twig, 10}, 0},
        {"column 6 is a column",
         6,
         {Twig, 10},
         {Twig, 9},
         0,
         kLeft,
         {Twig, 16},
         {Twig, 3},
         0,
         {.usable = 12}},
        {"not usable", 3, {Twig, 10}, {Log, 3}, 0, kLeft, {Twig, 10}, {Log, 3}, 0},
        {"no backpack worn", 0, {Twig, 10}, {Log, 3}, 0, kLeft, {Twig, 10}, {Log, 3}, 0, none},
        {"closed", 2, {Twig, 10}, {Log, 3}, 0, kLeft, {Twig, 10}, {Log, 3}, 0, shut},
        {"backpacks into column 12", 12, {None, 0}, {Backpack, 5}, 0, kLeft, {Backpack, 5}, {None, 0}, 0},
        {"mended: not 13", 12, {None, 0}, {Backpack, 13}, 0, kLeft, {None, 0}, {Backpack, 13}, 0},
        {"5 + 7 backpacks", 12, {Backpack, 5}, {Backpack, 7}, 0, kLeft, {Backpack, 12}, {None, 0}, 0},
        {"6 + 7 backpacks", 12, {Backpack, 6}, {Backpack, 7}, 0, kLeft, {Backpack, 6}, {Backpack, 7}, 0},
        {"an empty cursor takes none", 12, {Backpack, 3}, {None, 0}, 0, kLeft, {Backpack, 3}, {None, 0}, 0},
        {"only backpacks into column 12", 12, {None, 0}, {Log, 3}, 0, kLeft, {None, 0}, {Log, 3}, 0},
        {"lift a backpack", 12, {Backpack, 3}, {None, 0}, 0, kRight, {Backpack, 2}, {Backpack, 1}, 0},
        {"mended: no 13th backpack",
         12,
         {Backpack, 12},
         {Backpack, 2},
         1,
         kRight,
         {Backpack, 12},
         {Backpack, 2},
         1},
        {"right press beyond the usable columns",
         5,
         {Twig, 4},
         {None, 0},
         0,
         kRight,
         {Twig, 3},
         {Twig, 1},
         0},
        {"drop the last unit: lift mode", 2, {Twig, 5}, {Twig, 1}, 1, kRight, {Twig, 6}, {None, 0}, 0},
    };
    for (const Press& p : backpack)
        Run("oBackpackSlots", "backpackInventory", p);
    // The trunk merges like the inventory, 10 + 10 leaving 16 and 4, and has no usable count:
    // column 15 works with the default flags. Like the backpack, it returns to lift mode after the
    // last unit is dropped.
    const Press trunk[] = {
        {"swap", 9, {Twig, 10}, {Log, 3}, 0, kLeft, {Log, 3}, {Twig, 10}, 0},
        {"10 + 10", 15, {Twig, 10}, {Twig, 10}, 0, kLeft, {Twig, 16}, {Twig, 4}, 0},
        {"7 + 9", 0, {Twig, 7}, {Twig, 9}, 0, kLeft, {Twig, 16}, {None, 0}, 0},
        {"closed", 0, {Twig, 7}, {Twig, 9}, 0, kLeft, {Twig, 7}, {Twig, 9}, 0, shut},
        {"drop the last unit: lift mode", 3, {Twig, 5}, {Twig, 1}, 1, kRight, {Twig, 6}, {None, 0}, 0},
        {"mended: no 17th unit", 3, {Twig, 16}, {Twig, 2}, 1, kRight, {Twig, 16}, {Twig, 2}, 1},
        {"mended: a bow is not split", 3, {None, 0}, {Bow, 7}, 0, kRight, {None, 0}, {Bow, 7}, 0},
    };
    for (const Press& p : trunk)
        Run("oTrunkSlots", "trunkInventory", p);
}

TEST_F(Clicks, OnlyTheSlotUnderTheMouseActsAndEdgesCount)
{
    std::map<int, CInstance*> slots = SlotsOf("oInventorySlots");
    Put("inventory", 1, {Twig, 10});
    Put("mouse_slot", 0, {Log, 3});
    // Set on a slot away from the mouse, to show that the reset happens even where the press does
    // nothing else.
    world.SetVar(slots.at(4), "craftingProcess", Num(1));
    // The inset of 0 tests the border of the box: it must count as inside for slot 1.
    PutMouseIn(slots.at(1), 0);
    // Every slot receives the press; the one whose box has the mouse on its edge acts.
    for (const auto& [column, slot] : slots)
        world.CallEvent(slot, EVENT_MOUSE, kLeft);
    EXPECT_EQ(Columns(world, "inventory", 2)[1], (Stack{Log, 3}));
    // If a second slot had acted as well, the swapped twigs would not be left whole on the cursor.
    EXPECT_EQ(Columns(world, "mouse_slot", 1)[0], (Stack{Twig, 10}));
    EXPECT_EQ(world.Var(slots.at(4), "craftingProcess").val, 0) << "reset on every slot";
}
