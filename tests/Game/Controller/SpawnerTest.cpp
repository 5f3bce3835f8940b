// The world spawner's three roads (what it makes, where, in which order, and what it leaves to
// the loading script or the alarms) and the world generation of its two alarms (the created kinds'
// own create events stood in empty, so that each creation stays where it was made).
#include <algorithm>

#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
struct Made
{
    std::string object;
    float x, y;
    std::string slot; // var_slot, for the slot instances
};

// Every instance of the room made after `after` (by id), in the order made.
std::vector<Made> MadeAfter(GameWorld& world, int32_t after)
{
    std::vector<Made> made;
    for (CInstance* instance : GameProbe::AllInstances())
    {
        if (instance->m_ID <= after) continue;
        const std::string name =
            TextOf(GameProbe::CallBuiltin("object_get_name", {Num(instance->m_ObjectIndex)}));
        made.push_back({name.substr(1, name.size() - 2), instance->m_x, instance->m_y,
                        TextOf(world.Var(instance, "var_slot"))});
    }
    return made;
}

std::vector<Made> Display(double gox, double goy)
{
    std::vector<Made> display = {{"oInventory", float(gox), float(goy), "undefined"}};
    for (int c = 0; c < 7; ++c)
        display.push_back(
            {"oInventorySlots", float(gox + 8 + 24 * (c == 6 ? c + 1 : c)), float(goy), std::to_string(c)});
    display.push_back({"oBackpackInventory", float(gox), float(goy), "undefined"});
    for (int c = 0; c < 13; ++c)
    {
        const double x = c <= 5 ? 8 + 24 * c : c <= 11 ? 8 + 24 * c - 144 : 440;
        const double y = c <= 5 ? -200 : c <= 11 ? -175 : 0;
        display.push_back({"oBackpackSlots", float(gox + x), float(goy + y), std::to_string(c)});
    }
    display.push_back({"oTrunkInventory", float(gox), float(goy), "undefined"});
    for (int c = 0; c < 16; ++c)
    {
        const double x = c <= 7 ? 8 + 24 * c + 270 : 8 + 24 * c - 193 + 270;
        display.push_back(
            {"oTrunkSlots", float(gox + x), float(goy + (c <= 7 ? -200 : -175)), std::to_string(c)});
    }
    return display;
}

std::string Describe(const std::vector<Made>& made)
{
    std::string text;
    for (const Made& m : made)
        text += m.object + " " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + m.slot + "\n";
    return text;
}
} // namespace

TEST(Spawner, EachRoadMakesItsInstancesInOrder)
{
    enum Road
    {
        Load,
        Tutorial,
        NewGame
    };
    const struct
    {
        const char* name;
        Road road;
        double gameLoad, tutorialTF;
    } roads[] = {{"load (the tutorial flag not looked at)", Load, 1, 1},
                 {"tutorial", Tutorial, 0, 1},
                 {"new game", NewGame, 0, 0}};
    GameWorld world;
    StartGame(world);
    const double hx = world.Global("buildPlayerHouseX").val, hy = world.Global("buildPlayerHouseY").val;
    bool clockBeforeLoading = false;
    int loads = 0;
    GameWorld::StandIn loading(world.Row("ksc_Script_LoadingScript"),
                               [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                               {
                                   ++loads;
                                   clockBeforeLoading = world.Instances("DayNightCycle").size() == 1;
                                   return result;
                               });
    // The tutorial's ground is made by its own create event: here only its instance is looked for.
    GameWorld::StandIn ground(world.Row("ksc_Object_oMoveTutorial_Create_0"),
                              [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                              { return result; });
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        loads = 0;
        clockBeforeLoading = false;
        world.SetGlobal("gameLoad", Num(road.gameLoad));
        world.SetGlobal("tutorialTF", Num(road.tutorialTF));
        world.SetGlobal("loadingProcess", Num(1));
        world.SetGlobal("spawnLoad", Num(1));
        // One player and one clock at a time: the tutorial's loading screen stands on the first
        // player.
        for (const char* object : {"DayNightCycle", "oPlayer"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(object))});
        world.Frames(1);
        const int32_t id = GameProbe::Create(5000, 5000, "InstancesActivate", oSpawn);
        CInstance* spawner = nullptr;
        for (CInstance* instance : world.Instances("oSpawn"))
            if (instance->m_ID == id) spawner = instance;
        ASSERT_NE(spawner, nullptr);
        EXPECT_EQ(TextOf(world.Global("spawnLoad")), "0");

        const double gox = View("x") + 32, goy = View("y") + 250;
        std::vector<Made> expected;
        // The player's create event makes its shadow where it stands.
        if (road.road == Tutorial)
            expected = {
                {"oPlayer", 5000, 5000, "undefined"},       {"oShadow", 5000, 5000, "undefined"},
                {"oHouse", 4850, 4936, "undefined"},        {"oTrunk", 4914, 4944, "undefined"},
                {"oHouseShadow", 4850, 4936, "undefined"},  {"oHouseFloor", 4850, 4936, "undefined"},
                {"TutorialSteps", 5000, 5000, "undefined"}, {"oMoveTutorial", 5000, 5000, "undefined"}};
        else
            expected = {{"oPlayer", float(hx), float(hy), "undefined"},
                        {"oShadow", float(hx), float(hy), "undefined"},
                        {"oHouse", float(hx), float(hy - 128), "undefined"}};
        // The house makes the trunk beside it in a new world (a loaded game's comes from the
        // save), then its shadow.
        if (road.road == NewGame)
            expected.push_back({"oTrunk", float(hx + 64), float(hy - 120), "undefined"});
        if (road.road != Tutorial)
        {
            expected.push_back({"oHouseShadow", float(hx), float(hy - 128), "undefined"});
            expected.push_back({"oHouseFloor", float(hx), float(hy - 128), "undefined"});
        }
        for (const Made& m : Display(gox, goy))
            expected.push_back(m);
        const float screenX = road.road == Tutorial ? 5000 : float(hx),
                    screenY = road.road == Tutorial ? 5000 : float(hy);
        expected.push_back({"oLoadingScreen", screenX, screenY, "undefined"});
        expected.push_back({"DayNightCycle", 0, 0, "undefined"});
        EXPECT_EQ(Describe(MadeAfter(world, id)), Describe(expected));

        EXPECT_EQ(loads, road.road == Load ? 1 : 0);
        EXPECT_EQ(clockBeforeLoading, road.road == Load) << "the clock exists when the save is loaded";
        EXPECT_EQ(TextOf(world.Global("loadingProcess")), road.road == Load ? "0" : "1");
        EXPECT_EQ(TextOf(GameProbe::Var(spawner, "alarm")), road.road == NewGame ? "300" : "-1");
    }
}

TEST(Spawner, TheAlarmsGenerateTheWorldPassByPass)
{
    GameWorld world;
    StartGame(world);
    std::vector<std::unique_ptr<GameWorld::StandIn>> quiet;
    for (const char* object : {"oBodyWater", "oGrownTree", "oBush", "oBerryBush", "oSmallRock", "oCanoeParts",
                               "oBird", "oDeer", "oWolf"})
        quiet.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row(std::string("ksc_Object_") + object + "_Create_0"),
            [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; }));
    CInstance* spawner = Only(world, "oSpawn");
    ASSERT_NE(spawner, nullptr);
    const int32_t before = GameProbe::AllInstances().back()->m_ID;
    world.SetGlobal("gamePaused", Num(1));
    world.CallEvent(spawner, EVENT_ALARM, 0);
    EXPECT_EQ(TextOf(world.Global("gamePaused")), "0") << "a pause made while loading is cancelled";
    EXPECT_EQ(TextOf(world.Global("loadingProcess")), "0");

    // The kinds in pass order, each made as often as its passes count, within their ranges.
    const struct
    {
        const char* object;
        size_t count;
        double low, high;
    } passes[] = {
        {"oBodyWater", 25, 3273, 12745}, {"oGrownTree", 9150, 0, 16000},    {"oBush", 4080, 0, 16000},
        {"oBerryBush", 520, 0, 16000},   {"oSmallRock", 3000, 3072, 12944}, {"oCanoeParts", 150, 3072, 12944},
        {"oBird", 235, 3136, 12872},     {"oDeer", 300, 3136, 12872},       {"oWolf", 75, 3136, 12872}};
    const std::vector<Made> made = MadeAfter(world, before);
    size_t at = 0;
    for (const auto& pass : passes)
    {
        size_t run = 0;
        for (; at < made.size() && made[at].object == pass.object; ++at, ++run)
        {
            const Made& m = made[at];
            ASSERT_TRUE(m.x >= pass.low && m.x < pass.high && m.y >= pass.low && m.y < pass.high)
                << pass.object << " at " << m.x << ", " << m.y;
        }
        EXPECT_EQ(run, pass.count) << pass.object;
    }
    EXPECT_EQ(at, made.size()) << "nothing else is made";
    for (CInstance* bush : world.Instances("oBerryBush"))
    {
        const QXRValue kind = world.Var(bush, "evolveBsh");
        ASSERT_EQ(KIND_RValue(&kind), uint32_t(VALUE_INT64));
        ASSERT_EQ(kind.v64, 1);
    }
    for (const char* count : {"waterBodyPlaceNum", "treePlaceNumFirst", "wolfSpawnNum"})
        EXPECT_EQ(TextOf(world.Var(spawner, count)), "0") << count;

    // The tutorial: only the water.
    const int32_t afterWorld = GameProbe::AllInstances().back()->m_ID;
    world.SetGlobal("loadingProcess", Num(1));
    world.CallEvent(spawner, EVENT_ALARM, 1);
    const std::vector<Made> water = MadeAfter(world, afterWorld);
    EXPECT_EQ(water.size(), 25u);
    EXPECT_TRUE(
        std::all_of(water.begin(), water.end(), [](const Made& m) { return m.object == "oBodyWater"; }));
    EXPECT_EQ(TextOf(world.Global("loadingProcess")), "0");
}
