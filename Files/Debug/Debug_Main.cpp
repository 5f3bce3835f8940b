#include "Files/Debug/Debug_Main.h"

#include <cstdarg>
#include <cstdio>

bool g_bRoomSpeedSync = true;
bool g_bWaitForDebuggerConnect = false;

void TickDebugger() {}

void Debug_AddTag(int32_t kind, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_DebuggerHooks.addTag(kind, text);
}

void Debug_RestartedTarget() {}

DebuggerHooks DebuggerHooks::Default()
{
    return {[] { return false; }, [](int32_t, const char*) {}};
}
DebuggerHooks g_DebuggerHooks = DebuggerHooks::Default();

bool DebuggerIsConnected()
{
    return g_DebuggerHooks.isConnected();
}
