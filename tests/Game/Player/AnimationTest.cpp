// The free state's animation: the facing strip from the direction (halves to even, 315 one strip
// past the end), the advance by the sprite's own speed with the overshoot carried, a new sprite
// starting its strip, and a pause that freezes everything.
#include "tests/Game/Player/PlayerWorld.h"

namespace
{
class Animation : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        Place(100, 100);
        SetG("playerHold", 0);
    }
};
} // namespace

TEST_F(Animation, TheDirectionPicksTheStripRoundingHalvesToEven)
{
    // The walk: 16 frames, strips of 4, 8 frames a second.
    const struct
    {
        double direction, frame;
    } cases[] = {{0, 0}, {45, 0}, {90, 4}, {135, 8}, {180, 8}, {225, 8}, {270, 12}, {315, 16}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.direction);
        Set("sprite_index", 7);
        Set("direction", c.direction);
        Set("localFrame", 1);
        Call("PlayerAnimateSprite");
        EXPECT_DOUBLE_EQ(Real("image_index"), 1 + c.frame);
        EXPECT_NEAR(Real("localFrame"), 1 + 8.0 / 60, 1e-12);
        EXPECT_EQ(Text("animationEnd"), "0");
    }
}

TEST_F(Animation, TheStripWrapsCarryingTheOvershoot)
{
    // 18 frames a second: 0.3 a step.
    GameProbe::CallBuiltin("sprite_set_speed", {Num(7), Num(18), Num(0)});
    Set("sprite_index", 7);
    Set("direction", 90);
    Set("localFrame", 3.9);
    Call("PlayerAnimateSprite");
    EXPECT_FLOAT_EQ(Real("image_index"), 7.9f);
    EXPECT_EQ(Text("animationEnd"), "1");
    EXPECT_NEAR(Real("localFrame"), 0.2, 1e-9);
    Call("PlayerAnimateSprite");
    EXPECT_EQ(Text("animationEnd"), "0");
    EXPECT_NEAR(Real("localFrame"), 0.5, 1e-9);
    GameProbe::CallBuiltin("sprite_set_speed", {Num(7), Num(8), Num(0)});
}

TEST_F(Animation, ANewSpriteStartsItsStripTheSameOneGoesOn)
{
    Run(3, {kKeyD});
    EXPECT_EQ(Text("sprite_index"), "7");
    EXPECT_NEAR(Real("localFrame"), 3 * 8.0 / 60, 1e-9);
    // Sprinting: sprite 10 from frame 0 (12 frames a second).
    Run(1, {kKeyD, kShift});
    EXPECT_EQ(Text("sprite_index"), "10");
    EXPECT_NEAR(Real("localFrame"), 12.0 / 60, 1e-9);
    EXPECT_DOUBLE_EQ(Real("image_index"), 0);
    Run(1, {kKeyD, kShift});
    EXPECT_NEAR(Real("localFrame"), 24.0 / 60, 1e-9);
    // Standing: the idle sprite (no speed), facing the way it last moved.
    Run(1);
    EXPECT_EQ(Text("sprite_index"), "1");
    EXPECT_EQ(Text("direction"), "0");
    EXPECT_EQ(Text("inputMagnitude"), "0");
}

TEST_F(Animation, APauseOrTheNotebookFreezesTheFreeState)
{
    for (const char* flag : {"gamePaused", "notesOpen"})
    {
        SCOPED_TRACE(flag);
        Set("sprite_index", 7);
        Set("localFrame", 2);
        Set("inputMagnitude", 1);
        Set("inputDirection", 0);
        Set("speedWalk", 1);
        Set("keyRight", 1);
        Set("keyAttack", 1);
        Set("state", kScript_PlayerStateFree);
        SetG(flag, 1);
        Call("PlayerStateFree");
        EXPECT_DOUBLE_EQ(Real("x"), 100);
        EXPECT_DOUBLE_EQ(Real("localFrame"), 2);
        EXPECT_EQ(StateName("state"), "PlayerStateFree");
        SetG(flag, 0);
    }
    // Unpaused the same call moves, animates and starts the attack.
    Call("PlayerStateFree");
    EXPECT_DOUBLE_EQ(Real("x"), 101);
    EXPECT_EQ(StateName("state"), "PlayerStateAttack");
}
