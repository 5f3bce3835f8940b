// Particle systems of 10,000 and 100,000 particles (gravity, direction and speed wiggles, three
// colours over life, additive runs of 100 mixed with normal ones, long lives so the count holds):
// one update of the system against the same arithmetic over a plain array in one loop, and one
// drawing of it on the EGL context (vertices into the batch, blend switches, flush, glFinish)
// against the same vertices written into a plain array and drawn per blend run with
// DrawArrayEx; then a 50,000-particle burst of an ellipse emitter with a gaussian distribution.
// Prints the time per particle, each ratio to its baseline (aim: update at most 1.5, draw at most
// 1.5) and the share of a 60 Hz frame the 100,000-particle update and draw take.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Colour.h"
#include "tests/support/GLContext.h"

namespace
{
constexpr double kRad = 3.14159265358979323846 / 180.0;
constexpr int32_t kRun = 100; // particles of one type in a row

int32_t g_normal = -1, g_additive = -1;

void SetUpTypes()
{
    if (ParticleType_Exists(g_normal)) return;
    BenchWorld_Start();
    for (int32_t* type : {&g_normal, &g_additive})
    {
        *type = ParticleType_Create();
        ParticleType_Shape(*type, 1);
        ParticleType_Size(*type, 0.1f, 0.2f, 0, 0);
        ParticleType_Life(*type, 1000000, 1000000);
        ParticleType_Speed(*type, 0.5f, 1.5f, 0, 0.2f);
        ParticleType_Direction(*type, 0, 360, 0, 15);
        ParticleType_Gravity(*type, 0.01f, 270);
        ParticleType_Color3(*type, 0x0000FF, 0x00FF00, 0xFF0000);
        ParticleType_Alpha3(*type, 1, 0.6f, 0);
    }
    ParticleType_Blend(g_additive, true);
}

// A system of `count` particles over a 640 × 480 area, in runs of normal and additive ones.
int32_t MakeSystem(int32_t count)
{
    SetUpTypes();
    InitRandom(1);
    const int32_t system = ParticleSystem_Create(-1, true);
    for (int32_t made = 0; made < count; made += kRun)
        ParticleSystem_Particles_Create(system, float(QXRandom(640)), float(QXRandom(480)),
                                        (made / kRun) % 2 ? g_additive : g_normal,
                                        std::min(kRun, count - made));
    return system;
}

// ---- Update ----

// The baseline's particle and the type values it reads, in one plain array.
struct Plain
{
    float x, y, speed, direction, size, alpha;
    int32_t age, life, seed;
    uint32_t colour;
};

float Tri(float phase)
{
    return (phase > 2 ? 4 - phase : phase) - 1;
}

void Baseline_Update(benchmark::State& state)
{
    const int32_t system = MakeSystem(int32_t(state.range(0)));
    const RParticleSystem& s = *ParticleSystem_Data(system);
    std::vector<Plain> plain;
    for (int32_t i = 0; i < s.count; ++i)
    {
        const RParticle& p = s.particles[i];
        plain.push_back({p.x, p.y, p.speed, p.direction, p.size, p.alpha, p.age, p.life, p.seed, p.colour});
    }
    const RParticleType t = *ParticleType_Data(g_normal);
    const double gx = t.gravityAmount * std::cos(t.gravityDirection * kRad),
                 gy = -t.gravityAmount * std::sin(t.gravityDirection * kRad);
    for (auto _ : state)
    {
        for (Plain& p : plain)
        {
            if (++p.age >= p.life) continue;
            p.speed = std::max(p.speed + t.speedIncrement, 0.0f);
            const double vx = p.speed * std::cos(p.direction * kRad) + gx;
            const double vy = -p.speed * std::sin(p.direction * kRad) + gy;
            p.speed = float(std::sqrt(vx * vx + vy * vy));
            double direction = -std::atan2(vy, vx) / kRad;
            direction -= 360 * std::floor(direction / 360);
            p.direction = float(direction);
            const float moving = p.direction + Tri(float((p.age + 3 * p.seed) % 24) / 6) * t.directionWiggle;
            const float pace = p.speed + Tri(float((p.age + 4 * p.seed) % 20) * 0.2f) * t.speedWiggle;
            p.x += float(pace * std::cos(moving * kRad));
            p.y -= float(pace * std::sin(moving * kRad));
            p.size = std::max(p.size + t.sizeIncrement, 0.0f);
            const float f = std::min(2 * float(p.age) / float(p.life), 2.0f);
            p.colour = f < 1 ? Color_Merge(t.colour[0], t.colour[1], f)
                             : Color_Merge(t.colour[1], t.colour[2], f - 1);
            p.alpha = f < 1 ? (1 - f) * t.alpha1 + f * t.alpha2 : (2 - f) * t.alpha2 + (f - 1) * t.alpha3;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    ParticleSystem_Destroy(system);
}

void Update(benchmark::State& state)
{
    const int32_t system = MakeSystem(int32_t(state.range(0)));
    for (auto _ : state)
        ParticleSystem_Update(system);
    ParticleSystem_Destroy(system);
}

// ---- Drawing ----

bool Open(benchmark::State& state)
{
    // Opening prints the GL capabilities; keep them out of the report.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
    return opened;
}

// The vertices of one particle's quad as the drawing writes them.
void WriteQuad(SVertex* v, const RParticle& p, const RParticleType& t)
{
    const float size = p.size + Tri(float((p.age + p.seed) % 16) * 0.25f) * t.sizeWiggle;
    const float w = 32 * t.xscale * size, h = 32 * t.yscale * size;
    const float cx = std::trunc(p.x), cy = std::trunc(p.y);
    const uint32_t colour = (p.colour & 0xFFFFFFu) | uint32_t(std::clamp(int32_t(p.alpha * 255), 0, 255))
                                                         << 24;
    v[0] = {cx - w, cy - h, 0, colour, 0, 0};
    v[1] = {cx + w, cy - h, 0, colour, 1, 0};
    v[2] = {cx + w, cy + h, 0, colour, 1, 1};
    v[3] = v[2];
    v[4] = {cx - w, cy + h, 0, colour, 0, 1};
    v[5] = v[0];
}

void Baseline_Draw(benchmark::State& state)
{
    if (!Open(state)) return;
    const int32_t system = MakeSystem(int32_t(state.range(0)));
    const RParticleSystem& s = *ParticleSystem_Data(system);
    std::vector<SVertex> vertices(size_t(s.count) * 6);
    const int32_t chunk = Graphics::GetMaxDynamicVertexCount() / 6 * 6;
    for (auto _ : state)
    {
        for (int32_t first = 0; first < s.count; first += kRun)
        {
            const int32_t count = std::min(kRun, s.count - first);
            const RParticleType& t = *ParticleType_Data(s.particles[first].type);
            for (int32_t i = first; i < first + count; ++i)
                WriteQuad(&vertices[size_t(i) * 6], s.particles[i], t);
            GR_D3D_Set_Blend(t.additive ? 1 : 0);
            Graphics::Flush();
            for (int32_t done = 0; done < count * 6; done += chunk)
                Graphics::DrawArrayEx(ePrim_TriangleList, std::min(chunk, count * 6 - done),
                                      &vertices[size_t(first) * 6 + size_t(done)], kVertexFormatTextured);
        }
        GR_D3D_Set_Blend(0);
        Graphics::Flush();
        glFinish();
    }
    ParticleSystem_Destroy(system);
}

void Draw(benchmark::State& state)
{
    if (!Open(state)) return;
    const int32_t system = MakeSystem(int32_t(state.range(0)));
    for (auto _ : state)
    {
        ParticleSystem_Draw(system);
        Graphics::Flush();
        glFinish();
    }
    ParticleSystem_Destroy(system);
}

// ---- Burst ----

void Burst(benchmark::State& state)
{
    SetUpTypes();
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleSystem_Emitter_Create(system);
    ParticleSystem_Emitter_Region(system, emitter, 0, 640, 0, 480, 1, 1);
    for (auto _ : state)
    {
        ParticleSystem_Particles_Clear(system);
        ParticleSystem_Emitter_Burst(system, emitter, g_normal, int32_t(state.range(0)));
    }
    ParticleSystem_Destroy(system);
}

BENCHMARK(Baseline_Update)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Update)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_Draw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Burst)->Arg(50000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nper particle, same run\n");
    for (const char* n : {"10000", "100000"})
    {
        const double count = std::stod(n);
        for (const char* what : {"Update", "Draw"})
        {
            const std::string run = std::string(what) + "/" + n, base = "Baseline_" + run;
            std::printf("%-6s %6s particles  %7.1f ns each, baseline %7.1f ns  ratio %.2f (aim <= 1.5)", what,
                        n, reporter.Time(run) * 1000 / count, reporter.Time(base) * 1000 / count,
                        reporter.Ratio(run, base));
            std::printf("  %5.1f%% of a 60 Hz frame\n", reporter.Time(run) / (1e6 / 60) * 100);
        }
    }
    std::printf("burst of 50,000: %.2f ms, %.0f ns a particle\n", reporter.Time("Burst/50000") / 1000,
                reporter.Time("Burst/50000") * 1000 / 50000);
    return 0;
}
