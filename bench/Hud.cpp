// A busy HUD frame on the EGL context: 1,000 filled and 1,000 outline rectangles, 1,000 lines,
// 200 filled circles and 100 health bars (back, border and bar), drawn through the 2-D
// primitives and finished with glFinish. The baseline is the same geometry sent through the
// batch as few draws as it allows: the frame's triangles as one triangle list, its lines as one
// line list and its points as one point list (captured from a frame of the HUD). Prints the
// frame time and draw calls of both and their ratio. Fans and line strips end the batch, so
// every filled or outline rectangle is a draw call of its own: the ratio measures that cost.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "tests/support/GLContext.h"

namespace
{
void Open(benchmark::State& state)
{
    // Opening prints the GL capabilities; keep them out of the report.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
    g_GraphicsInitialised = true;
    INITIALIZE_Graphics_Draw();
}

void DrawHud()
{
    QXKSC_draw_set_colour(0x3060C0);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = float((i * 7) % 600), y = float((i * 13) % 440);
        QXKSC_draw_rectangle(x, y, x + 20, y + 12, false);
    }
    QXKSC_draw_set_colour(0xFFFFFF);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = float((i * 11) % 600), y = float((i * 5) % 440);
        QXKSC_draw_rectangle(x, y, x + 24, y + 16, true);
    }
    for (int i = 0; i < 1000; ++i)
    {
        const float x = float((i * 17) % 600), y = float((i * 3) % 440);
        GR_Draw_Line(x, y, x + 30, y + 10);
    }
    for (int i = 0; i < 200; ++i)
        GR_Draw_Circle(float(20 + (i * 29) % 600), float(20 + (i * 31) % 440), 10, false);
    for (int i = 0; i < 100; ++i)
    {
        const float x = float((i * 37) % 560), y = float((i * 19) % 460);
        GR_Draw_Healthbar(x, y, x + 60, y + 8, float(i % 101), 0x202020, 0x0000FF, 0x00FFFF, 0x00FF00, 0,
                          true, true);
    }
    Graphics::Flush();
}

// The baseline's vertices: every batch of one HUD frame, fans and strips unrolled into lists,
// all as 24-byte vertices.
struct Captured
{
    std::vector<SVertex> triangles, lines, points;
};
Captured g_captured;

SVertex ReadVertex(const uint8_t* bytes, int32_t format)
{
    SVertex v{};
    std::memcpy(&v, bytes, size_t(std::min(format, 24)));
    return v;
}

void Capture(ePrimType type, int32_t count, const void* vertices, int32_t format)
{
    std::vector<SVertex> v;
    for (int32_t i = 0; i < count; ++i)
        v.push_back(ReadVertex(static_cast<const uint8_t*>(vertices) + size_t(i) * size_t(format), format));
    switch (type)
    {
    case ePrim_TriangleList:
        g_captured.triangles.insert(g_captured.triangles.end(), v.begin(), v.end());
        break;
    case ePrim_TriangleFan:
        for (int32_t i = 1; i + 1 < count; ++i)
            g_captured.triangles.insert(g_captured.triangles.end(), {v[0], v[size_t(i)], v[size_t(i) + 1]});
        break;
    case ePrim_LineList:
        g_captured.lines.insert(g_captured.lines.end(), v.begin(), v.end());
        break;
    case ePrim_LineStrip:
        for (int32_t i = 0; i + 1 < count; ++i)
            g_captured.lines.insert(g_captured.lines.end(), {v[size_t(i)], v[size_t(i) + 1]});
        break;
    case ePrim_PointList:
        g_captured.points.insert(g_captured.points.end(), v.begin(), v.end());
        break;
    default:
        break;
    }
}

void CaptureHud()
{
    g_captured = {};
    g_BatchObserver.drawn = Capture;
    DrawHud();
    g_BatchObserver = Batch_DefaultObserverHooks();
}

// Sends a list through the batch in reservations of whole primitives.
void SendList(ePrimType type, const std::vector<SVertex>& vertices, int32_t perPrimitive)
{
    const int32_t chunk = 4095 / perPrimitive * perPrimitive;
    for (size_t first = 0; first < vertices.size(); first += size_t(chunk))
    {
        const int32_t n = int32_t(std::min(vertices.size() - first, size_t(chunk)));
        void* room = Graphics::AllocVerts(type, g_SolidWhiteTexturePtr, kVertexFormatTextured, n);
        if (room) std::memcpy(room, &vertices[first], sizeof(SVertex) * size_t(n));
    }
}

void Hud(benchmark::State& state)
{
    Open(state);
    int64_t draws = 0;
    for (auto _ : state)
    {
        const int32_t before = g_numVertexBatches;
        DrawHud();
        glFinish();
        draws += g_numVertexBatches - before;
    }
    state.counters["draws"] = double(draws) / double(state.iterations());
}

void Baseline_SameGeometryAsLists(benchmark::State& state)
{
    Open(state);
    CaptureHud();
    int64_t draws = 0;
    for (auto _ : state)
    {
        const int32_t before = g_numVertexBatches;
        SendList(ePrim_TriangleList, g_captured.triangles, 3);
        SendList(ePrim_LineList, g_captured.lines, 2);
        SendList(ePrim_PointList, g_captured.points, 1);
        Graphics::Flush();
        glFinish();
        draws += g_numVertexBatches - before;
    }
    state.counters["draws"] = double(draws) / double(state.iterations());
    state.counters["triangles"] = double(g_captured.triangles.size() / 3);
}

BENCHMARK(Baseline_SameGeometryAsLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hud)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nHUD frame (1,000 filled + 1,000 outline rectangles, 1,000 lines, 200 circles, 100 health "
                "bars) on the software rasteriser\n");
    std::printf("  HUD %.0f us, baseline (same geometry as lists) %.0f us: ratio %.2f\n",
                reporter.Time("Hud"), reporter.Time("Baseline_SameGeometryAsLists"),
                reporter.Ratio("Hud", "Baseline_SameGeometryAsLists"));
    return 0;
}
