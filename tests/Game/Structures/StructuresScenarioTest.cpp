// Built structures in a new game played end to end (one world generation each): holes dug with a
// shovel, a fence run with a piece above its middle, an acorn and a berry pit planted; a snare
// baited that catches under one pinned clock and misses under another; a campfire that cooks a
// meat, dies and is relit, and a broken canoe taken, put down and repaired. Each run twice for
// the same probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Generated/GameIds.h"
#include "support/GameScenario.h"
#include "support/ReferenceImage.h"
#include "tests/Game/Saving/SaveDocument.h"

namespace
{
// Frames of every run (frame f is the moment after f steps).
constexpr int kPlay = 312;  // the world generated
constexpr int kMove = 314;  // the player moved away from the generated world
constexpr int kThere = 446; // the camera there

std::string At(int frame, const std::string& rest)
{
    return std::to_string(frame) + " " + rest;
}

double ProbedNumber(const std::string& text)
{
    return text.empty() || text[0] == '<' ? -1e300 : std::stod(text);
}

// A new game whose player stands at (x, y) from kMove on, with the grids the panels' create events
// will make and the empty hand their slots would show.
GameScenario NewGameAt(double x, double y)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    for (const char* line :
         {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2", "grid 0 trunkInventory 16 2",
          "grid 0 mouse_slot 1 2", "set 0 global playerHold 0"})
        scenario.Control(line);
    scenario.Control("probe " + At(kPlay, "global loadingProcess"));
    scenario.Control("setvar " + At(kMove, "oPlayer x " + std::to_string(x)));
    scenario.Control("setvar " + At(kMove, "oPlayer y " + std::to_string(y)));
    return scenario;
}

// `count` of `item` in hotbar column 0, selected and in the hand from `frame`.
void InHand(GameScenario& scenario, int frame, int64_t item, int count)
{
    scenario.Control("cell " + At(frame, "inventory 0 0 " + std::to_string(item)));
    scenario.Control("cell " + At(frame, "inventory 0 1 " + std::to_string(count)));
    scenario.Control("set " + At(frame, "global selectItem 0"));
    scenario.Control("set " + At(frame, "global playerHold " + std::to_string(item)));
}

// The values of an `each` probe ordered by x, then y.
std::vector<EachProbe> ByPlace(const ScenarioOutcome& run, int frame, const std::string& what)
{
    std::vector<EachProbe> each = run.Each(frame, what);
    std::sort(each.begin(), each.end(),
              [](const EachProbe& a, const EachProbe& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return each;
}

void ExpectRan(const ScenarioOutcome& run)
{
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");
}

// What the game-end save must hold of the structures, as the probes read them at the end.
const std::vector<SavedProbe> kSavedHoles = {{"oDig", "image_index", "imageIndex"}};
const std::vector<SavedProbe> kSavedFences = {{"oFence", "image_index", "imageIndex"}};
const std::vector<SavedProbe> kSavedPlantings = {
    {"oSmallTree", "dayCreated", "dayCreated"},   {"oSmallTree", "daysOld", "daysOld"},
    {"oBerryBushGrow", "evolveBsh", "evolveBsh"}, {"oBerryBushGrow", "dayCreated", "dayCreated"},
    {"oBerryBushGrow", "daysOld", "daysOld"},
};
const std::vector<SavedProbe> kSavedSnares = {
    {"oSnare", "fruitHave", "fruitHave"},
    {"oSnare", "caught", "caught"},
    {"oSnare", "set", "set"},
    {"oSnare", "setTime", "setTime"},
    {"oSnare", "catchTimeH", "catchTimeH"},
    {"oSnare", "catchTimeM", "catchTimeM"},
    {"oSnare", "hours", "hours"},
    {"oSnare", "minutes", "minutes"},
    {"oSnare", "seconds", "seconds"},
};
const std::vector<SavedProbe> kSavedCampfires = {
    {"oCampfire", "logHave", "logHave"},
    {"oCampfire", "meatHave", "meatHave"},
    {"oCampfire", "meatCooked", "meatCooked"},
    {"oCampfire", "cookTime", "cookTime"},
    {"oCampfire", "doneHour", "doneHour"},
    {"oCampfire", "dayCreated", "dayCreated"},
    {"oCampfire", "hours", "hours"},
    {"oCampfire", "minutes", "minutes"},
    {"oCampfire", "seconds", "seconds"},
    {"oCampfire", "sprite_index", "spriteIndex"},
    {"oDeadCampfire", "x", "x"},
};
const std::vector<SavedProbe> kSavedCanoes = {{"oCanoe", "durability", "durability"}};

// Probes at `end` for a save check of each group, before the end line.
void ProbeForSave(GameScenario& scenario, int end, const std::vector<const std::vector<SavedProbe>*>& groups)
{
    for (const std::vector<SavedProbe>* group : groups)
        for (const std::string& line : SaveCheckProbes(end, *group))
            scenario.Control(line);
}

// The game-end save holds every instance of the groups with the values probed at `end`.
void ExpectSaved(const ScenarioOutcome& run, int end,
                 const std::vector<const std::vector<SavedProbe>*>& groups)
{
    const std::string document = GameEndDocument(run);
    ASSERT_FALSE(document.empty()) << "no game-end save";
    for (const std::vector<SavedProbe>* group : groups)
        EXPECT_EQ(SavedAsProbed(run, end, document, *group), "") << group->front().object;
}
} // namespace

TEST(StructuresScenario, HolesFencesAndPlanting)
{
    // Holes: the player faces right, a shovel of five uses in hand; E, 13 steps right, E, 13 steps
    // right, E: the preview, 20 pixels ahead and snapped to 16, moves 16 pixels each time.
    constexpr int kShovel = 450, kHoles = 490;
    // Fences: three in a row the same way, then one above the middle one, aimed from above.
    constexpr int kFences = 500, kAbove = 540, kFenced = 550;
    // An acorn, then a red berry pit further down.
    constexpr int kAcorn = 560, kPit = 570, kPlanted = 577, kEnd = 580;

    GameScenario scenario = NewGameAt(2795, 8000);
    const auto control = [&](const std::string& line) { scenario.Control(line); };
    scenario.input.Hold(kThere, 'D', 1);
    InHand(scenario, kShovel, Item_Shovel, 5);
    control("probe " + At(kShovel + 1, "var oDigPhantom x"));
    for (int press : {kShovel + 2, kShovel + 19, kShovel + 36})
        scenario.input.Hold(press, 'E', 1);
    for (int walk : {kShovel + 4, kShovel + 21})
        scenario.input.Hold(walk, 'D', 13);
    control("probe " + At(kHoles, "each oDig image_index"));
    control("probe " + At(kHoles, "cell inventory 0 1"));
    control("probe " + At(kHoles, "var oDigPhantom image_index"));

    control("setvar " + At(kFences - 2, "oPlayer x 2795"));
    control("setvar " + At(kFences - 2, "oPlayer y 8064"));
    InHand(scenario, kFences, Item_FenceItem, 4);
    for (int press : {kFences + 2, kFences + 19, kFences + 36})
        scenario.input.Hold(press, 'E', 1);
    for (int walk : {kFences + 4, kFences + 21})
        scenario.input.Hold(walk, 'D', 13);
    control("setvar " + At(kAbove, "oPlayer x 2832"));
    control("setvar " + At(kAbove, "oPlayer y 8038"));
    scenario.input.Hold(kAbove, 'S', 1);
    scenario.input.Hold(kAbove + 3, 'E', 1);
    control("probe " + At(kAbove + 2, "var oFencePhantom x"));
    control("probe " + At(kAbove + 2, "var oFencePhantom y"));
    control("probe " + At(kFenced, "each oFence image_index"));
    control("probe " + At(kFenced, "each oFence mask_index"));
    control("probe " + At(kFenced, "cell inventory 0 0"));
    control("probe " + At(kFenced, "cell inventory 0 1"));

    // The player faces down after the fence above: each preview stands 10 pixels below it.
    control("setvar " + At(kAcorn - 2, "oPlayer x 2795"));
    control("setvar " + At(kAcorn - 2, "oPlayer y 8128"));
    InHand(scenario, kAcorn, Item_Acorn, 2);
    control("probe " + At(kAcorn + 2, "var oTreePlantPhantom image_index"));
    control("probe " + At(kAcorn + 2, "global canPlantTree"));
    scenario.input.Hold(kAcorn + 3, 'E', 1);
    control("probe " + At(kAcorn + 6, "each oSmallTree x"));
    control("probe " + At(kAcorn + 6, "var oTreePlantPhantom image_index"));
    control("probe " + At(kAcorn + 6, "global canPlantTree"));
    control("setvar " + At(kPit - 2, "oPlayer y 8192"));
    InHand(scenario, kPit, Item_BerryPitRd, 2);
    // The berry preview is made in the step after the pit comes into the hand.
    control("probe " + At(kPit + 3, "var oBerryBushGrowPhantom image_index"));
    control("probe " + At(kPit + 3, "global canPlantBushBerry"));
    scenario.input.Hold(kPit + 3, 'E', 1);
    control("probe " + At(kPlanted, "each oBerryBushGrow evolveBsh"));
    control("probe " + At(kPlanted, "var oBerryBushGrowPhantom image_index"));
    control("probe " + At(kPlanted, "global canPlantBushBerry"));
    const std::vector<const std::vector<SavedProbe>*> saved = {&kSavedHoles, &kSavedFences, &kSavedPlantings};
    ProbeForSave(scenario, kEnd, saved);
    control("end " + std::to_string(kEnd));

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ExpectRan(run);
    ExpectSaved(run, kEnd, saved);

    // Holes 16 pixels apart: right neighbour only, both sides, left only; two uses left, and the
    // preview blocked on the last hole.
    EXPECT_EQ(run.Probe(kShovel + 1, "var oDigPhantom x"), "2816");
    const std::vector<EachProbe> holes = ByPlace(run, kHoles, "oDig image_index");
    ASSERT_EQ(holes.size(), 3u);
    const double holeX[] = {2816, 2832, 2848};
    const char* holeFrame[] = {"2", "10", "4"};
    for (size_t i = 0; i < holes.size(); ++i)
    {
        EXPECT_EQ(holes[i].x, holeX[i]);
        EXPECT_EQ(holes[i].y, 8000);
        EXPECT_EQ(holes[i].value, holeFrame[i]) << "hole " << i;
    }
    EXPECT_EQ(run.Probe(kHoles, "cell inventory 0 1"), "2");
    EXPECT_EQ(run.Probe(kHoles, "var oDigPhantom image_index"), "1");

    // The run of three and the piece above its middle (found 17 pixels up): the middle joins both
    // sides and takes the straight-run mask; the piece above, made with the preview's frame 4,
    // shows its pair 5 over the piece below it. The four pieces empty the slot.
    EXPECT_EQ(run.Probe(kAbove + 2, "var oFencePhantom x"), "2832");
    EXPECT_EQ(run.Probe(kAbove + 2, "var oFencePhantom y"), "8048");
    const std::vector<EachProbe> frames = ByPlace(run, kFenced, "oFence image_index");
    const std::vector<EachProbe> masks = ByPlace(run, kFenced, "oFence mask_index");
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(masks.size(), 4u);
    const struct
    {
        double x, y;
        const char *frame, *mask;
    } pieces[] = {
        {2816, 8064, "2", "-1"}, {2832, 8048, "5", "-1"}, {2832, 8064, "0", "128"}, {2848, 8064, "4", "-1"}};
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].x, pieces[i].x);
        EXPECT_EQ(frames[i].y, pieces[i].y);
        EXPECT_EQ(frames[i].value, pieces[i].frame) << "piece " << i;
        EXPECT_EQ(masks[i].value, pieces[i].mask) << "piece " << i;
    }
    EXPECT_EQ(run.Probe(kFenced, "cell inventory 0 0"), "0");
    EXPECT_EQ(run.Probe(kFenced, "cell inventory 0 1"), "0");

    // Free, planted, then blocked by what it planted; the red pit's sapling has colour 3.
    EXPECT_EQ(run.Probe(kAcorn + 2, "var oTreePlantPhantom image_index"), "0");
    EXPECT_EQ(run.Probe(kAcorn + 2, "global canPlantTree"), "1");
    const std::vector<EachProbe> saplings = run.Each(kAcorn + 6, "oSmallTree x");
    ASSERT_EQ(saplings.size(), 1u);
    EXPECT_EQ(saplings[0].x, 2795);
    EXPECT_EQ(saplings[0].y, 8138);
    EXPECT_EQ(run.Probe(kAcorn + 6, "var oTreePlantPhantom image_index"), "1");
    EXPECT_EQ(run.Probe(kAcorn + 6, "global canPlantTree"), "0");
    EXPECT_EQ(run.Probe(kPit + 3, "var oBerryBushGrowPhantom image_index"), "3");
    EXPECT_EQ(run.Probe(kPit + 3, "global canPlantBushBerry"), "1");
    const std::vector<EachProbe> bushes = run.Each(kPlanted, "oBerryBushGrow evolveBsh");
    ASSERT_EQ(bushes.size(), 1u);
    EXPECT_EQ(bushes[0].x, 2795);
    EXPECT_EQ(bushes[0].y, 8202);
    EXPECT_EQ(bushes[0].value, "3");
    EXPECT_EQ(run.Probe(kPlanted, "var oBerryBushGrowPhantom image_index"), "6");
    EXPECT_EQ(run.Probe(kPlanted, "global canPlantBushBerry"), "0");
}

// A snare placed and baited with a purple berry, its counters then set one step short of the
// roll while the player is away (the snare out of view): under one pinned clock the roll catches,
// and E back on it gives meat and feathers and baits it again in the same step; under another the
// roll misses and the bait is gone.
TEST(StructuresScenario, SnareCatchesAndMisses)
{
    constexpr int kPlace = 450, kBait = 458, kAway = 466, kRoll = 500, kBack = 506, kAway2 = 520,
                  kRoll2 = 550, kEnd = 556;
    constexpr double kSnareX = 2816.25, kFarX = 1500;
    GameScenario scenario = NewGameAt(2795, 8000);
    const auto control = [&](const std::string& line) { scenario.Control(line); };
    const auto movePlayer = [&](int frame, double x)
    { control("setvar " + At(frame, "oPlayer x " + std::to_string(x))); };
    // One step short of the catch hour; the roll comes in the next step, seeded from `clock`.
    const auto nearTheRoll = [&](int frame, int64_t clock)
    {
        for (const char* set : {"hours 5", "minutes 59", "seconds 58.75", "catchTimeH 6"})
            control("setvar " + At(frame, std::string("oSnare ") + set));
        control("time " + At(frame, std::to_string(clock)));
    };
    scenario.input.Hold(kThere, 'D', 1);
    InHand(scenario, kPlace, Item_SnareItem, 1);
    control("probe " + At(kPlace + 2, "var oSnarePhantom image_index"));
    scenario.input.Hold(kPlace + 3, 'E', 1);
    control("probe " + At(kPlace + 6, "each oSnare x"));

    InHand(scenario, kBait, Item_BerryPurp, 3);
    movePlayer(kBait, kSnareX);
    scenario.input.Hold(kBait + 2, 'E', 1);
    control("probe " + At(kBait + 5, "var oSnare fruitHave"));

    movePlayer(kAway, kFarX);
    control("probe " + At(kRoll, "var oSnare seconds"));
    nearTheRoll(kRoll, 1000000);
    control("probe " + At(kRoll + 1, "var oSnare caught"));
    control("probe " + At(kRoll + 3, "var oSnare image_index"));
    control("probe " + At(kRoll + 3, "var oSnare hours"));

    movePlayer(kBack, kSnareX);
    scenario.input.Hold(kBack + 2, 'E', 1);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r)
            control("probe " +
                    At(kBack + 5, "cell inventory " + std::to_string(c) + " " + std::to_string(r)));
    control("probe " + At(kBack + 5, "var oSnare fruitHave"));
    control("probe " + At(kBack + 5, "var oSnare caught"));

    movePlayer(kAway2, kFarX);
    nearTheRoll(kRoll2, 7000015);
    control("probe " + At(kRoll2 + 1, "var oSnare caught"));
    control("probe " + At(kRoll2 + 1, "var oSnare fruitHave"));
    control("probe " + At(kRoll2 + 3, "var oSnare image_index"));
    ProbeForSave(scenario, kEnd, {&kSavedSnares});
    control("end " + std::to_string(kEnd));

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ExpectRan(run);
    ExpectSaved(run, kEnd, {&kSavedSnares});
    EXPECT_EQ(run.Probe(kPlace + 2, "var oSnarePhantom image_index"), "0");
    const std::vector<EachProbe> snares = run.Each(kPlace + 6, "oSnare x");
    ASSERT_EQ(snares.size(), 1u);
    EXPECT_NEAR(snares[0].x, kSnareX, 0.5);
    EXPECT_EQ(snares[0].y, 8000);
    EXPECT_EQ(run.Probe(kBait + 5, "var oSnare fruitHave"), "1");

    // Away, the snare's clock runs; the roll catches: frame 6, the clock held at 0.
    EXPECT_GT(ProbedNumber(run.Probe(kRoll, "var oSnare seconds")), 0);
    EXPECT_EQ(run.Probe(kRoll + 1, "var oSnare caught"), "1");
    EXPECT_EQ(run.Probe(kRoll + 3, "var oSnare image_index"), "6");
    EXPECT_EQ(run.Probe(kRoll + 3, "var oSnare hours"), "0");

    // One E: 1 or 2 meat and 4 or 8 feathers beside the berries (one eaten by each E), and the
    // snare baited again.
    EXPECT_EQ(run.Probe(kBack + 5, "cell inventory 0 0"), std::to_string(Item_BerryPurp));
    EXPECT_EQ(run.Probe(kBack + 5, "cell inventory 0 1"), "1");
    EXPECT_EQ(run.Probe(kBack + 5, "cell inventory 1 0"), std::to_string(Item_Meat));
    const double meat = ProbedNumber(run.Probe(kBack + 5, "cell inventory 1 1"));
    EXPECT_TRUE(meat == 1 || meat == 2) << meat;
    EXPECT_EQ(run.Probe(kBack + 5, "cell inventory 2 0"), std::to_string(Item_Feather));
    const double feathers = ProbedNumber(run.Probe(kBack + 5, "cell inventory 2 1"));
    EXPECT_TRUE(feathers == 4 || feathers == 8) << feathers;
    EXPECT_EQ(run.Probe(kBack + 5, "var oSnare fruitHave"), "1");
    EXPECT_EQ(run.Probe(kBack + 5, "var oSnare caught"), "0");

    // The other clock: the roll misses and clears the bait.
    EXPECT_EQ(run.Probe(kRoll2 + 1, "var oSnare caught"), "0");
    EXPECT_EQ(run.Probe(kRoll2 + 1, "var oSnare fruitHave"), "0");
    EXPECT_EQ(run.Probe(kRoll2 + 3, "var oSnare image_index"), "0");
}

// A campfire placed, a meat cooked on it and taken off, its last log burnt out and the dead
// campfire relit with five twigs; then, below it, a canoe of durability 1 taken and put down
// (broken, with its hint) and mended with sap. Between the two the picture of the structures:
// the relit campfire and one more with their light, a dead campfire, a joined fence run, holes,
// the snare's seven frames, the broken canoe with its hint, a free and a blocked preview.
TEST(StructuresScenario, CampfireAndCanoe)
{
    constexpr int kPlace = 450, kMeat = 458, kCook = 464, kTake = 474, kDie = 480, kTwigs = 488,
                  kRelight = 494, kCanoe = 500, kShot = 514, kSap = 516, kEnd = 524;
    constexpr double kFireX = 2816.25;
    GameScenario scenario = NewGameAt(2795, 8000);
    const auto control = [&](const std::string& line) { scenario.Control(line); };
    scenario.input.Hold(kThere, 'D', 1);
    InHand(scenario, kPlace, Item_CampfireItem, 2);
    control("probe " + At(kPlace + 2, "var oCampfirePhantom sprite_index"));
    scenario.input.Hold(kPlace + 3, 'E', 1);
    control("probe " + At(kPlace + 6, "each oCampfire logHave"));
    control("probe " + At(kPlace + 6, "var oCampfirePhantom sprite_index"));

    InHand(scenario, kMeat, Item_Meat, 1);
    control("setvar " + At(kMeat, "oPlayer x " + std::to_string(kFireX)));
    scenario.input.Hold(kMeat + 2, 'E', 1);
    control("probe " + At(kMeat + 4, "var oCampfire meatHave"));
    control("probe " + At(kMeat + 4, "var oCampfire sprite_index"));
    control("probe " + At(kMeat + 4, "cell inventory 0 1"));
    control("setvar " + At(kCook, "oCampfire cookTime 29.9"));
    control("probe " + At(kTake, "var oCampfire meatCooked"));
    control("probe " + At(kTake, "var oCampfire sprite_index"));
    scenario.input.Hold(kTake, 'E', 1);
    control("probe " + At(kTake + 3, "cell inventory 0 0"));
    control("probe " + At(kTake + 3, "cell inventory 0 1"));
    control("probe " + At(kTake + 3, "var oCampfire meatHave"));

    control("setvar " + At(kDie, "oCampfire logHave 1"));
    control("setvar " + At(kDie, "oCampfire seconds 3595"));
    control("probe " + At(kDie + 3, "count oCampfire"));
    control("probe " + At(kDie + 5, "count oCampfire"));
    control("probe " + At(kDie + 5, "each oDeadCampfire x"));

    InHand(scenario, kTwigs, Item_Twig, 5);
    control("setvar " + At(kTwigs, "oPlayer x 2900"));
    scenario.input.Hold(kTwigs + 2, 'E', 1);
    control("probe " + At(kTwigs + 5, "count oDeadCampfire"));
    control("probe " + At(kTwigs + 5, "cell inventory 0 1"));
    control("setvar " + At(kRelight, "oPlayer x " + std::to_string(kFireX)));
    scenario.input.Hold(kRelight + 2, 'E', 1);
    control("probe " + At(kRelight + 5, "count oDeadCampfire"));
    control("probe " + At(kRelight + 5, "each oCampfire logHave"));
    control("probe " + At(kRelight + 5, "cell inventory 0 0"));
    control("probe " + At(kRelight + 5, "cell inventory 0 1"));

    // The canoe below the fire, and the pieces the picture shows around the player.
    control("setvar " + At(kCanoe, "oPlayer y 8080"));
    control("create " + At(kCanoe, "oCanoe 2816.25 8088 InstancesDeactivate"));
    control("setvar " + At(kCanoe, "last durability 1"));
    for (const char* piece : {"oFence 2720 8048", "oFence 2736 8048", "oFence 2752 8048", "oDig 2720 8112",
                              "oDig 2736 8112", "oDig 2736 8128", "oDeadCampfire 2880 8000"})
        control("create " + At(kCanoe, std::string(piece) + " InstancesDeactivate"));
    for (int fruit = 0; fruit <= 6; ++fruit)
    {
        control("create " +
                At(kCanoe, "oSnare " + std::to_string(2870 + 18 * fruit) + " 8120 InstancesActivate"));
        control("setvar " + At(kCanoe, "last fruitHave " + std::to_string(fruit)));
    }
    control("create " + At(kCanoe, "oCampfire 2590 7977 InstancesActivate"));
    scenario.input.Hold(kCanoe + 4, 'E', 1);
    control("probe " + At(kCanoe + 7, "global canoeHold"));
    control("probe " + At(kCanoe + 7, "count oCanoe"));
    scenario.input.Hold(kCanoe + 8, 'E', 1);
    // Berry previews (the canoe in hand removes them): one free, one on the dead campfire.
    control("create " + At(kCanoe + 10, "oBerryBushGrowPhantom 2652 8183 InstancesActivate"));
    control("setvar " + At(kCanoe + 10, "last evolveBsh 4"));
    control("create " + At(kCanoe + 10, "oBerryBushGrowPhantom 2880 8000 InstancesActivate"));
    control("setvar " + At(kCanoe + 10, "last evolveBsh 4"));
    // The light's flicker is drawn from the generator: a snare far away rolls in the shot's step,
    // its randomize seeding the generator from a pinned clock, so the picture does not depend on
    // how many numbers the world drew before.
    control("create " + At(kShot - 1, "oSnare 1000 8000 InstancesActivate"));
    for (const char* set :
         {"fruitHave 1", "setTime 1", "catchTimeH 6", "hours 5", "minutes 59", "seconds 58.75"})
        control("setvar " + At(kShot - 1, std::string("last ") + set));
    control("time " + At(kShot - 1, "3000000"));
    control("probe " + At(kShot, "each oSnare setTime"));
    control("probe " + At(kShot, "each oCanoe durability"));
    control("probe " + At(kShot, "var oCanoe image_index"));
    control("probe " + At(kShot, "each oBerryBushGrowPhantom image_index"));
    control("shot " + At(kShot, "structures.png"));

    InHand(scenario, kSap, Item_Sap, 1);
    scenario.input.Hold(kSap + 2, 'E', 1);
    control("probe " + At(kSap + 6, "var oCanoe durability"));
    control("probe " + At(kSap + 6, "var oCanoe image_index"));
    control("probe " + At(kSap + 6, "cell inventory 0 1"));
    // Every kind of structure stands at the end: the save holds each.
    const std::vector<const std::vector<SavedProbe>*> saved = {&kSavedHoles, &kSavedFences, &kSavedSnares,
                                                               &kSavedCampfires, &kSavedCanoes};
    ProbeForSave(scenario, kEnd, saved);
    control("end " + std::to_string(kEnd));

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ExpectRan(run);
    ExpectSaved(run, kEnd, saved);

    // Free, placed with three logs, then blocked by the campfire.
    EXPECT_EQ(run.Probe(kPlace + 2, "var oCampfirePhantom sprite_index"), "80");
    const std::vector<EachProbe> fires = run.Each(kPlace + 6, "oCampfire logHave");
    ASSERT_EQ(fires.size(), 1u);
    EXPECT_NEAR(fires[0].x, kFireX, 0.5);
    EXPECT_EQ(fires[0].value, "3");
    EXPECT_EQ(run.Probe(kPlace + 6, "var oCampfirePhantom sprite_index"), "81");

    // A meat on the fire, its clock set near the end of its cooking: cooked, and taken off cooked.
    EXPECT_EQ(run.Probe(kMeat + 4, "var oCampfire meatHave"), "1");
    EXPECT_EQ(run.Probe(kMeat + 4, "var oCampfire sprite_index"), "72");
    EXPECT_EQ(run.Probe(kMeat + 4, "cell inventory 0 1"), "0");
    EXPECT_EQ(run.Probe(kTake, "var oCampfire meatCooked"), "1");
    EXPECT_EQ(run.Probe(kTake, "var oCampfire sprite_index"), "74");
    EXPECT_EQ(run.Probe(kTake + 3, "cell inventory 0 0"), std::to_string(Item_MeatCooked));
    EXPECT_EQ(run.Probe(kTake + 3, "cell inventory 0 1"), "1");
    EXPECT_EQ(run.Probe(kTake + 3, "var oCampfire meatHave"), "0");

    // The last log burns out: a dead campfire in its place.
    EXPECT_EQ(run.Probe(kDie + 3, "count oCampfire"), "1");
    EXPECT_EQ(run.Probe(kDie + 5, "count oCampfire"), "0");
    const std::vector<EachProbe> dead = run.Each(kDie + 5, "oDeadCampfire x");
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_NEAR(dead[0].x, kFireX, 0.5);

    // Five twigs: E away from it does nothing; E on it relights it with three logs.
    EXPECT_EQ(run.Probe(kTwigs + 5, "count oDeadCampfire"), "1");
    EXPECT_EQ(run.Probe(kTwigs + 5, "cell inventory 0 1"), "5");
    EXPECT_EQ(run.Probe(kRelight + 5, "count oDeadCampfire"), "0");
    const std::vector<EachProbe> relit = run.Each(kRelight + 5, "oCampfire logHave");
    ASSERT_EQ(relit.size(), 1u);
    EXPECT_EQ(relit[0].value, "3");
    EXPECT_EQ(run.Probe(kRelight + 5, "cell inventory 0 0"), "0");
    EXPECT_EQ(run.Probe(kRelight + 5, "cell inventory 0 1"), "0");

    // A canoe of durability 1 taken and put down is broken (frame 1, the hint drawn); one sap
    // mends it to frame 2.
    EXPECT_EQ(run.Probe(kCanoe + 7, "global canoeHold"), "1");
    EXPECT_EQ(run.Probe(kCanoe + 7, "count oCanoe"), "0");
    const std::vector<EachProbe> canoes = run.Each(kShot, "oCanoe durability");
    ASSERT_EQ(canoes.size(), 1u);
    EXPECT_EQ(canoes[0].value, "0");
    EXPECT_EQ(run.Probe(kShot, "var oCanoe image_index"), "1");
    EXPECT_EQ(run.Probe(kSap + 6, "var oCanoe durability"), "1");
    EXPECT_EQ(run.Probe(kSap + 6, "var oCanoe image_index"), "2");
    EXPECT_EQ(run.Probe(kSap + 6, "cell inventory 0 1"), "0");

    // The picture: the free preview shows its colour, the one on the dead campfire is blocked.
    const std::vector<EachProbe> previews = ByPlace(run, kShot, "oBerryBushGrowPhantom image_index");
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[0].value, "4");
    EXPECT_EQ(previews[1].value, "6");
    const std::vector<EachProbe> far = ByPlace(run, kShot, "oSnare setTime");
    ASSERT_FALSE(far.empty());
    EXPECT_EQ(far[0].x, 1000);
    EXPECT_EQ(far[0].value, "0") << "no roll in the shot's step";
    ASSERT_EQ(run.shots.count("structures.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/structures.png", DecodedPng(run.shots.at("structures.png")));
}
