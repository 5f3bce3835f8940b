#pragma once
// The game in process, ready for the controller's tests: the player's stats and the panels' grids
// preset (their own create events are not written yet), a game started from room 2 into the world
// room, and rows of the built-in table answered by a test for one scope (keys pressed, draws and
// gains recorded).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Game/Generated/GameIds.h"
#include "support/GameProbe.h"
#include "support/GameWorld.h"
#include "support/ScopedOverride.h"

inline QXRValue Num(double value)
{
    return QXRValue(value);
}
inline QXRValue Str(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}
inline std::string TextOf(const RValue& value)
{
    return GameProbe::Text(value);
}

// The stats and grids the player and the panels would make: hunger and thirst 200, health 150,
// stamina 100; `inventory` 7 x 2, `backpackInventory` 13 x 2, `trunkInventory` 16 x 2.
inline void PresetPlayerAndPanels(GameWorld& world)
{
    world.SetGlobal("hungerValue", Num(200));
    world.SetGlobal("thirstValue", Num(200));
    world.SetGlobal("healthValue", Num(150));
    world.SetGlobal("staminaValue", Num(100));
    for (auto [name, width] : {std::pair{"inventory", 7}, {"backpackInventory", 13}, {"trunkInventory", 16}})
        world.SetGlobal(name, GameProbe::CallBuiltin("ds_grid_create", {Num(width), Num(2)}));
}

// A world whose game has started: room 2, the title's globals (tutorialTF 0, game "GameOne",
// mute 0), the presets, then the first step, in which oGameSpawn makes oGame and the game goes to
// room 4; the spawner has made the player, the house, the display and the clock there.
inline void StartGame(GameWorld& world)
{
    ASSERT_TRUE(world.Started());
    ASSERT_TRUE(world.GotoRoom(rmStart));
    world.SetGlobal("tutorialTF", Num(0));
    world.SetGlobal("game", Str("GameOne"));
    world.SetGlobal("mute", Num(0));
    PresetPlayerAndPanels(world);
    world.Frames(1);
    ASSERT_EQ(TextOf(GameProbe::Global("room")), "4") << world.runner.debug.text;
}

// camera_get_view_x / _y / _width / _height (`what`: "x", "y", "width", "height") of the running
// room's view 0.
inline double View(const std::string& what)
{
    const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
    return GameProbe::CallBuiltin(("camera_get_view_" + what).c_str(), {camera}).val;
}

inline CInstance* Only(GameWorld& world, const char* object)
{
    const std::vector<CInstance*> found = world.Instances(object);
    EXPECT_EQ(found.size(), 1u) << object;
    return found.empty() ? nullptr : found[0];
}

inline bool Active(CInstance* instance)
{
    return !instance->Deactivated();
}

// Built-in row `name` answered by `routine` for the life of the object.
class RowStandIn
{
public:
    RowStandIn(const char* name, BuiltinRoutine routine)
        : m_row(Function_Find(name)), m_routine(the_functions[m_row].routine, routine)
    {
    }

private:
    int m_row;
    ScopedOverride<BuiltinRoutine> m_routine;
};

// One call of a built-in row, as a test recorded it: the row's name and its arguments as texts.
struct RowCall
{
    std::string name;
    std::vector<std::string> args;
    std::string result;
};

// Records every call of the named rows (in call order) for the life of the object, and passes
// each on to the row's own routine.
class RowRecorder
{
public:
    explicit RowRecorder(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            const int row = Function_Find(name);
            EXPECT_GE(row, 0) << name;
            if (row < 0) continue;
            Originals()[name] = the_functions[row].routine;
            m_saved.emplace_back(row, the_functions[row].routine);
            the_functions[row].routine = Record;
        }
        Calls().clear();
    }
    ~RowRecorder()
    {
        for (auto [row, routine] : m_saved)
            the_functions[row].routine = routine;
        Originals().clear();
    }
    RowRecorder(const RowRecorder&) = delete;
    RowRecorder& operator=(const RowRecorder&) = delete;

    static std::vector<RowCall>& Calls()
    {
        static std::vector<RowCall> calls;
        return calls;
    }
    // The recorded calls of one row.
    static std::vector<RowCall> Of(const std::string& name)
    {
        std::vector<RowCall> found;
        for (const RowCall& call : Calls())
            if (call.name == name) found.push_back(call);
        return found;
    }

private:
    static std::map<std::string, BuiltinRoutine>& Originals()
    {
        static std::map<std::string, BuiltinRoutine> originals;
        return originals;
    }
    // The call gate names the row being called in g_pFunction.
    static void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        RowCall call{g_pFunction->name, {}, ""};
        for (int i = 0; i < argc; ++i)
            call.args.push_back(GameProbe::Text(args[i]));
        Originals()[g_pFunction->name](result, self, other, argc, args);
        call.result = GameProbe::Text(result);
        Calls().push_back(call);
    }

    std::vector<std::pair<int, BuiltinRoutine>> m_saved;
};
