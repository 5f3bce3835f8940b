// World items in a new game played end to end (one world generation): two twigs and a log taken
// with one E, a swing at a bush beside the player until fibre falls and the fibre taken, a leaf
// container filled beside a pond, and a hatchet dropped with Q and taken back with E. Run twice for
// the same probes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/GameScenario.h"

namespace
{
double Number(const std::string& text)
{
    return text.empty() || text[0] == '<' ? -1e300 : std::stod(text);
}

// Frames of the run (frame f is the moment after f steps).
constexpr int kPlay = 312;  // the world generated
constexpr int kMove = 314;  // the player moved away from the generated world
constexpr int kItems = 450; // the camera there: two twigs and a log under the player
constexpr int kTake = 452;  // E
constexpr int kSwing = 472; // K
constexpr int kSwung = 510; // the swing over
constexpr int kFibre = 512; // E
constexpr int kPond = 530;  // three leaf containers in column 3
constexpr int kFill = 532;  // E
constexpr int kDrop = 540;  // a hatchet of 7 uses in the selected column 5; Q
constexpr int kBack = 546;  // E
constexpr int kEnd = 552;

// The value of the instance at x of an "each" probe, "<none>" when none stands there.
std::string EachAt(const ScenarioOutcome& run, int frame, const std::string& what, double x)
{
    for (const EachProbe& each : run.Each(frame, what))
        if (each.x == x) return each.value;
    return "<none>";
}
} // namespace

TEST(ItemsScenario, PickupHarvestAndFilling)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    // What the panels' create events will make, and the empty hand their slots would show.
    for (const char* line :
         {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2", "grid 0 trunkInventory 16 2",
          "grid 0 mouse_slot 1 2", "set 0 global playerHold 0"})
        scenario.Control(line);
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    const std::vector<std::string> lines = {
        "probe " + at(kPlay, "global loadingProcess"),
        // The player on land west of where the world places its plants, animals and rocks: only
        // what the scenario makes stands near it.
        // The bush and the pond are made there before the player and the camera come: a plant
        // made on the player, and a pond made in the view, move elsewhere.
        "create " + at(kPlay + 1, "oBush 2800 8004 InstancesDeactivate"),
        "setvar " + at(kPlay + 1, "last fibreHave 3"),
        "create " + at(kPlay + 1, "oBodyWater 2856 8000 InstancesDeactivate"), // 7 px between the boxes
        "setvar " + at(kMove, "oPlayer x 2800"),
        "setvar " + at(kMove, "oPlayer y 8000"),
        // Two twigs and a log, taken with one E.
        "create " + at(kItems, "oTwig p+0 p+0 InstancesDeactivate"),
        "create " + at(kItems, "oTwig p+0 p+0 InstancesDeactivate"),
        "create " + at(kItems, "oLog p+0 p+0 InstancesDeactivate"),
        "probe " + at(kItems, "count oTwig"),
        "probe " + at(kTake + 2, "count oTwig"),
        "probe " + at(kTake + 2, "count oLog"),
        "probe " + at(kTake + 2, "cell inventory 0 0"),
        "probe " + at(kTake + 2, "cell inventory 0 1"),
        "probe " + at(kTake + 2, "cell inventory 1 0"),
        "probe " + at(kTake + 2, "cell inventory 1 1"),
        // A swing at the bush until fibre falls, then E.
        "probe " + at(kSwing + 2, "var oPlayer sprite_index"),
        "probe " + at(kSwung, "count oFibre"),
        "probe " + at(kSwung, "each oBush fibreHave"),
        "probe " + at(kFibre + 2, "count oFibre"),
        "probe " + at(kFibre + 2, "cell inventory 2 0"),
        "probe " + at(kFibre + 2, "cell inventory 2 1"),
        // Three leaf containers in the selected column 3, the pond beside the player, E.
        "cell " + at(kPond, "inventory 3 0 21"),
        "cell " + at(kPond, "inventory 3 1 3"),
        "set " + at(kPond, "global selectItem 3"),
        "set " + at(kPond, "global playerHold 21"),
        "probe " + at(kFill + 2, "cell inventory 3 0"),
        "probe " + at(kFill + 2, "cell inventory 3 1"),
        "probe " + at(kFill + 2, "cell inventory 4 0"),
        "probe " + at(kFill + 2, "cell inventory 4 1"),
        // Q drops the hatchet of the selected column as one hatchet carrying its uses; E takes it
        // back.
        "cell " + at(kDrop - 2, "inventory 5 0 8"),
        "cell " + at(kDrop - 2, "inventory 5 1 7"),
        "set " + at(kDrop - 2, "global selectItem 5"),
        "probe " + at(kDrop - 1, "global playerHold"),
        "probe " + at(kDrop + 2, "count oHatchet"),
        "probe " + at(kDrop + 2, "each oHatchet durability"),
        "probe " + at(kDrop + 2, "cell inventory 5 0"),
        "probe " + at(kDrop + 2, "cell inventory 5 1"),
        "probe " + at(kBack + 2, "count oHatchet"),
        "probe " + at(kBack + 2, "cell inventory 5 0"),
        "probe " + at(kBack + 2, "cell inventory 5 1"),
        "end " + std::to_string(kEnd),
    };
    for (const std::string& line : lines)
        scenario.Control(line);
    scenario.input.Hold(kTake, 'E', 1);
    scenario.input.Hold(kSwing, 'K', 1);
    scenario.input.Hold(kFibre, 'E', 1);
    scenario.input.Hold(kFill, 'E', 1);
    scenario.input.Hold(kDrop, 'Q', 1);
    scenario.input.Hold(kBack, 'E', 1);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");

    // One E: three units in the grids (the collision phase decides the columns' order), no
    // instances left.
    EXPECT_EQ(run.Probe(kItems, "count oTwig"), "2");
    EXPECT_EQ(run.Probe(kTake + 2, "count oTwig"), "0");
    EXPECT_EQ(run.Probe(kTake + 2, "count oLog"), "0");
    const std::set<std::string> columns = {
        run.Probe(kTake + 2, "cell inventory 0 0") + " " + run.Probe(kTake + 2, "cell inventory 0 1"),
        run.Probe(kTake + 2, "cell inventory 1 0") + " " + run.Probe(kTake + 2, "cell inventory 1 1")};
    EXPECT_EQ(columns, (std::set<std::string>{"1 2", "7 1"}));

    EXPECT_EQ(run.Probe(kSwing + 2, "var oPlayer sprite_index"), "16");
    const double fibres = Number(run.Probe(kSwung, "count oFibre"));
    EXPECT_GE(fibres, 1);
    EXPECT_NEAR(Number(EachAt(run, kSwung, "oBush fibreHave", 2800)), 3 - fibres, 1e-9);
    EXPECT_EQ(run.Probe(kFibre + 2, "count oFibre"), "0");
    EXPECT_EQ(run.Probe(kFibre + 2, "cell inventory 2 0"), "4");
    EXPECT_EQ(Number(run.Probe(kFibre + 2, "cell inventory 2 1")), fibres);

    EXPECT_EQ(run.Probe(kFill + 2, "cell inventory 3 0"), "21");
    EXPECT_EQ(run.Probe(kFill + 2, "cell inventory 3 1"), "2");
    EXPECT_EQ(run.Probe(kFill + 2, "cell inventory 4 0"), "22");
    EXPECT_EQ(run.Probe(kFill + 2, "cell inventory 4 1"), "1");

    EXPECT_EQ(run.Probe(kDrop - 1, "global playerHold"), "8") << "the hand follows the selected column";
    EXPECT_EQ(run.Probe(kDrop + 2, "count oHatchet"), "1");
    const std::vector<EachProbe> dropped = run.Each(kDrop + 2, "oHatchet durability");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].value, "7");
    EXPECT_EQ(run.Probe(kDrop + 2, "cell inventory 5 0"), "0");
    EXPECT_EQ(run.Probe(kDrop + 2, "cell inventory 5 1"), "0");
    EXPECT_EQ(run.Probe(kBack + 2, "count oHatchet"), "0");
    EXPECT_EQ(run.Probe(kBack + 2, "cell inventory 5 0"), "8");
    EXPECT_EQ(run.Probe(kBack + 2, "cell inventory 5 1"), "7");
}
