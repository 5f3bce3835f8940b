// The runner's command line.
#include "Files/Run/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Support/Timing.h"

// Splits a command line into tokens, keeps copies of them and turns the options it knows into the
// global switches defined below. ProcessCommandLine goes over the line in three passes: it
// collects the tokens, checks that the options have their values, then runs the matching rows of
// the option table, so a refusal comes before an option has changed anything. GetNextCmd shares
// the tokenizer and appends to the same list, one token per call. Switches that ResetDefaults does
// not touch carry over from one run to the next.
DebugModeHooks DebugModeHooks::Default()
{
    // The values follow the member order of the struct: container hook, vertex-buffer hook,
    // physics hook.
    return {nullptr, nullptr, CPhysicsWorld::SetDebugMode};
}
DebugModeHooks g_DebugModeHooks = DebugModeHooks::Default();

bool g_fDebugMode = false;
int32_t g_PerfOverlayFlags = 0;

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
bool g_fSoftware = false;
bool g_fIntel = false;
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
// Engine-heap copies of the tokens of the last line, in order. The list owns them: the next line
// frees them, and so does the list's end with the process.
struct ParameterList
{
    std::vector<char*> tokens;

    // Pointers handed out by CommandLine_Parameter dangle after this, so callers may not keep them
    // across runs.
    void Clear()
    {
        for (char* token : tokens)
            QXStrFree(token);
        tokens.clear();
    }
    ~ParameterList() { Clear(); }
};
ParameterList g_parameters;
char g_error[128] = "";

void ClearParameters()
{
    g_parameters.Clear();
}

bool Refuse(const char* message)
{
    // The text is copied, so a caller may pass a buffer on its own stack, as
    // OptionsHaveTheirValues does.
    std::snprintf(g_error, sizeof g_error, "%s", message);
    dbg_csol->Output("%s\n", g_error);
    return false;
}

bool IsSeparator(char c)
{
    // The terminating NUL counts as a separator too, so loops must test for the end of the text
    // first. Byte 0xE9 becomes -23 and separates, which means a non-ASCII name stays whole only
    // inside quotes.
    return static_cast<signed char>(c) < 33;
}

// Switches missing from this list keep what an earlier run gave them: "-software" on the shell's
// line still holds after start-up's own run.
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
void ReplaceText(char*& target, const char* value)
{
    // The old text goes first, so `value` must not point into it.
    QXStrFree(target);
    target = QXStrDup(value);
}

// A decimal integer argument; the empty text and text without digits give 0, out-of-range
// values are clamped to 32 bits.
int32_t IntArgument(const char* text)
{
    errno = 0;
    // The number ends at the first character that is not a digit, so "12ms" gives 12. strtoll
    // itself saturates at the limits of long long, and the clamps below then bring "3000000000"
    // down to 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reads the token at or after `position` into `token` and moves `position` past it. False (and
// `position` at the end) when only separators remain. `start` is the offset of the token's
// first byte from `line`.
bool ReadToken(const char* line, const char*& position, std::string& token, size_t& start)
{
    token.clear();
    while (*position != '\0' && IsSeparator(*position))
        ++position;
    if (*position == '\0') return false;
    // Taken before quotes are dropped: in `-game "My Game"` the second token starts at 6, the
    // quote itself, while its text is `My Game`.
    start = size_t(position - line);
    bool quoted = false;
    for (; *position != '\0'; ++position)
    {
        const char c = *position;
        if (c == '"')
        {
            // A quote may open or close in the middle of a token, so `a"b c"d` reads as `ab cd`.
            // An unclosed quote carries the token to the end of the line.
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        token += c;
    }
    // True even when the text is empty, which is how "" becomes a token of its own.
    return true;
}

void ApplyPlayerLaunchArg(const char* token)
{
    char text[kCommandTokenCapacity];
    // Tokens that start-up adds are not held to the length limit, so a longer one is cut to 4095
    // bytes here.
    std::snprintf(text, sizeof text, "%s", token);
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '/') text[--length] = '\0';
    const size_t skip = std::strncmp(text, "vtplayer://", 11) == 0 ? 11 : 9;
    ReplaceText(g_pPlayerLaunchArg, text + skip);
}

// One option: its name (compared exactly), how many values follow it as the next tokens, and
// what it does with them (`values` holds that many texts).
struct OptionRow
{
    const char* name;
    int valueCount;
    void (*apply)(const char* const* values);
};

using Values = const char* const*;

// A row's valueCount must cover the highest index its function reads from `values`, because
// OptionsHaveTheirValues relies on that number alone to prove the texts exist. Rows run in the
// order of the line, so where two options set the same switch the later one wins.
const OptionRow kOptions[] = {
    // Ignored once a game name is known (from an earlier "-game" or from the shell).
    {"-debug", 0,
     [](Values)
     {
         // The order on the line matters: with no name known yet, "-debug -game a" turns debug
         // mode on, while "-game a -debug" does not.
         if (!g_pGameName || g_pGameName[0] == '\0') EnableDebugMode();
     }},
    {"-trace", 0, [](Values) { g_fVMTrace = true; }},
    {"-vmtrace", 0, [](Values) { g_fVMDebug = true; }},
    {"-ext", 0, [](Values) { ExtDisabled = true; }},
    {"-noerrors", 0, [](Values) { g_fNoErrors = true; }},
    {"-oldexec", 0, [](Values) { g_fNewExec = false; }},
    {"-noaudio", 0, [](Values) { g_fNoAudio = true; }},
    {"-inawindow", 0, [](Values) { g_fInAWindow = true; }},
    {"-minidump", 0,
     [](Values)
     {
         g_fMiniDump = true;
         g_fFullMiniDump = false;
     }},
    {"-fullminidump", 0,
     [](Values)
     {
         g_fMiniDump = true;
         g_fFullMiniDump = true;
     }},
    {"-outputdebugstring", 0, [](Values) { g_OutputDebugOutput = true; }},
    {"-minidumpdir", 1, [](Values v) { ReplaceText(g_pMiniDumpDir, v[0]); }},
    {"-game", 1,
     [](Values v)
     {
         ReplaceText(g_pGameName, v[0]);
         LoadSave::SetGameFile(g_pGameName);
     }},
    {"-exit", 1, [](Values v) { ReplaceText(g_pExitGame, v[0]); }},
    {"-dir", 1, [](Values v) { ReplaceText(g_pCommandLineDir, v[0]); }},
    {"-qxdebugpath", 1, [](Values v) { ReplaceText(g_pQXDebugPath, v[0]); }},
    {"-record", 1,
     [](Values v)
     {
         g_IO_Record = 1;
         ReplaceText(g_pIO_RecordFileName, v[0]);
     }},
    {"-playback", 1,
     [](Values v)
     {
         g_IO_Playback = 1;
         // The file name is shared with "-record", so the later of the two options decides it.
         ReplaceText(g_pIO_RecordFileName, v[0]);
     }},
    {"-steam", 0, [](Values) { g_SteamWorkshop = true; }},
    {"-software", 0, [](Values) { g_fSoftware = true; }},
    {"-intel", 0,
     [](Values)
     {
         g_bManualClear = true;
         g_fIntel = true;
     }},
    {"-audiodebug", 0, [](Values) { g_PerfOverlayFlags |= 0x10; }},
    {"-networkdebug", 0, [](Values) { g_DebugNetworkOutput = 1; }},
    {"-vanillaGFX", 0, [](Values) { g_fVanillaGFX = true; }},
    {"-output", 1,
     [](Values v)
     {
         ReplaceText(g_ConsoleOutputFileName, v[0]);
         g_ConsoleOutput = true;
     }},
    {"-debugoutput", 1,
     [](Values v)
     {
         ReplaceText(g_DebugConsoleOutputFileName, v[0]);
         g_DebugConsoleOutput = true;
         // Start-up messages printed through init_csol go to the debug console from here on.
         init_csol = dbg_csol;
     }},
    {"-headless", 0,
     [](Values)
     {
         g_fHeadless = true;
         g_fNoErrorWindow = true;
         g_fMiniDump = true;
         g_fFullMiniDump = false;
         g_fHeadlessNoWindow = true;
         g_fHeadlessExitAfterCreation = true;
     }},
    {"-profiledump", 2,
     [](Values v)
     {
         ReplaceText(g_pProfileDumpFile, v[0]);
         g_ProfileDumpInterval = IntArgument(v[1]);
     }},
    {"-sleepmargin", 1, [](Values v) { g_SleepMargin = IntArgument(v[0]); }},
    {"-multivb", 0, [](Values) { g_fMultiVB = true; }},
    {"-novb", 0, [](Values) { g_fNoVB = true; }},
    {"-compresstextures", 0, [](Values) { g_fCompressTextures = true; }},
    {"-manualvsync", 0, [](Values) { g_fManualVSync = true; }},
    {"-nodirectinput", 0, [](Values) { g_fNoDirectInput = true; }},
    {"-runTest", 0, [](Values) { g_RunTest = true; }},
};

const OptionRow* FindOption(const char* token)
{
    for (const OptionRow& row : kOptions)
        if (std::strcmp(token, row.name) == 0) return &row;
    return nullptr;
}

// Every option that takes values has them on the line; false (refused) otherwise.
bool OptionsHaveTheirValues()
{
    for (size_t i = 0; i < g_parameters.tokens.size(); ++i)
    {
        const OptionRow* row = FindOption(g_parameters.tokens[i]);
        if (!row) continue;
        // The left side is the number of tokens after this one. For "-profiledump out.txt" it is 2
        // - 1 - 0 = 1, less than the 2 values needed, so the line is refused. The subtraction
        // cannot wrap, as i is below the size.
        if (g_parameters.tokens.size() - 1 - i < size_t(row->valueCount))
        {
            char message[96];
            if (row->valueCount == 1)
                std::snprintf(message, sizeof message, "Command line refused: %s needs a value", row->name);
            else
                std::snprintf(message, sizeof message, "Command line refused: %s needs %d values", row->name,
                              row->valueCount);
            return Refuse(message);
        }
        // Values are stepped over and not looked up as options: in "-game -debug" the second token
        // is the game's name. ApplyOptions must step in the same way, or the check would not match
        // what is applied.
        i += size_t(row->valueCount);
    }
    return true;
}

void ApplyOptions()
{
    for (size_t i = 0; i < g_parameters.tokens.size(); ++i)
    {
        const char* token = g_parameters.tokens[i];
        // Tested by prefix because the rest of the token varies; the exact comparison in
        // FindOption would not match it.
        if (std::strncmp(token, "vtplayer:", 9) == 0)
        {
            ApplyPlayerLaunchArg(token);
            continue;
        }
        const OptionRow* row = FindOption(token);
        if (!row) continue;
        // For an option without values at the end of the line this points one past the last token,
        // which is allowed as long as the row reads nothing from it.
        row->apply(g_parameters.tokens.data() + i + 1);
        i += size_t(row->valueCount);
    }
}
} // namespace

const char* GetNextCmd(const char* position, char* token, bool* found)
{
    *found = false;
    token[0] = '\0';
    std::string text;
    size_t start = 0;
    if (!ReadToken(position, position, text, start)) return position;
    // A text of 4095 bytes still passes, since the copy below also writes its terminator and fills
    // the caller's 4096 bytes exactly.
    if (text.size() > size_t(kCommandTokenCapacity - 1))
    {
        Refuse("Command line refused: a token is longer than 4095 bytes");
        return nullptr;
    }
    if (g_parameters.tokens.size() == size_t(kMaxParameters))
    {
        Refuse("Command line refused: more than 100 tokens");
        return nullptr;
    }
    std::memcpy(token, text.c_str(), text.size() + 1);
    g_parameters.tokens.push_back(QXStrDup(token));
    *found = true;
    return position;
}

bool ProcessCommandLine(const char* commandLine, CommandLineUserPart user)
{
    g_error[0] = '\0';
    ResetDefaults();
    // A null line leaves the earlier parameter list in place; an empty one goes on to clear it.
    if (!commandLine) return true;
    ClearParameters();
    if (commandLine[0] == '\0') return true;
    const size_t length = std::strlen(commandLine);
    // Both ends are clamped so the length below cannot wrap. The default part covers the whole
    // line; a part from 10 to SIZE_MAX in a line of 50 becomes 10 to 50, which is 40 characters.
    const size_t userEnd = std::min(user.end, length);
    const size_t userBegin = std::min(user.begin, userEnd);
    if (userEnd - userBegin > size_t(kCommandLineCapacity - 1))
        return Refuse("Command line refused: it is longer than 8191 characters");

    // Every token first, so a refused line applies nothing. The limits count what the user gave;
    // start-up's own tokens around it are never refused.
    const char* position = commandLine;
    std::string token;
    size_t start = 0;
    int userTokens = 0;
    while (ReadToken(commandLine, position, token, start))
    {
        // A token belongs to the user if its first byte lies in the user's part, even when an open
        // quote carries it further.
        if (start >= userBegin && start < userEnd)
        {
            const char* refusal = nullptr;
            if (token.size() > size_t(kCommandTokenCapacity - 1))
                refusal = "Command line refused: a token is longer than 4095 bytes";
            else if (++userTokens > kMaxParameters)
                refusal = "Command line refused: more than 100 tokens";
            if (refusal)
            {
                // Tokens gathered before the refusal are dropped too, so the list never shows half
                // a line.
                ClearParameters();
                return Refuse(refusal);
            }
        }
        g_parameters.tokens.push_back(QXStrDup(token.c_str()));
    }
    if (!OptionsHaveTheirValues())
    {
        ClearParameters();
        return false;
    }
    ApplyOptions();
    return true;
}

const char* CommandLine_Error()
{
    // Points at a static buffer that the next run, or a refusal in GetNextCmd, overwrites.
    return g_error;
}

int CommandLine_ParameterCount()
{
    return int(g_parameters.tokens.size());
}

const char* CommandLine_Parameter(int index)
{
    if (index < 0 || size_t(index) >= g_parameters.tokens.size()) return nullptr;
    return g_parameters.tokens[size_t(index)];
}

void EnableDebugMode()
{
    g_fDebugMode = true;
    // Assigned and not OR-ed: "-debug -audiodebug" ends with 0x12, the reverse order with 2.
    g_PerfOverlayFlags = 2;
    if (g_DebugModeHooks.physicsDebugMode) g_DebugModeHooks.physicsDebugMode();
}

void SetDebugMode(bool debug)
{
    // Stored before the hooks run, so a hook that reads it sees the new value.
    g_DebugMode = debug ? 1 : 0;
    if (g_DebugModeHooks.setupDataStructures) g_DebugModeHooks.setupDataStructures(debug);
    if (g_DebugModeHooks.setupVertexBuffers) g_DebugModeHooks.setupVertexBuffers(debug);
}

void SetLaunchedFromPlayer(const char*, bool launched)
{
    g_bLaunchedFromPlayer = launched;
}
