// Saplings, ponds, the house with its floor, and the storage trunk.
#include <tuple>

#include "tests/Game/Scenery/SceneryWorld.h"

namespace
{
// The trunk's draw expectations spell this point out as 1000 1400 and place their icons and text
// around it, so moving it means changing those texts too.
constexpr double kSpotX = 1000, kSpotY = 1400;

class Fixtures : public SceneryWorld
{
protected:
    double X(CInstance* instance) { return Get(instance, "x"); }
    double Y(CInstance* instance) { return Get(instance, "y"); }
};

// Both saplings are made on day 5. The berry bush grows one day later, on day 6. The tree is still
// a sapling on day 34, at 29 days, and grows on day 35, at 30.
TEST_F(Fixtures, SaplingsGrowOnTheirDay)
{
    SetDay(5);
    CInstance* sapling = Make("oSmallTree", kSpotX, kSpotY, "InstancesActivate");
    CInstance* berry = Make("oBerryBushGrow", kSpotX + 600, kSpotY, "InstancesActivate");
    ASSERT_TRUE(sapling && berry);
    EXPECT_EQ(Get(sapling, "depth"), -kSpotY);
    EXPECT_EQ(Count("oGrowingTreeShadow"), 1u);
    EXPECT_EQ(Count("oShadowBush"), 1u);
    Set(berry, "evolveBsh", 3);
    world.Frames(1);
    EXPECT_EQ(Get(berry, "image_index"), 3);
    SetDay(6);
    world.Frames(1);
    ASSERT_EQ(Count("oBerryBushGrow"), 0u);
    ASSERT_EQ(Count("oBerryBush"), 1u);
    CInstance* bush = Live("oBerryBush")[0];
    EXPECT_EQ(Text(bush, "evolveBsh"), "3");
    // The new bush keeps the id of the sapling it replaced in nearest, and it has that sapling's
    // colour, 3.
    EXPECT_EQ(Get(bush, "nearest"), berry->m_ID);
    EXPECT_EQ(X(bush), kSpotX + 600);
    // The new bush shows its colour only after a step of its own, so the frame has to run before
    // the image is read.
    world.Frames(1);
    EXPECT_EQ(Get(bush, "image_index"), 3);
    EXPECT_EQ(Count("oShadowBush"), 2u) << "the sapling's shadow stays beside the bush's";
    SetDay(34);
    world.Frames(1);
    EXPECT_EQ(Count("oSmallTree"), 1u);
    SetDay(35);
    world.Frames(1);
    EXPECT_EQ(Count("oSmallTree"), 0u);
    ASSERT_EQ(Count("oGrownTree"), 1u);
    EXPECT_EQ(X(Live("oGrownTree")[0]), kSpotX);
    // The grown tree counts from the day it grew, 35, and does not take over the sapling's day 5.
    EXPECT_EQ(Get(Live("oGrownTree")[0], "dayCreated"), 35);
    EXPECT_EQ(Count("oGrowingTreeShadow"), 1u);
}

TEST_F(Fixtures, ABlockedOrSharedSpotTakesTheColourElsewhere)
{
    // The sapling under test has colour 4, and no case expects 4: either the bush lands elsewhere
    // with 0, or it takes the twin's 2.
    const struct
    {
        const char* what;
        bool playerOnSpot, water, twin;
        const char* colour;
    } cases[] = {
        {"the player on the spot: a bush without colour elsewhere", true, false, false, "0"},
        {"a water tile: likewise", false, true, false, "0"},
        {"two saplings on one point: the first in the list gives its colour", false, false, true, "2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.playerOnSpot) Place(player, kSpotX, kSpotY);
        if (c.water) TileAt("tilesWater", kSpotX, kSpotY);
        // The twin has to be made before the sapling under test to come first in the list. The
        // other way round, the bush would find 4 first.
        if (c.twin) Set(Make("oBerryBushGrow", kSpotX, kSpotY, "InstancesActivate"), "evolveBsh", 2);
        CInstance* berry = Make("oBerryBushGrow", kSpotX, kSpotY, "InstancesActivate");
        Set(berry, "evolveBsh", 4);
        // Made on day -1 and looked at on day 0, the sapling is one day old and due to grow. The
        // twin, set to day 0 below, has age 0 and stays.
        Set(berry, "dayCreated", -1);
        SetDay(0);
        // Only the sapling under test grows: the twin waits a day longer.
        for (CInstance* other : Live("oBerryBushGrow"))
            if (other != berry) Set(other, "dayCreated", 0);
        world.Frames(1);
        EXPECT_TRUE(berry->Marked() || Find("oBerryBushGrow", berry->m_ID) == nullptr);
        ASSERT_EQ(Count("oBerryBush"), 1u);
        EXPECT_EQ(Text(Live("oBerryBush")[0], "evolveBsh"), c.colour);
        // Clears bushes, twin and shadows, the water tile and the player's place. Anything left
        // would block the spot of the next case or spoil its count of one bush.
        for (const char* kind : {"oBerryBush", "oBerryBushGrow", "oShadowBush"})
            Kill(kind);
        GameProbe::CallBuiltin("tilemap_clear", {Map("tilesWater"), Num(0)});
        Place(player, kPlayerX, kPlayerY);
        world.Frames(1);
    }
}

TEST_F(Fixtures, ALoadedSaplingFromTheFutureWaits)
{
    SetDay(3);
    CInstance* sapling = Make("oSmallTree", kSpotX, kSpotY, "InstancesActivate");
    Set(sapling, "dayCreated", 10);
    world.Frames(1);
    // The age is the plain difference, 3 - 10 = -7. It is not raised to 0, and a negative age does
    // not make the sapling grow.
    EXPECT_EQ(Get(sapling, "daysOld"), -7);
    EXPECT_EQ(Count("oSmallTree"), 1u);
}

TEST_F(Fixtures, PondsAvoidTheViewThePlayerSnaresTheHouseAndEachOther)
{
    const double left = View("x"), top = View("y"), right = left + View("width"),
                 bottom = top + View("height");
    // A view without width would put its left and right edges on one point, and the cases inside
    // and outside it would no longer differ.
    ASSERT_GT(right, left);
    // low and high are the bounds of the first random draw for the new place, and they tell which
    // rule moved the pond: 3072 to 12944 for the view, 3273 to 12745 for an obstacle. In the view
    // and on the player, the view's range is expected. The view's edges count as inside, but one
    // pixel past the right edge does not.
    const struct
    {
        const char* what;
        double x, y;
        const char* obstacle;
        bool moves;
        double low, high;
    } cases[] = {
        {"on the view's left edge", left, (top + bottom) / 2, nullptr, true, 3072, 12944},
        {"on the view's bottom right corner", right, bottom, nullptr, true, 3072, 12944},
        {"just outside the view", right + 1, bottom, nullptr, false, 0, 0},
        {"in the view and on the player: one move", left + 10, top + 10, "oPlayer", true, 3072, 12944},
        {"on a snare", right + 800, bottom + 800, "oSnare", true, 3273, 12745},
        {"on the house", right + 800, bottom + 800, "oHouse", true, 3273, 12745},
        {"on another pond", right + 800, bottom + 800, "oBodyWater", true, 3273, 12745},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.obstacle && std::string(c.obstacle) == "oPlayer")
            Place(player, c.x, c.y);
        else if (c.obstacle)
            Create(c.obstacle, c.x, c.y);
        // Counted after the obstacle is made, because the obstacle can itself be a pond. The
        // recorder must also exist before the pond, since its draws happen while it is being
        // created.
        const size_t before = Count("oBodyWater");
        RowRecorder draws{"random_range", "choose"};
        const int32_t id = Create("oBodyWater", c.x, c.y);
        // A move replaces the pond: the id that Create returned is no longer found, yet the count
        // has gone up by one. Code that keeps that id would lose the pond.
        EXPECT_EQ(Find("oBodyWater", id) == nullptr, c.moves);
        EXPECT_EQ(Count("oBodyWater"), before + 1);
        CInstance* pond = Live("oBodyWater").back();
        EXPECT_EQ(Get(pond, "image_speed"), 0);
        EXPECT_EQ(Get(pond, "image_index"), Get(pond, "imageIndex"));
        if (c.moves)
        {
            EXPECT_EQ(RowRecorder::Of("random_range").at(0).args.at(0), TextOf(Num(c.low)));
            EXPECT_EQ(RowRecorder::Of("random_range").at(0).args.at(1), TextOf(Num(c.high)));
            EXPECT_EQ(RowRecorder::Of("choose").size(), 2u) << "the moved pond still draws its image";
        }
        // The trunk and the house's shadow are cleared as well, because a house makes both when it
        // is created.
        for (const char* kind : {"oBodyWater", "oSnare", "oHouse", "oHouseShadow", "oTrunk"})
            Kill(kind);
        Place(player, kPlayerX, kPlayerY);
        world.Frames(1);
    }
}

TEST_F(Fixtures, TheHouseMakesItsTrunkOnlyInANewWorld)
{
    CInstance* house = Make("oHouse", 4850, 4936);
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(Count("oTrunk"), 1u);
    // The trunk stands 64 to the right of the house and 8 below it: 4850 + 64 = 4914 and 4936 + 8
    // = 4944.
    EXPECT_EQ(X(Live("oTrunk")[0]), 4914);
    EXPECT_EQ(Y(Live("oTrunk")[0]), 4944);
    EXPECT_EQ(Get(Live("oTrunk")[0], "depth"), -4944);
    ASSERT_EQ(Count("oHouseShadow"), 1u);
    EXPECT_EQ(X(Live("oHouseShadow")[0]), 4850);
    EXPECT_EQ(Get(house, "depth"), -4936);
    Place(house, 4850, 5000);
    world.Frames(1);
    EXPECT_EQ(Get(house, "depth"), -5000);
    // The floor has depth 5 even at y 7000, while the house and trunk use their negated y. A
    // greater depth is drawn first, so the floor lies beneath them.
    EXPECT_EQ(Get(Make("oHouseFloor", 7000, 7000), "depth"), 5);
    // The flag has to be set before the second house is made, as the trunk is decided when the
    // house is created. The shadow is made in either case.
    world.SetGlobal("gameLoad", Num(1));
    Make("oHouse", 6000, 6000);
    EXPECT_EQ(Count("oTrunk"), 1u) << "a loaded game's trunk comes from the save";
    EXPECT_EQ(Count("oHouseShadow"), 2u);
}

class Trunk : public SceneryWorld
{
protected:
    // The base has to be set up first, since the trunk and the player's place need its world. Each
    // test then starts beside a broken trunk.
    void SetUp() override
    {
        SceneryWorld::SetUp();
        trunk = Make("oTrunk", kSpotX, kSpotY);
        ASSERT_NE(trunk, nullptr);
        Near();
    }
    void Near() { Place(player, kSpotX - 4, kSpotY); }
    void Away() { Place(player, kSpotX - 400, kSpotY); }
    // Fills column 0 of the inventory, the item in row 0 and the count in row 1. This is the slot
    // the repairs in these tests take from.
    void Slot(double item, double count)
    {
        GameProbe::CallBuiltin("ds_grid_set", {world.Global("inventory"), Num(0), Num(0), Num(item)});
        GameProbe::CallBuiltin("ds_grid_set", {world.Global("inventory"), Num(0), Num(1), Num(count)});
    }
    std::string SlotText()
    {
        const QXRValue grid = world.Global("inventory");
        return TextOf(GameProbe::CallBuiltin("ds_grid_get", {grid, Num(0), Num(0)})) + " " +
               TextOf(GameProbe::CallBuiltin("ds_grid_get", {grid, Num(0), Num(1)}));
    }
    // Reads repaired, twigs, logs, open, days left. "0 1 0 0 7", for example, is a trunk with its
    // twigs in, still lacking logs and closed, with 7 days.
    std::string Flags()
    {
        std::string text;
        for (const char* name : {"trunkRepaired", "twigRepair", "logRepair", "trunkOpen", "trunkDayRepair"})
            text += TextOf(world.Global(name)) + (std::string(name) == "trunkDayRepair" ? "" : " ");
        return text;
    }
    // The key is released and a second frame run, so the next call is a new press and not a key
    // still held. That frame also lets the trunk's image catch up with its flags.
    void PressE()
    {
        QueuedInput::KeyDown(kKeyE);
        world.Frames(1);
        QueuedInput::KeyUp(kKeyE);
        world.Frames(1);
    }
    CInstance* trunk = nullptr;
};

TEST_F(Trunk, RepairTakesElevenTwigsAndFourLogsOneAPress)
{
    // The steps build on one another, because the flags carry over and only the slot is refilled.
    // Ten twigs are too few; of 16, 11 are taken and 5 stay. Once the twigs are in, another 16
    // remain untouched. Four logs leave 0, which also clears the item, and complete the repair.
    const struct
    {
        const char* what;
        double item, count;
        std::string slot, flags;
    } steps[] = {
        {"10 twigs: nothing", Item_Twig, 10, "1 10", "0 0 0 0 7"},
        {"16 twigs: 5 stay", Item_Twig, 16, "1 5", "0 1 0 0 7"},
        {"twigs again: nothing taken", Item_Twig, 16, "1 16", "0 1 0 0 7"},
        {"3 logs: nothing", Item_Log, 3, "7 3", "0 1 0 0 7"},
        {"4 logs: the slot emptied, repaired", Item_Log, 4, "0 0", "1 1 1 0 7"},
        {"E opens", 0, 0, "0 0", "1 1 1 1 7"},
        {"E closes", 0, 0, "0 0", "1 1 1 0 7"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.what);
        Slot(s.item, s.count);
        PressE();
        EXPECT_EQ(SlotText(), s.slot);
        EXPECT_EQ(Flags(), s.flags);
        EXPECT_EQ(Get(trunk, "image_index"), TextOf(world.Global("trunkRepaired")) == "1" ? 0 : 1);
    }
    PressE();
    Away();
    world.Frames(1);
    EXPECT_EQ(Flags(), "1 1 1 0 7") << "walking off closes";
}

TEST_F(Trunk, NothingIsTakenAwayOrWhilePausedOrWritingANote)
{
    // Eleven twigs are just enough for a repair, so a slot still reading "1 11" shows that
    // distance, pause or notebook stopped it and not a lack of twigs.
    for (auto [what, paused, notes, near] :
         {std::tuple{"away", 0, 0, false}, {"paused", 1, 0, true}, {"notebook open", 0, 1, true}})
    {
        SCOPED_TRACE(what);
        world.SetGlobal("gamePaused", Num(paused));
        world.SetGlobal("notesOpen", Num(notes));
        if (near)
            Near();
        else
            Away();
        Slot(Item_Twig, 11);
        PressE();
        EXPECT_EQ(SlotText(), "1 11");
        EXPECT_EQ(Flags(), "0 0 0 0 7");
    }
    // A repaired trunk still closes when the player walks off while paused.
    world.SetGlobal("gamePaused", Num(1));
    for (const char* name : {"trunkRepaired", "twigRepair", "logRepair", "trunkOpen"})
        world.SetGlobal(name, Num(1));
    // notesOpen is still 1 from the last case, so the trunk closes here with the game paused and
    // the notebook open.
    Away();
    world.Frames(1);
    EXPECT_EQ(Flags(), "1 1 1 0 7");
}

TEST_F(Trunk, ARunOutRepairBreaksAndARenewedOneCountsSevenDays)
{
    for (const char* name : {"trunkRepaired", "twigRepair", "logRepair", "trunkOpen"})
        world.SetGlobal(name, Num(1));
    world.SetGlobal("trunkDayRepair", Num(0));
    // With no days left, one step clears the repair flags, closes the trunk and sets the days back
    // to 7, ready for the next repair.
    world.Frames(1);
    EXPECT_EQ(Flags(), "0 0 0 0 7");
    EXPECT_EQ(Get(trunk, "image_index"), 0) << "the frame follows in the next step";
    world.Frames(1);
    EXPECT_EQ(Get(trunk, "image_index"), 1);
    // Logs go in before twigs here, the reverse of the other repair test, and the trunk ends up
    // repaired all the same.
    Slot(Item_Log, 4);
    PressE();
    Slot(Item_Twig, 11);
    PressE();
    EXPECT_EQ(Flags(), "1 1 1 0 7");
    // A broken trunk keeps its open flag (a new generation leaves it open).
    for (const char* name : {"trunkRepaired", "twigRepair", "logRepair"})
        world.SetGlobal(name, Num(0));
    world.SetGlobal("trunkOpen", Num(1));
    world.Frames(2);
    EXPECT_EQ(Flags(), "0 0 0 1 7");
}

TEST_F(Trunk, TheDrawShowsTheMissingMaterialsOrTheDaysLeft)
{
    // Sprite 82 is the trunk, with frame 1 broken and 0 repaired. Sprite 31 stands for missing
    // twigs and 34 for missing logs: two icons sit 10 to either side of the trunk's x, at 990 and
    // 1010, and a single one at 1000. From afar only the trunk is drawn.
    const struct
    {
        const char* what;
        double repaired, twigs, logs;
        bool near;
        std::vector<std::string> calls;
    } cases[] = {
        {"both missing",
         0,
         0,
         0,
         true,
         {"draw_sprite 82 1 1000 1400", "draw_text_color 995 1380 \"+\" 0 0 0 0 1",
          "draw_sprite 31 0 990 1392", "draw_sprite 34 0 1010 1392"}},
        {"twigs missing", 0, 0, 1, true, {"draw_sprite 82 1 1000 1400", "draw_sprite 31 0 1000 1392"}},
        {"logs missing", 0, 1, 0, true, {"draw_sprite 82 1 1000 1400", "draw_sprite 34 0 1000 1392"}},
        {"repaired",
         1,
         1,
         1,
         true,
         {"draw_sprite 82 0 1000 1400", "draw_circle_color 1009 1400 5 0 0 0",
          "draw_text_ext_transformed 1007 1396 \"7\" 0 30 0.4 0.4 0"}},
        {"away", 0, 0, 0, false, {"draw_sprite 82 1 1000 1400"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("trunkRepaired", Num(c.repaired));
        world.SetGlobal("twigRepair", Num(c.twigs));
        world.SetGlobal("logRepair", Num(c.logs));
        if (c.near)
            Near();
        else
            Away();
        world.Frames(1); // the step sets the frame
        // Made after the step and just before the event, so the list holds the calls of this one
        // draw.
        RowRecorder draws{"draw_sprite", "draw_text_color", "draw_circle_color", "draw_text_ext_transformed"};
        world.CallEvent(trunk, EVENT_DRAW, 0);
        std::vector<std::string> made;
        for (const RowCall& call : RowRecorder::Calls())
        {
            std::string text = call.name;
            for (const std::string& arg : call.args)
                text += " " + arg;
            made.push_back(text);
        }
        // The full list is compared in order, so an extra call or a changed drawing order fails as
        // well as a wrong argument.
        EXPECT_EQ(made, c.calls);
    }
}
} // namespace
