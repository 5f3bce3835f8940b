// Tile collision (the snap to the player's cell, the canoe's hop over "Coll", "borderColl" always
// blocking, horizontal first) and the six push-backs (their order, one undo per axis, no key no
// undo), through the compiled scripts.
#include "tests/Game/Player/PlayerWorld.h"

namespace
{
class PlayerCollision : public PlayerTest
{
protected:
    // Resolves a move of (h, v) from (x, y); the script's result.
    std::string Move(double x, double y, double h, double v)
    {
        Place(x, y);
        Set("hSpeed", h);
        Set("vSpeed", v);
        return Call("PlayerCollision");
    }
};
} // namespace

TEST_F(PlayerCollision, TilesStopTheMoveAtTheCellEdge)
{
    // "Coll": the cells from x 48 (column 3, row 2) and ending at 31 (column 1, row 2), the cell
    // below (column 2, row 3) and column 4 of row 6; "borderColl": column 5 of rows 2 and 6, and
    // column 2, row 5.
    Tiles("Coll", 20, 20, {{3, 2}, {1, 2}, {2, 3}, {4, 6}});
    Tiles("borderColl", 20, 20, {{5, 2}, {2, 5}, {5, 6}});
    struct Case
    {
        const char* name;
        double canoe, held, x, y, h, v;
        const char* result;
        double xAfter, yAfter, hAfter, vAfter;
    };
    const Case cases[] = {
        {"right into Coll", 0, 0, 46.5, 40, 2, 0, "1", 47, 40, 0, 0},
        {"the canoe's hop right", 1, 39, 46.5, 40, 2, 0, "1", 65, 40, 0, 0},
        {"left into Coll", 0, 0, 33, 40, -2, 0, "1", 32, 40, 0, 0},
        {"the canoe's hop left", 1, 40, 33, 40, -2, 0, "1", 14, 40, 0, 0},
        {"in the canoe without a paddle", 1, 7, 46.5, 40, 2, 0, "1", 47, 40, 0, 0},
        {"a paddle on foot", 0, 39, 46.5, 40, 2, 0, "1", 47, 40, 0, 0},
        {"a free move", 0, 0, 40, 40, 1.5, -1, "0", 41.5, 39, 1.5, -1},
        // 78 + 2 is in column 5 of "borderColl": back to the cell's last pixel, canoe or not.
        {"borderColl right", 1, 39, 78, 40, 2, 0, "1", 79, 40, 0, 0},
        // A hop that lands in "borderColl" (row 6, from 62: 63 + 18 = 81, column 5) is pulled back
        // to that cell's left edge, the speed being 0 by then; standing in that cell without
        // moving, y goes to the cell's top edge.
        {"a hop pulled back", 1, 39, 62, 100, 2, 0, "1", 80, 96, 0, 0},
        // Standing in a blocking cell without moving: to the cell's left and top edges.
        {"zero speed in a cell", 0, 0, 52, 40, 0, 0, "1", 48, 32, 0, 0},
        // Down into "borderColl": the last pixel row of the player's own cell.
        {"down into borderColl", 0, 0, 40, 78, 0, 3, "1", 40, 79, 0, 0},
        // Horizontal first: the vertical test uses the new x (column 2, row 3 below 41).
        {"diagonal", 0, 0, 31.5, 40, 1, 8, "1", 32.5, 47, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetG("canoeHold", c.canoe);
        SetG("playerHold", c.held);
        EXPECT_EQ(Move(c.x, c.y, c.h, c.v), c.result);
        EXPECT_DOUBLE_EQ(Real("x"), c.xAfter);
        EXPECT_DOUBLE_EQ(Real("y"), c.yAfter);
        EXPECT_DOUBLE_EQ(Real("hSpeed"), c.hAfter);
        EXPECT_DOUBLE_EQ(Real("vSpeed"), c.vAfter);
    }
}

TEST_F(PlayerCollision, PaddlingAcrossARunOfCollCellsGoes32PixelsAStep)
{
    Tiles("Coll", 20, 20, {{3, 2}, {4, 2}, {5, 2}, {6, 2}});
    SetG("canoeHold", 1);
    SetG("playerHold", 40);
    // (Standing in the row's cells, y goes to the row's top edge each time.)
    EXPECT_EQ(Move(46.5, 40, 2, 0), "1");
    EXPECT_DOUBLE_EQ(Real("x"), 65);
    EXPECT_EQ(Move(65, 40, 2, 0), "1");
    EXPECT_DOUBLE_EQ(Real("x"), 97);
}

TEST_F(PlayerCollision, ATilemapThatIsNotThereBlocksNothing)
{
    // The lean file's maps have no cells: every pixel reads -1.
    EXPECT_EQ(Move(100, 100, 2, -2), "0");
    EXPECT_DOUBLE_EQ(Real("x"), 102);
    EXPECT_DOUBLE_EQ(Real("y"), 98);
}

namespace
{
class PushBack : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Far from the house: only what a test places is there.
        Place(8000, 8000);
        for (const char* key : {"keyLeft", "keyRight", "keyUp", "keyDown"})
            Set(key, 0);
    }
    // Runs the push-back script of `kind` after a move of (h, v) that ended at (x, y).
    void After(const char* script, double x, double y, double h, double v)
    {
        Place(x, y);
        Set("hSpeed", h);
        Set("vSpeed", v);
        Call(script);
    }
};
} // namespace

TEST_F(PushBack, EachKindUndoesTheMoveOncePerAxisWithItsKeyHeld)
{
    // Each placed so that the player's mask at (8000, 8000) and at (7999, 7999) overlaps it (the
    // fence's origin is its top-left corner).
    const struct
    {
        const char* object;
        const char* script;
        double x, y;
    } kinds[] = {{"oGrownTree", "PlayerCollisionTreeAfter", 8000, 8000},
                 {"oCanoe", "PlayerCollisionCanoeAfter", 8000, 8000},
                 {"oHouse", "PlayerCollisionHouseAfter", 8000, 8000},
                 {"oBodyWater", "PlayerCollisionWaterAfter", 8000, 8000},
                 {"oTrunk", "PlayerCollisionTrunkAfter", 8000, 8000},
                 {"oFence", "PlayerCollisionFenceAfter", 7992, 7990}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.object);
        const int32_t obstacle = Make(kind.object, kind.x, kind.y);
        // Left and right held: x is undone once; no vertical key: y stays.
        Set("keyLeft", 1);
        Set("keyRight", 1);
        After(kind.script, 8000, 8000, 1, 1);
        EXPECT_DOUBLE_EQ(Real("x"), 7999);
        EXPECT_DOUBLE_EQ(Real("y"), 8000);
        // Up held too: then y, from the position x's undo left (still inside).
        Set("keyUp", 1);
        After(kind.script, 8000, 8000, 1, 1);
        EXPECT_DOUBLE_EQ(Real("x"), 7999);
        EXPECT_DOUBLE_EQ(Real("y"), 7999);
        // No key: the player stays inside.
        for (const char* key : {"keyLeft", "keyRight", "keyUp", "keyDown"})
            Set(key, 0);
        After(kind.script, 8000, 8000, 1, 1);
        EXPECT_DOUBLE_EQ(Real("x"), 8000);
        EXPECT_DOUBLE_EQ(Real("y"), 8000);
        // Away from it: nothing.
        Set("keyRight", 1);
        After(kind.script, 9000, 9000, 1, 1);
        EXPECT_DOUBLE_EQ(Real("x"), 9000);
        Set("keyRight", 0);
        GameProbe::CallBuiltin("instance_destroy", {Num(obstacle)});
    }
}

TEST_F(PushBack, TheFreeStateOffersTheKindsInOrderEachFromTheLastPosition)
{
    // A 40-pixel move right ends in a tree and started in a fence: the tree (tried first) undoes
    // the move, the fence (tried from there) undoes it again: one step's move behind the start.
    const int32_t fence = Make("oFence", 7992, 7990);
    const int32_t tree = Make("oGrownTree", 8040, 8000);
    SetG("playerHold", 0);
    Set("inputMagnitude", 1);
    Set("inputDirection", 0);
    Set("speedWalk", 40);
    Set("keyRight", 1);
    Place(8000, 8000);
    Call("PlayerStateFree");
    // 8040 meets the tree: undone to 8000, which meets the fence: undone again to 7960.
    EXPECT_DOUBLE_EQ(Real("x"), 7960);
    GameProbe::CallBuiltin("instance_destroy", {Num(fence)});
    GameProbe::CallBuiltin("instance_destroy", {Num(tree)});
}

TEST_F(PushBack, TheTreeAndHouseLookAheadWhenTheMoveMeetsThem)
{
    const struct
    {
        const char* object;
        const char* key;
        double xAfter, yAfter;
    } cases[] = {
        // The tree: left tests x - hSpeed and adds hSpeed; right tests x + hSpeed and takes it.
        {"oGrownTree", "keyLeft", 8002, 8000},
        {"oGrownTree", "keyRight", 7998, 8000},
        {"oGrownTree", "keyUp", 8000, 8001},
        {"oGrownTree", "keyDown", 8000, 7999},
        // The house: left tests x + hSpeed too.
        {"oHouse", "keyLeft", 8002, 8000},
        {"oHouse", "keyRight", 7998, 8000},
        // No key: nothing.
        {"oHouse", "", 8000, 8000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.object) + " " + c.key);
        const int32_t obstacle = Make(c.object, 8000, 8000);
        for (const char* key : {"keyLeft", "keyRight", "keyUp", "keyDown"})
            Set(key, std::string(key) == c.key ? 1 : 0);
        After("PlayerCollisionTreeAndHouse", 8000, 8000, 2, 1);
        EXPECT_DOUBLE_EQ(Real("x"), c.xAfter);
        EXPECT_DOUBLE_EQ(Real("y"), c.yAfter);
        GameProbe::CallBuiltin("instance_destroy", {Num(obstacle)});
    }
    // Away from both: nothing.
    Set("keyLeft", 1);
    After("PlayerCollisionTreeAndHouse", 9000, 9000, 2, 1);
    EXPECT_DOUBLE_EQ(Real("x"), 9000);
}
