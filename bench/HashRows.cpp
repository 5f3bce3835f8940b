// The text hash and encoding rows (md5_string_utf8, sha1_string_utf8, base64_encode) on 1 KiB and
// 1 MiB texts, each through its registered row (the text read, the digest or encoding made, the
// hexadecimal text formatted, a new string stored) against the direct calls of the digest and
// Base64 code on the same bytes. Expect the rows within about 1.1x of the direct calls on 1 MiB
// (the digest dominates) and a little more on 1 KiB, where formatting and the string store
// weigh; base64_encode's row also copies its output once. Prints each ratio, measured in the same
// run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Support/Base64.h"
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"
#include "Platform/MemoryManager.h"

namespace
{
// A text of `bytes` printable characters.
const std::string& Text(size_t bytes)
{
    static std::string small, large;
    std::string& text = bytes <= 1024 ? small : large;
    if (text.size() != bytes)
    {
        text.resize(bytes);
        uint32_t x = 7;
        for (char& c : text)
        {
            x = x * 1664525u + 1013904223u;
            c = char('!' + (x >> 24) % 90);
        }
    }
    return text;
}

void RunRow(benchmark::State& state, const char* name)
{
    if (Function_Find(name) < 0) InitQuixalFunctions();
    const int id = Function_Find(name);
    g_pFunction = &the_functions[id];
    OwnedValue text(Text(size_t(state.range(0))).c_str());
    for (auto _ : state)
    {
        OwnedValue result;
        the_functions[id].routine(result.v, nullptr, nullptr, 1, &text.v);
        benchmark::DoNotOptimize(result.v.pRefString);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void MD5_Rows(benchmark::State& s)
{
    RunRow(s, "md5_string_utf8");
}
void MD5_Direct(benchmark::State& s)
{
    const std::string& text = Text(size_t(s.range(0)));
    for (auto _ : s)
    {
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, text.data(), uint32_t(text.size()));
        MD5Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * s.range(0));
}

void SHA1_Rows(benchmark::State& s)
{
    RunRow(s, "sha1_string_utf8");
}
void SHA1_Direct(benchmark::State& s)
{
    const std::string& text = Text(size_t(s.range(0)));
    for (auto _ : s)
    {
        SHA1Context context;
        SHA1Reset(&context);
        SHA1Input(&context, text.data(), uint32_t(text.size()));
        SHA1Result(&context);
        benchmark::DoNotOptimize(context.Message_Digest);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * s.range(0));
}

void Base64_Rows(benchmark::State& s)
{
    RunRow(s, "base64_encode");
}
void Base64_Direct(benchmark::State& s)
{
    const std::string& text = Text(size_t(s.range(0)));
    std::vector<char> out((text.size() + 2) / 3 * 4 + 1);
    for (auto _ : s)
    {
        base64_encode(text.data(), uint32_t(text.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * s.range(0));
}

BENCHMARK(MD5_Rows)->Arg(1024)->Arg(1 << 20);
BENCHMARK(MD5_Direct)->Arg(1024)->Arg(1 << 20);
BENCHMARK(SHA1_Rows)->Arg(1024)->Arg(1 << 20);
BENCHMARK(SHA1_Direct)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Base64_Rows)->Arg(1024)->Arg(1 << 20);
BENCHMARK(Base64_Direct)->Arg(1024)->Arg(1 << 20);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatios({{"md5_string_utf8 1 KiB", "MD5_Rows/1024", "MD5_Direct/1024"},
                          {"md5_string_utf8 1 MiB", "MD5_Rows/1048576", "MD5_Direct/1048576"},
                          {"sha1_string_utf8 1 KiB", "SHA1_Rows/1024", "SHA1_Direct/1024"},
                          {"sha1_string_utf8 1 MiB", "SHA1_Rows/1048576", "SHA1_Direct/1048576"},
                          {"base64_encode 1 KiB", "Base64_Rows/1024", "Base64_Direct/1024"},
                          {"base64_encode 1 MiB", "Base64_Rows/1048576", "Base64_Direct/1048576"}},
                         24);
    return 0;
}
