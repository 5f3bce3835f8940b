#pragma once
// Console output: every line the runtime prints goes through one of the console handles.
// Lines carry their own line ends; a console adds none.
#include <atomic>
#include <cstdarg>

struct tagIConsole
{
    virtual ~tagIConsole() = default;
    virtual bool Create(const wchar_t* title, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// The platform console: prints each line on standard output and copies it to the switches'
// destinations (debugger, system log, output file). Safe to call from any thread.
struct TConsole final : tagIConsole
{
    bool m_debug; // a debug console appends to the "-debugoutput" file, otherwise the "-output" file

    constexpr explicit TConsole(bool debug) : m_debug(debug) {}
    bool Create(const wchar_t*, bool) override { return true; }
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override;
};

// A console that discards everything.
struct DummyConsole final : tagIConsole
{
    constexpr DummyConsole() = default;
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};

extern DummyConsole g_dummyConsole;

extern tagIConsole* init_csol; // start-up console: the dummy console
extern tagIConsole* dbg_csol;  // debug console: the one debug-flagged TConsole
extern tagIConsole* rel_csol;  // release console: the same object as the debug console

// Output switches, all false at start. Set from the command line during start-up; the system-log
// and debugger switches may change while other threads print, hence atomic.
extern std::atomic<bool> g_fInhibitDefaultOutput; // no copy on standard output
extern std::atomic<bool> g_bSendDebuggerOutput;   // copy to the remote debugger's buffer
extern std::atomic<bool> g_OutputDebugOutput;     // copy to the system log
extern std::atomic<bool> g_DebugConsoleOutput;    // append debug-console lines to the file below
extern std::atomic<bool> g_ConsoleOutput;         // append other consoles' lines to the file below
// Output file names ("-debugoutput", "-output"); owned by the command-line code, set before any
// other thread starts and kept for the life of the process. Null means no file.
extern char* g_DebugConsoleOutputFileName;
extern char* g_ConsoleOutputFileName;

// Receives every console line (at most 4095 characters) while g_bSendDebuggerOutput is set; the
// remote debugger installs its buffer routine here. Null drops the lines.
using DebugBufferOutputFn = void (*)(const char* text);
extern std::atomic<DebugBufferOutputFn> g_pDebugBufferOutput;
