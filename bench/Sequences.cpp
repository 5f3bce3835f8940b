// Curve and track lookups: a channel's Evaluate and a real track's value at a head, each against
// a binary search and linear interpolation over a plain array of the same points in the same run
// (the work the polylines make unavoidable; expect ratios near 1, the difference being the
// staleness check per call), and a smooth channel's cache rebuild, timed per control point.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Files/TimeLine/AnimCurve.h"
#include "Files/TimeLine/Sequence_Track.h"
#include "Platform/MemoryManager.h"

namespace
{
// Points with x spread over [0, 1] and values that move.
std::vector<std::pair<float, float>> Points(int n)
{
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(float(i) / float(n - 1), float((i * 37) % 11));
    return points;
}

CAnimCurveChannel* Channel(int n, int32_t type)
{
    auto* channel = new CAnimCurveChannel();
    channel->m_type = type;
    std::vector<CCurvePoint*> made;
    for (const auto& [x, value] : Points(n))
    {
        auto* point = new CCurvePoint();
        point->m_x = x;
        point->m_value = value;
        made.push_back(point);
    }
    channel->SetPoints(made.data(), int32_t(made.size()));
    return channel;
}

// The baseline: the last point at or before x by binary search, then a straight blend.
float PlainLerp(const std::vector<std::pair<float, float>>& points, float x)
{
    const auto after =
        std::upper_bound(points.begin(), points.end(), x,
                         [](float v, const std::pair<float, float>& p) { return v < p.first; });
    if (after == points.begin()) return points.front().second;
    if (after == points.end()) return points.back().second;
    const auto& a = *(after - 1);
    const auto& b = *after;
    return a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first);
}

// Heads stepping through [0, 1) (or [0, length)) in a pattern the branch predictor cannot learn.
float Head(int64_t i, float length)
{
    return float((i * 7919) % 10007) / 10007.0f * length;
}

void ChannelEvaluate(benchmark::State& state)
{
    CAnimCurveChannel* channel = Channel(int(state.range(0)), 0);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(channel->Evaluate(Head(i++, 1)));
    delete channel;
}

void ChannelPlain(benchmark::State& state)
{
    const std::vector<std::pair<float, float>> points = Points(int(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainLerp(points, Head(i++, 1)));
}

// A real track with `keyframes` keyframes of length 4 every 4 frames: 2 cached points each.
CSequenceRealTrack* RealTrack(int keyframes)
{
    auto* track = static_cast<CSequenceRealTrack*>(Seq_NewTrack(kSeqTrackReal));
    track->m_interpolation = 1;
    for (int k = 0; k < keyframes; ++k)
    {
        auto* channels = new SeqChannelMap();
        auto* key = new CRealTrackKey();
        key->m_value = float((k * 13) % 7);
        channels->Insert(0, key);
        track->m_store->AddKeyframeCommon(float(4 * k), 4, false, false, channels);
    }
    return track;
}

void RealTrackLookup(benchmark::State& state)
{
    const int keyframes = int(state.range(0));
    CSequenceRealTrack* track = RealTrack(keyframes);
    int64_t i = 0;
    float out = 0;
    for (auto _ : state)
    {
        track->getValue(0, Head(i++, float(4 * keyframes)), float(4 * keyframes), &out);
        benchmark::DoNotOptimize(out);
    }
    delete track;
}

void RealTrackPlain(benchmark::State& state)
{
    const int keyframes = int(state.range(0));
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k < keyframes; ++k)
    {
        points.emplace_back(float(4 * k), float((k * 13) % 7));
        points.emplace_back(float(4 * k + 4), float((k * 13) % 7));
    }
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainLerp(points, Head(i++, float(4 * keyframes))));
}

void SmoothRebuild(benchmark::State& state)
{
    CAnimCurveChannel* channel = Channel(int(state.range(0)), 1);
    for (auto _ : state)
    {
        channel->UpdateCachedPoints();
        benchmark::DoNotOptimize(channel->m_cache.points);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete channel;
}

BENCHMARK(ChannelEvaluate)->Arg(16)->Arg(1024);
BENCHMARK(ChannelPlain)->Arg(16)->Arg(1024);
BENCHMARK(RealTrackLookup)->Arg(16)->Arg(1024);
BENCHMARK(RealTrackPlain)->Arg(16)->Arg(1024);
BENCHMARK(SmoothRebuild)->Arg(16)->Arg(256);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    BenchWorld_Start();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatios(
        {{"channel Evaluate, 16 points", "ChannelEvaluate/16", "ChannelPlain/16"},
         {"channel Evaluate, 1024 points", "ChannelEvaluate/1024", "ChannelPlain/1024"},
         {"real track value, 16 keyframes", "RealTrackLookup/16", "RealTrackPlain/16"},
         {"real track value, 1024 keyframes", "RealTrackLookup/1024", "RealTrackPlain/1024"}},
        34);
    std::printf("\nsmooth rebuild, 16 samples a segment: %.1f ns per control point (16 points), %.1f (256)\n",
                reporter.Time("SmoothRebuild/16") / 16, reporter.Time("SmoothRebuild/256") / 256);
    return 0;
}
