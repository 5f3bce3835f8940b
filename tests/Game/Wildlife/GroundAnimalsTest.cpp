// The deer and the wolf, side by side where they share a rule: creation and replacement, the
// rest, the walk and its turns, the flee (both orders, a blocked one, its timer), the pause; and
// the loot every animal an arrow kills drops.
#include "tests/Game/Wildlife/WildlifeWorld.h"

namespace
{
// What differs between the deer and the wolf, so that one test body can check both. The rows of
// kKinds fill the fields by position: a new or moved field must be changed in both rows too.
struct Kind
{
    const char* object;
    // Length of a rest in steps, counting the step that starts it and the one that ends it.
    double idleSteps;
    double up, down, left, right, idle;
    // The values of `dir` that walk up and down. They are swapped between the kinds: -1 is up for
    // the deer and down for the wolf. Right (1) and left (2) are the same for both.
    double codeUp, codeDown;
    // Animation speeds of the flee. The ground decides which one applies, not the direction: the
    // rows on open ground expect fleeAcross even when running down, those with a tile on the right
    // expect fleeUpDown even when running left.
    double fleeAcross, fleeUpDown;
    double health;
};
// The deer must stay first: the test of the rest started at nineteen takes it as kKinds[0].
constexpr Kind kKinds[] = {
    {"oDeer", 20, sDeerUp, sDeerDown, sDeerLeft, sDeerRight, sDeerIdle, -1, -2, 0.75, 1, 100},
    {"oWolf", 12, sWolfUp, sWolfDown, sWolfLeft, sWolfRight, sWolfIdle, -2, -1, 1.5, 2, 200},
};

// Fixture for tests that loop over kinds and cases within one world. Clear ends a pass so that the
// next one meets no leftover animal, obstacle, tile or loot, and no player nearby.
class GroundAnimals : public WildlifeWorld
{
protected:
    // An animal at (x, y), far from the player, out of view; in the middle of its "Coll" cell so
    // that the four points 10 pixels away lie in the four neighbouring cells.
    CInstance* Animal(const Kind& kind, double x = kX, double y = kY)
    {
        CInstance* animal = Make(kind.object, x, y);
        EXPECT_NE(animal, nullptr);
        return animal;
    }
    void Clear()
    {
        // Given an object index instead of an instance id, instance_destroy removes every instance
        // of that object. An object newly used by a test that calls Clear belongs in this list.
        for (const char* kind : {"oDeer", "oWolf", "oBird", "oHouse", "oHouseFloor", "oBodyWater", "oFence",
                                 "oHide", "oMeat", "oFeather"})
            GameProbe::CallBuiltin("instance_destroy", {Num(GameProbe::ObjectIndex(kind))});
        // Tiles are no instances, so they need a call of their own; 0 empties every cell.
        GameProbe::CallBuiltin("tilemap_clear", {Map(), Num(0)});
        Place(player, kFarX, kFarY);
        world.Frames(1);
    }
    // 2008 is 125 * 16 + 8, the centre of a 16-pixel cell: 10 pixels to the right, 2018 is already
    // in the next cell, which begins at 2016.
    static constexpr double kX = 2008, kY = 2008;
};

TEST_F(GroundAnimals, CreateSetsTheirVariables)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.object);
        CInstance* animal = Animal(kind);
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(Text(animal, "state"), "\"Wandering\"");
        // These start the same way for both kinds except for the health. The depth is the negated
        // y, here -2008.
        for (auto [name, value] : {std::pair{"dir", 1.0},
                                   {"dirtime", 0.0},
                                   {"fleetime", 0.0},
                                   {"idleTime", 0.0},
                                   {"alertDistance", 90.0},
                                   {"depth", -kY},
                                   {"healthPercent", kind.health}})
            EXPECT_EQ(Get(animal, name), value) << name;
        EXPECT_EQ(Get(animal, "collisionMap"), Map().val);
        EXPECT_EQ(world.Var(animal, "deathReason").kind, VALUE_INT64);
        EXPECT_EQ(TextOf(world.Var(animal, "deathReason")), "0");
    }
    // The loop does not call Clear, so its deer and wolf are still there for the variables that
    // are checked for one kind alone.
    CInstance* wolf = Live("oWolf").at(0);
    for (const char* zero : {"nightWolf", "attackFlee", "hitThisAttack"})
        EXPECT_EQ(Get(wolf, zero), 0) << zero;
    EXPECT_EQ(Get(Live("oDeer").at(0), "hurtFactor"), 0);
}

// Floor and water move either kind, while the view moves only the wolf. The wolf's two reasons add
// up: on the floor and in view it leaves two replacements.
TEST_F(GroundAnimals, MadeOnTheFloorOrWaterOrAWolfInViewTheyAreReplacedWithoutLoot)
{
    const struct
    {
        const char* what;
        const char* object;
        const char* ground; // nullptr: none
        double x, y;
        size_t replacements;
    } cases[] = {
        {"deer on water", "oDeer", "oBodyWater", 1000, 1000, 1},
        {"deer on the floor in view", "oDeer", "oHouseFloor", 300, 200, 1},
        {"deer in view", "oDeer", nullptr, 300, 200, 0},
        {"wolf on water out of view", "oWolf", "oBodyWater", 1000, 1000, 1},
        {"wolf in view", "oWolf", nullptr, 300, 200, 1},
        {"wolf on the floor in view", "oWolf", "oHouseFloor", 300, 200, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The floor's box hangs below its origin: 20 pixels up it covers the animal's box.
        if (c.ground)
            Make(c.ground, c.x, c.y - (c.ground == std::string("oHouseFloor") ? 20 : 0),
                 "InstancesDeactivate");
        // Each replacement uses two draws, x then y: the first lands on (5000, 6000), a second on
        // (7000, 7500). Both points are out of view, so a wolf put there is not replaced again.
        FedRange range("random_range", {5000, 6000, 7000, 7500});
        // Create gives an id, which can still be asked about after the animal has gone.
        const int32_t id = Create(c.object, c.x, c.y);
        EXPECT_EQ(Alive(id), c.replacements == 0);
        const std::vector<CInstance*> live = Live(c.object);
        // With no replacement the original itself is the one animal left, hence at least 1. The
        // assertion also guards the indexing below.
        ASSERT_EQ(live.size(), std::max<size_t>(c.replacements, 1));
        if (c.replacements > 0)
        {
            EXPECT_EQ(Get(live[0], "x"), 5000);
            EXPECT_EQ(Get(live[0], "y"), 6000);
            EXPECT_EQ(Text(live[0], "state"), "\"Wandering\"");
        }
        if (c.replacements > 1)
        {
            EXPECT_EQ(Get(live[1], "x"), 7000);
            EXPECT_EQ(Get(live[1], "y"), 7500);
        }
        EXPECT_EQ(Count("oHide") + Count("oMeat"), 0u);
        Clear();
    }
}

TEST_F(GroundAnimals, ARestLastsItsStepsThenTheyWalkTheirFacing)
{
    for (const Kind& kind : kKinds)
        for (double facing : {1.0, 2.0})
        {
            SCOPED_TRACE(testing::Message() << kind.object << " facing " << facing);
            CInstance* animal = Animal(kind);
            SetText(animal, "state", "Idle");
            // A sprite other than the idle one makes the next step the start of the rest: that
            // step sets the idle sprite and draws the facing.
            Set(animal, "sprite_index", kind.right);
            // The direction timer stands still during the rest. It reads 99 at the end because
            // only the last step, which already walks, takes one off.
            Set(animal, "dirtime", 100);
            {
                FedChoose choose("choose", {facing});
                Step(animal);
            }
            EXPECT_EQ(Get(animal, "sprite_index"), kind.idle);
            // The idle sprite holds both facings: the right one starts at frame 0, the left one at
            // frame 20.
            EXPECT_EQ(Get(animal, "image_index"), facing == 1 ? 0 : 20);
            EXPECT_EQ(Get(animal, "image_speed"), 0.5);
            EXPECT_EQ(Get(animal, "dir"), facing);
            // One step has run and one must be left, so the deer does 18 more and stands at 19 of
            // 20, the wolf 10 more and stands at 11 of 12.
            Steps(animal, int(kind.idleSteps) - 2);
            EXPECT_EQ(Text(animal, "state"), "\"Idle\"");
            EXPECT_EQ(Get(animal, "image_speed"), kind.object == std::string("oDeer") ? 1 : 0.5);
            EXPECT_EQ(Get(animal, "x"), kX);
            // The last step ends the rest and walks at once, so the animal has already moved half
            // a pixel the way it faced.
            Step(animal);
            EXPECT_EQ(Text(animal, "state"), "\"Wandering\"");
            EXPECT_EQ(Get(animal, "idleTime"), 0);
            EXPECT_EQ(Get(animal, "dirtime"), 99);
            EXPECT_EQ(Get(animal, "x"), kX + (facing == 1 ? 0.5 : -0.5));
            Clear();
        }
}

// The step that sets the idle sprite counts as a step of the rest but does not end it. From 19 it
// brings the count to 20, and there count, state and animation stay for the 100 steps that follow.
TEST_F(GroundAnimals, ADeerStartingARestAtNineteenWithAnotherSpriteStaysIdle)
{
    CInstance* deer = Animal(kKinds[0]);
    SetText(deer, "state", "Idle");
    Set(deer, "idleTime", 19);
    Step(deer);
    EXPECT_EQ(Get(deer, "sprite_index"), sDeerIdle);
    EXPECT_EQ(Get(deer, "idleTime"), 20);
    Steps(deer, 100);
    EXPECT_EQ(Text(deer, "state"), "\"Idle\"");
    EXPECT_EQ(Get(deer, "idleTime"), 20);
    EXPECT_EQ(Get(deer, "image_speed"), 0.5);
}

TEST_F(GroundAnimals, TheWalkingCodeMovesThemAndTheStopCodesRest)
{
    for (const Kind& kind : kKinds)
    {
        const bool deer = kind.object == std::string("oDeer");
        // Declared inside the loop because the rows use the kind's own codes, sprites and health.
        const struct
        {
            // At health 50 the deer walks at half speed, 0.25 instead of 0.5; the wolf keeps its
            // 0.5.
            double dir, health;
            double dx, dy, sprite;
            const char* state;
        } cases[] = {
            {1, kind.health, 0.5, 0, kind.right, "\"Wandering\""},
            {2, kind.health, -0.5, 0, kind.left, "\"Wandering\""},
            {kind.codeUp, kind.health, 0, -0.5, kind.up, "\"Wandering\""},
            {kind.codeDown, kind.health, 0, 0.5, kind.down, "\"Wandering\""},
            {1, 50, deer ? 0.25 : 0.5, 0, kind.right, "\"Wandering\""},
            {0, kind.health, 0, 0, kind.idle, "\"Idle\""},
            {3, kind.health, 0, 0, kind.idle, "\"Idle\""},
            {-3, kind.health, 0, 0, kind.idle, "\"Idle\""},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.object << " dir " << c.dir << " health " << c.health);
            CInstance* animal = Animal(kind);
            Set(animal, "dir", c.dir);
            // Above 0, so the step draws no new direction and the code under test stays. The timer
            // falls to 4 even for a code that stops the animal.
            Set(animal, "dirtime", 5);
            Set(animal, "healthPercent", c.health);
            Set(animal, "sprite_index", kind.idle);
            Step(animal);
            EXPECT_EQ(Get(animal, "x"), kX + c.dx);
            EXPECT_EQ(Get(animal, "y"), kY + c.dy);
            EXPECT_EQ(Get(animal, "sprite_index"), c.sprite);
            if (c.dx != 0 || c.dy != 0)
            {
                // One of dx and dy is 0, so the size of their sum is the walking speed, and the
                // animation runs at that same number.
                EXPECT_EQ(Get(animal, "image_speed"), std::abs(c.dx + c.dy));
            }
            EXPECT_EQ(Text(animal, "state"), c.state);
            EXPECT_EQ(Get(animal, "dirtime"), 4);
            Clear();
        }
    }
}

// Within a step the obstacle check comes first, then the timer's draw, then the walk. The draw
// therefore overrules the turn and the animal goes right, toward the tile; the tile turns it left
// only in the next step, when the timer does not draw.
TEST_F(GroundAnimals, TheDirectionTimerDrawsEachSecondAfterTheTurn)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.object);
        CInstance* animal = Animal(kind);
        TileAt(kX + 10, kY); // turns it left, but the draw comes after
        Set(animal, "dirtime", 0);
        FedChoose choose("choose", {1});
        Step(animal);
        // A draw refills the timer to 60 and takes nothing off in that step; the next one makes it
        // 59.
        EXPECT_EQ(Get(animal, "dirtime"), 60);
        EXPECT_EQ(Get(animal, "dir"), 1);
        EXPECT_EQ(Get(animal, "x"), kX + 0.5);
        Step(animal);
        EXPECT_EQ(Get(animal, "dirtime"), 59);
        EXPECT_EQ(Get(animal, "dir"), 2);
        EXPECT_EQ(FedChoose::Calls(), 1);
        Clear();
    }
}

// A blocked side sends the animal the opposite way. The right side is looked at first, so an
// obstacle on the animal's own spot turns it left (2). A fence does this to the wolf only; the
// deer keeps its code.
TEST_F(GroundAnimals, TheFirstBlockedSideTurnsThem)
{
    for (const Kind& kind : kKinds)
    {
        const bool wolf = kind.object == std::string("oWolf");
        const struct
        {
            const char* what;
            double tileDx, tileDy; // a tile at the point (0, 0: none)
            const char* onSpot;    // an obstacle on the animal's own spot
            double dir;
        } cases[] = {
            {"tile right", 10, 0, nullptr, 2},
            {"tile left", -10, 0, nullptr, 1},
            {"tile below", 0, 10, nullptr, kind.codeUp},
            {"tile above", 0, -10, nullptr, kind.codeDown},
            {"house on its spot", 0, 0, "oHouse", 2},
            {"water on its spot", 0, 0, "oBodyWater", 2},
            {"fence on its spot", 0, 0, "oFence", wolf ? 2.0 : 3.0},
            {"nothing", 0, 0, nullptr, 3},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.object << " " << c.what);
            if (c.tileDx != 0 || c.tileDy != 0) TileAt(kX + c.tileDx, kY + c.tileDy);
            // The fence's box lies right of and below its origin.
            const bool fence = c.onSpot && c.onSpot == std::string("oFence");
            CInstance* animal = Animal(kind); // before the water, which would move it away
            ASSERT_NE(animal, nullptr);
            if (c.onSpot) Make(c.onSpot, kX - (fence ? 8 : 0), kY - (fence ? 10 : 0), "InstancesDeactivate");
            // 3 is a stop code that no turn produces, so finding it after the step means nothing
            // turned the animal.
            Set(animal, "dir", 3);
            Set(animal, "dirtime", 5);
            Step(animal);
            EXPECT_EQ(Get(animal, "dir"), c.dir);
            Clear();
        }
    }
}

// A tile on the right changes which way is tried first. With the player above right, the animal
// then runs down although the left is open as well. A player straight below on open ground leaves
// it standing, while below right with the tile there it runs up.
TEST_F(GroundAnimals, TheyFleeTwoPixelsAwayInTheOrderTheGroundAllows)
{
    for (const Kind& kind : kKinds)
    {
        const struct
        {
            const char* what;
            double playerDx, playerDy;
            // Offsets from the animal; 10 pixels reach the neighbouring cell on that side.
            std::vector<std::pair<double, double>> tiles;
            double dx, dy, sprite, imageSpeed;
        } cases[] = {
            {"player right, open: left", 40, 0, {}, -2, 0, kind.left, kind.fleeAcross},
            {"player left, open: right", -40, 0, {}, 2, 0, kind.right, kind.fleeAcross},
            {"player above, open: down", 0, -40, {}, 0, 2, kind.down, kind.fleeAcross},
            {"player below, open: the signed test fails", 0, 40, {}, 0, 0, kind.idle, 0},
            {"player right, a tile right: left", 40, 0, {{10, 0}}, -2, 0, kind.left, kind.fleeUpDown},
            {"player above-right, a tile right: down", 40, -30, {{10, 0}}, 0, 2, kind.down, kind.fleeUpDown},
            {"player below-right, a tile right: up", 40, 30, {{10, 0}}, 0, -2, kind.up, kind.fleeUpDown},
            {"every way blocked", 40, -30, {{10, 0}, {-10, 0}, {0, 10}, {0, -10}}, 0, 0, kind.idle, 0},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.object << " " << c.what);
            for (auto [dx, dy] : c.tiles)
                TileAt(kX + dx, kY + dy);
            CInstance* animal = Animal(kind);
            SetText(animal, "state", "Flee");
            // Idle sprite and speed 0 are what the rows without movement expect back, so any
            // change comes from a flight.
            Set(animal, "sprite_index", kind.idle);
            Set(animal, "image_speed", 0);
            Place(player, kX + c.playerDx, kY + c.playerDy);
            Step(animal);
            EXPECT_EQ(Text(animal, "state"), "\"Flee\"");
            // The player is within the radius of 90 in each row, so the step refills the timer to
            // 150 (60 * 2.5) and takes one off, even when the animal cannot move.
            EXPECT_EQ(Get(animal, "fleetime"), 149);
            EXPECT_EQ(Get(animal, "x"), kX + c.dx);
            EXPECT_EQ(Get(animal, "y"), kY + c.dy);
            EXPECT_EQ(Get(animal, "sprite_index"), c.sprite);
            EXPECT_EQ(Get(animal, "image_speed"), c.imageSpeed);
            Clear();
        }
    }
}

TEST_F(GroundAnimals, AFleeEndsRoomSpeedTimesTwoAndAHalfStepsAfterThePlayerLeft)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.object);
        CInstance* animal = Animal(kind);
        Place(player, kX + 40, kY);
        // At 2 pixels a step the animal gets only 6 further away, from 40 to 46, so the player is
        // still inside the radius of 90 and the timer is refilled in each step.
        Steps(animal, 3);
        EXPECT_EQ(Text(animal, "state"), "\"Flee\"");
        Place(player, kFarX, kFarY);
        // From 149 the timer reaches 0 after 149 steps with the state still "Flee"; the change to
        // "Wandering" takes one step more.
        Steps(animal, 149);
        EXPECT_EQ(Text(animal, "state"), "\"Flee\"");
        EXPECT_EQ(Get(animal, "fleetime"), 0);
        Step(animal);
        EXPECT_EQ(Text(animal, "state"), "\"Wandering\"");
        Clear();
    }
}

TEST_F(GroundAnimals, PausedOrLoadingTheyStandStill)
{
    for (const Kind& kind : kKinds)
        for (auto [paused, loading] : {std::pair{1.0, 0.0}, {0.0, 1.0}})
        {
            SCOPED_TRACE(testing::Message() << kind.object << " paused " << paused << " loading " << loading);
            world.SetGlobal("gamePaused", Num(paused));
            world.SetGlobal("loadingProcess", Num(loading));
            CInstance* animal = Animal(kind);
            SetText(animal, "state", "Flee");
            // With the player 40 pixels away a running step would refill this to 150 and leave
            // 149, so 5 shows that the timer was not touched.
            Set(animal, "fleetime", 5);
            Set(animal, "image_speed", 0.5);
            Set(animal, "depth", 7);
            Place(player, kX + 40, kY);
            Step(animal);
            EXPECT_EQ(Get(animal, "x"), kX);
            EXPECT_EQ(Get(animal, "fleetime"), 5);
            EXPECT_EQ(Get(animal, "depth"), 7);
            // The pause stops the wolf's animation but not the deer's, and loading stops neither.
            const bool frozen = paused == 1 && kind.object == std::string("oWolf");
            EXPECT_EQ(Get(animal, "image_speed"), frozen ? 0 : 0.5);
            // Both flags go back to 0 before Clear, which runs a frame of the world.
            world.SetGlobal("gamePaused", Num(0));
            world.SetGlobal("loadingProcess", Num(0));
            Clear();
        }
}

// The first draw sets the number of hides or feathers, the second the number of meat. A fraction
// counts as one more item: 3.2 gives 4 and 1.01 gives 2, while 3.0 gives 3. An excess as small as
// 0.000001 adds nothing, so 3.000001 still gives 3.
TEST_F(GroundAnimals, AnArrowsKillDropsTheLootOnTheSpot)
{
    const struct
    {
        const char* object;
        double firstDraw, secondDraw;
        const char* first;
        size_t firstCount;
        const char* second;
        size_t secondCount;
    } cases[] = {
        {"oDeer", 3.2, 1.01, "oHide", 4, "oMeat", 2},          {"oDeer", 5.99, 3.5, "oHide", 6, "oMeat", 4},
        {"oDeer", 3.0, 1.0, "oHide", 3, "oMeat", 1},           {"oWolf", 4.5, 2.2, "oHide", 5, "oMeat", 3},
        {"oWolf", 3.000001, 1.000001, "oHide", 3, "oMeat", 1}, {"oBird", 4.5, 1.5, "oFeather", 5, "oMeat", 2},
        {"oBird", 7.9, 1.9, "oFeather", 8, "oMeat", 2},        {"oBird", 4.0, 1.0, "oFeather", 4, "oMeat", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.object << " " << c.firstDraw << " " << c.secondDraw);
        CInstance* animal = Make(c.object, kX, kY);
        ASSERT_NE(animal, nullptr);
        // Fed only once the animal exists, so that both numbers are left for its death.
        FedRange range("random_range", {c.firstDraw, c.secondDraw});
        KillByArrow(animal);
        EXPECT_EQ(Count(c.first), c.firstCount);
        EXPECT_EQ(Count(c.second), c.secondCount);
        // The items are not scattered: each lies at exactly the animal's position.
        for (const char* kind : {c.first, c.second})
            for (CInstance* item : Live(kind))
            {
                EXPECT_EQ(Get(item, "x"), kX);
                EXPECT_EQ(Get(item, "y"), kY);
            }
        Clear();
    }
}

TEST_F(GroundAnimals, NoLootWithoutTheArrowsMarkOrOnABlockingTile)
{
    for (const char* object : {"oDeer", "oWolf", "oBird"})
    {
        SCOPED_TRACE(object);
        CInstance* plain = Make(object, kX, kY);
        ASSERT_NE(plain, nullptr);
        // A plain destroy on open ground, so only the arrow's mark is lacking. The second animal
        // has the mark but dies on a tile; one count afterwards covers both deaths.
        GameProbe::CallBuiltin("instance_destroy", {Num(plain->m_ID)});
        TileAt(kX, kY);
        KillByArrow(Make(object, kX, kY));
        EXPECT_EQ(Count("oHide") + Count("oMeat") + Count("oFeather"), 0u);
        Clear();
    }
}
} // namespace
