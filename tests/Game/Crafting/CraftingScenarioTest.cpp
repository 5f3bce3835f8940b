// Crafting in a new game played end to end (one world generation): fibres, twigs, small rocks and
// logs laid at the player and taken with one E; I opens the crafting panel; left clicks and right
// presses on the hotbar and the crafting slot make a handle, six rock shards from three and three
// rocks, a hatchet of 10 uses with one shard given back, and a campfire item; I closes the panel
// and the crafting slot gives the campfire item back to a column. Run twice for the same probes
// and picture.
//
// The picture of the crafting panel follows the game's art: renew it with QX_WRITE_REFERENCES=1
// (support/ReferenceImage.h) and look at it before committing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/GameScenario.h"
#include "support/ReferenceImage.h"

namespace
{
std::string At(int frame, const std::string& rest)
{
    return std::to_string(frame) + " " + rest;
}

// The player and the view far west, on a spot clear of the generated plants.
constexpr double kSpotX = 2200, kSpotY = 8000;
// The slots' boxes follow the view: column c's centre lies 40 + 24c room pixels right of the view's
// left edge (the crafting slot, column 6, one slot further), 251 below its top; the 640 x 360
// view fills the window.
constexpr double kScale = kTwinWindowWidth / 640.0;
int SlotX(int column)
{
    return int((39.5 + 24 * (column == 6 ? 7 : column)) * kScale);
}
constexpr int kSlotY = int(251.5 * kScale);
constexpr int kCrafting = 6;

constexpr int kPlay = 312;   // the world generated
constexpr int kMove = 313;   // the player and the view moved
constexpr int kLay = 315;    // the items laid at the player
constexpr int kTake = 317;   // E
constexpr int kOpen = 322;   // I
constexpr int kClicks = 340; // the first click; one every third frame
constexpr int kEnd = 430;
} // namespace

TEST(CraftingScenario, AHandleShardsAHatchetAndACampfireFromWhatWasPickedUp)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    for (const char* line :
         {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2", "grid 0 trunkInventory 16 2",
          "grid 0 mouse_slot 1 2", "set 0 global playerHold 0"})
        scenario.Control(line);
    std::vector<std::string> lines = {
        "probe " + At(kPlay, "global loadingProcess"),
        "setvar " + At(kPlay, "DayNightCycle hours 12"),
        "setvar " + At(kMove, "oPlayer x " + std::to_string(kSpotX)),
        "setvar " + At(kMove, "oPlayer y " + std::to_string(kSpotY)),
        "setvar " + At(kMove, "oCamera x " + std::to_string(kSpotX)),
        "setvar " + At(kMove, "oCamera y " + std::to_string(kSpotY)),
        "probe " + At(kOpen - 1, "global tutorialHandleCraft"),
        "probe " + At(kOpen - 1, "global tutorialShardCraft"),
        "probe " + At(kOpen + 5, "global craftingOpen"),
    };
    for (auto [object, count] : {std::pair{"oFibre", 6}, {"oTwig", 5}, {"oSmallRock", 13}, {"oLog", 3}})
        for (int i = 0; i < count; ++i)
            lines.push_back("create " + At(kLay, std::string(object) + " p+0 p+0 InstancesDeactivate"));
    scenario.input.Hold(kTake, 'E', 1);
    scenario.input.Hold(kOpen, 'I', 1);

    // The columns after E: small rocks 13, logs 3, twigs 5, fibre 6 (the collision phase's order).
    const int rocks = 0, logs = 1, twigs = 2, fibre = 3, empty = 4;
    const struct
    {
        int column, button; // 1 left, 2 right
    } clicks[] = {
        // The handle: fibre into the crafting slot, twigs onto it.
        {fibre, 1},
        {kCrafting, 1},
        {twigs, 1},
        {kCrafting, 1},
        // The handle back into the emptied fibre column.
        {kCrafting, 1},
        {fibre, 1},
        // Three rocks lifted one by one into the slot, three more onto it: six shards.
        {rocks, 2},
        {rocks, 2},
        {rocks, 2},
        {kCrafting, 1},
        {rocks, 2},
        {rocks, 2},
        {rocks, 2},
        {kCrafting, 1},
        // The handle onto the shards: a hatchet, one shard back to a column.
        {fibre, 1},
        {kCrafting, 1},
        // The hatchet out; the logs into the slot and the seven rocks left onto them: a campfire.
        {kCrafting, 1},
        {empty, 1},
        {logs, 1},
        {kCrafting, 1},
        {rocks, 1},
        {kCrafting, 1},
    };
    int frame = kClicks;
    std::map<std::string, int> marks;
    for (const auto& click : clicks)
    {
        scenario.input.Click(frame, SlotX(click.column), kSlotY, click.button);
        frame += 3;
        if (&click == &clicks[3]) marks["handle"] = frame;
        if (&click == &clicks[13]) marks["shards"] = frame;
        if (&click == &clicks[15]) marks["hatchet"] = frame;
    }
    const int campfire = frame;
    const int closed = campfire + 3;
    scenario.input.Hold(closed, 'I', 1);
    lines.push_back("shot " + At(marks["hatchet"], "crafting.png"));
    for (const auto& [what, at] : marks)
        for (const char* grid : {"inventory 6", "mouse_slot 0"})
            for (int row : {0, 1})
                lines.push_back("probe " + At(at, std::string("cell ") + grid + " " + std::to_string(row)));
    for (int at : {campfire, closed + 3})
    {
        for (int column = 0; column < 7; ++column)
            for (int row : {0, 1})
                lines.push_back("probe " + At(at, "cell inventory " + std::to_string(column) + " " +
                                                      std::to_string(row)));
        lines.push_back("probe " + At(at, "cell mouse_slot 0 0"));
        lines.push_back("probe " + At(at, "global craftingOpen"));
    }
    for (const char* kind : {"oFibre", "oTwig", "oSmallRock", "oLog", "oRockShard"})
    {
        lines.push_back("probe " + At(kLay - 1, std::string("count ") + kind));
        lines.push_back("probe " + At(closed + 3, std::string("count ") + kind));
    }
    lines.push_back("probe " + At(closed + 3, "global tutorialHandleCraft"));
    lines.push_back("probe " + At(closed + 3, "global tutorialShardCraft"));
    lines.push_back("end " + std::to_string(closed + 6));
    for (const std::string& line : lines)
        scenario.Control(line);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kOpen - 1, "global tutorialHandleCraft"), "1");
    EXPECT_EQ(run.Probe(kOpen - 1, "global tutorialShardCraft"), "1");
    EXPECT_EQ(run.Probe(kOpen + 5, "global craftingOpen"), "1");

    // The crafting slot and the cursor after each product.
    const auto slotAndCursor = [&](const std::string& mark)
    {
        const int at = marks.at(mark);
        return run.Probe(at, "cell inventory 6 0") + " " + run.Probe(at, "cell inventory 6 1") + " / " +
               run.Probe(at, "cell mouse_slot 0 0") + " " + run.Probe(at, "cell mouse_slot 0 1");
    };
    EXPECT_EQ(slotAndCursor("handle"), "6 1 / 0 0");
    EXPECT_EQ(slotAndCursor("shards"), "35 6 / 0 0");
    EXPECT_EQ(slotAndCursor("hatchet"), "8 10 / 0 0");
    EXPECT_EQ(run.Probe(campfire, "cell inventory 6 0") + " " + run.Probe(campfire, "cell inventory 6 1"),
              "17 1");

    // After I: the campfire item back in a column; the hatchet, the one shard given back and
    // nothing else in the grid, the cursor empty, no laid item left in the world.
    std::map<std::string, int> columns;
    for (int column = 0; column < 7; ++column)
    {
        const std::string cell = "cell inventory " + std::to_string(column);
        ++columns[run.Probe(closed + 3, cell + " 0") + " " + run.Probe(closed + 3, cell + " 1")];
    }
    EXPECT_EQ(columns, (std::map<std::string, int>{{"0 0", 4}, {"8 10", 1}, {"17 1", 1}, {"35 1", 1}}));
    EXPECT_EQ(run.Probe(closed + 3, "cell inventory 6 0"), "0") << "the crafting slot emptied";
    EXPECT_EQ(run.Probe(closed + 3, "cell mouse_slot 0 0"), "0");
    EXPECT_EQ(run.Probe(closed + 3, "global craftingOpen"), "0");
    for (const char* kind : {"oFibre", "oTwig", "oSmallRock", "oLog", "oRockShard"})
        EXPECT_EQ(run.Probe(closed + 3, std::string("count ") + kind),
                  run.Probe(kLay - 1, std::string("count ") + kind))
            << kind;
    EXPECT_EQ(run.Probe(closed + 3, "global tutorialHandleCraft"), "0");
    EXPECT_EQ(run.Probe(closed + 3, "global tutorialShardCraft"), "0");

    // The hotbar and the crafting slot with the hatchet in it.
    const PackImage shot = run.Picture("crafting.png");
    PackImage panel;
    const int left = 30, top = 378, width = 340, height = 60;
    ASSERT_GE(shot.width, uint32_t(left + width));
    ASSERT_GE(shot.height, uint32_t(top + height));
    panel.width = width;
    panel.height = height;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            panel.pixels.push_back(shot.pixels[size_t(top + row) * shot.width + size_t(left + column)]);
    ExpectMatchesReference("tests/fixtures/game/crafting.png", panel);
}
