#pragma once
// The game in process, ready for the save slot's tests: the world room (lean file) without the
// spawner, the clock's, the controller's and the player's own events (quieted), the globals and
// grids a started game holds, and helpers that make one instance of every saved kind with every
// saved value set by the test, write and read the slot's files, and read the document's records.
// The saved kinds, their keys and member orders are written out here as the save's readers expect
// them, not taken from the game's own table.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Raised.h"
#include "tests/Game/Saving/SaveDocument.h"
#include "tests/Game/Controller/ControllerWorld.h"

// One saved kind: its object, the layer the loader makes it on ("" for the live kinds) and its
// keys after "obj" in the order the writer adds them.
struct WrittenKind
{
    const char* object;
    const char* layer;
    std::vector<std::string> keys;
};

inline const std::vector<std::string> kXY = {"y", "x"};
inline const std::vector<std::string> kPlantKeys = {"y", "x", "dayCreated", "daysOld"};

// The 64 kinds in the writer's order (59, then the five lying objects added after oDig).
inline std::vector<WrittenKind> WrittenKinds()
{
    const char* act = "InstancesActivate";
    const char* deact = "InstancesDeactivate";
    std::vector<WrittenKind> kinds = {
        {"DayNightCycle",
         "",
         {"seconds", "minutes", "hours", "hoursDisplay", "day", "month", "year", "generation"}},
        {"Notes", "", {"y", "x", "noteStore"}},
        {"oHouse", "", kXY},
        {"oGame",
         "",
         {"tutorialCrafting", "tutorialGoodLuck", "tutorialHandleCraft", "tutorialShardCraft", "tutorialHit",
          "tutorialNotes", "tutorialPickup", "desertFind", "canoeHold", "canoeDurabHold", "noteStore",
          "noteGenSt"}},
        {"oHouseFloor", "", kXY},
        {"oCanoe", deact, {"y", "x", "durability"}},
        {"oHouseShadow", "", kXY},
        {"oGrownTree", deact, kPlantKeys},
        {"oBush", deact, kPlantKeys},
        {"oBerryBush", deact, {"y", "x", "dayCreated", "daysOld", "evolveBsh"}},
        {"oBerryBushGrow", act, {"y", "x", "dayCreated", "daysOld", "evolveBsh"}},
        {"oSmallTree", act, kPlantKeys},
        {"oBodyWater", deact, {"y", "x", "imageIndex"}},
        {"oTrunk", deact, {"y", "x", "logRepair", "twigRepair", "trunkRepaired", "trunkDayRepair"}},
        {"oCampfire",
         act,
         {"y", "x", "dayCreated", "spriteIndex", "seconds", "minutes", "hours", "logHave", "doneHour",
          "meatHave", "cookTime", "meatCooked"}},
        {"oSnare",
         act,
         {"y", "x", "fruitHave", "caught", "seconds", "minutes", "hours", "setTime", "catchTimeM",
          "catchTimeH", "set"}},
        {"oBird", act, {"y", "x", "state", "healthPercent"}},
        {"oDeadCampfire", deact, kXY},
        {"oFence", deact, {"y", "x", "imageIndex"}},
        {"oDeer", act, {"y", "x", "state", "healthPercent"}},
        {"oWolf", act, {"y", "x", "state", "healthPercent"}},
    };
    for (const char* item : {"oSmallRock",   "oAcorn",          "oHide",          "oTwig",
                             "oShavedTwig",  "oSnareItem",      "oRockShard",     "oHandle",
                             "oLog",         "oFibre",          "oSap",           "oTwine",
                             "oFeather",     "oShaft",          "oArrowItem",     "oMeat",
                             "oMeatCooked",  "oLeaf",           "oLeafContainer", "oLeafContainerFilled",
                             "oBerryPurp",   "oBerryPnk",       "oBerryGrn",      "oBerryBle",
                             "oBerryRd",     "oBerryPitPurple", "oBerryPitPnk",   "oBerryPitGrn",
                             "oBerryPitBle", "oBerryPitRd"})
        kinds.push_back({item, deact, kXY});
    kinds.push_back({"oCanoeParts", deact, {"y", "x", "imageIndex"}});
    kinds.push_back({"oCampfireItem", deact, kXY});
    kinds.push_back({"oFenceItem", deact, kXY});
    for (const char* tool : {"oShovel", "oHatchet", "oBow"})
        kinds.push_back({tool, deact, {"y", "x", "durability"}});
    kinds.push_back({"oDig", deact, {"y", "x", "imageIndex"}});
    for (const char* lying : {"oNoteBookItem", "oBackpack", "oPlank", "oPaddle", "oPaddleRefined"})
        kinds.push_back({lying, deact, kXY});
    std::vector<std::string> player = {"y",         "x",         "hunger",        "thirst",
                                       "health",    "stamina",   "backpackEquip", "backpackEquippedNum",
                                       "slectItem", "playerHold"};
    for (auto [item, amount, width] : {std::tuple{"InvItem ", "InvAmount ", 7},
                                       {"TrunkInvItem ", "TrunkInvAmount ", 16},
                                       {"BackpackInvItem ", "BackpackInvAmount ", 13},
                                       {"MouseItem ", "MouseAmount ", 1}})
        for (int column = 0; column < width; ++column)
        {
            player.push_back(item + std::to_string(column));
            player.push_back(amount + std::to_string(column));
        }
    kinds.push_back({"oPlayer", "", player});
    return kinds;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The committed document of MakeEveryKind's world (SavingWorld below).
inline const std::string kGolden = std::string(QX_SOURCE_DIR) + "/tests/fixtures/game/saving/every-kind.sav";
// Its JSON text (the file without its NUL).
inline std::string GoldenText()
{
    const std::string bytes = FileBytes(kGolden);
    return bytes.empty() ? bytes : bytes.substr(0, bytes.size() - 1);
}

class SavingWorld : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(world.Started());
        for (const char* row :
             {"ksc_Object_oSpawn_Create_0", "ksc_Object_oGame_Create_0", "ksc_Object_oGame_Step_0",
              "ksc_Object_oGame_Other_3", "ksc_Object_oPlayer_Create_0", "ksc_Object_oPlayer_Step_1",
              "ksc_Object_oPlayer_Step_0", "ksc_Object_oPlayer_Draw_74", "ksc_Object_oPlayer_KeyPress_69",
              "ksc_Object_DayNightCycle_Create_0", "ksc_Object_DayNightCycle_Step_0",
              "ksc_Object_DayNightCycle_Draw_64"})
            Quiet(row);
        ASSERT_TRUE(world.GotoRoom(rmWorld));
        world.SetGlobal("game", Str("GameOne"));
        for (auto [name, value] : {std::pair{"gamePaused", 0.0},
                                   {"notesOpen", 0.0},
                                   {"loadingProcess", 0.0},
                                   {"gameLoad", 1.0},
                                   {"tutorialTF", 0.0},
                                   {"selectItem", 0.0},
                                   {"trunkOpen", 0.0}})
            world.SetGlobal(name, Num(value));
        for (auto [name, width] : {std::pair{"inventory", 7},
                                   {"trunkInventory", 16},
                                   {"backpackInventory", 13},
                                   {"mouse_slot", 1}})
            world.SetGlobal(name, GameProbe::CallBuiltin("ds_grid_create", {Num(width), Num(2)}));
        clock = Make("DayNightCycle", 0, 0, "Instances");
        for (const char* name : {"seconds", "minutes", "hours", "hoursDisplay", "day", "month", "year"})
            world.SetVar(clock, name, Num(0));
        world.SetVar(clock, "generation", Num(1));
        world.SetVar(clock, "timeIncrement", Num(1.25));
        player = Make("oPlayer", kPlayerX, kPlayerY, "Instances");
    }

    void Quiet(const char* row)
    {
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row(row),
            [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue& { return result; }));
    }
    // Row `row` answered by `body` for the life of the fixture.
    void Replace(const char* row, GameWorld::StandIn::Body body)
    {
        standIns.push_back(std::make_unique<GameWorld::StandIn>(world.Row(row), std::move(body)));
    }

    // instance_create_layer of the named object; the instance, null when its create event
    // destroyed it (the call's error fails the test).
    CInstance* Make(const char* object, double x, double y, const char* layer = "InstancesDeactivate")
    {
        int32_t id = -1;
        const std::string raised =
            Raised([&] { id = GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object)); });
        EXPECT_EQ(raised, "") << object;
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

    // Where the fixture puts kind number `position` (1-based, the writer's order): far from the
    // view (0, 0, 640, 360), the player and each other, half a pixel off on odd positions.
    static std::pair<double, double> PlaceOf(int position)
    {
        return {3200.0 + 320 * (position % 8), 3200.0 + 320 * (position / 8) + (position % 2 ? 0.5 : 0)};
    }

    // The value the fixture gives key `key` (key number `k`) of the kind at `position`.
    static QXRValue ValueOf(const std::string& object, const std::string& key, int position, int k)
    {
        if (key == "state") return Str(object == "oBird" ? "Idle" : object == "oDeer" ? "Flee" : "Attacking");
        if (key == "healthPercent") return Num(object == "oBird" ? 50 : object == "oDeer" ? 100 : 200);
        if (key == "imageIndex")
            return Num(object == "oBodyWater" ? 2 : object == "oFence" ? 5 : object == "oDig" ? 3 : 1.25);
        if (key == "spriteIndex") return Num(sCampfireLow);
        if (key == "evolveBsh")
        {
            if (object == "oBerryBushGrow") return Num(2);
            QXRValue three;
            SetInt64(&three, 3);
            return three;
        }
        if (key == "noteStore") return Str("a\"b/c\nd");
        if (key == "noteGenSt") return Str("older notes");
        static const std::map<std::string, double> clock = {
            {"seconds", 12.5}, {"minutes", 30}, {"hours", 14.5}, {"hoursDisplay", 2},
            {"day", 14},       {"month", 0},    {"year", 0},     {"generation", 3}};
        if (object == "DayNightCycle") return Num(clock.at(key));
        return Num(position * 100 + k);
    }

    // Sets the saved values of kind `kind` (at `position`) on `instance` (its globals too).
    void SetSaved(CInstance* instance, const WrittenKind& kind, int position)
    {
        for (size_t k = 0; k < kind.keys.size(); ++k)
        {
            const std::string& key = kind.keys[k];
            if (key == "x" || key == "y") continue;
            const QXRValue value = ValueOf(kind.object, key, position, int(k));
            const std::string object = kind.object;
            if (object == "oGame" || object == "oTrunk" || key == "noteStore")
                world.SetGlobal(key, value);
            else if (key == "imageIndex")
                world.SetVar(instance, "image_index", value);
            else if (key == "spriteIndex")
                world.SetVar(instance, "sprite_index", value);
            else
                world.SetVar(instance, key, value);
        }
    }

    // One instance of every saved kind but the notebook editor, each at PlaceOf its position
    // with every saved value set; the player's globals and grid cells set (inventory column 0
    // holds item 7 as a 64-bit integer, column 1 as a real).
    void MakeEveryKind()
    {
        const std::vector<WrittenKind> kinds = WrittenKinds();
        for (size_t p = 0; p < kinds.size(); ++p)
        {
            const WrittenKind& kind = kinds[p];
            const std::string object = kind.object;
            const int position = int(p) + 1;
            CInstance* instance = nullptr;
            if (object == "DayNightCycle")
                instance = clock;
            else if (object == "oPlayer")
                instance = player;
            else if (object == "Notes")
                continue;
            else if (object == "oHouseShadow") // made by the house
                instance = Live("oHouseShadow").at(0);
            else
            {
                const auto [x, y] = PlaceOf(position);
                instance = Make(kind.object, x, y, *kind.layer ? kind.layer : "InstancesDeactivate");
            }
            ASSERT_NE(instance, nullptr) << object;
            if (object == "oHouseShadow")
            {
                const auto [x, y] = PlaceOf(position);
                world.SetVar(instance, "x", Num(x));
                world.SetVar(instance, "y", Num(y));
            }
            if (object != "oPlayer") SetSaved(instance, kind, position);
        }
        SetPlayerGlobals();
        QXRValue seven;
        SetInt64(&seven, 7);
        Cell("inventory", 0, 0, seven);
        Cell("inventory", 0, 1, Num(3));
        Cell("inventory", 1, 0, Num(7));
        Cell("inventory", 1, 1, Num(16));
        Cell("trunkInventory", 10, 0, Num(12));
        Cell("trunkInventory", 10, 1, Num(5));
        Cell("backpackInventory", 12, 0, Num(16));
        Cell("backpackInventory", 12, 1, Num(4));
        Cell("mouse_slot", 0, 0, Num(2));
        Cell("mouse_slot", 0, 1, Num(9));
        for (const WrittenKind& kind : kinds)
        {
            if (std::string(kind.object) == "Notes") continue;
            EXPECT_EQ(Live(kind.object).size(), 1u) << kind.object;
        }
    }

    // The player's globals the save holds (playerHold, item 7, as a 64-bit integer).
    void SetPlayerGlobals()
    {
        for (auto [name, value] : {std::pair{"hungerValue", 180.5},
                                   {"thirstValue", 170},
                                   {"healthValue", 150},
                                   {"staminaValue", 99.25},
                                   {"backpackEquipped", 1},
                                   {"backpackEquippedNum", 4},
                                   {"selectItem", 2}})
            world.SetGlobal(name, Num(value));
        QXRValue seven;
        SetInt64(&seven, 7);
        world.SetGlobal("playerHold", seven);
    }

    void Cell(const char* grid, int column, int row, const QXRValue& value)
    {
        GameProbe::CallBuiltin("ds_grid_set", {world.Global(grid), Num(column), Num(row), value});
    }
    QXRValue CellOf(const char* grid, int column, int row)
    {
        return GameProbe::CallBuiltin("ds_grid_get", {world.Global(grid), Num(column), Num(row)});
    }

    // Runs the named script on the player (the runtime error it raises, "" for none).
    std::string Run(const char* script, std::vector<QXRValue> args = {})
    {
        return Raised([&] { world.CallScript(script, std::move(args), player); });
    }

    std::string SaveFile(const std::string& name) { return FileBytes(world.runner.save / name); }
    bool SaveExists(const std::string& name) { return std::filesystem::exists(world.runner.save / name); }
    // The main file's JSON text (the file without its NUL).
    std::string Document()
    {
        const std::string bytes = SaveFile("savedGameOne.sav");
        EXPECT_TRUE(!bytes.empty() && bytes.back() == '\0');
        return bytes.empty() ? bytes : bytes.substr(0, bytes.size() - 1);
    }

    static constexpr double kPlayerX = 1200, kPlayerY = 1200;
    GameWorld world;
    std::vector<std::unique_ptr<GameWorld::StandIn>> standIns;
    CInstance* player = nullptr;
    CInstance* clock = nullptr;
};
