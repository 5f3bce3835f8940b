/*
 * Holds the game's paths in a table whose index is the number scripts use. Path_Load fills it from
 * a data file, and Path_Add and Path_Duplicate append to it. Deleting empties a slot without
 * removing it, so other indices stay valid, and lookups must allow for empty slots.
 * Path_Main::number has to match the size of g_paths, since the bounds checks rely on it.
 */
#include "Files/Path/Path_Main.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Path/Path_Class.h"
#include "Files/Support/WadReader.h"

namespace Path_Main
{
// Counts slots, empty ones included; CountPaths gives the paths that exist.
int32_t number = 0;
int32_t capacity = 0;
} // namespace Path_Main

namespace
{
struct PathSlot
{
    std::unique_ptr<CPath> path; // null: an empty slot
    std::string name;
};
// Path_Main::number slots, with room reserved for Path_Main::capacity.
std::vector<PathSlot> g_paths;

// The storage beneath grows at least geometrically, whatever the capacity rule asks.
void SetCapacity(int32_t capacity)
{
    // This figure may drop, as from 11 to 4 in Path_Duplicate, while the vector keeps its room.
    Path_Main::capacity = capacity;
    if (g_paths.capacity() < size_t(capacity))
        g_paths.reserve(std::max(size_t(capacity), 2 * g_paths.capacity()));
}

// Appends a slot holding `path`, named after its index; returns the index.
int32_t AppendNewPath(std::unique_ptr<CPath> path)
{
    const int32_t index = Path_Main::number;
    g_paths.push_back({std::move(path), "__newpath" + std::to_string(index)});
    Path_Main::number = int32_t(g_paths.size());
    return index;
}
} // namespace

void INITIALIZE_Path()
{
    Path_Init();
}

void Path_Init()
{
    // Destroys the paths as well, so pointers got from Path_Data are dead after this.
    g_paths.clear();
    g_paths.shrink_to_fit();
    Path_Main::number = 0;
    Path_Main::capacity = 0;
}

void Path_Quit()
{
    Path_Init();
}

bool Path_Load(WadReader& wad, const WadChunk& chunk)
{
    Path_Init();
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_paths.resize(count);
    // Slots count from here on, though still empty; a later fault resets the table.
    Path_Main::number = Path_Main::capacity = int32_t(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0, nameOffset = 0;
        const char* name = nullptr;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // Offset 0 marks an unused index, which stays as an empty slot so that later paths keep
        // their numbers.
        if (record == 0) continue;
        if (!wad.Range(record, 20) || !wad.U32(record, nameOffset) || !wad.Text(nameOffset, name)) break;
        auto path = std::make_unique<CPath>();
        if (!path->LoadFromChunk(wad, record)) break;
        // Reached only by a path read in full.
        g_paths[i] = {std::move(path), name};
    }
    wad.record = -1;
    // One bad record discards the whole table, including paths already read.
    if (wad.failed) Path_Init();
    return !wad.failed;
}

int32_t Path_Number()
{
    return Path_Main::number;
}

// Held by the running built-in: script code it runs cannot delete the path (Path_Delete).
CPath* Path_Data(int32_t index)
{
    if (!Path_Exists(index)) return nullptr;
    CPath* path = g_paths[size_t(index)].path.get();
    Hold_Take(path);
    return path;
}

bool Path_Exists(int32_t index)
{
    return index >= 0 && index < Path_Main::number && g_paths[size_t(index)].path != nullptr;
}

const char* Path_Name(int32_t index)
{
    // The text belongs to the slot, so deleting the path or growing the table can invalidate the
    // pointer.
    return Path_Exists(index) ? g_paths[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Path_Find(const char* name)
{
    if (!name) return -1;
    // With duplicate names the lowest index wins.
    for (int32_t i = 0; i < Path_Main::number; ++i)
        if (g_paths[size_t(i)].path && g_paths[size_t(i)].name == name) return i;
    return -1;
}

int32_t CountPaths()
{
    int32_t count = 0;
    for (const PathSlot& slot : g_paths)
        count += slot.path ? 1 : 0;
    return count;
}

int32_t Path_Add()
{
    if (Path_Main::number >= Path_Main::capacity)
    {
        // Grows by half, or to 11 above the number where that gains nothing: 0 becomes 11, 1
        // becomes 12, 11 becomes 16.
        const int32_t grown = Path_Main::capacity * 3 / 2;
        SetCapacity(grown > Path_Main::number ? grown : Path_Main::number + 11);
    }
    return AppendNewPath(std::make_unique<CPath>());
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index) || Hold_Refuses(g_paths[size_t(index)].path.get(), "the path")) return false;
    g_paths[size_t(index)] = PathSlot{};
    return true;
}

int32_t Path_Duplicate(int32_t index)
{
    const CPath* source = Path_Data(index);
    if (!source) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(*source);
    SetCapacity(Path_Main::number + 1);
    // The copy gets a fresh name from its index, not the source's name.
    return AppendNewPath(std::move(copy));
}

bool Path_Assign(int32_t destination, int32_t source)
{
    // Comes before the self-assignment test, so an index without a path fails with no message.
    const CPath* from = Path_Data(source);
    if (!from || destination < 0 || destination >= Path_Main::number) return false;
    if (destination == source)
    {
        QXError("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathSlot& slot = g_paths[size_t(destination)];
    // An empty slot is given a new path and name; an existing path keeps its name and its CPath
    // object, so pointers to it stay good.
    if (!slot.path) slot = {std::make_unique<CPath>(), "__newpath" + std::to_string(destination)};
    slot.path->Assign(*from);
    return true;
}
