// The scenery in a new game played end to end (one world generation): the house with its floor,
// shadow and trunk, the ponds; the trunk repaired with twigs and logs from the hotbar, opened,
// closed by walking off, left shut while paused and broken by a change of day; then, far west, a
// tree felled with the hatchet, a tree emptied by hand refilling a week later and the two saplings
// growing. Each kind of scenery is pictured. Run twice for the same probes and pictures.
//
// The pictures of each kind of scenery follow the game's art: renew them with
// QX_WRITE_REFERENCES=1 (support/ReferenceImage.h) and look at them before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "support/GameScenario.h"
#include "tests/Game/Saving/SaveDocument.h"
#include "support/ReferenceImage.h"

namespace
{
double Number(const std::string& text)
{
    return text.empty() || text[0] == '<' ? -1e300 : std::stod(text);
}

// The value of the "each" probe's instance standing at (x, y), "<none>" when none does.
std::string ValueAt(const ScenarioOutcome& run, int frame, const std::string& what, double x, double y)
{
    for (const EachProbe& line : run.Each(frame, what))
        if (line.x == x && line.y == y) return line.value;
    return "<none>";
}

// The instances of an "each" probe within `reach` of (x, y).
size_t CountNear(const ScenarioOutcome& run, int frame, const std::string& what, double x, double y,
                 double reach)
{
    const auto lines = run.Each(frame, what);
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const EachProbe& line)
                                { return std::abs(line.x - x) <= reach && std::abs(line.y - y) <= reach; }));
}

// The camera's view: 640 x 360 room pixels, shown over the whole window.
constexpr double kViewWidth = 640, kScale = kTwinWindowWidth / kViewWidth;

// The part of a window shot around room point (x, y) while the view's centre is (cx, cy).
PackImage Around(const PackImage& shot, double cx, double cy, double x, double y, int width, int height)
{
    PackImage part;
    const int left = int(std::lround((x - cx) * kScale + kTwinWindowWidth / 2.0)) - width / 2;
    const int top = int(std::lround((y - cy) * kScale + kTwinWindowHeight / 2.0)) - height / 2;
    if (shot.width == 0 || left < 0 || top < 0 || left + width > int(shot.width) ||
        top + height > int(shot.height))
    {
        ADD_FAILURE() << "(" << x << ", " << y << ") is not in the shot";
        return part;
    }
    part.width = uint32_t(width);
    part.height = uint32_t(height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            part.pixels.push_back(shot.pixels[size_t(top + row) * shot.width + size_t(left + column)]);
    return part;
}

std::string At(int frame, const std::string& rest)
{
    return std::to_string(frame) + " " + rest;
}

// Frames of the run (frame f is the moment after f steps).
constexpr int kPlay = 312;    // the world generated; noon for the pictures
constexpr int kWalk = 314;    // to the trunk: D for 40 px right, then W up to the house
constexpr int kAtTrunk = 456; // beside the broken trunk
constexpr int kTwigs = 458, kLogs = 464, kOpen = 470; // E each a frame later
constexpr int kWalkOff = 474, kBack = 494;            // 20 px down, and up again
constexpr int kPaused = 520, kUnpaused = 525;         // E at each a frame later
constexpr int kDayEnds = 532;                         // one day of the repair left, the day's last minute
constexpr int kAway = 540;                            // the player and the view far west; day 100
constexpr int kGallery = 550;                         // the scenery made there, pictured
constexpr int kTree = 552;                            // a tree 40 px right, the hatchet in hand; D
constexpr int kSwing = 584;                           // K
constexpr int kHit1 = 586;                            // hits on every second step of the swing
constexpr int kFell = 590;                            // the third: the tree falls
constexpr int kSwingAgain = 610;                      // K at the falling tree
constexpr int kDay101 = 620, kDay106 = 625, kDay107 = 630, kDay129 = 635, kDay130 = 640;
constexpr int kEnd = kFell + 92;

// Far west, where the generated ponds and rocks do not reach; the pictures' spots there are clear
// of the generated plants.
constexpr double kWestX = 2200, kWestY = 8000;
} // namespace

TEST(SceneryScenario, HouseTrunkPondsFellingRegrowthAndSaplings)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    // What the panels' create events will make, and the empty hand their slots would show.
    for (const char* line :
         {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2", "grid 0 trunkInventory 16 2",
          "grid 0 mouse_slot 1 2", "set 0 global playerHold 0"})
        scenario.Control(line);
    std::vector<std::string> lines = {
        "probe " + At(kPlay, "global loadingProcess"),
        "setvar " + At(kPlay, "DayNightCycle hours 12"),
        "probe " + At(kPlay, "each oBodyWater image_index"),
        "shot " + At(kAtTrunk, "house.png"),
        "probe " + At(kAtTrunk, "var oCamera viewWidthHalf"),
        "probe " + At(kAtTrunk, "var oCamera x"),
        "probe " + At(kAtTrunk, "var oCamera y"),
        "probe " + At(kLogs + 4, "var oCamera x"),
        "probe " + At(kLogs + 4, "var oCamera y"),
        // The trunk: eleven twigs, then four logs, from the selected column.
        "set " + At(kTwigs, "global selectItem 0"),
        "cell " + At(kTwigs, "inventory 0 0 1"),
        "cell " + At(kTwigs, "inventory 0 1 11"),
        "probe " + At(kTwigs + 3, "global twigRepair"),
        "probe " + At(kTwigs + 3, "global trunkRepaired"),
        "probe " + At(kTwigs + 3, "cell inventory 0 0"),
        "probe " + At(kTwigs + 3, "cell inventory 0 1"),
        "cell " + At(kLogs, "inventory 0 0 7"),
        "cell " + At(kLogs, "inventory 0 1 4"),
        "probe " + At(kLogs + 3, "global logRepair"),
        "probe " + At(kLogs + 3, "global trunkRepaired"),
        "probe " + At(kLogs + 3, "global trunkOpen"),
        "probe " + At(kLogs + 3, "cell inventory 0 0"),
        "probe " + At(kLogs + 3, "cell inventory 0 1"),
        "probe " + At(kLogs + 3, "var oTrunk image_index"),
        "shot " + At(kLogs + 4, "repaired.png"),
        "probe " + At(kOpen + 3, "global trunkOpen"),
        "probe " + At(kBack - 1, "global trunkOpen"),
        "probe " + At(kBack - 1, "var oPlayer y"),
        "probe " + At(kPaused - 1, "var oPlayer y"),
        // Paused, E does nothing; unpaused it opens.
        "set " + At(kPaused, "global gamePaused 1"),
        "probe " + At(kPaused + 3, "global trunkOpen"),
        "set " + At(kUnpaused, "global gamePaused 0"),
        "probe " + At(kUnpaused + 3, "global trunkOpen"),
        // One day left, and the day's last minute: the new day breaks the repair.
        "set " + At(kDayEnds, "global trunkDayRepair 1"),
        "setvar " + At(kDayEnds, "DayNightCycle hours 23.5"),
        "setvar " + At(kDayEnds, "DayNightCycle minutes 59"),
        "setvar " + At(kDayEnds, "DayNightCycle seconds 0"),
        "setvar " + At(kDayEnds, "DayNightCycle timeIncrement 60"),
        "setvar " + At(kDayEnds + 1, "DayNightCycle timeIncrement 1.25"),
        "probe " + At(kDayEnds + 1, "var DayNightCycle day"),
        "probe " + At(kDayEnds + 1, "global trunkDayRepair"),
        "probe " + At(kDayEnds + 3, "global trunkDayRepair"),
        "probe " + At(kDayEnds + 3, "global trunkRepaired"),
        "probe " + At(kDayEnds + 3, "global twigRepair"),
        "probe " + At(kDayEnds + 3, "global logRepair"),
        "probe " + At(kDayEnds + 3, "global trunkOpen"),
        "probe " + At(kDayEnds + 3, "var oTrunk image_index"),
        "setvar " + At(kDayEnds + 5, "DayNightCycle hours 12"),
        // Far west: a pond made before the view comes (a pond made in the view moves away).
        "create " + At(kAway - 1, "oBodyWater " + std::to_string(kWestX - 200) + " " +
                                      std::to_string(kWestY - 100) + " InstancesDeactivate"),
        "setvar " + At(kAway - 1, "last image_index 0"), // the picture's look, whatever the draw
        "setvar " + At(kAway, "DayNightCycle day 100"),
        "setvar " + At(kAway, "oPlayer x " + std::to_string(kWestX)),
        "setvar " + At(kAway, "oPlayer y " + std::to_string(kWestY)),
        "setvar " + At(kAway, "oCamera x " + std::to_string(kWestX)),
        "setvar " + At(kAway, "oCamera y " + std::to_string(kWestY)),
        // Both tree looks (the first emptied by hand), the saplings, every berry colour and a bare
        // berry bush.
        "create " + At(kAway, "oGrownTree p-150 p+110 InstancesDeactivate"),
        "setvar " + At(kAway, "last image_index 1"),
        "setvar " + At(kAway, "last twigHave 0"),
        "setvar " + At(kAway, "last leafHave 0"),
        "setvar " + At(kAway, "last sapHave 0"),
        "create " + At(kAway, "oGrownTree p-90 p+110 InstancesDeactivate"),
        "setvar " + At(kAway, "last image_index 2"),
        "create " + At(kAway, "oSmallTree p+40 p-110 InstancesActivate"),
        "create " + At(kAway, "oBerryBushGrow p+80 p-110 InstancesActivate"),
        "setvar " + At(kAway, "last evolveBsh 3"),
        "probe " + At(kGallery, "var oPlayer x"),
        "probe " + At(kGallery, "var oCamera x"),
        "probe " + At(kGallery, "each oBodyWater image_index"),
        "probe " + At(kGallery, "count oSmallTree"),
        "probe " + At(kGallery, "count oBerryBushGrow"),
        "shot " + At(kGallery, "gallery.png"),
        // A tree 40 px right with three hits left, walked into; the hatchet of 7 uses in hand.
        "create " + At(kTree, "oGrownTree p+40 p+0 InstancesDeactivate"),
        "setvar " + At(kTree, "last hitFallNum 3"),
        "cell " + At(kTree, "inventory 0 0 8"),
        "cell " + At(kTree, "inventory 0 1 7"),
        "set " + At(kTree, "global playerHold 8"),
        "probe " + At(kTree, "count oGrownTree"),
        "probe " + At(kSwing - 1, "var oPlayer x"),
        "probe " + At(kHit1, "each oGrownTree hasHitNum"),
        "probe " + At(kHit1 + 2, "each oGrownTree hasHitNum"),
        "probe " + At(kFell - 1, "each oGrownTree treeFall"),
        "probe " + At(kFell, "each oGrownTree treeFall"),
        "probe " + At(kFell, "each oGrownTree hasHitNum"),
        "probe " + At(kFell + 2, "cell inventory 0 1"),
        "probe " + At(kSwingAgain + 20, "cell inventory 0 1"),
        "probe " + At(kFell + 88, "count oGrownTree"),
        "probe " + At(kFell + 89, "count oGrownTree"),
        "probe " + At(kFell + 89, "each oLog x"),
        "probe " + At(kFell + 89, "each oTwig x"),
        // The days: the berry sapling a bush of colour 3, the emptied tree refilled, the sapling a
        // tree.
        "setvar " + At(kDay101, "DayNightCycle day 101"),
        "probe " + At(kDay101 + 2, "each oBerryBush evolveBsh"),
        "probe " + At(kDay101 + 3, "each oBerryBush image_index"),
        "probe " + At(kDay101 + 3, "count oBerryBushGrow"),
        "setvar " + At(kDay106, "DayNightCycle day 106"),
        "probe " + At(kDay106 + 2, "each oGrownTree twigHave"),
        "setvar " + At(kDay107, "DayNightCycle day 107"),
        "probe " + At(kDay107 + 2, "each oGrownTree twigHave"),
        "probe " + At(kDay107 + 2, "each oGrownTree dayCreated"),
        "setvar " + At(kDay129, "DayNightCycle day 129"),
        "probe " + At(kDay129 + 2, "count oSmallTree"),
        "setvar " + At(kDay130, "DayNightCycle day 130"),
        "probe " + At(kDay130 + 2, "count oSmallTree"),
        "probe " + At(kDay130 + 2, "each oGrownTree dayCreated"),
        "end " + std::to_string(kEnd),
    };
    // What the game-end save must hold: the plants' days and colours, the trunk's repair.
    for (const char* what : {"oBerryBush evolveBsh", "oBerryBush dayCreated", "oBerryBush daysOld",
                             "oGrownTree dayCreated", "oGrownTree daysOld"})
        lines.push_back("probe " + At(kEnd, std::string("each ") + what));
    for (const char* flag : {"logRepair", "twigRepair", "trunkRepaired", "trunkDayRepair"})
        lines.push_back("probe " + At(kEnd, std::string("global ") + flag));
    for (const char* kind : {"oHouse", "oHouseFloor", "oHouseShadow", "oTrunk"})
    {
        lines.push_back("probe " + At(kPlay, std::string("count ") + kind));
        lines.push_back("probe " + At(kPlay, std::string("var ") + kind + " x"));
        lines.push_back("probe " + At(kPlay, std::string("var ") + kind + " y"));
    }
    // Six berry bushes in a row: bare, then colours 1 to 5.
    for (int colour = 0; colour <= 5; ++colour)
    {
        lines.push_back("create " + At(kAway, "oBerryBush p+" + std::to_string(40 + 30 * colour) +
                                                  " p+60 InstancesDeactivate"));
        lines.push_back("setvar " + At(kAway, "last evolveBsh " + std::to_string(colour)));
        lines.push_back("setvar " + At(kAway, "last berryHave " + std::to_string(colour == 0 ? 0 : 3)));
    }
    for (const std::string& line : lines)
        scenario.Control(line);
    scenario.input.Hold(kWalk, 'D', 40);
    scenario.input.Hold(kWalk + 40, 'W', 100);
    for (int frame : {kTwigs, kLogs, kOpen, kPaused, kUnpaused})
        scenario.input.Hold(frame + 1, 'E', 1);
    scenario.input.Hold(kWalkOff, 'S', 20);
    scenario.input.Hold(kBack, 'W', 24);
    scenario.input.Hold(kTree, 'D', 30);
    scenario.input.Hold(kSwing, 'K', 1);
    scenario.input.Hold(kSwingAgain, 'K', 1);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");

    // The house group: one each, the floor and shadow on the house, the trunk at (64, 8) from it.
    const double houseX = Number(run.Probe(kPlay, "var oHouse x")),
                 houseY = Number(run.Probe(kPlay, "var oHouse y"));
    for (const char* kind : {"oHouse", "oHouseFloor", "oHouseShadow", "oTrunk"})
        EXPECT_EQ(run.Probe(kPlay, std::string("count ") + kind), "1") << kind;
    for (const char* kind : {"oHouseFloor", "oHouseShadow"})
    {
        EXPECT_EQ(Number(run.Probe(kPlay, std::string("var ") + kind + " x")), houseX) << kind;
        EXPECT_EQ(Number(run.Probe(kPlay, std::string("var ") + kind + " y")), houseY) << kind;
    }
    const double trunkX = Number(run.Probe(kPlay, "var oTrunk x")),
                 trunkY = Number(run.Probe(kPlay, "var oTrunk y"));
    EXPECT_EQ(trunkX, houseX + 64);
    EXPECT_EQ(trunkY, houseY + 8);

    // 25 ponds, each on one of the five still images, every image among them.
    const std::vector<EachProbe> ponds = run.Each(kPlay, "oBodyWater image_index");
    EXPECT_EQ(ponds.size(), 25u);
    std::set<std::string> images;
    for (const EachProbe& pond : ponds)
        images.insert(pond.value);
    EXPECT_EQ(images, (std::set<std::string>{"0", "1", "2", "3", "4"}));

    // The trunk: twigs, then logs, each emptying the column; E opens; walking off closes; paused,
    // E does nothing.
    EXPECT_EQ(run.Probe(kTwigs + 3, "global twigRepair"), "1");
    EXPECT_EQ(run.Probe(kTwigs + 3, "global trunkRepaired"), "0");
    EXPECT_EQ(run.Probe(kTwigs + 3, "cell inventory 0 0"), "0");
    EXPECT_EQ(run.Probe(kTwigs + 3, "cell inventory 0 1"), "0");
    EXPECT_EQ(run.Probe(kLogs + 3, "global logRepair"), "1");
    EXPECT_EQ(run.Probe(kLogs + 3, "global trunkRepaired"), "1");
    EXPECT_EQ(run.Probe(kLogs + 3, "global trunkOpen"), "0");
    EXPECT_EQ(run.Probe(kLogs + 3, "cell inventory 0 0"), "0");
    EXPECT_EQ(run.Probe(kLogs + 3, "cell inventory 0 1"), "0");
    EXPECT_EQ(run.Probe(kLogs + 3, "var oTrunk image_index"), "0");
    EXPECT_EQ(run.Probe(kOpen + 3, "global trunkOpen"), "1");
    EXPECT_EQ(run.Probe(kBack - 1, "global trunkOpen"), "0");
    EXPECT_GT(Number(run.Probe(kBack - 1, "var oPlayer y")),
              Number(run.Probe(kPaused - 1, "var oPlayer y")) + 10)
        << "walked off further than the reach, then back";
    EXPECT_EQ(run.Probe(kPaused + 3, "global trunkOpen"), "0");
    EXPECT_EQ(run.Probe(kUnpaused + 3, "global trunkOpen"), "1");
    // The new day takes the last day of the repair: broken at once, 7 days for the next one.
    EXPECT_EQ(run.Probe(kDayEnds + 1, "var DayNightCycle day"), "1");
    EXPECT_EQ(run.Probe(kDayEnds + 1, "global trunkDayRepair"), "7");
    for (const char* flag : {"trunkRepaired", "twigRepair", "logRepair", "trunkOpen"})
        EXPECT_EQ(run.Probe(kDayEnds + 3, std::string("global ") + flag), "0") << flag;
    EXPECT_EQ(run.Probe(kDayEnds + 3, "global trunkDayRepair"), "7");
    EXPECT_EQ(run.Probe(kDayEnds + 3, "var oTrunk image_index"), "1");

    // The gallery made far west; the pond made out of the view kept its place.
    EXPECT_EQ(Number(run.Probe(kGallery, "var oPlayer x")), kWestX);
    EXPECT_NE(ValueAt(run, kGallery, "oBodyWater image_index", kWestX - 200, kWestY - 100), "<none>");
    EXPECT_EQ(run.Probe(kGallery, "count oSmallTree"), "1");
    EXPECT_EQ(run.Probe(kGallery, "count oBerryBushGrow"), "1");

    // Felling: the tree beside the player with three hits left; the walk stops short of it; one
    // swing hits on every second step, the third hit fells it and costs the hatchet a use; a swing
    // at the falling tree counts nothing; it stands until s + 89, then lies as logs and twigs.
    const double treeX = kWestX + 40, treeY = kWestY;
    EXPECT_GT(Number(run.Probe(kSwing - 1, "var oPlayer x")), kWestX + 20);
    EXPECT_LT(Number(run.Probe(kSwing - 1, "var oPlayer x")), treeX);
    const std::string hits = ValueAt(run, kHit1, "oGrownTree hasHitNum", treeX, treeY) + " " +
                             ValueAt(run, kHit1 + 2, "oGrownTree hasHitNum", treeX, treeY) + " " +
                             ValueAt(run, kFell - 1, "oGrownTree treeFall", treeX, treeY) + " " +
                             ValueAt(run, kFell, "oGrownTree treeFall", treeX, treeY) + " " +
                             ValueAt(run, kFell, "oGrownTree hasHitNum", treeX, treeY);
    EXPECT_EQ(hits, "1 2 0 1 0") << "hits, fall flag before and at the third hit, hits after it";
    EXPECT_EQ(run.Probe(kFell + 2, "cell inventory 0 1"), "6");
    EXPECT_EQ(run.Probe(kSwingAgain + 20, "cell inventory 0 1"), "6");
    // (The sapling grew into a tree meanwhile.)
    EXPECT_EQ(Number(run.Probe(kFell + 88, "count oGrownTree")),
              Number(run.Probe(kTree, "count oGrownTree")) + 1);
    EXPECT_EQ(Number(run.Probe(kFell + 89, "count oGrownTree")),
              Number(run.Probe(kFell + 88, "count oGrownTree")) - 1);
    const size_t logs = CountNear(run, kFell + 89, "oLog x", treeX, treeY, 4);
    const size_t twigs = CountNear(run, kFell + 89, "oTwig x", treeX, treeY, 4);
    EXPECT_TRUE(logs >= 1 && logs <= 3) << logs;
    EXPECT_TRUE(twigs >= 1 && twigs <= 4) << twigs;

    // The berry sapling of colour 3 a bush of colour 3 on day 101, frame 3 a step later.
    EXPECT_EQ(ValueAt(run, kDay101 + 2, "oBerryBush evolveBsh", kWestX + 80, kWestY - 110), "3");
    EXPECT_EQ(ValueAt(run, kDay101 + 3, "oBerryBush image_index", kWestX + 80, kWestY - 110), "3");
    EXPECT_EQ(run.Probe(kDay101 + 3, "count oBerryBushGrow"), "0");
    // The tree emptied by hand on day 100 refills on day 107.
    const double refillX = kWestX - 150, refillY = kWestY + 110;
    EXPECT_EQ(ValueAt(run, kDay106 + 2, "oGrownTree twigHave", refillX, refillY), "0");
    EXPECT_GT(Number(ValueAt(run, kDay107 + 2, "oGrownTree twigHave", refillX, refillY)), 0);
    EXPECT_EQ(ValueAt(run, kDay107 + 2, "oGrownTree dayCreated", refillX, refillY), "107");
    // The sapling of day 100 is one on day 129 and a tree on its spot on day 130.
    EXPECT_EQ(run.Probe(kDay129 + 2, "count oSmallTree"), "1");
    EXPECT_EQ(run.Probe(kDay130 + 2, "count oSmallTree"), "0");
    EXPECT_EQ(ValueAt(run, kDay130 + 2, "oGrownTree dayCreated", kWestX + 40, kWestY - 110), "130");

    // The game-end save holds, with the values the probes read at the end, the plants' days and
    // colours and the trunk's repair.
    const std::string saved = GameEndDocument(run);
    ASSERT_FALSE(saved.empty()) << "no game-end save";
    for (const char* what : {"oBerryBush evolveBsh", "oBerryBush dayCreated", "oBerryBush daysOld",
                             "oGrownTree dayCreated", "oGrownTree daysOld"})
    {
        const std::string text = what, object = text.substr(0, text.find(' ')),
                          key = text.substr(text.find(' ') + 1);
        const std::vector<EachProbe> probed = run.Each(kEnd, what);
        EXPECT_FALSE(probed.empty()) << what;
        EXPECT_EQ(ProbedMatchSaved(probed, saved, object, key), "") << what;
    }
    const std::vector<Members> trunks = RecordsOfKind(RecordsOf(saved), "oTrunk");
    ASSERT_EQ(trunks.size(), 1u);
    for (const char* flag : {"logRepair", "twigRepair", "trunkRepaired", "trunkDayRepair"})
        EXPECT_EQ(Number(MemberOf(trunks[0], flag)), Number(run.Probe(kEnd, std::string("global ") + flag)))
            << flag;

    // A picture of each kind.
    const PackImage house = run.Picture("house.png"), repaired = run.Picture("repaired.png"),
                    gallery = run.Picture("gallery.png");
    ASSERT_EQ(Number(run.Probe(kAtTrunk, "var oCamera viewWidthHalf")), kViewWidth / 2);
    const double viewX = Number(run.Probe(kAtTrunk, "var oCamera x")),
                 viewY = Number(run.Probe(kAtTrunk, "var oCamera y"));
    const double laterX = Number(run.Probe(kLogs + 4, "var oCamera x")),
                 laterY = Number(run.Probe(kLogs + 4, "var oCamera y"));
    const struct
    {
        const char* file;
        const PackImage& shot;
        double viewX, viewY, x, y;
        int width, height;
    } pictures[] = {
        {"house.png", house, viewX, viewY, houseX + 10, houseY - 20, 200, 230},
        {"trunk-broken.png", house, viewX, viewY, trunkX, trunkY - 8, 90, 70},
        {"trunk-repaired.png", repaired, laterX, laterY, trunkX, trunkY - 8, 90, 70},
        {"trees.png", gallery, kWestX, kWestY, kWestX - 120, kWestY + 81, 180, 120},
        {"saplings.png", gallery, kWestX, kWestY, kWestX + 61, kWestY - 119, 120, 60},
        {"berry-bushes.png", gallery, kWestX, kWestY, kWestX + 114, kWestY + 54, 300, 50},
        {"pond.png", gallery, kWestX, kWestY, kWestX - 197, kWestY - 102, 140, 90},
    };
    for (const auto& picture : pictures)
        ExpectMatchesReference(std::string("tests/fixtures/game/scenery/") + picture.file,
                               Around(picture.shot, picture.viewX, picture.viewY, picture.x, picture.y,
                                      picture.width, picture.height));
}
