// The grown plants: placement and replacement, first values, no reseed, shadows, the tree's fall
// and drops, regrowth of trees and bushes and the berry bush's colour.
#include "tests/Game/Scenery/SceneryWorld.h"

namespace
{
// Each test runs the plants' create, step and destroy events in a small test world and reads back
// the instances they leave. Create gives the id, which holds even when the plant destroys itself
// while being made; Make gives the instance, or null once it is gone. A test sets the day, tiles,
// obstacles and any recorded or scripted draws first, since the create event already uses them,
// and then steps the world with world.Frames. The spot (1000, 1400) lies outside the inner square,
// so a plant found inside it has certainly moved.
constexpr double kFreeX = 1000, kFreeY = 1400;

class Plants : public SceneryWorld
{
protected:
    double X(CInstance* instance) { return Get(instance, "x"); }
    double Y(CInstance* instance) { return Get(instance, "y"); }
    // Both ends count as inside, on both axes. The free spot fails on x = 1000 < 3072.
    bool InInnerSquare(CInstance* instance)
    {
        return X(instance) >= 3072 && X(instance) <= 12944 && Y(instance) >= 3072 && Y(instance) <= 12944;
    }
};

// Every plant kind meets every case. The number of plants before and after one Create tells how
// many replacements were made, and the first recorded draw tells which area was tried first.
TEST_F(Plants, ABlockedSpotMakesItsReplacementsInTheirAreas)
{
    const struct
    {
        const char* what;
        // A non-null layer also means that the first draw must start at 0, the whole room, instead
        // of at 3072.
        const char* layer; // a tile under the spot, or null
        const char* obstacle;
        // Zero means the plant stays, so one more instance is expected. Two means a chain: the
        // first replacement gives way to a second and is not listed either.
        size_t replacements;
        bool inner; // the last replacement lies in the inner square
    } cases[] = {
        {"a free spot", nullptr, nullptr, 0, false},
        {"a Coll tile: whole room, then inner square", "Coll", nullptr, 2, true},
        {"water: whole room only, the player not met", "tilesWater", "oPlayer", 1, false},
        {"desert: whole room only", "tilesIslandsDesert", nullptr, 1, false},
        {"the player", nullptr, "oPlayer", 1, true},
        {"a pond", nullptr, "oBodyWater", 1, true},
        {"a snare", nullptr, "oSnare", 1, true},
        {"the house floor", nullptr, "oHouseFloor", 1, true},
    };
    for (const char* plant : {"oGrownTree", "oBush", "oBerryBush"})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(plant) + ": " + c.what);
            // The pointer difference is the row's index, so the rows stand 350 px apart: the last,
            // index 7, is at x = 3450. Its y of 1400 still keeps it outside the inner square.
            const double x = kFreeX + 350 * (&c - cases), y = kFreeY;
            if (c.layer) TileAt(c.layer, x, y);
            // The null test must come first, as a std::string cannot be built from null. The
            // player already exists and is moved, where other obstacles are created.
            if (c.obstacle && std::string(c.obstacle) == "oPlayer")
            {
                Place(player, x, y);
            }
            else if (c.obstacle)
                Create(c.obstacle, x, y);
            // Away from the room's room-wide draws only the replacements are made.
            RowRecorder draws{"random_range"};
            // Counted just before Create, so that the difference holds only what this one call
            // left behind.
            const size_t before = world.Instances(plant).size();
            const int32_t id = Create(plant, x, y);
            const std::vector<CInstance*> all = world.Instances(plant);
            // The plant itself is gone from the lists once destroyed.
            EXPECT_EQ(all.size() - before, c.replacements > 0 ? c.replacements : 1);
            EXPECT_EQ(Find(plant, id) == nullptr, c.replacements > 0) << "the plant itself goes";
            if (c.replacements > 0)
            {
                // The newest instance is last in the list, so for the Coll row this is the second
                // replacement, the one due in the inner square.
                CInstance* last = all.back();
                if (c.inner)
                {
                    EXPECT_TRUE(InInnerSquare(last)) << X(last) << " " << Y(last);
                }
                // The first replacement's spot comes from the room-wide area: [0, room_width).
                EXPECT_EQ(TextOf(Num(RowRecorder::Of("random_range").at(0).args.size())), "2");
                const bool wholeRoom = c.layer != nullptr;
                EXPECT_EQ(RowRecorder::Of("random_range").at(0).args.at(0), wholeRoom ? "0" : "3072");
            }
            // A spot depends on the row alone, so the next plant kind uses the same ones. An
            // obstacle, tile or player left behind would block its free or differently blocked
            // cases.
            Kill(plant);
            for (const char* kind :
                 {"oGrownTreeShadow", "oShadowBush", "oBodyWater", "oSnare", "oHouseFloor"})
                Kill(kind);
            GameProbe::CallBuiltin("tilemap_clear", {Map("Coll"), Num(0)});
            GameProbe::CallBuiltin("tilemap_clear", {Map("tilesWater"), Num(0)});
            GameProbe::CallBuiltin("tilemap_clear", {Map("tilesIslandsDesert"), Num(0)});
            Place(player, kPlayerX, kPlayerY);
            world.Frames(1);
        }
}

TEST_F(Plants, MarkedOrCulledObstaclesAndOtherPlantsDoNotBlock)
{
    // Tree and bush share one point exactly, so their masks overlap.
    Make("oGrownTree", kFreeX, kFreeY);
    CInstance* bush = Make("oBush", kFreeX, kFreeY);
    EXPECT_NE(bush, nullptr) << "plants stand on plants";
    Make("oBodyWater", kFreeX + 600, kFreeY);
    // Culling leaves the pond in the room but out of the active instances, so the berry bush at
    // the same point is not blocked.
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(oBodyWater)});
    world.Frames(1);
    EXPECT_NE(Make("oBerryBush", kFreeX + 600, kFreeY), nullptr) << "a culled pond";
}

TEST_F(Plants, FirstValuesAndLooks)
{
    // The day comes before the plants because dayCreated is stamped as they are made.
    SetDay(12);
    CInstance* tree = Make("oGrownTree", kFreeX, kFreeY);
    CInstance* bush = Make("oBush", kFreeX + 300, kFreeY);
    CInstance* berry = Make("oBerryBush", kFreeX + 600, kFreeY);
    ASSERT_TRUE(tree && bush && berry);
    EXPECT_GE(Get(tree, "image_index"), 1);
    EXPECT_LT(Get(tree, "image_index"), 3);
    EXPECT_EQ(Get(tree, "image_speed"), 0);
    EXPECT_EQ(Get(tree, "depth"), -kFreeY);
    const double hits = Get(tree, "hitFallNum");
    EXPECT_TRUE(hits == 20 || hits == 30 || hits == 40 || hits == 50) << hits;
    for (const char* zero : {"treeFall", "treeFallAngle", "hitThisSlash", "hasHitNum", "daysOld"})
        EXPECT_EQ(Text(tree, zero), "0") << zero;
    EXPECT_EQ(Get(tree, "dayCreated"), 12);
    EXPECT_TRUE(Get(tree, "twigHave") >= 1 && Get(tree, "twigHave") < 4);
    EXPECT_TRUE(Get(tree, "leafHave") >= 1 && Get(tree, "leafHave") < 3);
    EXPECT_TRUE(Get(tree, "sapHave") >= 1 && Get(tree, "sapHave") < 2);
    // Compared in single precision, so rounding in one of the two does not fail the test.
    EXPECT_FLOAT_EQ(float(Get(bush, "image_index")), float(Get(bush, "imageIndex")));
    EXPECT_LT(Get(bush, "imageIndex"), 2);
    // Read as text because an undefined value has no number to compare.
    EXPECT_EQ(Text(bush, "daysOld"), "undefined") << "the bush's step sets it";
    EXPECT_EQ(Get(bush, "dayCreated"), 12);
    EXPECT_TRUE(Get(bush, "fibreHave") >= 1 && Get(bush, "fibreHave") < 5);
    EXPECT_EQ(Get(berry, "image_index"), 1);
    EXPECT_EQ(Text(berry, "evolveBsh"), "0");
    EXPECT_EQ(Text(berry, "evolvedNum"), "0");
    EXPECT_TRUE(Get(berry, "berryHave") >= 1 && Get(berry, "berryHave") < 3);
    EXPECT_EQ(Count("oGrownTreeShadow"), 1u);
    // The bush and the berry bush share this shadow kind, one each; the tree has its own kind.
    EXPECT_EQ(Count("oShadowBush"), 2u);
}

TEST_F(Plants, TreesMadeInOneStepDrawApartWithoutReseeding)
{
    // A fixed seed makes the draws repeatable. The recorder is set after it and before the first
    // tree, so it sees any reseeding by the trees.
    GameProbe::CallBuiltin("random_set_seed", {Num(7)});
    RowRecorder reseeds{"randomize"};
    CInstance* a = Make("oGrownTree", kFreeX, kFreeY);
    CInstance* b = Make("oGrownTree", kFreeX + 300, kFreeY);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(RowRecorder::Of("randomize").size(), 0u);
    EXPECT_NE(Get(a, "leafHave"), Get(b, "leafHave"));
    EXPECT_NE(Get(a, "sapHave"), Get(b, "sapHave"));
    // Relocations under the same seed spread out.
    TileAt("tilesWater", kFreeX + 600, kFreeY);
    std::set<std::pair<double, double>> spots;
    // Twenty trees are made on one water tile. The set drops equal points, so its size matches the
    // count of live trees only if no two share a spot.
    for (int i = 0; i < 20; ++i)
        Create("oGrownTree", kFreeX + 600, kFreeY);
    for (CInstance* tree : Live("oGrownTree"))
        spots.insert({X(tree), Y(tree)});
    EXPECT_EQ(spots.size(), Count("oGrownTree"));
}

TEST_F(Plants, ATreeShadowOnASnareGoesABushShadowStays)
{
    Make("oSnare", kFreeX, kFreeY);
    ASSERT_EQ(Make("oGrownTreeShadow", kFreeX, kFreeY), nullptr);
    EXPECT_NE(Make("oShadowBush", kFreeX, kFreeY), nullptr);
    for (const char* layer : {"tilesWater", "tilesIslandsDesert", "Coll"})
    {
        SCOPED_TRACE(layer);
        // The tile is cleared at the end of each pass, so each layer is shown to block by itself.
        TileAt(layer, kFreeX + 600, kFreeY);
        EXPECT_EQ(Make("oShadowBush", kFreeX + 600, kFreeY), nullptr);
        EXPECT_EQ(Make("oGrownTreeShadow", kFreeX + 600, kFreeY), nullptr);
        GameProbe::CallBuiltin("tilemap_clear", {Map(layer), Num(0)});
    }
}

TEST_F(Plants, APlantRemovesOnlyAShadowItsMaskOverlaps)
{
    // The tree removes its own shadow; a far tree shadow stays.
    CInstance* far = Make("oGrownTreeShadow", kFreeX + 1000, kFreeY);
    CInstance* tree = Make("oGrownTree", kFreeX, kFreeY);
    ASSERT_TRUE(far && tree);
    GameProbe::CallBuiltin("instance_destroy", {Num(tree->m_ID)});
    // Comparing the whole list shows both that the tree's own shadow went and that nothing else
    // did.
    EXPECT_EQ(Live("oGrownTreeShadow"), std::vector<CInstance*>{far});
    // A bush whose shadow is gone leaves a live bush's shadow alone.
    CInstance* bush = Make("oBush", kFreeX, kFreeY);
    CInstance* other = Make("oBerryBush", kFreeX + 1000, kFreeY);
    ASSERT_TRUE(bush && other);
    const std::vector<CInstance*> shadows = Live("oShadowBush");
    ASSERT_EQ(shadows.size(), 2u);
    // The bush was made first, so shadows[0] is its own. With that gone, destroying the bush finds
    // no shadow on its point, and the other's, 1000 px away, must stay.
    GameProbe::CallBuiltin("instance_destroy", {Num(shadows[0]->m_ID)});
    GameProbe::CallBuiltin("instance_destroy", {Num(bush->m_ID)});
    EXPECT_EQ(Live("oShadowBush"), std::vector<CInstance*>{shadows[1]});
    // Two shadows on one point: the first in the list goes; a culled one is never taken.
    CInstance* first = Make("oShadowBush", kFreeX, kFreeY);
    CInstance* second = Make("oShadowBush", kFreeX, kFreeY);
    CInstance* berry = Make("oBerryBush", kFreeX, kFreeY);
    ASSERT_TRUE(first && second && berry);
    // Three shadows now lie on the point: first, second and the berry bush's own. Culling the
    // first leaves the second as the earliest active one.
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(first->m_ID)});
    const std::vector<CInstance*> before = Live("oShadowBush"); // ..., first, second, the berry's
    GameProbe::CallBuiltin("instance_destroy", {Num(berry->m_ID)});
    EXPECT_FALSE(first->Marked()) << "culled";
    EXPECT_TRUE(second->Marked()) << "first of the two active ones on the point";
    EXPECT_FALSE(before.back()->Marked());
}

TEST_F(Plants, AFelledTreeFallsNinetyStepsThenDropsAndGoes)
{
    CInstance* tree = Make("oGrownTree", kFreeX, kFreeY);
    ASSERT_NE(tree, nullptr);
    const double angle = Get(tree, "image_angle");
    // Setting the flag stands in for the fatal hit. The fall then turns the tree by one degree a
    // step.
    Set(tree, "treeFall", 1);
    world.Frames(89); // the step of the fatal hit counts as the first
    EXPECT_EQ(Get(tree, "treeFallAngle"), 89);
    EXPECT_EQ(Get(tree, "image_angle"), angle - 89);
    EXPECT_EQ(Count("oGrownTree"), 1u);
    // The drops of the 90th step (s + 89): logs 2.3, twigs 1.000005, acorns 2.0, sap 3.5, feathers 1.5,
    // leaves 1.5; each item's offset drawn after its count.
    ScriptedRow draws("random_range", {2.3, 0, 0, 0, 1.000005, 0, 2.0, 3.5, 0, 0, 1.5, 0, 1.5});
    // The script is read strictly in order: 2.3 and three offsets make three logs, 1.000005 and
    // one offset a twig, 2.0 no acorn, 3.5 and two offsets two saps, 1.5 and one offset a feather,
    // and the last 1.5 no leaf. One draw more or less in the event shifts all the later numbers.
    world.Frames(1);
    EXPECT_EQ(Find("oGrownTree", tree->m_ID), nullptr);
    EXPECT_EQ(Count("oGrownTreeShadow"), 0u) << "its destroy event took its shadow";
    EXPECT_EQ(Count("oLog"), 3u);
    EXPECT_EQ(Count("oTwig"), 1u);
    EXPECT_EQ(Count("oAcorn"), 0u);
    EXPECT_EQ(Count("oSap"), 2u);
    EXPECT_EQ(Count("oFeather"), 1u);
    EXPECT_EQ(Count("oLeaf"), 0u) << "1.5 leaves pass the guard and repeat -0.5 times";
    for (CInstance* log : Live("oLog"))
        EXPECT_EQ(Y(log), kFreeY);
}

TEST_F(Plants, RegrowthEverySevenDaysOnePeriodPerStep)
{
    SetDay(10);
    CInstance* tree = Make("oGrownTree", kFreeX, kFreeY);
    CInstance* berry = Make("oBerryBush", kFreeX + 300, kFreeY);
    ASSERT_TRUE(tree && berry);
    // 5.2 lies above the first range of 1 to 4, so it serves as a marker that a refill overwrites.
    Set(tree, "twigHave", 5.2);
    SetDay(16);
    world.Frames(1);
    EXPECT_EQ(Get(tree, "twigHave"), 5.2);
    // Day 16 is six days after the stamp of 10 and changes nothing; day 17 is the seventh, refills
    // the tree and moves the stamp to 17.
    SetDay(17);
    world.Frames(1);
    EXPECT_EQ(Get(tree, "dayCreated"), 17);
    EXPECT_NE(Get(tree, "twigHave"), 5.2);
    SetDay(24);
    world.Frames(1);
    EXPECT_EQ(Get(tree, "dayCreated"), 24);
    // One for the refill on day 17 and one for that on day 24.
    EXPECT_EQ(Get(berry, "evolvedNum"), 2);
    // Asleep from day 24 to 44: two refills in two steps, then none.
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(oGrownTree)});
    SetDay(44);
    world.Frames(1);
    GameProbe::CallBuiltin("instance_activate_object", {Num(oGrownTree)});
    world.Frames(1);
    // Twenty days have passed since the stamp of 24. One refill moves it by seven days, not to
    // today: 24 + 7 = 31, and 44 - 31 = 13.
    EXPECT_EQ(Get(tree, "daysOld"), 13);
    world.Frames(1);
    // The second refill gives 31 + 7 = 38 and 44 - 38 = 6. That is below seven, so the third step
    // leaves the stamp at 38.
    EXPECT_EQ(Get(tree, "daysOld"), 6);
    world.Frames(1);
    EXPECT_EQ(Get(tree, "dayCreated"), 38);
}

TEST_F(Plants, AWildBerryBushTakesItsColourFromTheSecondRefill)
{
    CInstance* berry = Make("oBerryBush", kFreeX, kFreeY);
    ASSERT_NE(berry, nullptr);
    // A new bush starts at 0, so the value is set by hand here.
    Set(berry, "evolveBsh", 1);
    SetDay(7);
    world.Frames(1);
    EXPECT_EQ(Text(berry, "evolveBsh"), "1");
    EXPECT_EQ(Get(berry, "image_index"), 1);
    SetDay(14);
    ScriptedRow chosen("choose", {1, 3});
    world.Frames(1);
    EXPECT_EQ(Text(berry, "evolveBsh"), "1") << "a draw of 1 waits";
    // The day has not changed: after a draw of 1 the bush draws again on the next step, and the
    // scripted 3 is taken.
    world.Frames(1);
    EXPECT_EQ(Text(berry, "evolveBsh"), "3");
    EXPECT_EQ(Get(berry, "image_index"), 3);
    world.Frames(1);
    EXPECT_EQ(ScriptedRow::Calls(), 2) << "a colour other than 1 stays";
    // Without berries the image is 0 whatever the colour, here still 3.
    Set(berry, "berryHave", 0);
    world.Frames(1);
    EXPECT_EQ(Get(berry, "image_index"), 0) << "bare";
}

TEST_F(Plants, ABushMovesOffWhatIsBuiltOnIt)
{
    CInstance* bush = Make("oBush", kFreeX, kFreeY);
    ASSERT_NE(bush, nullptr);
    // The floor comes after the bush, so it is the bush's step that must notice it, not its create
    // event.
    Make("oHouseFloor", kFreeX, kFreeY);
    world.Frames(1);
    EXPECT_EQ(Find("oBush", bush->m_ID), nullptr);
    ASSERT_EQ(Count("oBush"), 1u);
    EXPECT_TRUE(InInnerSquare(Live("oBush")[0]));
}

TEST_F(Plants, ATreeMovingOffAnObstacleTakesTheTreeShadowUnderIt)
{
    // Two trees stand on the spot, one shadow each.
    ASSERT_NE(Make("oGrownTree", kFreeX, kFreeY), nullptr);
    ASSERT_NE(Make("oGrownTree", kFreeX, kFreeY), nullptr);
    CInstance* far = Make("oGrownTreeShadow", kFreeX + 1000, kFreeY);
    ASSERT_NE(far, nullptr);
    // The list runs in order of making, so the first two are the trees' shadows and the far one,
    // made last, is left out.
    const std::vector<CInstance*> under = {Live("oGrownTreeShadow").at(0), Live("oGrownTreeShadow").at(1)};
    Place(player, kFreeX, kFreeY);
    // Create is used because these two move off the player at once, and only their effect on the
    // shadows matters.
    Create("oBush", kFreeX, kFreeY);
    Create("oBerryBush", kFreeX, kFreeY);
    EXPECT_FALSE(under[0]->Marked() || under[1]->Marked()) << "a bush moving off leaves tree shadows alone";
    // Moving off, the tree takes one shadow under it before its own exists, and its destroy event
    // the other.
    const int32_t moved = Create("oGrownTree", kFreeX, kFreeY);
    EXPECT_EQ(Find("oGrownTree", moved), nullptr);
    EXPECT_TRUE(under[0]->Marked() && under[1]->Marked());
    EXPECT_FALSE(far->Marked());
    // Three shadows, less the two taken, plus the replacement's one.
    EXPECT_EQ(Count("oGrownTreeShadow"), 2u) << "the far one and the replacement's";
}

TEST_F(Plants, AMovedPlantKeepsFreshStampsAndItsCreatorsWriteMissesIt)
{
    SetDay(20);
    Place(player, kFreeX, kFreeY);
    for (const char* plant : {"oGrownTree", "oBush", "oBerryBush"})
    {
        SCOPED_TRACE(plant);
        // A loader writes its saved stamp to the id instance_create_layer gave.
        const int32_t id = Create(plant, kFreeX, kFreeY);
        // The returned id is already dead, so a value written to it cannot reach the replacement,
        // which has an id of its own.
        EXPECT_EQ(TextOf(GameProbe::CallBuiltin("instance_exists", {Num(id)})), "0");
        EXPECT_EQ(Find(plant, id), nullptr);
        CInstance* replacement = Live(plant).back();
        EXPECT_EQ(Get(replacement, "dayCreated"), 20) << "stamped anew where it stands";
    }
}
} // namespace
