#pragma once
// The miscellaneous family: event and alarm built-ins, native library calls, debug messages and
// switches, variables by name, the collector's controls, clipboard and window calls, dates, the
// game speed and extension options, registered by InitMiscFunctions. Main thread only.

// Registers the family's rows in their fixed order, under the run's conditions: the native-call
// rows only outside the workshop-safe mode (g_SteamWorkshop), the collector rows only with the
// newer data layout (g_isTarn). Once, at start-up, between the particle and data-structure
// families.
void InitMiscFunctions();

// The shell's native window and GL context, for "window_handle" and "window_device". The shell
// installs its own; the defaults give null (no window).
struct MiscShellHooks
{
    void* (*window)();
    void* (*glContext)();

    static MiscShellHooks Default();
};
extern MiscShellHooks g_MiscShell;

// Switches "debug_event" sets: bad references in the struct layer and the interpreter are
// ignored rather than raised (g_fJSIgnoreBadRefs, JS_Exceptions.h), and the next runtime error
// breaks into a debugger.
extern bool g_ForceBreakOnError;
