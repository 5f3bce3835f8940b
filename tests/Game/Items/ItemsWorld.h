#pragma once
// The game in process, ready for the world items' tests: the world room (lean file: its tile maps
// hold one empty cell until a test sizes "Coll") without generation, a bare player, and the events of
// the neighbouring objects quieted, so that only the item, pickup and harvest bodies (and the
// inventory's stacking scripts they call) run. The tree sound is counted, not played.
#include <cmath>
#include <memory>

#include "Game/Support/Items.h"
#include "support/QueuedInput.h"
#include "support/Raised.h"
#include "tests/Game/Controller/ControllerWorld.h"

// The E key's position code on the host.
constexpr int32_t kKeyE = 14;

// Answers built-in row `name` from the queued values, then from the row's own routine once they
// are used up; counts every call.
class ScriptedRow
{
public:
    ScriptedRow(const char* name, std::vector<double> answers) : m_row(Function_Find(name))
    {
        Answers() = std::move(answers);
        Calls() = 0;
        Original() = the_functions[m_row].routine;
        m_saved = the_functions[m_row].routine;
        the_functions[m_row].routine = Answer;
    }
    ~ScriptedRow() { the_functions[m_row].routine = m_saved; }
    ScriptedRow(const ScriptedRow&) = delete;
    ScriptedRow& operator=(const ScriptedRow&) = delete;

    static int& Calls()
    {
        static int calls = 0;
        return calls;
    }

private:
    static std::vector<double>& Answers()
    {
        static std::vector<double> answers;
        return answers;
    }
    static BuiltinRoutine& Original()
    {
        static BuiltinRoutine original = nullptr;
        return original;
    }
    static void Answer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        ++Calls();
        if (Answers().empty()) return Original()(result, self, other, argc, args);
        SetReal(&result, Answers().front());
        Answers().erase(Answers().begin());
    }

    int m_row;
    BuiltinRoutine m_saved;
};

class ItemsWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        for (const char* row : {"ksc_Object_oSpawn_Create_0",      "ksc_Object_oPlayer_Create_0",
                                "ksc_Object_oPlayer_Step_1",       "ksc_Object_oPlayer_Step_0",
                                "ksc_Object_oPlayer_Draw_74",      "ksc_Object_oBodyWater_Create_0",
                                "ksc_Object_oHouse_Create_0",      "ksc_Object_oHouse_Step_0",
                                "ksc_Object_oHouseFloor_Create_0", "ksc_Object_oGrownTree_Create_0",
                                "ksc_Object_oGrownTree_Step_0",    "ksc_Object_oGrownTree_Step_2",
                                "ksc_Object_oGrownTree_Destroy_0", "ksc_Object_oBush_Create_0",
                                "ksc_Object_oBush_Step_0",         "ksc_Object_oBush_Destroy_0",
                                "ksc_Object_oBerryBush_Create_0",  "ksc_Object_oBerryBush_Step_0",
                                "ksc_Object_oBerryBush_Destroy_0", "ksc_Object_oSnare_Create_0",
                                "ksc_Object_oSnare_Step_0"})
            Quiet(row);
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row("ksc_Script_sTreeSound"),
            [this](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
            {
                ++treeSounds;
                return result;
            }));
        ASSERT_TRUE(world.GotoRoom(rmWorld));
        for (auto [name, value] : {std::pair{"gamePaused", 0.0},
                                   {"notesOpen", 0.0},
                                   {"loadingProcess", 0.0},
                                   {"tutorialPickup", 1.0},
                                   {"tutorialHit", 1.0},
                                   {"backpackEquipped", 0.0},
                                   {"backpackEquippedNum", 0.0},
                                   {"selectItem", 0.0},
                                   {"playerHold", 0.0}})
            world.SetGlobal(name, Num(value));
        for (auto [name, width] : {std::pair{"inventory", 7}, {"backpackInventory", 13}})
            world.SetGlobal(name, GameProbe::CallBuiltin("ds_grid_create", {Num(width), Num(2)}));
        player = Make("oPlayer", kPlayerX, kPlayerY, "Instances");
        // What the player's create event keeps: the tilemap of "Coll".
        world.SetVar(player, "collisionMap", CollMap());
    }

    void Quiet(const char* row)
    {
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row(row),
            [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; }));
    }

    // instance_create_layer of the named object; null when its create event destroyed it.
    CInstance* Make(const char* object, double x, double y, const char* layer = "InstancesDeactivate")
    {
        int32_t id = -1;
        const std::string raised =
            Raised([&] { id = GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object)); });
        EXPECT_EQ(raised, "") << object;
        for (CInstance* instance : world.Instances(object))
            if (instance->m_ID == id) return instance;
        return nullptr;
    }
    size_t Count(const char* object) { return world.Instances(object).size(); }

    // The tilemap of "Coll".
    static QXRValue CollMap()
    {
        return GameProbe::CallBuiltin("layer_tilemap_get_id",
                                      {GameProbe::CallBuiltin("layer_get_id", {Str("Coll")})});
    }
    // The "Coll" tilemap sized to 64 x 64 cells of 16 pixels, empty but for a tile in the cell
    // holding (x, y).
    static void CollTileAt(double x, double y)
    {
        const QXRValue map = CollMap();
        GameProbe::CallBuiltin("tilemap_set_width", {map, Num(64)});
        GameProbe::CallBuiltin("tilemap_set_height", {map, Num(64)});
        GameProbe::CallBuiltin("tilemap_clear", {map, Num(0)});
        GameProbe::CallBuiltin("tilemap_set",
                               {map, Num(1), Num(std::floor(x / 16)), Num(std::floor(y / 16))});
    }

    // Cell (column, row) of the grid the global holds.
    static QXRValue Cell(const char* grid, int column, int row)
    {
        return GameProbe::CallBuiltin("ds_grid_get", {GameProbe::Global(grid), Num(column), Num(row)});
    }
    static double CellNumber(const char* grid, int column, int row)
    {
        const QXRValue value = Cell(grid, column, row);
        return Real(value);
    }
    static void SetCell(const char* grid, int column, int row, double value)
    {
        GameProbe::CallBuiltin("ds_grid_set", {GameProbe::Global(grid), Num(column), Num(row), Num(value)});
    }
    // "item count" of a column.
    static std::string Column(const char* grid, int column)
    {
        return TextOf(Cell(grid, column, 0)) + " " + TextOf(Cell(grid, column, 1));
    }
    static void Fill(const char* grid, int columns, double item, double count)
    {
        for (int c = 0; c < columns; ++c)
        {
            SetCell(grid, c, 0, item);
            SetCell(grid, c, 1, count);
        }
    }

    // One step with E going down in it (`hold`: still down after it).
    void PressE(bool hold = false)
    {
        QueuedInput::KeyDown(kKeyE);
        world.Frames(1);
        if (hold) return;
        QueuedInput::KeyUp(kKeyE);
        world.Frames(1);
    }

    static constexpr double kPlayerX = 400, kPlayerY = 400;
    GameWorld world;
    std::vector<std::unique_ptr<GameWorld::StandIn>> standIns;
    CInstance* player = nullptr;
    int treeSounds = 0;
};
