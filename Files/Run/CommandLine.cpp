// The runner's command line.
#include "Files/Run/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Timing.h"

DebugModeHook g_pSetupDataStructureFunctions = nullptr;
DebugModeHook g_pSetupVertexBufferFunctions = nullptr;
PhysicsDebugHook g_pPhysicsSetDebugMode = nullptr;

bool g_fDebugMode = false;
int32_t g_PerfOverlayFlags = 0;
bool g_fVMTrace = false;
bool g_fVMDebug = false;
bool ExtDisabled = false;
bool g_fNewExec = true;
bool g_fMiniDump = false;
bool g_fFullMiniDump = false;
char* g_pMiniDumpDir = nullptr;
char* g_pGameName = nullptr;
char* g_pExitGame = nullptr;
char* g_pCommandLineDir = nullptr;
char* g_pQXDebugPath = nullptr;
uint8_t g_IO_Record = 0;
uint8_t g_IO_Playback = 0;
char* g_pIO_RecordFileName = nullptr;
bool g_fSoftware = false;
bool g_fIntel = false;
uint8_t g_DebugNetworkOutput = 0;
bool g_fVanillaGFX = false;
bool g_fHeadless = false;
bool g_fHeadlessNoWindow = false;
bool g_fHeadlessExitAfterCreation = false;
char* g_pProfileDumpFile = nullptr;
int32_t g_ProfileDumpInterval = 0;
char* g_pPlayerLaunchArg = nullptr;
bool g_fMultiVB = false, g_fNoVB = false, g_fCompressTextures = false, g_fManualVSync = false,
     g_fNoDirectInput = false;
bool g_RunTest = false;
bool g_bLaunchedFromPlayer = false;

namespace
{
char* g_parameters[kMaxParameters];
int g_parameterCount = 0;
char g_error[128] = "";

void ClearParameters()
{
    for (int i = 0; i < g_parameterCount; ++i)
    {
        QXStrFree(g_parameters[i]);
        g_parameters[i] = nullptr;
    }
    g_parameterCount = 0;
}

bool Refuse(const char* message)
{
    std::snprintf(g_error, sizeof g_error, "%s", message);
    dbg_csol->Output("%s\n", g_error);
    return false;
}

bool IsSeparator(char c)
{
    return static_cast<signed char>(c) < 33;
}

void ResetDefaults()
{
    g_fDebugMode = false;
    ExtDisabled = false;
    g_IO_Record = 0;
    g_IO_Playback = 0;
    g_fNewExec = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    g_PerfOverlayFlags = 0;
}

// Replaces an option's text with a copy of `value`.
void SetText(char*& target, const char* value)
{
    QXStrFree(target);
    target = QXStrDup(value);
}

// A decimal integer argument; the empty text and text without digits give 0, out-of-range
// values are clamped to 32 bits.
int32_t IntArgument(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Walks the parameter list once, applying the options.
struct OptionCursor
{
    int next = 0;
    // The next token as an argument; "" when the line has ended.
    const char* Argument() { return next < g_parameterCount ? g_parameters[next++] : ""; }
};

void ApplyPlayerLaunchArg(const char* token)
{
    char text[kCommandTokenCapacity];
    std::snprintf(text, sizeof text, "%s", token);
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '/') text[--length] = '\0';
    const size_t skip = std::strncmp(text, "vtplayer://", 11) == 0 ? 11 : 9;
    SetText(g_pPlayerLaunchArg, text + skip);
}

void ApplyOption(const char* token, OptionCursor& cursor)
{
    auto is = [token](const char* name) { return std::strcmp(token, name) == 0; };

    if (is("-debug"))
    {
        const bool gameKnown = g_pGameName && g_pGameName[0] != '\0';
        if (!gameKnown) EnableDebugMode();
    }
    else if (is("-trace"))
        g_fVMTrace = true;
    else if (is("-vmtrace"))
        g_fVMDebug = true;
    else if (is("-ext"))
        ExtDisabled = true;
    else if (is("-noerrors"))
        g_fNoErrors = true;
    else if (is("-oldexec"))
        g_fNewExec = false;
    else if (is("-noaudio"))
        g_fNoAudio = true;
    else if (is("-inawindow"))
        g_fInAWindow = true;
    else if (is("-minidump"))
    {
        g_fMiniDump = true;
        g_fFullMiniDump = false;
    }
    else if (is("-fullminidump"))
    {
        g_fMiniDump = true;
        g_fFullMiniDump = true;
    }
    else if (is("-outputdebugstring"))
        g_OutputDebugOutput = true;
    else if (is("-minidumpdir"))
        SetText(g_pMiniDumpDir, cursor.Argument());
    else if (is("-game"))
    {
        SetText(g_pGameName, cursor.Argument());
        LoadSave::SetGameFile(g_pGameName);
    }
    else if (is("-exit"))
        SetText(g_pExitGame, cursor.Argument());
    else if (is("-dir"))
        SetText(g_pCommandLineDir, cursor.Argument());
    else if (is("-qxdebugpath"))
        SetText(g_pQXDebugPath, cursor.Argument());
    else if (is("-record"))
    {
        g_IO_Record = 1;
        SetText(g_pIO_RecordFileName, cursor.Argument());
    }
    else if (is("-playback"))
    {
        g_IO_Playback = 1;
        SetText(g_pIO_RecordFileName, cursor.Argument());
    }
    else if (is("-steam"))
        g_SteamWorkshop = true;
    else if (is("-software"))
        g_fSoftware = true;
    else if (is("-intel"))
    {
        g_bManualClear = true;
        g_fIntel = true;
    }
    else if (is("-audiodebug"))
        g_PerfOverlayFlags |= 0x10;
    else if (is("-networkdebug"))
        g_DebugNetworkOutput = 1;
    else if (is("-vanillaGFX"))
        g_fVanillaGFX = true;
    else if (is("-output"))
    {
        SetText(g_ConsoleOutputFileName, cursor.Argument());
        g_ConsoleOutput = true;
    }
    else if (is("-debugoutput"))
    {
        SetText(g_DebugConsoleOutputFileName, cursor.Argument());
        g_DebugConsoleOutput = true;
        init_csol = dbg_csol;
    }
    else if (is("-headless"))
    {
        g_fHeadless = true;
        g_fNoErrorWindow = true;
        g_fMiniDump = true;
        g_fFullMiniDump = false;
        g_fHeadlessNoWindow = true;
        g_fHeadlessExitAfterCreation = true;
    }
    else if (is("-profiledump"))
    {
        SetText(g_pProfileDumpFile, cursor.Argument());
        g_ProfileDumpInterval = IntArgument(cursor.Argument());
    }
    else if (std::strncmp(token, "vtplayer:", 9) == 0)
        ApplyPlayerLaunchArg(token);
    else if (is("-sleepmargin"))
        g_SleepMargin = IntArgument(cursor.Argument());
    else if (is("-multivb"))
        g_fMultiVB = true;
    else if (is("-novb"))
        g_fNoVB = true;
    else if (is("-compresstextures"))
        g_fCompressTextures = true;
    else if (is("-manualvsync"))
        g_fManualVSync = true;
    else if (is("-nodirectinput"))
        g_fNoDirectInput = true;
    else if (is("-runTest"))
        g_RunTest = true;
}
} // namespace

const char* GetNextCmd(const char* position, char* token, bool* found)
{
    *found = false;
    token[0] = '\0';
    while (*position != '\0' && IsSeparator(*position))
        ++position;
    if (*position == '\0') return position;

    int length = 0;
    bool quoted = false;
    for (; *position != '\0'; ++position)
    {
        const char c = *position;
        if (c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        if (length == kCommandTokenCapacity - 1)
        {
            Refuse("Command line refused: a token is longer than 4095 bytes");
            return nullptr;
        }
        token[length++] = c;
    }
    token[length] = '\0';

    if (g_parameterCount == kMaxParameters)
    {
        Refuse("Command line refused: more than 100 tokens");
        return nullptr;
    }
    g_parameters[g_parameterCount++] = QXStrDup(token);
    *found = true;
    return position;
}

bool ProcessCommandLine(const char* commandLine)
{
    g_error[0] = '\0';
    ResetDefaults();
    if (!commandLine) return true;
    ClearParameters();
    if (commandLine[0] == '\0') return true;
    if (std::strlen(commandLine) > kCommandLineCapacity - 1)
        return Refuse("Command line refused: it is longer than 8191 characters");

    // Every token first, so a refused line applies nothing.
    char token[kCommandTokenCapacity];
    const char* position = commandLine;
    bool found = true;
    while (found && *position != '\0')
    {
        position = GetNextCmd(position, token, &found);
        if (!position)
        {
            ClearParameters();
            return false;
        }
    }

    OptionCursor cursor;
    while (cursor.next < g_parameterCount)
    {
        const char* option = g_parameters[cursor.next++];
        ApplyOption(option, cursor);
    }
    return true;
}

const char* CommandLine_Error()
{
    return g_error;
}

int CommandLine_ParameterCount()
{
    return g_parameterCount;
}

const char* CommandLine_Parameter(int index)
{
    if (index < 0 || index >= g_parameterCount) return nullptr;
    return g_parameters[index];
}

void EnableDebugMode()
{
    g_fDebugMode = true;
    g_PerfOverlayFlags = 2;
    if (g_pPhysicsSetDebugMode) g_pPhysicsSetDebugMode();
}

void SetDebugMode(bool debug)
{
    g_DebugMode = debug ? 1 : 0;
    if (g_pSetupDataStructureFunctions) g_pSetupDataStructureFunctions(debug);
    if (g_pSetupVertexBufferFunctions) g_pSetupVertexBufferFunctions(debug);
}

void SetLaunchedFromPlayer(const char*, bool launched)
{
    g_bLaunchedFromPlayer = launched;
}
