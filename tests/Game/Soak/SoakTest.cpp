// Two minutes of play (7,200 steps) at random from the title, as scripts/soak.sh plays an hour (on
// the lean data file, whose world has no tile maps, to keep CI quick): seeded input (SoakInput.h),
// a run the game ends early (Exit, a closed window) followed by the next seed with the save area
// kept, steps counted across runs. Every run must end with status 0, without an error or sanitizer
// report, keep the room's instances within the bound (SoakBounds.h) and write only save files the
// loader's check takes; resident memory is the release soak's to judge.
// The game plays in this build's twin, or in the twin QX_SOAK_TWIN names: CI plays the soak in the
// release build's twin, the program players run (the sanitizer lanes play the game's scenarios).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/GameScenario.h"
#include "tests/Game/Saving/SavesLoad.h"
#include "tests/Game/Soak/SoakBounds.h"
#include "tests/Game/Soak/SoakInput.h"

namespace
{
constexpr int kSteps = 7200;

std::string SoakTwin()
{
    const char* twin = std::getenv("QX_SOAK_TWIN");
    return twin ? twin : "";
}
constexpr int kStatsEvery = 300;

// The sanitizers' and the runtime's report lines in a run's standard error, one each.
std::string Reports(const std::string& err)
{
    std::istringstream lines(err);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        for (const char* mark :
             {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ERROR in action"})
            if (line.find(mark) != std::string::npos) found += line + "\n";
    return found;
}

struct Stats
{
    int frame = 0, active = 0, deactivated = 0;
};
Stats ReadStats(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    Stats stats;
    words >> word >> stats.frame >> stats.active >> stats.deactivated;
    return stats;
}
} // namespace

TEST(Soak, TwoMinutes)
{
    std::map<std::string, std::string> saves;
    int played = 0, checked = 0;
    for (uint64_t seed = 1; played < kSteps; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed) + " from step " + std::to_string(played));
        const int frames = kSteps - played;
        GameScenario scenario;
        scenario.twin = SoakTwin();
        scenario.input = Soak_Input(seed, frames);
        scenario.saves = saves;
        scenario.Control("stats " + std::to_string(kStatsEvery));
        scenario.Control("end " + std::to_string(frames));
        const ScenarioOutcome run = RunGameScenario(scenario);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(run.stalled);
        EXPECT_EQ(run.errors, std::vector<std::string>{});
        EXPECT_EQ(Reports(run.err), "");
        checked += ExpectEverySaveLoads(run);
        int last = 0;
        for (const std::string& line : run.stats)
        {
            const Stats stats = ReadStats(line);
            EXPECT_LE(stats.active + stats.deactivated, kSoakInstanceBound) << line;
            last = stats.frame;
        }
        // The last line is the last frame: the end line's, or where the game ended itself.
        played += std::max(last, 1);
        saves = run.saves;
    }
    std::printf("soak: main save files written: %d, each taken by the loader's check\n", checked);
}
