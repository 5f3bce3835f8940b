#include "Files/Debug/Debug_Main.h"

bool g_bRoomSpeedSync = true;
bool g_bWaitForDebuggerConnect = false;
bool g_bProfile = false;
int64_t g_ProfileCodeTime = 0;

void TickDebugger() {}

void Debug_AddTag(int32_t, const char*, ...) {}

void Debug_RestartedTarget() {}

DebuggerHooks DebuggerHooks::Default()
{
    return {[] { return false; }};
}
DebuggerHooks g_DebuggerHooks = DebuggerHooks::Default();

bool DebuggerIsConnected()
{
    return g_DebuggerHooks.isConnected();
}
