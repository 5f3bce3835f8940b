// The maths and random rows the game calls most, each through its registered row (as the call
// gate runs it: arguments read and checked, a real result stored) and, where compiled code has
// one, through its direct entry, against plain C++ doing the same sum (atan2f, cosf, sqrtf,
// sin, a compare pair, the raw 63-bit draw, a scaled draw). Each loop walks 1024 prepared inputs
// so nothing folds to a constant. Expect the direct entries within about 1.5x of plain C++ (the
// snapping and the single-precision steps are the only extra work) and the rows several times
// slower: the typed readers and the result store dominate a one-line sum. Prints each ratio,
// measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr size_t kInputs = 1024;

// Four reals per input, spread over a room-sized range with a few negatives.
const std::vector<double>& Inputs()
{
    static const std::vector<double> inputs = []
    {
        std::vector<double> out;
        uint32_t x = 12345;
        for (size_t i = 0; i < kInputs * 4; ++i)
        {
            x = x * 1664525u + 1013904223u;
            out.push_back(double(x >> 8) / double(1 << 24) * 1000.0 - 200.0);
        }
        return out;
    }();
    return inputs;
}

int Row(const char* name)
{
    if (Function_Find(name) < 0) InitMathFunctions();
    return Function_Find(name);
}

// Row `name` over every input, `count` arguments from the input's four reals.
void RunRow(benchmark::State& state, const char* name, int count)
{
    const int id = Row(name);
    g_pFunction = &the_functions[id];
    std::vector<RValue> args(kInputs * 4);
    for (size_t i = 0; i < args.size(); ++i)
    {
        args[i].val = Inputs()[i];
        args[i].flags = 0;
        args[i].kind = VALUE_REAL;
    }
    for (auto _ : state)
        for (size_t i = 0; i < kInputs; ++i)
        {
            RValue result{};
            result.kind = VALUE_UNDEFINED;
            the_functions[id].routine(result, nullptr, nullptr, count, &args[i * 4]);
            benchmark::DoNotOptimize(result.val);
        }
}

// `body(a, b, c, d)` over every input.
template <typename Body> void RunPlain(benchmark::State& state, Body body)
{
    const std::vector<double>& in = Inputs();
    for (auto _ : state)
        for (size_t i = 0; i < kInputs; ++i)
            benchmark::DoNotOptimize(body(in[i * 4], in[i * 4 + 1], in[i * 4 + 2], in[i * 4 + 3]));
}

void PointDirection_Rows(benchmark::State& s)
{
    RunRow(s, "point_direction", 4);
}
void PointDirection_Entry(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double c, double d)
             { return QXKSC_point_direction(float(a), float(b), float(c), float(d)); });
}
void PointDirection_Baseline(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double c, double d)
             { return std::atan2(float(d) - float(b), float(c) - float(a)) * 57.2957763671875f; });
}

void LengthdirX_Rows(benchmark::State& s)
{
    RunRow(s, "lengthdir_x", 2);
}
void LengthdirX_Entry(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double, double) { return QXKSC_lengthdir_x(float(a), float(b)); });
}
void LengthdirX_Baseline(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double, double)
             { return float(a) * std::cos(float(b) * 0.01745329424738884f); });
}

void PointDistance_Rows(benchmark::State& s)
{
    RunRow(s, "point_distance", 4);
}
void PointDistance_Baseline(benchmark::State& s)
{
    RunPlain(s,
             [](double a, double b, double c, double d)
             {
                 const float dx = float(c) - float(a), dy = float(d) - float(b);
                 return std::sqrt(dx * dx + dy * dy);
             });
}

void Sin_Rows(benchmark::State& s)
{
    RunRow(s, "sin", 1);
}
void Sin_Entry(benchmark::State& s)
{
    RunPlain(s, [](double a, double, double, double) { return QXKSC_sins(a); });
}
void Sin_Baseline(benchmark::State& s)
{
    RunPlain(s, [](double a, double, double, double) { return std::sin(a); });
}

void Clamp_Rows(benchmark::State& s)
{
    RunRow(s, "clamp", 3);
}
void Clamp_Baseline(benchmark::State& s)
{
    RunPlain(s,
             [](double a, double b, double c, double)
             {
                 const double raised = b > a ? b : a;
                 return raised < c ? raised : c;
             });
}

void IRandom_Rows(benchmark::State& s)
{
    RunRow(s, "irandom", 1);
}
void IRandom_Entry(benchmark::State& s)
{
    RunPlain(s, [](double a, double, double, double) { return QXKSC_irandom(int64_t(a)); });
}
void IRandom_Baseline(benchmark::State& s)
{
    RunPlain(s,
             [](double a, double, double, double)
             {
                 const uint64_t low = QXRandom();
                 const uint64_t draw = (uint64_t(QXRandom() & 0x7FFFFFFF) << 32) | low;
                 return double(draw % (uint64_t(std::fabs(a)) + 1));
             });
}

void RandomRange_Rows(benchmark::State& s)
{
    RunRow(s, "random_range", 2);
}
void RandomRange_Entry(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double, double) { return QXKSC_random_range(a, b); });
}
void RandomRange_Baseline(benchmark::State& s)
{
    RunPlain(s, [](double a, double b, double, double) { return fQXRandom(1) * (b - a) + a; });
}

BENCHMARK(PointDirection_Rows);
BENCHMARK(PointDirection_Entry);
BENCHMARK(PointDirection_Baseline);
BENCHMARK(LengthdirX_Rows);
BENCHMARK(LengthdirX_Entry);
BENCHMARK(LengthdirX_Baseline);
BENCHMARK(PointDistance_Rows);
BENCHMARK(PointDistance_Baseline);
BENCHMARK(Sin_Rows);
BENCHMARK(Sin_Entry);
BENCHMARK(Sin_Baseline);
BENCHMARK(Clamp_Rows);
BENCHMARK(Clamp_Baseline);
BENCHMARK(IRandom_Rows);
BENCHMARK(IRandom_Entry);
BENCHMARK(IRandom_Baseline);
BENCHMARK(RandomRange_Rows);
BENCHMARK(RandomRange_Entry);
BENCHMARK(RandomRange_Baseline);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\ntime / plain C++ time over %zu inputs\n%-15s %8s %8s\n", kInputs, "operation", "row",
                "entry");
    for (const char* operation :
         {"PointDirection", "LengthdirX", "PointDistance", "Sin", "Clamp", "IRandom", "RandomRange"})
    {
        const std::string base = std::string(operation) + "_Baseline";
        const double row = reporter.Ratio(std::string(operation) + "_Rows", base);
        const double entry = reporter.Ratio(std::string(operation) + "_Entry", base);
        std::printf("%-15s %8.2f ", operation, row);
        if (entry > 0)
            std::printf("%8.2f\n", entry);
        else
            std::printf("%8s\n", "-");
    }
    return 0;
}
