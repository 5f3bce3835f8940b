// Skeleton posing and drawing on the EGL context (software rasteriser).
//
// A frame of 100 skeleton instances of 40 region slots each (40 bones keyed by one animation),
// each posed at a new frame (tracks advanced, world transform, bounds) and drawn through the
// batch, then flushed; against the baseline, the same 4,000 quads of the same size drawn by
// GR_Texture_Draw from one texture. Prints ns per slot of each and the ratio (the aim is 3 or
// less). The same frame with a clipping slot over every other slot shows what clipping costs;
// point tests (a posed skeleton's bounding boxes against a point) are counted per second. The
// quads are 8 pixels, so the rasteriser's fill is small beside the work being measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "tests/support/GLContext.h"
#include "tests/support/ScopedOverride.h"

namespace
{
constexpr int kInstances = 100;
constexpr int kSlots = 40;

// The skeleton text: a root, kSlots bones about it each with a region slot, a bounding box on the
// root, optionally a clipping slot first that covers everything, and one animation turning every
// bone.
std::string SkeletonText(bool clipping)
{
    std::string bones = R"({"name": "root"})", slots, attachments, keys;
    if (clipping)
    {
        slots += R"({"name": "clip", "bone": "root", "attachment": "clip"},)";
        attachments += R"("clip": {"clip": {"type": "clipping", "end": "s)" + std::to_string(kSlots - 1) +
                       R"(", "vertices": [-100, -100, 100, -100, 100, 100, -100, 100]}},)";
    }
    slots += R"({"name": "box", "bone": "root", "attachment": "box"})";
    attachments +=
        R"("box": {"box": {"type": "boundingbox", "vertices": [-40, -40, 40, -40, 40, 40, -40, 40]}})";
    for (int i = 0; i < kSlots; ++i)
    {
        const std::string n = std::to_string(i);
        bones += R"(, {"name": "b)" + n + R"(", "parent": "root", "x": )" + std::to_string(i % 8 * 10 - 40) +
                 R"(, "y": )" + std::to_string(i / 8 * 10 - 25) + "}";
        slots += R"(, {"name": "s)" + n + R"(", "bone": "b)" + n + R"(", "attachment": "r"})";
        attachments += R"(, "s)" + n + R"(": {"r": {"type": "region", "width": 8, "height": 8}})";
        keys += std::string(i ? ", " : "") + R"({"bone": "b)" + n +
                R"(", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 360}]})";
    }
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": [{"name": "default", "attachments": {)" + attachments +
           R"(}}], "animations": [{"name": "spin", "duration": 1, "bones": [)" + keys + "]}]}";
}

const char* const kAtlas =
    R"({"pages": [{"file": "p.png", "width": 8, "height": 8, "regions": [{"name": "r"}]}]})";

// The GL context, the consoles quiet while it lives, and a white 8 × 8 texture.
struct Context
{
    ScopedOverride<tagIConsole*> debug{dbg_csol, &g_dummyConsole};
    ScopedOverride<tagIConsole*> release{rel_csol, &g_dummyConsole};
    int32_t texture = -1;
    explicit Context(benchmark::State& state)
    {
        std::string error;
        if (!GLContext_Open(&error)) state.SkipWithError(error.c_str());
        GR_Texture_Init();
        const std::vector<uint32_t> white(64, 0xFFFFFFFFu);
        texture = GR_Texture_Create_And_Fill(8, 8, white.data(), 64 * 4);
    }
    ~Context() { GR_Texture_End(); }
};

// A skeleton sprite of the text whose one page shows `texture`.
std::unique_ptr<CSkeletonSprite> MakeSprite(bool clipping, int32_t texture)
{
    const std::string skeleton = SkeletonText(clipping), atlas = kAtlas;
    std::vector<uint8_t> record(skeleton.begin(), skeleton.end());
    record.insert(record.end(), atlas.begin(), atlas.end());
    auto sprite = std::make_unique<CSkeletonSprite>(record.data(), uint32_t(skeleton.size()),
                                                    uint32_t(atlas.size()), 0);
    if (sprite->HasData()) sprite->Atlas()->pages[0]->rendererObject = texture;
    return sprite;
}

void PoseAndDraw(benchmark::State& state, bool clipping)
{
    Context context(state);
    std::unique_ptr<CSkeletonSprite> sprite = MakeSprite(clipping, context.texture);
    if (!sprite->HasData())
    {
        state.SkipWithError(g_pLastSpineError);
        return;
    }
    std::vector<std::unique_ptr<CSkeletonInstance>> instances;
    for (int i = 0; i < kInstances; ++i)
        instances.push_back(std::make_unique<CSkeletonInstance>(sprite.get()));
    float frame = 0;
    for (auto _ : state)
    {
        frame += 1;
        for (int i = 0; i < kInstances; ++i)
        {
            CSkeletonInstance& skeleton = *instances[size_t(i)];
            skeleton.SetAnimationTransform(frame, float(i % 10 * 100 + 50), float(i / 10 * 100 + 50), 1, 1, 0,
                                           nullptr, nullptr);
            sprite->DrawSkeleton(skeleton.Skeleton(), 0xFFFFFF, 1);
        }
        Graphics::Flush();
        glFinish();
    }
    instances.clear();
    sprite.reset();
}

void SkeletonFrame(benchmark::State& state)
{
    PoseAndDraw(state, false);
}

void SkeletonFrameClipped(benchmark::State& state)
{
    PoseAndDraw(state, true);
}

// The same quads from one texture through the texture table's drawing.
void Baseline_TextureDraw(benchmark::State& state)
{
    Context context(state);
    for (auto _ : state)
    {
        for (int i = 0; i < kInstances; ++i)
            for (int s = 0; s < kSlots; ++s)
                GR_Texture_Draw(context.texture, 4, 4, float(i % 10 * 100 + 50 + s % 8 * 10 - 40),
                                float(i / 10 * 100 + 50 + s / 8 * 10 - 25), 1, 1, 0.5f, 0xFFFFFF, 1);
        Graphics::Flush();
        glFinish();
    }
}

// One posed skeleton's bounding boxes against points inside and outside.
void PointTests(benchmark::State& state)
{
    Context context(state);
    std::unique_ptr<CSkeletonSprite> sprite = MakeSprite(false, context.texture);
    CSkeletonInstance skeleton(sprite.get());
    int hits = 0, i = 0;
    for (auto _ : state)
    {
        const float px = float(i % 100), py = float(i / 100 % 100);
        hits += skeleton.PointCollision(0, 50, 50, 1, 1, 0, px, py);
        ++i;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Baseline_TextureDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(SkeletonFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SkeletonFrameClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(PointTests);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double slots = kInstances * kSlots;
    const double frame = reporter.Time("SkeletonFrame"), clipped = reporter.Time("SkeletonFrameClipped");
    const double baseline = reporter.Time("Baseline_TextureDraw"), point = reporter.Time("PointTests");
    std::printf("\n%d skeletons of %d region slots posed and drawn (times in microseconds)\n", kInstances,
                kSlots);
    std::printf(
        "  pose + draw %.1f ns per slot; GR_Texture_Draw %.1f ns per quad; ratio %.2f (aim 3 or less)\n",
        frame * 1000.0 / slots, baseline * 1000.0 / slots,
        reporter.Ratio("SkeletonFrame", "Baseline_TextureDraw"));
    std::printf("  with a clipping slot %.1f ns per slot; ratio %.2f\n", clipped * 1000.0 / slots,
                reporter.Ratio("SkeletonFrameClipped", "Baseline_TextureDraw"));
    if (point > 0) std::printf("  point tests: %.0f per second\n", 1e9 / point); // nanoseconds each
    return 0;
}
