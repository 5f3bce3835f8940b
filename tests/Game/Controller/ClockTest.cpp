// The day/night clock: the time scale, the drains, the half hour, the new day with its trunk
// countdown, rock top-up, month and year, the periodic respawn, the night wolves, the darkness
// rows; its GUI texts and overlay, the fade of a death and the change of generation.
#include <cmath>

#include "tests/Game/Controller/ControllerWorld.h"

namespace
{
// Tests the day/night clock by setting its variables just short of a turning point, running its
// step or draw event directly, and reading back the clock, the globals and the instances in the
// room. A step adds to the seconds, and a full minute can carry into the half hour, the hour and
// the new day, where the respawns and the trunk countdown hang. The darkness set by the step is
// what the draw event lays over the screen. After a death the draw event takes the darkness over,
// fades it out and starts the next generation. The clock stands still while loading, so the
// fixture clears loadingProcess first.
class Clock : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        clock = Only(world, "DayNightCycle");
        ASSERT_NE(clock, nullptr);
        world.SetGlobal("loadingProcess", Num(0));
    }
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            world.CallEvent(clock, EVENT_STEP, EVENT_STEP_NORMAL);
    }
    void Set(const char* name, double value) { world.SetVar(clock, name, Num(value)); }
    std::string Get(const char* name) { return TextOf(world.Var(clock, name)); }
    std::string Global(const char* name) { return TextOf(world.Global(name)); }
    // The clock one step before the end of the game minute, hour and time given.
    void JustBefore(double hours, double minutes)
    {
        // hours carries the half hour as a fraction, such as 23.5, while hoursDisplay holds the
        // whole hour shown on screen; both are set so that they agree.
        Set("hours", hours);
        Set("hoursDisplay", std::floor(hours));
        Set("minutes", minutes);
        // One increment of 1.25 short of 60, so the next single step completes the minute.
        Set("seconds", 58.75);
    }
    size_t Count(const char* object) { return world.Instances(object).size(); }
    // Puts all the instances on the same spot; the callers count them or look at where the clock
    // moves them.
    void Make(const char* object, int count, double x, double y, const char* layer = "Instances")
    {
        for (int i = 0; i < count; ++i)
            GameProbe::Create(x, y, layer, GameProbe::ObjectIndex(object));
    }

    GameWorld world;
    CInstance* clock = nullptr;
};
} // namespace

TEST_F(Clock, StartsAtAWholeRandomHourOfDayZero)
{
    // The start hour is random, so only its range and wholeness can be checked.
    const double hours = world.Var(clock, "hours").val;
    EXPECT_EQ(hours, std::floor(hours));
    EXPECT_GE(hours, 0);
    EXPECT_LE(hours, 23);
    for (auto [name, value] : {std::pair{"seconds", "0"},
                               {"minutes", "0"},
                               {"day", "0"},
                               {"month", "0"},
                               {"year", "0"},
                               {"generation", "1"},
                               {"dayRespawn", "0"},
                               {"respawnedWolf", "0"},
                               {"timeIncrement", "1.25"},
                               {"guiWidth", "1280"},
                               {"guiHeight", "720"}})
        EXPECT_EQ(Get(name), value) << name;
    EXPECT_EQ(Get("hoursDisplay"), Get("hours"));
    EXPECT_EQ(Global("trunkDayRepair"), "7");
    EXPECT_EQ(Global("incremented"), "0");
}

TEST_F(Clock, AGameMinuteIsFortyEightStepsAndDrainsFoodAndWater)
{
    Set("seconds", 0);
    Set("minutes", 0);
    // 47 x 1.25 = 58.75, still inside the minute; the 48th step makes it 60 and the seconds start
    // again at 0.
    Step(47);
    EXPECT_EQ(Get("minutes"), "0");
    Step();
    EXPECT_EQ(Get("minutes"), "1");
    EXPECT_EQ(Get("seconds"), "0");
    EXPECT_EQ(Global("hungerValue"), TextOf(Num(200 - 0.035)));
    EXPECT_EQ(Global("thirstValue"), TextOf(Num(200 - 0.055)));

    // Each drain is floored at 0 by the minute.
    for (auto [hunger, thirst, hungerAfter, thirstAfter] :
         {std::tuple{0.035, 0.055, 0.0, 0.0}, {0.02, 0.05, 0.0, 0.0}, {1.0, 1.0, 1 - 0.035, 1 - 0.055}})
    {
        // The three cases are a value equal to the drain, one below it, which would go negative
        // without the floor, and one well above it.
        world.SetGlobal("hungerValue", Num(hunger));
        world.SetGlobal("thirstValue", Num(thirst));
        // Minute 5 turns to 6, so neither the half hour nor the hour adds to the drain.
        JustBefore(10, 5);
        Step();
        EXPECT_EQ(Global("hungerValue"), TextOf(Num(hungerAfter))) << hunger;
        EXPECT_EQ(Global("thirstValue"), TextOf(Num(thirstAfter))) << thirst;
    }
    // The hour's 0.001 is not floored.
    world.SetGlobal("hungerValue", Num(0));
    // At minute 59 the half hour has already been added, so the hour adds the other half: 10.5 +
    // 0.5 = 11. The minute's floor comes first and the hour's drain after it, which is how the
    // value gets below 0.
    JustBefore(10.5, 59);
    Step();
    EXPECT_EQ(Global("hungerValue"), "-0.001");
    EXPECT_EQ(Get("hours"), "11");
    EXPECT_EQ(Get("hoursDisplay"), "11");
    EXPECT_EQ(Get("minutes"), "0");
}

TEST_F(Clock, TheHalfHourTurnsOnce)
{
    // The flag must be clear for the half hour to be added.
    world.SetGlobal("incremented", Num(0));
    JustBefore(7, 29);
    Step();
    EXPECT_EQ(Get("hours"), "7.5");
    EXPECT_EQ(Get("hoursDisplay"), "7");
    // These steps bring the seconds to 58.75 and stay within minute 30, where each of them could
    // add another half hour.
    Step(47);
    EXPECT_EQ(Get("minutes"), "30");
    EXPECT_EQ(Get("hours"), "7.5") << "incremented blocks the further steps of minute 30";
}

TEST_F(Clock, StandsStillWhileLoadingOrPausedButKeepsTheDarkness)
{
    for (auto [loading, paused] : {std::pair{1.0, 0.0}, {0.0, 1.0}})
    {
        world.SetGlobal("loadingProcess", Num(loading));
        world.SetGlobal("gamePaused", Num(paused));
        // One running step from here would turn the hour, so five steps without a change show that
        // the clock really stands.
        JustBefore(12, 59);
        Set("darkness", 0);
        Step(5);
        EXPECT_EQ(Get("seconds"), "58.75");
        EXPECT_EQ(Get("hours"), "12");
        EXPECT_EQ(Get("darkness"), "0.1") << "the table still applies";
        EXPECT_EQ(Get("dayNightMerge"), "1");
    }
    // Dead: the table is left to the fade.
    world.SetGlobal("gamePaused", Num(0));
    world.SetGlobal("playerDie", Num(1));
    // Hour 0 has darkness 0.7 in the table, so a 0.5 that stays shows that the table was not
    // applied.
    Set("hours", 0);
    Set("darkness", 0.5);
    Step();
    EXPECT_EQ(Get("darkness"), "0.5");
}

TEST_F(Clock, ANewDayAtHour24)
{
    for (auto [repaired, left] : {std::pair{0.0, "7"}, {1.0, "6"}})
    {
        // The trunk countdown goes down with a new day only once the trunk is repaired, so the
        // first case stays at 7.
        world.SetGlobal("trunkRepaired", Num(repaired));
        world.SetGlobal("trunkDayRepair", Num(7));
        Set("day", 0);
        Set("dayRespawn", 0);
        // 23.5 + 0.5 makes 24, which wraps to hour 0 and counts the day.
        JustBefore(23.5, 59);
        Step();
        EXPECT_EQ(Get("hours"), "0");
        EXPECT_EQ(Get("hoursDisplay"), "0");
        EXPECT_EQ(Get("day"), "1");
        EXPECT_EQ(Get("dayRespawn"), "1");
        EXPECT_EQ(Get("darkness"), "0.7");
        EXPECT_EQ(Global("trunkDayRepair"), left) << "repaired " << repaired;
    }
    // 30 days a month, 12 months a year; the day never resets.
    for (auto [before, month, year] : {std::tuple{28.0, "0", "0"},
                                       {29.0, "1", "0"},
                                       {358.0, "11", "0"},
                                       {359.0, "0", "1"},
                                       {719.0, "0", "2"}})
    {
        // Month and year follow from the day count: day 30 is month 1, day 359 is month 11, and
        // day 360 is month 0 of year 1. The cases jump from month 1 to 11, so the month can't be a
        // counter raised by one.
        Set("day", before);
        JustBefore(23.5, 59);
        Step();
        EXPECT_EQ(Get("day"), TextOf(Num(before + 1)));
        EXPECT_EQ(Get("month"), month) << before;
        EXPECT_EQ(Get("year"), year) << before;
    }
}

TEST_F(Clock, ANewDayRestoresExactly3000RocksWhereverTheyLie)
{
    // 2990 rocks, most of them far from the view and deactivated by a culling.
    Make("oSmallRock", 2000, 12000, 12000, "InstancesDeactivate");
    // Only these 990 lie in the view, so they are the ones the region call below brings back.
    Make("oSmallRock", 990, View("x") + 20, View("y") + 20, "InstancesDeactivate");
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(oSmallRock)});
    GameProbe::CallBuiltin("instance_activate_region",
                           {Num(View("x")), Num(View("y")), Num(640), Num(360), Num(1)});
    world.Frames(1);
    // instance_number sees the active rocks only. A top-up based on it would add 2010 rocks
    // instead of the 10 that are missing.
    ASSERT_EQ(TextOf(GameProbe::CallBuiltin("instance_number", {Num(oSmallRock)})), "990");
    JustBefore(23.5, 59);
    Step();
    // This count takes in the deactivated rocks too: 2990 + 10 = 3000.
    EXPECT_EQ(Count("oSmallRock"), 3000u);
    JustBefore(23.5, 59);
    Step();
    EXPECT_EQ(Count("oSmallRock"), 3000u) << "nothing more the next day";
}

TEST_F(Clock, TheEighthDayRespawnsAShareOfEachKind)
{
    // The numbers are picked so that the shares are not whole and the rounding up shows: 4 / 3
    // gives 2 deer, a quarter of 1 wolf gives 1.
    Make("oDeer", 4, 8000, 8000);
    Make("oWolf", 1, 8000, 8000);
    Make("oGrownTree", 4, 8000, 8000, "InstancesDeactivate");
    // Makes none; a share of zero is zero even when rounded up.
    Make("oBird", 0, 0, 0);
    Set("hours", 12); // daytime: no night wolves
    Set("dayRespawn", 7);
    Step();
    EXPECT_EQ(Count("oDeer"), 4u) << "seven days are not enough";
    Set("dayRespawn", 8);
    // The view over the whole room: respawned scenery inside it goes at once, animals stay. A
    // wolf's own create event moves a wolf made in view elsewhere, which here is in view again
    // without end: it is quieted, as this counts only what the clock makes.
    GameWorld::StandIn quietWolf(world.Row("ksc_Object_oWolf_Create_0"),
                                 [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**) -> QXRValue&
                                 { return result; });
    const QXRValue camera = GameProbe::CallBuiltin("view_get_camera", {Num(0)});
    GameProbe::CallBuiltin("camera_set_view_pos", {camera, Num(0), Num(0)});
    GameProbe::CallBuiltin("camera_set_view_size", {camera, Num(16000), Num(16000)});
    // With the counter at 8 the respawn runs in an ordinary step; no day has to turn for it.
    Step();
    EXPECT_EQ(Count("oDeer"), 6u) << "ceil(4 / 3) = 2";
    EXPECT_EQ(Count("oWolf"), 2u) << "ceil(0.25) = 1";
    EXPECT_EQ(Count("oBird"), 0u) << "an extinct kind stays extinct";
    EXPECT_EQ(Count("oGrownTree"), 4u) << "the new tree stood in the view";
    EXPECT_EQ(Get("dayRespawn"), "0");
    // Holds for the four deer made at 8000 as well as for the two the clock placed at random.
    for (CInstance* deer : world.Instances("oDeer"))
        EXPECT_TRUE(deer->m_x >= 3072 && deer->m_x < 12944);
}

TEST_F(Clock, NightWolvesComeOncePerNightAndLeaveInTheMorning)
{
    Make("oWolf", 4, 8000, 8000);
    // Late evening counts as night, and so does 3.5 further down, so one night runs across
    // midnight and the flag has to last until morning.
    Set("hours", 21);
    Step();
    EXPECT_EQ(Count("oWolf"), 6u) << "ceil(0.5 x 4) at the night's first step";
    EXPECT_EQ(Get("respawnedWolf"), "1");
    Set("hours", 3.5);
    Step();
    EXPECT_EQ(Count("oWolf"), 6u) << "once per night";
    size_t marked = 0;
    // Adds 1 for each wolf that carries the mark; the four made by the test must not have it.
    for (CInstance* wolf : world.Instances("oWolf"))
        marked += TextOf(world.Var(wolf, "nightWolf")) == "1";
    EXPECT_EQ(marked, 2u);

    // Morning: the night wolves outside the view go; one that stands in it stays for now.
    CInstance* seen = nullptr;
    // Either night wolf will do; the loop ends with the last one found.
    for (CInstance* wolf : world.Instances("oWolf"))
        if (TextOf(world.Var(wolf, "nightWolf")) == "1") seen = wolf;
    world.SetVar(seen, "x", Num(View("x") + 10));
    world.SetVar(seen, "y", Num(View("y") + 10));
    // Hour 4 is the first of the morning. Of the six wolves only the night wolf out of view goes,
    // which leaves the four ordinary ones and the one just moved.
    Set("hours", 4);
    Step();
    EXPECT_EQ(Get("respawnedWolf"), "0");
    EXPECT_EQ(Count("oWolf"), 5u);
}

namespace
{
// Adds a recorder for the text and rectangle rows, which still run their own routines. As a member
// of the derived fixture it is destroyed before the world, so the rows are restored while the game
// is still there.
class ClockDrawing : public Clock
{
protected:
    std::vector<RowCall> Draw()
    {
        // The list is shared and keeps growing, so it is emptied to hold the calls of this one
        // draw.
        RowRecorder::Calls().clear();
        world.CallEvent(clock, EVENT_DRAW, 64);
        // Returned by value, so a later draw doesn't change a list the test still holds.
        return RowRecorder::Calls();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        // Arguments are recorded as texts, and a string argument keeps its quotes, which is why
        // the expected lines contain them.
        for (const RowCall& call : Draw())
            if (call.name == "draw_text_color")
                texts.push_back(call.args[0] + " " + call.args[1] + " " + call.args[2]);
        return texts;
    }
    RowRecorder rows{{"draw_text_color", "draw_rectangle_color"}};
};
} // namespace

TEST_F(ClockDrawing, TheTextsInPlayPausedAndOtherwise)
{
    Set("hoursDisplay", 13);
    // A minute below 10 gets a leading zero, 13:07, while the hour further down does not, 9:30.
    Set("minutes", 7);
    Set("day", 4);
    Set("month", 2);
    Set("year", 1);
    Set("generation", 3);
    const std::vector<std::string> play = {"10 10 \"Time: 13:07\"", "10 30 \"Day: 4\"",
                                           "10 50 \"Generation: 3\""};
    EXPECT_EQ(Texts(), play);
    world.SetGlobal("gamePaused", Num(1));
    // A pause puts month and year in between, 20 pixels a line, which pushes the generation from
    // 50 down to 90.
    const std::vector<std::string> paused = {"10 10 \"Time: 13:07\"", "10 30 \"Day: 4\"",
                                             "10 50 \"Month: 2\"", "10 70 \"Year: 1\"",
                                             "10 90 \"Generation: 3\""};
    EXPECT_EQ(Texts(), paused);
    Set("hoursDisplay", 9);
    Set("minutes", 30);
    EXPECT_EQ(Texts()[0], "10 10 \"Time: 9:30\"");
    for (auto [notes, loading, dead] : {std::tuple{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}})
    {
        // Paused only in the case of death, so notes and loading are tested on a running game.
        world.SetGlobal("gamePaused", Num(dead));
        world.SetGlobal("notesOpen", Num(notes));
        world.SetGlobal("loadingProcess", Num(loading));
        world.SetGlobal("playerDie", Num(dead));
        EXPECT_TRUE(Texts().empty()) << notes << loading << dead;
        world.SetGlobal("playerDie", Num(0));
    }
}

TEST_F(ClockDrawing, TheOverlayIsDrawnOverTheTexts)
{
    Set("darkness", 0.7);
    Set("dayNightMerge", 0.1);
    // Sizes unlike the clock's usual 1280 x 720 show that the rectangle takes them from these
    // variables.
    Set("guiWidth", 1000);
    Set("guiHeight", 500);
    const std::vector<RowCall> calls = Draw();
    // Three texts and one rectangle; being last in the list, the rectangle covers the texts.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back().name, "draw_rectangle_color");
    // The expected colour comes from the built-in row itself, so the test doesn't depend on how
    // the mix is rounded.
    const std::string colour =
        TextOf(GameProbe::CallBuiltin("merge_color", {Num(0), Num(8388608), Num(0.1)}));
    EXPECT_EQ(calls.back().args,
              (std::vector<std::string>{"0", "0", "1000", "500", colour, colour, colour, colour, "false"}));
    EXPECT_EQ(Get("defDark"), "0.7");
    // The overlay must put the alpha back to 1, or whatever is drawn next would be see-through.
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("draw_get_alpha")), "1");
}

TEST_F(ClockDrawing, ADeathFadesOutInFramesThatDependOnTheDarkness)
{
    // ds_grid_clear does nothing here, as this test looks only at frames, generation and darkness.
    RowStandIn quiet("ds_grid_clear", [](RValue&, CInstance*, CInstance*, int, RValue*) {});
    // The counts fit growth by a factor and not by a fixed amount: at about 1.007 a frame, 0.1
    // passes 1 in the 331st frame and 0.7 in the 52nd.
    for (auto [darkness, frames] : {std::pair{0.1, 331}, {0.7, 52}})
    {
        Set("darkness", darkness);
        Set("generation", 1);
        Draw(); // alive: defDark follows
        world.SetGlobal("playerDie", Num(1));
        world.SetGlobal("gamePaused", Num(1));
        int drawn = 0;
        // The draw that ends the fade also clears playerDie and is counted; the limit of 1000
        // keeps a fade that never ends from hanging the test.
        while (TextOf(world.Global("playerDie")) == "1" && drawn < 1000)
        {
            Draw();
            ++drawn;
            if (drawn == 1)
            {
                EXPECT_EQ(TextOf(world.Global("gamePaused")), "0") << "the fade unpauses";
            }
        }
        EXPECT_EQ(drawn, frames) << darkness;
        EXPECT_EQ(Get("generation"), "2");
        EXPECT_EQ(Get("darkness"), TextOf(Num(darkness))) << "back to the last living darkness";
    }
}

TEST_F(ClockDrawing, TheNextGenerationStartsAtTheHouse)
{
    CInstance* player = Only(world, "oPlayer");
    CInstance* house = Only(world, "oHouse");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(house, nullptr);
    // A place away from the house, so that where the player died and where the next generation
    // starts can be told apart.
    world.SetVar(player, "x", Num(9000));
    world.SetVar(player, "y", Num(9100));
    Make("oFence", 40, 7000, 7000, "InstancesDeactivate");
    // Outside the range checked at the end, so each deer has to be moved to pass.
    Make("oDeer", 3, 100, 100);
    GameProbe::CallBuiltin("ds_grid_set", {world.Global("inventory"), Num(2), Num(0), Num(5)});
    // The last cell of the 13 x 2 grid, so a clear that stops short would leave it behind.
    GameProbe::CallBuiltin("ds_grid_set", {world.Global("backpackInventory"), Num(12), Num(1), Num(5)});
    GameProbe::CallBuiltin("ds_grid_set", {world.Global("trunkInventory"), Num(3), Num(1), Num(9)});
    const std::pair<const char*, QXRValue> before[] = {
        {"noteStore", Str("my notes")}, {"notesOpen", Num(1)},     {"healthValue", Num(0)},
        {"hungerValue", Num(3)},        {"thirstValue", Num(4)},   {"staminaValue", Num(5)},
        {"logRepair", Num(1)},          {"trunkRepaired", Num(1)}, {"twigRepair", Num(1)},
        {"playerDie", Num(1)},          {"generationLoad", Num(0)}};
    for (const auto& [name, value] : before)
        world.SetGlobal(name, value);
    // Just under full darkness, so a single draw finishes the fade. defDark differs from it and
    // stays as set because the player is dead, so the 0.3 at the end can only come from there.
    Set("darkness", 0.999);
    Set("defDark", 0.3);
    Set("generation", 1);
    Draw();

    // noteGenSt must take the text before noteStore is emptied, or the notes would be lost.
    const std::pair<const char*, const char*> after[] = {
        {"generationLoad", "1"}, {"noteGenSt", "\"my notes\""},
        {"noteStore", "\"\""},   {"gamePaused", "0"},
        {"notesOpen", "0"},      {"healthValue", "150"},
        {"hungerValue", "200"},  {"thirstValue", "200"},
        {"staminaValue", "100"}, {"logRepair", "0"},
        {"trunkRepaired", "0"},  {"twigRepair", "0"},
        {"playerDie", "0"}};
    for (auto [name, value] : after)
        EXPECT_EQ(Global(name), value) << name;
    EXPECT_EQ(Get("generation"), "2");
    EXPECT_EQ(Get("darkness"), "0.3");
    EXPECT_EQ(player->m_x, house->m_x);
    EXPECT_EQ(player->m_y, house->m_y + 128);
    // The state holds a script reference, written as the script's row plus 100000.
    EXPECT_EQ(TextOf(world.Var(player, "state")),
              TextOf(Num(world.Row("ksc_Script_PlayerStateFree") + 100000)));
    CInstance* notebook = Only(world, "oNoteBookItem");
    ASSERT_NE(notebook, nullptr);
    // The notebook lies 64 right of and 128 below the place of death, 9000 and 9100, so its place
    // is taken from the player before the move to the house.
    EXPECT_EQ(notebook->m_x, 9064);
    EXPECT_EQ(notebook->m_y, 9228);
    const size_t fences = world.Instances("oFence").size();
    // With 40 fences at even odds about 20 stay, give or take 3, so these wide limits hardly ever
    // fail by chance.
    EXPECT_GT(fences, 5u);
    EXPECT_LT(fences, 35u) << "each fence goes with an even chance";
    for (CInstance* deer : world.Instances("oDeer"))
        EXPECT_TRUE(deer->m_x >= 3273 && deer->m_x < 12745 && deer->m_y >= 3273 && deer->m_y < 12745);
    for (auto [grid, width] : {std::pair{"inventory", 7}, {"backpackInventory", 13}})
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < 2; ++r)
                ASSERT_EQ(TextOf(GameProbe::CallBuiltin("ds_grid_get", {world.Global(grid), Num(c), Num(r)})),
                          "0");
    // The trunk is not cleared: what is stored there passes to the next generation.
    EXPECT_EQ(TextOf(GameProbe::CallBuiltin("ds_grid_get", {world.Global("trunkInventory"), Num(3), Num(1)})),
              "9");
}
