// The service back ends' table, and the virtual-key, URL, advertising, clickable, rating and
// session-key built-ins. Advertising, rating and clickables have no back end on this platform:
// their rows check and read their arguments as the other platforms do and then do nothing.
#include "Files/Function/Function_Services.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Services_Rows.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"

PlatformServiceHooks PlatformServiceHooks::Default()
{
    PlatformServiceHooks hooks;
    hooks.playerID = [] { return "player"; };
    hooks.onlineAchievementsAvailable = [] { return false; };
    hooks.postHiScore = [](int32_t, const char*, int32_t) { return int32_t(0); };
    hooks.postAchievement = [](int32_t, const char*, float) { return int32_t(0); };
    hooks.cloudStringSave = [](const char*, const char*, HttpCompletionCallback) {};
    hooks.cloudSynchronise = [](HttpCompletionCallback) {};
    hooks.openURL = [](const char*) { return false; };
    return hooks;
}

PlatformServiceHooks g_PlatformServiceHooks = PlatformServiceHooks::Default();

void Services_ReadArguments(const ArgumentView& view, const char* kinds)
{
    for (int i = 0; kinds[i]; ++i)
    {
        if (kinds[i] == 'i')
            (void)view.Int32(i);
        else
            (void)view.String(i);
    }
}

double OpenURL(const char* url)
{
    g_PlatformServiceHooks.openURL(url);
    return 0.0;
}

namespace
{
// The buffer a file's URL is built in, "file://" included.
constexpr int kURLBuffer = 1024;
constexpr const char* kProtocolMissing =
    "Protocol missing from URL. Should start with http, https, mailto etc or "
    "reference a saved or included file.";

// The slot of a virtual-key handle (1 to the slot count), or the runtime error.
SVirtualKeyDef* KeyOfHandle(const ArgumentView& view)
{
    const int32_t handle = view.Int32(0);
    if (handle < 1 || handle > g_NumSoftwareKeys || !g_pVirtualKeys)
    {
        QXError("Illegal virtual key handle");
        return nullptr;
    }
    return &g_pVirtualKeys[handle - 1];
}

// Show and hide change only a slot in use: a freed slot stays free (flags 0), so it is neither
// drawn nor lost to later additions.
void SetShown(int argc, RValue* args, bool shown)
{
    SVirtualKeyDef* key = KeyOfHandle(ArgumentView(argc, args));
    if (!key || !(key->flags & kVirtualKeyInUse)) return;
    key->flags = int16_t(shown ? key->flags | kVirtualKeyShown : key->flags & ~kVirtualKeyShown);
}

bool IsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool EqualsIgnoringCase(const char* text, size_t length, const char* word)
{
    if (std::strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// "file://" and the absolute path, percent-encoded but for unreserved characters and '/'.
std::string FileURL(const char* path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
    {
        const char c = char(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/')
        {
            url += c;
            continue;
        }
        url += '%';
        url += kHex[*p >> 4];
        url += kHex[*p & 15];
    }
    return url;
}

// A name without a protocol: the save area's file, else the bundle's; a name neither area has
// (or one the file layer refuses, or whose path does not fit) raises the protocol-missing error.
void OpenFile(const char* name)
{
    char path[kURLBuffer - 7];
    path[0] = '\0';
    if (LoadSave::SaveFileExists(name))
        LoadSave::_GetSaveFileName(path, int(sizeof path), name);
    else if (LoadSave::BundleFileExists(name))
        LoadSave::_GetBundleFileName(path, int(sizeof path), name);
    if (path[0] != '/')
    {
        QXError("%s", kProtocolMissing);
        return;
    }
    OpenURL(FileURL(path).c_str());
}

// url_open with its argument count: web and mail links are opened, a bare name opens the save
// area's or the bundle's file, file URLs are refused, any other scheme is left unopened.
void UrlOpen(RValue& result, int argc, RValue* args)
{
    ReplaceReal(&result, 0);
    if (argc != 1)
    {
        QXError("Illegal argument count");
        return;
    }
    if (args[0].kind != VALUE_STRING)
    {
        QXError("Illegal argument type");
        return;
    }
    const char* text = ArgumentView(argc, args).String(0);
    const char* colon = std::strchr(text, ':');
    if (!colon || colon == text + 1)
    {
        OpenFile(text);
        return;
    }
    const size_t scheme = size_t(colon - text);
    if (EqualsIgnoringCase(text, scheme, "file"))
    {
        QXError("file URI protocol not support.");
        return;
    }
    if (EqualsIgnoringCase(text, scheme, "http") || EqualsIgnoringCase(text, scheme, "https") ||
        EqualsIgnoringCase(text, scheme, "mailto"))
    {
        OpenURL(text);
        return;
    }
    // Another scheme would start whatever handler the desktop has for it; only the scheme is
    // printed (a URL may carry a token), and only when it looks like one.
    size_t shown = 0;
    while (shown < scheme && shown < 32 && IsSchemeChar(text[shown]))
        ++shown;
    dbg_csol->Output("url_open: \"%.*s:\" links are not opened on this platform\n", int(shown), text);
}

// The advertising slots are 0 to 4; the slot is tested as unsigned so negatives are refused.
bool CheckAdSlot(int32_t slot)
{
    if (uint32_t(slot) <= 4) return true;
    QXError("Illegal advertising slot number");
    return false;
}
} // namespace

// ---- Virtual keys ---------------------------------------------------------------------------

BUILTIN_ROUTINE(F_IO_AddVirtualKey)
{
    ReplaceReal(&result, -1);
    SVirtualKeyDef* key = AllocateVirtualKey();
    if (!key) return;
    // Every argument is read before the slot changes, so a bad one leaves the slot free.
    const ArgumentView view(argc, args);
    const int32_t x = view.Int32(0), y = view.Int32(1), w = view.Int32(2), h = view.Int32(3);
    const int32_t code = view.Int32(4);
    key->x1 = x;
    key->y1 = y;
    key->w = w;
    key->h = h;
    // Wrapping sums: a rectangle past the integer range is inert, never undefined behaviour.
    key->x2 = int32_t(uint32_t(x) + uint32_t(w));
    key->y2 = int32_t(uint32_t(y) + uint32_t(h));
    key->u = key->v = 0;
    key->key = code;
    key->button = 0;
    key->flags = kVirtualKeyInUse;
    ReplaceReal(&result, key->slot + 1);
}

BUILTIN_ROUTINE(F_IO_DeleteVirtualKey)
{
    FreeVirtualKey(KeyOfHandle(ArgumentView(argc, args)));
}

BUILTIN_ROUTINE(F_IO_ShowVirtualKey)
{
    SetShown(argc, args, true);
}

BUILTIN_ROUTINE(F_IO_HideVirtualKey)
{
    SetShown(argc, args, false);
}

// ---- URLs -------------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_Quixal_OpenURL)
{
    UrlOpen(result, argc, args);
}

// The target and option arguments have no effect here: only the URL is used.
BUILTIN_ROUTINE(F_Quixal_OpenURL_ext)
{
    UrlOpen(result, argc >= 2 ? 1 : argc, args);
}

BUILTIN_ROUTINE(F_Quixal_OpenURL_full)
{
    UrlOpen(result, argc >= 2 ? 1 : argc, args);
}

BUILTIN_ROUTINE(F_Quixal_GetDomain)
{
    QXCreateString(&result, "localhost");
}

// ---- Advertising, rating, clickables and the session key ---------------------------------------

BUILTIN_ROUTINE(F_Quixal_EnableAds)
{
    Services_ReadArguments(ArgumentView(argc, args), "ii");
}

BUILTIN_ROUTINE(F_Quixal_EnableAdsEx)
{
    Services_ReadArguments(ArgumentView(argc, args), "iii");
}

// Called without arguments (its older name is registered so) it means slot 0.
BUILTIN_ROUTINE(F_Quixal_DisableAds)
{
    const ArgumentView view(argc, args);
    CheckAdSlot(view.Has(0) ? view.Int32(0) : 0);
}

BUILTIN_ROUTINE(F_Quixal_MoveAdsEx)
{
    const ArgumentView view(argc, args);
    if (!CheckAdSlot(view.Int32(2))) return;
    Services_ReadArguments(view, "ii");
}

BUILTIN_ROUTINE(F_Quixal_GetAdsWidth)
{
    ReplaceReal(&result, 0);
    CheckAdSlot(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_Quixal_GetAdsHeight)
{
    ReplaceReal(&result, 0);
    CheckAdSlot(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_Quixal_AdsEvent)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_AdsPreload)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_QuixalAdsSetup)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_Ads_Interstitial_Available)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_Quixal_Ads_Interstitial_Display)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_Quixal_AdsEngagementAvailable)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_QuixalAdsEngagementActive)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_QuixalAdsEngagementLaunch) {}

BUILTIN_ROUTINE(F_QuixalAdsRewardCallback) {}

BUILTIN_ROUTINE(F_Quixal_LeaveRating)
{
    Services_ReadArguments(ArgumentView(argc, args), "ssss");
}

BUILTIN_ROUTINE(F_Quixal_GetSessionKey)
{
    ReplaceReal(&result, 0);
}

// Clickable buttons: nothing on this platform, and nothing read.
BUILTIN_ROUTINE(F_BE_AddButton) {}

BUILTIN_ROUTINE(F_BE_AddButtonExt) {}

BUILTIN_ROUTINE(F_BE_ChangeImage) {}

BUILTIN_ROUTINE(F_BE_Change) {}

BUILTIN_ROUTINE(F_BE_DeleteButton) {}

BUILTIN_ROUTINE(F_BE_ExistsButton) {}

BUILTIN_ROUTINE(F_BE_SetStyle) {}
