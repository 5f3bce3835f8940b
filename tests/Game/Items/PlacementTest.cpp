// The world items' create events: the placement check (water, "Coll" tiles, depth), the tools'
// uses, the canoe parts' picture and the small rock that never stays on the house.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
// A pond (its precise mask covers its middle) and a house with its floor, away from each other.
constexpr double kPondX = 700, kPondY = 300;
constexpr double kHouseX = 1000, kHouseY = 1000;

class Placement : public ItemsWorld
{
protected:
    // The next number of the generator, as random(1) draws it.
    static double NextDraw() { return GameProbe::CallBuiltin("random", {Num(1)}).val; }
};

// The number of tilemap_get_at_pixel calls shows the order of the check. Active water is tested
// first and ends it, so the twig at the pond (700, 300) expects 0 tile reads. The other cases get
// past the water test and expect 1 read, whose answer alone decides whether the twig stays.
TEST_F(Placement, AnItemStaysUnlessItLiesOnActiveWaterOrACollTile)
{
    Make("oBodyWater", kPondX, kPondY);
    Make("oBodyWater", 1500, 300); // deactivated below: not seen
    CollTileAt(200, 200);
    // All ponds are switched off, then just the region from (690, 290) to (710, 310) is switched
    // on again. That brings back the first pond and leaves the one at (1500, 300) inactive.
    GameProbe::CallBuiltin("instance_deactivate_object", {Num(oBodyWater)});
    GameProbe::CallBuiltin("instance_activate_region",
                           {Num(kPondX - 10), Num(kPondY - 10), Num(20), Num(20), Num(1)});
    world.Frames(1); // the activation lists applied
    const struct
    {
        const char* where;
        double x, y;
        bool stays;
        int tileReads;
    } cases[] = {
        {"over water: no tile read", kPondX, kPondY, false, 0}, {"on a Coll tile", 200, 200, false, 1},
        {"beside the tile, an empty cell", 216, 200, true, 1},  {"outside the tilemap", 2000, 2000, true, 1},
        {"over deactivated water", 1500, 300, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        // Made anew for each case, just before the twig, so that the count covers this one
        // placement.
        RowRecorder tiles{"tilemap_get_at_pixel"};
        CInstance* twig = Make("oTwig", c.x, c.y);
        // An item removed by its own create event comes back from Make as null.
        EXPECT_EQ(twig != nullptr, c.stays);
        EXPECT_EQ(int(RowRecorder::Of("tilemap_get_at_pixel").size()), c.tileReads);
        if (twig)
        {
            EXPECT_EQ(TextOf(world.Var(twig, "collisionMap")), TextOf(CollMap()));
        }
    }
}

// Items do not count as obstacles for each other: six are made at one point, two of them of the
// same kind, and none is refused.
TEST_F(Placement, ManyItemsAtOnePointAllStay)
{
    for (const char* object : {"oTwig", "oTwig", "oLog", "oHide", "oRockShard", "oPaddle"})
        EXPECT_NE(Make(object, 320, 320), nullptr) << object;
    EXPECT_EQ(Count("oTwig"), 2u);
}

TEST_F(Placement, DepthIsMinusYAlsoForARemovedItem)
{
    Make("oBodyWater", kPondX, kPondY);
    std::vector<std::string> depths;
    // A removed item can't be read once Make has returned, so the depth is taken inside the create
    // event, right after the original code has run. The list grows in the order of the Make calls:
    // y 100 gives -100, then the pond's y of 300 gives -300.
    GameWorld::StandIn reader(
        world.Row("ksc_Object_oLeaf_Create_0"),
        [&](CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
        {
            reader.original(self, other, result, argc, args);
            depths.push_back(TextOf(world.Var(self, "depth")));
            return result;
        });
    EXPECT_NE(Make("oLeaf", 320, 100), nullptr);
    EXPECT_EQ(Make("oLeaf", kPondX, kPondY), nullptr);
    EXPECT_EQ(depths, (std::vector<std::string>{"-100", TextOf(Num(-kPondY))}));
}

TEST_F(Placement, WithoutACollLayerOnlyWaterRemoves)
{
    Make("oBodyWater", kPondX, kPondY);
    GameProbe::CallBuiltin("layer_destroy", {GameProbe::CallBuiltin("layer_get_id", {Str("Coll")})});
    // Emptied after the layer is gone, so that the message searched for below can come just from
    // making the fibre.
    world.runner.debug.text.clear();
    CInstance* fibre = Make("oFibre", 200, 200);
    ASSERT_NE(fibre, nullptr);
    // With no tilemap to find, the stored id is -1. The tile lookup is still made with it, which
    // the debug message proves, and its answer does not remove the item.
    EXPECT_EQ(TextOf(world.Var(fibre, "collisionMap")), "-1");
    EXPECT_NE(world.runner.debug.text.find("tilemap_get_at_pixel() - couldn't find specified tilemap"),
              std::string::npos)
        << world.runner.debug.text;
    EXPECT_EQ(Make("oFibre", kPondX, kPondY), nullptr);
}

// The create event overwrites the uses, so a creator has to set them after the call that makes the
// tool. Traced here: 9 before the event, 0 right after it, 7 once the creator has written its own
// number.
TEST_F(Placement, AToolLiesWithNoUsesUntilItsCreatorGivesThem)
{
    for (const char* tool : {"oHatchet", "oBow", "oShovel"})
    {
        SCOPED_TRACE(tool);
        std::string atCreate;
        GameWorld::StandIn reader(
            world.Row(std::string("ksc_Object_") + tool + "_Create_0"),
            [&](CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args) -> QXRValue&
            {
                world.SetVar(self, "durability", Num(9)); // what a reused slot held
                reader.original(self, other, result, argc, args);
                atCreate = TextOf(world.Var(self, "durability"));
                return result;
            });
        CInstance* made = Make(tool, 320, 320);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(atCreate, "0");
        world.SetVar(made, "durability", Num(7)); // the creator, after the call
        EXPECT_EQ(TextOf(world.Var(made, "durability")), "7");
        EXPECT_EQ(TextOf(world.Var(made, "depth")), "-320");
    }
}

TEST_F(Placement, ACanoePartShowsFrame0Or1AndDrawsOnceAlsoWhenRemoved)
{
    Make("oBodyWater", kPondX, kPondY);
    // The first run from the seed records what the second number is. After reseeding, the removed
    // part is made and the next draw must be that second number. Had the part drawn nothing, the
    // first number would come instead; had it drawn two, the third.
    GameProbe::CallBuiltin("random_set_seed", {Num(67)});
    NextDraw();
    const double second = NextDraw();
    GameProbe::CallBuiltin("random_set_seed", {Num(67)});
    EXPECT_EQ(Make("oCanoeParts", kPondX, kPondY), nullptr);
    EXPECT_EQ(NextDraw(), second) << "the removed part took one number";

    std::set<int> frames;
    // Sixteen parts in a row from x 100 to 400, clear of the pond. The draws continue from the
    // fixed seed, so seeing both frames does not depend on luck.
    for (int i = 0; i < 16; ++i)
    {
        CInstance* part = Make("oCanoeParts", 100 + 20 * i, 100);
        ASSERT_NE(part, nullptr);
        const double index = world.Var(part, "image_index").val;
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 2);
        EXPECT_EQ(world.Var(part, "image_speed").val, 0);
        // The index may be a fraction, and the whole part is the frame counted: 1.6 would count as
        // frame 1.
        frames.insert(int(index));
    }
    EXPECT_EQ(frames, (std::set<int>{0, 1}));
}

class SmallRock : public Placement
{
protected:
    void SetUp() override
    {
        Placement::SetUp();
        Make("oHouse", kHouseX, kHouseY);
        Make("oHouseFloor", kHouseX, kHouseY);
        Make("oBodyWater", kPondX, kPondY);
    }
    // The rocks lying, as "x y".
    std::vector<std::string> Rocks()
    {
        std::vector<std::string> rocks;
        for (CInstance* rock : world.Instances("oSmallRock"))
            rocks.push_back(TextOf(world.Var(rock, "x")) + " " + TextOf(world.Var(rock, "y")));
        return rocks;
    }
};

// Make returns null and yet one rock lies in the world: the rock made on the house is gone and
// another instance has taken its place. The seed keeps the drawn point the same in each run; a
// free draw could hit the pond, where the rock would be lost.
TEST_F(SmallRock, OnTheHouseItMovesToARandomPointOfTheMap)
{
    GameProbe::CallBuiltin("random_set_seed", {Num(67)});
    EXPECT_EQ(Make("oSmallRock", kHouseX, kHouseY - 40), nullptr);
    const std::vector<CInstance*> rocks = world.Instances("oSmallRock");
    ASSERT_EQ(rocks.size(), 1u);
    for (const char* axis : {"x", "y"})
    {
        EXPECT_GE(world.Var(rocks[0], axis).val, 64) << axis;
        EXPECT_LT(world.Var(rocks[0], axis).val, 15936) << axis;
    }
}

// One relocation draws two numbers, x and then y, so the count of draws tells how often the rock
// moved. In the last case the pair (1000, 1000) lies on the house again, so a second pair is
// drawn: 4 draws, and the rock ends at (5000, 5100).
TEST_F(SmallRock, WhereItGoesDecidesWhatHappensNext)
{
    const struct
    {
        const char* what;
        double x, y;               // where the rock is made
        std::vector<double> draws; // the answers of random_range
        int drawn;                 // numbers drawn
        std::vector<std::string> rocks;
    } cases[] = {
        {"off the house: no draw", 320, 320, {}, 0, {"320 320"}},
        {"on the house and its floor: one relocation", kHouseX, kHouseY + 4, {3000, 3100}, 2, {"3000 3100"}},
        {"onto water: lost", kHouseX, kHouseY + 4, {kPondX, kPondY}, 2, {}},
        {"onto the house again: it moves again",
         kHouseX,
         kHouseY - 40,
         {kHouseX, kHouseY, 5000, 5100},
         4,
         {"5000 5100"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rocks left by the case before would show up in Rocks(), so they are destroyed and a
        // frame is run before the next rock is made.
        for (CInstance* rock : world.Instances("oSmallRock"))
            GameProbe::CallBuiltin("instance_destroy", {Num(rock->m_ID)});
        world.Frames(1);
        // Set up after that frame, so that the draws counted are those made while placing the
        // rock.
        ScriptedRow draws("random_range", c.draws);
        Make("oSmallRock", c.x, c.y);
        EXPECT_EQ(ScriptedRow::Calls(), c.drawn);
        EXPECT_EQ(Rocks(), c.rocks);
    }
}
} // namespace
