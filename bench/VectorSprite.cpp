// Vector sprite drawing on the EGL context (software rasteriser).
//
// One frame of 5,000 small squares (10,000 fill triangles) with anti-aliasing fringes on (4
// fringe edges, 8 fringe triangles, per square), drawn by CSprite::DrawSWF and flushed; against
// the baseline, the same transformed triangles (fill and fringe, with their colours) copied
// straight into Graphics::AllocVerts and flushed. Prints ns per fill triangle of each and the
// ratio (time / baseline time: 1 is as fast as writing the finished vertices). The squares are
// one pixel, so the rasteriser's fill is small beside the vertex work being measured.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "tests/support/GLContext.h"
#include "tests/support/ScopedOverride.h"

namespace
{
constexpr int kSquares = 5000;
constexpr int kColumns = 100;

// The GL context, the debug console quiet while it lives.
struct QuietContext
{
    ScopedOverride<tagIConsole*> console{dbg_csol, &g_dummyConsole};
    explicit QuietContext(benchmark::State& state)
    {
        std::string error;
        if (!GLContext_Open(&error)) state.SkipWithError(error.c_str());
    }
};

// The frame: one shape of kSquares subshapes, 20 twips (1 pixel) squares 5 pixels apart.
std::unique_ptr<CSprite> MakeSprite()
{
    auto sprite = std::make_unique<CSprite>();
    auto data = std::make_unique<SWF_Data>();
    SWF_DictionaryItem shape;
    shape.type = kSWFItemShape;
    shape.id = 1;
    SWF_StyleGroup group;
    SWF_FillStyle fill;
    fill.type = 1;
    fill.colour = 0xFF0000FFu;
    group.fills.push_back(fill);
    for (int i = 0; i < kSquares; ++i)
    {
        const float x = float(i % kColumns) * 100.0f, y = float(i / kColumns) * 100.0f;
        SWF_SubShape s;
        s.fill = 0;
        s.points = {{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}};
        s.triangles = {0, 1, 2, 0, 2, 3};
        s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
        s.fillFringeOffsets = {{-0.7f, -0.7f}, {0.7f, -0.7f}, {0.7f, 0.7f}, {-0.7f, 0.7f}};
        group.subshapes.push_back(std::move(s));
    }
    shape.groups.push_back(std::move(group));
    data->items.push_back(std::move(shape));
    SWF_TimelineObject object;
    object.draw = 1;
    object.depth = 1;
    for (int i = 0; i < 4; ++i)
        object.mult[i] = 256;
    object.matrix.m[0] = object.matrix.m[5] = object.matrix.m[10] = object.matrix.m[15] = 1.0f;
    data->timeline.frames.push_back({{object}, {}});
    sprite->m_swf = std::move(data);
    sprite->m_kind = 1;
    sprite->m_numFrames = 1;
    return sprite;
}

void VectorFrame(benchmark::State& state)
{
    QuietContext context(state);
    std::unique_ptr<CSprite> sprite = MakeSprite();
    g_SWF_AA = true;
    for (auto _ : state)
    {
        sprite->DrawSWF(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        Graphics::Flush();
        glFinish();
    }
    g_SWF_AA = false;
    sprite.reset();
}

// What DrawSWF writes, captured once, then copied straight into the batch.
void Baseline_FinishedVertices(benchmark::State& state)
{
    QuietContext context(state);
    std::vector<std::vector<uint8_t>> batches;
    std::vector<int32_t> counts;
    static std::vector<std::vector<uint8_t>>* s_batches;
    static std::vector<int32_t>* s_counts;
    s_batches = &batches;
    s_counts = &counts;
    {
        ScopedOverride<BatchObserverHooks> observer{g_BatchObserver};
        g_BatchObserver.drawn = [](ePrimType, int32_t count, const void* vertices, int32_t format)
        {
            const auto* bytes = static_cast<const uint8_t*>(vertices);
            s_batches->emplace_back(bytes, bytes + size_t(count) * size_t(format));
            s_counts->push_back(count);
        };
        std::unique_ptr<CSprite> sprite = MakeSprite();
        g_SWF_AA = true;
        sprite->DrawSWF(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        Graphics::Flush();
        g_SWF_AA = false;
    }
    for (auto _ : state)
    {
        for (size_t b = 0; b < batches.size(); ++b)
        {
            const int32_t most = Graphics::GetMaxDynamicVertexCount() / 3 * 3;
            for (int32_t first = 0; first < counts[b]; first += most)
            {
                const int32_t n = std::min(most, counts[b] - first);
                void* out = Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, n);
                if (out) std::memcpy(out, batches[b].data() + size_t(first) * 16, size_t(n) * 16);
            }
        }
        Graphics::Flush();
        glFinish();
    }
}

BENCHMARK(Baseline_FinishedVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorFrame)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double fills = kSquares * 2;
    const double frame = reporter.Time("VectorFrame"), baseline = reporter.Time("Baseline_FinishedVertices");
    std::printf("\nVector frame of %d fill triangles with fringes (times in microseconds)\n", int(fills));
    std::printf("  DrawSWF %.1f ns per fill triangle; finished vertices %.1f ns; ratio %.2f\n",
                frame * 1000.0 / fills, baseline * 1000.0 / fills,
                reporter.Ratio("VectorFrame", "Baseline_FinishedVertices"));
    return 0;
}
