// The campfire and the dead campfire: the clock burns a log every 2,880 steps and the last one
// leaves a dead campfire; a meat cooks from cookTime 30 and burns above 45; the sprite follows logs
// and meat; E feeds a log, takes the meat off or puts one on, and five twigs relight a dead
// campfire, each only on the player, in play, and from a selected column that holds the item.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
// Fixture for both fires. It needs a clock instance in the world, because a campfire takes its day
// and its rate from the clock when it is created.
class Campfire : public ItemsWorld
{
protected:
    void SetUp() override
    {
        ItemsWorld::SetUp();
        // The clock's own events are quieted before it is made, so that the day and rate set below
        // are what the fires read.
        for (const char* row : {"ksc_Object_DayNightCycle_Create_0", "ksc_Object_DayNightCycle_Step_0",
                                "ksc_Object_DayNightCycle_Draw_64"})
            Quiet(row);
        // A clock already in the world is reused. Without one, at(0) on the next line would throw.
        if (world.Instances("DayNightCycle").empty()) Make("DayNightCycle", 0, 0, "Instances");
        CInstance* clock = world.Instances("DayNightCycle").at(0);
        world.SetVar(clock, "day", Num(4));
        // 1.25 has an exact binary form, so sums such as 2879 * 1.25 = 3598.75 carry no rounding
        // and can be compared with EXPECT_EQ.
        world.SetVar(clock, "timeIncrement", Num(1.25));
    }
    // Sets the item in hand apart from column 0 of the inventory (row 0 the item, row 1 its
    // count), so a case can make the two disagree, such as a log in hand over a column of twigs.
    void Hold(double hand, double item, double count)
    {
        world.SetGlobal("playerHold", Num(hand));
        SetCell("inventory", 0, 0, item);
        SetCell("inventory", 0, 1, count);
    }
    double Number(CInstance* instance, const char* name) { return Real(world.Var(instance, name)); }
    static void Remove(CInstance* instance)
    {
        GameProbe::CallBuiltin("instance_destroy", {Num(instance->m_ID)});
    }
};

TEST_F(Campfire, CreateStartsWithThreeLogsAndTheClocksRate)
{
    CInstance* fire = Make("oCampfire", 300, 250, "InstancesActivate");
    ASSERT_NE(fire, nullptr);
    // Depth is the negated y, so a fire lower on the screen is drawn in front.
    EXPECT_EQ(Number(fire, "depth"), -250);
    EXPECT_EQ(Number(fire, "dayCreated"), 4);
    EXPECT_EQ(Number(fire, "timeIncrement"), 1.25);
    EXPECT_EQ(Number(fire, "logHave"), 3);
    for (const char* zero : {"seconds", "minutes", "hours", "doneHour", "meatHave", "cookTime", "meatCooked"})
        EXPECT_EQ(Number(fire, zero), 0) << zero;
}

// A step adds 1.25 seconds and a log lasts 3600 seconds, hence 3600 / 1.25 = 2880 steps.
TEST_F(Campfire, ALogBurnsEvery2880StepsAndTheLastLeavesADeadCampfire)
{
    CInstance* fire = Make("oCampfire", 300, 250, "InstancesActivate");
    world.Frames(2879);
    EXPECT_EQ(Number(fire, "logHave"), 3);
    // One step short of the hour the log is still there; this pins the burn to step 2880 and not
    // 2879.
    EXPECT_EQ(Number(fire, "seconds"), 3598.75);
    world.Frames(1);
    EXPECT_EQ(Number(fire, "logHave"), 2);
    EXPECT_EQ(Number(fire, "seconds"), 0);
    // Two logs without meat already count as a low fire, the same sprite as in the table of the
    // next test.
    EXPECT_EQ(Number(fire, "sprite_index"), 76);

    // Paused, nothing moves.
    world.SetGlobal("gamePaused", Num(1));
    world.Frames(5);
    EXPECT_EQ(Number(fire, "seconds"), 0);
    world.SetGlobal("gamePaused", Num(0));

    world.SetVar(fire, "logHave", Num(1));
    // Starts the last log at 3597.5 seconds: the first frame reaches 3598.75 and the fire stands,
    // the second reaches 3600 and the dead campfire replaces it.
    world.SetVar(fire, "seconds", Num(3600 - 2 * 1.25));
    world.Frames(1);
    ASSERT_EQ(Count("oCampfire"), 1u);
    world.Frames(1);
    EXPECT_EQ(Count("oCampfire"), 0u);
    const std::vector<CInstance*> dead = world.Instances("oDeadCampfire");
    // Stops the test here if there is no dead campfire, since the next lines index the vector. The
    // old fire pointer is not read after this point.
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(Number(dead[0], "x"), 300);
    EXPECT_EQ(Number(dead[0], "y"), 250);
}

TEST_F(Campfire, MeatCooksFrom30AndBurnsAbove45WithTheSpriteOfLogsAndMeat)
{
    // What one step adds to cookTime: the clock's 1.25 seconds divided by 60, about 0.0208, so the
    // limits 30 and 45 are in minutes.
    const double step = 1.25 / 60;
    // Both limits are inclusive for cooked meat: reaching 30 sets meatCooked and 45 keeps it,
    // while the step after 45 burns the meat and clears meatHave, meatCooked and cookTime. Three
    // logs make a full fire, one or two a low one; the cooked sprite 74 is the same for both.
    const struct
    {
        const char* what;
        double logs, meat, cookBefore;
        double cooked, meatAfter, cookAfter, sprite;
    } cases[] = {
        {"no meat, full fire", 3, 0, 0, 0, 0, 0, 71},
        {"no meat, low fire", 2, 0, 0, 0, 0, 0, 76},
        {"raw, full fire", 3, 1, 10, 0, 1, 10 + step, 72},
        {"raw, low fire", 1, 1, 10, 0, 1, 10 + step, 77},
        {"cooked at 30", 3, 1, 30 - step, 1, 1, 30, 74},
        {"still cooked at 45", 2, 1, 45 - step, 1, 1, 45, 74},
        {"burnt above 45", 3, 1, 45, 0, 0, 0, 71},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* fire = Make("oCampfire", 300, 250, "InstancesActivate");
        world.SetVar(fire, "logHave", Num(c.logs));
        world.SetVar(fire, "meatHave", Num(c.meat));
        // Placed one step before the limit under test, so that a single frame decides the case.
        world.SetVar(fire, "cookTime", Num(c.cookBefore));
        world.Frames(1);
        EXPECT_EQ(Number(fire, "meatCooked"), c.cooked);
        EXPECT_EQ(Number(fire, "meatHave"), c.meatAfter);
        // 1.25 / 60 has no exact binary form, so the sum is compared with a tolerance.
        EXPECT_NEAR(Number(fire, "cookTime"), c.cookAfter, 1e-9);
        EXPECT_EQ(Number(fire, "sprite_index"), c.sprite);
        Remove(fire);
    }
}

// The order of choice shows in the table: a log in hand never takes the meat off. With cooked meat
// on the fire it still feeds the log, and over a column of twigs it does nothing at all.
TEST_F(Campfire, EFeedsALogTakesTheMeatOffOrPutsOneOn)
{
    const struct
    {
        const char* what;
        // The state before the press: what the hand holds, what column 0 holds, and the meat on
        // the fire.
        double hand, item, count, meat, cooked;
        bool onPlayer = true;
        double paused = 0, notes = 0, roomy = 1;
        double logs, meatAfter;
        // Columns read as "item count", with "0 0" for an empty one. Raw meat taken off with twigs
        // in column 0 leaves "1 2" there and lands beside it as "18 1"; `dropped` is empty when
        // nothing falls to the ground.
        std::string column, inventory1, dropped;
    } cases[] = {
        {"a log feeds the fire", Item_Log, Item_Log, 2, 0, 0, true, 0, 0, 1, 4, 0, "7 1", "0 0", ""},
        {"the last log empties the column", Item_Log, Item_Log, 1, 1, 1, true, 0, 0, 1, 4, 1, "0 0", "0 0",
         ""},
        {"a log hand over another column", Item_Log, Item_Twig, 3, 1, 0, true, 0, 0, 1, 3, 1, "1 3", "0 0",
         ""},
        {"cooked meat comes off", 0, 0, 0, 1, 1, true, 0, 0, 1, 3, 0, "19 1", "0 0", ""},
        {"raw meat comes off", Item_Twig, Item_Twig, 2, 1, 0, true, 0, 0, 1, 3, 0, "1 2", "18 1", ""},
        {"no room drops it", 0, 9, 9, 1, 1, true, 0, 0, 0, 3, 0, "9 9", "9 9", "oMeatCooked"},
        {"a meat goes on", Item_Meat, Item_Meat, 2, 0, 0, true, 0, 0, 1, 3, 1, "18 1", "0 0", ""},
        {"a meat hand over another column", Item_Meat, Item_Log, 2, 0, 0, true, 0, 0, 1, 3, 0, "7 2", "0 0",
         ""},
        {"away from the player", Item_Log, Item_Log, 2, 0, 0, false, 0, 0, 1, 3, 0, "7 2", "0 0", ""},
        {"paused", Item_Log, Item_Log, 2, 0, 0, true, 1, 0, 1, 3, 0, "7 2", "0 0", ""},
        {"notebook open", Item_Log, Item_Log, 2, 0, 0, true, 0, 1, 1, 3, 0, "7 2", "0 0", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fill comes before Hold, which then overwrites column 0. Without room the columns are
        // filled with item 9, so the meat finds no place.
        Fill("inventory", 7, c.roomy ? 0 : 9, c.roomy ? 0 : 9);
        Hold(c.hand, c.item, c.count);
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("notesOpen", Num(c.notes));
        const double x = c.onPlayer ? kPlayerX : kPlayerX + 200;
        CInstance* fire = Make("oCampfire", x, kPlayerY, "InstancesActivate");
        world.SetVar(fire, "meatHave", Num(c.meat));
        world.SetVar(fire, "meatCooked", Num(c.cooked));
        // 35 lies between the limits 30 and 45, so a step during the press keeps the meat cooked;
        // from 0 the step would turn it back to raw.
        world.SetVar(fire, "cookTime", Num(c.cooked ? 35 : 0));
        PressE();
        EXPECT_EQ(Number(fire, "logHave"), c.logs);
        EXPECT_EQ(Number(fire, "meatHave"), c.meatAfter);
        EXPECT_EQ(Column("inventory", 0), c.column);
        EXPECT_EQ(Column("inventory", 1), c.inventory1);
        EXPECT_EQ(Count("oMeatCooked"), c.dropped.empty() ? 0u : 1u);
        Remove(fire);
        // A dropped meat would otherwise be counted in the next case.
        for (CInstance* meat : world.Instances("oMeatCooked"))
            Remove(meat);
    }
}

// One log feeds one fire: 3 + 3 + 1 = 7. The sum is checked because either fire may be the one
// that takes it.
TEST_F(Campfire, TwoCampfiresUnderThePlayerTakeOnlyTheLogsTheColumnHolds)
{
    Hold(Item_Log, Item_Log, 1);
    CInstance* first = Make("oCampfire", kPlayerX, kPlayerY, "InstancesActivate");
    CInstance* second = Make("oCampfire", kPlayerX + 2, kPlayerY, "InstancesActivate");
    PressE();
    EXPECT_EQ(Number(first, "logHave") + Number(second, "logHave"), 7);
    EXPECT_EQ(Column("inventory", 0), "0 0");
}

// Relighting costs exactly five twigs: seven leave "1 2", five empty the column, and four are
// refused and stay.
TEST_F(Campfire, FiveTwigsRelightTheDeadCampfireUnderThePlayer)
{
    const struct
    {
        const char* what;
        double hand, item, count;
        bool onPlayer = true;
        double paused = 0;
        size_t campfires;
        std::string column;
    } cases[] = {
        {"five twigs", Item_Twig, Item_Twig, 5, true, 0, 1, "0 0"},
        {"seven twigs", Item_Twig, Item_Twig, 7, true, 0, 1, "1 2"},
        {"four twigs", Item_Twig, Item_Twig, 4, true, 0, 0, "1 4"},
        {"a twig hand over logs", Item_Twig, Item_Log, 9, true, 0, 0, "7 9"},
        {"away from the player", Item_Twig, Item_Twig, 5, false, 0, 0, "1 5"},
        {"paused", Item_Twig, Item_Twig, 5, true, 1, 0, "1 5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Hold(c.hand, c.item, c.count);
        world.SetGlobal("gamePaused", Num(c.paused));
        const double x = c.onPlayer ? kPlayerX : kPlayerX + 200;
        CInstance* dead = Make("oDeadCampfire", x, kPlayerY);
        PressE();
        EXPECT_EQ(Count("oCampfire"), c.campfires);
        // `campfires` is 0 or 1 in the table, so this unsigned subtraction cannot wrap; a relit
        // fire replaces the dead one.
        EXPECT_EQ(Count("oDeadCampfire"), 1 - c.campfires);
        EXPECT_EQ(Column("inventory", 0), c.column);
        for (CInstance* fire : world.Instances("oCampfire"))
        {
            EXPECT_EQ(Number(fire, "x"), x);
            EXPECT_EQ(Number(fire, "logHave"), 3);
            Remove(fire);
        }
        // After a relight the dead instance is already gone, so its pointer is used only when
        // nothing was lit.
        if (c.campfires == 0) Remove(dead);
    }
}

// The first relight takes the five twigs, so the second dead campfire must look at the column
// again and find too few.
TEST_F(Campfire, OnePressRelightsOneOfTwoDeadCampfiresWithFiveTwigs)
{
    Hold(Item_Twig, Item_Twig, 5);
    Make("oDeadCampfire", kPlayerX, kPlayerY);
    Make("oDeadCampfire", kPlayerX + 2, kPlayerY);
    PressE();
    EXPECT_EQ(Count("oCampfire"), 1u);
    EXPECT_EQ(Count("oDeadCampfire"), 1u);
    EXPECT_EQ(Column("inventory", 0), "0 0");
}
TEST_F(Campfire, DrawShowsTheSpriteAndAFaintFlickeringLight)
{
    CInstance* fire = Make("oCampfire", 300, 250, "InstancesActivate");
    // No step has run to choose a sprite, so one is set by hand to be recognised in the draw call.
    world.SetVar(fire, "sprite_index", Num(71));
    RowRecorder recorder({"merge_color", "draw_sprite", "draw_set_alpha", "draw_circle_colour"});
    world.CallEvent(fire, EVENT_DRAW, 0);
    std::vector<std::string> names;
    for (const RowCall& call : RowRecorder::Calls())
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"merge_color", "draw_sprite", "draw_set_alpha",
                                               "draw_circle_colour", "draw_set_alpha"}));
    // The check above does not stop the test, so this one guards the indexing below.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(RowRecorder::Calls()[0].result, "3407871");
    EXPECT_EQ(RowRecorder::Calls()[1].args[0], "71");
    EXPECT_EQ(RowRecorder::Calls()[2].args[0], "0.2");
    const std::vector<std::string>& circle = RowRecorder::Calls()[3].args;
    ASSERT_EQ(circle.size(), 6u);
    EXPECT_EQ(circle[0], "300");
    EXPECT_EQ(circle[1], "250");
    // The radius varies from draw to draw, so a range is checked: 58 up to but not including 62.
    EXPECT_GE(std::stod(circle[2]), 58);
    EXPECT_LT(std::stod(circle[2]), 62);
    // The circle takes the very colour that merge_color returned.
    EXPECT_EQ(circle[3], "3407871");
    EXPECT_EQ(circle[5], "0");
    // Alpha returns to 1 after the circle; left at 0.2 it would make later drawing faint.
    EXPECT_EQ(RowRecorder::Calls()[4].args[0], "1");
}
} // namespace
