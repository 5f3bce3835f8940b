#pragma once
// The runner's driver: the entry points the shell calls to start the runtime (Mac_Startup, the
// second pass of BeginToEnd), to run a frame (Mac_Process) and to end the run (Mac_End), with the
// module initialisers and finalisers in their fixed order, the reading of the data file,
// "options.ini" and the debug side file, and the follow-on game.
//
// Start-up progress lines go to the start-up console (printed only with "-debugoutput"); the
// banner of Mac_Startup goes to the debug console. Main thread only.
#include <cstdint>
#include <string>

#include "Files/Base/RunFlags.h"

class IniFile;
struct SLLVMVars;

// The game's compiled code as start-up reaches it: `initLLVM` fills the compiled-code record (the
// generated InitLLVM). The process entry installs it when the game's code is linked in; Default():
// null, a game without compiled code.
using InitLLVMRoutine = void (*)(SLLVMVars* record);
struct CompiledCodeHooks
{
    InitLLVMRoutine initLLVM = nullptr;

    static CompiledCodeHooks Default();
};
extern CompiledCodeHooks g_CompiledCodeHooks;

// The process arguments, kept by the shell before anything else runs.
extern int g_argc;
extern char** g_argv;

// The command line Mac_Startup builds and applies (engine heap; replaced by a follow-on game's).
extern char* g_pCommandLine;
// The data file's bytes (engine heap, writable: loaders patch it in place; kept until
// shut-down), its length and the length plus 128. Its path is g_pGameFileName (RunFlags.h).
extern uint8_t* g_pGameFileBuffer;
extern int32_t g_GameFileLength;
extern int32_t g_GameFileSize;
// "options.ini" beside the data file when there is one, and its path (engine heap).
extern IniFile* g_pGameINI;
extern char* g_pGameININame;
// The debug side file's path (engine heap), and the first game this process ran.
extern char* g_pGameDBGName;
extern char* g_pOrigName;
// True: the next BeginToEnd is the first pass; false: the second.
extern bool g_bGetResolution;
// Wall-clock seconds when the data file was read.
extern int64_t g_StartTime;
// The game's version from "options.ini" (section "Mac").
extern int32_t g_MajorVersion;
extern int32_t g_MinorVersion;
extern int32_t g_BuildVersion;
// Screen orientations the game allows ("options.ini"): landscape, portrait, landscape flipped,
// portrait flipped. A desktop window keeps them for the display built-ins.
extern bool g_OrientationAllowed[4];

// Run state shared with the shell: the run is active, a follow-on run is wanted (true until the
// shell first begins the game), and the game has not been begun again. Run_Paused: RunFlags.h.
extern bool Run_Running;
extern bool g_ReStart;
extern bool g_FirstRun;

// One module hook of the start-up or shut-down order: its name and routine (null while the
// module is not built, or for a platform hook that does nothing here).
// The window as start-up and shut-down reach it: served by the host layer's window backend
// (Linux_Runner/Host/Host.h), which the shell installs before start-up (Shell_InstallWindowHost).
// Default(): no host, so no window can be made and drawing cannot start.
struct RunnerHostHooks
{
    // Makes the main window (pixels, the header's screen flags); true when it exists afterwards.
    bool (*createWindow)(int32_t width, int32_t height, uint32_t flags) = nullptr;
    void (*destroyWindow)() = nullptr;
    bool (*hasWindow)() = nullptr;
    // Makes the main window's drawing context; true when drawing can start.
    bool (*initGraphics)() = nullptr;
    // The game's display name and copyright (texts borrowed for the call).
    void (*setGameName)(const char* name) = nullptr;
    void (*setCopyright)(const char* copyright) = nullptr;

    static RunnerHostHooks Default();
};
extern RunnerHostHooks g_RunnerHostHooks;

struct RunnerHookRow
{
    const char* name;
    void (*routine)();
};
// The initialisers run by Init and the finalisers run by Quit, in order. Writable so that tests
// can record the calls (restoring the rows afterwards).
extern RunnerHookRow g_InitHooks[];
extern const int g_InitHookCount;
extern RunnerHookRow g_QuitHooks[];
extern const int g_QuitHookCount;

// Joins arguments argv[first] .. argv[argc - 1] into `out`, each followed by one blank; an
// argument holding a byte below 33 (taken as a signed 8-bit number: blanks, control characters,
// UTF-8) or no byte at all is put between double quotes. False, with `out` undefined, when an
// argument holds a double quote (which no quoting can carry).
bool JoinArguments(int argc, char** argv, int first, std::string& out);

// The first start: the banner, the command line (argv[1..] joined, then "-game" with the chosen
// game and the known "-debugoutput" and "-output" files, unless a command line already exists),
// the engine heap, ProcessCommandLine, Init and the first pass of BeginToEnd. False when the start
// failed (command line refused, no data file, pre-scan fault); the reason has been shown.
bool Mac_Startup();
// One start-up pass. First pass: reads the data file ("options.ini", the debug side file),
// pre-scans it (registering the built-ins) and creates the window. Second pass: graphics, then
// loads, prepares and starts the game (DoTheWork). False when the pass failed.
bool BeginToEnd();
// One frame of the frame loop (MainLoop_Process); returns its speed for the next frame, which
// the shell does not use.
int Mac_Process();
// Shut-down: when Run_Running is false (the game stopped itself, or the shell cleared it to
// close the run) the last room end with the game-end events; then the game-end steps, Quit, the
// follow-on game (RunGame) and the run globals.
void Mac_End();

// The module initialisers in order (heap error handler first); true unless a script exception
// escaped (which ends the process through the uncaught-exception handler).
bool Init();
// The module finalisers in order, then the window, then the object and collector teardown.
void Quit();
// Makes the compiled-code record (g_pCompiledCodeRecord, filled by g_CompiledCodeHooks.initLLVM), then
// locates and reads the data file, "options.ini" and the debug side file. False when there is no name or the
// file cannot be read ("Unable to find game!!: <name>" shown).
bool RunnerLoadGame();
// Prints "LoadGameData()\n" and loads the data file read by RunnerLoadGame.
bool RunnerLoadWad();
// Loads, prepares and starts the game; false when loading or preparing failed.
bool DoTheWork();
// Graphics start on the host; false when it fails.
bool InitGraphics();
// The game-end steps of Mac_End (input, sound and profiler shut-down).
void EndOfGame();
// Prepares a follow-on game: with "-exit <file>" the command line becomes "-game \"<file>\"" and
// g_ReStart is set. A name holding a double quote starts no follow-on game.
void RunGame();
// Frees what RunnerLoadGame kept: the compiled-code record (unbound), the data file, the header's
// copies, the debug side file.
void FINALIZE_Runner_Form();

// The platform's message pump between start-up steps and from the input-clearing built-ins. The
// shell pumps host events itself each tick, so this does nothing here.
void ProcessMessages();

// The engine heap's failure handler: raises the text as a runtime error (the text is an argument
// of "%s", never the format).
void MMErrorHandler(const char* text, bool fatal);
// Reads section "Mac" of "options.ini": "DisplayName" and "Copyright" go to the host's window,
// "MajorVersion", "MinorVersion" and "BuildVersion" to the game's version, the four orientation
// keys (booleans, a missing key keeps its value) to g_OrientationAllowed, "Debug" (not 0) turns
// debug mode on and "Trace" sets the bytecode trace. Null does nothing.
void Platform_Setup(IniFile* ini);
// An "options.ini" boolean: "True" is true, "False" is false, any other text is true when its
// integer value is not 0 ("yes" is false, "2" is true); `fallback` when the key is missing.
bool Ini_ReadBool(IniFile* ini, const char* section, const char* key, bool fallback);
