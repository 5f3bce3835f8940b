// The game played end to end in the runner's twin: every control line at work in one scenario,
// run twice for the same bytes; a write killed at each of its stages; a control file refused.
// The title room's reference picture follows the game's art: when the art changes, renew it with
// QX_WRITE_REFERENCES=1 (support/ReferenceImage.h) and look at it before committing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Png.h"
#include "support/GameScenario.h"
#include "support/ReferenceImage.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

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
} // namespace

TEST(GameScenario, EveryControlLineTwiceWithTheSameBytes)
{
    GameScenario scenario;
    scenario.StartInRoom2();
    scenario.Save("mute.sav", "1\n");
    scenario.Save("slots/GameOne.txt", "Generation: 12\n");
    // Room 2's spawner starts a game in its first step: the world room is entered after it, with
    // the grids and stats the player and panels will make preset.
    for (const char* line : {
             "stats 2",
             "grid 0 inventory 7 2",
             "grid 0 backpackInventory 13 2",
             "grid 0 trunkInventory 16 2",
             "set 0 global hungerValue 200",
             "set 0 global thirstValue 200",
             // The title room as the first step drew it; then room 2 with the carried mouse.
             "shot 1 title.png",
             "probe 1 count oGameSpawn",
             "probe 1 count oMouse",
             "probe 1 global game",
             "probe 1 global tutorialTF",
             // A twig 40 to the right of the world room's player and 8 above it, then changed
             // through `last`.
             "setvar 2 oPlayer x 100",
             "setvar 2 oPlayer y 120",
             "create 2 oTwig p+40 p-8 Instances",
             "probe 2 each oTwig x",
             "create 2 oTwig 0 0 NoSuchLayer",
             "setvar 3 last hp 5",
             "probe 3 var oTwig hp",
             "probe 3 var oTwig unset",
             "grid 3 gCells 4 3",
             "cell 3 gCells 2 1 \"seven\"",
             "probe 3 cell gCells 2 1",
             "probe 3 cell gCells 0 0",
             // The clock randomize seeds from, set to one time at two frames.
             "time 4 5000000",
             "probe 4 global current_time",
             "time 6 5000000",
             "probe 6 global current_time",
             "hash 7",
             "probe 7 count oPlayer",
             "end 8",
         })
        scenario.Control(line);

    const ScenarioOutcome run = ExpectDeterministic(scenario);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // A line the game refuses is reported, and the run goes on.
    EXPECT_EQ(run.errors, std::vector<std::string>{"error 2 create 2 oTwig 0 0 NoSuchLayer: "
                                                   "instance_create_layer :: specified layer \"NoSuchLayer\" "
                                                   "does not exist"})
        << run.out;
    EXPECT_EQ(run.Probe(1, "count oGameSpawn"), "1");
    EXPECT_EQ(run.Probe(1, "count oMouse"), "1");
    EXPECT_EQ(run.Probe(1, "global game"), "\"GameOne\"");
    EXPECT_EQ(run.Probe(1, "global tutorialTF"), "0");
    // Id, x, y and the variable (not set yet).
    const std::string twig = run.Probe(2, "each oTwig x");
    EXPECT_NE(twig.find(" 140 112 140"), std::string::npos) << twig;
    EXPECT_EQ(run.Probe(3, "var oTwig hp"), "5");
    EXPECT_EQ(run.Probe(3, "var oTwig unset"), "undefined");
    EXPECT_EQ(run.Probe(3, "cell gCells 2 1"), "\"seven\"");
    EXPECT_EQ(run.Probe(3, "cell gCells 0 0"), "0");
    EXPECT_EQ(run.Probe(4, "global current_time"), "5000");
    EXPECT_EQ(run.Probe(6, "global current_time"), "5000");
    EXPECT_EQ(run.Probe(7, "hash").size(), 8u);
    EXPECT_EQ(run.Probe(7, "count oPlayer"), "1");
    // Every second frame: frame, instances, resident memory.
    ASSERT_EQ(run.stats.size(), 4u);
    EXPECT_EQ(run.stats[0].rfind("stats 2 ", 0), 0u) << run.stats[0];
    EXPECT_EQ(run.stats[3].rfind("stats 8 ", 0), 0u) << run.stats[3];
    // The files put in the save area come back as they were.
    EXPECT_EQ(run.saves, scenario.saves);

    ASSERT_EQ(run.shots.count("title.png"), 1u);
    const PackImage title = Decoded(run.shots.at("title.png"));
    EXPECT_EQ(title.width, uint32_t(kTwinWindowWidth));
    EXPECT_EQ(title.height, uint32_t(kTwinWindowHeight));
    ExpectMatchesReference("tests/fixtures/game/title.png", title);
}

// A write killed in its middle, after its bytes are synced and after its rename: the file holds
// the earlier bytes whole, or the new ones.
TEST(GameScenario, AWriteKilledAtAnyStageLeavesTheEarlierOrTheNewBytesWhole)
{
    const std::string earlier = "the earlier bytes";
    for (const char* stage : {"half", "synced", "renamed"})
    {
        SCOPED_TRACE(stage);
        GameScenario scenario;
        scenario.arguments = {"-noaudio"};
        scenario.Save("title.png", earlier);
        scenario.Control(std::string("killwrite title.png ") + stage);
        scenario.Control("shot 1 title.png");
        scenario.Control("end 2");
        const ScenarioOutcome run = RunGameScenario(scenario);
        EXPECT_EQ(run.status, 128 + 9) << run.out << run.err;
        ASSERT_EQ(run.shots.count("title.png"), 1u);
        if (std::string(stage) != "renamed")
        {
            EXPECT_EQ(run.shots.at("title.png"), earlier);
            continue;
        }
        // Whole: every chunk's check holds to the end, and the picture is the window's.
        const PackImage shot = Decoded(run.shots.at("title.png"));
        EXPECT_EQ(shot.width, uint32_t(kTwinWindowWidth));
        EXPECT_EQ(shot.height, uint32_t(kTwinWindowHeight));
    }
}

TEST(GameScenario, TheTwinRefusesABadControlFileBeforeStarting)
{
    TempFolder folder;
    folder.WriteFile("control.txt", "room 2\ncreate 1 oTwig p*3 0 Instances\nend 4\n");
    ProcessRun run;
    run.arguments = {"-runTest", "-game", GameDataPath(GameDataFile::Lean)};
    run.environment = {"QX_TWIN=game", "QX_TWIN_CONTROL=" + (folder / "control.txt")};
    run.watchFile = folder / "never";
    const ProcessOutcome ran = RunProcess(QX_BIN_DIR "/runner_twin", run, folder);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "twin: control " + (folder / "control.txt") +
                           ": line 2: 'p*3' is not a coordinate: a number, or p+d or p-d\n");
}
