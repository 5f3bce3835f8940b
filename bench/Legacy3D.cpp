// The legacy 3-D builder and model recordings.
//
// Vertices: 100,000 GR_3D_Vertex_N_Texture_Color calls of a triangle list into the vertex batch,
// and a 10,000-vertex triangle strip continued through the builder's overflow, each against
// writing the same vertices into a plain array (the least any builder can do). The batch runs
// without a GL context (batches counted and dropped), so only the CPU side is measured. Expect
// a few times the plain copy: each call converts its colour, checks the limit and the batch
// copies the pieces once.
//
// Models: a closed 24-step cylinder model drawn from its recording (static vertex buffer, one
// draw call) against drawing the same cylinder by replaying its entry through the builder every
// frame, on the EGL context with glFinish; the cylinder covers 4 x 4 pixels so the rasteriser
// does not hide the difference. Expect the recording to be cheaper.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "tests/support/GLContext.h"

namespace
{
void OpenWithoutContext()
{
    GL_SetContextCurrent(false);
    Graphics_SetDeviceSize(0, 0);
    GR_D3D_Init(nullptr, 640, 480, 0);
}

void OpenContext(benchmark::State& state)
{
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
    GR_3D_Set_Mode(true);
    GR_3D_Projection_Ortho(0, 0, 640, 480, 0);
}

// The vertex of index i, as the builder would store it for an explicit colour.
inline SVertexNormal_Float PlainVertex(int32_t i)
{
    const float x = float(i % 640), y = float((i / 640) % 480);
    return SVertexNormal_Float{x, y, 0, 0, 0, -1, 0xFF0000FFu | 1u, x / 640, y / 480};
}

void Baseline_PlainArray(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    std::vector<SVertexNormal_Float> out(static_cast<size_t>(n));
    for (auto _ : state)
    {
        for (int32_t i = 0; i < n; ++i)
            out[size_t(i)] = PlainVertex(i);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void Builder(benchmark::State& state, int32_t type)
{
    OpenWithoutContext();
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state)
    {
        GR_3D_Primitive_Begin(type, -1);
        for (int32_t i = 0; i < n; ++i)
        {
            const float x = float(i % 640), y = float((i / 640) % 480);
            GR_3D_Vertex_N_Texture_Color(x, y, 0, 0, 0, -1, x / 640, y / 480, 0x0000FF, 1.0f);
        }
        GR_3D_Primitive_End();
        Graphics::Flush();
    }
}

void Builder_TriangleList(benchmark::State& state)
{
    Builder(state, ePrim_TriangleList);
}

void Builder_StripThroughOverflow(benchmark::State& state)
{
    Builder(state, ePrim_TriangleStrip);
}

void Model_FromRecording(benchmark::State& state)
{
    OpenContext(state);
    const int32_t model = GR_3DM_Create();
    GR_3DM_Cylinder(model, 100, 100, -2, 104, 104, 2, 1, 1, true, 24);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    for (auto _ : state)
    {
        GR_3DM_Draw(model, 0, 0, 0, -1);
        glFinish();
    }
    GR_3DM_Destroy(model);
}

void Model_ReplayEveryFrame(benchmark::State& state)
{
    OpenContext(state);
    for (auto _ : state)
    {
        GR_3D_Draw_Cylinder(100, 100, -2, 104, 104, 2, -1, 1, 1, true, 24);
        glFinish();
    }
}

BENCHMARK(Baseline_PlainArray)->Arg(100000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Builder_TriangleList)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Builder_StripThroughOverflow)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Model_ReplayEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Model_FromRecording)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\n100,000 list vertices into the batch   %.2f x a plain array\n",
                reporter.Ratio("Builder_TriangleList/100000", "Baseline_PlainArray/100000"));
    std::printf("10,000-vertex strip through overflow    %.2f x a plain array\n",
                reporter.Ratio("Builder_StripThroughOverflow/10000", "Baseline_PlainArray/10000"));
    std::printf("24-step cylinder from its recording     %.2f x replaying it every frame\n",
                reporter.Ratio("Model_FromRecording", "Model_ReplayEveryFrame"));
    return 0;
}
