// Saving and loading the game's generated world (the game's code table on the lean data file, the
// null host, a fixed clock). The save slot writer against json_encode of the same document's
// containers alone, in µs per record, with the document's size: the writer's own work is the
// with walks, one map and a few key texts per record and the four files, so expect a small
// multiple of the encoding. The loader against json_decode of the same text plus
// instance_create_layer of the same instances on the same layers: its own work is the check and
// the key stores, so expect well under twice that. The whole save (the slot's four files) also
// against writing files of the same sizes with open, write and close: a full-world save should
// take at most 50 ms.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Game/Generated/GameRows.h"
#include "Platform/MemoryManager.h"

namespace
{
// The kinds the loader makes anew, and their layers (the rest are live instances it sets).
struct MadeKind
{
    int32_t object;
    const char* layer;
};
std::vector<MadeKind> MadeKinds()
{
    std::vector<MadeKind> kinds = {
        {oCanoe, "InstancesDeactivate"},        {oGrownTree, "InstancesDeactivate"},
        {oBush, "InstancesDeactivate"},         {oBerryBush, "InstancesDeactivate"},
        {oBerryBushGrow, "InstancesActivate"},  {oSmallTree, "InstancesActivate"},
        {oBodyWater, "InstancesDeactivate"},    {oTrunk, "InstancesDeactivate"},
        {oCampfire, "InstancesActivate"},       {oSnare, "InstancesActivate"},
        {oBird, "InstancesActivate"},           {oDeadCampfire, "InstancesDeactivate"},
        {oFence, "InstancesDeactivate"},        {oDeer, "InstancesActivate"},
        {oWolf, "InstancesActivate"},           {oDig, "InstancesDeactivate"},
        {oNoteBookItem, "InstancesDeactivate"}, {oCanoeParts, "InstancesDeactivate"}};
    for (int32_t item : {oSmallRock,   oAcorn,          oHide,          oTwig,
                         oShavedTwig,  oSnareItem,      oRockShard,     oHandle,
                         oLog,         oFibre,          oSap,           oTwine,
                         oFeather,     oShaft,          oArrowItem,     oMeat,
                         oMeatCooked,  oLeaf,           oLeafContainer, oLeafContainerFilled,
                         oBerryPurp,   oBerryPnk,       oBerryGrn,      oBerryBle,
                         oBerryRd,     oBerryPitPurple, oBerryPitPnk,   oBerryPitGrn,
                         oBerryPitBle, oBerryPitRd,     oCampfireItem,  oFenceItem,
                         oShovel,      oHatchet,        oBow,           oBackpack,
                         oPlank,       oPaddle,         oPaddleRefined})
        kinds.push_back({item, "InstancesDeactivate"});
    return kinds;
}

std::string g_text;           // the saved document
double g_records = 0;         // its records
std::vector<QXRValue> g_made; // per made instance: x, y, layer name, object (four values each)

QXRValue RunScript(QXMethodRoutine script)
{
    CInstance* game = FirstActive(oGame);
    QXRValue result;
    script(game, game, result, 0, nullptr);
    return result;
}

// The sizes of the files one save writes (slot "GameOne").
std::vector<size_t> g_savedSizes;
const char* const kSavedFiles[] = {"savedGameOneGen.sav", "savedGameOneDays.sav", "savedGameOneYears.sav",
                                   "savedGameOne.sav"};

std::set<int32_t> g_resumed; // the instances a resumed game has before its loader runs

std::set<int32_t> RoomIds()
{
    std::set<int32_t> ids;
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
            ids.insert(instance->m_ID);
    return ids;
}

// Back to what a resumed game holds before its loader runs (the spawner's player, house, panels
// and clock, the controller and its camera): every other instance destroyed without its destroy
// event (activated first: destruction sees live instances only).
void RemoveMade()
{
    GameCall("instance_activate_all");
    UpdateActiveLists();
    for (int32_t id : RoomIds())
        if (!g_resumed.count(id)) GameCall("instance_destroy", {QXRValue(double(id)), QXRValue(0.0)});
    GameFrames(1); // the destroyed leave the lists at the end of the step
}

// Saves once and keeps the document and, from its records, what the baseline creates.
bool ReadDocument()
{
    RunScript(ksc_Script_SavingScript);
    int length = 0;
    char* bytes = LoadSave::ReadSaveFile("savedGameOne.sav", &length);
    if (!bytes) return false;
    g_text.assign(bytes, strnlen(bytes, size_t(length)));
    MemoryManager::Free(bytes);
    for (const char* name : kSavedFiles)
    {
        struct stat status;
        const std::string path = LoadSave::SaveFolder() + "/" + name;
        if (::stat(path.c_str(), &status) != 0) return false;
        g_savedSizes.push_back(size_t(status.st_size));
    }
    const QXRValue root = GameCall("json_decode", {GameText(g_text.c_str())});
    const QXRValue list = GameCall("ds_map_find_value", {root, GameText("ROOT")});
    g_records = GameCall("ds_list_size", {list}).val;
    const std::vector<MadeKind> kinds = MadeKinds();
    for (double i = 0; i < g_records; ++i)
    {
        const QXRValue record = GameCall("ds_list_find_value", {list, QXRValue(i)});
        const double object =
            GameCall("asset_get_index", {GameCall("ds_map_find_value", {record, GameText("obj")})}).val;
        for (const MadeKind& kind : kinds)
            if (kind.object == object)
                g_made.insert(g_made.end(), {GameCall("ds_map_find_value", {record, GameText("x")}),
                                             GameCall("ds_map_find_value", {record, GameText("y")}),
                                             GameText(kind.layer), QXRValue(object)});
    }
    GameCall("ds_map_destroy", {root});
    return g_records > 0;
}

void Writer(benchmark::State& state)
{
    for (auto _ : state)
        RunScript(ksc_Script_SavingScript);
    state.counters["records"] = g_records;
}

void Baseline_WriteBytes(benchmark::State& state)
{
    const std::string folder = LoadSave::SaveFolder();
    size_t largest = 0;
    for (size_t size : g_savedSizes)
        largest = std::max(largest, size);
    const std::vector<char> bytes(largest, 'x');
    for (auto _ : state)
        for (size_t i = 0; i < g_savedSizes.size(); ++i)
        {
            const std::string path = folder + "/baseline" + std::to_string(i) + ".bin";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), g_savedSizes[i]) != ssize_t(g_savedSizes[i]))
                state.SkipWithError("cannot write the baseline files");
            if (fd >= 0) ::close(fd);
        }
}

void Baseline_Encode(benchmark::State& state)
{
    const QXRValue root = GameCall("json_decode", {GameText(g_text.c_str())});
    for (auto _ : state)
        benchmark::DoNotOptimize(GameCall("json_encode", {root}));
    GameCall("ds_map_destroy", {root});
}

void Loader(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        RemoveMade();
        state.ResumeTiming();
        RunScript(ksc_Script_LoadingScript);
    }
}

void Baseline_DecodeAndCreate(benchmark::State& state)
{
    const int row = Function_Find("instance_create_layer");
    for (auto _ : state)
    {
        state.PauseTiming();
        RemoveMade();
        state.ResumeTiming();
        const QXRValue root = GameCall("json_decode", {GameText(g_text.c_str())});
        for (size_t i = 0; i < g_made.size(); i += 4)
        {
            QXRValue result;
            the_functions[row].routine(result, nullptr, nullptr, 4, &g_made[i]);
        }
        GameCall("ds_map_destroy", {root});
    }
}

BENCHMARK(Baseline_Encode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Writer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Baseline_WriteBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Baseline_DecodeAndCreate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Loader)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    if (!StartGameInWorldRoom("bench_GameSave"))
    {
        std::fprintf(stderr, "bench_GameSave: the game did not reach the world room\n");
        return 1;
    }
    g_resumed = RoomIds();
    GameFrames(310); // the spawner's alarm makes the world
    if (!ReadDocument())
    {
        std::fprintf(stderr, "bench_GameSave: the world was not saved\n");
        return 1;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nsaving and loading the game's world (%.0f records, %.0f kB document)\n", g_records,
                double(g_text.size()) / 1024);
    std::printf("writer              %8.2f us per record (json_encode alone %.2f us; %.2f x)\n",
                reporter.Time("Writer/iterations:5") * 1000 / g_records,
                reporter.Time("Baseline_Encode/iterations:5") * 1000 / g_records,
                reporter.Ratio("Writer/iterations:5", "Baseline_Encode/iterations:5"));
    size_t savedBytes = 0;
    for (size_t size : g_savedSizes)
        savedBytes += size;
    std::printf("whole save          %8.2f ms (aim: at most 50 ms); writing the same %zu bytes in %zu "
                "files %.2f ms; %.2f x\n",
                reporter.Time("Writer/iterations:5"), savedBytes, g_savedSizes.size(),
                reporter.Time("Baseline_WriteBytes/iterations:5"),
                reporter.Ratio("Writer/iterations:5", "Baseline_WriteBytes/iterations:5"));
    std::printf("loader              %8.2f us per record (json_decode and creation %.2f us; %.2f x)\n",
                reporter.Time("Loader/iterations:5") * 1000 / g_records,
                reporter.Time("Baseline_DecodeAndCreate/iterations:5") * 1000 / g_records,
                reporter.Ratio("Loader/iterations:5", "Baseline_DecodeAndCreate/iterations:5"));
    Run_Running = false;
    Mac_End();
    return 0;
}
