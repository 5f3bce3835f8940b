// World items in a new game played end to end (one world generation): a swing at a bush beside
// the player until fibre falls. Run twice for the same probes.
#include <gtest/gtest.h>

#include <sstream>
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
constexpr int kBush = 450;  // the camera there: a bush with 3 fibre just below the player
constexpr int kSwing = 452; // K
constexpr int kSwung = 490; // the swing over

// The value of the instance at x of an "each" probe's lines ("probe <frame> each <object> <name>
// <id> <x> <y> <value>"), "<none>" when none stands there.
std::string EachAt(const ScenarioOutcome& run, int frame, const std::string& what, double x)
{
    const std::string head = "probe " + std::to_string(frame) + " each " + what + " ";
    for (const std::string& line : run.probes)
    {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream rest(line.substr(head.size()));
        std::string id, px, py, value;
        rest >> id >> px >> py >> value;
        if (std::stod(px) == x) return value;
    }
    return "<none>";
}
} // namespace

TEST(ItemsScenario, FibreFromABush)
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
        "probe " + at(kPlay, "count oFibre"),
        // The player on land west of where the world places its plants, animals and rocks: only
        // what the scenario makes stands near it.
        // The bush is made there before the player comes (a plant made on the player moves
        // elsewhere), its fibre set to 3.
        "create " + at(kPlay + 1, "oBush 2800 8012 InstancesDeactivate"),
        "setvar " + at(kPlay + 1, "last fibreHave 3"),
        "setvar " + at(kMove, "oPlayer x 2800"),
        "setvar " + at(kMove, "oPlayer y 8000"),
        "probe " + at(kSwing + 2, "var oPlayer sprite_index"),
        "probe " + at(kSwung, "count oFibre"),
        "probe " + at(kSwung, "each oBush fibreHave"),
        "end " + std::to_string(kSwung + 1),
    };
    for (const std::string& line : lines)
        scenario.Control(line);
    scenario.input.Hold(kSwing, 'K', 1);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;

    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kPlay, "count oFibre"), "0");
    EXPECT_EQ(run.Probe(kSwing + 2, "var oPlayer sprite_index"), "16");
    const double fibres = Number(run.Probe(kSwung, "count oFibre"));
    EXPECT_GE(fibres, 1);
    EXPECT_NEAR(Number(EachAt(run, kSwung, "oBush fibreHave", 2800)), 3 - fibres, 1e-9);
}
