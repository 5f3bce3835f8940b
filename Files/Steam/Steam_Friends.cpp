// Friends, overlay, user, apps and screenshots, and the helpers the Steam modules share.
#include <cstdio>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam.h"
#include "Files/Steam/Steam_Callbacks.h"
#include "Files/Steam/Steam_Modules.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/Mutex.h"

namespace
{
// Wraps the friends, user, utils, apps and screenshot interfaces in plain functions that give a
// fallback answer when an interface is absent. The interface pointers are read from g_SteamContext
// at each use, so nothing here holds one across a shut-down. Steam's notifications arrive through
// two heap objects that the Init functions register and the Shutdown functions remove; their
// handlers only set flags, which polling functions read later. The shared helpers near the top
// give the other Steam modules request ids, the app id, the log-on state and local file lookup.
bool s_overlayActive = false;
// Several requests between two polls count as one, since this is a flag and not a counter.
bool s_screenshotRequested = false;
SteamNotification<GameOverlayActivated_t>* s_friendsCallback = nullptr;
SteamNotification<ScreenshotRequested_t>* s_screenshotCallback = nullptr;

// The position is the index callers pass, so index 2 opens "Players". The upper bound of 5 in
// Steam_Friends_ActivateGameOverlay must follow the length of this array.
constexpr const char* kOverlayPages[] = {"Friends",  "Community",         "Players",
                                         "Settings", "OfficialGameGroup", "Achievements"};

ISteamFriends* Friends()
{
    return g_SteamContext ? g_SteamContext->friends : nullptr;
}
ISteamUser* User()
{
    return g_SteamContext ? g_SteamContext->user : nullptr;
}
ISteamUtils* Utils()
{
    return g_SteamContext ? g_SteamContext->utils : nullptr;
}

void OnOverlayActivated(const GameOverlayActivated_t& record)
{
    s_overlayActive = record.m_bActive != 0;
    dbg_csol->Output(s_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
}

void OnScreenshotRequested(const ScreenshotRequested_t&)
{
    s_screenshotRequested = true;
}

} // namespace

// ---- Shared ---------------------------------------------------------------------------------------

int32_t Steam_NextRequestId()
{
    // The counter is shared with the HTTP code, so reading and advancing it happen under that
    // code's mutex and two requests cannot get the same id. With the counter at 7 the caller gets
    // 7 and 8 is left.
    MutexLock hold(HttpMutex_Get());
    return g_HTTP_ID++;
}

std::string Steam_LocalFile(const char* name)
{
    return LoadSave::ReadablePath(name);
}
bool Steam_LoggedOn()
{
    return User() && User()->BLoggedOn();
}

uint32_t Steam_AppId()
{
    return Utils() ? Utils()->GetAppID() : 0;
}

// ---- Module life ----------------------------------------------------------------------------------

void Steam_Friends_Init()
{
    // Drops a state left over from an earlier start-up.
    s_overlayActive = false;
    s_friendsCallback = new SteamNotification<GameOverlayActivated_t>(OnOverlayActivated);
    Steam_RegisterCallback(s_friendsCallback, k_iGameOverlayActivated);
}

void Steam_Friends_Shutdown()
{
    if (!s_friendsCallback) return;
    // Unregistering comes before the delete, or the registration would still point at freed
    // memory.
    Steam_UnregisterCallback(s_friendsCallback);
    delete s_friendsCallback;
    s_friendsCallback = nullptr;
}

void Steam_Screenshots_Init()
{
    s_screenshotRequested = false;
    s_screenshotCallback = new SteamNotification<ScreenshotRequested_t>(OnScreenshotRequested);
    Steam_RegisterCallback(s_screenshotCallback, k_iScreenshotRequested);
    // Hooking makes Steam send ScreenshotRequested_t instead of taking the picture itself. The
    // handler is registered first, so it is in place for the first request.
    if (g_SteamContext && g_SteamContext->screenshots) g_SteamContext->screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    if (!s_screenshotCallback) return;
    Steam_UnregisterCallback(s_screenshotCallback);
    delete s_screenshotCallback;
    s_screenshotCallback = nullptr;
}

// ---- Operations -----------------------------------------------------------------------------------

int32_t Steam_Friends_ActivateGameOverlay(int32_t index)
{
    if (index < 0 || index > 5 || !Friends()) return 0;
    Friends()->ActivateGameOverlay(kOverlayPages[index]);
    return 1;
}

int32_t Steam_Friends_ActivateOverlayBrowser(const char* url)
{
    // The answer is 1 even without the interface, so it does not tell whether a page opened.
    if (Friends()) Friends()->ActivateGameOverlayToWebPage(url ? url : "");
    return 1;
}

int32_t Steam_Friends_ActivateOverlayUser(const char* page, uint64_t steamId)
{
    if (Friends()) Friends()->ActivateGameOverlayToUser(page ? page : "", steamId);
    return 1;
}

int32_t Steam_Friends_ActivateOverlayStore(uint32_t appId)
{
    if (Friends()) Friends()->ActivateGameOverlayToStore(appId, 0);
    return 1;
}

const char* Steam_Friends_GetPersonaName()
{
    return Friends() ? Friends()->GetPersonaName() : "Unknown";
}

int32_t Steam_Friends_GetUserPersonaName(uint64_t steamId)
{
    if (!Friends()) return -1;
    // The name is not known yet: the fetch is under way, and no event would ever follow an id.
    if (Friends()->RequestUserInformation(steamId, true)) return -1;
    const char* name = Friends()->GetFriendPersonaName(steamId);
    const int32_t id = Steam_NextRequestId();
    const int32_t map = CreateDsMap(0);
    F_DsMapAdd_Internal(map, "id", double(id));
    F_DsMapAdd_Internal(map, "event_type", "user_persona_name");
    F_DsMapAdd_Internal(map, "persona_name", name ? name : "");
    // Stored as a 64-bit integer, because a double holds whole numbers exactly only up to 2^53 and
    // a Steam id is larger.
    F_DsMapAdd_Internal(map, "steamid", int64_t(steamId));
    CreateAsynEventWithDSMap(map, STEAM_ASYNC_EVENT);
    return id;
}

int32_t Steam_Utils_IsOverlayEnabled()
{
    return Utils() && Utils()->IsOverlayEnabled() ? 1 : 0;
}

int32_t Steam_Friends_IsOverlayActive()
{
    // The callback exists only between Init and Shutdown, so a flag still set at shut-down reads
    // as 0 afterwards.
    return s_friendsCallback && s_overlayActive ? 1 : 0;
}

const char* Steam_Apps_CurrentGameLanguage()
{
    return g_SteamContext && g_SteamContext->apps ? g_SteamContext->apps->GetCurrentGameLanguage() : "";
}

const char* Steam_Apps_AvailableGameLanguages()
{
    return g_SteamContext && g_SteamContext->apps ? g_SteamContext->apps->GetAvailableGameLanguages() : "";
}

int32_t Steam_User_IsLoggedOn()
{
    return Steam_LoggedOn() ? 1 : 0;
}

uint64_t Steam_User_GetSteamID()
{
    return User() ? User()->GetSteamID() : 0;
}

uint32_t Steam_User_GetAccountID()
{
    // The account number is the low half of the Steam id: 0x0110000100000005 gives 5. Without the
    // interface the id is 0, and so is the result.
    return uint32_t(Steam_User_GetSteamID() & 0xFFFFFFFFu);
}

uint32_t Steam_Utils_GetAppId()
{
    return Steam_AppId();
}

int32_t Steam_Screenshots_IsScreenshotRequested()
{
    // Copied before the flag is cleared, so one request is reported to one poll only.
    const bool requested = s_screenshotRequested;
    s_screenshotRequested = false;
    return requested ? 1 : 0;
}

double Steam_Screenshots_SendScreenshotToSteam(const char* file, int32_t width, int32_t height)
{
    const std::string path = Steam_LocalFile(file);
    if (path.empty())
    {
        dbg_csol->Output("steam_send_screenshot: failed to find file %s\n", file ? file : "");
        return -1;
    }
    if (!g_SteamContext || !g_SteamContext->screenshots) return -1;
    // No thumbnail is passed. A double holds every 32-bit handle exactly and still leaves -1 free
    // for failure.
    return double(g_SteamContext->screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height));
}
