// Harvesting by swinging at plants: the tree's gathering and chopping, the bush's gathering and
// cutting down, the berry bush's stripping; what falls, what the counters keep, and the swings
// that count nothing (pause, notebook, loading, a falling tree, a column that no longer holds the
// hatchet). Draws of random_range are answered by the test where a case needs a given value.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
// Runs the player's collision event against trees, bushes and berry bushes and checks what falls
// and how the plant's counters, the inventory column and the hint flag change. The plants' create
// and step events are quieted by the base class, so a case makes a plant, writes the variables the
// event reads, sets the sprite and the hand, and then hits. Hits are raised directly for exact
// counts; only the first case lets whole game steps find the collision. World and inventory last
// for a whole test, so tables of cases clear their plants and drops between rows. Queued draws
// answer random_range in call order, which ties each list of draws to the order of the drops.
class Harvest : public ItemsWorld
{
protected:
    // A plant under the player with its counters set (names and values).
    CInstance* Plant(const char* object, std::initializer_list<std::pair<const char*, double>> vars)
    {
        CInstance* plant = Make(object, kPlayerX, kPlayerY);
        EXPECT_NE(plant, nullptr);
        for (auto [name, value] : vars)
            world.SetVar(plant, name, Num(value));
        return plant;
    }
    CInstance* Tree(double twigs, double leaves, double sap)
    {
        // The quieted create event sets none of these, so each counter is given here. With
        // hitFallNum at 20 a tree stands through 19 counted chops; cases that need a quick fall
        // lower it to 1 afterwards.
        return Plant("oGrownTree", {{"twigHave", twigs},
                                    {"leafHave", leaves},
                                    {"sapHave", sap},
                                    {"hasHitNum", 0},
                                    {"hitFallNum", 20},
                                    {"hitThisSlash", 0},
                                    {"treeFall", 0}});
    }
    void Swing(double sprite = sPlayerSwing) { world.SetVar(player, "sprite_index", Num(sprite)); }
    // The hatchet in hand, from selected column 0 with `uses`.
    void HoldHatchet(double uses)
    {
        // The hand and the column are separate state, and felling a tree needs both to show the
        // hatchet. Column 0 is the selected one because SetUp leaves selectItem at 0.
        world.SetGlobal("playerHold", Num(Item_Hatchet));
        SetCell("inventory", 0, 0, Item_Hatchet);
        SetCell("inventory", 0, 1, uses);
    }
    // The player's collision event with the plant, run once.
    void Hit(CInstance* plant)
    {
        // The player is self and the plant is other. No step runs, so the plant's hitThisSlash
        // keeps its value between calls unless the case resets it.
        const std::string raised =
            Raised([&] { world.CallEvent(player, EVENT_COLLISION, plant->m_ObjectIndex, plant); });
        EXPECT_EQ(raised, "");
    }
    // Returns text, so flags can be joined into a string and whole numbers compared exactly;
    // counters with fractions go through NumberOf and a tolerance.
    std::string Of(CInstance* plant, const char* name) { return TextOf(world.Var(plant, name)); }
    double NumberOf(CInstance* plant, const char* name) { return world.Var(plant, name).val; }
};

// hitThisSlash blocks a second hit: a swing that finds it at 0 hits and sets it to 1, and a swing
// that finds it at 1 only clears it. Five steps of contact therefore read 1, 0, 1, 0, 1.
TEST_F(Harvest, ASwingTouchingATreeHitsOnEverySecondStep)
{
    CInstance* tree = Tree(100, 100, 100);
    Swing();
    std::string flags;
    for (int step = 1; step <= 5; ++step)
    {
        world.Frames(1);
        flags += Of(tree, "hitThisSlash");
    }
    EXPECT_EQ(flags, "10101");
    // SetUp starts the hint at 1, so 0 shows that a swing by hand has cleared it.
    EXPECT_EQ(TextOf(world.Global("tutorialHit")), "0");
    Swing(sPlayerIdle);
    world.Frames(1);
    EXPECT_EQ(Of(tree, "hitThisSlash"), "0") << "touching without a swing only clears the flag";
}

// Twigs fall while both twigNum and twigHave are above 0, and each twig takes 1 from both. With
// 1.4 drawn and 0.5 left, one twig falls and leaves 0.4 and -0.5, and the negative stock ends the
// loop. Sap follows sapHave alone: a draw of 0.5 with 0.5 left still gives one.
TEST_F(Harvest, ATreeGivesWhatItsDrawsAndCountersAllow)
{
    const struct
    {
        const char* what;
        double twigs, leaves, sap;
        // Each dropped item uses up one offset draw, so a list must hold as many offsets as items
        // fall. For 1.8 twigs that is the draw and two offsets before the leaf draw; one too few
        // would shift every later answer.
        std::vector<double> draws; // twigNum, offsets..., leafNum, offsets..., sapNum, offsets...
        size_t twigCount, leafCount, sapCount;
        double twigHave, twigNum;
    } cases[] = {
        {"1.4 with 0.5 left: one twig", 0.5, 0, 0, {1.4, 0, 0, 0}, 1, 0, 0, -0.5, 0.4},
        {"0.6: at most one twig", 5, 0, 0, {0.6, 0, 0, 0}, 1, 0, 0, 4, -0.4},
        {"1.8 of each with plenty", 5, 5, 5, {1.8, 0, 0, 1.8, 0, 0, 0.9, 0}, 2, 2, 1, 3, -0.2},
        {"sap by sapHave, not by its draw", 0, 0, 0.5, {0, 0, 0.5, 0}, 0, 0, 1, 0, 0},
        {"nothing left: nothing falls", 0, 0, 0, {1.9, 1.9, 0.9}, 0, 0, 0, 0, 1.9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* kind : {"oTwig", "oLeaf", "oSap"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind))});
        // Set back to 1 for each row, since the hit before it left 0 and the check below would
        // otherwise pass without a hit.
        world.SetGlobal("tutorialHit", Num(1));
        CInstance* tree = Tree(c.twigs, c.leaves, c.sap);
        Swing();
        {
            // The block puts the real random_range back before the step at the end of the row, so
            // leftover answers cannot reach other events.
            ScriptedRow draws("random_range", c.draws);
            Hit(tree);
        }
        EXPECT_EQ(Count("oTwig"), c.twigCount);
        EXPECT_EQ(Count("oLeaf"), c.leafCount);
        EXPECT_EQ(Count("oSap"), c.sapCount);
        EXPECT_NEAR(NumberOf(tree, "twigHave"), c.twigHave, 1e-9);
        EXPECT_NEAR(NumberOf(tree, "twigNum"), c.twigNum, 1e-9);
        EXPECT_EQ(Of(tree, "hitThisSlash"), "1");
        EXPECT_EQ(TextOf(world.Global("tutorialHit")), "0");
        for (CInstance* twig : world.Instances("oTwig"))
        {
            EXPECT_EQ(world.Var(twig, "y").val, kPlayerY + 1);
            EXPECT_LE(std::abs(world.Var(twig, "x").val - kPlayerX), 4);
        }
        // The swing sprite is still set, so a tree left under the player could be hit again in the
        // step that follows.
        GameProbe::CallBuiltin("instance_destroy", {Num(tree->m_ID)});
        world.Frames(1);
    }
}

TEST_F(Harvest, TheHatchetFellsATreeAtItsCountOfHits)
{
    CInstance* tree = Tree(5, 5, 5);
    HoldHatchet(10);
    Swing(sPlayerChop);
    for (int hit = 1; hit <= 19; ++hit)
    {
        // A hit leaves the flag at 1 and no step runs to clear it. Without this reset every second
        // pass would only clear the flag, and 19 passes would count 10 hits.
        world.SetVar(tree, "hitThisSlash", Num(0));
        Hit(tree);
    }
    EXPECT_EQ(Of(tree, "hasHitNum"), "19");
    EXPECT_EQ(Of(tree, "treeFall"), "0");
    EXPECT_EQ(treeSounds, 0);
    // Chops that do not fell the tree cost no use: after 19 hits the column still holds item 8
    // with 10 uses. The 20th takes one use and returns hasHitNum to 0.
    EXPECT_EQ(Column("inventory", 0), "8 10");
    world.SetVar(tree, "hitThisSlash", Num(0));
    Hit(tree);
    EXPECT_EQ(treeSounds, 1);
    EXPECT_EQ(Of(tree, "treeFall"), "1");
    EXPECT_EQ(Of(tree, "hasHitNum"), "0");
    EXPECT_EQ(Column("inventory", 0), "8 9");
    EXPECT_EQ(Count("oTwig") + Count("oLeaf") + Count("oSap"), 0u) << "a chop drops nothing";
    EXPECT_EQ(TextOf(world.Global("tutorialHit")), "1");

    // Falling: hits count nothing more.
    world.SetVar(tree, "hitThisSlash", Num(0));
    Hit(tree);
    EXPECT_EQ(Of(tree, "hasHitNum"), "0");
    EXPECT_EQ(Column("inventory", 0), "8 9");
}

TEST_F(Harvest, TheLastUseEmptiesTheColumnAndAStaleColumnCountsNothing)
{
    CInstance* tree = Tree(5, 5, 5);
    // One hit now fells the tree, and felling is what spends a use, so the single use left goes
    // from 1 to 0 and the column is emptied.
    world.SetVar(tree, "hitFallNum", Num(1));
    HoldHatchet(1);
    Swing(sPlayerSwing); // the branch follows the hand, not the sprite
    Hit(tree);
    EXPECT_EQ(Column("inventory", 0), "0 0");
    EXPECT_EQ(treeSounds, 1);

    // The hand still shows the hatchet, the column now holds logs (a number key this step).
    CInstance* other = Tree(5, 5, 5);
    // Written again so that the hand surely shows the hatchet after the last use was spent; the
    // column's item is then the sole reason for the hit to count nothing.
    world.SetGlobal("playerHold", Num(Item_Hatchet));
    SetCell("inventory", 0, 0, Item_Log);
    SetCell("inventory", 0, 1, 4);
    world.SetVar(other, "hitFallNum", Num(1));
    Hit(other);
    EXPECT_EQ(Of(other, "hasHitNum"), "0");
    EXPECT_EQ(Of(other, "treeFall"), "0");
    EXPECT_EQ(Column("inventory", 0), "7 4");
}

TEST_F(Harvest, PauseNotebookAndLoadingStopThePlants)
{
    const struct
    {
        const char* what;
        double paused, notes, loading;
        // A swing that finds the flag at 1 normally clears it. A flag still at 1 means the event
        // stopped before touching it, while the bush under loading gets as far as clearing it.
        std::string bushFlag; // the bush's hitThisSlash after a swing on it at 1
    } cases[] = {
        {"paused", 1, 0, 0, "1"},
        {"notebook open", 0, 1, 0, "1"},
        {"loading: the bush's flag clears", 0, 0, 1, "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("gamePaused", Num(c.paused));
        world.SetGlobal("notesOpen", Num(c.notes));
        world.SetGlobal("loadingProcess", Num(c.loading));
        Swing();
        CInstance* tree = Tree(5, 5, 5);
        world.SetVar(tree, "hitThisSlash", Num(1));
        CInstance* bush = Plant("oBush", {{"fibreHave", 5}, {"hitThisSlash", 1}});
        CInstance* berries = Plant("oBerryBush", {{"fibreHave", 5}, {"berryHave", 5}, {"evolveBsh", 1}});
        ScriptedRow draws("random_range", std::vector<double>(40, 1.0)); // every draw would drop
        Hit(tree);
        Hit(bush);
        Hit(berries);
        // The first round was bare-handed; this one repeats the tree and the berry bush with the
        // hatchet, which would otherwise cut the berry bush down.
        HoldHatchet(10);
        world.SetVar(tree, "hitFallNum", Num(1));
        Hit(tree);
        Hit(berries);
        EXPECT_EQ(Of(tree, "hitThisSlash"), "1");
        EXPECT_EQ(Of(tree, "hasHitNum"), "0");
        EXPECT_EQ(Of(bush, "hitThisSlash"), c.bushFlag);
        EXPECT_EQ(Of(berries, "fibreHave"), "5");
        EXPECT_EQ(Count("oTwig") + Count("oFibre") + Count("oBerryPurp"), 0u);
        EXPECT_EQ(Count("oBerryBush"), 1u);
        EXPECT_EQ(TextOf(world.Global("tutorialHit")), "1");
        for (CInstance* plant : {tree, bush, berries})
            GameProbe::CallBuiltin("instance_destroy", {Num(plant->m_ID)});
        // Empties the hand again so the next row's first round is bare-handed.
        world.SetGlobal("playerHold", Num(0));
        world.Frames(1);
    }
}

// The hatchet drops three fixed fibres and destroys the bush; a draw above 0 adds the remaining
// stock, one fibre per unit begun. With 2.3 left, the stock goes 1.3, 0.3, -0.7, giving three more
// and six in all. By hand the draw limits the count too: 0.6 gives one fibre even with 3 left.
TEST_F(Harvest, ABushGivesFibreByHandAndFallsToTheHatchet)
{
    const struct
    {
        const char* what;
        bool hatchet;
        double fibreHave, draw;
        size_t fibres;
        bool destroyed;
        double fibreHaveAfter;
    } cases[] = {
        {"hatchet, 2.3 left, a draw above 0: three and three", true, 2.3, 1, 6, true, 0},
        {"hatchet, a draw at or below 0: three", true, 2.3, 0, 3, true, 0},
        {"hatchet, nothing left: three", true, -0.5, 3, 3, true, 0},
        {"bare hands, 1.5 left, 1.8 drawn: two", false, 1.5, 1.8, 2, false, -0.5},
        {"bare hands, 0.6 drawn: one", false, 3, 0.6, 1, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the hand is set and column 0 stays empty: a bush falls to what the hand shows,
        // whereas a tree also needs the column to hold the hatchet.
        world.SetGlobal("playerHold", Num(c.hatchet ? double(Item_Hatchet) : 0.0));
        Swing(c.hatchet ? sPlayerChop : sPlayerSwing);
        CInstance* bush = Plant("oBush", {{"fibreHave", c.fibreHave}, {"hitThisSlash", 0}});
        {
            // One answer is queued, for the amount; the fibres' offsets come from the real
            // random_range, so only y is checked below.
            ScriptedRow draws("random_range", {c.draw});
            Hit(bush);
        }
        EXPECT_EQ(Count("oFibre"), c.fibres);
        EXPECT_EQ(Count("oBush"), c.destroyed ? 0u : 1u);
        // A bush that was cut down is gone, so its variables are read only when it still stands.
        if (!c.destroyed)
        {
            EXPECT_NEAR(NumberOf(bush, "fibreHave"), c.fibreHaveAfter, 1e-9);
            EXPECT_EQ(Of(bush, "hitThisSlash"), "1");
        }
        const double offset = c.hatchet ? 3 : 1;
        for (CInstance* fibre : world.Instances("oFibre"))
            EXPECT_EQ(world.Var(fibre, "y").val, kPlayerY + offset);
        GameProbe::CallBuiltin("instance_destroy", {Num(oFibre)});
        GameProbe::CallBuiltin("instance_destroy", {Num(oBush)});
        world.Frames(1);
    }
}

// The draw only decides whether anything falls; the stock decides how much. With berryHave 2.4 and
// a draw of 1, three berries fall, leaving berryHave at -0.6 and berryNum at 1 - 3 = -2. Colour
// picks the berry object, and colour 0 makes none although both counters still fall.
TEST_F(Harvest, ABerryBushDropsAllOrNothingOnEachDraw)
{
    const struct
    {
        const char* what;
        bool hatchet;
        double fibreHave, berryHave, colour;
        std::vector<double>
            draws; // fibreNum, an offset per fibre, berryNum (the berries' offsets fall through)
        size_t fibres, berries;
        const char* berry;
        double fibreHaveAfter, berryHaveAfter, berryNumAfter;
    } cases[] = {
        {"2.4 of colour 3: three red", false, 3.1, 2.4, 3, {-0.5, 1}, 0, 3, "oBerryRd", 3.1, -0.6, -2},
        {"a berry draw at or below 0: none",
         false,
         3.1,
         2.4,
         3,
         {-0.5, -0.2},
         0,
         0,
         "oBerryRd",
         3.1,
         2.4,
         -0.2},
        {"3.1 fibre on a draw above 0: four",
         false,
         3.1,
         2.4,
         3,
         {0.5, 0, 0, 0, 0, -1},
         4,
         0,
         "oBerryRd",
         -0.9,
         2.4,
         -1},
        {"colour 0: none, the counters fall all the same",
         false,
         0,
         2.4,
         0,
         {0, 1.5},
         0,
         0,
         "oBerryRd",
         0,
         -0.6,
         -1.5},
        {"colour 5: blue", false, 0, 1, 5, {0, 1}, 0, 1, "oBerryBle", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.SetGlobal("playerHold", Num(c.hatchet ? double(Item_Hatchet) : 0.0));
        Swing(c.hatchet ? sPlayerChop : sPlayerSwing);
        CInstance* bush = Plant(
            "oBerryBush", {{"fibreHave", c.fibreHave}, {"berryHave", c.berryHave}, {"evolveBsh", c.colour}});
        {
            ScriptedRow draws("random_range", c.draws);
            Hit(bush);
        }
        EXPECT_EQ(Count("oFibre"), c.fibres);
        EXPECT_EQ(Count(c.berry), c.berries);
        EXPECT_NEAR(NumberOf(bush, "fibreHave"), c.fibreHaveAfter, 1e-9);
        EXPECT_NEAR(NumberOf(bush, "berryHave"), c.berryHaveAfter, 1e-9);
        EXPECT_NEAR(NumberOf(bush, "berryNum"), c.berryNumAfter, 1e-9);
        // The bush is destroyed with its drops, since bare hands leave it standing and it would
        // still be under the player in the next row.
        for (const char* kind : {"oFibre", "oBerryRd", "oBerryBle", "oBerryBush"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind))});
        world.Frames(1);
    }
}

TEST_F(Harvest, TheHatchetCutsABerryBushDownAndOnlyLoopFibresSetDepths)
{
    // A fibre lying elsewhere with a depth of its own: only the loop's fibres reset every fibre's.
    CInstance* lying = Make("oFibre", 200, 200);
    ASSERT_NE(lying, nullptr);
    world.SetVar(lying, "depth", Num(5));
    world.SetGlobal("playerHold", Num(Item_Hatchet));
    Swing(sPlayerChop);
    // With both stocks at 0 no loop can drop anything whatever is drawn, so random_range needs no
    // queued answers and the three fibres are the fixed ones.
    CInstance* bare = Plant("oBerryBush", {{"fibreHave", 0}, {"berryHave", 0}, {"evolveBsh", 2}});
    Hit(bare);
    EXPECT_EQ(Count("oBerryBush"), 0u);
    EXPECT_EQ(Count("oFibre"), 4u) << "three fibres from an empty bush";
    EXPECT_EQ(Of(lying, "depth"), "5");

    CInstance* full = Plant("oBerryBush", {{"fibreHave", 1}, {"berryHave", 2}, {"evolveBsh", 2}});
    {
        ScriptedRow draws("random_range", {3}); // the fibre draw; the berry draw falls through
        Hit(full);
    }
    // The four fibres from before are still lying: 4 + 1 + 3 = 8.
    EXPECT_EQ(Count("oFibre"), 8u) << "one loop fibre and three more";
    // The new depth is minus the lying fibre's own y of 200, not a value taken from the fibres
    // dropped near y 400.
    EXPECT_EQ(Of(lying, "depth"), "-200");
    EXPECT_EQ(TextOf(world.Global("tutorialHit")), "1") << "hatchet hits leave the hint";
}
} // namespace
