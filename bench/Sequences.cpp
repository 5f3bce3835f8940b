// Curve and track lookups: a channel's Evaluate and a real track's value at a head, each against
// a binary search and linear interpolation over a plain array of the same points in the same run
// (the work the polylines make unavoidable; expect ratios near 1, the difference being the
// staleness check per call), and a smooth channel's cache rebuild, timed per control point.
// Playback: one step of 100 sequence elements (10 tracks of 50 keyframes, nested two deep, with
// audio and instance tracks) against the same keyframe searches, lerps and matrix products over
// plain arrays, with the allocations a step makes; and one curve-point edit followed by the value
// of a real track that follows the curve, against the same edit and lookup of a plain array.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Support/Timing.h"
#include "Files/TimeLine/AnimCurve.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Track.h"
#include "Platform/Matrix.h"
#include "Platform/MemoryManager.h"

namespace
{
std::atomic<int64_t> g_news{0};
} // namespace

// Every operator new is counted: the playback step reports its allocations.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop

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

// ---------------------------------------------------------------------------------------------
// Playback

// 100 sequence elements of a sequence nesting a second, which nests a third: each has 10 tracks
// (7 graphic tracks with a position sub-track, an audio track, an instance track, and a sequence
// track above the innermost), 50 keyframes a track (the sequence track one, over the whole
// length), played a frame a step and looping.
constexpr int kElements = 100, kGraphicTracks = 7, kKeyframes = 50, kLevels = 3;
constexpr float kLength = 4.0f * kKeyframes;

template <typename K>
K* AddKey(IKeyframeStore* store, float frame, float length, int32_t channel = 0,
          SeqChannelMap* into = nullptr)
{
    auto* channels = into ? into : new SeqChannelMap();
    auto* key = new K();
    key->m_channel = channel;
    channels->Insert(channel, key);
    if (!into) store->AddKeyframeCommon(frame, length, false, false, channels);
    return key;
}

CSequence* PlaybackSequence(CSequence* nested)
{
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    sequence->m_length = kLength;
    sequence->m_loopmode = 1;
    sequence->m_playbackSpeed = 1;
    sequence->m_playbackSpeedType = 1;
    for (int t = 0; t < kGraphicTracks; ++t)
    {
        CSequenceBaseTrack* graphic = Seq_NewTrack(kSeqTrackGraphic);
        auto* position = static_cast<CSequenceRealTrack*>(Seq_NewTrack(kSeqTrackReal));
        Seq_ReplaceText(position->m_name, "position");
        position->AssignBuiltinTrackName();
        position->m_interpolation = 1;
        for (int k = 0; k < kKeyframes; ++k)
        {
            AddKey<CGraphicTrackKey>(graphic->getKeyframeStore(), 4.0f * k, 4)->m_spriteIndex = 0;
            auto* channels = new SeqChannelMap();
            AddKey<CRealTrackKey>(nullptr, 0, 0, 0, channels)->m_value = float((k * 13 + t) % 17);
            AddKey<CRealTrackKey>(nullptr, 0, 0, 1, channels)->m_value = float((k * 7 + t) % 11);
            position->getKeyframeStore()->AddKeyframeCommon(4.0f * k, 4, false, false, channels);
        }
        graphic->AddTrack(position);
        sequence->AddTrack(graphic);
    }
    CSequenceBaseTrack* audio = Seq_NewTrack(kSeqTrackAudio);
    CSequenceBaseTrack* driving = Seq_NewTrack(kSeqTrackInstance);
    for (int k = 0; k < kKeyframes; ++k)
    {
        AddKey<CAudioTrackKey>(audio->getKeyframeStore(), 4.0f * k, 4)->m_soundIndex = 0;
        AddKey<CInstanceTrackKey>(driving->getKeyframeStore(), 4.0f * k, 4)->m_objectIndex = 0;
    }
    sequence->AddTrack(audio);
    sequence->AddTrack(driving);
    if (nested)
    {
        CSequenceBaseTrack* track = Seq_NewTrack(kSeqTrackSequence);
        AddKey<CSequenceTrackKey>(track->getKeyframeStore(), 0, kLength)->m_sequenceId = nested->m_id;
        sequence->AddTrack(track);
    }
    return sequence;
}

CRoom* g_playbackRoom = nullptr;

void SetUpPlayback()
{
    g_isTarn = true;
    CLayerManager::Init();
    Object_Init();
    auto* type = new CObjectVT(0);
    type->SetName("obj_driven");
    Object_AddType(type);
    g_ObjectNumber = 1;
    Run_InstallHooks();
    g_GameTimer.SetFrameRate(60);
    g_playbackRoom = new CRoom();
    Run_Room = g_playbackRoom;
    CLayer* layer = CLayerManager::AddLayer(g_playbackRoom, 0, "Sequences");
    CSequence* top = nullptr;
    for (int level = 0; level < kLevels; ++level)
        top = PlaybackSequence(top);
    for (int e = 0; e < kElements; ++e)
    {
        CLayerSequenceElement* element = CLayerManager::GetNewSequenceElement();
        element->m_sequenceIndex = top->m_id;
        element->m_x = float(e % 10) * 30;
        element->m_y = float(e / 10) * 30;
        CLayerManager::AddNewElement(g_playbackRoom, layer, element, true);
    }
    // The first step makes the driven instances; the tables and lists grow over one loop.
    for (int step = 0; step < int(kLength) + 1; ++step)
        g_SequenceManager.UpdateInstancesForRoom(g_playbackRoom);
}

void PlaybackStep(benchmark::State& state)
{
    const int64_t news = g_news.load();
    for (auto _ : state)
        g_SequenceManager.UpdateInstancesForRoom(g_playbackRoom);
    state.counters["allocations_per_step"] =
        double(g_news.load() - news) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}

// The same searches, lerps and matrix products over plain arrays: per element and level, each
// track finds its keyframe among 50 frames; graphic tracks blend two position channels from 100
// points and multiply two matrices; the instance track places 50 records.
struct PlainTrack
{
    std::vector<float> frames;
    std::vector<std::pair<float, float>> xs, ys;
};
struct PlainWorld
{
    std::vector<PlainTrack> tracks;
    std::vector<qxMatrix> matrices;
    std::vector<float> placed;
};
PlainWorld g_plain;

void SetUpPlain()
{
    for (int t = 0; t < kGraphicTracks + 3; ++t)
    {
        PlainTrack track;
        for (int k = 0; k < kKeyframes; ++k)
        {
            track.frames.push_back(4.0f * k);
            track.xs.emplace_back(4.0f * k, float((k * 13 + t) % 17));
            track.xs.emplace_back(4.0f * k + 4, float((k * 13 + t) % 17));
            track.ys.emplace_back(4.0f * k, float((k * 7 + t) % 11));
            track.ys.emplace_back(4.0f * k + 4, float((k * 7 + t) % 11));
        }
        g_plain.tracks.push_back(track);
    }
    g_plain.matrices.resize(size_t(kElements * kLevels * kGraphicTracks));
    g_plain.placed.resize(size_t(kElements * kLevels * kKeyframes * 2));
}

void PlainStep(benchmark::State& state)
{
    float head = 0;
    for (auto _ : state)
    {
        head = std::fmod(head + 1, kLength);
        size_t m = 0, p = 0;
        for (int e = 0; e < kElements; ++e)
        {
            qxMatrix parent;
            qxMatrix::SetZRotation(parent, 0);
            for (int level = 0; level < kLevels; ++level)
                for (size_t t = 0; t < g_plain.tracks.size(); ++t)
                {
                    const PlainTrack& track = g_plain.tracks[t];
                    const auto at = std::upper_bound(track.frames.begin(), track.frames.end(), head);
                    benchmark::DoNotOptimize(at);
                    if (t < size_t(kGraphicTracks))
                    {
                        qxMatrix local, combined;
                        qxMatrix::SetZRotation(local, 0);
                        local.m[12] = PlainLerp(track.xs, head);
                        local.m[13] = PlainLerp(track.ys, head);
                        qxMatrix::Multiply(combined, local, parent);
                        qxMatrix::Multiply(g_plain.matrices[m++], combined, parent);
                    }
                    else if (t == size_t(kGraphicTracks + 1))
                    {
                        for (int k = 0; k < kKeyframes; ++k)
                        {
                            g_plain.placed[p++] = parent.m[12] + float(e);
                            g_plain.placed[p++] = parent.m[13] + float(k);
                        }
                    }
                }
        }
        benchmark::DoNotOptimize(g_plain.matrices.data());
        benchmark::DoNotOptimize(g_plain.placed.data());
    }
}

// One edit of a curve point a real key follows, then the track's value (which rebuilds the key's
// row from the curve), against the same edit of a plain array and a lookup in it.
void CurvePointEdit(benchmark::State& state)
{
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CAnimCurveChannel* channel = Channel(16, 0);
    curve->SetChannels(&channel, 1);
    auto* track = static_cast<CSequenceRealTrack*>(Seq_NewTrack(kSeqTrackReal));
    track->m_interpolation = 1;
    auto* key = AddKey<CRealTrackKey>(track->getKeyframeStore(), 0, 16);
    key->m_curve.index = curve->m_id;
    float out = 0;
    int64_t i = 0;
    for (auto _ : state)
    {
        CCurvePoint* point = channel->m_points[i % 16];
        point->m_value = float(i % 5);
        point->SignalChange();
        track->getValue(0, Head(i++, 16), 16, &out);
        benchmark::DoNotOptimize(out);
    }
}

void CurvePointEditPlain(benchmark::State& state)
{
    std::vector<std::pair<float, float>> points = Points(16);
    int64_t i = 0;
    for (auto _ : state)
    {
        points[size_t(i % 16)].second = float(i % 5);
        benchmark::DoNotOptimize(PlainLerp(points, Head(i++, 1)));
    }
}

BENCHMARK(PlaybackStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(CurvePointEdit);
BENCHMARK(CurvePointEditPlain);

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
    SetUpPlayback();
    SetUpPlain();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatios({{"channel Evaluate, 16 points", "ChannelEvaluate/16", "ChannelPlain/16"},
                          {"channel Evaluate, 1024 points", "ChannelEvaluate/1024", "ChannelPlain/1024"},
                          {"real track value, 16 keyframes", "RealTrackLookup/16", "RealTrackPlain/16"},
                          {"real track value, 1024 keyframes", "RealTrackLookup/1024", "RealTrackPlain/1024"},
                          {"playback step, 100 elements", "PlaybackStep", "PlainStep"},
                          {"curve point edit and lookup", "CurvePointEdit", "CurvePointEditPlain"}},
                         34);
    std::printf("\nsmooth rebuild, 16 samples a segment: %.1f ns per control point (16 points), %.1f (256)\n",
                reporter.Time("SmoothRebuild/16") / 16, reporter.Time("SmoothRebuild/256") / 256);
    std::printf("playback step: %.1f us (plain arrays %.1f us)\n", reporter.Time("PlaybackStep"),
                reporter.Time("PlainStep"));
    return 0;
}
