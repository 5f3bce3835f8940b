// The player in a new game played end to end (one world generation): walking into a tree, the
// sprint until stamina runs out and its lock, a swing, the stat bars in the window, and a death of
// hunger in the middle of a bow shot followed by the next generation with the same player. Run
// twice for the same probes and pictures.
//
// The picture of the first frame of play follows the game's art: renew it with
// QX_WRITE_REFERENCES=1 (support/ReferenceImage.h) and look at it before committing.
#include <gtest/gtest.h>

#include <string>

#include "Game/Generated/GameIds.h"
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

// The window's pixel at GUI point (x, y) (the 1280 x 720 GUI is shown at 0.8 in the twin's
// window) as red, green, blue.
struct Rgb
{
    int r, g, b;
};
Rgb PixelAtGui(const PackImage& image, double x, double y)
{
    const int wx = int(x * kTwinWindowWidth / 1280.0), wy = int(y * kTwinWindowHeight / 720.0);
    const uint32_t pixel = image.pixels[size_t(wy) * image.width + size_t(wx)];
    return {int(pixel & 0xFF), int((pixel >> 8) & 0xFF), int((pixel >> 16) & 0xFF)};
}
bool Near(Rgb a, Rgb b, int tolerance = 24)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
std::string Show(Rgb c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Frames of the run (frame f is the moment after f steps).
constexpr int kLoading = 100;  // the loading screen
constexpr int kPlay = 312;     // the first frames of play: the world generated
constexpr int kTree = 320;     // a tree 40 px to the right; D held from here
constexpr int kStepDown = 400; // S: out of the tree's row
constexpr int kSprint = 420;   // stamina 5, Shift + D
constexpr int kSwing = 540;    // K
constexpr int kBars = 575;     // thirst 210, stamina 3, hunger 100
constexpr int kBow = 580;      // the bow in hand, arrows in column 2
constexpr int kShot = 585;     // K: the shot starts two steps later
constexpr int kHungry = 590;   // hunger 0.03, the game minute's end in 24 steps, night
constexpr int kDead = 620;     // dead since step 615, mid-shot
constexpr int kReborn = 700;   // the night's fade took 52 frames
} // namespace

TEST(PlayerScenario, WalkSprintSwingBarsAndADeathMidShot)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    // What the panels' create events will make.
    for (const char* line : {"grid 0 inventory 7 2", "grid 0 backpackInventory 13 2",
                             "grid 0 trunkInventory 16 2", "grid 0 mouse_slot 1 2"})
        scenario.Control(line);
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    const std::vector<std::string> lines = {
        "shot " + at(kLoading, "loading.png"),
        "shot " + at(kPlay, "play.png"),
        "probe " + at(kPlay, "global loadingProcess"),
        "probe " + at(kPlay, "count oShadow"),
        "probe " + at(kPlay, "var oPlayer id"),
        // Noon, for the pictures' light.
        "setvar " + at(kPlay, "DayNightCycle hours 12"),
        "setvar " + at(kPlay, "DayNightCycle minutes 0"),
        // Into a tree.
        "create " + at(kTree, "oGrownTree p+40 p+0 InstancesDeactivate"),
        "probe " + at(kTree, "var oPlayer x"),
        "probe " + at(kTree + 60, "var oPlayer x"),
        "probe " + at(kStepDown, "var oPlayer x"),
        "probe " + at(kStepDown, "var oGrownTree x"),
        // Sprint until stamina runs out.
        "set " + at(kSprint, "global staminaValue 5"),
        "probe " + at(kSprint + 5, "var oPlayer speedWalk"),
        "probe " + at(kSprint + 5, "var oPlayer sprintTF"),
        "probe " + at(kSprint + 40, "var oPlayer speedWalk"),
        "probe " + at(kSprint + 40, "var oPlayer sprintStop"),
        "probe " + at(kSprint + 40, "global staminaValue"),
        "probe " + at(kSprint + 70, "var oPlayer speedWalk"),
        "probe " + at(kSprint + 70, "var oPlayer sprintStop"),
        "probe " + at(kSprint + 110, "var oPlayer speedWalk"),
        "probe " + at(kSprint + 110, "global staminaValue"),
        // A swing: sprite 16 with mask 17, then standing with mask 1.
        "probe " + at(kSwing + 2, "var oPlayer sprite_index"),
        "probe " + at(kSwing + 2, "var oPlayer mask_index"),
        "probe " + at(kSwing + 30, "var oPlayer sprite_index"),
        "probe " + at(kSwing + 30, "var oPlayer mask_index"),
        // The bars.
        "set " + at(kBars, "global thirstValue 210"),
        "set " + at(kBars, "global staminaValue 3"),
        "set " + at(kBars, "global hungerValue 100"),
        "shot " + at(kBars + 1, "bars.png"),
        // A shot, and hunger running out in the middle of it.
        "set " + at(kBow, "global playerHold 11"),
        "set " + at(kBow, "global selectItem 0"),
        "cell " + at(kBow, "inventory 0 0 11"),
        "cell " + at(kBow, "inventory 0 1 10"),
        "cell " + at(kBow, "inventory 2 0 15"),
        "cell " + at(kBow, "inventory 2 1 5"),
        "probe " + at(kShot + 3, "var oPlayer sprite_index"),
        "probe " + at(kShot + 3, "cell inventory 2 1"),
        "set " + at(kHungry, "global hungerValue 0.03"),
        "setvar " + at(kHungry, "DayNightCycle seconds 30"),
        "setvar " + at(kHungry, "DayNightCycle hours 23.5"),
        "probe " + at(kDead, "var oPlayer state"),
        "probe " + at(kDead, "var oPlayer sprite_index"),
        "probe " + at(kDead, "var oPlayer mask_index"),
        "probe " + at(kDead, "global playerDie"),
        "probe " + at(kDead + 30, "var oPlayer image_index"),
        "probe " + at(kReborn, "var DayNightCycle generation"),
        "probe " + at(kReborn, "global playerDie"),
        "probe " + at(kReborn, "var oPlayer id"),
        "probe " + at(kReborn, "var oPlayer x"),
        "probe " + at(kReborn, "var oPlayer y"),
        "probe " + at(kReborn, "var oHouse x"),
        "probe " + at(kReborn, "var oHouse y"),
        "probe " + at(kReborn, "var oPlayer state"),
        "probe " + at(kReborn, "var oPlayer stateHit"),
        "probe " + at(kReborn, "var oPlayer mask_index"),
        "probe " + at(kReborn, "global healthValue"),
        "probe " + at(kReborn, "global hungerValue"),
        "probe " + at(kReborn, "global thirstValue"),
        "probe " + at(kReborn, "global staminaValue"),
        "probe " + at(kReborn, "count oShadow"),
        "end " + std::to_string(kReborn + 1),
    };
    for (const std::string& line : lines)
        scenario.Control(line);
    scenario.input.Hold(kTree, 'D', kStepDown - kTree);
    scenario.input.Hold(kStepDown, 'S', kSprint - kStepDown);
    scenario.input.Hold(kSprint, 16, kSwing - 10 - kSprint);
    scenario.input.Hold(kSprint, 'D', kSwing - 10 - kSprint);
    scenario.input.Hold(kSwing, 'K', 1);
    scenario.input.Hold(kShot, 'K', 1);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.errors.empty()) << run.out;

    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kPlay, "count oShadow"), "1");

    // The tree stops the walk short of it, and the player stays there.
    const double start = Number(run.Probe(kTree, "var oPlayer x"));
    const double stopped = Number(run.Probe(kStepDown, "var oPlayer x"));
    EXPECT_GT(stopped, start + 20);
    EXPECT_LT(stopped, Number(run.Probe(kStepDown, "var oGrownTree x")));
    EXPECT_EQ(run.Probe(kTree + 60, "var oPlayer x"), run.Probe(kStepDown, "var oPlayer x"));

    EXPECT_EQ(run.Probe(kSprint + 5, "var oPlayer speedWalk"), "1.8");
    EXPECT_EQ(run.Probe(kSprint + 5, "var oPlayer sprintTF"), "1");
    EXPECT_EQ(run.Probe(kSprint + 40, "var oPlayer speedWalk"), "1");
    EXPECT_EQ(run.Probe(kSprint + 40, "var oPlayer sprintStop"), "1");
    EXPECT_LT(Number(run.Probe(kSprint + 40, "global staminaValue")), 10);
    EXPECT_EQ(run.Probe(kSprint + 70, "var oPlayer speedWalk"), "1");
    EXPECT_EQ(run.Probe(kSprint + 70, "var oPlayer sprintStop"), "1");
    EXPECT_EQ(run.Probe(kSprint + 110, "var oPlayer speedWalk"), "1.8") << "sprinting again past 10";

    EXPECT_EQ(run.Probe(kSwing + 2, "var oPlayer sprite_index"), "16");
    EXPECT_EQ(run.Probe(kSwing + 2, "var oPlayer mask_index"), "17");
    EXPECT_EQ(run.Probe(kSwing + 30, "var oPlayer sprite_index"), "1");
    EXPECT_EQ(run.Probe(kSwing + 30, "var oPlayer mask_index"), "1");

    EXPECT_EQ(run.Probe(kShot + 3, "var oPlayer sprite_index"), "21");
    EXPECT_EQ(run.Probe(kShot + 3, "cell inventory 2 1"), "4");
    EXPECT_EQ(run.Probe(kDead, "var oPlayer state"), std::to_string(kScript_PlayerStateDie));
    EXPECT_EQ(run.Probe(kDead, "var oPlayer sprite_index"), "14");
    EXPECT_EQ(run.Probe(kDead, "var oPlayer mask_index"), "1");
    EXPECT_EQ(run.Probe(kDead, "global playerDie"), "1");
    EXPECT_EQ(run.Probe(kDead + 30, "var oPlayer image_index"), "23");

    EXPECT_EQ(run.Probe(kReborn, "var DayNightCycle generation"), "2");
    EXPECT_EQ(run.Probe(kReborn, "global playerDie"), "0");
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer id"), run.Probe(kPlay, "var oPlayer id"));
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer x"), run.Probe(kReborn, "var oHouse x"));
    EXPECT_EQ(Number(run.Probe(kReborn, "var oPlayer y")), Number(run.Probe(kReborn, "var oHouse y")) + 128);
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer state"), std::to_string(kScript_PlayerStateFree));
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer stateHit"), std::to_string(kScript_PlayerHit));
    EXPECT_EQ(run.Probe(kReborn, "var oPlayer mask_index"), "1");
    EXPECT_EQ(run.Probe(kReborn, "global healthValue"), "150");
    EXPECT_NEAR(Number(run.Probe(kReborn, "global hungerValue")), 200, 0.1);
    EXPECT_NEAR(Number(run.Probe(kReborn, "global thirstValue")), 200, 0.2);
    EXPECT_EQ(run.Probe(kReborn, "global staminaValue"), "100.2") << "100, then rest while at most 100";
    EXPECT_EQ(run.Probe(kReborn, "count oShadow"), "1");

    // The bars in the window: the thirst fill past its frame to 269, the stamina fill no wider
    // than its left pixel, the hunger fill to 159, the frame lines black.
    ASSERT_EQ(run.shots.count("bars.png"), 1u);
    const PackImage bars = Decoded(run.shots.at("bars.png"));
    const Rgb ww{0, 46, 76}, hh{15, 56, 52}, black{0, 0, 0}, stamina{0, 28, 76};
    const struct
    {
        const char* what;
        double x, y;
        Rgb colour;
        bool is;
    } points[] = {
        {"thirst fill", 200, 454.5, ww, true},
        {"thirst fill past the frame", 265, 454.5, ww, true},
        {"after the thirst fill", 275, 454.5, ww, false},
        {"hunger fill", 150, 464.5, hh, true},
        {"after the hunger fill", 170, 464.5, hh, false},
        {"stamina bar, empty", 100, 432.5, stamina, false},
        {"hunger's bottom line", 150, 470, black, true},
        {"health's bottom line", 150, 449, black, true},
        {"stamina's right line", 161, 433, black, true},
    };
    for (const auto& p : points)
    {
        const Rgb got = PixelAtGui(bars, p.x, p.y);
        EXPECT_EQ(Near(got, p.colour), p.is) << p.what << ": " << Show(got);
    }
    // Loading: no bars.
    ASSERT_EQ(run.shots.count("loading.png"), 1u);
    EXPECT_FALSE(Near(PixelAtGui(Decoded(run.shots.at("loading.png")), 150, 464.5), hh));

    ASSERT_EQ(run.shots.count("play.png"), 1u);
    ExpectMatchesReference("tests/fixtures/game/play.png", Decoded(run.shots.at("play.png")));
}
