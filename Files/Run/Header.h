#pragma once
// The game data file's general header ("GEN8", also accepted as "GEN7" and "GENL"): the game's
// identity, its initial window, the file version that decides the layout of later chunks, the
// newer runtime layout flag, the room order and the game speed.
//
// Payload: 32-bit little-endian words, word n at byte 4n. Word 0: byte 0 debug flag, byte 1
// file version. Word 2 configuration name (text offset, 0 = "Default"), 3 last instance id,
// 4 last tile id, 5 game id, 6-9 GUID, 10 project name, 11 runtime major version (above 1: the
// newer layout); from version 8: 15-17 initial width, height and screen flags, 18 CRC, 19-22
// MD5, 23-24 time stamp; from 10: 25 display name; from 11: 26-27 unused; from 12: 28-29
// function classifications; from 13: 30 Steam application id; from 14: 31 debugger port. Then
// the room order (a count and that many room indices) at byte 44 (versions up to 7), 100 (8-9),
// 104 (10), 112 (11), 120 (12), 124 (13) or 128 (14 on); from version 14 in the newer layout,
// 40 unused bytes and the game speed as a 32-bit float.
//
// Main thread, during start-up. Texts without "copy" in their comment point into the data file
// and live as long as it.
#include <cstdint>

#include "Files/Base/RunFlags.h"
#include "Files/Steam/Steam.h"

struct WadReader;
struct WadChunk;

// 800 after the pre-scan; 700 while a "GEN7" or "GENL" header is loaded.
extern int32_t g_fileVersion;
// The debug flag of byte 0.
extern bool g_DebugBuild;
// Engine-heap copy, replaced by each pre-scan: the configuration name ("Default" when the
// header has none).
extern char* g_pGameConfigName;
extern uint8_t Game_GUID[16];
// From version 13 and 14; 0 for older files.
// g_SteamAppId (Files/Steam/Steam.h).
extern int32_t g_DebuggerPort;
// Initial window (from version 8): width, height and screen flags (bit 0 full screen, cleared by
// "-inawindow"; 0x1000 Steam workshop; 0x8000 script-object project). Flags are 2 until read.
extern int32_t g_InitialScreenSizeX;
extern int32_t g_InitialScreenSizeY;
extern uint32_t g_InitialScreenFlags;
// CRC, MD5 and time stamp of the data (from version 8).
extern uint32_t g_MD5CRC;
extern uint8_t g_MD5[16];
extern int64_t g_WadDateTime;
// The header's room order: an engine-heap copy of the room indices, and their count; null and 0
// when the order is empty. Replaced by each load.
extern int32_t* g_pHeaderRoomOrder;
extern int32_t g_HeaderRoomOrderCount;
// The game speed in frames per second (version 14 on, newer layout); 0 when the file has none.
extern float g_WadGameSpeed;

// The payload position of the room-order count for a file version.
uint32_t Header_RoomOrderPosition(int32_t version);

// The pre-scan reader: prints "Get Header Information\n", reads the early fields (identity,
// names, classifications, Steam settings, initial window, layout flags), sets g_fileVersion to
// 800, then prints "InitKSCFunctions\n" and registers the built-in families (Function_RegisterAll).
// False on a field outside the chunk, a bad text offset or an initial window side outside 0 to
// the device's largest render target (the reader holds the fault).
bool Header_PreScan(WadReader& wad, const WadChunk& chunk);
// The full load's reader: identity, last ids, initial window, CRC, MD5, time stamp, the room
// order and, from version 14 in the newer layout, the game speed, handed to the game timer.
// False on damage: a field outside the chunk, a window side the device cannot take (as the
// pre-scan), a room order longer than the chunk, a speed that is not a finite number.
bool Header_Load(WadReader& wad, const WadChunk& chunk);
// Frees the copies and the room order; the other fields keep their values.
void Header_Free();
