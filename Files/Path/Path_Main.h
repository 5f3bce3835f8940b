#pragma once
// The path table: path indices name slots, each holding a CPath and its name, or empty (a
// deleted path, or none in the data file). The table owns its paths and names. Main thread only.
#include <cstdint>

class CPath;
struct WadChunk;
struct WadReader;

namespace Path_Main
{
// Slots in the table, and the slots it has room for: when full it grows to capacity × 3 / 2, or
// by 11 when that is not more (11, 16, 24, 36, ... from empty).
extern int32_t number;
extern int32_t capacity;
} // namespace Path_Main

// Start-up: an empty table.
void INITIALIZE_Path();
// Deletes every path and name; the table becomes empty (before a data file is loaded).
void Path_Init();
// The same at shut-down.
void Path_Quit();

// Reads the "PATH" chunk: a slot count n, n record offsets (0: an empty slot), and per record
// (see CPath::LoadFromChunk) its name. The first fault fails the whole load as
// "chunk PATH: record <n>: <fault> at offset <o>" and leaves the table empty.
bool Path_Load(WadReader& wad, const WadChunk& chunk);

int32_t Path_Number();
bool Path_Exists(int32_t index);
// The path of `index` (owned by the table), null outside the table or for an empty slot.
CPath* Path_Data(int32_t index);
// The slot's name, "<undefined>" outside the table or for an empty slot. Owned by the table.
const char* Path_Name(int32_t index);
// The first slot holding a path named exactly `name` (case-sensitive); -1 when none.
int32_t Path_Find(const char* name);
// Slots holding a path.
int32_t CountPaths();

// A new empty path named "__newpath<index>" at the end of the table; its index.
int32_t Path_Add();
// Deletes the path of `index`; its slot stays, empty. False when it held none.
bool Path_Delete(int32_t index);
// A copy of the path of `index` named "__newpath<new index>" at the end of the table (which grows
// by one slot); its index, -1 when `index` holds no path.
int32_t Path_Duplicate(int32_t index);
// Copies the path of `source` into slot `destination` (an empty slot first gets a new path named
// "__newpath<destination>"). The same index twice raises the runtime error "ERROR: Can not assign
// a path to itself!" and gives false; so do a missing source and a destination outside the table.
bool Path_Assign(int32_t destination, int32_t source);
