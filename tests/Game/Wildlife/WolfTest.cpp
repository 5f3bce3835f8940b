// The wolf's own rules: when it is bold, the check point before an attack, closing in and backing
// off, the player's swings (once per swing, also while paused) and the death they bring without
// loot; and the animals' steps with no player.
#include "tests/Game/Wildlife/WildlifeWorld.h"

namespace
{
// The rows of each table share one world: a test makes a wolf at (kX, kY), runs its step event by
// hand and reads the variables back. Clear has to undo whatever a row changed, or the next row
// starts from it, so a test that touches another global, sprite or object kind must add it there.
class Wolf : public WildlifeWorld
{
protected:
    // A wolf standing still (walking code 3: it turns to rest in its next walk).
    CInstance* StillWolf()
    {
        CInstance* wolf = Make("oWolf", kX, kY);
        EXPECT_NE(wolf, nullptr);
        Set(wolf, "dir", 3);
        Set(wolf, "dirtime", 50);
        return wolf;
    }
    void Clear()
    {
        // The animals go before oHide and oMeat, so items left by their deaths are removed by the
        // later entries.
        for (const char* kind : {"oWolf", "oDeer", "oHouse", "oFence", "oHide", "oMeat"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind))});
        GameProbe::CallBuiltin("tilemap_clear", {Map(), Num(0)});
        Place(player, kFarX, kFarY);
        Set(player, "sprite_index", sPlayerIdle);
        world.SetGlobal("gamePaused", Num(0));
        world.SetGlobal("playerHold", Num(0));
        world.SetVar(clock, "hours", Num(12));
        // Destroyed instances are merely marked until a step ends, so a frame has to pass before
        // they are gone. It runs after the resets, with the player far away and not swinging.
        world.Frames(1);
    }
    // A fence whose box covers the point (x, y).
    void FenceAt(double x, double y) { Make("oFence", x - 8, y - 10, "InstancesDeactivate"); }

    // 2008 is 125.5 cells of 16 pixels, the middle of cell 125, so a shift of more than 8 pixels
    // reaches the neighbouring cell.
    static constexpr double kX = 2008, kY = 2008;
};

TEST_F(Wolf, ABoldWolfAttacksAndAnyOtherFlees)
{
    // The rows sit on both sides of each limit: at night health 111 attacks and 110 flees; 20.5
    // and 3.5 count as night, exactly 20 and 4 do not. In the last row a second wolf 60 pixels
    // below makes up for both low health and daylight.
    const struct
    {
        const char* what;
        double health, hours;
        bool secondWolf;
        const char* state;
    } cases[] = {
        {"111 at 20.5", 111, 20.5, false, "\"Attacking\""},
        {"111 at 3.5", 111, 3.5, false, "\"Attacking\""},
        {"110 at 22", 110, 22, false, "\"Flee\""},
        {"200 at 20", 200, 20, false, "\"Flee\""},
        {"200 at 4", 200, 4, false, "\"Flee\""},
        {"111 at noon", 111, 12, false, "\"Flee\""},
        {"50 at noon with a second wolf near", 50, 12, true, "\"Attacking\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetVar(clock, "hours", Num(c.hours));
        CInstance* wolf = StillWolf();
        Set(wolf, "healthPercent", c.health);
        if (c.secondWolf) Make("oWolf", kX, kY + 60);
        PlaceRightAtGap(player, wolf, 50);
        Step(wolf);
        EXPECT_EQ(Text(wolf, "state"), c.state);
        // The gap set between the boxes comes back as playerDistance, so it is measured from box
        // to box, not between origins. A fleeing wolf's fleetime reads 149 after this single step.
        if (std::string(c.state) == "\"Attacking\"")
        {
            EXPECT_EQ(Get(wolf, "playerDistance"), 50);
            EXPECT_EQ(Get(wolf, "playerDir"), 1);
        }
        else
            EXPECT_EQ(Get(wolf, "fleetime"), 149);
        Clear();
    }
}

TEST_F(Wolf, AHouseOrFenceAtTheCheckPointKeepsItsState)
{
    // playerDx is a switch here, not a distance: non-zero puts the player at a gap of 50, 0 puts
    // it exactly on the wolf. At hour 22 the wolf is bold, as the clear row shows, so an Idle
    // result comes from the blocker or the missing side.
    const struct
    {
        const char* what;
        const char* blocker; // at the check point, 50 pixels right
        double playerDx;
        const char* state;
    } cases[] = {
        {"clear", nullptr, 1, "\"Attacking\""},
        {"fence", "oFence", 1, "\"Idle\""},
        {"house", "oHouse", 1, "\"Idle\""},
        {"player on its x and y: no side yet", nullptr, 0, "\"Idle\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetVar(clock, "hours", Num(22));
        CInstance* wolf = StillWolf();
        if (c.playerDx != 0)
            PlaceRightAtGap(player, wolf, 50);
        else
            Place(player, kX, kY);
        // The box gap of 50 is added to the wolf's own x, giving 2058, so the point is counted
        // from its origin and not from its box edge. The player must be placed before this is
        // read.
        const double checkX = kX + Get(player, "bbox_left") - Get(wolf, "bbox_right");
        if (c.blocker && c.blocker == std::string("oFence")) FenceAt(checkX, kY);
        if (c.blocker && c.blocker == std::string("oHouse"))
            Make("oHouse", checkX + 10, kY, "InstancesDeactivate");
        Step(wolf);
        EXPECT_EQ(Text(wolf, "state"), c.state);
        Clear();
    }
}

TEST_F(Wolf, AnAttackerClosesInAndBacksOffFromWhatItTouches)
{
    // The wolf moves 1.75 pixels on each axis it closes in on; at (250, -300) it moves on both and
    // keeps the sprite of the later, horizontal move. The tile at -10 falls at x 1998, in cell
    // 124, on the side away from the player, and still holds the wolf in place.
    const struct
    {
        const char* what;
        double playerDx, playerDy, attackFlee;
        bool fenceOnSpot;
        double tileDx; // a tile this far right (0: none)
        double dx, dy, sprite, attackFleeAfter;
    } cases[] = {
        {"player far right: closes in, the turn-back forgotten", 300, 0, 1, false, 0, 1.75, 0, sWolfRight, 0},
        {"player far left", -300, 0, 0, false, 0, -1.75, 0, sWolfLeft, 0},
        {"player far below", 0, 300, 0, false, 0, 0, 1.75, sWolfDown, 0},
        {"player far above-right: up, then right", 250, -300, 0, false, 0, 1.75, -1.75, sWolfRight, 0},
        {"player far right, a tile on the far side: stays", 300, 0, 0, false, -10, 0, 0, sWolfIdle, 0},
        {"on a fence: backs off", 300, 0, 0, true, 0, -1.75, 0, sWolfLeft, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* wolf = StillWolf();
        // Set directly, since a lone wolf does not start an attack at noon.
        SetText(wolf, "state", "Attacking");
        Set(wolf, "sprite_index", sWolfIdle);
        Set(wolf, "attackFlee", c.attackFlee);
        if (c.fenceOnSpot) FenceAt(kX, kY);
        if (c.tileDx != 0) TileAt(kX + c.tileDx, kY);
        Place(player, kX + c.playerDx, kY + c.playerDy);
        Step(wolf);
        EXPECT_EQ(Text(wolf, "state"), "\"Attacking\"");
        EXPECT_EQ(Get(wolf, "x"), kX + c.dx);
        EXPECT_EQ(Get(wolf, "y"), kY + c.dy);
        EXPECT_EQ(Get(wolf, "sprite_index"), c.sprite);
        EXPECT_EQ(Get(wolf, "attackFlee"), c.attackFleeAfter);
        if (c.dx != 0 || c.dy != 0)
        {
            EXPECT_EQ(Get(wolf, "image_speed"), 0.75);
        }
        Clear();
    }
}

TEST_F(Wolf, TouchingThePlayerItBacksOffThenFlees)
{
    world.SetVar(clock, "hours", Num(22));
    CInstance* wolf = StillWolf();
    // One step is enough to go from rest to attacking and already move 1.75 away from the player;
    // the next step turns to flight.
    Place(player, kX + 4, kY);
    Step(wolf);
    EXPECT_EQ(Text(wolf, "state"), "\"Attacking\"");
    EXPECT_EQ(Get(wolf, "attackFlee"), 1);
    EXPECT_EQ(Get(wolf, "x"), kX - 1.75);
    Step(wolf);
    EXPECT_EQ(Text(wolf, "state"), "\"Flee\"");
}

TEST_F(Wolf, ASwingHurtsItOncePausedOrNot)
{
    const struct
    {
        const char* what;
        double hold, sprite, paused, draw, health;
    } cases[] = {
        {"bare-handed", 0, sPlayerSwing, 0, 12, 188},
        {"bare-handed, paused", 0, sPlayerSwing, 1, 9, 191},
        {"hatchet", 8, sPlayerChop, 0, 50, 150},
        {"not swinging", 8, sPlayerIdle, 0, 50, 200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("playerHold", Num(c.hold));
        CInstance* wolf = StillWolf();
        Place(player, kX, kY);
        Set(player, "sprite_index", c.sprite);
        // The first answer is the damage of the first swing, the 10 that of the second:
        // bare-handed 200 - 12 = 188, then 178. The ten steps below are one swing, so a second
        // draw among them would show in both the health and the call count.
        FedRange range("random_range", {c.draw, 10});
        Steps(wolf, 10);
        EXPECT_EQ(Get(wolf, "healthPercent"), c.health);
        EXPECT_EQ(FedRange::Calls(), c.health == 200 ? 0 : 1);
        if (c.health != 200)
        {
            // The swing ends; the next one hurts again.
            Set(player, "sprite_index", sPlayerIdle);
            // A step that sees the player out of the swing clears hitThisAttack; without it the
            // two swings would count as one.
            Step(wolf);
            EXPECT_EQ(Get(wolf, "hitThisAttack"), 0);
            Set(player, "sprite_index", c.sprite);
            Step(wolf);
            EXPECT_EQ(Get(wolf, "healthPercent"), c.health - 10);
        }
        Clear();
    }
}

TEST_F(Wolf, SwingsDownToNothingLeaveNoLootPausedOrNot)
{
    for (double paused : {0.0, 1.0})
    {
        SCOPED_TRACE(paused);
        world.SetGlobal("gamePaused", Num(paused));
        CInstance* wolf = StillWolf();
        Set(wolf, "healthPercent", 15);
        Place(player, kX, kY);
        Set(player, "sprite_index", sPlayerSwing);
        // 15 takes the health to exactly 0, which must already kill. The 3s are spare answers for
        // further draws.
        FedRange range("random_range", {15, 3, 3, 3, 3});
        Step(wolf);
        EXPECT_TRUE(Gone(wolf));
        EXPECT_EQ(Count("oHide") + Count("oMeat"), 0u);
        Clear();
    }
}

TEST_F(Wolf, WithNoPlayerTheAnimalsStepWithoutAnError)
{
    // After this frame `player` points to an instance that is gone, so Clear, which places the
    // player, must not be called in this test.
    GameProbe::CallBuiltin("instance_destroy", {Num(player->m_ID)});
    world.Frames(1);
    for (const char* object : {"oWolf", "oDeer"})
        for (const char* state : {"Wandering", "Flee", "Attacking", "Idle"})
        {
            SCOPED_TRACE(testing::Message() << object << " " << state);
            CInstance* animal = Make(object, kX, kY);
            ASSERT_NE(animal, nullptr);
            SetText(animal, "state", state);
            Set(animal, "fleetime", 10);
            Steps(animal, 3);
            // 10 less one for each of three steps: the countdown needs neither a player nor the
            // Flee state.
            EXPECT_EQ(Get(animal, "fleetime"), 7);
        }
}
} // namespace
