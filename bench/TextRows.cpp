// The string rows on a 4 KiB UTF-8 text (ASCII words with 2-, 3- and 4-byte characters), called
// through their registered rows as the gate calls them, against the same work in plain C++ on a
// std::string with byte loops: "string_char_at" for every position (each call walks from the
// start, as the row must), "string_pos" of a text near the end, "string_count" of a 2-byte
// character, "string_replace_all" of it and "string_lower". The rows decode characters where the
// baselines compare bytes and make a new string value per call, so a small multiple (about 1 to
// 5) of the baseline is expected. Prints each ratio, same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Math.h"
#include "Platform/MemoryManager.h"

namespace
{
struct Value
{
    RValue v{};
    Value() { v.kind = VALUE_UNDEFINED; }
    explicit Value(double real) { v.val = real; }
    explicit Value(const char* text) { QXCreateString(&v, text); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};

// The benchmark's text: words, accents, a euro sign and an emoji, repeated to 4 KiB, then a
// marker found only at its end.
const std::string& Text()
{
    static const std::string text = []
    {
        std::string out;
        while (out.size() < 4096 - 32)
            out += "Gr\xc3\xbc\xc3\x9f"
                   "e aus K\xc3\xb6ln, \xe2\x82\xac"
                   "5 f\xc3\xbcr \xf0\x9f\x98\x80 Sch\xc3\xb6nes. ";
        return out + "ENDMARK";
    }();
    return text;
}

// The registered row `name`, called with `args` as the gate calls it; the result is released.
void CallRow(int id, RValue* args, int count)
{
    g_pFunction = &the_functions[id];
    Value result;
    the_functions[id].routine(result.v, nullptr, nullptr, count, args);
    benchmark::DoNotOptimize(result.v.v64);
}

int Row(const char* name)
{
    if (Function_Find(name) < 0) InitMathFunctions();
    return Function_Find(name);
}

// The byte offset of 0-based character `index` (lead bytes decide the lengths), or the end.
size_t CharacterOffset(const std::string& text, size_t index)
{
    size_t at = 0;
    for (size_t i = 0; i < index && at < text.size(); ++i)
    {
        const auto lead = static_cast<unsigned char>(text[at]);
        at += lead < 0x80 ? 1 : (lead & 0xF8) == 0xF0 ? 4 : (lead & 0x20) ? 3 : 2;
    }
    return at;
}

size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

const char* const kSought = "\xc3\xb6"; // 'ö'

void CharAt_Rows(benchmark::State& state)
{
    const int id = Row("string_char_at");
    Value text(Text().c_str());
    const size_t count = CharacterCount(Text());
    for (auto _ : state)
        for (size_t i = 1; i <= count; ++i)
        {
            Value index(static_cast<double>(i));
            RValue args[2] = {text.v, index.v};
            CallRow(id, args, 2);
        }
}

void CharAt_Baseline(benchmark::State& state)
{
    const std::string& text = Text();
    const size_t count = CharacterCount(text);
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
        {
            const size_t from = CharacterOffset(text, i);
            std::string character = text.substr(from, CharacterOffset(text, i + 1) - from);
            benchmark::DoNotOptimize(character.data());
        }
}

void Pos_Rows(benchmark::State& state)
{
    const int id = Row("string_pos");
    Value sought("ENDMARK"), text(Text().c_str());
    RValue args[2] = {sought.v, text.v};
    for (auto _ : state)
        CallRow(id, args, 2);
}

void Pos_Baseline(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
    {
        // The character position, as the row gives it.
        const size_t at = text.find("ENDMARK");
        benchmark::DoNotOptimize(CharacterCount(text.substr(0, at)) + 1);
    }
}

void Count_Rows(benchmark::State& state)
{
    const int id = Row("string_count");
    Value sought(kSought), text(Text().c_str());
    RValue args[2] = {sought.v, text.v};
    for (auto _ : state)
        CallRow(id, args, 2);
}

void Count_Baseline(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t at = text.find(kSought); at != std::string::npos; at = text.find(kSought, at + 1))
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

void ReplaceAll_Rows(benchmark::State& state)
{
    const int id = Row("string_replace_all");
    Value text(Text().c_str()), sought(kSought), replacement("oe");
    RValue args[3] = {text.v, sought.v, replacement.v};
    for (auto _ : state)
        CallRow(id, args, 3);
}

void ReplaceAll_Baseline(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
    {
        std::string out;
        size_t from = 0;
        for (size_t at = text.find(kSought); at != std::string::npos; at = text.find(kSought, from))
        {
            out.append(text, from, at - from);
            out += "oe";
            from = at + 2;
        }
        out.append(text, from, std::string::npos);
        Value result(out.c_str()); // the row's result is a string value too
        benchmark::DoNotOptimize(result.v.v64);
    }
}

void Lower_Rows(benchmark::State& state)
{
    const int id = Row("string_lower");
    Value text(Text().c_str());
    RValue args[1] = {text.v};
    for (auto _ : state)
        CallRow(id, args, 1);
}

void Lower_Baseline(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
    {
        std::string out = text;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        Value result(out.c_str());
        benchmark::DoNotOptimize(result.v.v64);
    }
}

BENCHMARK(CharAt_Rows);
BENCHMARK(CharAt_Baseline);
BENCHMARK(Pos_Rows);
BENCHMARK(Pos_Baseline);
BENCHMARK(Count_Rows);
BENCHMARK(Count_Baseline);
BENCHMARK(ReplaceAll_Rows);
BENCHMARK(ReplaceAll_Baseline);
BENCHMARK(Lower_Rows);
BENCHMARK(Lower_Baseline);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init(); // size classes on, as the engine runs them
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nrow time / plain C++ time on a %zu-byte UTF-8 text\n", Text().size());
    for (const char* operation : {"CharAt", "Pos", "Count", "ReplaceAll", "Lower"})
    {
        const double ratio =
            reporter.Ratio(std::string(operation) + "_Rows", std::string(operation) + "_Baseline");
        if (ratio > 0) std::printf("%-11s %6.2f\n", operation, ratio);
    }
    return 0;
}
