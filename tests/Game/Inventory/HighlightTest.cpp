// HighlightInv on a slot instance: the badge's disc and count at the positions of the hotbar row,
// its colours by kind, none for a paddle or an empty slot.
#include "tests/Game/Inventory/InventoryWorld.h"

using Highlight = InventoryWorld;

TEST_F(Highlight, BadgesOnTheHotbarRow)
{
    const struct
    {
        int column;
        Stack stack;
        std::vector<std::string> disc, text; // draw_circle_color and draw_text_transformed_color
    } cases[] = {
        {2,
         {Twig, 10},
         {"70", "240", "9", "0", "0", "0"},
         {"62", "230", "\"10\"", "0.8", "0.8", "0", "16777215"}},
        {0,
         {Hatchet, 7},
         {"22", "240", "9", "16777215", "16777215", "0"},
         {"18", "230", "\"7\"", "0.8", "0.8", "0", "0"}},
        {5,
         {Shovel, 25},
         {"142", "240", "9", "16777215", "16777215", "0"},
         {"134", "230", "\"25\"", "0.8", "0.8", "0", "0"}},
        {1, {Paddle, 3}, {}, {}},
        {3, {None, 0}, {}, {}},
    };
    const std::map<int, CInstance*> slots = SlotsOf("oInventorySlots");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.column);
        Put("inventory", c.column, c.stack);
        CInstance* slot = slots.at(c.column);
        // Anchor at the origin, so the positions are the offsets themselves.
        world.SetVar(slot, "gox", Num(0));
        world.SetVar(slot, "goy", Num(0));
        RowRecorder draws{"draw_circle_color", "draw_text_transformed_color"};
        world.CallScript("HighlightInv", {}, slot);
        EXPECT_EQ(world.Var(slot, "matchX").val, 40);
        EXPECT_EQ(world.Var(slot, "matchY").val, 258);
        const std::vector<RowCall> discs = RowRecorder::Of("draw_circle_color");
        const std::vector<RowCall> texts = RowRecorder::Of("draw_text_transformed_color");
        ASSERT_EQ(discs.size(), c.disc.empty() ? 0u : 1u);
        ASSERT_EQ(texts.size(), discs.size());
        if (c.disc.empty()) continue;
        EXPECT_EQ(discs[0].args, c.disc);
        EXPECT_EQ(std::vector<std::string>(texts[0].args.begin(), texts[0].args.begin() + 7), c.text);
    }
}
