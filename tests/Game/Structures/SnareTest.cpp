// The snare: its clock counts only outside the view and stands still while paused; at the catch
// hour a roll catches (frame 6, clock held) or clears the bait; E by the player on a caught snare
// gives meat and feathers (inventory, backpack with its own draw, else one world item each) and
// the player's bait lands in the same frame.
#include "tests/Game/Controller/ControllerWorld.h"
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
class Snare : public ItemsWorld
{
protected:
    // The order matters: the base set-up quiets the snare's events, and the entries added
    // afterwards put the real create and step functions back in their rows.
    void SetUp() override
    {
        ItemsWorld::SetUp();
        for (const char* row : {"ksc_Object_DayNightCycle_Create_0", "ksc_Object_DayNightCycle_Step_0",
                                "ksc_Object_DayNightCycle_Draw_64"})
            Quiet(row);
        if (world.Instances("DayNightCycle").empty()) Make("DayNightCycle", 0, 0, "Instances");
        // At 1.25 seconds a step, a minute takes 48 steps and the sums stay exact.
        world.SetVar(world.Instances("DayNightCycle").at(0), "timeIncrement", Num(1.25));
        // The items' world quiets the snare: its own events run here.
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row("ksc_Object_oSnare_Create_0"),
            [](CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**) -> QXRValue&
            {
                // Passes the event on to the real function and hands back the result untouched.
                ksc_Object_oSnare_Create_0(self, other);
                return result;
            }));
        standIns.push_back(std::make_unique<GameWorld::StandIn>(
            world.Row("ksc_Object_oSnare_Step_0"),
            [](CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**) -> QXRValue&
            {
                ksc_Object_oSnare_Step_0(self, other);
                return result;
            }));
    }
    double Number(CInstance* instance, const char* name) { return Real(world.Var(instance, name)); }
    // Writes several numeric variables in one call, so a snare can be put in the middle of its
    // cycle without running the hours before it.
    void SetAll(CInstance* snare, std::initializer_list<std::pair<const char*, double>> values)
    {
        for (auto [name, value] : values)
            world.SetVar(snare, name, Num(value));
    }
    // A point just right of the view's right edge (out of view) or on it (in view).
    static double RightEdge() { return View("x") + View("width"); }
};

TEST_F(Snare, CreateStartsEmptyAndTheCatchTimeIsDrawnInTheFirstStep)
{
    CInstance* snare = Make("oSnare", kPlayerX, kPlayerY, "InstancesActivate");
    ASSERT_NE(snare, nullptr);
    EXPECT_EQ(Number(snare, "depth"), -kPlayerY);
    EXPECT_EQ(Number(snare, "timeIncrement"), 1.25);
    // Zero in setTime marks that no catch time has been drawn yet; the first step draws it and
    // sets the mark to 1.
    for (const char* zero : {"fruitHave", "image_speed", "caught", "seconds", "minutes", "hours", "setTime",
                             "catchTimeM", "catchTimeH", "set"})
        EXPECT_EQ(Number(snare, zero), 0) << zero;
    world.Frames(1);
    EXPECT_EQ(Number(snare, "setTime"), 1);
    // The draw is random, so only its range is checked: hours from 6 to below 49, minutes from 1
    // to below 60.
    EXPECT_GE(Number(snare, "catchTimeH"), 6);
    EXPECT_LT(Number(snare, "catchTimeH"), 49);
    EXPECT_GE(Number(snare, "catchTimeM"), 1);
    EXPECT_LT(Number(snare, "catchTimeM"), 60);
}

TEST_F(Snare, TheClockCountsOnlyOutOfViewAndNotWhilePaused)
{
    const struct
    {
        const char* what;
        // Pixels to the right of the view's right edge. At 0 the snare still counts as in view, so
        // its clock stands; at 1 it runs.
        double dx, paused;
        double minutes;
    } cases[] = {
        {"on the view's edge", 0, 0, 0},
        {"out of view", 1, 0, 1},
        {"out of view, paused", 1, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        CInstance* snare = Make("oSnare", RightEdge() + c.dx, View("y") + 20, "InstancesActivate");
        // 48 * 1.25 = 60 seconds, exactly one minute.
        world.Frames(48);
        EXPECT_EQ(Number(snare, "minutes"), c.minutes);
        // Zero in all three cases: either the clock never ran, or the seconds wrapped into a
        // minute.
        EXPECT_EQ(Number(snare, "seconds"), 0);
        GameProbe::CallBuiltin("instance_destroy", {Num(snare->m_ID)});
    }
}

TEST_F(Snare, TheRollAtTheCatchHourCatchesOrClearsTheBait)
{
    const struct
    {
        const char* what;
        // The hour to reach, the hour the clock starts in, and the answer the scripted roll gives:
        // 1 catches, 0 misses.
        double catchHour, hours, chosen;
        bool rolls;
        double caught, fruit, set;
    } cases[] = {
        {"6 hours, caught", 6, 5, 1, true, 1, 6, 1},
        {"6 hours, missed", 6, 5, 0, true, 0, 0, 0},
        {"49 hours, caught", 48.5, 48, 1, true, 1, 6, 1},
        {"48 hours of 49, no roll", 49, 47, 1, false, 0, 3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CInstance* snare = Make("oSnare", RightEdge() + 50, View("y") + 20, "InstancesActivate");
        // One step before a full hour: 58.75 + 1.25 makes 60 seconds, then 60 minutes, then the
        // next hour. From 5 it reaches 6 and rolls; from 47 it reaches 48, short of 49, and does
        // not. The roll comes at minute 0 although catchTimeM is 30, so the hour decides. setTime
        // is 1 so that the step draws no new catch time.
        SetAll(snare, {{"fruitHave", 3},
                       {"set", 1},
                       {"setTime", 1},
                       {"catchTimeH", c.catchHour},
                       {"catchTimeM", 30},
                       {"hours", c.hours},
                       {"minutes", 59},
                       {"seconds", 58.75}});
        {
            // The scripted answer covers this one frame. The scope ends before the longer run
            // below, which may draw for itself.
            ScriptedRow choose("choose", {c.chosen});
            world.Frames(1);
            EXPECT_EQ(ScriptedRow::Calls(), c.rolls ? 1 : 0);
        }
        EXPECT_EQ(Number(snare, "caught"), c.caught);
        EXPECT_EQ(Number(snare, "fruitHave"), c.fruit);
        EXPECT_EQ(Number(snare, "set"), c.set);
        // A roll resets the clock whether it catches or misses; without one the hour has simply
        // advanced.
        EXPECT_EQ(Number(snare, "hours"), c.rolls ? 0 : c.hours + 1);
        if (c.rolls && c.caught == 0)
        {
            // A miss also clears the old catch time, so a later step can draw another.
            EXPECT_EQ(Number(snare, "catchTimeH"), 0);
        }
        // A catch holds frame 6 and the clock at 0, out of view.
        world.Frames(60);
        if (c.caught == 1)
        {
            EXPECT_EQ(Number(snare, "image_index"), 6);
            // An unheld clock would have counted 60 * 1.25 = 75 seconds by now. None of the three
            // can be negative, so a zero sum means that each is zero.
            EXPECT_EQ(Number(snare, "seconds") + Number(snare, "minutes") + Number(snare, "hours"), 0);
        }
        if (c.rolls && c.caught == 0)
        {
            // setTime was cleared by the miss and is 1 again, which shows that the snare went on
            // without its bait.
            EXPECT_EQ(Number(snare, "setTime"), 1) << "a new catch time";
        }
        GameProbe::CallBuiltin("instance_destroy", {Num(snare->m_ID)});
    }
}

TEST_F(Snare, EOnACaughtSnareGivesMeatAndFeathers)
{
    const struct
    {
        const char* what;
        bool roomy, backpack, onPlayer = true;
        double paused = 0, notes = 0;
        // Answers for `choose`, in the order they are asked for. With a full inventory {1, 2, 4,
        // 8} gives 1 meat for the inventory, which has no room, then 2 for the backpack; the
        // feathers go the same way with 4 and 8. The backpack therefore ends with "18 2" and "13
        // 8".
        std::vector<double> chosen;
        std::string inventory0, inventory1, backpack0, backpack1;
        // Items left on the ground. Without room one of each appears, whatever amount was drawn.
        size_t meats, feathers;
        double caughtAfter;
    } cases[] = {
        {"room in the inventory", true, false, true, 0, 0, {2, 8}, "18 2", "13 8", "0 0", "0 0", 0, 0, 0},
        {"the backpack draws anew",
         false,
         true,
         true,
         0,
         0,
         {1, 2, 4, 8},
         "9 9",
         "9 9",
         "18 2",
         "13 8",
         0,
         0,
         0},
        {"no room anywhere", false, false, true, 0, 0, {2, 2, 8, 8}, "9 9", "9 9", "0 0", "0 0", 1, 1, 0},
        {"away from the snare", true, false, false, 0, 0, {}, "0 0", "0 0", "0 0", "0 0", 0, 0, 1},
        {"paused", true, false, true, 1, 0, {}, "0 0", "0 0", "0 0", "0 0", 0, 0, 1},
        {"notebook open", true, false, true, 0, 1, {}, "0 0", "0 0", "0 0", "0 0", 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Item 9 in the inventory columns leaves no place for the meat or the feathers. The
        // backpack is emptied in each case, so only the equipped flag decides whether it can be
        // used.
        Fill("inventory", 7, c.roomy ? 0 : 9, c.roomy ? 0 : 9);
        Fill("backpackInventory", 13, 0, 0);
        world.SetGlobal("backpackEquipped", Num(c.backpack ? 1 : 0));
        world.SetGlobal("backpackEquippedNum", Num(c.backpack ? 3 : 0));
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("notesOpen", Num(c.notes));
        const double x = c.onPlayer ? kPlayerX : kPlayerX + 200;
        CInstance* snare = Make("oSnare", x, kPlayerY, "InstancesActivate");
        SetAll(snare, {{"caught", 1}, {"fruitHave", 6}, {"setTime", 1}, {"catchTimeH", 20}, {"set", 1}});
        {
            // Must stay alive through the press, which is when the draws are made. The blocked
            // cases list no answers, as they should draw nothing.
            ScriptedRow choose("choose", c.chosen);
            PressE();
        }
        EXPECT_EQ(Column("inventory", 0), c.inventory0);
        EXPECT_EQ(Column("inventory", 1), c.inventory1);
        EXPECT_EQ(Column("backpackInventory", 0), c.backpack0);
        EXPECT_EQ(Column("backpackInventory", 1), c.backpack1);
        EXPECT_EQ(Count("oMeat"), c.meats);
        EXPECT_EQ(Count("oFeather"), c.feathers);
        EXPECT_EQ(Number(snare, "caught"), c.caughtAfter);
        // Collecting takes away the caught frame 6 and leaves the snare unbaited at 0; an
        // untouched snare keeps its 6.
        EXPECT_EQ(Number(snare, "fruitHave"), c.caughtAfter ? 6 : 0);
        for (const char* object : {"oSnare", "oMeat", "oFeather"})
            for (CInstance* instance : world.Instances(object))
                GameProbe::CallBuiltin("instance_destroy", {Num(instance->m_ID)});
        world.Frames(1);
    }
}

// Column 0 holds three berries, so the meat and the feathers land in columns 1 and 2, and the
// berries are still selected for the baiting.
TEST_F(Snare, OneECollectsTheCatchAndBaitsTheSnareAgain)
{
    world.SetGlobal("playerHold", Num(Item_BerryGrn));
    SetCell("inventory", 0, 0, Item_BerryGrn);
    SetCell("inventory", 0, 1, 3);
    CInstance* snare = Make("oSnare", kPlayerX, kPlayerY, "InstancesActivate");
    // `set` is left at the 0 it was created with, so the 1 checked below can only come from the
    // new bait.
    SetAll(snare, {{"caught", 1}, {"fruitHave", 6}, {"setTime", 1}, {"catchTimeH", 20}});
    {
        ScriptedRow choose("choose", {1, 4});
        // The key is pressed by hand to run exactly one frame, so collecting and baiting must both
        // happen within it.
        QueuedInput::KeyDown(kKeyE);
        world.Frames(1);
        QueuedInput::KeyUp(kKeyE);
    }
    EXPECT_EQ(Number(snare, "caught"), 0);
    // The berry's bait value. It differs from the caught 6 and the empty 0, which shows that
    // baiting came after collecting.
    EXPECT_EQ(Number(snare, "fruitHave"), 4);
    EXPECT_EQ(Number(snare, "set"), 1);
    EXPECT_EQ(Column("inventory", 1), "18 1");
    EXPECT_EQ(Column("inventory", 2), "13 4");
}
} // namespace
