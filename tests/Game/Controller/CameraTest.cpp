// The camera follower: easing by a fifteenth, the view kept inside the room, a shake that dies
// away over its length, and two random draws in every step.
#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
// Runs the camera's step event by hand on a started game and compares the camera's position, the
// view of the room and the shake variables with worked values. Each test first places player and
// camera, because the step moves the camera towards the player and then sets the view from its
// centre. Calling the event directly keeps a step apart from a whole frame, which matters where
// random draws are counted.
class Camera : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        camera = Only(world, "oCamera");
        player = Only(world, "oPlayer");
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(player, nullptr);
    }
    void Place(CInstance* instance, double x, double y)
    {
        world.SetVar(instance, "x", Num(x));
        world.SetVar(instance, "y", Num(y));
    }
    void Step() { world.CallEvent(camera, EVENT_STEP, EVENT_STEP_NORMAL); }

    GameWorld world;
    CInstance* camera = nullptr;
    CInstance* player = nullptr;
};
} // namespace

TEST_F(Camera, TheCentreEasesAFifteenthOfTheRestEachStep)
{
    EXPECT_EQ(TextOf(world.Var(camera, "viewWidthHalf")), "320") << "measured in room 2";
    EXPECT_EQ(TextOf(world.Var(camera, "viewHeightHalf")), "180");
    Place(player, 8000, 8000);
    Place(camera, 7700, 8000);
    Step();
    // The rest is 300 pixels, and 300 / 15 = 20; the next step takes a fifteenth of the remaining
    // 280.
    EXPECT_FLOAT_EQ(camera->m_x, 7720);
    Step();
    EXPECT_NEAR(camera->m_x, 7720 + 280.0 / 15, 0.001) << "18.67 pixels";
    EXPECT_EQ(View("x"), double(camera->m_x - 320));
    EXPECT_EQ(View("y"), double(camera->m_y - 180));
}

TEST_F(Camera, TheViewNeverShowsOutsideTheRoom)
{
    // A -1 marks the axis a case doesn't check. At x = 100 the left edge would be 100 - 320 = -220
    // and is held at 0; at 15990 it would be 15670 and is held at 15360.
    for (auto [px, py, left, top] : {std::tuple{100.0, 8000.0, 0.0, -1.0},
                                     {15990.0, 8000.0, 16000.0 - 640, -1.0},
                                     {8000.0, 5.0, -1.0, 0.0},
                                     {8000.0, 15999.0, -1.0, 16000.0 - 360}})
    {
        Place(player, px, py);
        Place(camera, px, py);
        Step();
        if (left >= 0)
        {
            EXPECT_EQ(View("x"), left) << px;
        }
        if (top >= 0)
        {
            EXPECT_EQ(View("y"), top) << py;
        }
    }
}

TEST_F(Camera, AShakeDiesAwayOverItsLength)
{
    Place(player, 8000, 8000);
    Place(camera, 8000, 8000);
    // As ScreenShake(10, 20) leaves a quiet camera.
    world.SetVar(camera, "shakeMagnitude", Num(10));
    // Each step takes magnitude / length = 10 / 20 = 0.5 off the remainder, so it reaches 0 after
    // 20 steps.
    world.SetVar(camera, "shakeRemain", Num(10));
    world.SetVar(camera, "shakeLength", Num(20));
    std::vector<double> amplitudes;
    for (int step = 0; step < 21; ++step)
    {
        // Read before the step, so entry 20 is the value after 20 steps; the 21st step then shows
        // that the remainder stays at 0.
        amplitudes.push_back(world.Var(camera, "shakeRemain").val);
        Step();
    }
    for (int step = 0; step <= 20; ++step)
        EXPECT_NEAR(amplitudes[size_t(step)], 10 - 0.5 * step, 1e-9) << step;
    EXPECT_EQ(TextOf(world.Var(camera, "shakeRemain")), "0");
}

TEST_F(Camera, AQuietStepStillDrawsTwoRandomValues)
{
    Place(player, 8000, 8000);
    Place(camera, 8000, 8000);
    EXPECT_EQ(TextOf(world.Var(camera, "shakeLength")), "0");
    GameProbe::CallBuiltin("random_set_seed", {Num(77)});
    Step();
    const std::string next = TextOf(GameProbe::CallBuiltin("random", {Num(1)}));
    EXPECT_FLOAT_EQ(camera->m_x, 8000) << "the empty ranges give 0";
    EXPECT_EQ(TextOf(world.Var(camera, "shakeRemain")), "0") << "1 / 0 x 0 is not a number; max keeps 0";
    // The same seed gives the same sequence: with two draws thrown away, the third equals the one
    // read after the step only if the step used up exactly two.
    GameProbe::CallBuiltin("random_set_seed", {Num(77)});
    GameProbe::CallBuiltin("random", {Num(1)});
    GameProbe::CallBuiltin("random", {Num(1)});
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("random", {Num(1)})), next);
}
