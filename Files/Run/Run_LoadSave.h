#pragma once
// Whole-game-state save and load: the global game values, global variables, cameras, every
// run-time room with its layers and instances, and the virtual keys, written into a buffer (or a
// file in the save area) and restored at the start of the next step. Main thread only.
//
// The record, in order (s32 unless said; flags s32 1/0; texts strings, absent captions ""):
// tag 852; game id; current room; pending room code; transition kind; score; score shown in
// the caption (flag); score caption set (flag); score caption; lives; lives shown (flag); lives
// caption; health (f64); health shown (flag); health caption; cursor sprite; cursor image;
// automatic drawing (flag); the global variables (Variable_Global.h); the cameras (slot count,
// then per slot a presence word and, when 1, the camera: id, six matrices of 16 f32
// (projection, view, view-projection and their inverses), view x, y, width, height, speed x, y,
// border x, y, angle (f32), target, begin, end and update script, 2-D flag, dirty flag); room
// count N; last instance id; last tile id; per slot of the run-time room list a presence word
// and, when 1, the room record (Room_Serialise.h); the virtual keys (852, slot count, per slot
// s16 flags, s16 slot, x1, y1, x2, y2, w, h, u, v, key, button).
//
// A load reads the whole record twice: a checking pass that changes nothing, then, only when the
// record is sound, the pass that applies it. A record that is not sound is refused with one
// debug-console line "WARNING: Game load failed, <why>\n" ("Save game format has changed",
// "not a saved game (tag <n>)", or "damaged save data (<record>) at byte <n>"), the running
// game untouched.
#include <cstdint>

class IBuffer;

// The record's tag, also its version.
constexpr int32_t kSaveGameTag = 852;
// Size of the growing buffer the file form saves into.
constexpr int32_t kSaveGameFileBufferSize = 131072;

// Writes the record at the buffer's position. False when the index names no buffer or the
// buffer refused part of the record. A room that uses physics raises a runtime error.
bool Command_SaveGame(int32_t bufferIndex);
// Saves into the save-area file `name`: written to a temporary name and renamed into place, so a
// failed save leaves an earlier file whole. False for a null name or a failed write; the
// temporary buffer is freed on every path, the physics error included.
bool Command_SaveGame(const char* name);
// Queues the buffer to load at the next step start (replacing a buffer queued before). False,
// with a console line, while a file load is pending or when the index names no buffer.
bool Command_LoadGame(int32_t bufferIndex);
// Reads the saved file `name` (save area first, then bundle) into a new buffer and queues it.
// Refused, with a console line, for a null name, a missing file or while a file load is pending.
bool Command_LoadGame(const char* name);
// Applies the queued load, if any (called at the start of each step). True when a load was
// applied; false when none was queued or the record was refused. A temporary buffer of a file
// load is freed either way.
bool Check_LoadGameState();
// The tag read by the last load attempt.
int32_t Get_SaveGameVersion();
// Forgets a queued load (freeing the temporary buffer of a file load).
void LoadSave_ClearQueue();
