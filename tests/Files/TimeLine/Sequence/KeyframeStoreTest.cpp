// Keyframe stores: frame order, refusal of a taken frame, and the range queries the player asks
// each step under the three loop modes.
#include <gtest/gtest.h>

#include <vector>

#include "SequenceWorld.h"

namespace
{
struct Span
{
    float frame;
    float length;
    bool stretch = false;
};

class KeyframeStore : public SequenceWorld
{
protected:
    // A store of graphic keyframes (one key each) with the given spans.
    static CKeyFrameStore<CGraphicTrackKey>* Store(const std::vector<Span>& spans)
    {
        auto* store = new CKeyFrameStore<CGraphicTrackKey>();
        for (const Span& span : spans)
        {
            auto* channels = new SeqChannelMap();
            channels->Insert(0, new CGraphicTrackKey());
            EXPECT_TRUE(store->AddKeyframeCommon(span.frame, span.length, span.stretch, false, channels));
        }
        return store;
    }

    static void Drop(IKeyframeStore* store)
    {
        if (!g_fGarbageCollection) delete store;
    }
};

TEST_P(KeyframeStore, KeepsFrameOrderAndRefusesATakenFrame)
{
    CKeyFrameStore<CGraphicTrackKey>* store = Store({{10, 1}, {0, 1}, {5, 1}});
    ASSERT_EQ(store->getKeyframeCount(), 3);
    EXPECT_EQ(store->At(0)->m_frame, 0.0f);
    EXPECT_EQ(store->At(1)->m_frame, 5.0f);
    EXPECT_EQ(store->At(2)->m_frame, 10.0f);

    const int64_t change = store->m_changeIndex;
    auto* channels = new SeqChannelMap();
    auto* key = new CGraphicTrackKey();
    channels->Insert(0, key);
    EXPECT_FALSE(store->AddKeyframeCommon(5, 3, false, false, channels));
    EXPECT_EQ(store->getKeyframeCount(), 3);
    EXPECT_EQ(store->m_changeIndex, change);
    Seq_ReleaseChannels(channels); // the refused map stays with the caller

    // An added keyframe took the map and its arguments, and both it and the store changed.
    auto* more = new SeqChannelMap();
    more->Insert(2, new CGraphicTrackKey());
    ASSERT_TRUE(store->AddKeyframeCommon(7, 2, true, true, more));
    CKeyframeBase* added = store->At(2);
    EXPECT_EQ(added->m_channels, more);
    EXPECT_EQ(added->m_length, 2.0f);
    EXPECT_TRUE(added->m_stretch);
    EXPECT_TRUE(added->m_disabled);
    EXPECT_GT(added->m_changeIndex, change);
    EXPECT_GT(store->m_changeIndex, added->m_changeIndex) << "the keyframe signals, then the store";
    Drop(store);
}

TEST_P(KeyframeStore, OneRangeOfThePlayheadsMove)
{
    const std::vector<Span> pair = {{0, 10}, {10, 10}};
    const std::vector<Span> gap = {{0, 10}, {12, 5}};
    const struct
    {
        std::vector<Span> spans;
        float from, to, direction;
        bool inclusive;
        float boundary;
        bool found;
        int32_t first, last;
    } rows[] = {
        {pair, 5, 15, 1, false, -1, true, 0, 1},
        {pair, 10, 15, 1, false, -1, true, 1, 1},    // from the last keyframe that starts at or before lo
        {pair, 0, 10, 1, false, 10, true, 0, 0},     // the one starting exactly at the far end: excluded
        {pair, 0, 10, 1, true, 10, true, 0, 1},      // unless the far end is the boundary, inclusive
        {pair, 0, 10, 1, true, 11, true, 0, 0},      // another boundary: excluded
        {pair, 15, 5, -1, false, -1, true, 1, 0},    // backwards: visited from 1 down to 0
        {gap, 10, 11, 1, false, -1, true, 0, 0},     // a keyframe ending where forward travel starts
        {gap, 11, 10, -1, false, -1, false, -1, -1}, // backwards it does not count
        {gap, 0, 0, -1, true, -1, true, 0, 0},       // at 0 backwards with inclusive: starts count
        {{{0, 10}}, 12, 14, 1, false, -1, false, -1, -1},
        {{{0, 10, true}}, 12, 14, 1, false, -1, false, -1, -1}, // stretch does not enter the first index
        {{{5, 10}}, 0, 5, 1, false, -1, false, -1, -1},         // starts exactly at hi, forward
        {{{5, 10}}, 0, 5, -1, false, -1, true, 0, 0},           // backwards the far end counts
        {{}, 0, 10, 1, true, 10, false, -1, -1},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& row = rows[i];
        CKeyFrameStore<CGraphicTrackKey>* store = Store(row.spans);
        int32_t first = -1, last = -1;
        EXPECT_EQ(store->GetKeyframeIndexRange(row.from, row.to, first, last, row.direction, row.inclusive,
                                               row.boundary),
                  row.found)
            << "row " << i;
        EXPECT_EQ(first, row.first) << "row " << i;
        EXPECT_EQ(last, row.last) << "row " << i;
        Drop(store);
    }
}

TEST_P(KeyframeStore, RangesOfOneStepUnderEachLoopMode)
{
    // Keyframes at 0, 10 and 20 (length 10 each) of a sequence 30 frames long.
    const std::vector<Span> thirds = {{0, 10}, {10, 10}, {20, 10}};
    const struct
    {
        int32_t mode;
        float rate, from, to, direction;
        bool inclusive, found;
        int32_t f0, l0, f1, l1;
    } rows[] = {
        {0, 1, 5, 15, 1, true, true, 0, 1, -1, -1},
        {0, 1, 15, 5, -1, true, true, 1, 0, -1, -1},
        {1, 1, 12, 18, 1, true, true, 1, 1, -1, -1},
        {1, 1, 28, 2, 1, true, true, 2, 2, 0, 0},   // wrapped past the end: the end first
        {1, 1, 30, 2, 1, true, true, -1, -1, 0, 0}, // from exactly the length: the end not searched
        {1, 1, 30, 2, 1, false, true, 2, 2, 0, 0},  // ... unless the step is not inclusive
        {1, 1, 15, 5, -1, true, true, 1, 0, -1, -1},
        {1, 1, 2, 28, -1, true, true, 0, 0, 2, 2},     // wrapped past the start backwards
        {1, 1, 0, 28, -1, true, true, -1, -1, 2, 2},   // from exactly 0: the start not searched
        {2, 1, 5, 15, 1, true, true, 0, 1, -1, -1},    // a straight move
        {2, 1, 3, 1, 1, true, true, 0, 0, 0, 0},       // turned at the start: 3 down to 0, then 0 up to 1
        {2, 1, 0, 0.5f, 1, true, true, -1, -1, 0, 0},  // short of one step: turned, from 0 skipped
        {2, 1, 25, 27, -1, true, true, 2, 2, 2, 2},    // turned at the end going back
        {2, 0, 5, 5.5f, 1, true, true, 0, 0, -1, -1},  // rate 0: any forward move is straight
        {3, 1, 5, 15, 1, true, false, -1, -1, -1, -1}, // no such mode
        {-1, 1, 5, 15, 1, true, false, -1, -1, -1, -1},
    };
    CKeyFrameStore<CGraphicTrackKey>* store = Store(thirds);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& row = rows[i];
        int32_t firsts[2] = {7, 7}, lasts[2] = {7, 7};
        EXPECT_EQ(store->GetKeyframeIndexRanges(row.mode, row.rate, 30, row.from, row.to, row.direction,
                                                firsts, lasts, row.inclusive),
                  row.found)
            << "row " << i;
        EXPECT_EQ(firsts[0], row.f0) << "row " << i;
        EXPECT_EQ(lasts[0], row.l0) << "row " << i;
        EXPECT_EQ(firsts[1], row.f1) << "row " << i;
        EXPECT_EQ(lasts[1], row.l1) << "row " << i;
    }
    Drop(store);

    CKeyFrameStore<CGraphicTrackKey>* empty = Store({});
    int32_t firsts[2] = {7, 7}, lasts[2] = {7, 7};
    EXPECT_FALSE(empty->GetKeyframeIndexRanges(1, 1, 30, 28, 2, 1, firsts, lasts, true));
    EXPECT_EQ(firsts[0] + firsts[1] + lasts[0] + lasts[1], -4) << "outputs reset, nothing found";
    Drop(empty);
}

TEST_P(KeyframeStore, KeyframeHoldingAPosition)
{
    CKeyFrameStore<CGraphicTrackKey>* store = Store({{5, 2, true}, {10, 2, true}, {20, 2, true}});
    const struct
    {
        float x;
        int32_t at;
    } rows[] = {{4.9f, -1}, {5, 0}, {9.99f, 0}, {10, 1}, {19, 1}, {25, 2}, {2147483000.0f, 2}};
    for (const auto& row : rows)
        EXPECT_EQ(store->KeyframeContaining(row.x), row.at) << row.x;
    Drop(store);

    CKeyFrameStore<CGraphicTrackKey>* plain = Store({{0, 4}, {10, 4}});
    EXPECT_EQ(plain->KeyframeContaining(4), -1) << "a span ends before its frame plus length";
    EXPECT_EQ(plain->KeyframeContaining(13.5f), 1);
    int32_t current = -7, next = -7;
    plain->GetKeyFramesAround(6, current, next);
    EXPECT_EQ(current, -7) << "nothing holds 6: both untouched";
    plain->GetKeyFramesAround(1, current, next);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(next, 1);
    plain->GetKeyFramesAround(11, current, next);
    EXPECT_EQ(next, -1);
    Drop(plain);
}

INSTANTIATE_TEST_SUITE_P(Collector, KeyframeStore, ::testing::Bool(), CollectorName);
} // namespace
