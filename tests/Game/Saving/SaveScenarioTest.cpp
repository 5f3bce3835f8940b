// A run killed in the middle of writing the slot leaves every file of the slot whole, old or new,
// its summaries never ahead of its main file, and the next run resumes it.
#include <gtest/gtest.h>

#include "tests/Game/Saving/SaveRuns.h"

// killwrite at each stage of the main file's write and of "Days.sav": every file of the slot holds
// its earlier or its new bytes whole, and the next run resumes the slot.
TEST(SaveScenario, AWriteKilledAtAnyStageLeavesEveryFileWhole)
{
    std::map<std::string, std::string> earlier = {
        {"savedGameOne.sav", GoldenText() + '\0'},
        {"savedGameOneGen.sav", std::string("Generation: 7\0", 14)},
        {"savedGameOneDays.sav", std::string("Day: 99\0", 8)},
        {"savedGameOneYears.sav", std::string("Year: 5\0", 8)},
    };
    const ScenarioOutcome whole = RunGameScenario(ResumeRun(earlier, 2));
    ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(ExpectEverySaveLoads(whole), 1);
    const std::map<std::string, std::string> written = SlotOf(whole);
    for (const char* name : kSlotFiles)
        ASSERT_NE(written.at(name), earlier.at(name)) << name << ": the run must write other bytes";

    for (const char* file : {"savedGameOne.sav", "savedGameOneDays.sav"})
        for (const char* stage : {"half", "synced", "renamed"})
        {
            SCOPED_TRACE(std::string(file) + " " + stage);
            GameScenario killed = ResumeRun(earlier, 2);
            killed.Control(std::string("killwrite ") + file + " " + stage);
            const ScenarioOutcome run = RunGameScenario(killed);
            EXPECT_EQ(run.status, 128 + 9);
            ExpectEverySaveLoads(run);
            const std::map<std::string, std::string> slot = SlotOf(run);
            // The main file is written first, then the summaries (kSlotFiles' order): a file
            // before the killed one holds its new bytes, the killed one once it was renamed.
            std::map<std::string, bool> isNew;
            bool before = true;
            for (const char* name : kSlotFiles)
            {
                const bool killedHere = std::string(name) == file;
                if (killedHere) before = false;
                isNew[name] = before || (killedHere && std::string(stage) == "renamed");
            }
            for (const char* name : kSlotFiles)
                EXPECT_EQ(slot.at(name), isNew.at(name) ? written.at(name) : earlier.at(name)) << name;

            const ScenarioOutcome resumed = RunGameScenario(ResumeRun(slot, 2));
            EXPECT_EQ(resumed.status, 0) << resumed.out << resumed.err;
            EXPECT_EQ(ExpectEverySaveLoads(resumed), 1);
            EXPECT_EQ(resumed.out.find("not loaded"), std::string::npos) << resumed.out;
            EXPECT_EQ(resumed.Probe(2, "global loadingProcess"), "0");
        }
}
