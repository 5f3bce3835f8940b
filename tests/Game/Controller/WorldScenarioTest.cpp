// A new game played end to end in the runner's twin: the loading screen until the generation
// step, the generated world culled to the view, two game hours of drain, the end of a day with its
// rock top-up and periodic respawn, the night overlay, and a death that starts the next
// generation at the house. Run twice for the same probes and world hashes.
//
// The two pictures follow the game's art and the events of later issues (the night overlay draws
// over whatever the world shows): renew them with QX_WRITE_REFERENCES=1 (support/ReferenceImage.h)
// and look at them before committing.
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

// Frames of the run (frame f is the moment after f steps).
constexpr int kLoading = 20;   // the loading screen shows
constexpr int kBefore = 300;   // the world is not generated yet
constexpr int kWorld = 310;    // generated and culled
constexpr int kTwoHours = 430; // 120 game minutes later, one a step
constexpr int kNewDay = 431;   // the clock jumped to the end of a day
constexpr int kNight = 433;
constexpr int kReborn = 500; // the fade from the night's darkness takes 52 drawn frames
} // namespace

TEST(WorldScenario, ANewGameFromLoadingScreenToTheNextGeneration)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    // What the player's and the panels' create events will make.
    for (const char* line :
         {"set 0 global hungerValue 200", "set 0 global thirstValue 200", "set 0 global healthValue 150",
          "set 0 global staminaValue 100", "grid 0 inventory 7 2", "grid 0 backpackInventory 13 2",
          "grid 0 trunkInventory 16 2", "grid 0 mouse_slot 1 2"})
        scenario.Control(line);
    const char* kinds[] = {"oBodyWater",  "oGrownTree", "oBush", "oBerryBush", "oSmallRock",
                           "oCanoeParts", "oBird",      "oDeer", "oWolf"};
    const std::string at = std::to_string(kWorld);
    std::vector<std::string> lines = {
        "shot " + std::to_string(kLoading) + " loading.png",
        "probe " + std::to_string(kLoading) + " count oLoadingScreen",
        "probe " + std::to_string(kBefore) + " global loadingProcess",
        "probe " + at + " global loadingProcess",
        "probe " + at + " global spawnLoad",
        "hash " + at,
        // Two game hours at one game minute a step.
        "set " + at + " global hungerValue 200",
        "set " + at + " global thirstValue 200",
        "setvar " + at + " DayNightCycle seconds 0",
        "setvar " + at + " DayNightCycle minutes 0",
        "setvar " + at + " DayNightCycle timeIncrement 60",
        "probe " + std::to_string(kTwoHours) + " global hungerValue",
        "probe " + std::to_string(kTwoHours) + " global thirstValue",
        // The last minute of a day, with seven days since the last respawn.
        "setvar " + std::to_string(kTwoHours) + " DayNightCycle hours 23.5",
        "setvar " + std::to_string(kTwoHours) + " DayNightCycle minutes 59",
        "setvar " + std::to_string(kTwoHours) + " DayNightCycle seconds 0",
        "setvar " + std::to_string(kTwoHours) + " DayNightCycle day 0",
        "setvar " + std::to_string(kTwoHours) + " DayNightCycle dayRespawn 7",
        "probe " + std::to_string(kNewDay) + " var DayNightCycle day",
        "probe " + std::to_string(kNewDay) + " var DayNightCycle dayRespawn",
        "probe " + std::to_string(kNewDay) + " count oSmallRock",
        "probe " + std::to_string(kNewDay) + " count oDeer",
        "probe " + std::to_string(kNewDay) + " count oBird",
        "setvar " + std::to_string(kNewDay) + " DayNightCycle timeIncrement 1.25",
        "shot " + std::to_string(kNight) + " night.png",
        "probe " + std::to_string(kNight) + " var DayNightCycle darkness",
        // A death: the fade, then the next generation.
        "set " + std::to_string(kNight) + " global playerDie 1",
        "probe " + std::to_string(kReborn) + " var DayNightCycle generation",
        "probe " + std::to_string(kReborn) + " global playerDie",
        "probe " + std::to_string(kReborn) + " var oPlayer x",
        "probe " + std::to_string(kReborn) + " var oPlayer y",
        "probe " + std::to_string(kReborn) + " var oHouse x",
        "probe " + std::to_string(kReborn) + " var oHouse y",
        "probe " + std::to_string(kReborn) + " count oNoteBookItem",
        "probe " + std::to_string(kReborn) + " cell inventory 0 0",
        "probe " + std::to_string(kReborn) + " cell backpackInventory 12 1",
        "hash " + std::to_string(kReborn),
        "end " + std::to_string(kReborn + 1),
    };
    for (const char* kind : kinds)
    {
        lines.push_back("probe " + at + " count " + kind);
        lines.push_back("probe " + at + " active " + kind);
    }
    for (const char* stat : {"healthValue", "hungerValue", "thirstValue", "staminaValue"})
        lines.push_back("probe " + std::to_string(kReborn) + " global " + stat);
    for (const std::string& line : lines)
        scenario.Control(line);
    // Item in the hand's slot and the last backpack slot, to be emptied by the new generation.
    scenario.Control("cell " + at + " inventory 0 0 5");
    scenario.Control("cell " + at + " backpackInventory 12 1 9");

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;

    EXPECT_EQ(run.Probe(kLoading, "count oLoadingScreen"), "1");
    EXPECT_EQ(run.Probe(kBefore, "global loadingProcess"), "1");
    EXPECT_EQ(run.Probe(kWorld, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kWorld, "global spawnLoad"), "1");
    // The generated counts (a plant or pond on a blocked spot is replaced, so their counts hold;
    // a bird made inside the view removes itself, a wolf there or a deer on a pond is replaced;
    // the rocks and canoe parts made on a pond remove themselves, the lean file having no "Coll"
    // tiles); scenery and items only near the view stay active, the animals all.
    const struct
    {
        const char* kind;
        const char* count;
        bool culled;
    } world[] = {{"oBodyWater", "25", true},  {"oGrownTree", "9150", true}, {"oBush", "4080", true},
                 {"oBerryBush", "520", true}, {"oSmallRock", "2998", true}, {"oCanoeParts", "150", false},
                 {"oBird", "234", false},     {"oDeer", "300", false},      {"oWolf", "75", false}};
    for (const auto& kind : world)
    {
        EXPECT_EQ(run.Probe(kWorld, std::string("count ") + kind.kind), kind.count) << kind.kind;
        const double active = Number(run.Probe(kWorld, std::string("active ") + kind.kind));
        if (kind.culled)
            EXPECT_LT(active, Number(kind.count) / 20) << kind.kind;
        else
            EXPECT_EQ(active, Number(kind.count)) << kind.kind;
    }

    EXPECT_NEAR(Number(run.Probe(kTwoHours, "global hungerValue")), 195.798, 1e-9);
    EXPECT_NEAR(Number(run.Probe(kTwoHours, "global thirstValue")), 193.4, 1e-9);
    EXPECT_EQ(run.Probe(kNewDay, "var DayNightCycle day"), "1");
    EXPECT_EQ(run.Probe(kNewDay, "var DayNightCycle dayRespawn"), "0");
    EXPECT_EQ(run.Probe(kNewDay, "count oSmallRock"), "3000") << "the top-up counts the deactivated rocks";
    EXPECT_EQ(run.Probe(kNewDay, "count oDeer"), "400") << "ceil(300 / 3) respawned";
    EXPECT_EQ(run.Probe(kNewDay, "count oBird"), "312") << "ceil(234 / 3) respawned";
    EXPECT_EQ(run.Probe(kNight, "var DayNightCycle darkness"), "0.7");

    EXPECT_EQ(run.Probe(kReborn, "var DayNightCycle generation"), "2");
    EXPECT_EQ(run.Probe(kReborn, "global playerDie"), "0");
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer x"), run.Probe(kReborn, "var oHouse x"));
    EXPECT_EQ(Number(run.Probe(kReborn, "var oPlayer y")), Number(run.Probe(kReborn, "var oHouse y")) + 128);
    EXPECT_EQ(run.Probe(kReborn, "global healthValue"), "150");
    EXPECT_EQ(run.Probe(kReborn, "global hungerValue"), "200");
    EXPECT_EQ(run.Probe(kReborn, "global thirstValue"), "200");
    // Reset to 100, then the player's rest adds 0.2 a step while stamina is at most 100.
    EXPECT_EQ(run.Probe(kReborn, "global staminaValue"), "100.2");
    EXPECT_EQ(run.Probe(kReborn, "cell inventory 0 0"), "0");
    EXPECT_EQ(run.Probe(kReborn, "cell backpackInventory 12 1"), "0");
    EXPECT_EQ(run.Probe(kReborn, "count oNoteBookItem"), "1");

    for (const char* shot : {"loading.png", "night.png"})
    {
        ASSERT_EQ(run.shots.count(shot), 1u) << shot;
        ExpectMatchesReference(std::string("tests/fixtures/game/") + shot, Decoded(run.shots.at(shot)));
    }
}
