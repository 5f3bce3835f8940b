// The inventory played end to end (one world generation): I opens the panels; clicks at the slots'
// window positions lift a stack, split it unit by unit, merge it to 16, put 3 backpacks into the
// worn column (3 usable backpack columns) and store a stack there; E eats a berry of the selected
// column, Q drops a stack of logs beside the player. The HUD with the three panels open and a
// stack on the cursor is a picture. Run twice for the same probes and pictures.
//
// The picture follows the game's art: renew it with QX_WRITE_REFERENCES=1
// (support/ReferenceImage.h) and look at it before committing.
#include <gtest/gtest.h>

#include <string>

#include "Tools/Packer/Png.h"
#include "support/GameScenario.h"
#include "support/ReferenceImage.h"

namespace
{
PackImage Decoded(const std::string& png)
{
    PackImage image;
    std::string error;
    EXPECT_TRUE(Pack_DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, error))
        << error;
    return image;
}

double Number(const std::string& text)
{
    return text.empty() || text[0] == '<' ? -1e300 : std::stod(text);
}

// A slot's window point: its place from the view's corner (xstart, ystart) in the 1280 × 720
// GUI, which is twice the view, shown in the twin's window.
struct Point
{
    int32_t x, y;
};
Point SlotPoint(double xstart, double ystart)
{
    return {int32_t(2 * xstart * kTwinWindowWidth / 1280.0), int32_t(2 * ystart * kTwinWindowHeight / 720.0)};
}
// Where the spawner puts the slots: the inventory's columns 24 apart from (40, 250), the
// backpack's first row from (40, 50), its worn column at (472, 250).
Point InventorySlot(int column)
{
    return SlotPoint(40 + 24 * column, 250);
}
Point BackpackSlot(int column)
{
    return column == 12 ? SlotPoint(472, 250) : SlotPoint(40 + 24 * column, 50);
}

// Frames of the run (frame f is the moment after f steps).
constexpr int kPlay = 312;    // the world generated
constexpr int kSettled = 460; // the camera has reached the player: the grids set
constexpr int kOpen = 462;    // I
constexpr int kLift = 466;    // left press on inventory column 1 (9 logs)
constexpr int kSplit = 470;   // three right presses on the empty column 5
constexpr int kMerge = 484;   // left press on column 0 (10 logs)
constexpr int kWear = 488;    // the 3 backpacks of column 2 into the backpack's column 12
constexpr int kStore = 496;   // the 6 twigs of column 4 into the backpack's column 1
constexpr int kSelect = 504;  // key 4: the berries of column 3
constexpr int kEat = 508;     // E
constexpr int kDropKey = 512; // key 6: the logs of column 5
constexpr int kDrop = 516;    // Q
constexpr int kHud = 520;     // the trunk open, a stack lifted onto the cursor
constexpr int kShot = 528;
} // namespace

TEST(InventoryScenario, OpenLiftSplitMergeWearStoreEatAndDrop)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    std::vector<std::string> lines = {
        "probe " + at(kPlay, "global loadingProcess"),
        // Away from where the world puts its plants, animals and rocks.
        "setvar " + at(kPlay + 2, "oPlayer x 2800"),
        "setvar " + at(kPlay + 2, "oPlayer y 8000"),
        "set " + at(kSettled, "global hungerValue 100"),
        "probe " + at(kSettled, "global craftingOpen"),
        "probe " + at(kOpen + 2, "global craftingOpen"),
        "probe " + at(kOpen + 2, "global backpackOpen"),
        "probe " + at(kLift + 2, "cell inventory 1 1"),
        "probe " + at(kLift + 2, "cell mouse_slot 0 0"),
        "probe " + at(kLift + 2, "cell mouse_slot 0 1"),
        "probe " + at(kMerge - 1, "cell inventory 5 0"),
        "probe " + at(kMerge - 1, "cell inventory 5 1"),
        "probe " + at(kMerge - 1, "cell mouse_slot 0 1"),
        "probe " + at(kMerge + 2, "cell inventory 0 1"),
        "probe " + at(kMerge + 2, "cell mouse_slot 0 0"),
        "probe " + at(kWear + 6, "cell backpackInventory 12 0"),
        "probe " + at(kWear + 6, "cell backpackInventory 12 1"),
        "probe " + at(kWear + 6, "global backpackEquippedNum"),
        "probe " + at(kStore + 6, "cell backpackInventory 1 0"),
        "probe " + at(kStore + 6, "cell backpackInventory 1 1"),
        "probe " + at(kStore + 6, "cell inventory 4 0"),
        "probe " + at(kStore + 6, "cell mouse_slot 0 0"),
        "probe " + at(kEat - 1, "global playerHold"),
        "probe " + at(kEat - 1, "global hungerValue"),
        "probe " + at(kEat + 2, "global hungerValue"),
        "probe " + at(kEat + 2, "cell inventory 3 1"),
        "probe " + at(kDrop - 1, "count oLog"),
        "probe " + at(kDrop + 2, "count oLog"),
        "probe " + at(kDrop + 2, "cell inventory 5 0"),
        "probe " + at(kDrop + 2, "global dropLoot"),
        // The trunk open with a few stacks, a stack of 16 logs lifted from column 0.
        "set " + at(kHud, "global trunkOpen 1"),
        "shot " + at(kShot, "inventory.png"),
        "probe " + at(kShot, "cell mouse_slot 0 1"),
        "end " + std::to_string(kShot + 1),
    };
    // The grids: logs in columns 0 and 1, backpacks, berries and twigs to move.
    for (const char* cell :
         {"inventory 0 0 7", "inventory 0 1 10", "inventory 1 0 7", "inventory 1 1 9", "inventory 2 0 16",
          "inventory 2 1 3", "inventory 3 0 24", "inventory 3 1 5", "inventory 4 0 1", "inventory 4 1 6"})
        lines.push_back("cell " + at(kSettled, cell));
    for (const char* cell : {"trunkInventory 0 0 7", "trunkInventory 0 1 12", "trunkInventory 9 0 8",
                             "trunkInventory 9 1 7", "trunkInventory 15 0 13", "trunkInventory 15 1 3"})
        lines.push_back("cell " + at(kHud, cell));
    for (const std::string& line : lines)
        scenario.Control(line);

    PlaybackInput& input = scenario.input;
    input.Hold(kOpen, 'I', 1);
    input.Click(kLift, InventorySlot(1).x, InventorySlot(1).y);
    for (int n = 0; n < 3; ++n)
        input.Click(kSplit + 4 * n, InventorySlot(5).x, InventorySlot(5).y, 2);
    input.Click(kMerge, InventorySlot(0).x, InventorySlot(0).y);
    input.Click(kWear, InventorySlot(2).x, InventorySlot(2).y);
    input.Click(kWear + 2, BackpackSlot(12).x, BackpackSlot(12).y);
    input.Click(kStore, InventorySlot(4).x, InventorySlot(4).y);
    input.Click(kStore + 2, BackpackSlot(1).x, BackpackSlot(1).y);
    input.Hold(kSelect, '4', 1);
    input.Hold(kEat, 'E', 1);
    input.Hold(kDropKey, '6', 1);
    input.Hold(kDrop, 'Q', 1);
    input.Click(kHud, InventorySlot(0).x, InventorySlot(0).y);
    input.Move(kHud + 2, 520, 300);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");

    EXPECT_EQ(run.Probe(kSettled, "global craftingOpen"), "0");
    EXPECT_EQ(run.Probe(kOpen + 2, "global craftingOpen"), "1");
    EXPECT_EQ(run.Probe(kOpen + 2, "global backpackOpen"), "1");
    // Lift: the 9 logs onto the cursor.
    EXPECT_EQ(run.Probe(kLift + 2, "cell inventory 1 1"), "0");
    EXPECT_EQ(run.Probe(kLift + 2, "cell mouse_slot 0 0"), "7");
    EXPECT_EQ(run.Probe(kLift + 2, "cell mouse_slot 0 1"), "9");
    // Split: three units into the empty column 5, one a press.
    EXPECT_EQ(run.Probe(kMerge - 1, "cell inventory 5 0"), "7");
    EXPECT_EQ(run.Probe(kMerge - 1, "cell inventory 5 1"), "3");
    EXPECT_EQ(run.Probe(kMerge - 1, "cell mouse_slot 0 1"), "6");
    // Merge: 10 + 6 makes 16, the cursor empty.
    EXPECT_EQ(run.Probe(kMerge + 2, "cell inventory 0 1"), "16");
    EXPECT_EQ(run.Probe(kMerge + 2, "cell mouse_slot 0 0"), "0");
    // Wear: 3 backpacks in column 12, 3 usable columns.
    EXPECT_EQ(run.Probe(kWear + 6, "cell backpackInventory 12 0"), "16");
    EXPECT_EQ(run.Probe(kWear + 6, "cell backpackInventory 12 1"), "3");
    EXPECT_EQ(run.Probe(kWear + 6, "global backpackEquippedNum"), "3");
    // Store: the twigs in backpack column 1.
    EXPECT_EQ(run.Probe(kStore + 6, "cell backpackInventory 1 0"), "1");
    EXPECT_EQ(run.Probe(kStore + 6, "cell backpackInventory 1 1"), "6");
    EXPECT_EQ(run.Probe(kStore + 6, "cell inventory 4 0"), "0");
    EXPECT_EQ(run.Probe(kStore + 6, "cell mouse_slot 0 0"), "0");
    // Eat: a purple berry, hunger up by 6.
    EXPECT_EQ(run.Probe(kEat - 1, "global playerHold"), "24");
    EXPECT_NEAR(Number(run.Probe(kEat + 2, "global hungerValue")) -
                    Number(run.Probe(kEat - 1, "global hungerValue")),
                6, 0.1);
    EXPECT_EQ(run.Probe(kEat + 2, "cell inventory 3 1"), "4");
    // Drop: the 3 logs of column 5 beside the player.
    EXPECT_EQ(Number(run.Probe(kDrop + 2, "count oLog")) - Number(run.Probe(kDrop - 1, "count oLog")), 3);
    EXPECT_EQ(run.Probe(kDrop + 2, "cell inventory 5 0"), "0");
    EXPECT_EQ(run.Probe(kDrop + 2, "global dropLoot"), "0");

    EXPECT_EQ(run.Probe(kShot, "cell mouse_slot 0 1"), "16");
    ASSERT_EQ(run.shots.count("inventory.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/inventory.png", Decoded(run.shots.at("inventory.png")));
}
