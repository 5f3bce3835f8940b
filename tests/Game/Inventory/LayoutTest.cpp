// The slots' drawing against their boxes: with every panel open and the camera moved, the centre
// of each of the 36 drawn icons, taken back to room coordinates (the GUI is the view scaled), lies
// inside its slot's box, and a left press put there through the host reaches that slot alone.
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
constexpr const char* kKinds[][2] = {{"oInventorySlots", "inventory"},
                                     {"oBackpackSlots", "backpackInventory"},
                                     {"oTrunkSlots", "trunkInventory"}};
constexpr int kWidths[] = {7, 13, 16};
} // namespace

class Layout : public InventoryWorld
{
protected:
    // Every column holds one cooked meat (no recipe takes it), the worn backpacks' column
    // `backpacks`; the cursor holds `held`.
    void Fill(double backpacks, const Stack& held)
    {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < kWidths[k]; ++c)
                Put(kKinds[k][1], c, {Item_MeatCooked, 1});
        Put("backpackInventory", 12, {Backpack, backpacks});
        Put("mouse_slot", 0, held);
    }
};

TEST_F(Layout, EveryDrawnIconLiesInItsSlotsBoxAndAPressThereReachesItAlone)
{
    for (const char* flag :
         {"gamePaused", "notesOpen", "loadingProcess", "playerDie", "dropLoot", "selectItem"})
        world.SetGlobal(flag, Num(0));
    for (const char* flag : {"craftingOpen", "backpackOpen", "trunkOpen"})
        world.SetGlobal(flag, Num(1));
    // The camera follows the player far from where the slots were made.
    CInstance* player = Only(world, "oPlayer");
    world.SetVar(player, "x", Num(3000));
    world.SetVar(player, "y", Num(2500));
    world.Frames(120);
    ASSERT_GT(View("x"), 1000);
    const double guiScale = GameProbe::CallBuiltin("display_get_gui_width").val / View("width");
    const double windowScale = GameProbe::CallBuiltin("window_get_width").val / View("width");

    int checked = 0;
    for (int k = 0; k < 3; ++k)
        for (int column = 0; column < kWidths[k]; ++column)
        {
            const char* object = kKinds[k][0];
            const char* grid = kKinds[k][1];
            SCOPED_TRACE(std::string(object) + " " + std::to_string(column));
            const bool wornColumn = std::string(grid) == "backpackInventory" && column == 12;
            Fill(wornColumn ? 11 : 12, {wornColumn ? Backpack : int64_t(Item_MeatCooked), 1});
            world.SetGlobal("backpackEquippedNum", Num(12));
            CInstance* slot = SlotsOf(object).at(column);

            // The icon: the first quad drawn, after the backdrop in the worn backpacks' column.
            const std::vector<Quad> quads = QuadsDrawn([&] { world.CallEvent(slot, EVENT_DRAW, 64); });
            const size_t icon = wornColumn ? 1 : 0;
            ASSERT_GT(quads.size(), icon);
            const double vx = View("x"), vy = View("y");
            const double rx = vx + quads[icon].cx / guiScale, ry = vy + quads[icon].cy / guiScale;
            EXPECT_GE(rx, world.Var(slot, "bbox_left").val);
            EXPECT_LE(rx, world.Var(slot, "bbox_right").val);
            EXPECT_GE(ry, world.Var(slot, "bbox_top").val);
            EXPECT_LE(ry, world.Var(slot, "bbox_bottom").val);

            // A left press at that point through the host, in a frame of the game.
            const int32_t wx = int32_t((rx - vx) * windowScale), wy = int32_t((ry - vy) * windowScale);
            QueuedInput::Move(wx, wy);
            QueuedInput::Press(1, wx, wy);
            world.Frames(1);
            QueuedInput::Release(1, wx, wy);
            world.Frames(1);
            for (int g = 0; g < 3; ++g)
            {
                const std::vector<Stack> cells = Columns(world, kKinds[g][1], kWidths[g]);
                for (int c = 0; c < kWidths[g]; ++c)
                {
                    const bool pressed = g == k && c == column;
                    const bool worn = g == 1 && c == 12;
                    const Stack expected = worn
                                               ? Stack{Backpack, pressed ? 12.0 : 12.0 - (wornColumn ? 1 : 0)}
                                               : Stack{Item_MeatCooked, pressed ? 2.0 : 1.0};
                    EXPECT_EQ(cells[size_t(c)], expected) << kKinds[g][1] << " " << c;
                }
            }
            EXPECT_EQ(Columns(world, "mouse_slot", 1)[0], kEmpty);
            ++checked;
        }
    EXPECT_EQ(checked, 36);
}
