// The menu button template as its members show it: the hover edges of a fixed and a view-anchored
// member, one action per press, the global left press before the step, a member made by a click
// ignoring that click, and both layouts after the view moves.
#include "tests/Game/Menus/MenusWorld.h"

using Template = MenusWorld;

TEST_F(Template, EachEdgeOfTheBoxIsInsideAndOneUnitPastItIsNot)
{
    CInstance* fixed = Only(world, "oGameSaves");
    const int32_t backMain = GameProbe::Create(100, 300, "Instances", oBackMain);
    CInstance* anchored = world.Instances("oBackMain").at(0);
    ASSERT_EQ(world.Var(anchored, "id").val, backMain);
    world.Frames(1); // the anchored member's first step: its scaled box
    const struct
    {
        const char* where;
        bool fromEnd;
        double dx, dy;
        double frame;
    } cases[] = {
        {"on the left edge", false, 0, 3, 1},       {"one left of it", false, -1, 3, 0},
        {"on the top edge", false, 3, 0, 1},        {"one above it", false, 3, -1, 0},
        {"on the right edge", true, 0, -3, 1},      {"one right of it", true, 1, -3, 0},
        {"on the bottom edge", true, -3, 0, 1},     {"one below it", true, -3, 1, 0},
        {"on the top left corner", false, 0, 0, 1}, {"within x, above", false, 3, -5, 0},
    };
    for (CInstance* member : {fixed, anchored})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(member == fixed ? "fixed: " : "anchored: ") + c.where);
            if (c.fromEnd)
                PutPointerPastEnd(member, c.dx, c.dy);
            else
                PutPointerAt(member, c.dx, c.dy);
            world.CallEvent(member, EVENT_STEP, 0);
            EXPECT_EQ(Frame(member), c.frame);
        }
    // The anchored member's box is the one scaled to 0.9 in its step.
    EXPECT_FLOAT_EQ(world.Var(anchored, "image_yscale").val, 0.9);
    EXPECT_EQ(world.Var(fixed, "image_yscale").val, 1);
}

TEST_F(Template, AHeldButtonActsOnceAndANewMemberInTheSamePlaceIgnoresThePress)
{
    CInstance* saves = Only(world, "oGameSaves");
    const double x = world.Var(saves, "x").val, y = world.Var(saves, "y").val;
    PointAtMember(saves);
    Click(false); // down, held for the frames below
    ASSERT_EQ(Count("oGameSaves"), 0u);
    CInstance* middle = Only(world, "oNewGameTwo");
    EXPECT_EQ(world.Var(middle, "x").val, x);
    EXPECT_EQ(world.Var(middle, "y").val, y);
    world.Frames(3);
    // The slot button under the pointer lights up but never saw the press.
    EXPECT_EQ(Frame(middle), 1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
    EXPECT_EQ(TextOf(world.Global("game")), "undefined");
    QueuedInput::Release(1, pointerX, pointerY);
    world.Frames(1);
    EXPECT_EQ(TextOf(GameProbe::Global("room")), "1");
}

TEST_F(Template, TheGlobalPressActsBeforeTheStepsOfItsStep)
{
    // On the settings page the sound toggle takes the press in the input phase: its step in the
    // same frame already shows the new state.
    PointAtMember("oOptions");
    Click();
    CInstance* sound = Only(world, "oMuteMain");
    PointAtMember(sound);
    EXPECT_EQ(Frame(sound), 1);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    EXPECT_EQ(world.Global("mute").val, 1);
    EXPECT_EQ(Frame(sound), 3) << "muted and hovered in the step of the press";
    world.Frames(3); // held: nothing more
    EXPECT_EQ(world.Global("mute").val, 1);
    EXPECT_EQ(ReadSave("mute.sav"), std::string("1\0", 2));
    QueuedInput::Release(1, pointerX, pointerY);
    world.Frames(1);
}

TEST_F(Template, AFixedMemberKeepsItsRoomPlaceAndAnAnchoredOneItsScreenPlace)
{
    GameProbe::Create(100, 300, "Instances", oBackMain);
    CInstance* anchored = world.Instances("oBackMain").at(0);
    CInstance* fixed = Only(world, "oGameSaves");
    const double fixedX = world.Var(fixed, "x").val, fixedY = world.Var(fixed, "y").val;
    const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
    for (auto [left, top] : {std::pair{37.0, 11.0}, {-20.0, 45.0}})
    {
        GameProbe::CallBuiltin("camera_set_view_pos", {camera, Num(left), Num(top)});
        world.Frames(1);
        EXPECT_EQ(world.Var(anchored, "x").val - View("x"), 100) << left;
        EXPECT_EQ(world.Var(anchored, "y").val - View("y"), 300) << left;
        EXPECT_EQ(world.Var(anchored, "cameraMovex").val, left);
        EXPECT_EQ(world.Var(fixed, "x").val, fixedX);
        EXPECT_EQ(world.Var(fixed, "y").val, fixedY);
    }
}

// Before its first step a global-press member still has its full-height box: a press on its
// unscaled bottom edge acts, and the step of the same frame, on the box scaled to 0.9, no longer
// finds the pointer over it.
TEST_F(Template, AGlobalPressMembersFirstTestUsesTheUnscaledBox)
{
    GameProbe::Create(100, 300, "Instances", oMuteMain);
    CInstance* sound = Only(world, "oMuteMain");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(world.Var(sound, "image_yscale").val, 1);
    PutPointerPastEnd(sound, -2, 0);
    QueuedInput::Press(1, pointerX, pointerY);
    world.Frames(1);
    QueuedInput::Release(1, pointerX, pointerY);
    EXPECT_EQ(world.Global("mute").val, 1);
    EXPECT_EQ(Frame(sound), 2) << "muted, and the scaled box is above the pointer";
}
