// Device and operating-system facts and the built-ins that report them. A desktop has one
// orientation, no tilt sensor, no on-screen keypad and no analytics service, so those answers
// are fixed and the switches do nothing.
#include "Files/Function/Function_Device.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Quixal_Rows.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/IO/Device.h"
#include "Files/Run/Header.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/Timing.h"

namespace
{
// Texts put in the information map are cut to this many bytes.
constexpr int kInfoText = 2047;
// F_Quixal_OsGetInfo compares the device identifier with this text and leaves out the "udid" key
// when they match.
const char kNoIdentifier[] = "NOT YET SUPPORTED";

// Accelerometer and keypad: nothing on this platform sets them.
float g_AccelX = 0, g_AccelY = 0, g_AccelZ = 0;
bool g_fKeypadOpen = false;

// Read once per process: a later change of the user's settings is not seen.
std::optional<std::string> g_CurrentLanguage, g_CurrentRegion;

// Fills both texts in one go from the locale hook. Callers run it before dereferencing either
// optional, which is undefined while it holds nothing.
void ReadLocale()
{
    // The language alone tells whether both were read, since they are set together below. A
    // rejected language is stored as "", which still counts as read, so the hook is not asked
    // again.
    if (g_CurrentLanguage) return;
    const DeviceLocale locale = g_DeviceHooks.locale ? g_DeviceHooks.locale() : DeviceLocale{};
    const std::string& tag = locale.language;
    // The casts matter because isalpha is undefined for negative char values, and the tests below
    // 0x80 keep out letters that only the current C locale accepts. "fr-CA" gives "fr", while "f"
    // or an empty tag gives "".
    const bool twoLetters = tag.size() >= 2 && std::isalpha(static_cast<unsigned char>(tag[0])) &&
                            std::isalpha(static_cast<unsigned char>(tag[1])) &&
                            static_cast<unsigned char>(tag[0]) < 0x80 &&
                            static_cast<unsigned char>(tag[1]) < 0x80;
    g_CurrentLanguage = twoLetters ? tag.substr(0, 2) : std::string();
    // The country is kept as the hook gave it, even when the language was rejected.
    g_CurrentRegion = locale.country;
}

// A number of at most `limit`, read from `*text` (digits only); the cursor moves past them.
uint32_t SaturatingNumber(const char** text, uint32_t limit)
{
    uint32_t value = 0;
    for (; **text >= '0' && **text <= '9'; ++*text)
    {
        value = value * 10 + uint32_t(**text - '0');
        // Clamping after each digit keeps the next multiplication from overflowing: with a limit
        // of 0xFFF the largest intermediate is 4095 * 10 + 9. Further digits are still consumed,
        // so the cursor stops at the dot. With a limit of 255, "300" goes 3, 30, 255.
        if (value > limit) value = limit;
    }
    return value;
}

// Both callers hold the container lock around this. A null text is stored as "".
void AddText(int32_t map, const char* key, const char* text)
{
    char cut[kInfoText + 1];
    std::snprintf(cut, sizeof cut, "%.*s", kInfoText, text ? text : "");
    AddToDsMap(map, key, cut);
}

void ReplaceText(RValue& result, const char* text)
{
    QXCreateString(&result, text ? text : "");
}
} // namespace

double Quixal_GetPlatform_DoWork()
{
    return 1.0;
}

int32_t GetDeviceM()
{
    return -1;
}

int32_t GetCPUDetailsM()
{
    return 0;
}

// "6.1.0-18-amd64" yields 6, 1 and 0, so the word is 6 * 16777216 + 4096 = 100667392.
double VersionWordFromRelease(const char* release)
{
    if (!release) return 0;
    const uint32_t limits[3] = {0xFF, 0xFFF, 0xFFF};
    uint32_t numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        numbers[i] = SaturatingNumber(&release, limits[i]);
        // Anything but a dot ends the scan and leaves the later numbers 0, so "6.1-rc" reads as 6,
        // 1, 0.
        if (*release != '.') break;
        ++release;
    }
    // The fields take 8, 12 and 12 bits, and the limits above keep each from spilling into its
    // neighbour. The shift is unsigned, so a major number above 127 stays positive, and a double
    // holds all 32 bits exactly.
    return double((numbers[0] << 24) | (numbers[1] << 12) | numbers[2]);
}

double GetVersionM()
{
    struct utsname names;
    if (uname(&names) != 0) return 0;
    return VersionWordFromRelease(names.release);
}

double GetBrowserWidthM()
{
    return g_DeviceWidth;
}

double GetBrowserHeightM()
{
    return g_DeviceHeight;
}

int32_t GetOrientation()
{
    return 0;
}

void RestrictOrientation(bool, bool, bool, bool) {}

void QXUDID(char** out)
{
    // Two allocators meet here: GetUDID's block goes back through std::free, while the caller's
    // copy comes from the engine heap. Swapping the two releases would corrupt a heap.
    char* identifier = GetUDID();
    *out = QXStrDup(identifier ? identifier : "");
    std::free(identifier);
}

const char* GetLanguageString()
{
    ReadLocale();
    return g_CurrentLanguage->c_str();
}

const char* GetRegionString()
{
    ReadLocale();
    return g_CurrentRegion->c_str();
}

// Texts handed out earlier by GetLanguageString and GetRegionString dangle after this, and the
// next call to either asks the hook again.
void Device_ForgetLocale()
{
    g_CurrentLanguage.reset();
    g_CurrentRegion.reset();
}

bool GetIsNetworkConnected(bool)
{
    // With no hook installed the answer is false.
    return g_DeviceHooks.reachable && g_DeviceHooks.reachable();
}

int32_t Os_Get_Info()
{
    // Held from the map's creation until its last text is in, so no other holder of the lock sees
    // it half filled.
    DS_AutoMutex lock;
    const int32_t map = CreateDsMap(0);
    AddText(map, "gl_vendor_string", GL_InfoString(GLInfoString::Vendor));
    AddText(map, "gl_renderer_string", GL_InfoString(GLInfoString::Renderer));
    AddText(map, "gl_version_string", GL_InfoString(GLInfoString::Version));
    return map;
}

void QXPowersaveEnable(bool) {}

void QXLockOrientation(bool) {}

void QXAnalyticsEvent(const char*) {}

void QXAnalyticsEventExt(const char*, int, const SKeyValueNumber*) {}

// The built-ins.

BUILTIN_ROUTINE(F_Quixal_GetTimer)
{
    ReplaceReal(&result, double(Timing_Time()));
}

BUILTIN_ROUTINE(F_Quixal_GetPlatform)
{
    ReplaceReal(&result, Quixal_GetPlatform_DoWork());
}

BUILTIN_ROUTINE(F_Quixal_GetDevice)
{
    ReplaceReal(&result, GetDeviceM());
}

BUILTIN_ROUTINE(F_Quixal_GetCPUDetails)
{
    ReplaceReal(&result, GetCPUDetailsM());
}

BUILTIN_ROUTINE(F_Quixal_GetConfig)
{
    ReplaceText(result, g_pGameConfigName);
}

BUILTIN_ROUTINE(F_Quixal_OsGetInfo)
{
    // Os_Get_Info has released its lock by the time it returns, so the identifier is fetched
    // without it and the lock is taken again just for the extra key.
    const int32_t map = Os_Get_Info();
    char* identifier = nullptr;
    QXUDID(&identifier);
    if (std::strcmp(identifier, kNoIdentifier) != 0)
    {
        DS_AutoMutex lock;
        AddText(map, "udid", identifier);
    }
    QXFree(identifier);
    ReplaceReal(&result, map);
}

BUILTIN_ROUTINE(F_Quixal_GetTiltX)
{
    ReplaceReal(&result, g_AccelX);
}

BUILTIN_ROUTINE(F_Quixal_GetTiltY)
{
    ReplaceReal(&result, g_AccelY);
}

BUILTIN_ROUTINE(F_Quixal_GetTiltZ)
{
    ReplaceReal(&result, g_AccelZ);
}

BUILTIN_ROUTINE(F_Quixal_IsKeypadOpen)
{
    ReplaceReal(&result, g_fKeypadOpen ? 1 : 0);
}

BUILTIN_ROUTINE(F_Quixal_IsNetworkConnected)
{
    const ArgumentView arg(argc, args);
    const bool flag = arg.Count() >= 1 ? arg.Bool(0) : true;
    ReplaceReal(&result, GetIsNetworkConnected(flag) ? 1 : 0);
}

BUILTIN_ROUTINE(F_Quixal_PowersaveEnable)
{
    QXPowersaveEnable(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_Quixal_LockOrientation)
{
    ReplaceReal(&result, 0);
    if (ArgumentView(argc, args).Int32(0) > 0)
    {
        const int32_t o = GetOrientation();
        // The comparisons turn the orientation code into one set flag; for code 0 that is the
        // first, landscape.
        RestrictOrientation(o == 0, o == 1, o == 2, o == 3);
        return;
    }
    // Unlocked: every orientation the game's options allow; a desktop game allows them all.
    RestrictOrientation(true, true, true, true);
}

BUILTIN_ROUTINE(F_Quixal_AnalyticsEvent)
{
    QXAnalyticsEvent(ArgumentView(argc, args).String(0));
}

BUILTIN_ROUTINE(F_Quixal_AnalyticsEventExt)
{
    const ArgumentView arg(argc, args);
    const char* event = arg.String(0);
    // The pairs hold pointers into the argument texts, not copies, so they are good only for the
    // length of this call.
    std::vector<SKeyValueNumber> pairs;
    bool malformed = false;
    // Pairs start after the event name. With four arguments only 1 and 2 form a pair, and the
    // unpaired last one is ignored.
    for (int i = 1; i + 1 < arg.Count(); i += 2)
    {
        // The kind words are compared whole: a flagged value is no pair.
        if (arg[i].kind == VALUE_STRING && arg[i + 1].kind == VALUE_REAL)
            pairs.push_back({RValue_Text(&arg[i]) ? RValue_Text(&arg[i]) : "", arg[i + 1].val});
        else
            malformed = true;
    }
    // Raised once after the loop however many pairs are bad, and a single bad pair drops the whole
    // event.
    if (malformed)
    {
        QXError("malformed analytics parameter must be string, number pair");
        return;
    }
    if (pairs.empty())
        QXAnalyticsEvent(event);
    else
        QXAnalyticsEventExt(event, int(pairs.size()), pairs.data());
}
