// The pause menu and its control hints as one walk through the controller's step: the objects of
// each state in their places, Escape, the four buttons' clicks and the hints staying on screen in
// play; the buttons' frames while the player is dead and the hints' inertness; Save and Quit.
#include "tests/Game/Menus/MenusWorld.h"

namespace
{
constexpr int32_t kEscape = 27;

const std::vector<std::pair<const char*, double>> kPauseButtons = {
    {"oResume", 10}, {"oControls", 35}, {"oMute", 60}, {"oFullscreen", 85}, {"oSaveAndQuit", 110}};
const std::vector<std::pair<const char*, double>> kHints = {
    {"oMoveControl", 10},   {"oDropControl", 35},    {"oInteractControl", 60},
    {"oAttackControl", 85}, {"oSprintControl", 110}, {"oNotesControl", 135},
    {"oBack", 160}};
} // namespace

using Pause = PlayWorld;

TEST_F(Pause, EscapeAndTheButtonsWalkThroughTheMenusStates)
{
    enum Shown
    {
        Nothing,
        Buttons,
        Hints
    };
    const struct
    {
        const char* action; // "escape" or the object clicked
        double paused, controls;
        Shown shown;
    } walk[] = {
        {"escape", 1, 0, Buttons},  {"oControls", 1, 1, Hints}, {"oBack", 1, 0, Buttons},
        {"oResume", 0, 0, Nothing}, {"escape", 1, 0, Buttons},  {"escape", 0, 0, Nothing},
        {"escape", 1, 0, Buttons},  {"oControls", 1, 1, Hints}, {"escape", 0, 1, Hints},
        {"escape", 1, 1, Hints},    {"escape", 0, 1, Hints},    {"oBack", 0, 0, Nothing},
    };
    for (const auto& step : walk)
    {
        SCOPED_TRACE(step.action);
        if (std::string(step.action) == "escape")
            ControllerStep({kEscape});
        else
        {
            ClickStep(step.action);
            ControllerStep();
        }
        EXPECT_EQ(world.Global("gamePaused").val, step.paused);
        EXPECT_EQ(world.Global("controlsMenu").val, step.controls);
        for (const auto& [object, row] : kPauseButtons)
            EXPECT_EQ(Count(object), step.shown == Buttons ? 1u : 0u) << object;
        for (const auto& [object, row] : kHints)
            EXPECT_EQ(Count(object), step.shown == Hints ? 1u : 0u) << object;
        // Every object stands 500 right of the view's left edge, its row below the top, on screen
        // after its own step, also when the view has moved since it was made.
        const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
        GameProbe::CallBuiltin("camera_set_view_pos", {camera, Num(View("x") + 7), Num(View("y") - 3)});
        for (const auto& [object, row] : step.shown == Buttons ? kPauseButtons : kHints)
        {
            if (step.shown == Nothing) break;
            CInstance* member = Only(world, object);
            ASSERT_NE(member, nullptr);
            world.CallEvent(member, EVENT_STEP, 0);
            EXPECT_EQ(world.Var(member, "x").val - View("x"), 500) << object;
            EXPECT_EQ(world.Var(member, "y").val - View("y"), row) << object;
            EXPECT_EQ(world.Var(member, "depth").val, -20001) << object;
        }
    }
}

TEST_F(Pause, WhileThePlayerIsDeadTheButtonsShowFrameTwoAndTheHintsNever)
{
    world.SetGlobal("gamePaused", Num(1));
    world.SetGlobal("controlsMenu", Num(1));
    ControllerStep();
    world.SetGlobal("playerDie", Num(1));
    CInstance* back = Only(world, "oBack");
    CInstance* hint = Only(world, "oNotesControl");
    for (CInstance* member : {back, hint})
    {
        world.CallEvent(member, EVENT_STEP, 0);
        PutPointerAt(member, -1, 0);
        world.CallEvent(member, EVENT_STEP, 0);
    }
    EXPECT_EQ(Frame(back), 2);
    EXPECT_EQ(Frame(hint), 0);
    // A hint lights up under the pointer; its click changes nothing.
    PutPointerAt(hint, 0, 0);
    Run(hint, EVENT_STEP, 0, {}, true);
    EXPECT_EQ(Frame(hint), 1);
    EXPECT_EQ(world.Global("controlsMenu").val, 1);
    EXPECT_EQ(world.Global("gamePaused").val, 1);
    // Escape does nothing while the player is dead; the buttons still work.
    ControllerStep({kEscape});
    EXPECT_EQ(world.Global("gamePaused").val, 1);
    ClickStep("oBack");
    EXPECT_EQ(world.Global("controlsMenu").val, 0);
}

TEST_F(Pause, SaveAndQuitWritesTheSlotOutsideTheTutorialAndRestarts)
{
    int saves = 0;
    GameWorld::StandIn saving(world.Row("ksc_Script_SavingScript"),
                              [&](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                              {
                                  ++saves;
                                  return result;
                              });
    for (double tutorial : {1.0, 0.0})
    {
        SCOPED_TRACE(tutorial);
        saves = 0;
        world.SetGlobal("tutorialTF", Num(tutorial));
        world.SetGlobal("gamePaused", Num(1));
        ControllerStep();
        ClickStep("oSaveAndQuit");
        EXPECT_EQ(saves, tutorial == 1 ? 0 : 1);
        if (tutorial == 0) break;
        // The restart still comes: a game begun again for the next round.
        world.Frames(1);
        ASSERT_EQ(TextOf(GameProbe::Global("room")), "1");
        BeginPlay();
    }
    world.Frames(1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
}
