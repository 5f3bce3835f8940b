#pragma once
// The Steam feature modules: their start-up and shut-down (run by Steam_Init and Steam_Shutdown
// in the order user stats, remote storage, screenshots, friends, Workshop items) and the
// operations the steam_* built-ins call once Steam_IsInitialised holds. Main thread only.
#include <cstdint>
#include <string>

// ---- Shared by the modules ----------------------------------------------------------------------

// The asynchronous event subtype of every Steam result.
constexpr int32_t STEAM_ASYNC_EVENT = 69;
// The next request id from the shared request counter (g_HTTP_ID), which then advances.
int32_t Steam_NextRequestId();
// The user is logged on ("SteamUser018" BLoggedOn); false without the interface.
bool Steam_LoggedOn();
// The full path of `name` in the save area when it exists there, else in the bundle; "" for
// neither (or a name that leaves both areas).
std::string Steam_LocalFile(const char* name);
// This app's id (GetAppID of "SteamUtils007"); 0 without the interface.
uint32_t Steam_AppId();

// ---- User stats, achievements and leaderboards --------------------------------------------------

void Steam_UserStats_Init();
void Steam_UserStats_Process();
void Steam_UserStats_Shutdown();
int32_t Steam_UserStats_StatsReady();

// ---- Cloud files and Workshop publishing --------------------------------------------------------

void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();

// ---- Friends, overlay, user, apps and screenshots -----------------------------------------------

void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
// 1 when the page of `index` (0-5) was opened; 0 for any other index or without the interface.
int32_t Steam_Friends_ActivateGameOverlay(int32_t index);
int32_t Steam_Friends_ActivateOverlayBrowser(const char* url);
int32_t Steam_Friends_ActivateOverlayUser(const char* page, uint64_t steamId);
int32_t Steam_Friends_ActivateOverlayStore(uint32_t appId);
// The user's persona name; "Unknown" without the interface. Owned by the library.
const char* Steam_Friends_GetPersonaName();
// A request id whose "user_persona_name" event is already posted; -1 when the name must first be
// fetched (the fetch is started; ask again later).
int32_t Steam_Friends_GetUserPersonaName(uint64_t steamId);
int32_t Steam_Utils_IsOverlayEnabled();
int32_t Steam_Friends_IsOverlayActive();
const char* Steam_Apps_CurrentGameLanguage();
const char* Steam_Apps_AvailableGameLanguages();
int32_t Steam_User_IsLoggedOn();
uint64_t Steam_User_GetSteamID();
uint32_t Steam_User_GetAccountID();
uint32_t Steam_Utils_GetAppId();
// 1 once after the user asked Steam for a screenshot (reading clears it), else 0.
int32_t Steam_Screenshots_IsScreenshotRequested();
// The screenshot handle, or -1 when the file is in neither the save area nor the bundle.
double Steam_Screenshots_SendScreenshotToSteam(const char* file, int32_t width, int32_t height);

// ---- Workshop items -----------------------------------------------------------------------------

void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// ---- Operations of the stats, cloud and Workshop modules ----------------------------------------
// Each answers as the steam_* built-in that calls it reports (see Files/Function/Function_Steam.cpp).

int32_t Steam_UserStats_SetAchievement(const char* name);
int32_t Steam_UserStats_GetAchievement(const char* name);
int32_t Steam_UserStats_ClearAchievement(const char* name);
int32_t Steam_UserStats_SetStatInt(const char* name, int32_t value);
int32_t Steam_UserStats_SetStatFloat(const char* name, double value);
int32_t Steam_UserStats_SetStatAvgRate(const char* name, double count, double length);
double Steam_UserStats_GetStatInt(const char* name);
double Steam_UserStats_GetStatFloat(const char* name);
double Steam_UserStats_GetStatAvgRate(const char* name);
int32_t Steam_UserStats_ResetAllStats();
int32_t Steam_UserStats_ResetAllStatsAndAchievements();
int32_t Steam_UserStats_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType);
// The upload id, or -1 when not logged on. `buffer` -1: no details.
int32_t Steam_UserStats_UploadScore(const char* name, int32_t score, int32_t buffer, bool force);
// The request id, or -1 when not logged on.
int32_t Steam_UserStats_DownloadScores(const char* name, int32_t start, int32_t end);
int32_t Steam_UserStats_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end);
int32_t Steam_UserStats_DownloadFriendsScores(const char* name);

int32_t Steam_RemoteStorage_IsCloudEnabledForApp();
int32_t Steam_RemoteStorage_IsCloudEnabledForAccount();
double Steam_RemoteStorage_GetQuotaTotal();
double Steam_RemoteStorage_GetQuotaFree();
int32_t Steam_RemoteStorage_FilePersisted(const char* name);
int32_t Steam_RemoteStorage_FileExists(const char* name);
int32_t Steam_RemoteStorage_FileDelete(const char* name);
double Steam_RemoteStorage_FileSize(const char* name);
int32_t Steam_RemoteStorage_FileWrite(const char* name, const char* data, int32_t length);
int32_t Steam_RemoteStorage_FileWriteFile(const char* cloudName, const char* localName);
// A new NUL-terminated text on the engine heap (the caller frees it with MemoryManager::Free), or
// null.
char* Steam_RemoteStorage_FileRead(const char* name);
int32_t Steam_RemoteStorage_FileShare(const char* name);
int32_t Steam_RemoteStorage_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                                const char* description);

// Request ids: -1 when the call could not start (nothing is registered and no event follows).
int32_t Steam_Ugc_CreateItem(uint32_t appId, int32_t fileType);
uint64_t Steam_Ugc_StartItemUpdate(uint32_t appId, uint64_t item);
int32_t Steam_Ugc_SetItemTitle(uint64_t update, const char* title);
int32_t Steam_Ugc_SetItemDesc(uint64_t update, const char* text);
int32_t Steam_Ugc_SetItemVis(uint64_t update, int32_t visibility);
int32_t Steam_Ugc_SetItemTags(uint64_t update, const char** tags, int32_t count);
int32_t Steam_Ugc_SetItemContent(uint64_t update, const char* folder);
int32_t Steam_Ugc_SetItemPreview(uint64_t update, const char* file);
int32_t Steam_Ugc_SubmitItemUpdate(uint64_t update, const char* note);
// `map` below 0: no map is filled.
int32_t Steam_Ugc_GetItemUpdateProgress(uint64_t update, int32_t map);
int32_t Steam_Ugc_SubscribeItem(uint64_t item);
int32_t Steam_Ugc_UnsubscribeItem(uint64_t item);
int32_t Steam_Ugc_NumSubscribedItems();
int32_t Steam_Ugc_GetSubscribedItems(int32_t list);
int32_t Steam_Ugc_GetItemInstallInfo(uint64_t item, int32_t map);
int32_t Steam_Ugc_GetItemUpdateInfo(uint64_t item, int32_t map);
int32_t Steam_Ugc_RequestItemDetails(uint64_t item, int32_t maxAge);
uint64_t Steam_Ugc_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page);
uint64_t Steam_Ugc_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page,
                                     int32_t account, int32_t creatorApp, int32_t consumerApp);
uint64_t Steam_Ugc_CreateQueryAll(int32_t queryType, int32_t matchingType, int32_t page);
uint64_t Steam_Ugc_CreateQueryAllEx(int32_t queryType, int32_t matchingType, int32_t page, int32_t creatorApp,
                                    int32_t consumerApp);
int32_t Steam_Ugc_QuerySetCloudFileFilter(uint64_t query, const char* name);
int32_t Steam_Ugc_QuerySetMatchAnyTag(uint64_t query, int32_t value);
int32_t Steam_Ugc_QuerySetSearchText(uint64_t query, const char* text);
int32_t Steam_Ugc_QuerySetRankedByTrendDays(uint64_t query, int32_t days);
int32_t Steam_Ugc_QueryAddRequiredTag(uint64_t query, const char* tag);
int32_t Steam_Ugc_QueryAddExcludedTag(uint64_t query, const char* tag);
int32_t Steam_Ugc_QuerySetReturnLongDesc(uint64_t query, int32_t value);
int32_t Steam_Ugc_QuerySetReturnTotalOnly(uint64_t query, int32_t value);
int32_t Steam_Ugc_QuerySetAllowCachedResponse(uint64_t query, int32_t seconds);
int32_t Steam_Ugc_SendQuery(uint64_t query);
// The request id; -1 with one line for a name that leaves the save area (nothing is called).
int32_t Steam_Ugc_Download(uint64_t handle, const char* name);
