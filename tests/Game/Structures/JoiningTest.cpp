// Dug holes and fence pieces join their neighbours of their own kind: the hole by its sixteen
// frames, the fence by its frame pairs and the straight-run mask, each from one step of its own.
#include "tests/Game/Items/ItemsWorld.h"

namespace
{
class Joining : public ItemsWorld
{
protected:
    static constexpr double kX = 160, kY = 160;
    // The piece at (kX, kY) with `start` as its frame and pieces at the offsets of `present`
    // (right, above, left, below, 16 pixels apart); the piece then runs one step of its own.
    CInstance* Piece(const char* object, double start, const bool (&present)[4])
    {
        // Pieces left from an earlier case would count as neighbours, so those of this kind go
        // first.
        for (CInstance* old : world.Instances(object))
            GameProbe::CallBuiltin("instance_destroy", {Num(old->m_ID)});
        world.Frames(1);
        CInstance* piece = Make(object, kX, kY);
        // The frame is set before the step because a fence's result can depend on the frame it
        // had.
        world.SetVar(piece, "image_index", Num(start));
        // Same order as `present`. y grows downwards, so the piece above has the offset -16.
        const double offsets[4][2] = {{16, 0}, {0, -16}, {-16, 0}, {0, 16}};
        for (int i = 0; i < 4; ++i)
            if (present[i]) Make(object, kX + offsets[i][0], kY + offsets[i][1]);
        // Only this piece's step event runs, so the neighbours cannot change during the check.
        world.CallEvent(piece, EVENT_STEP, 0);
        return piece;
    }
    double Frame(CInstance* piece) { return Real(world.Var(piece, "image_index")); }
    double Mask(CInstance* piece) { return Real(world.Var(piece, "mask_index")); }
};

// The sixteen rows cover all combinations of four sides, and each frame from 0 to 15 occurs once.
TEST_F(Joining, AHoleShowsOneFrameForEachCombinationOfNeighbours)
{
    const struct
    {
        bool present[4]; // right, above, left, below
        double frame;
    } cases[] = {
        {{1, 1, 1, 1}, 0},  {{0, 0, 0, 0}, 1},  {{1, 0, 0, 0}, 2},  {{0, 1, 0, 0}, 3},
        {{0, 0, 1, 0}, 4},  {{0, 0, 0, 1}, 5},  {{1, 1, 0, 0}, 6},  {{0, 1, 1, 0}, 7},
        {{0, 0, 1, 1}, 8},  {{1, 0, 0, 1}, 9},  {{1, 0, 1, 0}, 10}, {{0, 1, 0, 1}, 11},
        {{1, 1, 0, 1}, 12}, {{1, 1, 1, 0}, 13}, {{0, 1, 1, 1}, 14}, {{1, 0, 1, 1}, 15},
    };
    // The hole starts at frame 7, so in all but the above-and-left case the step has to change it.
    for (const auto& c : cases)
        EXPECT_EQ(Frame(Piece("oDig", 7, c.present)), c.frame) << "case frame " << c.frame;
}

// Each of the sixteen neighbour sets runs from each of the eight frames, as some results depend on
// the start.
TEST_F(Joining, AFenceJoinsByItsPairsAndTakesTheStraightRunMask)
{
    // Markers for results that depend on the starting frame. They are negative so that they cannot
    // be mistaken for a frame from 0 to 7.
    constexpr double kKept = -1, kPair = -2;
    // Indexed by the starting frame: an even frame moves to an odd one (0 to 7, 2 to 3, 4 to 5, 6
    // to 1) and an odd frame stays. That is why a second step changes nothing.
    const double pair[8] = {7, 1, 3, 3, 5, 5, 1, 7};
    const struct
    {
        const char* what;
        bool present[4]; // right, above, left, below
        double frame;
        // True when two opposite sides are present, left with right or above with below. A corner
        // such as right with above does not count.
        bool straight;
    } cases[] = {
        {"none", {0, 0, 0, 0}, kKept, false},
        {"right", {1, 0, 0, 0}, 2, false},
        {"left", {0, 0, 1, 0}, 4, false},
        {"above", {0, 1, 0, 0}, 6, false},
        {"below", {0, 0, 0, 1}, kPair, false},
        {"left, right", {1, 0, 1, 0}, 0, true},
        {"right, above", {1, 1, 0, 0}, 2, false},
        {"left, above", {0, 1, 1, 0}, 4, false},
        {"right, below", {1, 0, 0, 1}, 2, false},
        {"left, below", {0, 0, 1, 1}, 4, false},
        {"above, below", {0, 1, 0, 1}, kPair, true},
        {"left, right, above", {1, 1, 1, 0}, 0, true},
        {"left, right, below", {1, 0, 1, 1}, 2, true},
        {"right, above, below", {1, 1, 0, 1}, kPair, true},
        {"left, above, below", {0, 1, 1, 1}, kPair, true},
        {"all four", {1, 1, 1, 1}, kPair, true},
    };
    for (const auto& c : cases)
        for (int start = 0; start < 8; ++start)
        {
            SCOPED_TRACE(std::string(c.what) + ", from frame " + std::to_string(start));
            CInstance* piece = Piece("oFence", start, c.present);
            // With a fence below only, frame 2 becomes pair[2] = 3; with no neighbour, 2 stays 2;
            // with one to the right, any start ends at 2.
            const double expected = c.frame == kKept ? start : c.frame == kPair ? pair[start] : c.frame;
            EXPECT_EQ(Frame(piece), expected);
            // Only mask 128 is told apart from the rest, so the default mask's number does not
            // matter here.
            EXPECT_EQ(Mask(piece) == 128, c.straight);
            world.CallEvent(piece, EVENT_STEP, 0);
            EXPECT_EQ(Frame(piece), expected) << "settled after one step";
        }
}

TEST_F(Joining, DiagonalPiecesDoNotJoinAndTheMaskIsNeverReset)
{
    for (const char* object : {"oDig", "oFence"})
    {
        SCOPED_TRACE(object);
        const bool none[4] = {0, 0, 0, 0};
        CInstance* piece = Piece(object, 3, none);
        for (double dx : {-16.0, 16.0})
            for (double dy : {-16.0, 16.0})
                Make(object, kX + dx, kY + dy);
        world.CallEvent(piece, EVENT_STEP, 0);
        // With diagonals only, both act as if alone: the hole takes frame 1 and the fence keeps
        // the 3 it started with.
        EXPECT_EQ(Frame(piece), std::string(object) == "oDig" ? 1 : 3);
    }
    const bool sides[4] = {1, 0, 1, 0};
    CInstance* fence = Piece("oFence", 5, sides);
    // The mask must be 128 first, or the check that it outlives the neighbours would prove
    // nothing.
    ASSERT_EQ(Mask(fence), 128);
    for (CInstance* other : world.Instances("oFence"))
        if (other != fence) GameProbe::CallBuiltin("instance_destroy", {Num(other->m_ID)});
    world.Frames(1);
    world.CallEvent(fence, EVENT_STEP, 0);
    EXPECT_EQ(Mask(fence), 128);
    // The frame stays too: left and right gave 0, and a fence without neighbours keeps its frame.
    EXPECT_EQ(Frame(fence), 0);
}

TEST_F(Joining, DepthsAtY300)
{
    // A hole's depth is 100 - y, so it lies 100 behind a fence at the same y and is drawn under
    // it.
    EXPECT_EQ(Real(world.Var(Make("oDig", 100, 300), "depth")), -200);
    CInstance* fence = Make("oFence", 100, 300);
    EXPECT_EQ(Real(world.Var(fence, "depth")), -300);
    EXPECT_EQ(Real(world.Var(fence, "image_speed")), 0);
}
} // namespace
