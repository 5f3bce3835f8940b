#pragma once
// The game in process for the animals' and the arrow's tests: the world room (lean file) without
// generation, a bare player far from the view whose position, sprite and frame the tests set, a
// clock whose `hours` only the tests move, the "Coll" map sized to 1024 x 1024 cells of 16 pixels
// (empty until a test sets a tile), and the neighbouring objects' events quieted (the player's,
// the clock's, the scenery's and the structures'), so only the wildlife's bodies and the items
// they drop run. The random rows can be fed (choose, random_range) for one scope.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Event/Event_Types.h"
#include "support/Raised.h"
#include "tests/Game/Controller/ControllerWorld.h"

// Answers built-in row `name` from the queued values, then from the row's own routine once they
// are used up; counts the calls. One feed per tag at a time.
template <int Tag> class FedRow
{
public:
    FedRow(const char* name, std::vector<double> answers) : m_row(Function_Find(name))
    {
        State().answers = std::move(answers);
        State().calls = 0;
        State().original = the_functions[m_row].routine;
        the_functions[m_row].routine = Answer;
    }
    ~FedRow() { the_functions[m_row].routine = State().original; }
    FedRow(const FedRow&) = delete;
    FedRow& operator=(const FedRow&) = delete;

    static int Calls() { return State().calls; }
    static size_t Left() { return State().answers.size(); }

private:
    struct Feed
    {
        std::vector<double> answers;
        int calls = 0;
        BuiltinRoutine original = nullptr;
    };
    static Feed& State()
    {
        static Feed feed;
        return feed;
    }
    static void Answer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        ++State().calls;
        if (State().answers.empty()) return State().original(result, self, other, argc, args);
        SetReal(&result, State().answers.front());
        State().answers.erase(State().answers.begin());
    }

    int m_row;
};
using FedChoose = FedRow<0>;
using FedRange = FedRow<1>;

class WildlifeWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        for (const char* row :
             {"ksc_Object_oSpawn_Create_0", "ksc_Object_oPlayer_Create_0", "ksc_Object_oPlayer_Step_1",
              "ksc_Object_oPlayer_Step_0", "ksc_Object_oPlayer_Draw_74", "ksc_Object_oPlayer_KeyPress_69",
              "ksc_Object_DayNightCycle_Create_0", "ksc_Object_DayNightCycle_Step_0",
              "ksc_Object_DayNightCycle_Draw_64", "ksc_Object_oBodyWater_Create_0",
              "ksc_Object_oHouse_Create_0", "ksc_Object_oHouse_Step_0", "ksc_Object_oHouseFloor_Create_0",
              "ksc_Object_oFence_Create_0", "ksc_Object_oFence_Step_0", "ksc_Object_oRockShard_Create_0"})
            Quiet(row);
        ASSERT_TRUE(world.GotoRoom(rmWorld));
        for (auto [name, value] : {std::pair{"gamePaused", 0.0},
                                   {"notesOpen", 0.0},
                                   {"loadingProcess", 0.0},
                                   {"playerHold", 0.0},
                                   {"selectItem", 0.0}})
            world.SetGlobal(name, Num(value));
        clock = Make("DayNightCycle", 0, 0, "Instances");
        world.SetVar(clock, "hours", Num(12));
        player = Make("oPlayer", kFarX, kFarY, "Instances");
        const QXRValue map = Map();
        GameProbe::CallBuiltin("tilemap_set_width", {map, Num(kCells)});
        GameProbe::CallBuiltin("tilemap_set_height", {map, Num(kCells)});
    }

    void Quiet(const char* row)
    {
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row(row),
            [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; }));
    }

    static QXRValue Map()
    {
        return GameProbe::CallBuiltin("layer_tilemap_get_id",
                                      {GameProbe::CallBuiltin("layer_get_id", {Str("Coll")})});
    }
    // A "Coll" tile in the cell holding (x, y).
    static void TileAt(double x, double y)
    {
        GameProbe::CallBuiltin("tilemap_set",
                               {Map(), Num(1), Num(std::floor(x / 16)), Num(std::floor(y / 16))});
    }

    // instance_create_layer of the named object; its id (the instance may be gone again).
    int32_t Create(const char* object, double x, double y, const char* layer = "InstancesActivate")
    {
        int32_t id = -1;
        const std::string raised =
            Raised([&] { id = GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object)); });
        EXPECT_EQ(raised, "") << object;
        return id;
    }
    // The same, the instance itself; null when its create event destroyed it.
    CInstance* Make(const char* object, double x, double y, const char* layer = "InstancesActivate")
    {
        return Find(object, Create(object, x, y, layer));
    }
    CInstance* Find(const char* object, int32_t id)
    {
        for (CInstance* instance : world.Instances(object))
            if (instance->m_ID == id && !instance->Marked()) return instance;
        return nullptr;
    }
    std::vector<CInstance*> Live(const char* object)
    {
        std::vector<CInstance*> live;
        for (CInstance* instance : world.Instances(object))
            if (!instance->Marked()) live.push_back(instance);
        return live;
    }
    size_t Count(const char* object) { return Live(object).size(); }
    // Destroyed in this step (the instance is still readable until the step ends).
    bool Gone(CInstance* instance) { return instance->Marked(); }
    // The instance of that id is live (not destroyed); safe across frames.
    static bool Alive(int32_t id) { return IsTrue(GameProbe::CallBuiltin("instance_exists", {Num(id)})); }
    static bool IsTrue(const QXRValue& value) { return value.val > 0.5; }

    double Get(CInstance* instance, const char* name) { return world.Var(instance, name).val; }
    std::string Text(CInstance* instance, const char* name) { return TextOf(world.Var(instance, name)); }
    void Set(CInstance* instance, const char* name, double value)
    {
        world.SetVar(instance, name, Num(value));
    }
    void SetText(CInstance* instance, const char* name, const char* value)
    {
        world.SetVar(instance, name, Str(value));
    }
    void Place(CInstance* instance, double x, double y)
    {
        Set(instance, "x", x);
        Set(instance, "y", y);
    }

    // One step event of the instance, called as the runner calls it; a runtime error fails.
    void Step(CInstance* instance)
    {
        EXPECT_EQ(Raised([&] { world.CallEvent(instance, EVENT_STEP, EVENT_STEP_NORMAL); }), "");
    }
    void Steps(CInstance* instance, int count)
    {
        for (int i = 0; i < count; ++i)
            Step(instance);
    }
    // deathReason 1 and instance_destroy, as the arrow's hit does.
    void KillByArrow(CInstance* animal)
    {
        world.SetVar(animal, "deathReason", Int64(1));
        GameProbe::CallBuiltin("instance_destroy", {Num(animal->m_ID)});
    }
    static QXRValue Int64(long long value)
    {
        QXRValue v;
        v = value;
        return v;
    }

    // Moves `mover` along x so that the gap between its box and `fixed`'s box is `gap` pixels, on
    // the right of `fixed` (same y).
    void PlaceRightAtGap(CInstance* mover, CInstance* fixed, double gap)
    {
        Set(mover, "y", Get(fixed, "y"));
        Set(mover, "x", Get(fixed, "x"));
        const double offset = Get(mover, "bbox_left") - Get(mover, "x");
        Set(mover, "x", Get(fixed, "bbox_right") + gap - offset);
    }

    // The same below `fixed` (same x).
    void PlaceBelowAtGap(CInstance* mover, CInstance* fixed, double gap)
    {
        Set(mover, "x", Get(fixed, "x"));
        Set(mover, "y", Get(fixed, "y"));
        const double offset = Get(mover, "bbox_top") - Get(mover, "y");
        Set(mover, "y", Get(fixed, "bbox_bottom") + gap - offset);
    }

    static constexpr double kCells = 1024;
    // Out of the view (0, 0, 640, 360) and of everything the tests place near (2000, 2000).
    static constexpr double kFarX = 8000, kFarY = 8000;
    GameWorld world;
    std::vector<std::unique_ptr<GameWorld::StandIn>> standIns;
    CInstance* player = nullptr;
    CInstance* clock = nullptr;
};
