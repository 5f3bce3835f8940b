// Workshop items: creating and updating items, subscriptions, install and download state, item
// details, paged queries and downloads of shared files into the save area. Every installed item's
// folder is added to the save-area whitelist once, so scripts can read its files.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam.h"
#include "Files/Steam/Steam_Callbacks.h"
#include "Files/Steam/Steam_Modules.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

namespace
{
// Drives Workshop items through the Steam UGC interface and reports the outcomes to scripts as
// asynchronous events. An operation with a later result passes its Steam call handle to Request,
// which registers a one-shot object and returns an id; the matching On... handler then builds a
// map carrying that id and posts it. Notifications that no request asked for take the same route
// without an id. Item updates and queries work in stages: a create or start call gives a handle,
// the setters fill it in, and a submit or send call finishes it. Install folders pass through
// AddFolderToWhitelist on start-up, on installation and on lookup.
constexpr uint32_t kStateLegacy = 2;
constexpr uint32_t kStateInstalled = 4;
constexpr uint32_t kStateNeedsUpdate = 8;
constexpr uint32_t kStateDownloading = 16;
constexpr uint32_t kStateDownloadPending = 32;

// Held by base pointer because the record types differ; the virtual destructor lets shut-down
// delete all three in one loop.
CCallbackBase* s_subscribed = nullptr;
CCallbackBase* s_unsubscribed = nullptr;
CCallbackBase* s_installed = nullptr;

ISteamUGC* Ugc()
{
    return g_SteamContext ? g_SteamContext->ugc : nullptr;
}

int32_t NewMap()
{
    return CreateDsMap(0);
}

void Add(int32_t map, const char* key, double value)
{
    F_DsMapAdd_Internal(map, key, value);
}
void Add(int32_t map, const char* key, const char* value)
{
    F_DsMapAdd_Internal(map, key, value);
}
void AddId(int32_t map, const char* key, uint64_t value)
{
    // Ids are stored as 64-bit integers, since a double would round those above 2^53. A value
    // above the signed range keeps its bits but reads as negative.
    F_DsMapAdd_Internal(map, key, int64_t(value));
}

void Post(int32_t map)
{
    CreateAsynEventWithDSMap(map, STEAM_ASYNC_EVENT);
}

// Whitelists the folder the item is installed in (its directory for a legacy single-file item).
void AddFolderToWhitelist(const char* folder, uint32_t state)
{
    std::string directory(folder);
    if (state & kStateLegacy)
    {
        // For a legacy item the path names the file itself, so the file name is cut off to get the
        // directory. The returned text belongs to this function and is freed once copied.
        char* path = ExtractFilePath(folder, false);
        directory = path ? path : "";
        MemoryManager::Free(path);
    }
    // The same item can come here from start-up, a notification and a script's lookup, so a
    // directory already listed is left alone.
    if (directory.empty() || IsDirectoryInWhitelist(g_pSaveWhitelist, directory.c_str())) return;
    dbg_csol->Output("Adding Workshop Item to whitelist: %s\n", directory.c_str());
    AddToWhiteList(g_pSaveWhitelist, directory.c_str(), true);
}

void AddWorkshopItemToWhitelist(PublishedFileId_t item)
{
    // Ugc() is used unchecked here, so each caller tests it first.
    const uint32_t state = Ugc()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // An item that is subscribed but not yet installed has no folder, so there is nothing to add
    // for now; OnInstalled adds it when the files arrive.
    if (!Ugc()->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp)) return;
    // Ends the text within the buffer whatever length the call wrote.
    folder[sizeof folder - 1] = 0;
    AddFolderToWhitelist(folder, state);
}

bool ThisApp(AppId_t app)
{
    // Item notifications can concern other apps of the same user, so each notification handler
    // drops those before it logs or posts anything.
    return app == Steam_AppId();
}

void OnSubscribed(const RemoteStoragePublishedFileNotification_t& record)
{
    if (!ThisApp(record.m_nAppID)) return;
    dbg_csol->Output("Steam UGC - an item was subscribed (%ld)\n", long(record.m_nPublishedFileId));
    // The map has no "id" key, because no request of this program is being answered; scripts tell
    // these events apart by "event_type".
    const int32_t map = NewMap();
    Add(map, "event_type", "ugc_item_subscribed");
    AddId(map, "published_file_id", record.m_nPublishedFileId);
    Post(map);
}

void OnUnsubscribed(const RemoteStoragePublishedFileNotification_t& record)
{
    if (!ThisApp(record.m_nAppID)) return;
    dbg_csol->Output("Steam UGC - an item was unsubscribed (%ld)\n", long(record.m_nPublishedFileId));
    const int32_t map = NewMap();
    Add(map, "event_type", "ugc_item_unsubscribed");
    AddId(map, "published_file_id", record.m_nPublishedFileId);
    Post(map);
}

void OnInstalled(const ItemInstalled_t& record)
{
    if (!ThisApp(record.m_unAppID)) return;
    // The log shows only the low 32 bits of the item id, in hexadecimal; the event below carries
    // the whole id.
    dbg_csol->Output("SteamUGC - an item was installed (%x)\n", unsigned(record.m_nPublishedFileId));
    // Done before the event is posted, so a script that reacts to the event can already read the
    // folder.
    if (Ugc()) AddWorkshopItemToWhitelist(record.m_nPublishedFileId);
    const int32_t map = NewMap();
    Add(map, "event_type", "ugc_item_installed");
    AddId(map, "published_file_id", record.m_nPublishedFileId);
    Post(map);
}

// The head of every result event: "id", "event_type", "result" (0 for an I/O failure).
int32_t ResultMap(int32_t id, const char* type, bool ioFailure, int32_t result)
{
    const int32_t map = NewMap();
    Add(map, "id", double(id));
    Add(map, "event_type", type);
    Add(map, "result", double(ioFailure ? 0 : result));
    return map;
}

void OnDownload(const RemoteStorageDownloadUGCResult_t& record, bool ioFailure,
                SteamCallResult<RemoteStorageDownloadUGCResult_t>& self)
{
    const int32_t map = ResultMap(self.id, "ugc_download", ioFailure, record.m_eResult);
    // One byte longer than the record's field and filled with zeros, so the copy is terminated
    // even when the field is full.
    char name[sizeof record.m_pchFileName + 1] = {};
    std::memcpy(name, record.m_pchFileName, sizeof record.m_pchFileName);
    Add(map, "original_filename", name);
    // This is the name the script passed in, kept by Request, and not the full path Steam wrote
    // to.
    Add(map, "dest_filename", self.text.c_str());
    AddId(map, "ugc_handle", record.m_hFile);
    Post(map);
}

void OnCreateItem(const CreateItemResult_t& record, bool ioFailure, SteamCallResult<CreateItemResult_t>& self)
{
    const int32_t map = ResultMap(self.id, "ugc_create_item", ioFailure, record.m_eResult);
    Add(map, "legal_agreement_required", record.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1.0 : 0.0);
    AddId(map, "published_file_id", record.m_nPublishedFileId);
    Post(map);
}

void OnSubmitItemUpdate(const SubmitItemUpdateResult_t& record, bool ioFailure,
                        SteamCallResult<SubmitItemUpdateResult_t>& self)
{
    const int32_t map = ResultMap(self.id, "ugc_update_item", ioFailure, record.m_eResult);
    Add(map, "legal_agreement_required", record.m_bUserNeedsToAcceptWorkshopLegalAgreement ? 1.0 : 0.0);
    Post(map);
}

// Both operations answer with the same record type, so the template argument picks the event name.
// Each instance is still a plain function that fits the handler pointer.
template <bool Subscribe>
void OnSubscription(const RemoteStorageSubscriptionResult_t& record, bool ioFailure,
                    SteamCallResult<RemoteStorageSubscriptionResult_t>& self)
{
    const int32_t map = ResultMap(self.id, Subscribe ? "ugc_subscribe_item" : "ugc_unsubscribe_item",
                                  ioFailure, record.m_eResult);
    AddId(map, "published_file_id", record.m_nPublishedFileId);
    Post(map);
}

// Fixed-size texts of a details record, never read past their end.
std::string Field(const char* text, size_t size)
{
    // The length ends at the first NUL or at the field's size: an 8-byte field holding "map" gives
    // 3 characters, and one without a NUL gives all 8.
    return std::string(text, strnlen(text, size));
}

// Fills the keys for one item, both for a single details request and for each entry of a query's
// list, so scripts see the same names in either place.
void AddUGCDetailsToMap(int32_t map, const SteamUGCDetails_t& d)
{
    AddId(map, "published_file_id", d.m_nPublishedFileId);
    Add(map, "result", double(d.m_eResult));
    Add(map, "file_type", double(d.m_eFileType));
    Add(map, "creator_app_id", double(d.m_nCreatorAppID));
    Add(map, "consumer_app_id", double(d.m_nConsumerAppID));
    Add(map, "title", Field(d.m_rgchTitle, sizeof d.m_rgchTitle).c_str());
    Add(map, "description", Field(d.m_rgchDescription, sizeof d.m_rgchDescription).c_str());
    AddId(map, "steam_id_owner", d.m_ulSteamIDOwner);
    Add(map, "time_created", double(d.m_rtimeCreated));
    Add(map, "time_updated", double(d.m_rtimeUpdated));
    Add(map, "time_added_to_user_list", double(d.m_rtimeAddedToUserList));
    Add(map, "visibility", double(d.m_eVisibility));
    Add(map, "banned", d.m_bBanned ? 1.0 : 0.0);
    Add(map, "accepted_for_use", d.m_bAcceptedForUse ? 1.0 : 0.0);
    Add(map, "tags_truncated", d.m_bTagsTruncated ? 1.0 : 0.0);
    Add(map, "tags", Field(d.m_rgchTags, sizeof d.m_rgchTags).c_str());
    AddId(map, "handle_file", d.m_hFile);
    AddId(map, "handle_preview_file", d.m_hPreviewFile);
    Add(map, "filename", Field(d.m_pchFileName, sizeof d.m_pchFileName).c_str());
    Add(map, "file_size", double(d.m_nFileSize));
    Add(map, "preview_file_size", double(d.m_nPreviewFileSize));
    Add(map, "url", Field(d.m_rgchURL, sizeof d.m_rgchURL).c_str());
    Add(map, "votes_up", double(d.m_unVotesUp));
    Add(map, "votes_down", double(d.m_unVotesDown));
    Add(map, "score", double(d.m_flScore));
    Add(map, "num_children", double(d.m_unNumChildren));
    // The low half of the owner's Steam id is the account number, small enough for a double to
    // hold exactly.
    Add(map, "account_id_owner", double(uint32_t(d.m_ulSteamIDOwner & 0xFFFFFFFFu)));
}

void OnItemDetails(const SteamUGCRequestUGCDetailsResult_t& record, bool ioFailure,
                   SteamCallResult<SteamUGCRequestUGCDetailsResult_t>& self)
{
    // This record keeps its result inside the details. An I/O failure becomes 0, which differs
    // from k_EResultOK, so the details are then left out.
    const int32_t result = ioFailure ? 0 : record.m_details.m_eResult;
    const int32_t map = ResultMap(self.id, "ugc_item_details", ioFailure, result);
    Add(map, "cached_data", record.m_bCachedData ? 1.0 : 0.0);
    // "result" is added a second time here, with the same value ResultMap has already stored.
    if (result == k_EResultOK) AddUGCDetailsToMap(map, record.m_details);
    Post(map);
}

// A new list holding a details map (marked as a map) per result that can be fetched.
int32_t ResultsList(UGCQueryHandle_t query, uint32_t count)
{
    // Held from the search for a free slot until the list is filled, so no other holder of this
    // lock can take the slot or see the list half built.
    DS_AutoMutex lock;
    const int32_t handle = FindFreeDsListIndex();
    // On -1 the caller posts its event without "results_list".
    if (handle < 0) return -1;
    auto* list = new CDS_List;
    // Once stored in the table, the list is reached through its handle, which is what the event
    // carries.
    thelists.items[handle] = list;
    for (uint32_t i = 0; i < count; ++i)
    {
        SteamUGCDetails_t details{};
        // A result that cannot be fetched is skipped, so the list may be shorter than the event's
        // "num_results".
        if (!Ugc()->GetQueryUGCResult(query, i, &details)) continue;
        const int32_t map = NewMap();
        AddUGCDetailsToMap(map, details);
        RValue value{};
        SetReal(&value, map);
        // The handle is stored as a plain number; this mark, set after SetReal has filled the
        // value, is what tells it from an ordinary number.
        value.kind |= KIND_MARK_DS_MAP;
        list->Add(&value);
    }
    return handle;
}

void OnQuery(const SteamUGCQueryCompleted_t& record, bool ioFailure,
             SteamCallResult<SteamUGCQueryCompleted_t>& self)
{
    const int32_t map = ResultMap(self.id, "ugc_query", ioFailure, record.m_eResult);
    Add(map, "num_results", double(record.m_unNumResultsReturned));
    Add(map, "total_matching", double(record.m_unTotalMatchingResults));
    AddId(map, "ugc_query_handle", record.m_handle);
    Add(map, "cached_data", record.m_bCachedData ? 1.0 : 0.0);
    // Without a successful result and at least one entry there is no list, so scripts must expect
    // "results_list" to be absent.
    if (!ioFailure && record.m_eResult == k_EResultOK && record.m_unNumResultsReturned > 0 && Ugc())
    {
        const int32_t list = ResultsList(record.m_handle, record.m_unNumResultsReturned);
        if (list >= 0)
        {
            RValue value{};
            SetReal(&value, list);
            // Marks the number as a list handle, in the same way as the maps inside the list are
            // marked.
            value.kind |= KIND_MARK_DS_LIST;
            F_DsMapAdd_Internal(map, "results_list", &value);
        }
    }
    // Steam keeps a query's results until it is released, so this comes after ResultsList has
    // copied them. It also runs for failed queries, which hold their handle too.
    if (Ugc()) Ugc()->ReleaseQueryUGCRequest(record.m_handle);
    Post(map);
}

// Registers a one-shot handler with a new request id for `call`; -1 when the call did not start
// (handle 0), for which no result would ever come.
template <typename Record>
int32_t Request(SteamAPICall_t call, typename SteamCallResult<Record>::Handler handler,
                const char* text = nullptr)
{
    if (call == 0) return -1;
    auto* result = new SteamCallResult<Record>(handler, true);
    // The id and text are set before the registration, so the handler finds them complete.
    result->id = Steam_NextRequestId();
    if (text) result->text = text;
    // From here the object belongs to the call-result machinery: it deletes itself after its
    // handler, or shut-down frees it. It is still alive for the return below, because results are
    // delivered later, when callbacks are run.
    result->Set(call);
    return result->id;
}

CDS_Map* ClearedMap(int32_t handle)
{
    CDS_Map* map = GetDsMap(handle);
    // Emptied so that keys from an earlier call do not survive. An unknown handle gives null, and
    // callers then write nothing.
    if (map) map->Clear();
    return map;
}
} // namespace

void Steam_UGC_Init()
{
    // Subscribing and unsubscribing share one record type and differ only in the callback id,
    // hence two objects with separate handlers.
    auto* subscribed = new SteamNotification<RemoteStoragePublishedFileNotification_t>(OnSubscribed);
    auto* unsubscribed = new SteamNotification<RemoteStoragePublishedFileNotification_t>(OnUnsubscribed);
    auto* installed = new SteamNotification<ItemInstalled_t>(OnInstalled);
    Steam_RegisterCallback(subscribed, k_iRemoteStoragePublishedFileSubscribed);
    Steam_RegisterCallback(unsubscribed, k_iRemoteStoragePublishedFileUnsubscribed);
    Steam_RegisterCallback(installed, k_iItemInstalled);
    s_subscribed = subscribed;
    s_unsubscribed = unsubscribed;
    s_installed = installed;
    if (Steam_LoggedOn()) dbg_csol->Output("Logged in steam user id %ld\n", long(Steam_User_GetSteamID()));
    // The notifications are already registered at this point, so Steam_UGC_Shutdown has work to do
    // even after this early return.
    if (!Ugc())
    {
        dbg_csol->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    // Items installed before this run send no new notification, so their folders are added here.
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    dbg_csol->Output("Found %d subscribed items\n", int(count));
    std::vector<PublishedFileId_t> items(count);
    const uint32_t got = count ? Ugc()->GetSubscribedItems(items.data(), count) : 0;
    // Bounded by both numbers: only the first `got` entries were filled, and the vector holds
    // `count`. With 5 subscribed and 3 returned, three items are handled.
    for (uint32_t i = 0; i < got && i < count; ++i)
        AddWorkshopItemToWhitelist(items[i]);
}

void Steam_UGC_Shutdown()
{
    for (CCallbackBase** callback : {&s_subscribed, &s_unsubscribed, &s_installed})
    {
        if (!*callback) continue;
        // Unregistered before the delete, so that Steam cannot call an object that is gone.
        Steam_UnregisterCallback(*callback);
        delete *callback;
        *callback = nullptr;
    }
}

int32_t Steam_Ugc_CreateItem(uint32_t appId, int32_t fileType)
{
    // The Steam call is made first and its handle passed on, so -1 covers both a missing interface
    // and a call that did not start. The same pattern serves the other requests below.
    return Ugc() ? Request<CreateItemResult_t>(Ugc()->CreateItem(appId, fileType), OnCreateItem) : -1;
}

uint64_t Steam_Ugc_StartItemUpdate(uint32_t appId, uint64_t item)
{
    // The handle returned here is what the SetItem functions and Steam_Ugc_SubmitItemUpdate take;
    // 0 means there is no interface.
    return Ugc() ? Ugc()->StartItemUpdate(appId, item) : 0;
}

int32_t Steam_Ugc_SetItemTitle(uint64_t update, const char* title)
{
    return Ugc() && Ugc()->SetItemTitle(update, title ? title : "") ? 1 : 0;
}

int32_t Steam_Ugc_SetItemDesc(uint64_t update, const char* text)
{
    return Ugc() && Ugc()->SetItemDescription(update, text ? text : "") ? 1 : 0;
}

int32_t Steam_Ugc_SetItemVis(uint64_t update, int32_t visibility)
{
    return Ugc() && Ugc()->SetItemVisibility(update, visibility) ? 1 : 0;
}

int32_t Steam_Ugc_SetItemTags(uint64_t update, const char** tags, int32_t count)
{
    // Only refers to the caller's array, so the tags must stay valid until SetItemTags returns.
    const SteamParamStringArray_t array{tags, count};
    return Ugc() && Ugc()->SetItemTags(update, &array) ? 1 : 0;
}

int32_t Steam_Ugc_SetItemContent(uint64_t update, const char* folder)
{
    char path[4096] = {};
    // The save area is tried first and the bundle second, so a folder in the save area hides one
    // of the same name in the bundle. A path that resolves but is not an existing directory also
    // moves on to the bundle.
    if (LoadSave::_GetSaveFileName(path, sizeof path, folder) != 0 || !path[0] || !DirectoryExists(path))
    {
        // Cleared so that the path from the first attempt cannot pass for a result of the second.
        path[0] = 0;
        if (LoadSave::_GetBundleFileName(path, sizeof path, folder) != 0 || !path[0] ||
            !DirectoryExists(path))
        {
            dbg_csol->Output("ERROR:failed to find content directory %s\n", folder ? folder : "");
            return 0;
        }
    }
    dbg_csol->Output("Found content directory: %s\n", path);
    // A missing interface gives 0 here as well, after the folder has already been reported as
    // found.
    const int32_t result = Ugc() && Ugc()->SetItemContent(update, path) ? 1 : 0;
    dbg_csol->Output("SetItemContent result=%d\n", result);
    return result;
}

int32_t Steam_Ugc_SetItemPreview(uint64_t update, const char* file)
{
    const std::string path = Steam_LocalFile(file);
    if (path.empty())
    {
        dbg_csol->Output("ERROR:failed to find preview file %s\n", file ? file : "");
        return 0;
    }
    dbg_csol->Output("found preview file: %s\n", path.c_str());
    const int32_t result = Ugc() && Ugc()->SetItemPreview(update, path.c_str()) ? 1 : 0;
    dbg_csol->Output("SetItemPreview result=%d\n", result);
    return result;
}

int32_t Steam_Ugc_SubmitItemUpdate(uint64_t update, const char* note)
{
    // Ends the stage of setting fields; the outcome arrives as a "ugc_update_item" event with the
    // returned id.
    return Ugc() ? Request<SubmitItemUpdateResult_t>(Ugc()->SubmitItemUpdate(update, note ? note : ""),
                                                     OnSubmitItemUpdate)
                 : -1;
}

int32_t Steam_Ugc_GetItemUpdateProgress(uint64_t update, int32_t map)
{
    // Indexed by Steam's status number, so the order must stay that of Steam's own enumeration.
    static const char* const kStatus[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                          "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    uint64_t processed = 0, total = 0;
    // Without the interface the status is 0, which reads as "Invalid" with both byte counts at 0.
    const int status = Ugc() ? Ugc()->GetItemUpdateProgress(update, &processed, &total) : 0;
    // Status 3 gives "UploadingContent"; a 6 is outside the table and gives "unknown", while
    // "status_code" still carries the number itself.
    const char* text = status >= 0 && status <= 5 ? kStatus[status] : "unknown";
    if (map >= 0 && ClearedMap(map))
    {
        Add(map, "status_code", double(status));
        Add(map, "status_string", text);
        Add(map, "bytes_processed", double(processed));
        Add(map, "bytes_total", double(total));
    }
    return 1;
}

int32_t Steam_Ugc_SubscribeItem(uint64_t item)
{
    // Steam answers both subscribe and unsubscribe with this record; the template argument keeps
    // their events apart.
    return Ugc()
               ? Request<RemoteStorageSubscriptionResult_t>(Ugc()->SubscribeItem(item), OnSubscription<true>)
               : -1;
}

int32_t Steam_Ugc_UnsubscribeItem(uint64_t item)
{
    return Ugc() ? Request<RemoteStorageSubscriptionResult_t>(Ugc()->UnsubscribeItem(item),
                                                              OnSubscription<false>)
                 : -1;
}

int32_t Steam_Ugc_NumSubscribedItems()
{
    return Ugc() ? int32_t(Ugc()->GetNumSubscribedItems()) : 0;
}

int32_t Steam_Ugc_GetSubscribedItems(int32_t list)
{
    if (list < 0 || !Ugc()) return 0;
    // The handle is checked before Steam is asked, so an unknown list costs no call and gives 0.
    CDS_List* target = DS_Handles::Lookup(thelists, listnumb, list);
    if (!target) return 0;
    const uint32_t count = Ugc()->GetNumSubscribedItems();
    std::vector<PublishedFileId_t> items(count);
    // Limited to the size of the vector: if 10 were announced and 12 reported, only 10 are read.
    const uint32_t got = count ? std::min(Ugc()->GetSubscribedItems(items.data(), count), count) : 0;
    // Emptied only after the fetch, so the early returns above leave the script's list as it was.
    target->Clear();
    for (uint32_t i = 0; i < got; ++i)
    {
        RValue value{};
        // Kept as a 64-bit integer so the id can be passed back unchanged to the other item
        // functions.
        SetInt64(&value, int64_t(items[i]));
        target->Add(&value);
    }
    return int32_t(got);
}

int32_t Steam_Ugc_GetItemInstallInfo(uint64_t item, int32_t map)
{
    if (!Ugc()) return 0;
    const uint32_t state = Ugc()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool exists = Ugc()->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = 0;
    // The map is cleared before `exists` is tested, so for an item that is not installed the
    // script gets an empty map and not old values.
    if (map >= 0 && ClearedMap(map) && exists)
    {
        Add(map, "size_on_disk", double(size));
        Add(map, "legacy_item", state & kStateLegacy ? 1.0 : 0.0);
        Add(map, "folder", folder);
    }
    if (!exists) return 0;
    // Runs even when no map was given, so a lookup alone is enough to make the folder readable.
    AddFolderToWhitelist(folder, state);
    return 1;
}

int32_t Steam_Ugc_GetItemUpdateInfo(uint64_t item, int32_t map)
{
    if (!Ugc()) return 0;
    uint64_t downloaded = 0, total = 0;
    // The return value and the map's contents depend on this call alone; the state flags only fill
    // in the fields.
    const bool exists = Ugc()->GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = Ugc()->GetItemState(item);
    if (map >= 0 && ClearedMap(map) && exists)
    {
        // The state is a set of bits, so several fields can be 1 together: a state of 12 (4 + 8)
        // gives "is_installed" and "needs_update" and leaves the other flags at 0.
        Add(map, "needs_update", state & kStateNeedsUpdate ? 1.0 : 0.0);
        Add(map, "is_downloading", state & kStateDownloading ? 1.0 : 0.0);
        Add(map, "bytes_downloaded", double(downloaded));
        Add(map, "bytes_total", double(total));
        Add(map, "is_legacy", state & kStateLegacy ? 1.0 : 0.0);
        Add(map, "is_download_pending", state & kStateDownloadPending ? 1.0 : 0.0);
        Add(map, "is_installed", state & kStateInstalled ? 1.0 : 0.0);
    }
    return exists ? 1 : 0;
}

int32_t Steam_Ugc_RequestItemDetails(uint64_t item, int32_t maxAge)
{
    // The age is in seconds and says how old a cached answer may be. It is unsigned for Steam, so
    // -1 becomes 4294967295 and accepts practically any cached answer.
    return Ugc() ? Request<SteamUGCRequestUGCDetailsResult_t>(
                       Ugc()->RequestUGCDetails(item, uint32_t(maxAge)), OnItemDetails)
                 : -1;
}

uint64_t Steam_Ugc_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page)
{
    if (!Ugc()) return 0;
    const AccountID_t account = Steam_User_GetAccountID();
    // Queries the current user's own items. The creator app is passed as 0 and the consumer app is
    // this one; the Ex variant leaves both to the caller.
    return Ugc()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, 0, Steam_AppId(),
                                            uint32_t(page));
}

uint64_t Steam_Ugc_CreateQueryUserEx(int32_t listType, int32_t matchingType, int32_t sortOrder, int32_t page,
                                     int32_t account, int32_t creatorApp, int32_t consumerApp)
{
    // Scripts pass the account as a signed number; the conversion keeps the bits, so an account
    // number above 2^31 that arrives negative comes out right.
    return Ugc() ? Ugc()->CreateQueryUserUGCRequest(AccountID_t(account), listType, matchingType, sortOrder,
                                                    AppId_t(creatorApp), AppId_t(consumerApp), uint32_t(page))
                 : 0;
}

uint64_t Steam_Ugc_CreateQueryAll(int32_t queryType, int32_t matchingType, int32_t page)
{
    // As for the user query, the creator app is 0 and the consumer app is this one.
    return Ugc() ? Ugc()->CreateQueryAllUGCRequest(queryType, matchingType, 0, Steam_AppId(), uint32_t(page))
                 : 0;
}

uint64_t Steam_Ugc_CreateQueryAllEx(int32_t queryType, int32_t matchingType, int32_t page, int32_t creatorApp,
                                    int32_t consumerApp)
{
    return Ugc() ? Ugc()->CreateQueryAllUGCRequest(queryType, matchingType, AppId_t(creatorApp),
                                                   AppId_t(consumerApp), uint32_t(page))
                 : 0;
}

int32_t Steam_Ugc_QuerySetCloudFileFilter(uint64_t query, const char* name)
{
    // This and the query setters below act on a handle from one of the create functions and belong
    // before Steam_Ugc_SendQuery. They return 1 when Steam accepts the setting, and 0 when it
    // refuses or the interface is missing.
    return Ugc() && Ugc()->SetCloudFileNameFilter(query, name ? name : "") ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetMatchAnyTag(uint64_t query, int32_t value)
{
    // Any non-zero value, negative ones included, counts as true.
    return Ugc() && Ugc()->SetMatchAnyTag(query, value != 0) ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetSearchText(uint64_t query, const char* text)
{
    return Ugc() && Ugc()->SetSearchText(query, text ? text : "") ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetRankedByTrendDays(uint64_t query, int32_t days)
{
    return Ugc() && Ugc()->SetRankedByTrendDays(query, uint32_t(days)) ? 1 : 0;
}

int32_t Steam_Ugc_QueryAddRequiredTag(uint64_t query, const char* tag)
{
    return Ugc() && Ugc()->AddRequiredTag(query, tag ? tag : "") ? 1 : 0;
}

int32_t Steam_Ugc_QueryAddExcludedTag(uint64_t query, const char* tag)
{
    return Ugc() && Ugc()->AddExcludedTag(query, tag ? tag : "") ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetReturnLongDesc(uint64_t query, int32_t value)
{
    return Ugc() && Ugc()->SetReturnLongDescription(query, value != 0) ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetReturnTotalOnly(uint64_t query, int32_t value)
{
    return Ugc() && Ugc()->SetReturnTotalOnly(query, value != 0) ? 1 : 0;
}

int32_t Steam_Ugc_QuerySetAllowCachedResponse(uint64_t query, int32_t seconds)
{
    return Ugc() && Ugc()->SetAllowCachedResponse(query, uint32_t(seconds)) ? 1 : 0;
}

int32_t Steam_Ugc_SendQuery(uint64_t query)
{
    // OnQuery releases the handle once the result is in, so each query is sent once and a further
    // page needs a new query.
    return Ugc() ? Request<SteamUGCQueryCompleted_t>(Ugc()->SendQueryUGCRequest(query), OnQuery) : -1;
}

int32_t Steam_Ugc_Download(uint64_t handle, const char* name)
{
    char path[4096] = {};
    // Steam writes straight to the path it is given, so the name is resolved within the save area
    // first and a refusal ends the call before anything is requested.
    if (LoadSave::_GetSaveFileName(path, sizeof path, name) != 0 || !path[0])
    {
        dbg_csol->Output("steam_ugc_download: \"%s\" is outside the save area\n", name ? name : "");
        return -1;
    }
    ISteamRemoteStorage* storage = g_SteamContext ? g_SteamContext->remoteStorage : nullptr;
    if (!storage) return -1;
    // The script's own name goes along, and OnDownload returns it as "dest_filename"; the resolved
    // path is used only for the Steam call.
    return Request<RemoteStorageDownloadUGCResult_t>(storage->UGCDownloadToLocation(handle, path, 0),
                                                     OnDownload, name);
}
