// The cost of a game-shader switch per draw: 1,000 quads of 2 × 2 pixels on the EGL context, each
// drawn between shader_set and shader_reset (flush, program switch, the switch's uniform uploads,
// and a flush and switch back per quad), against the same quads each drawn and flushed on its own
// with the default program (a draw call per quad, no switch), and against the same quads in one
// batch. Prints the switched / flushed ratio (the switch's own cost) and switched / batched.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Shader.h"
#include "Files/Shader/Shader.h"
#include "tests/support/GLContext.h"

namespace
{
const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
uniform vec4 vt_AmbientColour;
varying vec4 v_colour;
void main()
{
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour * vt_AmbientColour;
}
)";
const char* const kFragment = R"(#version 120
varying vec4 v_colour;
void main() { gl_FragColor = v_colour.bgra; }
)";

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

void Queue(int i)
{
    WriteQuad(
        static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6)),
        i);
}

// Opens the context (its capability lines kept out of the report) and puts one game shader in
// the table.
void Open(benchmark::State& state)
{
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    Shader_Init();
    auto shader = std::make_unique<Shader>();
    shader->name = "bench";
    shader->sources[2] = kVertex;
    shader->sources[3] = kFragment;
    const bool built = Shader_Load(shader.get());
    g_ShaderArray.push_back(std::move(shader));
    g_ShaderTotal = 1;
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
    if (opened && !built) state.SkipWithError("the bench shader did not build");
}

void Switched(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
        {
            Shader_Select(0);
            Queue(i);
            Graphics::Flush();
            Shader_Select(-1);
        }
        glFinish();
    }
    Shader_Init();
}

void Baseline_FlushedEach(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
        {
            Queue(i);
            Graphics::Flush();
        }
        glFinish();
    }
    Shader_Init();
}

void Baseline_Batched(benchmark::State& state)
{
    Open(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
            Queue(i);
        Graphics::Flush();
        glFinish();
    }
    Shader_Init();
}

BENCHMARK(Baseline_Batched)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_FlushedEach)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Switched)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\n1,000 quads of 2 x 2 pixels on the software rasteriser\n");
    std::printf("shader_set / draw / shader_reset per quad: %.2f x a flush per quad on the default program\n",
                reporter.Ratio("Switched/1000", "Baseline_FlushedEach/1000"));
    std::printf("                                           %.2f x the quads in one batch\n",
                reporter.Ratio("Switched/1000", "Baseline_Batched/1000"));
    return 0;
}
