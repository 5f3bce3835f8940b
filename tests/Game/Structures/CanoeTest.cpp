// The lying canoe: the frame shows its durability, and a broken canoe draws the repair hint above
// itself only while the player is within 10 pixels.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
class Canoe : public ItemsWorld
{
};

// One canoe goes through the cases in turn, so the frame must be worked out anew from durability
// in each step.
TEST_F(Canoe, CreateLeavesNoDurabilityAndTheFrameFollowsIt)
{
    CInstance* canoe = Make("oCanoe", 200, 330);
    ASSERT_NE(canoe, nullptr);
    EXPECT_EQ(Real(world.Var(canoe, "depth")), -330);
    EXPECT_EQ(Real(world.Var(canoe, "durability")), 0);
    // Durability 3, 2 and 1 give frames 4, 3 and 2, zero or less gives 1, and the other values
    // give 0. The comparison has a small tolerance: 3.000001 counts as 3 and 0.000001 as zero,
    // while 1.5 matches nothing.
    const struct
    {
        double durability, frame;
    } cases[] = {{25, 0}, {4, 0},   {3.000001, 4}, {3, 4}, {2, 3},
                 {1, 2},  {1.5, 0}, {0.000001, 1}, {0, 1}, {-3, 1}};
    for (const auto& c : cases)
    {
        world.SetVar(canoe, "durability", Num(c.durability));
        world.Frames(1);
        EXPECT_EQ(Real(world.Var(canoe, "image_index")), c.frame) << c.durability;
    }
}

TEST_F(Canoe, ABrokenCanoeDrawsTheHintOnlyWithThePlayerNear)
{
    const struct
    {
        const char* what;
        double durability, playerX;
        bool player, hint;
    } cases[] = {
        {"broken, player on it", 0, 200, true, true},
        {"broken, player far", -1, 600, true, false},
        {"sound, player on it", 1, 200, true, false},
        {"broken, no player", 0, 200, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* canoe = Make("oCanoe", 200, 330);
        world.SetVar(canoe, "durability", Num(c.durability));
        world.SetVar(player, "x", Num(c.playerX));
        // The player shares the canoe's y, so the x distance alone decides: 0 or 400 pixels.
        world.SetVar(player, "y", Num(330));
        // With the player deactivated the draw event must still run, and it shows no hint.
        if (!c.player)
            GameProbe::CallBuiltin("instance_deactivate_object", {Num(GameProbe::ObjectIndex("oPlayer"))});
        {
            RowRecorder recorder({"draw_sprite"});
            world.CallEvent(canoe, EVENT_DRAW, 0);
            const std::vector<RowCall> drawn = RowRecorder::Of("draw_sprite");
            // Stops the case on a wrong count, because drawn[0] is read next.
            ASSERT_EQ(drawn.size(), c.hint ? 1u : 0u);
            if (c.hint)
            {
                // The hint is frame 0 of sprite 44 at the canoe's x, 16 pixels above it: 330 - 16
                // = 314.
                EXPECT_EQ(drawn[0].args, (std::vector<std::string>{"44", "0", "200", "314"}));
            }
        }
        if (!c.player)
            GameProbe::CallBuiltin("instance_activate_object", {Num(GameProbe::ObjectIndex("oPlayer"))});
        GameProbe::CallBuiltin("instance_destroy", {Num(canoe->m_ID)});
        world.Frames(1);
    }
}
} // namespace
