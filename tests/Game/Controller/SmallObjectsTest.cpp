// The small objects: one controller however long its spawner runs, oSaveLoad clearing the load
// flag, the cursor object at the mouse, the menu tint over the GUI of the moment.
#include "tests/Game/Controller/ControllerWorld.h"

TEST(SmallObjects, TheGameSpawnerMakesOneControllerOnly)
{
    GameWorld world;
    StartGame(world);
    // Back in room 2 with the persistent controller: its spawner runs every step.
    ASSERT_TRUE(world.GotoRoom(rmStart));
    world.Frames(5);
    EXPECT_EQ(world.Instances("oGame").size(), 1u);
    EXPECT_EQ(world.Instances("oGameSpawn").size(), 1u);
}

TEST(SmallObjects, SaveLoadClearsTheLoadFlagAndTheMouseFollowsThePointer)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    // Room 1 holds oSaveLoad and oMouse.
    world.SetGlobal("gameLoad", Num(1));
    GameProbe::Create(0, 0, "Instances", oSaveLoad);
    EXPECT_EQ(TextOf(world.Global("gameLoad")), "0");

    CInstance* mouse = Only(world, "oMouse");
    ASSERT_NE(mouse, nullptr);
    world.SetVar(mouse, "depth", Num(0));
    world.CallEvent(mouse, EVENT_STEP, EVENT_STEP_NORMAL);
    EXPECT_EQ(TextOf(world.Var(mouse, "depth")), "-24999");
    EXPECT_EQ(TextOf(world.Var(mouse, "x")), TextOf(GameProbe::Global("mouse_x")));
    EXPECT_EQ(TextOf(world.Var(mouse, "y")), TextOf(GameProbe::Global("mouse_y")));
}

TEST(SmallObjects, TheMenuTintCoversTheGuiOfTheMomentAndLeavesAlphaOne)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    CInstance* tint = Only(world, "ShaderMenu");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(TextOf(world.Var(tint, "darkness")), "0.4");
    GameProbe::CallBuiltin("display_set_gui_size", {Num(800), Num(450)});
    GameProbe::CallBuiltin("draw_set_alpha", {Num(0.25)});
    RowRecorder rows({"draw_rectangle_color"});
    world.CallEvent(tint, EVENT_DRAW, 64);
    ASSERT_EQ(RowRecorder::Calls().size(), 1u);
    const std::string colour =
        TextOf(GameProbe::CallBuiltin("merge_color", {Num(0), Num(8388608), Num(0.4)}));
    EXPECT_EQ(RowRecorder::Calls()[0].args,
              (std::vector<std::string>{"0", "0", "800", "450", colour, colour, colour, colour, "false"}));
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_alpha")), "1");
}
