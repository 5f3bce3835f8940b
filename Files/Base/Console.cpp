// The platform console and the discarding console.
#include "Files/Base/Console.h"

#include <cstdio>
#include <syslog.h>

namespace
{
// Longest line copied to the debugger, the system log and the output files, terminator included.
constexpr int kLineCapacity = 4096;

constinit TConsole g_platformConsole(true);

void AppendToFile(const char* fileName, const char* line)
{
    if (!fileName) return;
    FILE* file = std::fopen(fileName, "a+");
    if (!file) return;
    std::fputs(line, file);
    std::fclose(file);
}
} // namespace

constinit DummyConsole g_dummyConsole;

tagIConsole* init_csol = &g_dummyConsole;
tagIConsole* dbg_csol = &g_platformConsole;
tagIConsole* rel_csol = &g_platformConsole;

std::atomic<bool> g_fInhibitDefaultOutput{false};
std::atomic<bool> g_bSendDebuggerOutput{false};
std::atomic<bool> g_OutputDebugOutput{false};
std::atomic<bool> g_DebugConsoleOutput{false};
std::atomic<bool> g_ConsoleOutput{false};
char* g_DebugConsoleOutputFileName = nullptr;
char* g_ConsoleOutputFileName = nullptr;
std::atomic<DebugBufferOutputFn> g_pDebugBufferOutput{nullptr};

void TConsole::Output(const char* format, ...)
{
    if (!format) return;

    va_list args;
    va_start(args, format);
    if (!g_fInhibitDefaultOutput)
    {
        va_list whole;
        va_copy(whole, args);
        std::vprintf(format, whole);
        va_end(whole);
    }
    // A buffer of this call's own: lines come from several threads at once.
    char line[kLineCapacity];
    if (std::vsnprintf(line, sizeof line, format, args) < 0) line[0] = '\0';
    va_end(args);
    std::fflush(stdout);

    if (g_bSendDebuggerOutput)
    {
        if (DebugBufferOutputFn sendToDebugger = g_pDebugBufferOutput.load()) sendToDebugger(line);
    }
    if (g_OutputDebugOutput) syslog(LOG_NOTICE, "%s", line);

    if (m_debug)
    {
        if (g_DebugConsoleOutput) AppendToFile(g_DebugConsoleOutputFileName, line);
    }
    else if (g_ConsoleOutput)
    {
        AppendToFile(g_ConsoleOutputFileName, line);
    }
}
