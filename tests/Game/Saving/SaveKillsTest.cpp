// Saves killed over and over: a chain of runs on one slot, each resuming what the run before left,
// setting a later day and killed at one stage (half, synced, renamed) of one of the slot's four
// writes in turn. After every kill each file holds its earlier bytes or whole new ones, the main
// file loads, and no summary is ahead of the main file's clock. Some fifty runs of the twin: run
// by scripts/save-kills.sh (QX_SAVE_KILLS rounds), skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/Game/Saving/SaveRuns.h"

namespace
{
// The number after the summary's label ("Day: 14" and its NUL give 14).
double SummaryNumber(const std::string& file)
{
    const size_t colon = file.find(':');
    return colon == std::string::npos ? -1 : std::atof(file.c_str() + colon + 1);
}

// The clock record's value of `key` in the main file.
double ClockValue(const std::string& main, const std::string& key)
{
    for (const Members& record : RecordsOf(FileText(main)))
        if (MemberOf(record, "obj") == "\"DayNightCycle\"") return std::atof(MemberOf(record, key).c_str());
    return -1;
}
} // namespace

TEST(SaveKills, KilledSavesLeaveWholeFilesAndSummariesNeverAhead)
{
    const char* asked = std::getenv("QX_SAVE_KILLS");
    const int rounds = asked ? std::atoi(asked) : 0;
    if (rounds <= 0) GTEST_SKIP() << "set QX_SAVE_KILLS (scripts/save-kills.sh)";

    // The golden world with the summaries its clock gives.
    const std::string golden = GoldenText() + '\0';
    const auto summary = [&](const char* label, const char* key)
    { return label + std::to_string(int(ClockValue(golden, key))) + '\0'; };
    std::map<std::string, std::string> slot = {
        {"savedGameOne.sav", golden},
        {"savedGameOneGen.sav", summary("Generation: ", "generation")},
        {"savedGameOneDays.sav", summary("Day: ", "day")},
        {"savedGameOneYears.sav", summary("Year: ", "year")},
    };
    const char* stages[] = {"half", "synced", "renamed"};
    std::map<std::string, int> killedAt;
    int kills = 0, behind = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const char* file = kSlotFiles[round % 4];
        const char* stage = stages[(round / 4) % 3];
        SCOPED_TRACE("round " + std::to_string(round) + ": " + file + " " + stage);
        GameScenario scenario = ResumeRun(slot, 2);
        scenario.Control("setvar 2 DayNightCycle day " + std::to_string(100 + round));
        scenario.Control(std::string("killwrite ") + file + " " + stage);
        const ScenarioOutcome run = RunGameScenario(scenario);
        ASSERT_EQ(run.status, 128 + 9) << run.out << run.err;
        ASSERT_EQ(run.out.find("not loaded"), std::string::npos) << run.out;
        ASSERT_TRUE(run.errors.empty()) << run.out;
        ExpectEverySaveLoads(run);
        kills += 1;
        killedAt[stage] += 1;

        const std::map<std::string, std::string> now = SlotOf(run);
        for (const char* name : kSlotFiles)
        {
            ASSERT_EQ(now.count(name), 1u) << name;
            const std::string& bytes = now.at(name);
            ASSERT_TRUE(!bytes.empty() && bytes.back() == '\0') << name << " is not whole";
        }
        // Never ahead: each summary's number is at most the main file's, and the day either the
        // earlier one or this run's.
        const std::string& main = now.at("savedGameOne.sav");
        const double day = SummaryNumber(now.at("savedGameOneDays.sav"));
        EXPECT_LE(day, ClockValue(main, "day"));
        EXPECT_LE(SummaryNumber(now.at("savedGameOneGen.sav")), ClockValue(main, "generation"));
        EXPECT_LE(SummaryNumber(now.at("savedGameOneYears.sav")), ClockValue(main, "year"));
        EXPECT_TRUE(day == SummaryNumber(slot.at("savedGameOneDays.sav")) || day == 100 + round) << day;
        if (day < ClockValue(main, "day")) behind += 1;
        slot = now;
    }
    std::printf("save kills: %d (half %d, synced %d, renamed %d); summaries one save behind after %d\n",
                kills, killedAt["half"], killedAt["synced"], killedAt["renamed"], behind);
}
