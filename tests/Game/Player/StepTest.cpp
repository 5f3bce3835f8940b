// The player's step, frame by frame with keys held: sprint and stamina (the lock, rest, Shift
// alone), sprinting's hunger and thirst, the canoe's speeds and key lock, K where it is not read,
// health regeneration and its cap, and the sections that run in every step (view edges, depth,
// the held item's memory) against those that wait while the game loads, pauses or shows the
// notebook.
#include <cmath>

#include "tests/Game/Player/PlayerWorld.h"

namespace
{
class PlayerStep : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        Place(100, 100);
        SetG("playerHold", 0);
        // No regeneration unless a test asks for it.
        SetG("hungerValue", 150);
        SetG("thirstValue", 150);
    }
};
} // namespace

TEST_F(PlayerStep, SprintingSpendsStaminaUntilItRunsOutThenLocksUntilAbove10)
{
    SetG("staminaValue", 0.1);
    Run(1, {kShift, kKeyD});
    EXPECT_NEAR(G("staminaValue").val, -0.1, 1e-9) << "no lower bound";
    EXPECT_EQ(Text("sprintTF"), "1");
    EXPECT_EQ(Text("speedWalk"), "1.8");
    EXPECT_FLOAT_EQ(Real("x"), 101.8f);

    // Locked: walking speed, stamina back at 0.2 a step, Shift ignored until a step finds it above
    // 10 (that step still walks), sprinting again from the step after.
    int locked = 0;
    for (; locked < 60; ++locked)
    {
        Run(1, {kShift, kKeyD});
        if (Text("sprintTF") == "1") break;
        EXPECT_EQ(Text("sprintStop"), G("staminaValue").val > 10.2 ? "0" : "1") << locked;
        EXPECT_EQ(Text("speedWalk"), "1");
    }
    EXPECT_EQ(locked, 52) << "steps from the first locked one to the first sprinting one";
    EXPECT_EQ(Text("speedWalk"), "1.8");
}

TEST_F(PlayerStep, RestAndShiftAlone)
{
    const struct
    {
        double before;
        std::initializer_list<int32_t> keys;
        double after;
    } cases[] = {
        {99.9, {}, 100.1}, {100, {}, 100.2}, {100.2, {}, 100.2}, {50, {kKeyD}, 50.2}, {50, {kShift}, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        SetG("staminaValue", c.before);
        Set("sprintTF", 1);
        Set("speedWalk", 1.8);
        Run(1, c.keys);
        EXPECT_NEAR(G("staminaValue").val, c.after, 1e-9);
        Release();
    }
    // Shift alone kept the sprint's speed and flag from before.
    EXPECT_EQ(Text("sprintTF"), "1");
    EXPECT_EQ(Text("speedWalk"), "1.8");
    Run(1);
    EXPECT_EQ(Text("sprintTF"), "0");
    EXPECT_EQ(Text("speedWalk"), "1");
}

TEST_F(PlayerStep, SprintingCostsHungerAndThirstToZeroAndClosesThePanels)
{
    SetG("hungerValue", 0.002);
    SetG("thirstValue", 1);
    SetG("craftingOpen", 1);
    SetG("backpackOpen", 1);
    Run(1, {kShift, kKeyW});
    EXPECT_EQ(GText("hungerValue"), "0");
    EXPECT_NEAR(G("thirstValue").val, 0.9965, 1e-12);
    EXPECT_EQ(GText("craftingOpen"), "0");
    EXPECT_EQ(GText("backpackOpen"), "0");
    EXPECT_FLOAT_EQ(Real("y"), 98.2f);
}

TEST_F(PlayerStep, TheCanoesSpeedsOnWaterAndOnLand)
{
    // Water under (100, 100): cell (6, 6).
    Tiles("tilesWater", 20, 20, {{6, 6}});
    SetG("canoeHold", 1);
    const struct
    {
        const char* name;
        double held, x;
        const char *speed, *idle, *keyRight;
    } cases[] = {
        {"Paddle", 39, 100, "2.5", "150", "1"},
        {"PaddleRefined", 40, 100, "3.2", "150", "1"},
        {"no paddle: stuck, keys read 0", 7, 100, "0", "161", "0"},
        {"on land", 39, 200, "1", "79", "1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetG("playerHold", c.held);
        Place(c.x, 100);
        Run(1, {kKeyD, kShift});
        EXPECT_EQ(Text("speedWalk"), c.speed);
        EXPECT_EQ(Text("spriteIdle"), c.idle);
        EXPECT_EQ(Text("keyRight"), c.keyRight);
        EXPECT_EQ(Text("keySprint"), "0") << "no sprint in the canoe";
        Release();
    }
}

TEST_F(PlayerStep, KIsNotReadWithTheShovelAFenceAHandleOrInTheCanoe)
{
    const struct
    {
        double held, canoe, keyAttackBefore;
        const char *keyAttack, *state;
    } cases[] = {
        {36, 0, 0, "0", "PlayerStateFree"},   {23, 0, 0, "0", "PlayerStateFree"},
        {6, 0, 0, "0", "PlayerStateFree"},    {0, 1, 0, "0", "PlayerStateFree"},
        {36, 0, 1, "1", "PlayerStateAttack"}, {0, 0, 0, "1", "PlayerStateAttack"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.held);
        SetG("playerHold", c.held);
        SetG("canoeHold", c.canoe);
        Set("keyAttack", c.keyAttackBefore);
        Set("state", kScript_PlayerStateFree);
        Run(1, {kKeyK});
        EXPECT_EQ(Text("keyAttack"), c.keyAttack);
        EXPECT_EQ(StateName("state"), c.state);
        Release();
    }
}

TEST_F(PlayerStep, HealthRegeneratesWhileWellFedUpTo150AlsoWhileLoading)
{
    SetG("hungerValue", 161);
    SetG("thirstValue", 161);
    const struct
    {
        const char* name;
        double loading, paused, notes, hunger, health, after;
    } cases[] = {
        {"playing", 0, 0, 0, 161, 100, 100.003}, {"loading", 1, 0, 0, 161, 100, 100.003},
        {"paused", 0, 1, 0, 161, 100, 100},      {"notebook", 0, 0, 1, 161, 100, 100},
        {"hunger 160", 0, 0, 0, 160, 100, 100},  {"up to 150", 0, 0, 0, 161, 149.999, 150},
        {"at 150", 0, 0, 0, 161, 150, 150},      {"above 150 from elsewhere stays", 0, 0, 0, 161, 170, 170},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetG("loadingProcess", c.loading);
        SetG("gamePaused", c.paused);
        SetG("notesOpen", c.notes);
        SetG("hungerValue", c.hunger);
        SetG("healthValue", c.health);
        Step();
        EXPECT_NEAR(G("healthValue").val, c.after, 1e-9);
    }
}

TEST_F(PlayerStep, EverySectionOfTheActiveBlockWaitsWhileLoadingPausedOrInTheNotebook)
{
    const struct
    {
        const char* name;
        double loading, paused, notes;
        bool moves;
    } cases[] = {
        {"playing", 0, 0, 0, true},
        {"loading", 1, 0, 0, false},
        {"paused", 0, 1, 0, false},
        {"notebook", 0, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetG("loadingProcess", c.loading);
        SetG("gamePaused", c.paused);
        SetG("notesOpen", c.notes);
        SetG("tutorialTimer", 5);
        SetG("playerHold", 9);
        Set("lastPit", 0);
        Set("keyRight", 0);
        Place(100, 100);
        Run(1, {kKeyD});
        EXPECT_DOUBLE_EQ(Real("x"), c.moves ? 101 : 100);
        EXPECT_EQ(Text("keyRight"), c.moves ? "1" : "0");
        EXPECT_EQ(GText("tutorialTimer"), c.moves ? "601" : "5");
        // Whatever the flags: the depth, the held item remembered, the view's corner.
        EXPECT_DOUBLE_EQ(Real("depth"), -100);
        EXPECT_EQ(Text("lastPit"), "9");
        // The view's corner as the step found it (the camera moves after the player).
        Step();
        const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
        EXPECT_EQ(GText("cx"), TextOf(GameProbe::CallBuiltin("camera_get_view_x", {camera})));
        EXPECT_EQ(GText("cy"), TextOf(GameProbe::CallBuiltin("camera_get_view_y", {camera})));
        Release();
    }
}

TEST_F(PlayerStep, TheKeysGiveTheDirection)
{
    const struct
    {
        std::initializer_list<int32_t> keys;
        const char *direction, *magnitude;
    } cases[] = {
        {{kKeyD}, "0", "1"},
        {{kUp}, "90", "1"},
        {{kKeyA, kLeft}, "180", "1"},
        {{kKeyS}, "270", "1"},
        {{kKeyD, kKeyW}, "45", "1"},
        {{kKeyA, kKeyD}, "0", "0"},
        {{kKeyA, kKeyD, kUp}, "90", "1"},
        {{kDown, kRight}, "315", "1"},
    };
    for (const auto& c : cases)
    {
        Run(1, c.keys);
        EXPECT_EQ(Text("inputDirection"), c.direction);
        EXPECT_EQ(Text("inputMagnitude"), c.magnitude);
        Release();
    }
}
