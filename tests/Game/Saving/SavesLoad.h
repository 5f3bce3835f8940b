#pragma once
// The loader's check over what a scenario's game wrote: every main file of a save slot the writer
// put in place during the run (ScenarioOutcome::written, each version, not only the last),
// decoded and checked by the game's own check (SaveCheck.h) in a game world of this process. The
// writer refuses what that check would refuse, so a fault here is a save the game could not
// resume: the game never writes a world its own loader refuses.
#include <gtest/gtest.h>

#include <string>

#include "Game/Support/SaveCheck.h"
#include "support/GameScenario.h"
#include "support/GameWorld.h"

// Whether `name` is a slot's main file, as the writer names them.
inline bool IsMainSaveFile(const std::string& name)
{
    return name == "savedGameOne.sav" || name == "savedGameTwo.sav" || name == "savedGameThree.sav";
}

// The loader's check of each main file the run wrote: one line per file it refuses ("write <n>
// savedGameOne.sav: <fault>", n counting every file written), "" when it takes them all. `checked`
// (when given) is set to how many main files were checked. Main thread; no other game world may
// be alive.
inline std::string RefusedSaves(const ScenarioOutcome& run, int* checked = nullptr)
{
    if (checked) *checked = 0;
    std::string faults;
    bool any = false;
    for (const auto& [name, bytes] : run.written)
        any = any || IsMainSaveFile(name);
    if (!any) return faults;
    GameWorld world;
    if (!world.Started()) return "the game world for the check did not start";
    for (size_t n = 0; n < run.written.size(); ++n)
    {
        const auto& [name, bytes] = run.written[n];
        if (!IsMainSaveFile(name)) continue;
        world.runner.save.WriteFile("checked.sav", bytes);
        std::string fault;
        // Run where the loader runs: inside the loading script's call.
        GameWorld::StandIn loader(
            world.Row("ksc_Script_LoadingScript"),
            [&](CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**) -> QXRValue&
            {
                QXKSCFrame frame("ksc_Script_LoadingScript", self, result);
                QXRValue file;
                file = "checked.sav";
                fault = SaveFileFault(self, other, file);
                return result;
            });
        world.CallScript("LoadingScript");
        if (!fault.empty()) faults += "write " + std::to_string(n) + " " + name + ": " + fault + "\n";
        if (checked) ++*checked;
    }
    return faults;
}

// Expects the loader to take every main file the run wrote; gives how many it checked.
inline int ExpectEverySaveLoads(const ScenarioOutcome& run)
{
    int checked = 0;
    EXPECT_EQ(RefusedSaves(run, &checked), "");
    return checked;
}
