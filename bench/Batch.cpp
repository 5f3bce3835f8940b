// Drawing 1,000 and 14,200 quads of 2 × 2 pixels (24-byte vertices, one program) on the EGL
// context through the vertex batch (AllocVerts per quad, Flush, glFinish), against the same
// vertices written into one array and drawn as one glDrawArrays per 16,384 vertices with the same
// program. Prints quads per millisecond and the batch / direct ratio (aim: at most 1.2), plus a
// pair toggling the blend mode every quad: set and set back before the next quad (no flush: as
// cheap as the plain batch), and a real change every quad (a flush per quad).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"
#include "tests/support/GLContext.h"

namespace
{
// The quad of index i: 2 × 2 pixels on a grid over the 640 × 480 target.
inline void WriteQuad(SVertex* v, int i)
{
    const float x = float((i * 3) % 636);
    const float y = float(((i * 3) / 636) * 3 % 476);
    const uint32_t colour = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    v[0] = {x, y, 0, colour, 0, 0};
    v[1] = {x + 2, y, 0, colour, 1, 0};
    v[2] = {x + 2, y + 2, 0, colour, 1, 1};
    v[3] = {x + 2, y + 2, 0, colour, 1, 1};
    v[4] = {x, y + 2, 0, colour, 0, 1};
    v[5] = {x, y, 0, colour, 0, 0};
}

void Open(benchmark::State& state)
{
    // Opening prints the GL capabilities; keep them out of the report.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
}

void Baseline_OneDrawPer16384(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    std::vector<SVertex> vertices(size_t(quads) * 6);
    const int chunk = Graphics::GetMaxDynamicVertexCount() / 6 * 6;
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
            WriteQuad(&vertices[size_t(i) * 6], i);
        for (int first = 0; first < quads * 6; first += chunk)
            Graphics::DrawArrayEx(ePrim_TriangleList, std::min(chunk, quads * 6 - first),
                                  &vertices[size_t(first)], kVertexFormatTextured);
        glFinish();
    }
}

void Batch(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
            WriteQuad(static_cast<SVertex*>(
                          Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6)),
                      i);
        Graphics::Flush();
        glFinish();
    }
}

// Blend mode 1 and back to 0 before every quad: nothing is pending when the quad is queued.
void Batch_ToggleBack(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
        {
            GR_D3D_Set_Blend(1);
            GR_D3D_Set_Blend(0);
            WriteQuad(static_cast<SVertex*>(
                          Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6)),
                      i);
        }
        Graphics::Flush();
        glFinish();
    }
}

// Blend modes 0 and 1 alternating: every quad is a batch of its own.
void Batch_ToggleEvery(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
        {
            GR_D3D_Set_Blend(i & 1);
            WriteQuad(static_cast<SVertex*>(
                          Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6)),
                      i);
        }
        Graphics::Flush();
        glFinish();
    }
}

BENCHMARK(Baseline_OneDrawPer16384)->Arg(1000)->Arg(14200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch)->Arg(1000)->Arg(14200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch_ToggleBack)->Arg(14200)->Unit(benchmark::kMicrosecond);
BENCHMARK(Batch_ToggleEvery)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\n2 x 2 quads, 24-byte vertices, on the software rasteriser\n");
    for (const char* n : {"1000", "14200"})
    {
        const std::string batch = std::string("Batch/") + n,
                          direct = std::string("Baseline_OneDrawPer16384/") + n;
        std::printf("%6s quads  batch %8.0f quads/ms  direct %8.0f quads/ms  ratio %.2f (aim <= 1.2)\n", n,
                    std::stod(n) / (reporter.Time(batch) / 1000.0),
                    std::stod(n) / (reporter.Time(direct) / 1000.0), reporter.Ratio(batch, direct));
    }
    std::printf("toggle and back every quad (14,200)  %.2f x the plain batch\n",
                reporter.Ratio("Batch_ToggleBack/14200", "Batch/14200"));
    std::printf("real change every quad (1,000)       %.2f x the plain batch\n",
                reporter.Ratio("Batch_ToggleEvery/1000", "Batch/1000"));
    return 0;
}
