// Typed buffer writes (u8, u32, f64, string) into grow and fixed buffers against appending the same
// bytes to a std::vector<uint8_t>. Prints each case's time as a ratio to its baseline, measured in
// the same run: a grow buffer made fresh each time against a fresh vector, a fixed buffer
// rewound each time against a vector cleared each time (its capacity kept).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "bench/support/BenchMain.h"

namespace
{
constexpr int kValues = 4096;
const char* const kText = "player_42"; // a short save-file field

const char* TypeName(eBuffer_Type type)
{
    switch (type)
    {
    case eBuffer_U8:
        return "u8";
    case eBuffer_U32:
        return "u32";
    case eBuffer_F64:
        return "f64";
    default:
        return "string";
    }
}

// The script value each write takes: a number, or a string value.
struct Value
{
    RValue v{};
    explicit Value(eBuffer_Type type)
    {
        if (type == eBuffer_String)
            QXCreateString(&v, kText);
        else
            v.val = 1234.5;
    }
    ~Value() { FREE_RValue(&v); }
};

int BytesPerValue(eBuffer_Type type)
{
    return type == eBuffer_String ? int(std::strlen(kText)) + 1 : IBuffer::SizeOf(type);
}

// The baseline: the same bytes appended to a vector, converted from the same double.
void Append(std::vector<uint8_t>& out, eBuffer_Type type, double value)
{
    switch (type)
    {
    case eBuffer_U8:
        out.push_back(uint8_t(int32_t(value)));
        return;
    case eBuffer_U32:
    {
        const uint32_t v = uint32_t(int64_t(value));
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
        return;
    }
    case eBuffer_F64:
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), p, p + 8);
        return;
    }
    default:
        out.insert(out.end(), kText, kText + std::strlen(kText) + 1);
        return;
    }
}

void Buffer_Grow(benchmark::State& state)
{
    const auto type = eBuffer_Type(state.range(0));
    Value value(type);
    for (auto _ : state)
    {
        Buffer_Standard buffer(1, eBuffer_Format_Grow, 1);
        for (int i = 0; i < kValues; ++i)
            buffer.Write(type, &value.v);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kValues * BytesPerValue(type));
}

void Vector_Grow(benchmark::State& state)
{
    const auto type = eBuffer_Type(state.range(0));
    double value = 1234.5;
    benchmark::DoNotOptimize(value); // converted at run time, as the buffer converts its value
    for (auto _ : state)
    {
        std::vector<uint8_t> out;
        for (int i = 0; i < kValues; ++i)
            Append(out, type, value);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kValues * BytesPerValue(type));
}

void Buffer_Fixed(benchmark::State& state)
{
    const auto type = eBuffer_Type(state.range(0));
    Value value(type);
    Buffer_Standard buffer(kValues * BytesPerValue(type), eBuffer_Format_Fixed, 1);
    for (auto _ : state)
    {
        buffer.Seek(eBuffer_Start, 0);
        for (int i = 0; i < kValues; ++i)
            buffer.Write(type, &value.v);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kValues * BytesPerValue(type));
}

void Vector_Fixed(benchmark::State& state)
{
    const auto type = eBuffer_Type(state.range(0));
    double value = 1234.5;
    benchmark::DoNotOptimize(value);
    std::vector<uint8_t> out;
    out.reserve(size_t(kValues * BytesPerValue(type)));
    for (auto _ : state)
    {
        out.clear();
        for (int i = 0; i < kValues; ++i)
            Append(out, type, value);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kValues * BytesPerValue(type));
}

void Types(benchmark::internal::Benchmark* b)
{
    for (eBuffer_Type type : {eBuffer_U8, eBuffer_U32, eBuffer_F64, eBuffer_String})
        b->Arg(type);
}

BENCHMARK(Buffer_Grow)->Apply(Types);
BENCHMARK(Vector_Grow)->Apply(Types);
BENCHMARK(Buffer_Fixed)->Apply(Types);
BENCHMARK(Vector_Fixed)->Apply(Types);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nbuffer write time / std::vector<uint8_t> append time (below 1: the buffer is faster)\n");
    for (const char* kind : {"Grow", "Fixed"})
        for (eBuffer_Type type : {eBuffer_U8, eBuffer_U32, eBuffer_F64, eBuffer_String})
        {
            char arg[8];
            std::snprintf(arg, sizeof(arg), "/%d", int(type));
            const double ratio =
                reporter.Ratio(std::string("Buffer_") + kind + arg, std::string("Vector_") + kind + arg);
            if (ratio > 0) std::printf("%-6s %-7s %5.2f\n", kind, TypeName(type), ratio);
        }
    return 0;
}
