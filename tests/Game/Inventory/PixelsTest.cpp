// The slots' and the cursor's badges on the EGL context: the game started in process on it, each
// draw-GUI event run with its grid set, the GUI shown 1:1 in the 640 × 480 window over a grey
// ground, and the window read back. Where a disc is drawn the pixel just below its centre (under
// the count) has the disc's colour; where a gate hides the slot it keeps the ground's.
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_View.h"
#include "support/GLContext.h"
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
constexpr const char *kInv = "oInventorySlots", *kPack = "oBackpackSlots", *kTrunk = "oTrunkSlots",
                     *kCursor = "oInventory";
constexpr uint32_t kGround = 0xFF808080u, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// Opens the context before the game starts, so the game's pages and draws go to it.
struct OnEgl
{
    OnEgl() { opened = GLContext_Open(&error); }
    bool opened = false;
    std::string error;
};

// One drawn stack: the event of `object`'s slot `column` (or the cursor, column -1), the grid set,
// a flag set to `flagValue`, and the disc expected at (x, y) from the anchor (none: `colour` 0).
struct Shown
{
    const char* name;
    const char* object;
    int column;
    Stack stack;
    const char* flag;
    double flagValue;
    double x, y;     // the disc's centre
    uint32_t colour; // kWhite, kBlack, or 0: nothing drawn there
};
} // namespace

class Pixels : private OnEgl, public InventoryWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(opened) << error;
        InventoryWorld::SetUp();
    }
    static void ShowGui()
    {
        Graphics::Flush();
        Graphics_SetDeviceSize(kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
        Graphics::Clear(kGround, 1, 0, 3);
    }
    // The pixel 5 below (x, y), where a disc's colour shows under its count.
    static uint32_t UnderCentre(double x, double y)
    {
        Graphics::Flush();
        return GLContext_Pixel(int32_t(x), int32_t(y) + 5);
    }

    void Check(const Shown& s)
    {
        SCOPED_TRACE(s.name);
        for (const char* g : {"inventory", "backpackInventory", "trunkInventory", "mouse_slot"})
            GameProbe::CallBuiltin("ds_grid_clear", {world.Global(g), Num(0)});
        for (const char* flag : {"gamePaused", "notesOpen", "loadingProcess", "playerDie", "dropLoot"})
            world.SetGlobal(flag, Num(0));
        world.SetGlobal("selectItem", Num(0));
        world.SetGlobal("craftingOpen", Num(1));
        world.SetGlobal("backpackOpen", Num(1));
        world.SetGlobal("trunkOpen", Num(1));
        world.SetGlobal("backpackEquippedNum", Num(12));
        if (s.flag) world.SetGlobal(s.flag, Num(s.flagValue));
        const bool cursor = s.column < 0;
        const char* grid = cursor                                       ? "mouse_slot"
                           : std::string(s.object) == "oInventorySlots" ? "inventory"
                           : std::string(s.object) == "oBackpackSlots"  ? "backpackInventory"
                                                                        : "trunkInventory";
        Put(grid, cursor ? 0 : s.column, s.stack);
        CInstance* drawer = cursor ? Only(world, "oInventory") : SlotsOf(s.object).at(s.column);
        double ax = 0, ay = 0;
        if (cursor)
        {
            ax = GameProbe::CallBuiltin("device_mouse_x_to_gui", {Num(0)}).val;
            ay = GameProbe::CallBuiltin("device_mouse_y_to_gui", {Num(0)}).val;
        }
        else
        {
            world.SetVar(drawer, "gox", Num(0));
            world.SetVar(drawer, "goy", Num(0));
        }
        ShowGui();
        world.CallEvent(drawer, EVENT_DRAW, 64);
        const uint32_t got = UnderCentre(ax + s.x, ay + s.y);
        if (s.colour != 0)
            EXPECT_EQ(got, s.colour) << std::hex << got;
        else
            EXPECT_EQ(got, kGround) << std::hex << got;
    }
};

TEST_F(Pixels, DiscsWhereTheExamplesPutThemAndNoneBehindAGate)
{
    const Shown cases[] = {
        // The cursor stack, from the pointer.
        {"cursor: 5 twigs", kCursor, -1, {Twig, 5}, nullptr, 0, -22, -24, kBlack},
        {"cursor: a hatchet of 9", kCursor, -1, {Hatchet, 9}, nullptr, 0, -22, -24, kWhite},
        {"cursor: a paddle", kCursor, -1, {Paddle, 1}, nullptr, 0, -22, -24, 0},
        {"cursor: paused", kCursor, -1, {Twig, 5}, "gamePaused", 1, -22, -24, 0},
        {"cursor: notebook", kCursor, -1, {Twig, 5}, "notesOpen", 1, -22, -24, 0},
        {"cursor: dead", kCursor, -1, {Twig, 5}, "playerDie", 1, -22, -24, 0},
        // The selected column through the highlight.
        {"highlight 0, a hatchet of 7", kInv, 0, {Hatchet, 7}, "selectItem", 0, 22, 240, kWhite},
        {"highlight 2, 10 twigs", kInv, 2, {Twig, 10}, "selectItem", 2, 70, 240, kBlack},
        {"highlight 5, a shovel of 25", kInv, 5, {Shovel, 25}, "selectItem", 5, 142, 240, kWhite},
        // Hotbar and crafting slot.
        {"hotbar: 10 logs", kInv, 1, {Log, 10}, nullptr, 0, 46, 240, kBlack},
        {"hotbar: a bow of 15", kInv, 3, {Bow, 15}, nullptr, 0, 94, 240, kWhite},
        {"hotbar: paused still drawn", kInv, 1, {Log, 10}, "gamePaused", 1, 46, 240, kBlack},
        {"hotbar: loading", kInv, 1, {Log, 10}, "loadingProcess", 1, 46, 240, 0},
        {"hotbar: dead", kInv, 1, {Log, 10}, "playerDie", 1, 46, 240, 0},
        {"crafting: 5 twigs", kInv, 6, {Twig, 5}, nullptr, 0, 189, 240, kBlack},
        {"crafting: paused", kInv, 6, {Twig, 5}, "gamePaused", 1, 189, 240, 0},
        {"crafting: notebook", kInv, 6, {Twig, 5}, "notesOpen", 1, 189, 240, 0},
        // Backpack and trunk.
        {"backpack row 1", kPack, 2, {Twig, 10}, nullptr, 0, 69, 32, kBlack},
        {"backpack row 2, a hatchet", kPack, 7, {Hatchet, 10}, nullptr, 0, 45, 55, kWhite},
        {"backpack column 12", kPack, 12, {Backpack, 3}, "backpackEquippedNum", 0, 450, 242, kBlack},
        {"backpack: none worn", kPack, 0, {Twig, 3}, "backpackEquippedNum", 0, 21, 32, 0},
        {"backpack: 8 worn, column 7", kPack, 7, {Twig, 3}, "backpackEquippedNum", 8, 45, 55, kBlack},
        {"backpack: 8 worn, column 8", kPack, 8, {Twig, 3}, "backpackEquippedNum", 8, 69, 55, 0},
        {"backpack: paused", kPack, 2, {Twig, 10}, "gamePaused", 1, 69, 32, 0},
        {"backpack: closed", kPack, 2, {Twig, 10}, "backpackOpen", 0, 69, 32, 0},
        {"trunk column 8", kTrunk, 8, {Log, 5}, nullptr, 0, 292, 57, kBlack},
        {"trunk: loading", kTrunk, 8, {Log, 5}, "loadingProcess", 1, 292, 57, 0},
        {"trunk: notebook", kTrunk, 8, {Log, 5}, "notesOpen", 1, 292, 57, 0},
    };
    for (const Shown& s : cases)
        Check(s);
}
