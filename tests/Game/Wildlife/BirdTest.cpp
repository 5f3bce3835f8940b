// The bird: pose rolls on frame 5 in its first six idle steps, the alarm by the player or an
// arrow inside the radius (strictly), flight away from the player's x, replacement once a flying
// bird is out of view (paused too), removal when made in view (edges included), and the pause.
#include "tests/Game/Wildlife/WildlifeWorld.h"

namespace
{
// The fixture every bird test runs on. The tests prepare one bird by hand, run its step once and
// read its variables back.
class Bird : public WildlifeWorld
{
protected:
    // An idle bird out of view, still on frame `frame`.
    CInstance* IdleBird(double frame = 0)
    {
        // (2000, 2000) has to lie out of view: a bird made in view removes itself and Make returns
        // nullptr.
        CInstance* bird = Make("oBird", 2000, 2000);
        EXPECT_NE(bird, nullptr);
        // With the animation stopped, the frame set next is the frame the step sees.
        Set(bird, "image_speed", 0);
        Set(bird, "image_index", frame);
        return bird;
    }
};

TEST_F(Bird, CreateSetsItsVariables)
{
    CInstance* bird = IdleBird();
    ASSERT_NE(bird, nullptr);
    EXPECT_EQ(Text(bird, "state"), "\"Idle\"");
    EXPECT_EQ(Get(bird, "healthPercent"), 50);
    EXPECT_EQ(Get(bird, "idleTime"), 0);
    EXPECT_EQ(TextOf(world.Var(bird, "deathReason")), "0");
    // The text alone would not tell a zero of another number type from this one, so the kind is
    // checked too.
    EXPECT_EQ(world.Var(bird, "deathReason").kind, VALUE_INT64);
}

// The first draw picks what the bird does (0 to 3) and, unless it flies, a second draw picks the
// sprite. A step that rolls nothing draws nothing, which is why the expected calls are 2, 1 or 0.
TEST_F(Bird, RollsAPoseOnFrameFiveInItsFirstSixIdleSteps)
{
    const struct
    {
        const char* what;
        // `dir` is fed to the first draw and `pick` to the second; the flying row leaves its pick
        // unused.
        double frame, idleTime, dir, pick;
        const char* state;
        double imageSpeed, sprite;
        int chooseCalls;
    } cases[] = {
        {"0 looks around", 5, 0, 0, sBirdLook, "\"Idle\"", 1, sBirdLook, 2},
        {"1 looks around", 5, 0, 1, sBirdPeck, "\"Idle\"", 1, sBirdPeck, 2},
        {"2 holds still", 5, 5, 2, sBirdLook, "\"Idle\"", 0, sBirdLook, 2},
        {"3 flies", 5, 0, 3, 0, "\"Fly\"", 1, sBirdFlyRight, 1},
        {"not frame 5", 4, 0, 3, 0, "\"Idle\"", 0, sBird, 0},
        {"six steps done", 5, 6, 3, 0, "\"Idle\"", 0, sBird, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* bird = IdleBird(c.frame);
        Set(bird, "idleTime", c.idleTime);
        Place(player, 9000, 9000); // far beyond the radius, left of nothing: a flyer goes right
        Set(bird, "x", 9500);
        Set(bird, "y", 9000);
        // A gap of 400 is beyond even the wide radius of 220, so only the roll can make the bird
        // fly here.
        PlaceRightAtGap(bird, player, 400);
        FedChoose choose("choose", {c.dir, c.pick});
        Step(bird);
        EXPECT_EQ(Text(bird, "state"), c.state);
        EXPECT_EQ(Get(bird, "image_speed"), c.imageSpeed);
        EXPECT_EQ(Get(bird, "sprite_index"), c.sprite);
        EXPECT_EQ(FedChoose::Calls(), c.chooseCalls);
        // The count rises on frames other than 5 as well and stops at 6: 0 becomes 1, 5 becomes 6,
        // and 6 stays 6.
        EXPECT_EQ(Get(bird, "idleTime"), std::min(c.idleTime + 1, 6.0));
    }
}

// The comparison is strict at both radii: a gap of 149 alarms and 150 does not, and with the shard
// 219 alarms and 220 does not.
TEST_F(Bird, ThePlayerOrAnArrowInsideTheRadiusAlarmsIt)
{
    const struct
    {
        const char* what;
        double playerGap;
        double arrowGap; // < 0: no arrow
        bool shard;      // a rock shard touching the bird widens the radius to 220
        const char* state;
    } cases[] = {
        {"player just inside", 149, -1, false, "\"Fly\""},
        {"player on the radius", 150, -1, false, "\"Idle\""},
        {"player inside the wide radius", 219, -1, true, "\"Fly\""},
        {"player on the wide radius", 220, -1, true, "\"Idle\""},
        {"arrow inside, player far", 1000, 100, false, "\"Fly\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* bird = IdleBird();
        // Six idle steps are over, so no roll can start a flight and "Fly" means the alarm.
        Set(bird, "idleTime", 6);
        PlaceRightAtGap(player, bird, c.playerGap);
        CInstance* shard =
            c.shard ? Make("oRockShard", Get(bird, "x"), Get(bird, "y"), "InstancesDeactivate") : nullptr;
        CInstance* arrow = nullptr;
        if (c.arrowGap >= 0)
        {
            arrow = Make("oArrow", 0, 0, "InstancesDeactivate");
            // A moving arrow could leave the gap that the next line sets.
            Set(arrow, "speed", 0);
            PlaceBelowAtGap(arrow, bird, c.arrowGap);
        }
        Step(bird);
        EXPECT_EQ(Text(bird, "state"), c.state);
        EXPECT_EQ(Get(bird, "alertDistance"), c.shard ? 220 : 150);
        // The shard must go before the next case. Left at (2000, 2000), it would touch the next
        // bird and widen its radius, and the arrow case would read 220 where it expects 150.
        for (CInstance* gone : {shard, arrow, bird})
            if (gone) GameProbe::CallBuiltin("instance_destroy", {Num(gone->m_ID)});
    }
}

// Only the side the player is on counts. A flying step is 2 pixels across and 1 up, so a player at
// 1500 sends the bird from (2000, 2000) to (2002, 1999). With equal x there is no side to flee to:
// position and sprite stay, yet the animation still runs at 1.
TEST_F(Bird, FliesAwayFromThePlayersXAndUp)
{
    const struct
    {
        const char* what;
        double playerX;
        double dx, dy, sprite;
    } cases[] = {
        {"player left: right", 1500, 2, -1, sBirdFlyRight},
        {"player right: left", 2500, -2, -1, sBirdFlyLeft},
        {"player on its x: stays", 2000, 0, 0, sBird},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* bird = IdleBird();
        SetText(bird, "state", "Fly");
        Place(player, c.playerX, 2000);
        Step(bird);
        EXPECT_EQ(Get(bird, "x"), 2000 + c.dx);
        EXPECT_EQ(Get(bird, "y"), 2000 + c.dy);
        EXPECT_EQ(Get(bird, "sprite_index"), c.sprite);
        EXPECT_EQ(Get(bird, "image_speed"), 1);
        GameProbe::CallBuiltin("instance_destroy", {Num(bird->m_ID)});
    }
}

TEST_F(Bird, AFlyerOutOfViewIsReplacedAlsoWhilePaused)
{
    const struct
    {
        const char* what;
        double x, y;
        const char* state;
        double paused;
        bool replaced;
    } cases[] = {
        {"flying out of view", 2000, 2000, "Fly", 0, true},
        {"flying out of view, paused", 2000, 2000, "Fly", 1, true},
        {"idle out of view", 2000, 2000, "Idle", 0, false},
        {"flying in view", 300, 200, "Fly", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        CInstance* bird = IdleBird();
        // Moved only after it was made, since a bird created in view would remove itself.
        Place(bird, c.x, c.y);
        SetText(bird, "state", c.state);
        Set(bird, "idleTime", 6);
        const size_t before = Count("oBird");
        // The replacement takes its x from the first draw and its y from the second.
        FedRange range("random_range", {5000, 6000});
        Step(bird);
        EXPECT_EQ(Gone(bird), c.replaced);
        // One bird gone and one made leave the count as it was, so this holds for replaced and
        // kept birds alike.
        EXPECT_EQ(Count("oBird"), before);
        if (c.replaced)
        {
            CInstance* replacement = Live("oBird").back();
            EXPECT_EQ(Get(replacement, "x"), 5000);
            EXPECT_EQ(Get(replacement, "y"), 6000);
            EXPECT_EQ(Text(replacement, "state"), "\"Idle\"");
        }
        EXPECT_EQ(Count("oFeather"), 0u);
        // Takes the replacement away too, so that the next case starts without it.
        for (CInstance* left : Live("oBird"))
            GameProbe::CallBuiltin("instance_destroy", {Num(left->m_ID)});
    }
}

TEST_F(Bird, MadeInViewOrOnItsEdgeItRemovesItself)
{
    // The right and bottom edges are the view's origin plus its size. A bird exactly on them still
    // counts as in view; one pixel further it stays.
    const double left = View("x"), top = View("y"), right = left + View("width"),
                 bottom = top + View("height");
    const struct
    {
        const char* what;
        double x, y;
        bool stays;
    } cases[] = {
        {"inside", left + 10, top + 10, false},
        {"on the right edge", right, top + 10, false},
        {"on the bottom-right corner", right, bottom, false},
        {"just right of it", right + 1, top + 10, true},
        {"just below it", left + 10, bottom + 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = Count("oBird");
        // A bird that removes itself while being created comes back as nullptr. None is made in
        // its place, so the count does not grow.
        EXPECT_EQ(Make("oBird", c.x, c.y) != nullptr, c.stays);
        EXPECT_EQ(Count("oBird"), before + (c.stays ? 1 : 0));
    }
    EXPECT_EQ(Count("oFeather") + Count("oMeat"), 0u);
}

TEST_F(Bird, ThePauseAndLoadingStopItAndThePauseFreezesItsAnimation)
{
    const struct
    {
        const char* what;
        double paused, loading, imageSpeed;
    } cases[] = {
        {"paused", 1, 0, 0},
        {"loading", 0, 1, 0.5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("loadingProcess", Num(c.loading));
        // Frame 5, a player 10 pixels away and a fed 3 would each make a running step fly, so
        // "Idle" shows that the step did nothing.
        CInstance* bird = IdleBird(5);
        // 0.5 tells the two cases apart: the pause sets it to 0, loading leaves it alone.
        Set(bird, "image_speed", 0.5);
        Set(bird, "depth", 7);
        PlaceRightAtGap(player, bird, 10);
        FedChoose choose("choose", {3});
        Step(bird);
        EXPECT_EQ(Text(bird, "state"), "\"Idle\"");
        EXPECT_EQ(Get(bird, "idleTime"), 0);
        EXPECT_EQ(Get(bird, "depth"), 7);
        EXPECT_EQ(Get(bird, "x"), 2000);
        EXPECT_EQ(Get(bird, "image_speed"), c.imageSpeed);
        EXPECT_EQ(FedChoose::Calls(), 0);
    }
}

TEST_F(Bird, WithNoPlayerAFlyerStaysPut)
{
    // Without a player there is no x to fly away from, so the flyer behaves as it does with the
    // player on its own x.
    GameProbe::CallBuiltin("instance_destroy", {Num(player->m_ID)});
    CInstance* bird = IdleBird();
    SetText(bird, "state", "Fly");
    Step(bird);
    EXPECT_EQ(Get(bird, "x"), 2000);
    EXPECT_EQ(Get(bird, "y"), 2000);
}
} // namespace
