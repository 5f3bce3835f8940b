// The game's tile collision read: layer_get_id("Coll") -> layer_tilemap_get_id ->
// tilemap_get_at_pixel, as the game calls it at every item creation and player step, in a room
// with 0 and with 16,000 dynamic layers (instances each on a layer at depth -y). Prints the time
// per read and the 16,000 / 0 ratio, which stays near 1 when no lookup walks the layer list.
#include <benchmark/benchmark.h>

#include "bench/support/BenchWorld.h"
#include "bench/support/BenchMain.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/RefString.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"
#include "Files/Run/Header.h"
#include "Files/Support/WadReader.h"

namespace
{
constexpr int32_t kCells = 1000, kTile = 16;

CRoom* g_rooms[2];
std::vector<uint8_t> g_bgnd;

// A BGND chunk of one tileset of 16 × 16 tiles, 8 of them, built word by word: the header, the
// count and offset, the record, the name.
void LoadTileset()
{
    std::vector<uint32_t> words = {0, 0, 1, 16};
    const uint32_t record[] = {0, 0, 0, 1, 0, 2, kTile, kTile, 0, 0, 4, 1,
                               8, 0, 0, 0, 0, 1, 2,     3,     4, 5, 6, 7};
    words.insert(words.end(), std::begin(record), std::end(record));
    words[4] = uint32_t(words.size() * 4); // name after the record
    words.push_back(0x6C6C6F43);           // "Coll", then its NUL
    words.push_back(0);
    g_bgnd.resize(words.size() * 4);
    std::memcpy(g_bgnd.data(), words.data(), g_bgnd.size());
    std::memcpy(g_bgnd.data(), "BGND", 4);
    const uint32_t length = uint32_t(g_bgnd.size() - 8);
    std::memcpy(g_bgnd.data() + 4, &length, 4);
    WadChunk chunk{};
    std::memcpy(chunk.tag, "BGND", 5);
    chunk.payload = 8;
    chunk.length = length;
    chunk.data = g_bgnd.data() + 8;
    WadReader wad(g_bgnd.data(), g_bgnd.size());
    wad.Enter(chunk);
    if (!Background_Load(wad, chunk)) std::fprintf(stderr, "%s\n", wad.error);
}

CRoom* Build(int32_t dynamicLayers)
{
    auto* room = new CRoom();
    CLayerManager::AddLayer(room, 0, "Instances");
    CLayer* coll = CLayerManager::AddLayer(room, 100, "Coll");
    CLayerManager::AddLayer(room, 110, "borderColl");
    CLayerManager::AddLayer(room, 120, "tilesWater");
    for (int32_t i = 0; i < dynamicLayers; ++i)
        CLayerManager::AddDynamicLayer(room, -i);
    CLayerTilemapElement* map = CLayerManager::GetNewTilemapElement();
    map->m_backgroundIndex = 0;
    map->m_mapWidth = map->m_mapHeight = kCells;
    map->m_pTiles =
        static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(kCells) * kCells * 4, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < kCells * kCells; ++i)
        map->m_pTiles[i] = uint32_t(i % 3 == 0);
    map->m_pName = coll->m_pName;
    CLayerManager::AddNewElement(room, coll, map, false);
    return room;
}

void SetUp()
{
    static SLLVMVars code{};
    BenchWorld_Start(&code);
    g_isTarn = true;
    CLayerManager::Init();
    LoadTileset();
    g_rooms[0] = Build(0);
    g_rooms[1] = Build(16000);
}

RValue Real(double value)
{
    RValue out;
    out.val = value;
    out.flags = 0;
    out.kind = VALUE_REAL;
    return out;
}

void Layers_CollisionRead(benchmark::State& state)
{
    Run_Room = g_rooms[state.range(0) == 16000];
    RValue name;
    name.v64 = 0;
    QXCreateString(&name, "Coll");
    RValue layer = Real(0), map = Real(0), cell = Real(0);
    uint32_t step = 0;
    double sum = 0;
    for (auto _ : state)
    {
        step = step * 1664525u + 1013904223u;
        F_LayerGetId(layer, nullptr, nullptr, 1, &name);
        F_LayerTilemapGetID(map, nullptr, nullptr, 1, &layer);
        RValue args[3] = {map, Real(float(step >> 8) * (float(kCells * kTile) / 16777216.0f)),
                          Real(float(step & 0x3FFF))};
        F_TilemapGetAtPixel(cell, nullptr, nullptr, 3, args);
        sum += cell.val;
    }
    benchmark::DoNotOptimize(sum);
    FREE_RValue(&name);
}

BENCHMARK(Layers_CollisionRead)->Arg(0)->Arg(16000)->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUp();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nlayer_get_id -> layer_tilemap_get_id -> tilemap_get_at_pixel\n");
    for (int32_t layers : {0, 16000})
        std::printf("%5d dynamic layers: %6.1f ns per read (%d layers in the room)\n", layers,
                    reporter.Time("Layers_CollisionRead/" + std::to_string(layers)),
                    CLayerManager::GetNumLayersInRoom(g_rooms[layers == 16000]));
    std::printf("16,000 / 0 dynamic layers: %.2f (1 is flat)\n",
                reporter.Ratio("Layers_CollisionRead/16000", "Layers_CollisionRead/0"));
    return 0;
}
