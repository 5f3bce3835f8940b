// "json_encode" and "json_decode" of a save-sized document (a map holding a list of 2,000 maps of
// 10 mixed entries: reals, strings, integers, a bool and a short list) through their registered
// rows, against json-c parsing and printing the same text on its own. Encoding builds a json-c
// tree and prints it with the runtime's printer; decoding is json-c's parse plus making the maps
// and lists, so the round trip should cost a small multiple (about 2 to 4) of json-c's own.
// Prints each ratio, same run.
#include <benchmark/benchmark.h>

#include <json-c/json.h>

#include <cstdio>
#include <string>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchValue.h"

namespace
{
constexpr int kMaps = 2000;

// A registered row, called as the gate calls it; the result is returned.
Value Call(const char* name, std::initializer_list<const Value*> args = {})
{
    if (Function_Find("json_encode") < 0)
    {
        InitDataStructuresFunctions();
        InitFileFunctions();
    }
    const int id = Function_Find(name);
    g_pFunction = &the_functions[id];
    RValue raw[8];
    int count = 0;
    for (const Value* arg : args)
        raw[count++] = arg->v;
    Value result;
    the_functions[id].routine(result.v, nullptr, nullptr, count, raw);
    return result;
}

// The document's map handle.
double MakeDocument()
{
    const Value root = Call("ds_map_create");
    const Value list = Call("ds_list_create");
    for (int i = 0; i < kMaps; ++i)
    {
        const Value entry = Call("ds_map_create");
        auto add = [&](const char* key, const Value& value)
        {
            const Value name(key);
            Call("ds_map_add", {&entry, &name, &value});
        };
        add("obj", Value(("obj_item_" + std::to_string(i % 40)).c_str()));
        add("x", Value(16.0 * i + 0.5));
        add("y", Value(-3.25 * i));
        add("hp", Value(double(i % 100)));
        add("name", Value("a \"quoted\" name"));
        add("stack", Value(double(i % 7)));
        add("angle", Value(i * 0.1));
        Value count;
        count.v.kind = VALUE_INT32;
        count.v.v32 = i;
        add("count", count);
        Value flag;
        flag.v.kind = VALUE_BOOL;
        flag.v.val = i % 2;
        add("flag", flag);
        const Value inner = Call("ds_list_create");
        const Value one(1.0), two("two");
        Call("ds_list_add", {&inner, &one, &two});
        const Value key("items");
        Call("ds_map_add_list", {&entry, &key, &inner});
        Call("ds_list_add", {&list, &entry});
        const Value at{double(i)};
        Call("ds_list_mark_as_map", {&list, &at});
    }
    const Value key("ROOT");
    Call("ds_map_add_list", {&root, &key, &list});
    return root.v.val;
}

const std::string& DocumentText()
{
    static const std::string text = []
    {
        const Value root(MakeDocument());
        const Value text = Call("json_encode", {&root});
        return std::string(RValue_Text(&text.v));
    }();
    return text;
}

void Rows_EncodeDecode(benchmark::State& state)
{
    const Value root(MakeDocument());
    for (auto _ : state)
    {
        const Value text = Call("json_encode", {&root});
        const Value map = Call("json_decode", {&text});
        Call("ds_map_destroy", {&map});
    }
    Call("ds_map_destroy", {&root});
}

void Rows_Encode(benchmark::State& state)
{
    const Value root(MakeDocument());
    for (auto _ : state)
        benchmark::DoNotOptimize(Call("json_encode", {&root}).v.pRefString);
    Call("ds_map_destroy", {&root});
}

void Rows_Decode(benchmark::State& state)
{
    const Value text(DocumentText().c_str());
    for (auto _ : state)
    {
        const Value map = Call("json_decode", {&text});
        Call("ds_map_destroy", {&map});
    }
}

void JsonC_ParsePrint(benchmark::State& state)
{
    const std::string& text = DocumentText();
    for (auto _ : state)
    {
        json_object* tree = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED));
        json_object_put(tree);
    }
}

void JsonC_Parse(benchmark::State& state)
{
    const std::string& text = DocumentText();
    for (auto _ : state)
        json_object_put(json_tokener_parse(text.c_str()));
}

void JsonC_Print(benchmark::State& state)
{
    json_object* tree = json_tokener_parse(DocumentText().c_str());
    for (auto _ : state) // json-c prints afresh on every call
        benchmark::DoNotOptimize(json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED));
    json_object_put(tree);
}

BENCHMARK(Rows_EncodeDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonC_ParsePrint)->Unit(benchmark::kMillisecond);
BENCHMARK(Rows_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonC_Print)->Unit(benchmark::kMillisecond);
BENCHMARK(Rows_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonC_Parse)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    std::printf("document: %zu bytes of JSON text\n", DocumentText().size());
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    reporter.PrintRatios(
        {
            {"json_encode + json_decode / json-c parse + print", "Rows_EncodeDecode", "JsonC_ParsePrint"},
            {"json_encode / json-c print", "Rows_Encode", "JsonC_Print"},
            {"json_decode / json-c parse", "Rows_Decode", "JsonC_Parse"},
        },
        52);
    return 0;
}
