// The game in process: its rooms and instances read by name, rows stood in for one test and put
// back, scripts and events run through the gates (a script by either of its names, its errors
// naming the call), randomize seeded from the test clock.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Event/Event_Types.h"
#include "support/GameProbe.h"
#include "support/GameWorld.h"

namespace
{
// Runs the game inside the test process through GameWorld and checks its rooms, instances,
// globals, code table rows, script calls and clock. Each test builds its own GameWorld and asserts
// Started() before using it; the tests that need the spawner go to room 2 first. StandIn objects
// replace rows of the code table for as long as they are in scope. The helper here makes a text
// value by assignment, for globals that hold text.
QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}
} // namespace

TEST(GameWorld, ReadsAndSetsTheRunningGameByName)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    ASSERT_TRUE(world.GotoRoom(2));
    ASSERT_EQ(world.Instances("oGameSpawn").size(), 1u);
    EXPECT_EQ(world.Instances("oMouse").size(), 1u) << "the title room's mouse comes along";
    // An unknown object name gives an empty list, not a test failure.
    EXPECT_EQ(world.Instances("oNoSuchObject").size(), 0u);

    world.SetGlobal("game", Text("GameOne"));
    // The spawner takes the game to the world room, where the panels' grids and the player's stats
    // are read: preset as their own create events will make them.
    for (auto [grid, width] :
         {std::pair{"inventory", 7.0}, {"backpackInventory", 13.0}, {"trunkInventory", 16.0}})
        world.SetGlobal(grid, GameProbe::CallBuiltin("ds_grid_create", {QXRValue(width), QXRValue(2.0)}));
    for (const char* stat : {"hungerValue", "thirstValue"})
        world.SetGlobal(stat, QXRValue(200.0));
    world.SetGlobal("mute", QXRValue(0.0));
    // GameProbe::Text writes a text value with its quotes, so the text "undefined" and an unset
    // global would read differently.
    EXPECT_EQ(GameProbe::Text(world.Global("game")), "\"GameOne\"");
    EXPECT_EQ(GameProbe::Text(world.Global("neverSet")), "undefined");
    CInstance* spawn = world.Instances("oGameSpawn")[0];
    // The spawner's pointer is used only before Frames(3), because those frames take the game out
    // of room 2.
    world.SetVar(spawn, "x", QXRValue(24.5));
    EXPECT_EQ(GameProbe::Text(world.Var(spawn, "x")), "24.5");
    EXPECT_EQ(world.Frames(3), 3);
    EXPECT_FALSE(world.GotoRoom(99));
}

TEST(GameWorld, AStandInTakesARowsCallsAndPutsTheRowBack)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    ASSERT_TRUE(world.GotoRoom(2));
    CInstance* spawn = world.Instances("oGameSpawn").at(0);
    const int32_t step = world.Row("ksc_Object_oGameSpawn_Step_0");
    const int32_t script = world.Row("ksc_Script_CraftPlank");
    ASSERT_GE(step, 0);
    ASSERT_EQ(script, 1) << "a fixed row";
    const QXMethodRoutine ownStep = QXKSC_CodeEntry(step)->function;
    {
        int calls = 0;
        // Both variables are declared before the spy, which captures them by reference, so they
        // outlive it.
        CInstance* seen = nullptr;
        GameWorld::StandIn spy(
            step,
            [&](CInstance* self, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
            {
                ++calls;
                seen = self;
                return result;
            });
        EXPECT_EQ(spy.original, ownStep);
        world.CallEvent(spawn, EVENT_STEP, 0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, spawn);
        // One direct call plus one for each of two frames makes 3. The spy never calls its
        // original, so the spawner's own step does not run meanwhile.
        world.Frames(2);
        EXPECT_EQ(calls, 3) << "the frame loop's step events reach the row through the table";

        // A pending script given a body: called by name through the script gate.
        GameWorld::StandIn body(
            script,
            [](CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
            {
                // With 21 passed the result is 42; the -1 would show that the argument got lost on
                // the way.
                result = argc > 0 ? args[0]->val * 2 : -1.0;
                return result;
            });
        EXPECT_EQ(GameProbe::Text(world.CallScript("CraftPlank", {QXRValue(21.0)})), "42");
    }
    EXPECT_EQ(QXKSC_CodeEntry(step)->function, ownStep);
}

TEST(GameWorld, CallScriptTakesEitherNameAndItsErrorsNameTheCall)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    ASSERT_TRUE(world.GotoRoom(2)) << "the spawner's create event runs, and is the last event run";
    for (const char* name : {"mergeNum", "ksc_Script_mergeNum"})
        EXPECT_EQ(GameProbe::Text(world.CallScript(name, {QXRValue(10.0), QXRValue(20.0), QXRValue(0.25)})),
                  "12.5")
            << name;

    for (const std::string name : {"NoSuchScript", "ksc_Script_NoSuchScript"})
    {
        QXRValue result;
        // The macro needs exactly one non-fatal failure containing the name as it was passed. The
        // call must then return undefined instead of throwing.
        EXPECT_NONFATAL_FAILURE(result = world.CallScript(name), "CallScript(\"" + name + "\")");
        EXPECT_EQ(GameProbe::Text(result), "undefined");
    }

    GameWorld::StandIn raising(world.Row("ksc_Script_CraftPlank"),
                               [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                               {
                                   QXError("the body failed");
                                   return result;
                               });
    try
    {
        world.CallScript("CraftPlank");
        ADD_FAILURE() << "no error raised";
    }
    catch (const QXKSCException& error)
    {
        // The message must name this call, not the create event that ran before it.
        EXPECT_EQ(ErrorText(error, "longMessage"),
                  "ERROR in CallScript(\"CraftPlank\"):\n\n\nthe body failed");
    }
}

TEST(GameWorld, RandomizeSeedsFromTheTestClock)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    world.runner.clock.now = 5000000;
    const std::string first = GameProbe::Text(GameProbe::CallBuiltin("randomize"));
    world.runner.clock.now = 7000000;
    EXPECT_NE(GameProbe::Text(GameProbe::CallBuiltin("randomize")), first);
    // Frames and earlier randomize calls come between, yet the first time must give the first seed
    // again: only the clock may decide it.
    world.Frames(10);
    world.runner.clock.now = 5000000;
    EXPECT_EQ(GameProbe::Text(GameProbe::CallBuiltin("randomize")), first);
}
