// The controller's start and end of a game: the globals its create event sets, the letter wrapped,
// the house point and camera from the reseeded generator, the world room entered with its
// collision layer hidden, and the save at game end.
#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
constexpr size_t kLetterBytes = 206;
}

TEST(GameStart, TheCreateEventSetsEveryGlobalAndGoesToTheWorldRoom)
{
    GameWorld world;
    std::vector<std::string> wrapArgs;
    GameWorld::StandIn wrap(
        world.Row("ksc_Script_sTextWrap"),
        [&](CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
        {
            for (int i = 0; i < argc; ++i)
                wrapArgs.push_back(TextOf(*args[i]));
            result = "wrapped";
            return result;
        });
    // The room while the create event runs: the change to room 4 waits for the end of the step.
    std::string roomDuringCreate;
    const QXMethodRoutine ownCreate = QXKSC_CodeEntry(world.Row("ksc_Object_oGame_Create_0"))->function;
    GameWorld::StandIn spy(
        world.Row("ksc_Object_oGame_Create_0"),
        [&](CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
        {
            ownCreate(self, other, result, argc, args);
            roomDuringCreate = TextOf(GameProbe::Global("room"));
            return result;
        });
    RowRecorder rows({"randomize", "room_goto"});
    StartGame(world);
    EXPECT_EQ(roomDuringCreate, "2");
    ASSERT_EQ(RowRecorder::Of("room_goto").size(), 1u);

    // The letter, the width, the break and the word splitting handed to the wrapping script.
    ASSERT_EQ(wrapArgs.size(), 4u);
    EXPECT_EQ(wrapArgs[0].size(), kLetterBytes + 2 + 4 * 0) << "quoted: " << wrapArgs[0];
    EXPECT_EQ(wrapArgs[0].substr(0, 24), "\"To who it may concern, ");
    EXPECT_EQ(wrapArgs[1], "330");
    EXPECT_EQ(wrapArgs[2], "\" \n\"");
    EXPECT_EQ(wrapArgs[3], "1");
    CInstance* game = Only(world, "oGame");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(TextOf(world.Var(game, "textN")), "\"wrapped\"");
    EXPECT_EQ(TextOf(world.Var(game, "depth")), "-24000");

    const std::vector<std::pair<const char*, const char*>> globals = {
        {"canDig", "0"},
        {"canPlaceCampfire", "0"},
        {"canPlaceFence", "0"},
        {"canPlaceSnare", "0"},
        {"canPlantBushBerry", "0"},
        {"canPlantTree", "0"},
        {"canPickUp", "0"},
        {"noteGenSt", "\"\""},
        {"generationLoad", "0"},
        {"canoeHold", "0"},
        {"canoeDurabHold", "0"},
        {"desertFind", "0"},
        {"winFull", "0"}, // as the window is: windowed here
        {"notesOpen", "0"},
        {"notebooklost", "0"},
        {"noteStore", "\"\""},
        {"tutorialTimer", "0"},
        {"tutorialTabTimer", "0"},
        {"tutorialHit", "1"},
        {"tutorialPickup", "1"},
        {"tutorialNotes", "1"},
        {"tutorialCrafting", "1"},
        {"tutorialHandleCraft", "1"},
        {"tutorialShardCraft", "1"},
        {"tutorialGoodLuck", "1"},
        {"playerDie", "0"},
        {"craftingOpen", "0"},
        {"selectItem", "0"},
        {"playerHold", "0"},
        {"dropLoot", "0"},
        {"backpackOpen", "0"},
        {"backpackEquipped", "0"},
        {"backpackEquippedNum", "0"},
        {"trunkOpen", "0"},
        {"trunkRepaired", "0"},
        {"logRepair", "0"},
        {"twigRepair", "0"},
        {"controlsMenu", "0"},
        // Left by the spawner of room 4 (a new game waits 300 steps for its world).
        {"spawnLoad", "0"},
        {"loadingProcess", "1"},
        {"gamePaused", "0"},
    };
    for (auto [name, value] : globals)
        EXPECT_EQ(TextOf(world.Global(name)), value) << name;
    // The window's rectangle, kept for leaving full screen.
    for (auto [name, row] : {std::pair{"winx", "window_get_x"},
                             {"winy", "window_get_y"},
                             {"winw", "window_get_width"},
                             {"winh", "window_get_height"}})
        EXPECT_EQ(TextOf(world.Global(name)), TextOf(GameProbe::CallBuiltin(row))) << name;
    EXPECT_EQ(TextOf(world.Global("winw")), "1280");
    const QXRValue hold = world.Global("playerHold");
    EXPECT_EQ(KIND_RValue(&hold), uint32_t(VALUE_INT64));

    // The house point: the two draws right after the create event's reseed, each in range; the
    // camera follower starts there.
    ASSERT_EQ(RowRecorder::Of("randomize").size(), 1u);
    const double seed = std::stod(RowRecorder::Of("randomize")[0].result);
    GameProbe::CallBuiltin("random_set_seed", {Num(seed)});
    const QXRValue hx = GameProbe::CallBuiltin("random_range", {Num(3136), Num(12880)});
    const QXRValue hy = GameProbe::CallBuiltin("random_range", {Num(3136), Num(12880)});
    EXPECT_EQ(TextOf(world.Global("buildPlayerHouseX")), TextOf(hx));
    EXPECT_EQ(TextOf(world.Global("buildPlayerHouseY")), TextOf(hy));
    for (double coordinate : {hx.val, hy.val})
    {
        EXPECT_GE(coordinate, 3136);
        EXPECT_LT(coordinate, 12880);
    }
    EXPECT_NE(hx.val, hy.val);
    CInstance* camera = Only(world, "oCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(TextOf(world.Global("iCamera")), TextOf(Num(camera->m_ID)));
    EXPECT_EQ(world.Var(camera, "xstart").val, double(float(hx.val)));
    EXPECT_EQ(world.Var(camera, "ystart").val, double(float(hy.val)));
}

TEST(GameStart, EachGameDrawsItsHouseFromANewSeed)
{
    GameWorld world;
    RowRecorder rows({"randomize"});
    StartGame(world);
    const std::string first = TextOf(world.Global("buildPlayerHouseX"));
    // A second game in the same run: a new controller reseeds before its draws.
    world.runner.clock.now += 7000000;
    CInstance* game = Only(world, "oGame");
    ASSERT_NE(game, nullptr);
    world.CallEvent(game, EVENT_CREATE, 0);
    EXPECT_EQ(RowRecorder::Of("randomize").size(), 2u);
    EXPECT_NE(TextOf(world.Global("buildPlayerHouseX")), first);
}

TEST(GameStart, TheCollisionLayerIsHiddenInEachRoomThatHasOne)
{
    GameWorld world;
    StartGame(world);
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("layer_get_visible", {Str("Coll")})), "0");
    // Room 2 has no such layer: nothing changes, nothing is raised.
    ASSERT_TRUE(world.GotoRoom(rmStart));
    EXPECT_EQ(world.Frames(2), 2);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "2");
}

TEST(GameStart, TheGameEndSavesOnlyAReadyWorldOutsideTheTutorial)
{
    struct Case
    {
        double tutorial, loading;
        int saves;
    };
    const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    GameWorld world;
    StartGame(world);
    CInstance* game = Only(world, "oGame");
    ASSERT_NE(game, nullptr);
    int saves = 0;
    GameWorld::StandIn saving(world.Row("ksc_Script_SavingScript"),
                              [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                              {
                                  ++saves;
                                  return result;
                              });
    for (const Case& c : cases)
    {
        saves = 0;
        world.SetGlobal("tutorialTF", Num(c.tutorial));
        world.SetGlobal("loadingProcess", Num(c.loading));
        world.CallEvent(game, EVENT_OTHER, EVENT_OTHER_GAME_END);
        EXPECT_EQ(saves, c.saves) << "tutorialTF " << c.tutorial << ", loadingProcess " << c.loading;
    }
}
