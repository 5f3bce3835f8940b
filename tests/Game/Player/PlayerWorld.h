#pragma once
// The game in process for the player's tests: a game started from room 2 into the world room (the
// spawner has made the player with its create event, its shadow, the house, the display and the
// clock), the world ready (loadingProcess 0), the clock and the spawner's generation stopped, and
// the keys of the next frames held on the window's tables as the window's handlers hold them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/IO/IO_View.h"
#include "Files/Instance/Instance_Class.h"
#include "Game/Generated/GameIds.h"
#include "support/GameProbe.h"
#include "support/GameWorld.h"
#include "support/Raised.h"

inline QXRValue Num(double value)
{
    return QXRValue(value);
}
inline QXRValue Int64(long long value)
{
    QXRValue v;
    v = value;
    return v;
}
inline std::string TextOf(const RValue& value)
{
    return GameProbe::Text(value);
}

// Engine key codes.
constexpr int32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kShift = 16, kKeyE = 69, kKeyK = 75,
                  kKeyA = 65, kKeyD = 68, kKeyW = 87, kKeyS = 83;

class PlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        ASSERT_TRUE(world.GotoRoom(rmStart));
        world.SetGlobal("tutorialTF", Num(0));
        world.SetGlobal("game", Str("GameOne"));
        world.SetGlobal("mute", Num(0));
        for (auto [name, width] : {std::pair{"inventory", 7},
                                   {"backpackInventory", 13},
                                   {"trunkInventory", 16},
                                   {"mouse_slot", 1}})
            world.SetGlobal(name, GameProbe::CallBuiltin("ds_grid_create", {Num(width), Num(2)}));
        world.Frames(1);
        ASSERT_EQ(TextOf(GameProbe::Global("room")), "4") << world.runner.debug.text;
        const std::vector<CInstance*> players = world.Instances("oPlayer");
        ASSERT_EQ(players.size(), 1u);
        player = players[0];
        // No generation, no clock: the tests drive the stats themselves.
        for (CInstance* spawn : world.Instances("oSpawn"))
            GameProbe::CallBuiltin("instance_destroy", {Num(spawn->m_ID)});
        for (CInstance* clock : world.Instances("DayNightCycle"))
            GameProbe::CallBuiltin("instance_destroy", {Num(clock->m_ID)});
        world.SetGlobal("loadingProcess", Num(0));
        world.SetGlobal("spawnLoad", Num(1));
        // Without a clock the plants cannot read their day: their own events stay quiet.
        for (const char* row :
             {"ksc_Object_oGrownTree_Create_0", "ksc_Object_oGrownTree_Step_0",
              "ksc_Object_oGrownTree_Step_2", "ksc_Object_oBush_Create_0", "ksc_Object_oBush_Step_0",
              "ksc_Object_oBerryBush_Create_0", "ksc_Object_oBerryBush_Step_0",
              // The hand is what a test sets: the slots' draw would take it from the selected
              // column every frame.
              "ksc_Object_oInventorySlots_Draw_64"})
            quiet.push_back(std::make_unique<GameWorld::StandIn>(
                world.Row(row),
                [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                { return result; }));
        Release();
    }
    void TearDown() override { Release(); }

    static QXRValue Str(const char* text)
    {
        QXRValue value;
        value = text;
        return value;
    }

    // The keys held from the next frame on (a key not held before goes down in that frame); every
    // other key is up.
    void Hold(std::initializer_list<int32_t> keys)
    {
        bool held[kKeyCodes] = {};
        for (int32_t key : keys)
            held[key] = true;
        for (int32_t key = 1; key < kKeyCodes; ++key)
        {
            if (held[key] && !g_mac_keysDown[key]) g_mac_keysDownEdge[key] = 1;
            if (!held[key] && g_mac_keysDown[key]) g_mac_keysUpEdge[key] = 1;
            g_mac_keysDown[key] = held[key] ? 1 : 0;
        }
    }
    void Release() { Hold({}); }
    // Runs `count` frames with `keys` held throughout (pressed in the first).
    void Run(int count, std::initializer_list<int32_t> keys = {})
    {
        Hold(keys);
        world.Frames(count);
    }

    // Variables of the player and globals, read and set by name.
    QXRValue Get(const char* name) { return world.Var(player, name); }
    double Real(const char* name) { return Get(name).val; }
    std::string Text(const char* name) { return TextOf(Get(name)); }
    void Set(const char* name, double value) { world.SetVar(player, name, Num(value)); }
    QXRValue G(const char* name) { return world.Global(name); }
    std::string GText(const char* name) { return TextOf(world.Global(name)); }
    void SetG(const char* name, double value) { world.SetGlobal(name, Num(value)); }

    // The name of the script a `state`-like variable holds.
    std::string StateName(const char* variable)
    {
        const QXRValue name = GameProbe::CallBuiltin("script_get_name", {Num(Real(variable))});
        const std::string text = TextOf(name);
        return text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
    }

    // A cell of the grid a global holds.
    QXRValue CellOf(const char* grid, int column, int row)
    {
        return GameProbe::CallBuiltin("ds_grid_get", {G(grid), Num(column), Num(row)});
    }
    void SetCell(const char* grid, int column, int row, const QXRValue& value)
    {
        GameProbe::CallBuiltin("ds_grid_set", {G(grid), Num(column), Num(row), value});
    }

    // A new instance of `object` at (x, y) on "InstancesDeactivate"; its id.
    int32_t Make(const char* object, double x, double y, const char* layer = "InstancesDeactivate")
    {
        return GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object));
    }
    size_t Count(const char* object) { return world.Instances(object).size(); }

    // The player at (x, y).
    void Place(double x, double y)
    {
        Set("x", x);
        Set("y", y);
    }

    // The tile layer's map given `columns` x `rows` cells (the lean file's maps have none), each
    // of `tiles` (column, row) set to tile 1.
    void Tiles(const char* layer, int columns, int rows, std::initializer_list<std::pair<int, int>> tiles)
    {
        const QXRValue map = GameProbe::CallBuiltin("layer_tilemap_get_id", {Str(layer)});
        GameProbe::CallBuiltin("tilemap_set_width", {map, Num(columns)});
        GameProbe::CallBuiltin("tilemap_set_height", {map, Num(rows)});
        for (auto [column, row] : tiles)
            GameProbe::CallBuiltin("tilemap_set", {map, Num(1), Num(column), Num(row)});
    }

    // Runs the script on the player; its result. A runtime error fails the test with its message.
    std::string Call(const char* script)
    {
        QXRValue result;
        const std::string error = Raised([&] { result = world.CallScript(script, {}, player); });
        EXPECT_EQ(error, "") << script;
        return TextOf(result);
    }
    // One call of an event of the player, the same way.
    void Event(int32_t type, int32_t number)
    {
        EXPECT_EQ(Raised([&] { world.CallEvent(player, type, number); }), "") << type << " " << number;
    }
    void BeginStep() { Event(EVENT_STEP, EVENT_STEP_BEGIN); }
    void Step() { Event(EVENT_STEP, EVENT_STEP_NORMAL); }

    GameWorld world;
    std::vector<std::unique_ptr<GameWorld::StandIn>> quiet;
    CInstance* player = nullptr;
};
