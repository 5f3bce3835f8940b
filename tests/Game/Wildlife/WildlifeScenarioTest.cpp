// Hunting played end to end in a generated world (one generation): a paused scene of the four
// kinds for the picture; a deer and a bird below the player that the player walks toward (the
// deer flees and wanders again 150 steps after the player left its radius, then an arrow kills it
// for its loot; the bird flies out of the view and is replaced); at night a wolf that attacks,
// touches the player once, flees and is shot; by day a wolf of health 15 penned against a house
// that two bare-handed swings remove without loot. Each animal is made out of the view below the
// player with its walking code 7, which moves it nowhere, so its path is the rules' alone. Run
// twice for the same probes and picture.
//
// The picture follows the game's art: renew it with QX_WRITE_REFERENCES=1
// (support/ReferenceImage.h) and look at it before committing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/GameScenario.h"
#include "support/ReferenceImage.h"
#include "tests/Game/Saving/SaveDocument.h"

namespace
{
double Number(const std::string& text)
{
    return text.empty() || text[0] == '<' ? -1e300 : std::stod(text);
}

// One line of a `probe <frame> each <object> <name>` report.
struct Each
{
    int id;
    double x, y;
    std::string value;
};
std::vector<Each> EachOf(const ScenarioOutcome& run, int frame, const std::string& what)
{
    const std::string head = "probe " + std::to_string(frame) + " " + what + " ";
    std::vector<Each> found;
    for (const std::string& line : run.probes)
        if (line.rfind(head, 0) == 0)
        {
            std::istringstream in(line.substr(head.size()));
            Each each;
            in >> each.id >> each.x >> each.y >> each.value;
            found.push_back(each);
        }
    return found;
}
// The line of instance `id`, or one with id -1.
Each Find(const std::vector<Each>& lines, int id)
{
    for (const Each& each : lines)
        if (each.id == id) return each;
    return {-1, 0, 0, ""};
}
// The newest instance's line (ids grow).
Each Newest(const std::vector<Each>& lines)
{
    Each newest{-1, 0, 0, ""};
    for (const Each& each : lines)
        if (each.id > newest.id) newest = each;
    return newest;
}

// Frames of the run (frame f is the moment after f steps).
constexpr int kPlay = 312;                  // the world generated, the player standing
constexpr int kScene = 320;                 // the picture's animals made, out of view on the right
constexpr int kPaused = kScene + 130;       // the view has followed the player right: paused, an arrow
constexpr int kDeer = kPaused + 10;         // a deer and a bird made below the player; S held 40 steps
constexpr int kDeerLastInside = kDeer + 36; // the step the player came within the deer's radius
constexpr int kDeerShot = kDeer + 262;      // K with the bow: an arrow down at the deer
constexpr int kDeerEnd = kDeerShot + 61;
// The wolves' run: night from its first frames of play.
constexpr int kWolf = kScene;             // night: a wolf below; S held 40 steps
constexpr int kWolfNear = kWolf + 125;    // the attacking wolf is about to touch the player
constexpr int kWolfTouched = kWolf + 130; // it has touched the player
constexpr int kWolfShot = kWolfTouched;   // K with the bow
constexpr int kPen = kWolfShot + 70;      // day: a wolf of health 15 above a house; S held 200 steps
constexpr int kSwing1 = kPen + 205;
constexpr int kSwing2 = kPen + 245;
constexpr int kEnd = kPen + 290;

enum class Part
{
    DeerAndBird, // with the paused picture
    Wolves,
};

// The frame each run ends at.
int EndOf(Part part)
{
    return part == Part::DeerAndBird ? kDeerEnd : kEnd + 1;
}

// What the game-end save must hold of every living animal, as the probes read it at the end.
const std::vector<SavedProbe> kAnimals = {
    {"oDeer", "state", "state"}, {"oDeer", "healthPercent", "healthPercent"},
    {"oWolf", "state", "state"}, {"oWolf", "healthPercent", "healthPercent"},
    {"oBird", "state", "state"}, {"oBird", "healthPercent", "healthPercent"},
};

// The game-end save holds every living animal with its state and health, and no arrow (an arrow
// in the air is not saved).
void ExpectAnimalsSaved(const ScenarioOutcome& run, Part part)
{
    const std::string document = GameEndDocument(run);
    ASSERT_FALSE(document.empty()) << "no game-end save";
    EXPECT_EQ(SavedAsProbed(run, EndOf(part), document, kAnimals), "");
    EXPECT_GE(Number(run.Probe(EndOf(part), "count oArrow")), 1);
    EXPECT_TRUE(RecordsOfKind(RecordsOf(document), "oArrow").empty());
}

GameScenario Hunting(Part part)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    for (const char* line : {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2",
                             "grid 0 trunkInventory 16 2", "grid 0 mouse_slot 1 2"})
        scenario.Control(line);
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    // A still animal: walking code 7 moves it nowhere, the timer never draws another.
    // Two lines, which the loop below splits.
    const auto still = [&](int frame)
    { return "setvar " + at(frame, "last dir 7") + "\nsetvar " + at(frame, "last dirtime 100000"); };
    std::vector<std::string> lines = {
        "setvar " + at(kPlay, "DayNightCycle hours 12"),
        "setvar " + at(kPlay, "DayNightCycle minutes 0"),
        "probe " + at(kPlay, "var oPlayer x"),
        "probe " + at(kPlay, "var oPlayer y"),
    };
    const std::vector<std::string> deerAndBird = {
        // The picture: a deer in view, a wolf and a bird just out of it; the player walks right
        // until they are in view, still beyond their alarm radius; paused, an arrow held still.
        "create " + at(kScene, "oDeer p+280 p+40 InstancesActivate"),
        still(kScene),
        "create " + at(kScene, "oWolf p+340 p+80 InstancesActivate"),
        still(kScene),
        "create " + at(kScene, "oBird p+360 p+20 InstancesActivate"),
        "set " + at(kPaused, "global gamePaused 1"),
        "create " + at(kPaused, "oArrow p+60 p-24 InstancesDeactivate"),
        "setvar " + at(kPaused, "last speed 0"),
        "shot " + at(kPaused + 2, "wildlife.png"),
        "probe " + at(kPaused + 2, "each oBird state"),
        "probe " + at(kPaused + 2, "each oWolf state"),
        "set " + at(kPaused + 3, "global gamePaused 0"),
        // A deer and a bird below.
        "create " + at(kDeer, "oDeer p+0 p+200 InstancesActivate"),
        still(kDeer),
        "create " + at(kDeer, "oBird p+40 p+190 InstancesActivate"),
        "probe " + at(kDeer, "each oDeer state"),
        "probe " + at(kDeer, "each oBird state"),
        "probe " + at(kDeer, "count oBird"),
        "probe " + at(kDeerLastInside, "each oDeer fleetime"),
        "probe " + at(kDeerLastInside + 1, "each oDeer fleetime"),
        "probe " + at(kDeerLastInside + 149, "each oDeer state"),
        "probe " + at(kDeerLastInside + 150, "each oDeer state"),
        "probe " + at(kDeer + 45, "each oBird state"),
        "set " + at(kDeerShot - 2, "global playerHold 11"),
        "set " + at(kDeerShot - 2, "global selectItem 0"),
        "cell " + at(kDeerShot - 2, "inventory 0 0 11"),
        "cell " + at(kDeerShot - 2, "inventory 0 1 10"),
        "cell " + at(kDeerShot - 2, "inventory 2 0 15"),
        "cell " + at(kDeerShot - 2, "inventory 2 1 5"),
        "probe " + at(kDeerShot + 60, "each oDeer state"),
        "probe " + at(kDeerShot + 60, "each oBird state"),
        "probe " + at(kDeerShot + 60, "count oBird"),
        "probe " + at(kDeerShot + 60, "each oHide state"),
        "probe " + at(kDeerShot + 60, "each oMeat state"),
        "probe " + at(kDeerShot + 60, "cell inventory 2 1"),
        "end " + std::to_string(kDeerEnd),
    };
    const std::vector<std::string> wolves = {
        // Night, without the clock's night wolves: a wolf below.
        "setvar " + at(kWolf, "DayNightCycle respawnedWolf 1"),
        "setvar " + at(kWolf, "DayNightCycle hours 22"),
        "create " + at(kWolf, "oWolf p+0 p+200 InstancesActivate"),
        still(kWolf),
        "probe " + at(kWolf, "each oWolf state"),
        "probe " + at(kWolf, "count oWolf"),
        "probe " + at(kWolf + 80, "each oWolf state"),
        "probe " + at(kWolfNear, "global healthValue"),
        "probe " + at(kWolfTouched, "global healthValue"),
        "probe " + at(kWolfTouched + 2, "each oWolf state"),
        "probe " + at(kWolfShot + 60, "each oWolf state"),
        "probe " + at(kWolfShot + 60, "count oWolf"),
        "probe " + at(kWolfShot + 60, "each oHide state"),
        "probe " + at(kWolfShot + 60, "each oMeat state"),
        "probe " + at(kWolfShot + 60, "cell inventory 2 1"),
        "probe " + at(kWolfShot + 60, "global healthValue"),
        // Day: a wolf of health 15 with a house below it, which leaves it no way to flee.
        "setvar " + at(kPen, "DayNightCycle hours 12"),
        "set " + at(kPen, "global playerHold 0"),
        "set " + at(kPen, "global selectItem 1"),
        "create " + at(kPen, "oWolf p+0 p+200 InstancesActivate"),
        "setvar " + at(kPen, "last healthPercent 15"),
        still(kPen),
        "create " + at(kPen, "oHouse p+0 p+242 InstancesDeactivate"),
        "probe " + at(kPen, "each oWolf state"),
        "probe " + at(kPen, "count oWolf"),
        "probe " + at(kSwing1 - 1, "each oWolf healthPercent"),
        "probe " + at(kEnd, "each oWolf state"),
        "probe " + at(kEnd, "count oWolf"),
        "probe " + at(kEnd, "count oHide"),
        "probe " + at(kEnd, "count oMeat"),
        "end " + std::to_string(kEnd + 1),
    };
    for (const std::string& line : part == Part::DeerAndBird ? deerAndBird : wolves)
        lines.push_back(line);
    // An arrow held still in the air as the game ends, which the save leaves out.
    lines.push_back("create " + at(EndOf(part), "oArrow p+60 p-24 InstancesDeactivate"));
    lines.push_back("setvar " + at(EndOf(part), "last speed 0"));
    lines.push_back("probe " + at(EndOf(part), "count oArrow"));
    for (const std::string& line : SaveCheckProbes(EndOf(part), kAnimals))
        lines.push_back(line);
    for (const std::string& line : lines)
    {
        std::istringstream split(line);
        for (std::string one; std::getline(split, one);)
            scenario.Control(one);
    }
    if (part == Part::DeerAndBird)
    {
        scenario.input.Hold(kScene + 1, 'D', 64);
        scenario.input.Hold(kDeer + 1, 'S', 40);
        scenario.input.Hold(kDeerShot, 'K', 1);
        return scenario;
    }
    // The bow in hand from the start.
    for (const char* rest : {"global selectItem 0", "inventory 0 0 11", "inventory 0 1 10",
                             "inventory 2 0 15", "inventory 2 1 5"})
        scenario.Control(std::string(rest[0] == 'g' ? "set " : "cell ") + at(kWolf - 2, rest));
    scenario.input.Hold(kWolf + 1, 'S', 40);
    scenario.input.Hold(kWolfShot, 'K', 1);
    scenario.input.Hold(kPen + 1, 'S', 200);
    scenario.input.Hold(kSwing1, 'K', 1);
    scenario.input.Hold(kSwing2, 'K', 1);
    return scenario;
}
} // namespace

TEST(WildlifeScenario, APausedSceneADeerAndABird)
{
    const ScenarioOutcome run = ExpectDeterministic(Hunting(Part::DeerAndBird));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    const double playerX = Number(run.Probe(kPlay, "var oPlayer x"));

    // The paused scene: the wolf and the bird made out of view have stayed, now in view.
    const auto standsAt = [&](const char* what, double x)
    {
        for (const Each& each : EachOf(run, kPaused + 2, what))
            if (each.x == x) return true;
        return false;
    };
    EXPECT_TRUE(standsAt("each oWolf state", playerX + 340));
    EXPECT_TRUE(standsAt("each oBird state", playerX + 360));
    ExpectMatchesReference("tests/fixtures/game/wildlife.png", run.Picture("wildlife.png"));

    // The deer: alarmed in the step the player came within 150 pixels, fleeing straight down,
    // wandering again 150 steps after the player was last inside; then shot.
    const Each deer = Newest(EachOf(run, kDeer, "each oDeer state"));
    EXPECT_EQ(deer.value, "\"Wandering\"");
    EXPECT_EQ(Find(EachOf(run, kDeerLastInside, "each oDeer fleetime"), deer.id).value, "149");
    EXPECT_EQ(Find(EachOf(run, kDeerLastInside + 1, "each oDeer fleetime"), deer.id).value, "148");
    EXPECT_EQ(Find(EachOf(run, kDeerLastInside + 149, "each oDeer state"), deer.id).value, "\"Flee\"");
    const Each wandering = Find(EachOf(run, kDeerLastInside + 150, "each oDeer state"), deer.id);
    EXPECT_EQ(wandering.value, "\"Wandering\"");
    EXPECT_EQ(wandering.x, deer.x);
    EXPECT_GT(wandering.y, deer.y + 250);
    const int afterDeer = kDeerShot + 60;
    EXPECT_EQ(Find(EachOf(run, afterDeer, "each oDeer state"), deer.id).id, -1);
    const std::vector<Each> deerHides = EachOf(run, afterDeer, "each oHide state");
    const std::vector<Each> deerMeat = EachOf(run, afterDeer, "each oMeat state");
    EXPECT_GE(deerHides.size(), 4u);
    EXPECT_LE(deerHides.size(), 6u);
    EXPECT_GE(deerMeat.size(), 2u);
    EXPECT_LE(deerMeat.size(), 4u);
    for (const std::vector<Each>* items : {&deerHides, &deerMeat})
        for (const Each& item : *items)
        {
            EXPECT_EQ(item.x, wandering.x);
            EXPECT_EQ(item.y, wandering.y);
        }
    EXPECT_EQ(run.Probe(afterDeer, "cell inventory 2 1"), "4") << "one arrow spent";

    // The bird: it flies once the player comes near, leaves the view and is replaced.
    const Each bird = Newest(EachOf(run, kDeer, "each oBird state"));
    EXPECT_EQ(bird.value, "\"Idle\"");
    EXPECT_EQ(Find(EachOf(run, kDeer + 45, "each oBird state"), bird.id).value, "\"Fly\"");
    EXPECT_EQ(Find(EachOf(run, afterDeer, "each oBird state"), bird.id).id, -1);
    EXPECT_EQ(run.Probe(afterDeer, "count oBird"), run.Probe(kDeer, "count oBird"));

    ExpectAnimalsSaved(run, Part::DeerAndBird);
}

TEST(WildlifeScenario, AWolfAttacksAndIsShotAnotherIsSwungAt)
{
    const ScenarioOutcome run = ExpectDeterministic(Hunting(Part::Wolves));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;

    // The wolf at night: attacking once the player is near, one touch costing 20 to 28 health,
    // then fleeing; shot, its loot on its spot.
    const Each wolf = Newest(EachOf(run, kWolf, "each oWolf state"));
    EXPECT_EQ(Find(EachOf(run, kWolf + 80, "each oWolf state"), wolf.id).value, "\"Attacking\"");
    const double healthBefore = Number(run.Probe(kWolfNear, "global healthValue"));
    const double healthAfter = Number(run.Probe(kWolfTouched, "global healthValue"));
    EXPECT_EQ(healthBefore, 150);
    EXPECT_GE(healthBefore - healthAfter, 20);
    EXPECT_LT(healthBefore - healthAfter, 28);
    EXPECT_EQ(Find(EachOf(run, kWolfTouched + 2, "each oWolf state"), wolf.id).value, "\"Flee\"");
    const int afterWolf = kWolfShot + 60;
    EXPECT_GE(Number(run.Probe(afterWolf, "global healthValue")), healthAfter) << "touched once";
    EXPECT_LT(Number(run.Probe(afterWolf, "global healthValue")), healthAfter + 1);
    EXPECT_EQ(Find(EachOf(run, afterWolf, "each oWolf state"), wolf.id).id, -1);
    EXPECT_EQ(Number(run.Probe(afterWolf, "count oWolf")), Number(run.Probe(kWolf, "count oWolf")) - 1);
    EXPECT_EQ(run.Probe(afterWolf, "cell inventory 2 1"), "4") << "one arrow spent";
    const std::vector<Each> hides = EachOf(run, afterWolf, "each oHide state");
    const std::vector<Each> meat = EachOf(run, afterWolf, "each oMeat state");
    EXPECT_GE(hides.size(), 4u);
    EXPECT_LE(hides.size(), 6u);
    EXPECT_GE(meat.size(), 2u);
    EXPECT_LE(meat.size(), 4u);
    ASSERT_FALSE(hides.empty());
    const Each wolfLoot = hides.back();
    EXPECT_EQ(wolfLoot.x, wolf.x) << "shot in its flight straight down";
    EXPECT_GT(wolfLoot.y, wolf.y - 200);
    for (const std::vector<Each>* items : {&hides, &meat})
        for (const Each& item : *items)
        {
            EXPECT_EQ(item.x, wolfLoot.x);
            EXPECT_EQ(item.y, wolfLoot.y);
        }

    // The penned wolf: still at 15 before the swings, gone after them, nothing left.
    const Each penned = Newest(EachOf(run, kPen, "each oWolf state"));
    EXPECT_EQ(Find(EachOf(run, kSwing1 - 1, "each oWolf healthPercent"), penned.id).value, "15");
    EXPECT_EQ(Find(EachOf(run, kEnd, "each oWolf state"), penned.id).id, -1);
    EXPECT_EQ(Number(run.Probe(kEnd, "count oWolf")), Number(run.Probe(kPen, "count oWolf")) - 1);
    EXPECT_EQ(run.Probe(kEnd, "count oHide"), std::to_string(hides.size()));
    EXPECT_EQ(run.Probe(kEnd, "count oMeat"), std::to_string(meat.size()));

    ExpectAnimalsSaved(run, Part::Wolves);
}
