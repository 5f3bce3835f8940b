// Animation curves: the cached polylines of linear and smooth channels, evaluation, the curve
// table, and the script properties of curves, channels and points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Files/TimeLine/AnimCurve.h"
#include "SequenceWorld.h"

namespace
{
// Builds curve channels from plain x and value pairs and compares what they evaluate and cache
// with numbers worked out by hand or by a second computation of the smooth polyline. Channel makes
// the object, Cache copies its polyline out and Drop ends its life when no collector runs. Later
// tests edit points and channels through their script properties and expect the next evaluation to
// show the edit. The curve table is global state: the table test expects ids from 0, so it must
// start with an empty table.
struct XY
{
    float x, value;
};

// The smooth polyline as the runtime defines it, computed here with the stated precisions: values
// normalised in single precision, knots and reciprocals in double precision, every pyramid stage
// rounded to single precision, x kept from falling inside a segment, the last point appended.
std::vector<XY> SmoothReference(const std::vector<XY>& points, int32_t iterations)
{
    // At least two points are needed, since the first pass reads pairs[1] even when n is 2.
    const int n = int(points.size());
    float lo = points[0].value, hi = points[0].value;
    for (const XY& p : points)
    {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    // A spread below 1 is not stretched, which also keeps equal values from dividing by zero.
    // Values 0 and 10 give range 10 and normalise to 0 and 1; values 4, 4, 4 give range 1 and
    // normalise to 0.
    const float range = std::max(hi - lo, 1.0f);
    const float r = 1.0f / range;
    std::vector<XY> pairs;
    for (const XY& p : points)
        pairs.push_back({p.x, (p.value - lo) * r});
    // Knots lie the square root of the point distance apart. Coinciding points use 0.0001 as the
    // squared distance, so the step is sqrt(0.01) = 0.1 and the reciprocals below stay finite.
    // This happens in the first segment, where p0 and p1 are the same point.
    const auto knot = [](double t, XY a, XY b)
    {
        const float dx = b.x - a.x, dy = b.value - a.value;
        double d = double(dx) * dx + double(dy) * dy;
        return t + std::pow(std::sqrt(d == 0 ? 0.0001 : d), 0.5);
    };
    // The sums are formed in double and narrowed to float on return, so each stage feeds rounded
    // numbers to the next. Keeping doubles between stages would change the last bits, and the
    // comparison with the cache is exact.
    const auto mix = [](double wa, XY a, double wb, XY b, double reciprocal) -> XY {
        return {float((wa * a.x + wb * b.x) * reciprocal), float((wa * a.value + wb * b.value) * reciprocal)};
    };
    std::vector<XY> out;
    // Two and three points both give a single segment, from point 0 to point 1; four points give
    // two. With three or more points the stretch from the last but one to the last is never
    // sampled and becomes a straight line to the appended point.
    for (int s = 0; s <= std::max(n - 3, 0); ++s)
    {
        // The ends have no outer neighbour: the first segment repeats point 0 as p0, and with just
        // two points p3 wraps round to point 0. For n = 2 the four points are therefore 0, 0, 1,
        // 0.
        const XY p0 = pairs[s == 0 ? 0 : s - 1], p1 = pairs[s], p2 = pairs[s + 1],
                 p3 = pairs[s + 2 == n ? 0 : s + 2];
        const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
        float m = p1.x;
        // With 0 iterations the step is a floating-point division by zero, so t becomes infinite
        // after the first sample and the loop ends with one. A negative count would step backwards
        // and never pass t2, so callers must pass 0 or more.
        for (double t = t1; t <= t2; t += (t2 - t1) / iterations)
        {
            const XY a1 = mix(t1 - t, p0, t - t0, p1, 1 / (t1 - t0));
            const XY a2 = mix(t2 - t, p1, t - t1, p2, 1 / (t2 - t1));
            const XY a3 = mix(t3 - t, p2, t - t2, p3, 1 / (t3 - t2));
            const XY b1 = mix(t2 - t, a1, t - t0, a2, 1 / (t2 - t0));
            const XY b2 = mix(t3 - t, a2, t - t1, a3, 1 / (t3 - t1));
            const XY c = mix(t2 - t, b1, t - t1, b2, 1 / (t2 - t1));
            // m carries the largest x so far and is capped at the segment's end, so an
            // overshooting spline can't make x run backwards or past p2.
            m = std::min(std::max(c.x, m), p2.x);
            out.push_back({m, c.value * range + lo});
        }
    }
    // The original point is appended, not its normalised copy, so the end value carries no
    // rounding.
    out.push_back(points.back());
    return out;
}

class AnimCurves : public SequenceWorld
{
protected:
    // Type 0 is linear and 1 is smooth. The fields are written directly before the points are set,
    // which signals no change; tests that edit a finished channel go through Set or SignalChange
    // instead. The caller must Drop the channel unless a curve has taken it.
    static CAnimCurveChannel* Channel(const std::vector<XY>& points, int32_t type = 0,
                                      int32_t iterations = 16)
    {
        auto* channel = new CAnimCurveChannel();
        channel->m_type = type;
        channel->m_iterations = iterations;
        std::vector<CCurvePoint*> made;
        for (const XY& p : points)
        {
            auto* point = new CCurvePoint();
            point->m_x = p.x;
            point->m_value = p.value;
            made.push_back(point);
        }
        channel->SetPoints(made.data(), int32_t(made.size()));
        return channel;
    }

    static std::vector<XY> Cache(CAnimCurveChannel* channel)
    {
        int32_t count = 0;
        const SeqCachedPoint* points = channel->GetCachedPoints(count);
        std::vector<XY> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back({points[i].x, points[i].value});
        return out;
    }

    // Deleting by hand is only right without the collector; with it, unreferenced objects are left
    // for the collector to find.
    static void Drop(CSequenceBaseClass* object)
    {
        if (!g_fGarbageCollection) delete object;
    }
};

TEST_P(AnimCurves, LinearChannelsInterpolateBetweenTheirPoints)
{
    CAnimCurveChannel* channel = Channel({{0, 0}, {1, 10}});
    EXPECT_EQ(channel->Evaluate(0.5f), 5.0f);
    EXPECT_EQ(channel->Evaluate(-3), 0.0f) << "x is clamped first";
    EXPECT_EQ(channel->Evaluate(7), 10.0f);
    Drop(channel);

    // Points are taken in their order; outside a pair's x range its line goes on.
    CAnimCurveChannel* steps = Channel({{0, 0}, {0.5f, 4}, {0.5f, 8}, {1, 8}});
    // 0.25 is halfway from (0, 0) to (0.5, 4), giving 2. The two points at x 0.5 form a vertical
    // step, so 0.75 lies on the level piece from 8 to 8.
    EXPECT_EQ(steps->Evaluate(0.25f), 2.0f);
    EXPECT_EQ(steps->Evaluate(0.75f), 8.0f);
    Drop(steps);

    CAnimCurveChannel* one = Channel({{0.3f, 7}});
    EXPECT_EQ(one->Evaluate(0.9f), 7.0f) << "one point: its value";
    CAnimCurveChannel* none = Channel({});
    EXPECT_EQ(none->Evaluate(0.5f), 0.0f) << "no points: 0";
    Drop(one);
    Drop(none);
}

TEST_P(AnimCurves, SmoothCachesFollowTheStatedPrecisions)
{
    // The rows cover two, three, four and five points, since the number of segments and the choice
    // of neighbours depend on the count. Uneven spacing and large swings in the last row exercise
    // the limits on x.
    const struct
    {
        std::vector<XY> points;
        int32_t iterations;
    } rows[] = {
        {{{0, 0}, {1, 10}}, 16},
        {{{0, 3}, {0.4f, -2}, {1, 5}}, 8},
        {{{0, 0}, {0.25f, 1}, {0.6f, 0.5f}, {1, 2}}, 16},
        {{{0, 4}, {0.5f, 4}, {1, 4}}, 16}, // equal values: range 1
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 0},  // one sample per segment
        {{{0, 0}, {0.1f, 100}, {0.9f, -50}, {0.95f, 0}, {1, 1}}, 3},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        CAnimCurveChannel* channel = Channel(rows[i].points, 1, rows[i].iterations);
        const std::vector<XY> expected = SmoothReference(rows[i].points, rows[i].iterations);
        const std::vector<XY> cache = Cache(channel);
        // The sizes are asserted first because the loop indexes both vectors with the same k.
        ASSERT_EQ(cache.size(), expected.size()) << "row " << i;
        for (size_t k = 0; k < cache.size(); ++k)
        {
            EXPECT_EQ(cache[k].x, expected[k].x) << "row " << i << " point " << k;
            EXPECT_EQ(cache[k].value, expected[k].value) << "row " << i << " point " << k;
        }
        Drop(channel);
    }
}

TEST_P(AnimCurves, SmoothCachesHaveTheirShape)
{
    // Two points: one segment of iterations + 1 samples (one fewer when rounding passes t2), then
    // the last point again.
    CAnimCurveChannel* two = Channel({{0, 0}, {1, 10}}, 1, 16);
    std::vector<XY> cache = Cache(two);
    EXPECT_TRUE(cache.size() == 18 || cache.size() == 17) << cache.size();
    EXPECT_EQ(cache.back().x, 1.0f);
    EXPECT_EQ(cache.back().value, 10.0f);
    Drop(two);

    // Four points: smooth between 0-1 and 1-2, a straight piece to 3; x never falls in a segment.
    CAnimCurveChannel* four = Channel({{0, 0}, {0.3f, 5}, {0.6f, -5}, {1, 0}}, 1, 4);
    cache = Cache(four);
    // Four iterations give at most 5 samples in each of two segments; if rounding loses one in
    // each, 4 + 4 plus the appended point leaves 9.
    ASSERT_GE(cache.size(), 9u);
    EXPECT_NEAR(cache[cache.size() - 2].x, 0.6f, 1e-4) << "the second segment ends at point 2";
    // The loop stops before the appended last point, whose x of 1 would break the 0.6 limit.
    for (size_t k = 1; k + 1 < cache.size(); ++k)
    {
        EXPECT_GE(cache[k].x, cache[k - 1].x) << k;
        EXPECT_LE(cache[k].x, 0.6f) << k;
    }
    // 0.8 is halfway between (0.6, -5) and (1, 0), hence -2.5.
    const float between = four->Evaluate(0.8f);
    EXPECT_NEAR(between, -2.5f, 1e-3) << "straight between the last two points";
    Drop(four);

    CAnimCurveChannel* flat = Channel({{0, 4}, {0.5f, 4}, {1, 4}}, 1, 16);
    for (const XY& p : Cache(flat))
        EXPECT_EQ(p.value, 4.0f);
    Drop(flat);
}

TEST_P(AnimCurves, IterationCountsAreClampedWhenSampling)
{
    const std::vector<XY> points = {{0, 0}, {1, 1}};
    CAnimCurveChannel* backwards = Channel(points, 1, -5);
    EXPECT_EQ(Cache(backwards).size(), SmoothReference(points, 0).size()) << "below 0 samples as 0";
    EXPECT_EQ(backwards->m_iterations, -5) << "the property keeps its value";
    CAnimCurveChannel* huge = Channel(points, 1, 1 << 30);
    // The largest allowed count gives that many samples plus one, and the appended last point
    // makes it plus two. Without the limit this channel would ask for about a billion samples.
    EXPECT_LE(Cache(huge).size(), size_t(CAnimCurveChannel::kMaxIterations + 2));
    Drop(backwards);
    Drop(huge);
}

TEST_P(AnimCurves, SmoothChannelsNeedTwoPoints)
{
    CAnimCurveChannel* channel = Channel({{0.5f, 3}}, 1);
    // Unlike a linear channel, which returns its single point's value (3 here), a smooth one
    // reports the problem and returns 0.
    EXPECT_EQ(channel->Evaluate(0.5f), 0.0f);
    EXPECT_EQ(debug.text, "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
    Drop(channel);
}

TEST_P(AnimCurves, EditsRebuildTheCache)
{
    CAnimCurveChannel* channel = Channel({{0, 0}, {1, 10}});
    ASSERT_EQ(channel->Evaluate(0.5f), 5.0f);
    // A point edited right after a build is seen: the build leaves the channel at its points'
    // newest change, not at the counter value the edit takes.
    Set(channel->m_points[1], "value", Real(20));
    EXPECT_EQ(channel->Evaluate(0.5f), 10.0f);
    // The end point is now (0.5, 20), so 0.25 is halfway along and gives 10 again.
    Set(channel->m_points[1], "posx", Real(0.5f));
    EXPECT_EQ(channel->Evaluate(0.25f), 10.0f);

    Set(channel, "type", Real(1));
    EXPECT_GT(Cache(channel).size(), 3u) << "now smooth";
    Set(channel, "iterations", Real(2));
    // Two iterations give three samples at most, plus the last point. The reference takes the
    // points as edited above, not as they were built.
    EXPECT_EQ(Cache(channel).size(), SmoothReference({{0, 0}, {0.5f, 20}}, 2).size());
    Drop(channel);
}

TEST_P(AnimCurves, CurvesAdoptTheirChannelsChanges)
{
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CAnimCurveChannel* channel = Channel({{0, 0}, {1, 1}});
    curve->SetChannels(&channel, 1);
    // One below the current counter is recent enough for the curve to count as unchanged, yet
    // older than the value the coming signal takes.
    const int64_t asked = GetCurrSeqObjChangeIndex() - 1;
    EXPECT_FALSE(curve->IsDirty(asked));
    channel->m_points[0]->SignalChange();
    EXPECT_TRUE(curve->IsDirty(asked)) << "the channel rebuilt and the curve adopted it";
    EXPECT_EQ(curve->m_changeIndex, channel->m_changeIndex);

    SeqPointCache row;
    // Channel 0 is appended with x scaled by 4 and moved by 10, and values scaled by 2. Its point
    // (1, 1) becomes (10 + 1 × 4, 1 × 2) = (14, 2).
    curve->Evaluate(row, 0, 10, 4, 2);
    ASSERT_EQ(row.count, 2);
    EXPECT_EQ(row.points[1].x, 14.0f);
    EXPECT_EQ(row.points[1].value, 2.0f);
    curve->Evaluate(row, 3, 0, 1, 1);
    EXPECT_EQ(row.count, 2) << "no such channel: nothing appended";
    row.Release();
}

TEST_P(AnimCurves, TheTableReusesSlotsAndFindsByExactName)
{
    CAnimCurve* a = g_AnimCurveManager.GetNewCurve();
    CAnimCurve* b = g_AnimCurveManager.GetNewCurve();
    CAnimCurve* c = g_AnimCurveManager.GetNewCurve();
    EXPECT_EQ(a->m_id, 0);
    EXPECT_EQ(c->m_id, 2);
    EXPECT_EQ(g_AnimCurveManager.m_capacity, 4);
    Seq_ReplaceText(b->m_name, "wave");
    Seq_ReplaceText(c->m_name, "wave");
    // Two curves share the name, and the one in the lower slot wins: b in slot 1 before c in slot
    // 2.
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromName("wave"), b);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromName("Wave"), nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromName(""), nullptr) << "unnamed curves never match";
    // The capacity is 4, so 4 is the first id past the end and must give null, as a negative id
    // does.
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(4), nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(-1), nullptr);

    g_AnimCurveManager.FreeCurve(b);
    g_AnimCurveManager.FreeCurve(nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(1), nullptr);
    EXPECT_EQ(g_AnimCurveManager.m_count, 2);
    CAnimCurve* d = g_AnimCurveManager.GetNewCurve();
    EXPECT_EQ(d->m_id, 1) << "the first empty slot";
    EXPECT_TRUE(g_AnimCurveManager.IsLiveCurve(d));
    if (Collecting())
    {
        Collect();
        EXPECT_FALSE(Registered(b)) << "out of the table and its roots, collected";
        EXPECT_TRUE(Registered(d));
    }
    else
    {
        delete d; // destroyed while the table held it: the slot is emptied
        EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(1), nullptr);
        EXPECT_EQ(g_AnimCurveManager.m_count, 2);
    }

    // The data file's curves take the first ids: curves made before them move after them.
    g_AnimCurveManager.ClearFileSlots(3);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(0), nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(2), nullptr);
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(a->m_id), a);
    EXPECT_EQ(a->m_id, 3);
    // Ids follow slot order after the move by 3. With the collector d is still in slot 1, so a, d,
    // c become 3, 4, 5; without it d was deleted above, and a, c become 3, 4.
    EXPECT_EQ(c->m_id, Collecting() ? 5 : 4) << "after the curve left in slot 1";
    g_AnimCurveManager.Clean();
    EXPECT_EQ(g_AnimCurveManager.m_count, 0);
    EXPECT_EQ(g_AnimCurveManager.m_capacity, 0);
}

TEST_P(AnimCurves, ScalarPropertiesReadWriteAndRefuseIndexes)
{
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CAnimCurveChannel* channel = Channel({{0, 1}});
    OwnedValue text;
    Get(curve, "name", text.v);
    EXPECT_STREQ(RValue_Text(&text.v), "") << "no name reads empty";
    OwnedValue named("bounce");
    Set(curve, "name", named.v);
    Get(curve, "name", text.v);
    EXPECT_STREQ(RValue_Text(&text.v), "bounce");
    EXPECT_STREQ(curve->m_class, "AnimationCurve");
    EXPECT_STREQ(channel->m_class, "AnimationCurveChannel");
    EXPECT_STREQ(channel->m_points[0]->m_class, "CurvePoint");

    EXPECT_EQ(GetReal(channel, "type"), 0);
    EXPECT_EQ(GetReal(channel, "iterations"), 16);
    EXPECT_EQ(GetReal(channel->m_points[0], "value"), 1);
    EXPECT_EQ(GetReal(channel->m_points[0], "posx"), 0);
    const struct
    {
        QXObjectBase* object;
        const char* property;
    } scalars[] = {{curve, "name"},
                   {channel, "name"},
                   {channel, "type"},
                   {channel, "iterations"},
                   {channel->m_points[0], "posx"},
                   {channel->m_points[0], "value"}};
    for (const auto& scalar : scalars)
    {
        OwnedValue out;
        // Index 0 is refused as well: a scalar property is not treated as an array of one.
        EXPECT_EQ(Raised([&] { Get(scalar.object, scalar.property, out.v, 0); }),
                  "trying to index a property which is not an array")
            << scalar.property;
        EXPECT_EQ(Raised([&] { Set(scalar.object, scalar.property, Real(1), 0); }),
                  "trying to index a property which is not an array")
            << scalar.property;
    }
    EXPECT_EQ(GetReal(channel, "type"), 0) << "a refused write changes nothing";
    Drop(channel);
}

TEST_P(AnimCurves, ListPropertiesCheckTheirWholeArrayFirst)
{
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CAnimCurveChannel* first = Channel({{0, 0}, {1, 1}});
    CAnimCurveChannel* second = Channel({{0, 5}});
    {
        OwnedValue list;
        list.v = ObjectArray({first, second});
        Set(curve, "channels", list.v);
    }
    ASSERT_EQ(curve->m_numChannels, 2);
    OwnedValue read;
    Get(curve, "channels", read.v);
    ASSERT_EQ(KIND_RValue(&read.v), VALUE_ARRAY);
    EXPECT_EQ(read.v.pArray->length, 2);
    EXPECT_EQ(read.v.pArray->m_Array[1].pObj, second);
    Get(curve, "channels", read.v, 1);
    EXPECT_EQ(read.v.pObj, second);
    EXPECT_EQ(Raised([&] { Get(curve, "channels", read.v, 2); }),
              "Trying to access entry 2 in an array with 2 elements");
    EXPECT_EQ(Raised([&] { Get(first, "points", read.v, -1); }),
              "Trying to access entry -1 in an array with 2 elements");

    OwnedValue mixed;
    // One array serves both refusals. For points the first entry is valid and the second is not,
    // so a setter that replaced entries as it went would already have damaged the list; for
    // channels the first entry fails at once.
    mixed.v = ObjectArray({first->m_points[0], second});
    EXPECT_EQ(Raised([&] { Set(first, "points", mixed.v); }),
              "Entry 1 in array passed to points property is not a point");
    EXPECT_EQ(first->m_numPoints, 2) << "the old points stay";
    EXPECT_EQ(Raised([&] { Set(curve, "channels", mixed.v); }),
              "Entry 0 in array passed to channels property is not an animation curve channel");
    EXPECT_EQ(Raised([&] { Set(curve, "channels", mixed.v, 0); }),
              "Can't currently set an individual element of the channels property");
    EXPECT_EQ(Raised([&] { Set(first, "points", mixed.v, 0); }),
              "Can't currently set an individual element of the points property");
    Set(curve, "channels", Real(3));
    EXPECT_EQ(curve->m_numChannels, 2) << "a value that is no array is ignored";

    // Setting the points drops the cache.
    ASSERT_EQ(first->Evaluate(0.5f), 0.5f);
    OwnedValue reversed;
    // The new list holds just the first point, which is also in the old list and must survive the
    // replacement. One point at value 0 makes the result 0; a stale cache would still give 0.5.
    reversed.v = ObjectArray({first->m_points[0]});
    Set(first, "points", reversed.v);
    EXPECT_EQ(first->Evaluate(0.5f), 0.0f);

    OwnedValue empty;
    empty.v = ObjectArray({});
    // An empty array is still an array, so it clears the list, while the number set earlier was
    // ignored. Without the collector the old channels are gone after this line and must not be
    // used.
    Set(curve, "channels", empty.v);
    EXPECT_EQ(curve->m_numChannels, 0);
    if (!Collecting())
    {
        EXPECT_FALSE(Registered(second)) << "without the collector dropped channels are deleted";
    }
}

// Bool() runs each test twice, with the collector off and on, because ownership and deletion
// differ between the two.
INSTANTIATE_TEST_SUITE_P(Collector, AnimCurves, ::testing::Bool(), CollectorName);
} // namespace
