#pragma once
// The game in process, ready for the scenery's tests: the world room (lean file) without
// generation, a bare player far from where the tests put things, a clock whose `day` only the test
// moves, and the events of the neighbouring objects quieted, so that only the scenery's bodies
// and what they create run. The tile layers "Coll", "tilesWater" and "tilesIslandsDesert" are
// sized to 256 x 256 cells of 16 pixels (4096 pixels a side), empty until a test sets a tile.
#include <cmath>
#include <memory>

#include "support/Raised.h"
#include "tests/Game/Controller/ControllerWorld.h"
#include "tests/Game/Items/ItemsWorld.h"

class SceneryWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        for (const char* row :
             {"ksc_Object_oSpawn_Create_0", "ksc_Object_oPlayer_Create_0", "ksc_Object_oPlayer_Step_1",
              "ksc_Object_oPlayer_Step_0", "ksc_Object_oPlayer_Draw_74", "ksc_Object_oPlayer_KeyPress_69",
              "ksc_Object_oSnare_Create_0", "ksc_Object_oSnare_Step_0", "ksc_Object_DayNightCycle_Create_0",
              "ksc_Object_DayNightCycle_Step_0", "ksc_Object_DayNightCycle_Draw_64"})
            Quiet(row);
        ASSERT_TRUE(world.GotoRoom(rmWorld));
        for (auto [name, value] : {std::pair{"gamePaused", 0.0},
                                   {"notesOpen", 0.0},
                                   {"loadingProcess", 0.0},
                                   {"gameLoad", 0.0},
                                   {"selectItem", 0.0},
                                   {"trunkRepaired", 0.0},
                                   {"twigRepair", 0.0},
                                   {"logRepair", 0.0},
                                   {"trunkOpen", 0.0},
                                   {"trunkDayRepair", 7.0}})
            world.SetGlobal(name, Num(value));
        world.SetGlobal("inventory", GameProbe::CallBuiltin("ds_grid_create", {Num(7), Num(2)}));
        clock = Make("DayNightCycle", 0, 0, "Instances");
        SetDay(0);
        player = Make("oPlayer", kPlayerX, kPlayerY, "Instances");
        for (const char* layer : {"Coll", "tilesWater", "tilesIslandsDesert"})
        {
            const QXRValue map = Map(layer);
            GameProbe::CallBuiltin("tilemap_set_width", {map, Num(kCells)});
            GameProbe::CallBuiltin("tilemap_set_height", {map, Num(kCells)});
        }
    }

    void Quiet(const char* row)
    {
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row(row),
            [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; }));
    }

    static QXRValue Map(const char* layer)
    {
        return GameProbe::CallBuiltin("layer_tilemap_get_id",
                                      {GameProbe::CallBuiltin("layer_get_id", {Str(layer)})});
    }
    // A tile in the cell of `layer` holding (x, y).
    static void TileAt(const char* layer, double x, double y)
    {
        GameProbe::CallBuiltin("tilemap_set",
                               {Map(layer), Num(1), Num(std::floor(x / 16)), Num(std::floor(y / 16))});
    }

    void Place(CInstance* instance, double x, double y)
    {
        world.SetVar(instance, "x", Num(x));
        world.SetVar(instance, "y", Num(y));
    }
    void SetDay(double day) { world.SetVar(clock, "day", Num(day)); }

    // instance_create_layer of the named object; its id (the instance may be gone again).
    int32_t Create(const char* object, double x, double y, const char* layer = "InstancesDeactivate")
    {
        int32_t id = -1;
        const std::string raised =
            Raised([&] { id = GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object)); });
        EXPECT_EQ(raised, "") << object;
        return id;
    }
    // The same, the instance itself; null when its create event destroyed it.
    CInstance* Make(const char* object, double x, double y, const char* layer = "InstancesDeactivate")
    {
        return Find(object, Create(object, x, y, layer));
    }
    CInstance* Find(const char* object, int32_t id)
    {
        for (CInstance* instance : world.Instances(object))
            if (instance->m_ID == id && !instance->Marked()) return instance;
        return nullptr;
    }
    // The live (unmarked) instances of the object.
    std::vector<CInstance*> Live(const char* object)
    {
        std::vector<CInstance*> live;
        for (CInstance* instance : world.Instances(object))
            if (!instance->Marked()) live.push_back(instance);
        return live;
    }
    size_t Count(const char* object) { return Live(object).size(); }
    double Get(CInstance* instance, const char* name) { return world.Var(instance, name).val; }
    std::string Text(CInstance* instance, const char* name) { return TextOf(world.Var(instance, name)); }
    void Set(CInstance* instance, const char* name, double value)
    {
        world.SetVar(instance, name, Num(value));
    }
    static void Kill(const char* object)
    {
        GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(object))});
    }

    static constexpr double kCells = 256;
    // Far from where the tests put things.
    static constexpr double kPlayerX = 400, kPlayerY = 400;
    GameWorld world;
    std::vector<std::unique_ptr<GameWorld::StandIn>> standIns;
    CInstance* player = nullptr;
    CInstance* clock = nullptr;
};
