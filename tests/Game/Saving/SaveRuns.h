#pragma once
// Runs of the real game in the runner's twin for the save slot's scenarios: a new game from room 2
// with what the player's and the panels' create events will make, a run that resumes a slot, and
// the slot's four files out of a run's save area.
#include <map>
#include <string>

#include "support/GameScenario.h"
#include "tests/Game/Saving/SavesLoad.h"
#include "tests/Game/Saving/SavingWorld.h"

inline const char* kSlotFiles[] = {"savedGameOne.sav", "savedGameOneGen.sav", "savedGameOneDays.sav",
                                   "savedGameOneYears.sav"};

// Room 2 with the title's globals and what the player's and the panels' create events will make.
inline GameScenario NewRun()
{
    GameScenario scenario;
    scenario.StartInRoom2();
    for (const char* line :
         {"set 0 global hungerValue 200", "set 0 global thirstValue 200", "set 0 global healthValue 150",
          "set 0 global staminaValue 100", "grid 0 inventory 7 2", "grid 0 backpackInventory 13 2",
          "grid 0 trunkInventory 16 2", "grid 0 mouse_slot 1 2"})
        scenario.Control(line);
    return scenario;
}

// A run that resumes the slot `files` (as a slot button would: `gameLoad` 1) and ends after `end`
// steps.
inline GameScenario ResumeRun(const std::map<std::string, std::string>& files, int end)
{
    GameScenario scenario = NewRun();
    scenario.Control("set 0 global gameLoad 1");
    for (const char* name : kSlotFiles)
        if (files.count(name)) scenario.Save(name, files.at(name));
    scenario.Control("probe 2 global loadingProcess");
    scenario.Control("end " + std::to_string(end));
    return scenario;
}

inline std::string FileText(const std::string& file)
{
    return file.empty() || file.back() != '\0' ? file : file.substr(0, file.size() - 1);
}

inline std::map<std::string, std::string> SlotOf(const ScenarioOutcome& run)
{
    std::map<std::string, std::string> slot;
    for (const char* name : kSlotFiles)
        if (run.saves.count(name)) slot[name] = run.saves.at(name);
    return slot;
}

inline std::string RecordText(const Members& record)
{
    std::string text;
    for (const auto& [key, value] : record)
        text += key + "=" + value + " ";
    return text;
}
