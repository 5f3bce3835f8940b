#pragma once
// The game data file: its "FORM" container, the walk over its chunks and the chunk dispatch.
//
// Container, all integers little-endian: "FORM" (either byte order), a 32-bit body size equal
// to the file length - 8, then chunks back to back to the end of the file. A chunk is a 4-byte
// tag, a 32-bit payload length and the payload; offsets inside payloads are absolute file
// offsets (0 = none) and texts are NUL-terminated in place. The file is walked twice: the
// pre-scan (GetResolution) in the first start-up pass and the full load (LoadGameData) in the
// second. A damaged file fails either walk with one line naming the chunk, the fault and the
// offset (LoadGameData_Error); it is never loaded in part as a success.
#include <cstdint>

#include "Files/Support/WadReader.h"

struct SLLVMVars;
// The game's compiled-code record the full load binds, or null for a game without compiled code.
// Set by the start-up code (RunnerLoadGame) before the load; not owned by the load.
extern SLLVMVars* g_pCompiledCodeRecord;

// A chunk reader: given the reader (which names the chunk in faults) and the chunk. False fails
// the walk; a reader that fails without recording a fault gets "chunk <tag> failed to load".
using ChunkReader = bool (*)(WadReader& wad, const WadChunk& chunk);

// Readers for table rows: Chunk_Skip passes the chunk over; Chunk_NotSupportedYet fails the
// walk with "chunk <tag> is not supported yet" (the row of a chunk whose loader is not built).
bool Chunk_Skip(WadReader& wad, const WadChunk& chunk);
bool Chunk_NotSupportedYet(WadReader& wad, const WadChunk& chunk);

// One row of the dispatch table: a tag and its readers in the pre-scan and in the full load.
// Turning a chunk on is one row: its Chunk_NotSupportedYet replaced by the loader.
struct ChunkRow
{
    char tag[5];
    ChunkReader prescan; // GetResolution; Chunk_Skip for the chunks the pre-scan passes over
    ChunkReader load;    // LoadGameData
};

// The table: every tag a data file may hold. A tag not in it is an unknown chunk. The rows are
// writable so that tests can put their own readers in place (restoring them afterwards).
extern ChunkRow g_ChunkTable[];
extern const int g_ChunkTableCount;
// The row of a 4-byte tag, or null.
ChunkRow* Chunk_Find(const char* tag);

// The pre-scan of the first start-up pass: checks the container, requires the general header
// ("GEN8", "GEN7" or "GENL") as the first chunk and only once, and runs the pre-scan reader of
// every chunk; unknown tags are passed over. `file` holds `length` bytes and is kept by the
// caller. False on any fault (LoadGameData_Error says which).
bool GetResolution(uint8_t* file, uint64_t length);
// The full load of the second pass, in this order: "initialise everything!\n" on the start-up
// console and the resource tables emptied; the compiled-code record's variables bound
// (QXKSC_BindBeforeChunks); the global object made (LoadGameData_SetupObjects); the same
// container and header checks as the pre-scan, then every chunk to its loader, printing
// "Process Chunk: %s   %d\n" (tag, length) on the start-up console (an unknown tag prints
// "unknown Chunk %s:%d\n" (tag, its value as a number) on the debug console and fails the load;
// zero-length chunks are passed over); last the record's references bound by name
// (QXKSC_BindAfterChunks). False on any fault.
bool LoadGameData(uint8_t* file, uint64_t length);
// Empties the resource tables a full load fills (sprites, backgrounds, paths, scripts, timelines,
// objects with their events, rooms, options, tags), in the order the full load empties them
// first. The tables point into the data file: they go before its bytes do.
void LoadGameData_ResetTables();
// The fault of the last failed walk, "" after a successful one. Lives until the next walk.
const char* LoadGameData_Error();
