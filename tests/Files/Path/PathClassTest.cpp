// Paths: internal points and lengths of straight and smooth, open and closed paths, the setters'
// limits, transforms, positions along the path, drawing, and the two shortcuts (the segment
// search and the straight open path's append) against the plain computations they replace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Path/Path_Class.h"
#include "Files/Support/WadReader.h"
#include "support/ScopedOverride.h"

namespace
{
// A bare coordinate pair, so that expected points can be written as {x, y} in the tables and whole
// vectors compared in one check.
struct XY
{
    float x, y;
    // Compares the floats exactly, and a NaN coordinate equals nothing, not even itself. The table
    // of edge cases therefore compares coordinate by coordinate, with a tolerance and a way round
    // NaN.
    bool operator==(const XY&) const = default;
};

// GoogleTest finds this through the namespace of XY and prints the coordinates when a comparison
// fails, instead of the raw bytes.
std::ostream& operator<<(std::ostream& out, const XY& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

// Drops the running length each internal point carries, so a test can compare positions alone;
// lengths are checked through GetPathLength.
std::vector<XY> Internal(const CPath& path)
{
    std::vector<XY> out;
    for (const PathInternalPoint& p : path.InternalPoints())
        out.push_back({p.x, p.y});
    return out;
}

// A path record as the data file holds it: name offset, kind, closed, precision, count, points.
std::vector<uint8_t> Record(int32_t kind, uint32_t closed, int32_t precision,
                            const std::vector<PathPoint>& points)
{
    // Five 4-byte words make the 20-byte header and each point is three floats, 12 bytes: three
    // points give 20 + 36 = 56 bytes. The copies below rely on PathPoint having exactly that
    // layout.
    std::vector<uint8_t> bytes(20 + 12 * points.size());
    // The name offset stays 0 because these records go straight to LoadFromChunk, which has to
    // accept them without a name; loading through the path table refuses offset 0.
    const int32_t words[] = {0, kind, int32_t(closed), precision, int32_t(points.size())};
    std::memcpy(bytes.data(), words, sizeof words);
    std::memcpy(bytes.data() + 20, points.data(), 12 * points.size());
    return bytes;
}

// The vertices one Draw queues, over every batch it flushes.
struct DrawnStrips
{
    std::vector<std::vector<SVertexColour>> strips;
};
// The observer lambda captures nothing, so it reaches its destination through this pointer. It is
// set only while DrawnVertices runs.
DrawnStrips* g_drawn = nullptr;

// Installs an observer on the batch, draws the path between two flushes and adds up the vertices
// seen. A caller that also wants the vertices themselves passes its own DrawnStrips.
int32_t DrawnVertices(const CPath& path, float x, float y, bool absolute, DrawnStrips* strips = nullptr)
{
    DrawnStrips local;
    g_drawn = strips ? strips : &local;
    ScopedOverride<BatchObserverHooks> observer(g_BatchObserver);
    g_BatchObserver.drawn = [](ePrimType type, int32_t count, const void* vertices, int32_t format)
    {
        // Batches of another primitive or vertex format are not path lines and must not enter the
        // count.
        if (type != ePrim_LineStrip || format != kVertexFormatColour) return;
        const auto* v = static_cast<const SVertexColour*>(vertices);
        // Copied, since the strips are read after the flush, when the batch may have reused its
        // buffer.
        g_drawn->strips.emplace_back(v, v + count);
    };
    // Vertices queued by earlier code go out here and are dropped by the clear below; otherwise
    // the second flush would count them as the path's. The clear also empties a DrawnStrips that
    // the caller passes in again.
    Graphics::Flush();
    g_drawn->strips.clear();
    path.Draw(x, y, absolute);
    Graphics::Flush();
    int32_t total = 0;
    for (const auto& strip : g_drawn->strips)
        total += int32_t(strip.size());
    // The pointer may refer to the local above, which ends with this call.
    g_drawn = nullptr;
    return total;
}
} // namespace

// The edge cases of paths: each row builds a path and states its internal points, length, stored
// kind, closed flag and precision, and how many vertices drawing it takes (-1: not checked).
TEST(Path, InternalPointsLengthsAndStoredSettings)
{
    // Far enough apart that 16 halvings still leave steps of about 1.5e25, so the points cannot
    // run together before the depth limit is reached.
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void(CPath&)> build;
        std::vector<XY> internal;
        // Negative means not checked; NaN means the path's length has to be NaN as well.
        float length;
        int32_t kind, precision;
        bool closed;
        // The counts follow one vertex per 4 units of length, plus one when the path is closed:
        // 200 / 4 + 1 = 51 for the closed path, 100 / 4 = 25 for the open leg, 20 / 4 + 1 = 6 for
        // the rotated one.
        int32_t drawn;
    };
    const Case cases[] = {
        {"a new path is closed and straight: back to the start",
         [](CPath& p)
         {
             p.AddPoint(0, 0, 100);
             p.AddPoint(100, 0, 100);
         },
         {{0, 0}, {100, 0}, {0, 0}},
         200,
         0,
         4,
         true,
         51},
        {"open: one leg",
         [](CPath& p)
         {
             p.AddPoint(0, 0, 100);
             p.AddPoint(100, 0, 100);
             p.SetClosed(false);
         },
         {{0, 0}, {100, 0}},
         100,
         0,
         4,
         false,
         25},
        {"open smooth with one point: twice that point",
         [](CPath& p)
         {
             // The path has no length, yet an open smooth path still puts out both of its ends,
             // here the same point.
             p.SetClosed(false);
             p.SetKind(1);
             p.AddPoint(7, 9, 100);
         },
         {{7, 9}, {7, 9}},
         0,
         1,
         4,
         false,
         0},
        {"open smooth with precision 0: the end points only",
         [](CPath& p)
         {
             p.SetClosed(false);
             p.SetKind(1);
             // Precision n gives 2^n - 1 points per corner, so 0 gives none and only the two ends
             // remain.
             p.SetPrecision(0);
             for (XY q : {XY{0, 0}, XY{100, 0}, XY{100, 100}})
                 p.AddPoint(q.x, q.y, 100);
         },
         {{0, 0}, {100, 100}},
         float(std::sqrt(20000.0f)),
         1,
         0,
         false,
         -1},
        {"the smooth example with precision 2",
         [](CPath& p)
         {
             p.SetClosed(false);
             p.SetKind(1);
             // The corner is a curve from the midpoint (50, 0) to the midpoint (100, 50), pulled
             // towards (100, 0). Two levels of halving give its quarter points: halfway, x = 50/4
             // + 100/2 + 100/4 = 87.5 and y = 50/4 = 12.5. The ends of the path are added outside
             // the curve.
             p.SetPrecision(2);
             for (XY q : {XY{0, 0}, XY{100, 0}, XY{100, 100}})
                 p.AddPoint(q.x, q.y, 100);
         },
         {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}},
         -1,
         1,
         2,
         false,
         -1},
        {"closed smooth with precision 0: no points at all",
         [](CPath& p)
         {
             p.SetKind(1);
             // The path is still closed, so it has no ends to add: with no points from the corners
             // either, the list stays empty and the length is 0.
             p.SetPrecision(0);
             for (XY q : {XY{0, 0}, XY{100, 0}, XY{100, 100}})
                 p.AddPoint(q.x, q.y, 100);
         },
         {},
         0,
         1,
         0,
         true,
         0},
        {"precision 12 is stored as 8, kind 5 as straight",
         [](CPath& p)
         {
             // The setter limits precision to 0..8 and stores every kind but 1 as 0. The values
             // are checked as stored, not just as followed.
             p.SetPrecision(12);
             p.SetKind(5);
         },
         {},
         0,
         0,
         8,
         true,
         0},
        {"a negative kind is straight too",
         [](CPath& p)
         {
             p.SetKind(1);
             // Kind 1 is set first so that the change back to 0 can be seen; on a new path the
             // kind is 0 already.
             p.SetKind(-1);
             p.SetPrecision(-3);
         },
         {},
         0,
         0,
         0,
         true,
         0},
        {"rotated by 90 degrees about the centre",
         [](CPath& p)
         {
             p.AddPoint(0, 0, 100);
             p.AddPoint(10, 0, 100);
             // The centre is (5, 0). The right-hand point moves to the smaller y, (5, -5), and the
             // left-hand one to (5, 5); the closing point follows the first.
             p.Rotate(90);
         },
         {{5, 5}, {5, -5}, {5, 5}},
         20,
         0,
         4,
         true,
         6},
        {"precision 100 from a file, points 1e30 apart: subdivision stops at depth 16",
         [huge](CPath& p)
         {
             // Loading keeps precision 100 where SetPrecision would store 8, so the depth limit of
             // 16 has to come from the subdivision itself.
             std::vector<uint8_t> record =
                 Record(1, 0, 100, {{0, 0, 100}, {huge, 0, 100}, {huge, huge, 100}});
             WadReader wad(record.data(), record.size());
             // A failing ASSERT leaves only this lambda; the checks of the row still run
             // afterwards.
             ASSERT_TRUE(p.LoadFromChunk(wad, 0)) << wad.error;
             ASSERT_EQ(p.InternalPoints().size(), 65537u) << "2^16 - 1 points and the two ends";
             // Deleted from the back so that the first removal does not renumber the second: after
             // deleting 1, index 2 would be out of range and ignored. The one point left makes the
             // expected list short.
             p.DeletePoint(2);
             p.DeletePoint(1);
         },
         {{0, 0}, {0, 0}},
         0,
         1,
         100,
         false,
         0},
        {"a length that is not a number draws nothing",
         [nan](CPath& p)
         {
             p.SetClosed(false);
             p.AddPoint(0, 0, 100);
             p.AddPoint(nan, 0, 100);
         },
         {{0, 0}, {nan, 0}},
         nan,
         0,
         4,
         false,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPath path;
        c.build(path);
        const std::vector<XY> internal = Internal(path);
        // Stops the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(internal.size(), c.internal.size());
        for (size_t i = 0; i < internal.size(); ++i)
        {
            // Skips the whole point, y included; the NaN reaches the checks again through the
            // length.
            if (std::isnan(c.internal[i].x)) continue;
            // Allows a few units in the last place, which the rotated row needs for its sine and
            // cosine.
            EXPECT_FLOAT_EQ(internal[i].x, c.internal[i].x) << i;
            EXPECT_FLOAT_EQ(internal[i].y, c.internal[i].y) << i;
        }
        // Has to come before the comparison with 0, which is false for NaN and would skip the
        // check silently.
        if (std::isnan(c.length))
        {
            EXPECT_TRUE(std::isnan(path.GetPathLength()));
        }
        else if (c.length >= 0)
        {
            EXPECT_FLOAT_EQ(path.GetPathLength(), c.length);
        }
        EXPECT_EQ(path.GetKind(), c.kind);
        EXPECT_EQ(path.GetPrecision(), c.precision);
        EXPECT_EQ(path.GetClosed(), c.closed);
        if (c.drawn >= 0)
        {
            EXPECT_EQ(DrawnVertices(path, 0, 0, true), c.drawn);
        }
    }
}

// Positions: clamped fractions, interpolated speeds, the first point of a path without length,
// (0, 0) and 100 for a path without points; the centre of an empty path is (0, 0).
TEST(Path, PositionsAlongThePath)
{
    // Two legs of 100 each: fraction 0.25 is distance 50, halfway along the first leg, so the
    // speed is halfway between 50 and 150. Fraction 0.75 is distance 150, at (100, 50).
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0, 0, 50);
    path.AddPoint(100, 0, 150);
    path.AddPoint(100, 100, 150);
    struct Case
    {
        float f, x, y, speed;
    } cases[] = {
        {0.25f, 50, 0, 100}, {-3, 0, 0, 50}, {2, 100, 100, 150}, {0.75f, 100, 50, 150}, {1, 100, 100, 150}};
    for (const Case& c : cases)
    {
        float x, y, speed;
        path.GetPosition(c.f, &x, &y, &speed);
        EXPECT_EQ(x, c.x) << c.f;
        EXPECT_EQ(y, c.y) << c.f;
        EXPECT_EQ(speed, c.speed) << c.f;
        // The single-value getters have to agree with GetPosition, clamping included.
        EXPECT_EQ(path.XPosition(c.f), c.x);
        EXPECT_EQ(path.YPosition(c.f), c.y);
        EXPECT_EQ(path.Speed(c.f), c.speed);
    }

    CPath still;
    still.AddPoint(3, 4, 70);
    EXPECT_EQ(still.XPosition(0.5f), 3);
    EXPECT_EQ(still.Speed(0.5f), 70);
    CPath empty;
    // Start at 1 so that an output left unwritten cannot pass for the expected 0 or 100.
    float x = 1, y = 1, speed = 1;
    empty.GetPosition(0.5f, &x, &y, &speed);
    EXPECT_EQ((XY{x, y}), (XY{0, 0}));
    EXPECT_EQ(speed, 100);
    empty.Center(&x, &y);
    EXPECT_EQ((XY{x, y}), (XY{0, 0}));
}

// Edits and transforms of the control points, with out-of-range indices ignored.
TEST(Path, EditsAndTransforms)
{
    auto controls = [](const CPath& p)
    {
        std::vector<XY> out;
        for (int32_t i = 0; i < p.GetCount(); ++i)
            out.push_back({p.GetPoint(i).x, p.GetPoint(i).y});
        return out;
    };
    struct Case
    {
        const char* what;
        std::function<void(CPath&)> edit;
        std::vector<XY> expected;
    } cases[] = {
        {"insert at 0 and at the count; others ignored",
         [](CPath& p)
         {
             // The count is read again at each call: 4 after the first insert, so index 4 appends,
             // then 5, so the last call asks for index 6 and is ignored.
             p.InsertPoint(0, -1, -1, 100);
             p.InsertPoint(p.GetCount(), 9, 9, 100);
             p.InsertPoint(-1, 5, 5, 100);
             p.InsertPoint(p.GetCount() + 1, 5, 5, 100);
         },
         {{-1, -1}, {0, 0}, {10, 0}, {10, 20}, {9, 9}}},
        {"change and delete; others ignored",
         [](CPath& p)
         {
             p.ChangePoint(1, 4, 4, 100);
             // Index 3 is one past the three points. After the deletion of point 0 two points
             // remain, so index 2 is out of range in its turn.
             p.ChangePoint(3, 5, 5, 100);
             p.DeletePoint(0);
             p.DeletePoint(2);
         },
         {{4, 4}, {10, 20}}},
        {"reverse", [](CPath& p) { p.Reverse(); }, {{10, 20}, {10, 0}, {0, 0}}},
        {"mirror about x = 5", [](CPath& p) { p.Mirror(); }, {{10, 0}, {0, 0}, {0, 20}}},
        {"flip about y = 10", [](CPath& p) { p.Flip(); }, {{0, 20}, {10, 20}, {10, 0}}},
        {"scale about (5, 10)", [](CPath& p) { p.Scale(2, 0.5f); }, {{-5, 5}, {15, 5}, {15, 15}}},
        {"shift", [](CPath& p) { p.Shift(1, -1); }, {{1, -1}, {11, -1}, {11, 19}}},
        {"append itself, then nothing",
         [](CPath& p)
         {
             // Source and destination are the same list, so the append has to stop at the three
             // points it began with and not follow its own growth.
             p.Append(&p);
             p.Append(nullptr);
         },
         {{0, 0}, {10, 0}, {10, 20}, {0, 0}, {10, 0}, {10, 20}}},
        {"clear keeps the settings", [](CPath& p) { p.Clear(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPath path;
        path.SetKind(1);
        path.SetPrecision(3);
        // The points span 0..10 by 0..20, so the transforms work about (5, 10): mirroring maps x
        // to 10 - x, and scaling by 2 and 0.5 takes (0, 0) to (5 - 10, 10 - 5) = (-5, 5).
        for (XY q : {XY{0, 0}, XY{10, 0}, XY{10, 20}})
            path.AddPoint(q.x, q.y, 100);
        c.edit(path);
        EXPECT_EQ(controls(path), c.expected);
        EXPECT_EQ(path.GetKind(), 1);
        EXPECT_EQ(path.GetPrecision(), 3);
        CPath copy;
        copy.Assign(path);
        // Compares the points left by the edits with those of a fresh copy, so an edit that
        // forgets to recompute them fails here.
        EXPECT_EQ(Internal(copy), Internal(path)) << "a copy computes the same points";
    }
    CPath path;
    EXPECT_EQ(path.GetPoint(0).speed, 1) << "the shared point outside the range";
    EXPECT_EQ(path.GetPoint(-1).x, 0);
}

// The segment search agrees with a walk over the segments, and appending to a straight open path
// gives the same bits as recomputing it, on random paths.
TEST(Path, ShortcutsMatchThePlainComputations)
{
    // The fixed seed repeats the same paths on each run, so a failing round can be reproduced.
    std::mt19937 random(79);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    for (int round = 0; round < 20; ++round)
    {
        CPath appended;
        // Has to come before the points are added: the append shortcut is for open paths, and a
        // new path is closed.
        appended.SetClosed(false);
        const int count = 1 + int(random() % 60);
        for (int i = 0; i < count; ++i)
        {
            // Repeated points make legs of length 0.
            const float x = i % 7 == 3 ? appended.GetPoint(i - 1).x : coordinate(random);
            // The condition matches the one for x, so the whole point repeats. It first holds at i
            // = 3, so i - 1 is always a valid index.
            const float y = i % 7 == 3 ? appended.GetPoint(i - 1).y : coordinate(random);
            appended.AddPoint(x, y, 100 + float(i));
        }
        CPath recomputed;
        recomputed.Assign(appended);
        const auto& a = appended.InternalPoints();
        const auto& b = recomputed.InternalPoints();
        ASSERT_EQ(a.size(), b.size());
        // Compares bits, which is stricter than ==: even 0 against -0 would fail.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]), 0) << "round " << round;
        EXPECT_EQ(appended.GetPathLength(), recomputed.GetPathLength());

        // The walk: advance while the next point's length is at most the distance.
        for (int k = 0; k <= 100; ++k)
        {
            const float f = float(k) / 100;
            // Leaves out what never reaches the segment search: a single point, a path without
            // length, and the two ends.
            if (a.size() < 2 || appended.GetPathLength() == 0 || f <= 0 || f >= 1) continue;
            const float d = f * appended.GetPathLength();
            size_t j = 0;
            // Lengths that are equal are stepped over: with lengths 0, 5, 5, 9 and d = 5 the walk
            // ends at j = 2, the leg from 5 to 9. The bound keeps j + 1 inside the list.
            while (j < a.size() - 2 && d >= a[j + 1].length)
                ++j;
            float ex = a[j].x, ey = a[j].y;
            // The walk can still stop on a last leg of length 0, where the fraction would be 0 /
            // 0.
            if (a[j].length != a[j + 1].length)
            {
                const float t = (d - a[j].length) / (a[j + 1].length - a[j].length);
                ex = a[j].x + (a[j + 1].x - a[j].x) * t;
                ey = a[j].y + (a[j + 1].y - a[j].y) * t;
            }
            // Exact comparison: the search may be faster but may not differ even in rounding.
            EXPECT_EQ(appended.XPosition(f), ex) << round << " " << f;
            EXPECT_EQ(appended.YPosition(f), ey) << round << " " << f;
        }
    }
}

// Drawing: relative draws start at the point given; a strip longer than the batch goes out in
// pieces, each starting on the vertex the one before ended on.
TEST(Path, DrawingOffsetsAndPieces)
{
    CPath path;
    path.SetClosed(false);
    path.AddPoint(10, 10, 100);
    path.AddPoint(50, 10, 100);
    DrawnStrips strips;
    // Length 40 gives 10 vertices. The path starts at (10, 10), so a relative draw moves it by
    // (90, 190) to begin at (100, 200).
    EXPECT_EQ(DrawnVertices(path, 100, 200, false, &strips), 10);
    ASSERT_EQ(strips.strips.size(), 1u);
    EXPECT_EQ(strips.strips[0][0].x, 100);
    EXPECT_EQ(strips.strips[0][0].y, 200);
    // An open path's vertices stop one step short of its end: 100 + 40 × 9/10 = 136, not 140.
    EXPECT_EQ(strips.strips[0][9].x, 136) << "fraction 9/10";
    EXPECT_EQ(DrawnVertices(path, 1, 2, true, &strips), 10);
    // An absolute draw adds the offset to the path's own coordinates: 10 + 1.
    EXPECT_EQ(strips.strips[0][0].x, 11);

    CPath wide;
    wide.SetClosed(false);
    wide.AddPoint(0, 0, 100);
    wide.AddPoint(80000, 0, 100); // 20,000 vertices
    const int32_t most = Graphics::GetMaxDynamicVertexCount();
    // The vertex at the split is in both pieces and so is counted twice.
    EXPECT_EQ(DrawnVertices(wide, 0, 0, true, &strips), 20000 + 1);
    ASSERT_EQ(strips.strips.size(), 2u);
    EXPECT_EQ(int32_t(strips.strips[0].size()), most);
    EXPECT_EQ(strips.strips[0].back().x, strips.strips[1].front().x);
    // The last fraction is 19999/20000, and 80000 × 19999/20000 = 79996.
    EXPECT_EQ(strips.strips[1].back().x, 79996);
}
