// The backpack's and the trunk's slots drawing their columns: the picture (on its backdrop in the
// worn backpacks' column), the badge's disc and count at each region's anchors, which backpack
// columns draw for the backpacks worn, and the gate (loading, the panel's flag exactly 1, pause,
// notebook, death). The layout variables are written on every call, drawn or not.
#include "tests/Game/Inventory/InventoryWorld.h"

namespace
{
// The defaults describe a panel that draws: open, all twelve ordinary backpack columns usable, no
// gate raised. A row with nothing to vary passes {}, so changing a default changes what those rows
// mean.
struct PanelFlags
{
    double open = 1, usable = 12, loading = 0, paused = 0, notes = 0, dead = 0;
};

// The rows fill this struct by position, so the field order matters. Where draws is false, Run
// ignores px and py and expects no quads at all, and disc has to be empty.
struct PanelRow
{
    const char* name;
    bool backpack; // else the trunk
    int column;
    Stack stack;
    PanelFlags flags;
    bool draws;
    // Each picture x is the region's layout anchor plus 18: the backpack's 21, -123 and 162 give
    // 39, -105 and 180, the trunk's 290 and 99 give 308 and 117. Run adds the column's share, so
    // backpack column 7 is drawn at 168 - 105 = 63.
    double px, py;                 // the picture, from (24 × column, 0)
    std::vector<std::string> disc; // draw_circle_color's x, y, radius, colours; empty: no badge
    std::vector<std::string> text; // draw_text_transformed_color's x, y, text, colour
};

// Positions here are final, with the column's share already in: backpack column 2 has 48 + 21 =
// 69, and y is the picture's 50 less 18. The trunk's second row differs, with column 8 at 192 +
// 100 = 292 and 73 - 16 = 57.
std::vector<std::string> Disc(double x, double y, bool white)
{
    const std::string c = white ? "16777215" : "0";
    return {TextOf(Num(x)), TextOf(Num(y)), "9", c, c, "0"};
}
// The recorded text form keeps the quotes round a string argument, so they are added here. x lies
// 4 left of the disc's centre for one digit and 8 for two, y 10 above it: for a disc at (69, 32),
// 9 is at (65, 22) and 10 at (61, 22). The colour is the opposite of the disc's, so a row passes
// the same bool to both helpers.
std::vector<std::string> Count(double x, double y, const char* text, bool black)
{
    return {TextOf(Num(x)), TextOf(Num(y)), std::string("\"") + text + "\"", black ? "0" : "16777215"};
}
} // namespace

class PanelDraw : public InventoryWorld
{
protected:
    void Run(const PanelRow& r)
    {
        SCOPED_TRACE(r.name);
        const char* grid = r.backpack ? "backpackInventory" : "trunkInventory";
        GameProbe::CallBuiltin("ds_grid_clear", {world.Global(grid), Num(0)});
        world.SetGlobal(r.backpack ? "backpackOpen" : "trunkOpen", Num(r.flags.open));
        world.SetGlobal(r.backpack ? "trunkOpen" : "backpackOpen", Num(0));
        world.SetGlobal("backpackEquippedNum", Num(r.flags.usable));
        world.SetGlobal("loadingProcess", Num(r.flags.loading));
        world.SetGlobal("gamePaused", Num(r.flags.paused));
        world.SetGlobal("notesOpen", Num(r.flags.notes));
        world.SetGlobal("playerDie", Num(r.flags.dead));
        Put(grid, r.column, r.stack);
        CInstance* slot = SlotsOf(r.backpack ? "oBackpackSlots" : "oTrunkSlots").at(r.column);
        // With the anchor at the origin, the recorded positions are the bare offsets the rows
        // list.
        world.SetVar(slot, "gox", Num(0));
        world.SetVar(slot, "goy", Num(0));

        RowRecorder draws{"draw_circle_color", "draw_text_transformed_color"};
        const std::vector<Quad> quads = QuadsDrawn([&] { world.CallEvent(slot, EVENT_DRAW, 64); });

        const std::vector<std::string> layout =
            r.backpack ? std::vector<std::string>{"21", "50", "-123", "73", "162", "260"}
                       : std::vector<std::string>{"290", "50", "99", "73"};
        std::vector<std::string> written;
        // Stops at the layout's length, so the trunk slot, which has four values here, is not
        // asked for the third pair.
        for (const char* name : {"matchX", "matchY", "matchXTwo", "matchYTwo", "matchXThree", "matchYThree"})
            if (written.size() < layout.size()) written.push_back(TextOf(world.Var(slot, name)));
        EXPECT_EQ(written, layout);

        std::vector<Quad> pictures;
        const double px = 24 * r.column + r.px;
        if (r.draws && r.backpack && r.column == 12)
            pictures.push_back(SpriteQuad(sSlotBackdrop, 1, px, r.py));
        if (r.draws) pictures.push_back(SpriteQuad(sSlotItems, int32_t(r.stack.item), px, r.py));
        // Leaves Run when quads are missing, since the next check's iterator range would otherwise
        // go past the end.
        ASSERT_GE(quads.size(), pictures.size());
        EXPECT_EQ(std::vector<Quad>(quads.begin(), quads.begin() + long(pictures.size())), pictures)
            << "backdrop, then picture, before the badge";
        // The comparison above covers only the front of the list, because a badge adds quads after
        // the picture. Without a badge the count must match exactly, which for a hidden slot means
        // zero.
        if (r.disc.empty())
        {
            EXPECT_EQ(quads.size(), pictures.size()) << "no badge";
        }

        const std::vector<RowCall> discs = RowRecorder::Of("draw_circle_color");
        const std::vector<RowCall> texts = RowRecorder::Of("draw_text_transformed_color");
        // Must hold before the [0] accesses below; hidden slots, empty columns and paddles expect
        // no call to either function.
        ASSERT_EQ(discs.size(), r.disc.empty() ? 0u : 1u);
        ASSERT_EQ(texts.size(), discs.size());
        if (r.disc.empty()) return;
        EXPECT_EQ(discs[0].args, r.disc);
        const std::vector<std::string>& t = texts[0].args;
        EXPECT_EQ((std::vector<std::string>{t[0], t[1], t[2], t[6]}), r.text);
        // Arguments 3, 4, 5 and 10 are both scales, the angle and the alpha; the remaining three
        // colours, 7 to 9, are not compared.
        EXPECT_EQ((std::vector<std::string>{t[3], t[4], t[5], t[10]}),
                  (std::vector<std::string>{"0.8", "0.8", "0", "1"}));
    }
};

TEST_F(PanelDraw, BackpackSlots)
{
    // If two frames gave equal quads, a slot drawing the wrong item could still pass, so this is
    // settled before the rows run.
    ASSERT_NE(SpriteQuad(sSlotItems, Twig, 0, 0), SpriteQuad(sSlotItems, Log, 0, 0)) << "frames told apart";
    PanelFlags three, eight, none, half, closed, loading, paused, notes, dead;
    three.usable = 3;
    eight.usable = 8;
    none.usable = 0;
    // GameMaker takes a number above 0.5 as true, so 0.6 separates a comparison with 1 from a
    // plain truth test.
    half.open = 0.6;
    closed.open = 0;
    loading.loading = 1;
    paused.paused = 1;
    notes.notes = 1;
    dead.dead = 1;
    const PanelRow rows[] = {
        {"row 1, 10 twigs",
         true,
         2,
         {Twig, 10},
         three,
         true,
         39,
         50,
         Disc(69, 32, false),
         Count(61, 22, "10", false)},
        {"row 1, 9 twigs",
         true,
         2,
         {Twig, 9},
         three,
         true,
         39,
         50,
         Disc(69, 32, false),
         Count(65, 22, "9", false)},
        {"row 1, not worn", true, 3, {Twig, 9}, three, false, 0, 0, {}, {}},
        {"row 2, a hatchet of 10",
         true,
         7,
         {Hatchet, 10},
         eight,
         true,
         -105,
         73,
         Disc(45, 55, true),
         Count(37, 45, "10", true)},
        {"eight worn: column 8 not drawn", true, 8, {Twig, 1}, eight, false, 0, 0, {}, {}},
        {"row 2, last column",
         true,
         11,
         {Log, 4},
         {},
         true,
         -105,
         73,
         Disc(141, 55, false),
         Count(137, 45, "4", false)},
        {"a shovel of 0 uses",
         true,
         0,
         {Shovel, 0},
         {},
         true,
         39,
         50,
         Disc(21, 32, true),
         Count(17, 22, "0", true)},
        {"a paddle", true, 1, {Paddle, 5}, {}, true, 39, 50, {}, {}},
        {"a refined paddle", true, 1, {PaddleRefined, 12}, {}, true, 39, 50, {}, {}},
        {"an empty column", true, 1, kEmpty, {}, true, 39, 50, {}, {}},
        {"the worn backpacks",
         true,
         12,
         {Backpack, 3},
         three,
         true,
         180,
         260,
         Disc(450, 242, false),
         Count(446, 232, "3", false)},
        {"column 12 with none worn", true, 12, kEmpty, none, true, 180, 260, {}, {}},
        {"none worn: row 1 not drawn", true, 0, {Twig, 2}, none, false, 0, 0, {}, {}},
        {"a flag of 0.6 is not 1", true, 12, {Backpack, 3}, half, false, 0, 0, {}, {}},
        {"closed", true, 12, {Backpack, 3}, closed, false, 0, 0, {}, {}},
        {"loading", true, 12, {Backpack, 3}, loading, false, 0, 0, {}, {}},
        {"paused", true, 0, {Twig, 3}, paused, false, 0, 0, {}, {}},
        {"notebook", true, 0, {Twig, 3}, notes, false, 0, 0, {}, {}},
        {"dead", true, 12, {Backpack, 3}, dead, false, 0, 0, {}, {}},
    };
    for (const PanelRow& r : rows)
        Run(r);
}

TEST_F(PanelDraw, TrunkSlots)
{
    PanelFlags closed, paused, dead;
    closed.open = 0;
    paused.paused = 1;
    dead.dead = 1;
    // Column 7 ends the first row and column 8 starts the second, so the anchors are checked on
    // both sides of the change.
    const PanelRow rows[] = {
        {"row 1, 12 logs",
         false,
         0,
         {Log, 12},
         {},
         true,
         308,
         50,
         Disc(290, 32, false),
         Count(282, 22, "12", false)},
        {"row 1, last column",
         false,
         7,
         {Log, 2},
         {},
         true,
         308,
         50,
         Disc(458, 32, false),
         Count(454, 22, "2", false)},
        {"row 2: the badge's own anchor",
         false,
         8,
         {Log, 5},
         {},
         true,
         117,
         73,
         Disc(292, 57, false),
         Count(288, 47, "5", false)},
        {"row 2, a hatchet",
         false,
         15,
         {Hatchet, 3},
         {},
         true,
         117,
         73,
         Disc(460, 57, true),
         Count(456, 47, "3", true)},
        {"a paddle", false, 9, {Paddle, 1}, {}, true, 117, 73, {}, {}},
        {"an empty column", false, 9, kEmpty, {}, true, 117, 73, {}, {}},
        {"closed", false, 0, {Log, 12}, closed, false, 0, 0, {}, {}},
        {"paused", false, 0, {Log, 12}, paused, false, 0, 0, {}, {}},
        {"dead", false, 8, {Log, 12}, dead, false, 0, 0, {}, {}},
    };
    for (const PanelRow& r : rows)
        Run(r);
}
