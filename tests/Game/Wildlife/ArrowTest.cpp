// The arrow: its direction from the shooter's frame, the sinking of a sideways flight and the
// landing at the shooter's y (an item half the time), the house, the kill of the first animal it
// touches (loot, no item; also while paused), and the removal of an arrow that leaves the room.
#include "tests/Game/Wildlife/WildlifeWorld.h"

namespace
{
// Checks an arrow's life from creation to removal in a running game world. A test sets the
// player's animation frame, Shoot creates the arrow, which takes its facing from that frame, and
// the test then advances either the arrow's step alone (Step, Steps) or whole frames with motion
// (world.Frames) before reading variables or counting instances. The cases of a test share one
// player, so ClearArrows removes the leftovers between them.
class Arrow : public WildlifeWorld
{
protected:
    // The player at (x, y) on frame `frame` of its shot shoots: an arrow at (x, y - 24).
    CInstance* Shoot(double frame, double x = 2000, double y = 2000)
    {
        // The player must be placed and on its frame before Make, because the arrow has its facing
        // as soon as it is created.
        Place(player, x, y);
        Set(player, "image_index", frame);
        Set(player, "image_speed", 0);
        return Make("oArrow", x, y - 24, "InstancesDeactivate");
    }
    void ClearArrows()
    {
        // A kind that a new case creates or drops must be listed here, or it carries over into the
        // next case's counts.
        for (const char* kind :
             {"oArrow", "oArrowItem", "oHouse", "oDeer", "oWolf", "oBird", "oHide", "oMeat", "oFeather"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind))});
        world.Frames(1);
    }
};

TEST_F(Arrow, TheShootersFrameSetsTheDirection)
{
    // Frames 0 and 85 lie outside the four facings: they give 0 and 5, and the arrow still flies
    // right.
    const struct
    {
        double frame, facing, direction, image;
    } cases[] = {
        {10, 1, 0, 0},   {19.5, 1, 0, 0}, {30, 2, 90, 1}, {50, 3, 180, 2},
        {70, 4, 270, 3}, {0, 0, 0, 0},    {85, 5, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        CInstance* arrow = Shoot(c.frame);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(Get(arrow, "playerDirection"), c.facing);
        EXPECT_EQ(Get(arrow, "direction"), c.direction);
        EXPECT_EQ(Get(arrow, "image_index"), c.image);
        EXPECT_EQ(Get(arrow, "image_speed"), 0);
        EXPECT_EQ(Get(arrow, "speed"), 22);
        EXPECT_EQ(Get(arrow, "fallen"), 0.3);
        EXPECT_EQ(Get(arrow, "depth"), -1976);
        ClearArrows();
    }
}

TEST_F(Arrow, ASidewaysArrowSinksFasterEachStepAndOthersDoNot)
{
    // Each step multiplies fallen by 1.5 and adds a twelfth of it to y, so step 1 sinks 0.45 / 12
    // = 0.0375. Frame 85 flies right without sinking, so sinking follows the facing, not the
    // direction. Steps applies no motion, or frame 30 would have climbed.
    const struct
    {
        double frame;
        int steps;
        double sunk;
    } cases[] = {
        {10, 1, 0.0375}, {10, 10, 4.2498}, {50, 14, 21.8197}, {10, 15, 32.7670},
        {30, 15, 0},     {70, 15, 0},      {85, 15, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.steps);
        CInstance* arrow = Shoot(c.frame, 2000, 4000); // far below: no landing
        Place(arrow, 2000, 2000);
        Steps(arrow, c.steps);
        EXPECT_NEAR(Get(arrow, "y") - 2000, c.sunk, 0.01);
        EXPECT_NEAR(Get(arrow, "fallen"), 0.3 * std::pow(1.5, c.steps), 1e-9);
        ClearArrows();
    }
}

TEST_F(Arrow, AStillShootersArrowLandsInItsFifteenthStepLeavingAnItemHalfTheTime)
{
    for (double drop : {1.0, 2.0})
    {
        SCOPED_TRACE(drop);
        const int32_t arrow = Shoot(10)->m_ID;
        FedChoose choose("choose", {drop});
        // The arrow starts 24 pixels above the shooter's y; it has sunk 21.82 after 14 steps and
        // 32.77 after 15.
        world.Frames(14);
        ASSERT_TRUE(Alive(arrow));
        EXPECT_EQ(FedChoose::Calls(), 0);
        world.Frames(1);
        EXPECT_FALSE(Alive(arrow));
        EXPECT_EQ(FedChoose::Calls(), 1);
        const std::vector<CInstance*> items = Live("oArrowItem");
        ASSERT_EQ(items.size(), drop == 2 ? 1u : 0u);
        if (!items.empty())
        {
            // The landing comes before that frame's motion, so x has 14 moves while y has 15
            // sinks.
            EXPECT_EQ(Get(items[0], "x"), 2000 + 14 * 22);
            EXPECT_NEAR(Get(items[0], "y"), 1976 + 32.767, 0.01);
        }
        ClearArrows();
    }
}

TEST_F(Arrow, TheHouseStopsItWithoutAnItemUnlessItLandsInTheSameStep)
{
    const struct
    {
        const char* what;
        double frame, drop;
        size_t items;
    } cases[] = {
        {"up, on the house", 30, 2, 0},
        {"right, on the house, not landing", 10, 2, 0},
        {"right, on the house, landing with 2", 10, 2, 1},
        {"right, on the house, landing with 1", 10, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* arrow = Shoot(c.frame);
        Make("oHouse", 2000, 1976, "InstancesDeactivate");
        // The case's text selects this setup: with the player at 1976, the first sink to 1976.0375
        // already reaches the shooter's y.
        if (std::string(c.what).find("landing with") != std::string::npos) Set(player, "y", 1976);
        FedChoose choose("choose", {c.drop});
        Step(arrow);
        EXPECT_TRUE(Gone(arrow));
        EXPECT_EQ(Count("oArrowItem"), c.items);
        ClearArrows();
    }
}

TEST_F(Arrow, ItKillsTheFirstAnimalItTouchesAlsoWhilePaused)
{
    const struct
    {
        const char* what;
        std::vector<const char*> animals;
        double x, y, paused;
        const char* loot;
        size_t lootMin;
    } cases[] = {
        {"deer", {"oDeer"}, 3000, 3000, 0, "oHide", 4},
        {"wolf", {"oWolf"}, 3000, 3000, 0, "oHide", 4},
        {"bird in view", {"oBird"}, 300, 150, 0, "oFeather", 5},
        {"wolf, paused", {"oWolf"}, 3000, 3000, 1, "oHide", 4},
        {"deer and wolf on one spot", {"oDeer", "oWolf"}, 3000, 3000, 0, "oHide", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        std::vector<int32_t> animals;
        for (const char* kind : c.animals)
        {
            CInstance* animal = Make(kind, 3000, 3000);
            ASSERT_NE(animal, nullptr);
            Place(animal, c.x, c.y);
            animals.push_back(animal->m_ID);
        }
        // For y 3000 the arrow starts at 3000 + 46 - 24 = 3022, and one motion of 22 puts it
        // exactly at 3000.
        const int32_t arrow = Shoot(30, c.x, c.y + 46)->m_ID; // flies up onto them in the next motion
        world.Frames(1);
        EXPECT_FALSE(Alive(arrow));
        size_t killed = 0;
        for (int32_t animal : animals)
            killed += !Alive(animal);
        // With two animals on one spot either may be the one hit; both drop hides, so the loot
        // check holds for each.
        EXPECT_EQ(killed, 1u);
        EXPECT_GE(Count(c.loot), c.lootMin);
        EXPECT_EQ(Count("oArrowItem"), 0u);
        world.SetGlobal("gamePaused", Num(0));
        ClearArrows();
    }
}

TEST_F(Arrow, AnArrowLeavingTheRoomIsGoneAndLeavesNothing)
{
    // Up from near the top edge: out after two motions, removed in the next step.
    CInstance* up = Shoot(30, 500, 60);
    // From y 60 - 24 = 36 the two motions give 14, then -8.
    const int32_t id = up->m_ID;
    world.Frames(2);
    EXPECT_LT(Get(up, "y"), 0);
    ASSERT_TRUE(Alive(id));
    world.Frames(1);
    EXPECT_FALSE(Alive(id));

    // A soak of misses in every direction that never lands: up, down, and right with a frame
    // outside the four facings; each leaves the room within 50 steps.
    Place(player, 8000, 8000);
    // 50 frames cover 1100 pixels, so each start must lie within that distance of the edge it
    // flies to. A right-facing frame such as 10 would sink and land here, as these arrows start at
    // or below the player's y of 8000.
    const struct
    {
        double frame, x, y;
    } shots[] = {{30, 100, 100}, {70, 100, 15900}, {0, 15000, 8000}, {85, 15000, 8000}};
    for (int i = 0; i < 1000; ++i)
    {
        const auto& shot = shots[i % 4];
        Set(player, "image_index", shot.frame);
        Make("oArrow", shot.x + (i % 50) * 10, shot.y + (i % 20) * (shot.frame == 70 ? -20 : 20),
             "InstancesDeactivate");
    }
    EXPECT_EQ(Count("oArrow"), 1000u);
    world.Frames(50);
    EXPECT_EQ(Count("oArrow"), 0u);
    EXPECT_EQ(Count("oArrowItem"), 0u);
}

TEST_F(Arrow, WithNoPlayerItFliesOnWithoutSinking)
{
    GameProbe::CallBuiltin("instance_destroy", {Num(player->m_ID)});
    world.Frames(1);
    CInstance* arrow = Make("oArrow", 2000, 2000, "InstancesDeactivate");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(Get(arrow, "direction"), 0);
    // A sideways arrow with a shooter far below would have sunk about 249 pixels in 20 steps.
    Steps(arrow, 20);
    EXPECT_EQ(Get(arrow, "y"), 2000);
    EXPECT_FALSE(Gone(arrow));
}
} // namespace
