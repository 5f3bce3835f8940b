// The README's pictures, written by scripts/screenshots.sh into the folder QX_SCREENSHOTS names
// (skipped without it; nothing is compared): one run of the game as `runner` plays it (the full
// data file) from its title, recorded input and a few set-up lines: the title; slot one started
// and the world at noon around the house; the inventory with a worn backpack's panel open; the
// crafting panel holding a fibre with twigs on the cursor above it (a handle's inputs); the same
// world at night. A second run starts the tutorial from the title: its ground and first hint.
// Each picture is the window at half its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "support/GameScenario.h"
#include "tests/Game/Soak/SoakInput.h"

namespace
{
// The slots' window points: the 640 x 360 view fills the window; the inventory's column c at
// (40 + 24c, 251.5) from the view's corner, the crafting slot one column after the hotbar's
// seven; the backpack's row at 50.
constexpr double kScale = kTwinWindowWidth / 640.0;
int32_t SlotX(int column)
{
    return int32_t((39.5 + 24 * column) * kScale);
}
constexpr int32_t kHotbarY = int32_t(251.5 * kScale);
constexpr int kCraftingColumn = 7;

// Frames of the run.
constexpr int kTitle = 6;
constexpr int kPlay = 340;   // the world made and shown
constexpr int kDay = 480;    // the camera settled at the house
constexpr int kStock = 482;  // the grids filled
constexpr int kOpen = 484;   // I: the panels open
constexpr int kPanels = 490; // the inventory picture
constexpr int kCraft = 494;  // the fibre into the crafting slot, the twigs onto the cursor
constexpr int kCrafting = 506;
constexpr int kClose = 508; // I
constexpr int kDusk = 512;  // the clock set to night
constexpr int kNight = 520;

// The window's picture at half its size, each pixel the mean of four.
PackImage Halved(const PackImage& image)
{
    PackImage half;
    half.width = image.width / 2;
    half.height = image.height / 2;
    half.pixels.resize(size_t(half.width) * half.height);
    for (uint32_t y = 0; y < half.height; ++y)
        for (uint32_t x = 0; x < half.width; ++x)
        {
            uint32_t mean = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += image.pixels[size_t(2 * y + dy) * image.width + 2 * x + dx] >> shift & 0xFF;
                mean |= (sum + 2) / 4 << shift;
            }
            half.pixels[size_t(y) * half.width + x] = mean;
        }
    return half;
}

// The folder the pictures go to; null (and the test skipped) without one.
const char* PictureFolder()
{
    return std::getenv("QX_SCREENSHOTS");
}

void WritePictures(const char* folder, const ScenarioOutcome& run, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const std::vector<uint8_t> png = Pack_EncodePng(Halved(run.Picture(name)));
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
}
} // namespace

TEST(Screenshots, TitleDayInventoryCraftingAndNight)
{
    const char* folder = PictureFolder();
    if (!folder)
        GTEST_SKIP() << "QX_SCREENSHOTS names the folder the pictures go to (scripts/screenshots.sh)";
    GameScenario scenario;
    scenario.data = GameDataFile::Full;
    const auto at = [](int frame, const std::string& rest) { return std::to_string(frame) + " " + rest; };
    for (const std::string& line : {
             "shot " + at(kTitle, "title.png"),
             "probe " + at(kPlay, "global loadingProcess"),
             "setvar " + at(kPlay, "DayNightCycle hours 12"),
             "setvar " + at(kPlay, "DayNightCycle minutes 0"),
             "shot " + at(kDay, "day.png"),
             // Logs, fibre, twigs, small rocks and berries; three backpacks worn, sap, feathers
             // and leaves in the backpack.
             "cell " + at(kStock, "inventory 0 0 7"),
             "cell " + at(kStock, "inventory 0 1 10"),
             "cell " + at(kStock, "inventory 1 0 4"),
             "cell " + at(kStock, "inventory 1 1 6"),
             "cell " + at(kStock, "inventory 2 0 1"),
             "cell " + at(kStock, "inventory 2 1 5"),
             "cell " + at(kStock, "inventory 3 0 3"),
             "cell " + at(kStock, "inventory 3 1 8"),
             "cell " + at(kStock, "inventory 4 0 24"),
             "cell " + at(kStock, "inventory 4 1 5"),
             "cell " + at(kStock, "backpackInventory 12 0 16"),
             "cell " + at(kStock, "backpackInventory 12 1 3"),
             "set " + at(kStock, "global backpackEquippedNum 3"),
             "cell " + at(kStock, "backpackInventory 0 0 12"),
             "cell " + at(kStock, "backpackInventory 0 1 4"),
             "cell " + at(kStock, "backpackInventory 1 0 13"),
             "cell " + at(kStock, "backpackInventory 1 1 7"),
             "cell " + at(kStock, "backpackInventory 2 0 20"),
             "cell " + at(kStock, "backpackInventory 2 1 9"),
             "probe " + at(kPanels, "global backpackOpen"),
             "shot " + at(kPanels, "inventory.png"),
             "probe " + at(kCrafting, "cell inventory 6 0"),
             "shot " + at(kCrafting, "crafting.png"),
             "setvar " + at(kDusk, "DayNightCycle hours 22"),
             "shot " + at(kNight, "night.png"),
             "end " + std::to_string(kNight + 1),
         })
        scenario.Control(line);
    PlaybackInput& input = scenario.input;
    Soak_Opening(input);
    input.Hold(kOpen, 'I', 1);
    input.Move(kOpen + 2, 700, 420);
    input.Click(kCraft, SlotX(1), kHotbarY);
    input.Click(kCraft + 4, SlotX(kCraftingColumn), kHotbarY);
    input.Click(kCraft + 8, SlotX(2), kHotbarY);
    input.Move(kCraft + 10, SlotX(kCraftingColumn) + 6, kHotbarY - 10);
    input.Hold(kClose, 'I', 1);

    const ScenarioOutcome run = RunGameScenario(scenario);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.Probe(kPlay, "global loadingProcess"), "0");
    EXPECT_EQ(run.Probe(kPanels, "global backpackOpen"), "1");
    WritePictures(folder, run, {"title.png", "day.png", "inventory.png", "crafting.png", "night.png"});
    std::printf("crafting slot: %s\n", run.Probe(kCrafting, "cell inventory 6 0").c_str());
}

TEST(Screenshots, TheTutorialsStart)
{
    const char* folder = PictureFolder();
    if (!folder)
        GTEST_SKIP() << "QX_SCREENSHOTS names the folder the pictures go to (scripts/screenshots.sh)";
    // The title's Tutorial button; the world made by 400; a step to the right shows the first hint.
    constexpr int kClick = 6, kReady = 400, kShot = 406;
    GameScenario scenario;
    scenario.data = GameDataFile::Full;
    scenario.Control("probe " + std::to_string(kReady) + " global loadingProcess");
    scenario.Control("shot " + std::to_string(kShot) + " tutorial.png");
    scenario.Control("end " + std::to_string(kShot + 1));
    scenario.input.Move(0, 700, 420);
    scenario.input.Click(kClick, kTwinWindowWidth / 2, int32_t(308 * kScale));
    scenario.input.Move(kClick + 2, 700, 420);
    scenario.input.Hold(kReady, 'D', 1);

    const ScenarioOutcome run = RunGameScenario(scenario);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.Probe(kReady, "global loadingProcess"), "0");
    WritePictures(folder, run, {"tutorial.png"});
}
