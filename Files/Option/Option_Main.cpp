// The game options chunk.
#include "Files/Option/Option_Main.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Files/Variable/Variable_Class.h"
#include "Platform/MemoryManager.h"

bool option_fullscreen = false;
bool option_interpolate = false;
bool g_UseNewAudio = false;
// Option_Load can set this from either layout, and Option_Init puts it back to false.
bool option_noborder = false;
bool option_showcursor = true;
int32_t option_scale = 100;
bool option_sizeable = false;
bool option_stayontop = false;
int32_t option_windowcolor = 0xFFFFFF;
bool option_changeresolution = false;
int32_t option_colordepth = 0;
int32_t option_resolution = 0;
int32_t option_frequency = 0;
bool option_nobuttons = false;
int32_t option_sync_vertex = 0;
bool option_screenkey = true;
bool option_helpkey = true;
bool option_quitkey = true;
bool option_savekey = true;
bool option_screenshotkey = true;
bool option_closeesc = true;
int32_t option_priority = 0;
bool option_freeze = false;
bool option_use_front_touch = false;
bool option_use_rear_touch = false;
bool option_showprogress = true;
// Taken from wad.At when the chunk gives a nonzero offset, else null. Nothing here frees it.
const uint8_t* option_WADloadimage = nullptr;
bool option_loadtransparent = false;
int32_t option_loadalpha = 255;
bool option_scaleprogress = true;
bool option_writeerrors = false;
bool option_CreationEventOrder = false;
bool option_disablesandbox = false;
// Entries used in both arrays below: the name and value of a constant share one index, and both
// texts are QXStrDup copies released by FreeConstants.
int32_t option_const_numb = 0;
char** option_const_name = nullptr;
char** option_const_val = nullptr;
int32_t Draw_Color = int32_t(0xFF000000u); // opaque black
int32_t g_InitialDrawColor = 0xFFFFFF;
int32_t g_GameVersionMajor = 0;
int32_t g_GameVersionMinor = 0;

namespace
{
// A newer-layout chunk with another version number is skipped without failing the load.
constexpr int32_t kAcceptedLayoutVersion = 2;

// A switch: its field (legacy layout) and its bit (newer layout); -1 where a layout has none.
struct SwitchRow
{
    // Byte offset in the payload of a 32-bit word; any nonzero word means on.
    int field;
    // Position in the 64-bit word at offset 8. Every row needs one from 0 to 63, because ReadNewer
    // shifts by it without a test. Bits 0 and 23 are taken by full screen and creation order.
    int bit;
    bool* option;
};

// Numbers: legacy field, newer field.
struct NumberRow
{
    // Both positions are byte offsets of signed 32-bit words, and every row needs both, since
    // neither reader skips a number.
    int field;
    int newerField;
    int32_t* option;
};

// Both layouts in one table. Creation order and full screen have rules of their own.
const SwitchRow kSwitches[] = {
    {4, 1, &option_interpolate},        {8, 2, &g_UseNewAudio},
    {12, 3, &option_noborder},          {16, 4, &option_showcursor},
    {24, 5, &option_sizeable},          {28, 6, &option_stayontop},
    {36, 7, &option_changeresolution},  {52, 8, &option_nobuttons},
    {60, 9, &option_screenkey},         {64, 10, &option_helpkey},
    {68, 11, &option_quitkey},          {72, 12, &option_savekey},
    {76, 13, &option_screenshotkey},    {80, 14, &option_closeesc},
    {88, 15, &option_freeze},           {92, 16, &option_showprogress},
    {108, 17, &option_loadtransparent}, {116, 18, &option_scaleprogress},
    {124, 20, &option_writeerrors},     {128, 21, &option_aborterrors},
    {132, 22, &option_variableerrors},  {-1, 24, &option_use_front_touch},
    {-1, 25, &option_use_rear_touch},   {-1, 28, &option_disablesandbox},
};

const NumberRow kNumbers[] = {
    {20, 16, &option_scale},      {32, 20, &option_windowcolor}, {40, 24, &option_colordepth},
    {44, 28, &option_resolution}, {48, 32, &option_frequency},   {56, 36, &option_sync_vertex},
    {84, 40, &option_priority},
};

// The counts size the arrays in ReadOptions, so a new table row gets its slot there without
// further change.
constexpr int kSwitchCount = sizeof kSwitches / sizeof kSwitches[0];
constexpr int kNumberCount = sizeof kNumbers / sizeof kNumbers[0];

// Everything the chunk sets, read before anything is applied.
struct ReadOptions
{
    // Entry i belongs to row i of kSwitches, as entry i of `numbers` belongs to row i of kNumbers.
    bool switches[kSwitchCount] = {};
    int32_t numbers[kNumberCount] = {};
    bool fullscreen = false;
    bool creationEventOrder = false;
    uint32_t loadImage = 0;
    int32_t loadAlpha = 0;
    uint32_t constantCount = 0;
    uint64_t constantsAt = 0; // payload position of the pairs
};

void FreeConstants()
{
    // The texts must go before the arrays that hold their pointers. Resetting the count to 0
    // afterwards lets Option_Load fill from the first slot again.
    for (int32_t i = 0; i < option_const_numb; ++i)
    {
        if (option_const_name) QXStrFree(option_const_name[i]);
        if (option_const_val) QXStrFree(option_const_val[i]);
    }
    MemoryManager::Free(option_const_name);
    MemoryManager::Free(option_const_val);
    option_const_name = option_const_val = nullptr;
    option_const_numb = 0;
}

bool ReadLegacy(WadReader& wad, const WadChunk& c, ReadOptions& r)
{
    uint32_t value = 0;
    for (int i = 0; i < kSwitchCount; ++i)
    {
        // A row without a legacy field stays false in `r`; Apply must skip it, or that false would
        // overwrite the option.
        if (kSwitches[i].field < 0) continue;
        if (!wad.U32(c, kSwitches[i].field, value)) return false;
        r.switches[i] = value != 0;
    }
    for (int i = 0; i < kNumberCount; ++i)
        if (!wad.I32(c, kNumbers[i].field, r.numbers[i])) return false;
    uint32_t fullscreen = 0, creation = 0;
    if (!wad.U32(c, 0, fullscreen) || !wad.U32(c, 104, r.loadImage) || !wad.I32(c, 112, r.loadAlpha) ||
        !wad.U32(c, 136, creation) || !wad.U32(c, 140, r.constantCount))
        return false;
    r.fullscreen = fullscreen != 0;
    r.creationEventOrder = creation != 0;
    // The pairs start right after the count word at 140.
    r.constantsAt = 144;
    return true;
}

bool ReadNewer(WadReader& wad, const WadChunk& c, ReadOptions& r)
{
    // The switches follow the two leading words, the negative marker and the layout version. A
    // value of 0x12 has bits 1 and 4 set, which turns on option_interpolate and option_showcursor
    // and leaves the other switches off.
    uint64_t bits = 0;
    if (!wad.U64(c, 8, bits)) return false;
    for (int i = 0; i < kSwitchCount; ++i)
        r.switches[i] = (bits >> kSwitches[i].bit) & 1;
    for (int i = 0; i < kNumberCount; ++i)
        if (!wad.I32(c, kNumbers[i].newerField, r.numbers[i])) return false;
    if (!wad.U32(c, 52, r.loadImage) || !wad.I32(c, 56, r.loadAlpha) || !wad.U32(c, 60, r.constantCount))
        return false;
    r.fullscreen = bits & 1;
    r.creationEventOrder = (bits >> 23) & 1;
    r.constantsAt = 64;
    return true;
}

// Pair `i` of the constants: both texts, checked.
bool ReadConstant(WadReader& wad, const WadChunk& c, const ReadOptions& r, uint32_t i, const char*& name,
                  const char*& value)
{
    // Each pair is two 32-bit text offsets, 8 bytes in all: in the legacy layout pair 2 has its
    // name offset at 144 + 16 = 160 and its value offset at 164. The 8ull keeps the sum in 64 bits
    // for a large `i`.
    uint32_t nameAt = 0, valueAt = 0;
    return wad.U32(c, r.constantsAt + 8ull * i, nameAt) &&
           wad.U32(c, r.constantsAt + 8ull * i + 4, valueAt) && wad.Text(nameAt, name) &&
           wad.Text(valueAt, value);
}

// A decimal text as atoi reads it, clamped to 32 bits instead of overflowing.
int32_t DecimalInt(const char* text)
{
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and a text
    // without digits gives 0. "3000000000" fits in 64 bits and is then clamped to 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool IsSpecial(const char* name)
{
    // Option_Load uses this test both to count the pairs it keeps and to copy them. The two uses
    // must agree, or the copies would run past the arrays. The match is exact and case-sensitive.
    return std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0;
}

// Applies the switches and numbers of the layout (the constants are checked already).
void Apply(const ReadOptions& r, bool legacy)
{
    // In the legacy layout option_disablesandbox keeps its earlier value, while the two touch
    // switches are turned off below.
    for (int i = 0; i < kSwitchCount; ++i)
        if (!legacy || kSwitches[i].field >= 0) *kSwitches[i].option = r.switches[i];
    for (int i = 0; i < kNumberCount; ++i)
        *kNumbers[i].option = r.numbers[i];
    if (legacy) option_use_front_touch = option_use_rear_touch = false;
    // Running in a window overrides the chunk's full-screen switch.
    option_fullscreen = r.fullscreen && !g_fInAWindow;
    // For files below version 5 the word read for creation order is ignored and the option keeps
    // its value.
    if (g_wadVersion >= 5) option_CreationEventOrder = r.creationEventOrder;
    option_loadalpha = r.loadAlpha != 0 ? 1 : 0;
}
} // namespace

// Restores the defaults and drops the constants. The audio, touch, sandbox and creation-order
// switches, the load image, the draw colours and the game version are left as they are.
void Option_Init()
{
    option_fullscreen = false;
    option_interpolate = false;
    option_noborder = false;
    option_showcursor = true;
    option_scale = 100;
    option_sizeable = false;
    option_stayontop = false;
    option_windowcolor = 0xFFFFFF;
    option_changeresolution = false;
    option_colordepth = 0;
    option_resolution = 0;
    option_frequency = 0;
    option_nobuttons = false;
    option_sync_vertex = 0;
    option_screenkey = option_helpkey = option_quitkey = option_savekey = option_screenshotkey = true;
    option_closeesc = true;
    option_priority = 0;
    option_freeze = false;
    option_showprogress = true;
    option_loadtransparent = false;
    option_loadalpha = 255;
    option_scaleprogress = true;
    // Follows the run flag, and has no row in kSwitches, so loading the chunk does not change it.
    option_displayerrors = !g_fNoErrors;
    option_writeerrors = false;
    option_aborterrors = false;
    option_variableerrors = false;
    FreeConstants();
}

// Works in two stages: everything is read into `r` and checked, then applied. Each return of false
// comes before Apply, so a failed load leaves the options and the old constants as they were.
bool Option_Load(WadReader& wad, const WadChunk& c)
{
    int32_t first = 0;
    if (!wad.I32(c, 0, first)) return false;
    // The first word tells the layouts apart. The legacy one starts with the full-screen switch,
    // where 0 or 1 is read as legacy; a word of 0xFFFFFFFF reads as -1 and selects the newer
    // layout.
    const bool legacy = first >= 0;
    ReadOptions r;
    if (!legacy)
    {
        int32_t layoutVersion = 0;
        if (!wad.I32(c, 4, layoutVersion)) return false;
        if (layoutVersion != kAcceptedLayoutVersion)
        {
            dbg_csol->Output("chunk OPTN: layout version %d is not read; the options keep their values\n",
                             layoutVersion);
            return true;
        }
    }
    if (!(legacy ? ReadLegacy(wad, c, r) : ReadNewer(wad, c, r))) return false;
    if (r.loadImage != 0 && !wad.Range(r.loadImage, 1)) return false;

    // Every constant is checked before anything changes.
    if (!wad.CountFits(c, r.constantCount, 8, r.constantsAt)) return false;
    // Number of pairs that are not special, which is the exact size of both constant arrays.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < r.constantCount; ++i)
    {
        const char* name = nullptr;
        const char* value = nullptr;
        if (!ReadConstant(wad, c, r, i, name, value)) return false;
        if (!IsSpecial(name)) ++kept;
    }

    // Nothing from here on returns false.
    Apply(r, legacy);
    option_WADloadimage = r.loadImage != 0 ? wad.At(r.loadImage) : nullptr;

    // Pass one: the special pairs.
    for (uint32_t i = 0; i < r.constantCount; ++i)
    {
        const char* name = nullptr;
        const char* value = nullptr;
        // The result is not tested because the checking loop has already read this same pair with
        // success.
        ReadConstant(wad, c, r, i, name, value);
        if (std::strcmp(name, "@@SleepMargin") == 0)
        {
            // If a special name occurs twice, the later pair wins.
            g_SleepMargin = DecimalInt(value);
        }
        else if (std::strcmp(name, "@@DrawColour") == 0)
        {
            // Base 0 lets the text choose its notation: "0xFF" gives 255, "255" the same, and
            // "010" is octal and gives 8.
            Draw_Color = g_InitialDrawColor = static_cast<int32_t>(std::strtoul(value, nullptr, 0));
        }
    }

    // Pass two: every other pair, copied in order.
    FreeConstants();
    // With no pair to keep, both arrays stay null and the count 0, as FreeConstants left them.
    if (kept > 0)
    {
        option_const_name =
            static_cast<char**>(MemoryManager::Alloc(kept * sizeof(char*), __FILE__, __LINE__, true));
        option_const_val =
            static_cast<char**>(MemoryManager::Alloc(kept * sizeof(char*), __FILE__, __LINE__, true));
    }
    for (uint32_t i = 0; i < r.constantCount; ++i)
    {
        const char* name = nullptr;
        const char* value = nullptr;
        ReadConstant(wad, c, r, i, name, value);
        if (IsSpecial(name)) continue;
        // The count serves as the write position, so it is raised only after both copies are
        // stored. Repeated names are not merged: each pair gets its own entry.
        option_const_name[option_const_numb] = QXStrDup(name);
        option_const_val[option_const_numb] = QXStrDup(value);
        ++option_const_numb;
        // The version pairs are stored as constants too. Without them in the chunk, the version
        // numbers keep their earlier values.
        if (std::strcmp(name, "VersionMajor") == 0) g_GameVersionMajor = DecimalInt(value);
        if (std::strcmp(name, "VersionMinor") == 0) g_GameVersionMinor = DecimalInt(value);
    }
    return true;
}

// Releases the constants alone; the plain options own no memory and keep their values.
void Option_Quit()
{
    FreeConstants();
}
