#pragma once
// The remote debugger and the profiler as the frame loop sees them. Neither is started in this
// system; the switches keep their start values and the calls have nothing to serve. Main thread
// only.
#include <cstdint>

#include "Files/Debug/Profiler.h"

// Pace frames at all (the debugger clears it to run frames without waiting).
extern bool g_bRoomSpeedSync;
// The game waits paused for a debugger to connect, and StartGame starts no room.
extern bool g_bWaitForDebuggerConnect;

// Whether a remote debugger is connected: false until a debugger installs its answer, and where
// tags go (nowhere by default). A hook set with a Default(), so tests can stand in for a
// connected debugger and see the tags.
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
// Records a tag of `kind` for the debugger's frame (the text is formatted as printf does, cut at
// 1023 bytes) through g_DebuggerHooks.addTag.
__attribute__((format(printf, 2, 3))) void Debug_AddTag(int32_t kind, const char* format, ...);
// Tells the debugger that the game restarted.
void Debug_RestartedTarget();
