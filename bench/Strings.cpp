// Shared script strings against std::string and std::shared_ptr<std::string>: create, copy and
// release. Prints each operation's time as a ratio to both baselines, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

namespace
{
const char* const kShortText = "score";                                  // fits std::string's inline buffer
const char* const kLongText = "a texture page name of forty characters"; // needs a heap block
constexpr int kCopies = 64;

const char* TextOf(const benchmark::State& state)
{
    return state.range(0) ? kLongText : kShortText;
}

// Create and release one string.
void Create_RValue(benchmark::State& state)
{
    const char* text = TextOf(state);
    for (auto _ : state)
    {
        RValue value{};
        QXCreateString(&value, text);
        benchmark::DoNotOptimize(value.pRefString);
        FREE_RValue(&value);
    }
}

void Create_StdString(benchmark::State& state)
{
    const char* text = TextOf(state);
    for (auto _ : state)
    {
        std::string value(text);
        benchmark::DoNotOptimize(value.data());
    }
}

void Create_SharedPtr(benchmark::State& state)
{
    const char* text = TextOf(state);
    for (auto _ : state)
    {
        auto value = std::make_shared<std::string>(text);
        benchmark::DoNotOptimize(value.get());
    }
}

// Copy one string into many holders, then release every copy.
void CopyRelease_RValue(benchmark::State& state)
{
    RValue source{};
    QXCreateString(&source, TextOf(state));
    std::vector<RValue> holders(kCopies);
    for (auto _ : state)
    {
        for (RValue& holder : holders)
            COPY_RValue(&holder, &source);
        benchmark::ClobberMemory();
        for (RValue& holder : holders)
            FREE_RValue(&holder);
        benchmark::ClobberMemory();
    }
    FREE_RValue(&source);
}

void CopyRelease_StdString(benchmark::State& state)
{
    const std::string source(TextOf(state));
    std::vector<std::string> holders(kCopies);
    for (auto _ : state)
    {
        for (std::string& holder : holders)
            holder = source;
        benchmark::ClobberMemory();
        for (std::string& holder : holders)
            std::string().swap(holder);
        benchmark::ClobberMemory();
    }
}

void CopyRelease_SharedPtr(benchmark::State& state)
{
    const auto source = std::make_shared<std::string>(TextOf(state));
    std::vector<std::shared_ptr<std::string>> holders(kCopies);
    for (auto _ : state)
    {
        for (auto& holder : holders)
            holder = source;
        benchmark::ClobberMemory();
        for (auto& holder : holders)
            holder.reset();
        benchmark::ClobberMemory();
    }
}

// Range 0: a short text; 1: a 39-character text.
BENCHMARK(Create_RValue)->Arg(0)->Arg(1);
BENCHMARK(Create_StdString)->Arg(0)->Arg(1);
BENCHMARK(Create_SharedPtr)->Arg(0)->Arg(1);
BENCHMARK(CopyRelease_RValue)->Arg(0)->Arg(1);
BENCHMARK(CopyRelease_StdString)->Arg(0)->Arg(1);
BENCHMARK(CopyRelease_SharedPtr)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init(); // size classes on, as the engine runs them
    // The runtime always has a second thread (the collector's). With a single thread the
    // standard library counts shared_ptr references without atomic operations, which would
    // make that baseline unrealistically cheap.
    std::thread helper([] {});
    helper.join();

    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nscript string time / baseline time (below 1: the script string is faster)\n");
    for (const char* operation : {"Create", "CopyRelease"})
        for (const char* size : {"0", "1"})
        {
            auto time = [&](const char* kind)
            { return reporter.Time(std::string(operation) + "_" + kind + "/" + size); };
            double ours = time("RValue"), text = time("StdString"), shared = time("SharedPtr");
            if (ours <= 0 || text <= 0 || shared <= 0) continue;
            std::printf("%-12s %-5s  vs std::string %5.2f   vs shared_ptr<std::string> %5.2f\n", operation,
                        *size == '0' ? "short" : "long", ours / text, ours / shared);
        }
    return 0;
}
