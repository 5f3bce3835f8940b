#pragma once
// The game in a benchmark program: the game's code table on the lean data file (QX_LEAN_GAME), the
// null host, a fixed clock, the consoles quiet; started as the title menus start a new game, so
// that the first frame enters the world room with its spawner, player, house and clock. Built-in
// rows are called as compiled code calls them (no self). Main thread only; one game a program.
#include "bench/support/BenchWorld.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Base/TextUtils.h"
#include "Files/Code/Function.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/QXOpenAL/Test/ALC_TestDevice.h"
#include "Files/Support/Timing.h"
#include "Game/Generated/CodeTable.h"
#include "Game/Generated/GameIds.h"
#include "Linux_Runner/Shell.h"

// Built-in row `name` called as compiled code calls it (no self); its result.
inline QXRValue GameCall(const char* name, std::vector<QXRValue> args = {})
{
    const int row = Function_Find(name);
    QXRValue result;
    BuiltinFunctionEntry* saved = g_pFunction;
    g_pFunction = &the_functions[row];
    the_functions[row].routine(result, nullptr, nullptr, int(args.size()), args.data());
    g_pFunction = saved;
    return result;
}
inline QXRValue GameText(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}
inline void GameSetGlobal(const char* name, const QXRValue& value)
{
    GameCall("variable_global_set", {GameText(name), value});
}

// The room's first active instance of the object, null for none.
inline CInstance* FirstActive(int32_t object)
{
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        if (instance->m_ObjectIndex == object) return instance;
    return nullptr;
}

// The room's instances, active and deactivated.
inline size_t RoomInstances()
{
    size_t count = 0;
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
            ++count;
    return count;
}

inline void GameFrames(int count)
{
    for (int i = 0; i < count && Run_Running; ++i)
        Mac_Process();
}

// The save folder StartGameInWorldRoom made (empty when none), and its removal with all the game
// wrote there: at exit, and by hand before a forked child's _exit.
inline std::string& GameSaveFolder()
{
    static std::string folder;
    return folder;
}

inline void RemoveGameSaveFolder()
{
    std::error_code ignored;
    if (!GameSaveFolder().empty()) std::filesystem::remove_all(GameSaveFolder(), ignored);
    GameSaveFolder().clear();
}

// Starts the game (a save folder of its own under /tmp named after `program`, removed at exit; the
// lean data file unless `data` names another) and plays its first frame: room 2 with the title's
// globals and the stats and grids the player and panels make, then the world room. True when the
// world room runs with its spawner.
inline bool StartGameInWorldRoom(const char* program, const char* data = QX_LEAN_GAME)
{
    static TimingTestClock clock;
    Timing_SetTestClock(&clock);
    TestAudio_Install();
    std::string pattern = std::string("/tmp/") + program + "_XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    GameSaveFolder() = pattern;
    std::atexit(RemoveGameSaveFolder);
    const std::string game = data;
    LoadSave::SetSaveFolder(GameSaveFolder().c_str());
    LoadSave::SetBundleFolder(game.substr(0, game.rfind('/')).c_str());
    g_pGameName = QXStrDup(game.c_str());
    g_CompiledCodeHooks.initLLVM = Game_InitLLVM;
    static char name[] = "runner";
    static char* argv[] = {name, nullptr};
    g_argc = 1;
    g_argv = argv;
    Shell_InstallWindowHost();
    if (!Mac_Startup()) return false;
    BeginToEnd();
    static QuietConsole quiet;
    dbg_csol = rel_csol = &quiet;
    GameCall("room_goto", {QXRValue(double(rmStart))});
    GameFrames(1);
    GameSetGlobal("tutorialTF", QXRValue(0.0));
    GameSetGlobal("game", GameText("GameOne"));
    GameSetGlobal("mute", QXRValue(0.0));
    for (const char* stat : {"hungerValue", "thirstValue", "healthValue", "staminaValue"})
        GameSetGlobal(stat, QXRValue(100.0));
    for (auto [grid, width] :
         {std::pair{"inventory", 7.0}, {"backpackInventory", 13.0}, {"trunkInventory", 16.0}})
        GameSetGlobal(grid, GameCall("ds_grid_create", {QXRValue(width), QXRValue(2.0)}));
    GameFrames(1);
    return Run_Running && Run_Room && FirstActive(oSpawn) != nullptr;
}

// Plays frames until the generated world stands: the spawner makes it 300 steps in, then the
// loading screen counts `loadingProcess` down to 0. True when it did within 2,000 frames more.
inline bool WaitForGeneratedWorld()
{
    GameFrames(310);
    for (int i = 0; i < 2000 && Run_Running; ++i)
    {
        if (GameCall("variable_global_get", {GameText("loadingProcess")}).val == 0) return true;
        GameFrames(1);
    }
    return false;
}
