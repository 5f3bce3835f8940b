#pragma once
// The runner's command line: the tokenizer, the parameter list the script built-ins read, and
// the state every option sets. The shell runs ProcessCommandLine on the joined process
// arguments, and start-up runs it again on the line it builds; each run first resets the
// defaults. Main thread, during start-up.
//
// Tokens: a separator is any byte below 33 taken as a signed 8-bit number (blanks, control
// characters and every byte 0x80-0xFF); a double quote toggles quoting and is not copied;
// inside quotes separators are copied; "" is an empty token. Options compare exactly, case
// included; an option that takes values reads them from the next tokens. Refused with a message,
// applying nothing: what the user gave over 8191 characters, a token of it over 4095 bytes, more
// than 100 of its tokens, or an option whose values are missing at the end of the line.
#include <cstddef>
#include <cstdint>

#include "Files/Base/RunFlags.h"
#include "Files/IO/IO_Record.h"

constexpr int kCommandLineCapacity = 8192;  // bytes of a command line with its terminator
constexpr int kCommandTokenCapacity = 4096; // bytes of one token with its terminator
constexpr int kMaxParameters = 100;         // tokens a command line may hold

// The bytes [begin, end) of a command line that the user gave. The limits count them alone:
// what start-up adds around them (the program's name before, the "-game" pair and the output
// options after) is never refused.
struct CommandLineUserPart
{
    size_t begin = 0;
    size_t end = SIZE_MAX;
};

// Applies the command line (null and empty reset the defaults only). True when applied; false
// when refused (over a limit, or an option missing its values): the message is printed on the
// debug console and kept in CommandLine_Error, the parameter list is left empty and no option
// is applied.
bool ProcessCommandLine(const char* commandLine, CommandLineUserPart user = {});
// Reads one token from `position` into `token` (kCommandTokenCapacity bytes) and appends a copy
// to the parameter list. Returns the position after the token. When only separators remain,
// `*found` is false, nothing is recorded and the end of the text is returned. A token over 4095
// bytes or a 101st token gives null (message as for ProcessCommandLine).
const char* GetNextCmd(const char* position, char* token, bool* found);
// The refusal message of the last refused line, "" otherwise.
const char* CommandLine_Error();

// The parameter list: every token of the last line, options and arguments included, in order
// (start-up's own tokens too, so it may hold more than 100).
// Entries are engine-heap copies owned by the list; they live until the next non-null line.
int CommandLine_ParameterCount();
// Token `index`, or null outside 0 to count - 1.
const char* CommandLine_Parameter(int index);

// The runner's debug mode of "-debug" and of "options.ini" ("Debug"): debug mode on, the
// performance-overlay flags set to 2, physics debug drawing on.
void EnableDebugMode();
// The release-mode switch of the container and vertex-buffer built-ins: stores g_DebugMode and
// hands the flag to both families (their checking routines when true, the fast ones when false).
void SetDebugMode(bool debug);
// Sets the launched-from-player flag; the name is ignored.
void SetLaunchedFromPlayer(const char* name, bool launched);

// What the debug switches reach in other modules: the checking or fast routines of the container
// and vertex-buffer built-ins (SetDebugMode), which those families install when they register,
// and the physics world's debug mode ("-debug"). A null member does nothing; Default(): the
// physics world's own, no family.
struct DebugModeHooks
{
    void (*setupDataStructures)(bool debug);
    void (*setupVertexBuffers)(bool debug);
    void (*physicsDebugMode)();

    static DebugModeHooks Default();
};
extern DebugModeHooks g_DebugModeHooks;

// Option state. Texts are engine-heap copies owned here; a later occurrence frees the earlier
// text. Reset on every run: g_fDebugMode, ExtDisabled, g_IO_Record, g_IO_Playback, g_fNewExec,
// g_fNoAudio, g_fInAWindow, g_PerfOverlayFlags.
extern bool g_fDebugMode;          // "-debug": the runner's debug mode
extern int32_t g_PerfOverlayFlags; // performance-overlay flags the overlay starts with (2 debug, +0x10 audio)
extern bool g_fVMTrace;            // "-trace": bytecode trace (the interpreter's, Files/Code/VM.h)
extern bool g_fVMDebug;            // "-vmtrace": bytecode debug flag
extern bool ExtDisabled;           // "-ext": native extension calls do nothing
extern bool g_fNewExec;            // cleared by "-oldexec"
extern bool g_fMiniDump;           // "-minidump", "-fullminidump", "-headless" (recorded only)
extern bool g_fFullMiniDump;       // "-fullminidump" (recorded only)
extern char* g_pMiniDumpDir;       // "-minidumpdir" (recorded only)
extern char* g_pGameName;          // "-game": the data file's name or path; also set by the shell
extern char* g_pExitGame;          // "-exit": the game to run when this one ends
extern char* g_pCommandLineDir;    // "-dir" (recorded only)
extern char* g_pQXDebugPath;       // "-qxdebugpath" (recorded only)
// "-record" and "-playback" set g_IO_Record, g_IO_Playback and g_pIO_RecordFileName (IO_Record.h).
extern bool g_fSoftware;                  // "-software" (recorded only)
extern bool g_fIntel;                     // "-intel" (recorded only)
extern bool g_bManualClear;               // "-intel": the renderer clears by drawing (its own flag)
extern bool g_fVanillaGFX;                // "-vanillaGFX" (recorded only)
extern bool g_fHeadless;                  // "-headless"
extern bool g_fHeadlessNoWindow;          // "-headless" (recorded only)
extern bool g_fHeadlessExitAfterCreation; // "-headless" (recorded only)
extern char* g_pProfileDumpFile;          // "-profiledump" file ("" when missing)
extern int32_t g_ProfileDumpInterval;     // "-profiledump" interval (0 when missing)
extern char* g_pPlayerLaunchArg;          // a "vtplayer:" token without its prefix and trailing '/'
extern bool g_fMultiVB, g_fNoVB, g_fCompressTextures, g_fManualVSync, g_fNoDirectInput; // recorded only
extern bool g_RunTest;             // "-runTest": the shell's timed start-up states pass at once
extern bool g_bLaunchedFromPlayer; // started by another game (SetLaunchedFromPlayer)
