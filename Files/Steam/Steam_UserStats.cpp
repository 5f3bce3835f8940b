// User stats, achievements and leaderboards. Stats work once Steam reported them received;
// changes are stored once per step. A leaderboard is known by a handle looked up by name,
// asynchronously; uploads and downloads asked for before the handle is known wait in a queue and
// are sent when the look-up finds it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Steam/Steam.h"
#include "Files/Steam/Steam_Callbacks.h"
#include "Files/Steam/Steam_Modules.h"
#include "Files/Support/Base64.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/Mutex.h"

namespace
{
// ---- Records ------------------------------------------------------------------------------------

constexpr int kNameBytes = 128;
// Caps what one record can carry: the result handler clamps Steam's entry count to this, so an
// answer with 250 entries keeps its first 100.
constexpr int kMaxEntries = 100;
constexpr int kMaxDetails = 64;
constexpr int kMaxDetailBytes = kMaxDetails * 4;
// Packed size of one entry: user id at 0, rank at 8, score at 12, details count at 16, UGC handle
// at 20 (8 + 4 + 4 + 4 + 8). Writer and reader both use these literal offsets, so change them
// together.
constexpr int kEntryBytes = 28;
// The download record's buffer: handle, name, count, 100 entries, 100 details blocks of 65 words.
constexpr int kOffsetName = 8;
constexpr int kOffsetCount = kOffsetName + kNameBytes;
// The count at 136 ends at 140; the entries start at 144. With 28 bytes each they end at 144 +
// 2800 = 2944, where the details blocks begin.
constexpr int kOffsetEntries = 144;
constexpr int kOffsetDetails = kOffsetEntries + kMaxEntries * kEntryBytes;
constexpr int kDownloadBytes = kOffsetDetails + kMaxEntries * (kMaxDetails + 1) * 4;
// Pins the sum 2944 + 100 * 65 * 4, so a changed limit or entry size stops the build until the
// layout is looked at again.
static_assert(kDownloadBytes == 28944);

// One entry per name asked for. An entry that is not `found` stands for a look-up still under way;
// one that ends without a leaderboard removes the entry, so a later request for the name starts
// afresh.
struct LeaderboardInfo
{
    SteamLeaderboard_t handle = 0;
    std::string name; // at most 127 characters
    bool found = false;
    // Set by the find-or-create path alone, so a name first met through a plain find can still be
    // created once.
    bool createRequested = false;
};

// Holds everything needed to send an upload or download later, because the script call that made
// it has long returned by the time the handle arrives.
struct SLBRequest
{
    std::string name;
    bool upload = false;
    int32_t type = 0; // downloads: 0 global, 1 around the user, 2 friends
    int32_t score = 0;
    int32_t start = 0, end = 0;
    int32_t method = 1; // uploads: 2 forced, else 1
    int32_t id = 0;     // the upload id, or the download record's request id
    std::vector<int32_t> details;
};

bool s_statsReady = false;
// Set by successful changes and cleared once Steam accepts a store, so many changes in one step
// cost a single StoreStats call.
bool s_storeStats = false;
int32_t s_postId = 1;
std::vector<LeaderboardInfo> s_leaderboards;
std::vector<SLBRequest> s_queue; // newest first
CCallbackBase* s_received = nullptr;
CCallbackBase* s_stored = nullptr;
CCallbackBase* s_achievementStored = nullptr;

ISteamUserStats* Stats()
{
    return g_SteamContext ? g_SteamContext->userStats : nullptr;
}

// Makes the key under which a leaderboard is kept. Creation, uploads and downloads all pass
// through it, so a 200-byte name is cut to the same 127 bytes each time and finds the same entry.
// Null becomes an empty name.
std::string BoardName(const char* name)
{
    std::string text(name ? name : "");
    if (text.size() >= kNameBytes) text.resize(kNameBytes - 1);
    return text;
}

// Gives an empty string instead of null when Steam is absent or knows no name, so callers can
// print and copy the result directly.
const char* NameOf(SteamLeaderboard_t board)
{
    const char* name = Stats() ? Stats()->GetLeaderboardName(board) : nullptr;
    return name ? name : "";
}

// Compares only the low 32 bits of the game id; the upper half is dropped by the cast. Records
// that belong to another game are ignored by the handlers.
bool ThisGame(uint64_t gameId)
{
    return uint32_t(gameId) == Steam_AppId();
}

// Opens the stats functions, which answer 0 until `s_statsReady` is set here. A failed result is
// only logged and leaves the flag as it was.
void OnStatsReceived(const UserStatsReceived_t& record)
{
    if (!ThisGame(record.m_nGameID)) return;
    if (record.m_eResult == k_EResultOK)
    {
        dbg_csol->Output("Received stats and achievements from Steam\n");
        s_statsReady = true;
    }
    else
        dbg_csol->Output("RequestStats - failed: %d\n", record.m_eResult);
}

void OnStatsStored(const UserStatsStored_t& record)
{
    if (!ThisGame(record.m_nGameID)) return;
    if (record.m_eResult == k_EResultOK)
        dbg_csol->Output("StoreStats - success\n");
    else if (record.m_eResult == k_EResultInvalidParam)
        dbg_csol->Output("StoreStats - some failed to validate\n");
    else
        dbg_csol->Output("Error storing stats\n");
}

void OnAchievementStored(const UserAchievementStored_t& record)
{
    if (ThisGame(record.m_nGameID)) dbg_csol->Output("achievement store SUCCESS\n");
}

// ---- Leaderboards -------------------------------------------------------------------------------

LeaderboardInfo* FindBoard(const std::string& name)
{
    // The returned pointer goes into the vector's storage, so it must not be kept across anything
    // that adds or removes an entry.
    for (LeaderboardInfo& board : s_leaderboards)
        if (board.name == name) return &board;
    return nullptr;
}

// The pending download record of `id`, or null. Under "HttpMutex".
HTTP_REQ_CONTEXT* DownloadRecord(int32_t id)
{
    // Completed records are skipped, so a result can neither be written twice nor overwrite one
    // that is waiting to be turned into an event.
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
        if (request->m_id == id && request->m_state != HTTP_STATE_COMPLETE) return request;
    return nullptr;
}

// Ends a download that will get no entries. A negative status makes LeaderboardDownloadAsync
// report failure without reading the buffer. Does nothing when no pending record has the id.
void CompleteDownload(int32_t id, int32_t status)
{
    MutexLock hold(HttpMutex_Get());
    HTTP_REQ_CONTEXT* request = DownloadRecord(id);
    if (!request) return;
    request->m_httpStatus = status;
    request->m_state = HTTP_STATE_COMPLETE;
}

void OnFindResult(const LeaderboardFindResult_t& record, bool ioFailure,
                  SteamCallResult<LeaderboardFindResult_t>& self);

// Used for the first attempt and for retries, so everything the call needs is kept in the handler:
// `text` is the name, `a` the sort method plus one or 0 for a plain find, and `b` the display
// type.
void StartFind(SteamCallResult<LeaderboardFindResult_t>* handler)
{
    const bool create = handler->a != 0;
    const SteamAPICall_t call =
        create ? Stats()->FindOrCreateLeaderboard(handler->text.c_str(), handler->a - 1, handler->b)
               : Stats()->FindLeaderboard(handler->text.c_str());
    handler->Set(call);
}

// Starts a look-up of `name` (a plain find, or find-or-create with a sort method and display type).
void LookUp(const std::string& name, bool create, int32_t sortMethod, int32_t displayType)
{
    auto* handler = new SteamCallResult<LeaderboardFindResult_t>(OnFindResult, true);
    handler->text = name;
    // The shift by one keeps sort method 0 apart from a plain find: method 0 is stored as 1 and
    // method 2 as 3, and StartFind subtracts the one again.
    handler->a = create ? sortMethod + 1 : 0;
    handler->b = displayType;
    StartFind(handler);
}

// Returns true only when the handle can be used. A known name whose look-up is still running
// yields handle 0 and false, and an unknown name starts its look-up and leaves `*handle`
// untouched.
bool GetLeaderboardHandle(const std::string& name, SteamLeaderboard_t* handle)
{
    if (LeaderboardInfo* board = FindBoard(name))
    {
        *handle = board->handle;
        return board->found;
    }
    // The entry must exist before the look-up starts: OnFindResult searches for it by name, and it
    // keeps a second request for the same name from starting another look-up.
    s_leaderboards.push_back(LeaderboardInfo{0, name, false, false});
    LookUp(name, false, 0, 0);
    return false;
}

void GetLeaderboardHandleCreate(const std::string& name, int32_t sortMethod, int32_t displayType)
{
    LeaderboardInfo* board = FindBoard(name);
    if (!board)
    {
        s_leaderboards.push_back(LeaderboardInfo{0, name, false, false});
        board = &s_leaderboards.back();
    }
    // Repeated creation of the same name ends here, whatever sort method or display type the later
    // call passes.
    if (board->createRequested) return;
    board->createRequested = true;
    LookUp(name, true, sortMethod, displayType);
}

// Turns the result of an upload into a script event at once, without the HTTP record that
// downloads use. `post_id` is the number Steam_UserStats_UploadScore returned, so a script can
// match the two.
void OnUploadResult(const LeaderboardScoreUploaded_t& record, bool ioFailure,
                    SteamCallResult<LeaderboardScoreUploaded_t>& self)
{
    // A failed call's record holds nothing: its leaderboard and score are the ones sent.
    const char* name = ioFailure ? self.text.c_str() : NameOf(record.m_hSteamLeaderboard);
    int success = 0, updated = 0;
    if (ioFailure)
        dbg_csol->Output("IO Error uploading score %d to \"%s\"\n", self.a, name);
    else if (record.m_bSuccess)
    {
        // Success and update are separate answers: a score that Steam accepted but did not store
        // as the new one gives success 1 and updated 0.
        success = 1;
        updated = record.m_bScoreChanged ? 1 : 0;
        dbg_csol->Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                 : "uploaded score %d to lb %s - score was not updated\n",
                         record.m_nScore, name);
    }
    else
        dbg_csol->Output("Failed to upload score %d to \"%s\"\n", record.m_nScore, name);
    const int32_t map = CreateDsMap(0);
    F_DsMapAdd_Internal(map, "event_type", "leaderboard_upload");
    F_DsMapAdd_Internal(map, "lb_name", name);
    F_DsMapAdd_Internal(map, "success", double(success));
    F_DsMapAdd_Internal(map, "updated", double(updated));
    F_DsMapAdd_Internal(map, "post_id", double(self.id));
    F_DsMapAdd_Internal(map, "score", double(ioFailure ? self.a : record.m_nScore));
    CreateAsynEventWithDSMap(map, STEAM_ASYNC_EVENT);
}

// Copies Steam's entries into the pending record's buffer and marks it complete;
// LeaderboardDownloadAsync later builds the event from those bytes. The mutex is held throughout,
// so the record stays in the list while it is filled.
void OnDownloadResult(const LeaderboardScoresDownloaded_t& record, bool ioFailure,
                      SteamCallResult<LeaderboardScoresDownloaded_t>& self)
{
    MutexLock hold(HttpMutex_Get());
    HTTP_REQ_CONTEXT* request = DownloadRecord(self.id);
    if (!request)
    {
        dbg_csol->Output("ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    if (ioFailure)
    {
        dbg_csol->Output("Download leaderboard scores: IO Failure\n");
        request->m_httpStatus = -1;
        request->m_state = HTTP_STATE_COMPLETE;
        return;
    }
    uint8_t* bytes = request->m_pBuffer;
    const int32_t count = std::clamp(record.m_cEntryCount, 0, kMaxEntries);
    std::memcpy(bytes, &record.m_hSteamLeaderboard, 8);
    const char* name = NameOf(record.m_hSteamLeaderboard);
    std::memset(bytes + kOffsetName, 0, kNameBytes);
    // The field was zeroed and at most 127 bytes are copied, so the name always ends in a zero.
    std::strncpy(reinterpret_cast<char*>(bytes + kOffsetName), name, kNameBytes - 1);
    std::memcpy(bytes + kOffsetCount, &count, 4);
    dbg_csol->Output("got scores for lb:%s %d entries\n", name, count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Both are cleared for each entry, so a failed read leaves zeros and not the values of the
        // entry before.
        LeaderboardEntry_t entry{};
        int32_t details[kMaxDetails + 1] = {};
        if (Stats())
            Stats()->GetDownloadedLeaderboardEntry(record.m_hSteamLeaderboardEntries, i, &entry, details + 1,
                                                   kMaxDetails);
        // The reader takes its length from this count, so it must not exceed the 64 words that
        // were fetched.
        entry.m_cDetails = std::clamp(entry.m_cDetails, 0, kMaxDetails);
        // Word 0 holds the count and the values follow from word 1: three details give 3, d0, d1,
        // d2 and then zeros. The block for entry 2 starts at 2944 + 2 * 260 = 3464.
        details[0] = entry.m_cDetails;
        uint8_t* at = bytes + kOffsetEntries + i * kEntryBytes;
        std::memcpy(at, &entry.m_steamIDUser, 8);
        std::memcpy(at + 8, &entry.m_nGlobalRank, 4);
        std::memcpy(at + 12, &entry.m_nScore, 4);
        std::memcpy(at + 16, &entry.m_cDetails, 4);
        std::memcpy(at + 20, &entry.m_hUGC, 8);
        std::memcpy(bytes + kOffsetDetails + i * (kMaxDetails + 1) * 4, details, sizeof details);
    }
    // The reader treats a status of 0 or more as success. It is written together with the state
    // under the mutex, after the buffer is filled.
    request->m_httpStatus = 1;
    request->m_state = HTTP_STATE_COMPLETE;
}

// Sends a request whose leaderboard handle is known; its result goes to a handler carrying its id.
void SendRequest(const SLBRequest& request, SteamLeaderboard_t handle)
{
    if (request.upload)
    {
        auto* handler = new SteamCallResult<LeaderboardScoreUploaded_t>(OnUploadResult, true);
        handler->id = request.id;
        handler->a = request.score;
        handler->text = request.name;
        handler->Set(Stats()->UploadLeaderboardScore(handle, request.method, request.score,
                                                     request.details.data(), int(request.details.size())));
        return;
    }
    auto* handler = new SteamCallResult<LeaderboardScoresDownloaded_t>(OnDownloadResult, true);
    handler->id = request.id;
    handler->Set(Stats()->DownloadLeaderboardEntries(handle, request.type, request.start, request.end));
}

// A queued request, sent once its look-up found the leaderboard.
void DoLBRequest(const SLBRequest& request, SteamLeaderboard_t handle)
{
    if (request.upload)
        dbg_csol->Output("Sending queued LB post: %s, %d \n", NameOf(handle), request.score);
    else
        dbg_csol->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", NameOf(handle), request.id,
                         request.type, request.start, request.end);
    SendRequest(request, handle);
}

// Sends `request` now when its leaderboard is known, else queues it (newest first).
void SendOrQueue(const SLBRequest& request)
{
    SteamLeaderboard_t handle = 0;
    if (GetLeaderboardHandle(request.name, &handle))
        SendRequest(request, handle);
    else
        s_queue.insert(s_queue.begin(), request);
}

// Goes through the whole queue, not just one name, and keeps requests whose leaderboard is still
// unknown in their old order.
void SendLBRequests()
{
    std::vector<SLBRequest> waiting;
    std::vector<SLBRequest> queue;
    // The queue is emptied into a local first, so a request added while sending cannot disturb the
    // loop.
    queue.swap(s_queue);
    for (const SLBRequest& request : queue)
    {
        const LeaderboardInfo* board = FindBoard(request.name);
        if (board && board->found)
            DoLBRequest(request, board->handle);
        else
            waiting.push_back(request);
    }
    // Requests queued meanwhile stay in front.
    s_queue.insert(s_queue.end(), waiting.begin(), waiting.end());
}

// Ends a look-up in one of three ways: an IO failure asks again, a found leaderboard releases the
// queue, and a definite "not found" clears out the name's requests and its entry.
void OnFindResult(const LeaderboardFindResult_t& record, bool ioFailure,
                  SteamCallResult<LeaderboardFindResult_t>& self)
{
    LeaderboardInfo* board = FindBoard(self.text);
    if (!board)
    {
        dbg_csol->Output("ERROR: failed to find entry for leaderboard: %s\n", self.text.c_str());
        return;
    }
    if (ioFailure)
    {
        dbg_csol->Output("IO Error finding leaderboard \"%s\" - retrying\n", self.text.c_str());
        StartFind(&self); // the same handler waits again, so it is not deleted
        return;
    }
    if (record.m_bLeaderboardFound)
    {
        dbg_csol->Output("found leaderboard: %s\n", self.text.c_str());
        // The handle and flag must be set before SendLBRequests, which sends only what it finds
        // marked as found.
        board->handle = record.m_hSteamLeaderboard;
        board->found = true;
        SendLBRequests();
        return;
    }
    dbg_csol->Output("Failed to find leaderboard \"%s\"\n", self.text.c_str());
    // Requests for other names keep their order. Downloads for this name are completed with -1 so
    // that their ids still get an event; uploads for it leave the queue.
    std::vector<SLBRequest> kept;
    for (const SLBRequest& request : s_queue)
    {
        if (request.name != self.text)
            kept.push_back(request);
        else if (!request.upload)
            CompleteDownload(request.id, -1);
    }
    s_queue.swap(kept);
    *board = s_leaderboards.back();
    // The last entry was copied over the removed one, so dropping the tail removes the name
    // without shifting the rest. This also holds when the removed entry is itself the last. The
    // order of the table has no meaning.
    s_leaderboards.pop_back();
}

// Escapes a name for the entries text as JSON does: quote, backslash and control characters.
std::string JsonEscaped(const char* text)
{
    std::string out;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text ? text : ""); *at; ++at)
    {
        if (*at == '"' || *at == '\\')
        {
            out += '\\';
            out += char(*at);
        }
        else if (*at < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", *at);
            out += escape;
        }
        else
            out += char(*at);
    }
    return out;
}

// Builds the script event from a completed download record, reading the layout that
// OnDownloadResult wrote. On a negative status the buffer is not touched, and the event carries an
// empty name, 0 entries and an empty entries text.
int32_t LeaderboardDownloadAsync(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t status = request->m_httpStatus;
    std::string name;
    std::string text;
    int32_t count = 0;
    if (status >= 0)
    {
        const uint8_t* bytes = request->m_pBuffer;
        name.assign(reinterpret_cast<const char*>(bytes + kOffsetName),
                    strnlen(reinterpret_cast<const char*>(bytes + kOffsetName), kNameBytes));
        std::memcpy(&count, bytes + kOffsetCount, 4);
        count = std::clamp(count, 0, kMaxEntries);
        text = "{\n\"entries\": [\n";
        for (int32_t i = 0; i < count; ++i)
        {
            const uint8_t* at = bytes + kOffsetEntries + i * kEntryBytes;
            CSteamID user = 0;
            int32_t rank = 0, score = 0, detailCount = 0;
            std::memcpy(&user, at, 8);
            std::memcpy(&rank, at + 8, 4);
            std::memcpy(&score, at + 12, 4);
            std::memcpy(&detailCount, at + 16, 4);
            detailCount = std::clamp(detailCount, 0, kMaxDetails);
            const char* persona = g_SteamContext && g_SteamContext->friends
                                      ? g_SteamContext->friends->GetFriendPersonaName(user)
                                      : "";
            const std::string escaped = JsonEscaped(persona);
            char head[64];
            std::snprintf(head, sizeof head, "%d", score);
            // The name is appended to the string and not formatted into `head`, since its length
            // has no bound here; `head` only ever takes one number.
            text += "{ \"name\":\"" + escaped + "\" , \"score\":" + head;
            std::snprintf(head, sizeof head, " , \"rank\":%d", rank);
            text += head;
            if (detailCount > 0)
            {
                // The final 4 steps over the count word at the start of the block.
                const uint8_t* details = bytes + kOffsetDetails + i * (kMaxDetails + 1) * 4 + 4;
                // Base64 turns each started group of 3 bytes into 4 characters: 3 details are 12
                // bytes, so 16 characters and one byte for the ending zero.
                std::vector<char> base64(4 * ((detailCount * 4 + 2) / 3) + 1);
                base64_encode(details, uint32_t(detailCount * 4), base64.data());
                text += ", \"data\":\"";
                text += base64.data();
                text += "\" }";
            }
            else
                text += " }";
            text += i + 1 < count ? ",\n" : "\n";
        }
        text += "]}";
    }
    const int32_t map = CreateDsMap(0);
    F_DsMapAdd_Internal(map, "event_type", "leaderboard_download");
    F_DsMapAdd_Internal(map, "id", double(request->m_id));
    F_DsMapAdd_Internal(map, "status", status >= 0 ? 0.0 : -1.0);
    F_DsMapAdd_Internal(map, "lb_name", name.c_str());
    F_DsMapAdd_Internal(map, "num_entries", double(count));
    F_DsMapAdd_Internal(map, "entries", text.c_str());
    *mapOut = map;
    return STEAM_ASYNC_EVENT;
}

// Shared by the three download functions. Returns the record's id, which comes back as `id` in the
// event, or -1 when not logged on.
int32_t Download(const char* name, int32_t type, int32_t start, int32_t end)
{
    if (!Steam_LoggedOn() || !Stats())
    {
        dbg_csol->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    int32_t id = 0;
    {
        // The lock covers only creating the record and reading its id; it is released before
        // SendOrQueue calls into Steam.
        MutexLock hold(HttpMutex_Get());
        auto* request =
            new HTTP_REQ_CONTEXT(nullptr, kDownloadBytes, LeaderboardDownloadAsync, nullptr, nullptr, false);
        request->m_httpStatus = 0;
        id = request->m_id;
    }
    SLBRequest queued;
    queued.name = BoardName(name);
    queued.type = type;
    queued.start = start;
    queued.end = end;
    queued.id = id;
    SendOrQueue(queued);
    return id;
}

// The caller owns the returned object and must hand it to Unregister. `number` has to be the
// callback number that belongs to `Record`; nothing here checks the pair.
template <typename Record> CCallbackBase* Register(void (*handler)(const Record&), int number)
{
    auto* callback = new SteamNotification<Record>(handler);
    Steam_RegisterCallback(callback, number);
    return callback;
}

void Unregister(CCallbackBase*& callback)
{
    if (!callback) return;
    // Unregistering comes before the delete so that no registration points at a freed object.
    // Setting the pointer to null makes a second call harmless.
    Steam_UnregisterCallback(callback);
    delete callback;
    callback = nullptr;
}

// Stats calls answer 0 until the stats are ready; a successful change sets the store flag.
int32_t Changed(bool done)
{
    if (done) s_storeStats = true;
    return done ? 1 : 0;
}

// Guards each stats call: callers use Stats() only after this returned true.
bool Ready()
{
    return s_statsReady && Stats();
}

// The float variable selects Steam's float version of GetStat. Average-rate stats are read the
// same way, so both getters share it.
double StatFloat(const char* name)
{
    float value = 0;
    return Ready() && Stats()->GetStat(name, &value) ? double(value) : 0;
}
} // namespace

void Steam_UserStats_Init()
{
    // The handlers are registered before the stats are requested below, so the answer finds its
    // receiver. The three pointers are overwritten, so a second Init needs a Shutdown in between.
    s_stored = Register<UserStatsStored_t>(OnStatsStored, k_iUserStatsStored);
    s_achievementStored = Register<UserAchievementStored_t>(OnAchievementStored, k_iUserAchievementStored);
    s_received = Register<UserStatsReceived_t>(OnStatsReceived, k_iUserStatsReceived);
    s_leaderboards.clear();
    s_leaderboards.reserve(64);
    s_statsReady = s_storeStats = false;
    if (Stats()) Stats()->RequestCurrentStats();
}

void Steam_UserStats_Process()
{
    if (!s_storeStats || !s_statsReady || !Stats()) return;
    dbg_csol->Output("StoreStats called\n");
    // The flag stays set when Steam refuses the call, so the store is tried again on the next
    // step.
    if (Stats()->StoreStats()) s_storeStats = false;
}

void Steam_UserStats_Shutdown()
{
    Unregister(s_stored);
    Unregister(s_achievementStored);
    Unregister(s_received);
    s_leaderboards.clear();
    s_queue.clear();
}

int32_t Steam_UserStats_StatsReady()
{
    return s_statsReady ? 1 : 0;
}

int32_t Steam_UserStats_SetAchievement(const char* name)
{
    return Ready() ? Changed(Stats()->SetAchievement(name)) : 0;
}

int32_t Steam_UserStats_GetAchievement(const char* name)
{
    bool achieved = false;
    // A 0 can mean locked, unknown to Steam or stats not ready yet; Steam_UserStats_StatsReady
    // tells the last case apart.
    return Ready() && Stats()->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

int32_t Steam_UserStats_ClearAchievement(const char* name)
{
    return Ready() ? Changed(Stats()->ClearAchievement(name)) : 0;
}

int32_t Steam_UserStats_SetStatInt(const char* name, int32_t value)
{
    return Ready() ? Changed(Stats()->SetStat(name, value)) : 0;
}

int32_t Steam_UserStats_SetStatFloat(const char* name, double value)
{
    // The cast picks the float version of SetStat and gives up the precision beyond a float.
    return Ready() ? Changed(Stats()->SetStat(name, float(value))) : 0;
}

int32_t Steam_UserStats_SetStatAvgRate(const char* name, double count, double length)
{
    return Ready() ? Changed(Stats()->UpdateAvgRateStat(name, float(count), length)) : 0;
}

double Steam_UserStats_GetStatInt(const char* name)
{
    int32_t value = 0;
    return Ready() && Stats()->GetStat(name, &value) ? double(value) : 0;
}

double Steam_UserStats_GetStatFloat(const char* name)
{
    return StatFloat(name);
}

double Steam_UserStats_GetStatAvgRate(const char* name)
{
    return StatFloat(name);
}

int32_t Steam_UserStats_ResetAllStats()
{
    if (!Ready()) return 0;
    Stats()->ResetAllStats(false);
    // Marks the stats for storing whatever the reset call returned; Steam_UserStats_Process then
    // sends them.
    return Changed(true);
}

int32_t Steam_UserStats_ResetAllStatsAndAchievements()
{
    if (!Ready()) return 0;
    Stats()->ResetAllStats(true);
    return Changed(true);
}

// A return of 1 means only that the request was taken, including a repeated one; whether the
// leaderboard exists is known later, in OnFindResult.
int32_t Steam_UserStats_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Steam_LoggedOn() || !Stats())
    {
        dbg_csol->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    GetLeaderboardHandleCreate(BoardName(name), sortMethod, displayType);
    return 1;
}

// Returns the post id even when the upload is only queued, or -1 when not logged on. With a
// negative `buffer`, or one that does not exist, the score goes out without details.
int32_t Steam_UserStats_UploadScore(const char* name, int32_t score, int32_t buffer, bool force)
{
    if (!Steam_LoggedOn() || !Stats())
    {
        dbg_csol->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    SLBRequest request;
    request.upload = true;
    request.name = BoardName(name);
    request.score = score;
    request.method = force ? 2 : 1;
    if (buffer >= 0)
    {
        IBuffer* source = GetIBuffer(buffer);
        if (!source)
            dbg_csol->Output("buffer index %d does not exist - no data will be uploaded\n", buffer);
        else
        {
            // Takes the bytes up to the buffer's current position, not its whole size, so the
            // position must stand at the end of the data. A position of 0 sends no details.
            int64_t length = std::clamp<int64_t>(source->GetPosition(), 0, source->GetSize());
            if (length > kMaxDetailBytes)
            {
                dbg_csol->Output(
                    "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of "
                    "256 bytes\n",
                    int(length));
                length = kMaxDetailBytes;
            }
            // Steam takes details as whole 32-bit words, so the length is rounded up and the rest
            // stays zero: 5 bytes become 2 words with 3 zero bytes at the end, and 256 bytes fill
            // all 64.
            request.details.assign(size_t((length + 3) / 4), 0);
            if (length > 0) std::memcpy(request.details.data(), source->GetData(), size_t(length));
        }
    }
    request.id = s_postId++;
    SendOrQueue(request);
    return request.id;
}

int32_t Steam_UserStats_DownloadScores(const char* name, int32_t start, int32_t end)
{
    return Download(name, 0, start, end);
}

int32_t Steam_UserStats_DownloadScoresAroundUser(const char* name, int32_t start, int32_t end)
{
    // For this type Steam counts the range from the user's own rank, so -4 to 5 asks for up to ten
    // entries around them.
    return Download(name, 1, start, end);
}

int32_t Steam_UserStats_DownloadFriendsScores(const char* name)
{
    // Steam ignores the range for friends, so zeros are passed.
    return Download(name, 2, 0, 0);
}
