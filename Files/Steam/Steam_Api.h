/*
 * Binds the runner to the Steam client library without vendor headers: function types for the
 * looked-up entry points, abstract classes for the interfaces, and plain structs for the records
 * the library fills. Control starts at ISteamClient, from which CSteamAPIContext::Init collects
 * the other interfaces by version string. Requests that take time return a SteamAPICall_t; their
 * answer comes later as a record passed to a CCallbackBase registered for that handle, while
 * notifications reach objects registered by number. Virtual calls go by position and records by
 * field offset, so the order of methods and fields is part of the contract with the library.
 */
#pragma once
// The Steam client library as this runner binds to it: the entry points looked up by name, the
// interfaces fetched from the client object by version string, the notification and call-result
// objects, and the fields of the result records the runner reads. These are the runner's own
// declarations (no vendor headers are used); they are checked against the test library in
// tests/fixtures/steam, which is built from this same header. Main thread only.
#include <cstdint>

using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamAPICall_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using UGCHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using PublishedFileId_t = uint64_t;
using ScreenshotHandle = uint32_t;
using AppId_t = uint32_t;
using AccountID_t = uint32_t;
using CSteamID = uint64_t; // the account id is the low 32 bits

using SteamAPIWarningMessageHook_t = void (*)(int severity, const char* text);

// ---- Notifications and call results -------------------------------------------------------------

// An object registered for a notification number (SteamAPI_RegisterCallback) or for one call's
// handle (SteamAPI_RegisterCallResult). Run(record) serves a notification; Run(record, ioFailure,
// call) a call result.
class CCallbackBase
{
public:
    // Virtual because Steam_CancelCallResults deletes waiting objects through this base type.
    virtual ~CCallbackBase() = default;
    // The record comes untyped. The notification number the object was registered for tells which
    // struct to cast it to.
    virtual void Run(void* record) = 0;
    // Check ioFailure before reading the record: when it is true the call failed and the record
    // holds no answer.
    virtual void Run(void* record, bool ioFailure, SteamAPICall_t call) = 0;
    // Tells the library the size of the record this object expects, which the void pointer cannot.
    virtual int GetCallbackSizeBytes() = 0;
    uint8_t m_nCallbackFlags = 0;
    // Steam_RegisterCallback fills this in. Steam_RegisterCallResult does not, so an object for a
    // call result needs its number set by its own code.
    int m_iCallback = 0;
};

// Notification and call-result numbers.
enum : int
{
    // The values are fixed by the library and are matched against its numbers, so they cannot be
    // renumbered to close the gaps.
    k_iGameOverlayActivated = 331,
    k_iUserStatsReceived = 1101,
    k_iUserStatsStored = 1102,
    k_iUserAchievementStored = 1103,
    k_iLeaderboardFindResult = 1104,
    k_iLeaderboardScoresDownloaded = 1105,
    k_iLeaderboardScoreUploaded = 1106,
    k_iRemoteStorageFileShareResult = 1307,
    k_iRemoteStoragePublishFileResult = 1309,
    // This one and the unsubscribe number below answer the runner's own requests and share
    // RemoteStorageSubscriptionResult_t.
    k_iRemoteStorageSubscribePublishedFileResult = 1313,
    k_iRemoteStorageUnsubscribePublishedFileResult = 1315,
    k_iRemoteStorageDownloadUGCResult = 1317,
    // These two are notifications rather than answers, and share
    // RemoteStoragePublishedFileNotification_t.
    k_iRemoteStoragePublishedFileSubscribed = 1321,
    k_iRemoteStoragePublishedFileUnsubscribed = 1322,
    k_iScreenshotRequested = 2302,
    k_iSteamUGCQueryCompleted = 3401,
    k_iSteamUGCRequestUGCDetailsResult = 3402,
    k_iCreateItemResult = 3403,
    k_iSubmitItemUpdateResult = 3404,
    k_iItemInstalled = 3405,
};

// Result codes the runner tests for.
enum : int32_t
{
    // Success is 1, not 0. Compare with this constant: a truth test would take an error such as 8
    // for success.
    k_EResultOK = 1,
    k_EResultInvalidParam = 8,
};

// ---- Entry points -------------------------------------------------------------------------------

class ISteamClient;

using SteamAPI_Init_t = bool (*)();
using SteamAPI_InitSafe_t = bool (*)();
using SteamClient_t = ISteamClient* (*)();
using SteamAPI_RunCallbacks_t = void (*)();
using SteamAPI_Shutdown_t = void (*)();
using SteamAPI_GetHSteamUser_t = HSteamUser (*)();
using SteamAPI_GetHSteamPipe_t = HSteamPipe (*)();
using SteamAPI_RegisterCallback_t = void (*)(CCallbackBase* callback, int number);
using SteamAPI_UnregisterCallback_t = void (*)(CCallbackBase* callback);
using SteamAPI_RegisterCallResult_t = void (*)(CCallbackBase* callback, SteamAPICall_t call);
using SteamAPI_UnregisterCallResult_t = void (*)(CCallbackBase* callback, SteamAPICall_t call);

// ---- Interfaces ---------------------------------------------------------------------------------

// The client object: every interface by version string. The utilities take the pipe only.
class ISteamClient
{
public:
    // Gives null for a version the client does not know. The result is untyped, so the version
    // string and the class it is stored as must agree.
    virtual void* GetInterface(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void* GetUtilsInterface(HSteamPipe pipe, const char* version) = 0;
    // The client keeps the function pointer and calls it later, so the hook must stay valid while
    // the library runs.
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;
};

// "SteamUser018"
class ISteamUser
{
public:
    virtual bool BLoggedOn() = 0;
    // To get the account id for ISteamUGC, keep the low half: 0x0000000100000005 gives 5. The type
    // is a plain uint64_t, so passing the whole value to an AccountID_t parameter compiles and
    // drops the upper bits.
    virtual CSteamID GetSteamID() = 0;
};

// "SteamFriends015"
class ISteamFriends
{
public:
    // The text belongs to the library. Do not free it, and copy it if it must outlast the moment.
    virtual const char* GetPersonaName() = 0;
    // The name of a user the client has not met yet may have to be fetched first with
    // RequestUserInformation.
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    // True when the information must first be fetched (a notification follows).
    virtual bool RequestUserInformation(CSteamID user, bool nameOnly) = 0;
    virtual void ActivateGameOverlay(const char* page) = 0;
    virtual void ActivateGameOverlayToUser(const char* page, CSteamID user) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int flags) = 0;
};

// "SteamUtils007"
class ISteamUtils
{
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;
};

// "STEAMAPPS_INTERFACE_VERSION007"
class ISteamApps
{
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;
};

// "STEAMSCREENSHOTS_INTERFACE_VERSION002"
class ISteamScreenshots
{
public:
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int width,
                                                    int height) = 0;
    // With true the game supplies the picture itself when k_iScreenshotRequested arrives.
    virtual void HookScreenshots(bool hook) = 0;
};

// One downloaded leaderboard entry.
struct LeaderboardEntry_t
{
    CSteamID m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
    // The number of extra values that came with the score. The values themselves go to the
    // separate details array of GetDownloadedLeaderboardEntry.
    int32_t m_cDetails;
    UGCHandle_t m_hUGC;
};

// "STEAMUSERSTATS_INTERFACE_VERSION011"
class ISteamUserStats
{
public:
    // The return value tells just whether the request was sent; the stats arrive with
    // k_iUserStatsReceived.
    virtual bool RequestCurrentStats() = 0;
    // The pointer type alone picks the overload, so the variable must have the type the stat was
    // defined with.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    // A double argument fits this overload and the integer one equally well and does not compile;
    // cast it to float or int32_t first.
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    // Two answers: the return value says whether the achievement could be read, and *achieved
    // whether it is unlocked.
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Set and clear calls change the local copy; this sends the changes to the server, and the
    // outcome comes as k_iUserStatsStored.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    // The board handle is not known on return. It comes in a LeaderboardFindResult_t for the
    // returned call, as it does for FindLeaderboard.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int sortMethod, int displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int requestType, int start,
                                                      int end) = 0;
    // Takes the entries handle from LeaderboardScoresDownloaded_t, not the board handle. Both are
    // uint64_t, so the compiler does not notice a swap. Valid indexes run from 0 to m_cEntryCount
    // - 1, and details needs room for maxDetails values.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                               LeaderboardEntry_t* entry, int32_t* details,
                                               int maxDetails) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32_t score,
                                                  const int32_t* details, int detailCount) = 0;
};

// "STEAMREMOTESTORAGE_INTERFACE_VERSION013"
class ISteamRemoteStorage
{
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t length) = 0;
    // Returns the number of bytes read, which can be less than length; GetFileSize gives the size
    // for the buffer beforehand.
    virtual int32_t FileRead(const char* name, void* data, int32_t length) = 0;
    // Drops the file from the cloud and keeps the local copy, whereas FileDelete removes both.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, int platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    // The account setting and the app setting are separate, and files are synchronised when both
    // are on.
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location,
                                                 uint32_t priority) = 0;
    // The tags are a void pointer here, so the compiler does not check them as it does for
    // ISteamUGC::SetItemTags.
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app,
                                               const char* title, const char* description, int visibility,
                                               const void* tags, int fileType) = 0;
};

// A list of texts handed to the Workshop interface.
struct SteamParamStringArray_t
{
    // The struct owns nothing. The array and its texts must stay alive until the call that takes
    // them returns.
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

// One Workshop item's details.
struct SteamUGCDetails_t
{
    // The five text arrays of this struct take 9670 bytes together, so pass it by pointer rather
    // than by value.
    PublishedFileId_t m_nPublishedFileId;
    // The result for this one item, apart from the result of the query that found it. Test it
    // before using the other fields.
    int32_t m_eResult;
    int32_t m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    // Room for 128 characters and the closing zero; the other text arrays count their zero in the
    // same way.
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    CSteamID m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int32_t m_eVisibility;
    bool m_bBanned;
    bool m_bAcceptedForUse;
    // Set when the item's tags did not fit, so that m_rgchTags holds a shortened list.
    bool m_bTagsTruncated;
    char m_rgchTags[1025];
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    int32_t m_nFileSize;
    int32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    uint32_t m_unNumChildren;
};

// "STEAMUGC_INTERFACE_VERSION007"
class ISteamUGC
{
public:
    // Starts a query. The handle is then given its options, sent with SendQueryUGCRequest, read
    // with GetQueryUGCResult and released. Pages count from 1.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, int listType, int matchingType,
                                                       int sortOrder, AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int queryType, int matchingType, AppId_t creatorApp,
                                                      AppId_t consumerApp, uint32_t page) = 0;
    // The answer is a SteamUGCQueryCompleted_t that carries the same query handle, so one receiver
    // can tell several queries apart.
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // The index must be below m_unNumResultsReturned of the finished query, and the handle must
    // not have been released yet.
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    // The results live as long as the handle, so release it after the last one is read, and also
    // when the query failed, or its memory stays in use.
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    // This and the other option setters take effect if called between creating the query and
    // sending it.
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* name) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool value) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    // Needs no query handle. The details come back inside the result record, so there is nothing
    // to release.
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;
    // Makes an empty item whose id arrives in CreateItemResult_t. Its content follows in an
    // update: StartItemUpdate, the SetItem calls, then SubmitItemUpdate.
    virtual SteamAPICall_t CreateItem(AppId_t app, int fileType) = 0;
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t app, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* text) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    // Ends the series of SetItem calls on this handle and uploads what they set; further changes
    // need a new StartItemUpdate.
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) = 0;
    virtual int GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed, uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Writes at most maxEntries ids and returns how many it wrote. Size the array with
    // GetNumSubscribedItems first.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t maxEntries) = 0;
    // The result is a set of bit flags, so test single bits instead of comparing the whole value.
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    // False when the item is not installed. folderSize is the size of the folder buffer in bytes.
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder,
                                    uint32_t folderSize, uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) = 0;
};

// ---- Result records (the fields the runner reads) ----------------------------------------------

struct GameOverlayActivated_t
{
    uint8_t m_bActive;
};

// The arrival of the notification is the whole message; the single byte is there to give the
// record a body.
struct ScreenshotRequested_t
{
    uint8_t unused;
};

struct UserStatsReceived_t
{
    // Tells which game the stats belong to; compare it with the running app before using the
    // record.
    uint64_t m_nGameID;
    int32_t m_eResult;
    CSteamID m_steamIDUser;
};

struct UserStatsStored_t
{
    uint64_t m_nGameID;
    int32_t m_eResult;
};

struct UserAchievementStored_t
{
    uint64_t m_nGameID;
};

struct LeaderboardFindResult_t
{
    SteamLeaderboard_t m_hSteamLeaderboard;
    // Test this before the handle above, which names no board when the flag is 0.
    uint8_t m_bLeaderboardFound;
};

struct LeaderboardScoresDownloaded_t
{
    SteamLeaderboard_t m_hSteamLeaderboard;
    // The handle to pass to GetDownloadedLeaderboardEntry, with the count below as the limit for
    // its index.
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    int32_t m_cEntryCount;
};

struct LeaderboardScoreUploaded_t
{
    uint8_t m_bSuccess;
    SteamLeaderboard_t m_hSteamLeaderboard;
    int32_t m_nScore;
    // Can be 0 although m_bSuccess is set: the upload worked, but the score already on the board
    // was kept.
    uint8_t m_bScoreChanged;
    int32_t m_nGlobalRankNew;
    int32_t m_nGlobalRankPrevious;
};

struct RemoteStorageFileShareResult_t
{
    int32_t m_eResult;
    // Meaningful when m_eResult is k_EResultOK.
    UGCHandle_t m_hFile;
};

struct RemoteStoragePublishFileResult_t
{
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

// RemoteStoragePublishedFileSubscribed_t and RemoteStoragePublishedFileUnsubscribed_t.
struct RemoteStoragePublishedFileNotification_t
{
    // There is no result code as in RemoteStorageSubscriptionResult_t, because the record reports
    // a change that has already taken place.
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};

// The app id comes first here and the item id second, the reverse of
// RemoteStoragePublishedFileNotification_t, so one cannot be read as the other.
struct ItemInstalled_t
{
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

struct RemoteStorageDownloadUGCResult_t
{
    int32_t m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    char m_pchFileName[260];
    CSteamID m_ulSteamIDOwner;
};

struct CreateItemResult_t
{
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

// Carries no item id, so whoever submits the update must remember which item the call was for.
struct SubmitItemUpdateResult_t
{
    int32_t m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

// RemoteStorageSubscribePublishedFileResult_t and RemoteStorageUnsubscribePublishedFileResult_t.
struct RemoteStorageSubscriptionResult_t
{
    int32_t m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};

struct SteamUGCRequestUGCDetailsResult_t
{
    // The item is held whole, not by pointer, and its own m_eResult is the result code of the
    // request.
    SteamUGCDetails_t m_details;
    bool m_bCachedData;
};

struct SteamUGCQueryCompleted_t
{
    UGCQueryHandle_t m_handle;
    int32_t m_eResult;
    // The count on this page, while the next field counts the matches on all pages. With 50
    // returned of 120 matching, the indexes 0 to 49 are valid and the rest need further pages.
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
};

// The interfaces of one started client, in the order they are fetched.
struct CSteamAPIContext
{
    // The pointers are borrowed from the library and are not deleted with the struct. They start
    // as null so that an Init that stops early leaves the unfetched ones testable.
    ISteamClient* client = nullptr;
    ISteamUser* user = nullptr;
    ISteamFriends* friends = nullptr;
    ISteamUtils* utils = nullptr;
    // The void pointers are interfaces without a class in this header. They are still fetched, and
    // a missing one ends Init like any other.
    void* matchmaking = nullptr;
    void* matchmakingServers = nullptr;
    ISteamUserStats* userStats = nullptr;
    ISteamApps* apps = nullptr;
    void* networking = nullptr;
    ISteamRemoteStorage* remoteStorage = nullptr;
    ISteamScreenshots* screenshots = nullptr;
    void* http = nullptr;
    void* unifiedMessages = nullptr;
    void* controller = nullptr;
    ISteamUGC* ugc = nullptr;
    void* appList = nullptr;
    void* music = nullptr;
    void* musicRemote = nullptr;
    void* htmlSurface = nullptr;
    void* inventory = nullptr;
    void* video = nullptr;

    // Fetches the twenty interfaces in order; false when the client object is missing or at the
    // first interface the client does not give (the later ones stay null).
    bool Init();
};
