#pragma once
// The remote debugger as the rest of the runner sees it: whether one is connected, the per-frame
// debug tags the engine raises on notable events, the capture of console output and the pending
// error message the debugger collects, and the frame loop's calls. The server itself is
// Debug_NetworkInterface.h; without one (nothing in the game makes it) the calls have nothing to
// serve. Main thread, but for Debug_BufferOutput (any thread).
#include <cstdint>

#include "Files/Debug/Profiler.h"

class DebugWriter;

// Pace frames at all (the debugger clears it to run frames without waiting).
extern bool g_bRoomSpeedSync;
// The game waits paused for a debugger to connect, and StartGame starts no room.
extern bool g_bWaitForDebuggerConnect;

// Whether a remote debugger is connected (false until the debugger's server installs its
// answer), and where tags go (the tag table by default). A hook set with a Default(), so tests
// can stand in for a connected debugger and see the tags.
struct DebuggerHooks
{
    bool (*isConnected)();
    void (*addTag)(int32_t kind, const char* text);
    static DebuggerHooks Default();
};
extern DebuggerHooks g_DebuggerHooks;
bool DebuggerIsConnected();

// Serves the remote debugger once per frame (also while paused).
void TickDebugger();
// Records a tag of `kind` (1 message, 2 game event, 4 graphics resource); the text is formatted
// as printf does and cut to 511 characters. At most kDebugMaxTags are held until a ping collects
// them; later ones are dropped and the overflow flag set.
__attribute__((format(printf, 2, 3))) void Debug_AddTag(int32_t kind, const char* format, ...);
constexpr int32_t kDebugMaxTags = 4096;
// Tags held: count, kind and text of entry `index`, the overflow flag; and the ping's taking of
// them (written as u16 count, then u16 kind and a counted string each; all freed, flag cleared).
int32_t Debug_TagCount();
bool Debug_TagOverflow();
void Debug_WriteTags(DebugWriter& out);
// Frees every held tag text.
void Debug_FreeTags();
// Tells the debugger that the game restarted.
void Debug_RestartedTarget();

// Console capture: appends `text` and a 0 byte while it fits in 32766 bytes (else the whole text
// is dropped); the buffer is made on first use. Any thread.
void Debug_BufferOutput(const char* text);
// The held capture as a counted string (the empty one without a capture), then emptied.
void Debug_WriteOutput(DebugWriter& out);
// Bytes of the capture buffer (0 until it exists, then 32768).
int32_t Debug_OutputBufferSize();
// The pending error message the error form hands to a connected debugger (null: none).
void Debug_SetErrorMessage(const char* text);
// The pending error as a counted string (the empty one when none), then no pending error.
void Debug_WriteErrorMessage(DebugWriter& out);
// Not wanted: u32 0. Wanted: s32 the texture count; above 0, s32 the application surface and a
// counted list of u32 surface ids.
void Debug_WriteSurfaceIds(DebugWriter& out, bool wanted);
