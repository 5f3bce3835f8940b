// Damaged slots played end to end in the runner's twin: the title's press on the slot and the load
// road, each row a slot a crash, a disk, a hand or another program left. The player sees the
// warning box at the press; a load that reaches the file another way (here the box's new game
// with `gameLoad` still 1) stands in the spawner's empty world, and nothing the run saves
// writes over the slot: its files are byte for byte what they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Game/Support/SaveCheck.h"
#include "tests/Game/Saving/SaveRuns.h"

namespace
{
namespace fs = std::filesystem;

// A point of the title room's view (640 x 360 at the room's origin) in the twin's window.
std::pair<int32_t, int32_t> OnScreen(double x, double y)
{
    return {int32_t(x * kTwinWindowWidth / 640.0), int32_t(y * kTwinWindowHeight / 360.0)};
}

// Frames of each run.
constexpr int kPlay = 8;     // the title's slot-screen button
constexpr int kSlot = 12;    // the first slot
constexpr int kBox = 14;     // what the press showed
constexpr int kNewGame = 16; // the warning box's first button, `gameLoad` set to 1 before it
constexpr int kInWorld = 34; // the load road's room
constexpr int kEnd = kInWorld + 1;

const std::string kNul("\0", 1);

struct DamagedSlot
{
    const char* name;
    std::string main;                                   // the main file's bytes, unless `make` makes it
    std::function<void(const std::string& area)> make;  // a special main file
    std::function<void(const std::string& area)> check; // that it is still there as made
    std::string fault;                                  // the title's line after "cannot be resumed: "
    std::string generation = "Generation: 7" + kNul;
};
} // namespace

TEST(DamagedSlotScenario, EveryDamagedSlotShowsTheWarningBoxAndKeepsItsBytes)
{
    const std::string golden = GoldenText();
    ASSERT_FALSE(golden.empty());
    const std::string outside = "../outside.sav"; // beside the save area, in the run's own folder
    const std::vector<DamagedSlot> rows = {
        {"empty", "", {}, {}, "cannot be read as a JSON document"},
        {"cut in half by a crash", golden.substr(0, golden.size() / 2), {}, {}, "no list under \"ROOT\""},
        {"one bad cell",
         Replaced(golden, "\"InvItem 3\": 0.000000", "\"InvItem 3\": 99") + kNul,
         {},
         {},
         "element 62 (oPlayer): \"InvItem 3\" is no item number (0-40)"},
        {"a huge amount",
         Replaced(golden, "\"InvAmount 0\": 3.000000", "\"InvAmount 0\": 200000") + kNul,
         {},
         {},
         "element 62 (oPlayer): \"InvAmount 0\" is no amount its column holds (0-16)"},
        {"a far position",
         Replaced(golden, "\"oHouse\", \"y\": 3200.500000", "\"oHouse\", \"y\": 3e38") + kNul,
         {},
         {},
         "element 1 (oHouse): \"y\" lies outside the world"},
        {"oversized",
         "{ \"ROOT\": [ ] }" + std::string(size_t(kSaveFileMostBytes), ' ') + kNul,
         {},
         {},
         "cannot be read as a JSON document"},
        {"a summary line of 1 MB",
         kNul,
         {},
         {},
         "no list under \"ROOT\"",
         "Generation: " + std::string(1 << 20, '9') + kNul},
        {"a FIFO", "",
         [](const std::string& area) { ASSERT_EQ(mkfifo((area + "/savedGameOne.sav").c_str(), 0600), 0); },
         [](const std::string& area)
         {
             struct stat info;
             ASSERT_EQ(lstat((area + "/savedGameOne.sav").c_str(), &info), 0);
             EXPECT_TRUE(S_ISFIFO(info.st_mode));
         },
         "cannot be read as a JSON document"},
        {"a folder", "", [](const std::string& area) { fs::create_directory(area + "/savedGameOne.sav"); },
         [](const std::string& area)
         {
             EXPECT_TRUE(fs::is_directory(area + "/savedGameOne.sav"));
             EXPECT_TRUE(fs::is_empty(area + "/savedGameOne.sav"));
         },
         "cannot be read as a JSON document"},
        {"a link out of the save area", "",
         [&](const std::string& area)
         {
             std::ofstream(area + "/" + outside, std::ios::binary) << golden << kNul;
             fs::create_symlink(outside, area + "/savedGameOne.sav");
         },
         [&](const std::string& area)
         {
             ASSERT_TRUE(fs::is_symlink(area + "/savedGameOne.sav"));
             EXPECT_EQ(fs::read_symlink(area + "/savedGameOne.sav").string(), outside);
             EXPECT_EQ(FileBytes(area + "/" + outside), golden + kNul);
         },
         "cannot be read as a JSON document"},
    };

    const auto [playX, playY] = OnScreen(320, 170 + 18);
    const auto [slotX, slotY] = OnScreen(320 - 160, 170 + 14);
    // The box stands at the view's centre; its first button spans 21-87 and 112-123 from the
    // box's corner (x - 128, y - 72).
    const auto [newX, newY] = OnScreen(320 - 128 + 54, 180 - 72 + 117);
    for (const DamagedSlot& row : rows)
    {
        SCOPED_TRACE(row.name);
        GameScenario scenario;
        std::map<std::string, std::string> slot = {
            {"savedGameOneGen.sav", row.generation},
            {"savedGameOneDays.sav", "Day: 99" + kNul},
            {"savedGameOneYears.sav", "Year: 5" + kNul},
        };
        if (!row.make) slot["savedGameOne.sav"] = row.main;
        for (const auto& [name, bytes] : slot)
            scenario.Save(name, bytes);
        scenario.prepare = row.make;
        scenario.inspect = row.check;
        for (const std::string& line :
             {"probe " + std::to_string(kBox) + " count oFileWarning",
              "probe " + std::to_string(kBox) + " var oNewGameOne generation",
              "set " + std::to_string(kNewGame - 1) + " global gameLoad 1",
              "probe " + std::to_string(kInWorld) + " global room",
              "probe " + std::to_string(kInWorld) + " global loadingProcess", "end " + std::to_string(kEnd)})
            scenario.Control(line);
        scenario.input.Move(0, 20, 20);
        scenario.input.Click(kPlay, playX, playY);
        scenario.input.Click(kSlot, slotX, slotY);
        scenario.input.Click(kNewGame, newX, newY);

        const ScenarioOutcome run = RunGameScenario(scenario);
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 4000);
        if (run.status != 0) continue;
        EXPECT_TRUE(run.errors.empty()) << run.out.substr(0, 4000);
        // At the press: the warning box and the title's line.
        EXPECT_EQ(run.Probe(kBox, "count oFileWarning"), "1");
        EXPECT_NE(run.out.find("savedGameOne.sav cannot be resumed: " + row.fault + "\n"), std::string::npos)
            << run.out.substr(0, 4000);
        // The slot shows a summary line, never a megabyte of text.
        EXPECT_LT(run.Probe(kBox, "var oNewGameOne generation").size(), 64u);
        // On the load road: refused, the empty world, and no save of it.
        EXPECT_EQ(run.Probe(kInWorld, "global room"), "4");
        EXPECT_EQ(run.Probe(kInWorld, "global loadingProcess"), "0");
        EXPECT_NE(run.out.find("LoadingScript: savedGameOne.sav not loaded: "), std::string::npos);
        EXPECT_NE(run.out.find(
                      "SavingScript: nothing saved: savedGameOne.sav was not loaded and is kept as it was"),
                  std::string::npos)
            << run.out.substr(0, 4000);
        // The slot's bytes, and nothing else in the save area.
        if (row.name == std::string("a link out of the save area")) slot["savedGameOne.sav"] = golden + kNul;
        for (const auto& [name, bytes] : slot)
            EXPECT_TRUE(run.saves.count(name) && run.saves.at(name) == bytes) << name << " changed";
        for (const auto& [name, bytes] : run.saves)
            EXPECT_TRUE(slot.count(name)) << name << " was written";
        EXPECT_EQ(ExpectEverySaveLoads(run), 0) << "no main file written";
    }
}
