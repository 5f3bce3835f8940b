// Saving and loading played end to end in the runner's twin: a new game ended after its world was
// generated writes the slot's four files; the next run resumes the slot and, ended once it has
// loaded, writes the same document again (numbers written as digits come back as reals).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "tests/Game/Saving/SaveRuns.h"

TEST(SaveScenario, ANewGameIsSavedAtItsEndAndResumedByTheNextRun)
{
    GameScenario fresh = NewRun();
    fresh.Control("probe 310 global loadingProcess");
    fresh.Control("end 311");
    const ScenarioOutcome first = RunGameScenario(fresh);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_EQ(first.Probe(310, "global loadingProcess"), "0");
    EXPECT_EQ(ExpectEverySaveLoads(first), 1);
    for (const char* name : kSlotFiles)
        ASSERT_EQ(first.saves.count(name), 1u) << name;
    EXPECT_EQ(first.saves.at("savedGameOneGen.sav"), std::string("Generation: 1\0", 14));
    EXPECT_EQ(first.saves.at("savedGameOneYears.sav"), std::string("Year: 0\0", 8));
    const std::vector<Members> saved = RecordsOf(DigitsAsReals(FileText(first.saves.at("savedGameOne.sav"))));
    ASSERT_GT(saved.size(), 10000u);

    const ScenarioOutcome second = ExpectDeterministic(ResumeRun(SlotOf(first), 2));
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("not loaded"), std::string::npos) << second.out;
    EXPECT_EQ(second.Probe(2, "global loadingProcess"), "0");
    EXPECT_EQ(ExpectEverySaveLoads(second), 1);
    const std::vector<Members> again = RecordsOf(FileText(second.saves.at("savedGameOne.sav")));

    // Kind by kind, as sets of records. A plant or pond whose create event finds the player on its
    // spot would move elsewhere (the player stands at the spawner's new random house spot until the
    // player's record, the last one, moves it back) and its replacement come last of its kind; in
    // this world none does.
    std::map<std::string, std::multiset<std::string>> was, now;
    for (const Members& record : saved)
        was[record.at(1).second].insert(RecordText(record));
    for (const Members& record : again)
        now[record.at(1).second].insert(RecordText(record));
    std::string moved;
    for (const auto& [kind, records] : was)
    {
        std::vector<std::string> gone, made;
        std::set_difference(records.begin(), records.end(), now[kind].begin(), now[kind].end(),
                            std::back_inserter(gone));
        std::set_difference(now[kind].begin(), now[kind].end(), records.begin(), records.end(),
                            std::back_inserter(made));
        EXPECT_EQ(records.size(), now[kind].size()) << kind;
        for (const std::string& record : gone)
            moved += "was " + record + "\n";
        for (const std::string& record : made)
            moved += "now " + record + "\n";
    }
    EXPECT_EQ(moved, "");
}
