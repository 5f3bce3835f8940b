// The offline achievement cache, its posting machine, and the achievement, score, challenge and
// older leaderboard built-ins. Their back ends are the service table's (Function_Services.h):
// with no online service every row answers as the Parts of an offline desktop do.
#include "Files/Function/Function_Achievement.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Services_Rows.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

// Keeps records waiting to be sent in a doubly linked list, mirrors the list in a file, and posts
// from its head through g_PlatformServiceHooks. CacheAchievement puts a new record at the end of
// the list and into the file. UpdateAchievementCache, one transition per call, sends the head,
// waits for g_ComsState to change, then deletes the record on success or moves it to the end on
// failure. Achievement_Start makes the mutex this stepping locks, so it has to run first. The
// built-ins after it do not use the list themselves: they check or read their arguments, and some
// set a result.
SAchivementCache* g_pAchievementCache_First = nullptr;
SAchivementCache* g_pAchievementCache_Last = nullptr;
int32_t g_CacheCount = 0;
bool g_CacheDirty = false;
bool g_OnlineSystemAvailable = false;
std::atomic<int32_t> g_ComsState{COMS_IDLE};
SAchivementCache* g_pComsAchievement = nullptr;
int32_t g_SleepCount = 0;
Mutex* g_pComsMutex = nullptr;
int32_t g_CacheFileWrites = 0;

namespace
{
// The cache file's name, or "" when there is no player.
std::string CacheFileName()
{
    const char* player = g_PlatformServiceHooks.playerID();
    return player ? std::string(player) + "achievementcache.dat" : std::string();
}

// Appends a record without writing the file; nothing once the list is full.
bool AppendRecord(int32_t kind, const char* name, size_t length, uint32_t value)
{
    // Tested before the count grows: at 2048 the record is still taken and the list reaches 2049,
    // where the next call is refused.
    if (g_CacheCount > kCacheAddLimit) return false;
    auto* record = static_cast<SAchivementCache*>(
        MemoryManager::Alloc(sizeof(SAchivementCache) + length + 1, __FILE__, __LINE__, true));
    // The name lives directly behind the fixed part in the same block, so one Free releases both
    // and name must never be freed by itself.
    char* text = reinterpret_cast<char*>(record + 1);
    std::memcpy(text, name, length);
    text[length] = '\0';
    record->kind = kind;
    record->name = text;
    record->value = value;
    LinkCacheAchievementToEnd(record);
    return true;
}

// Writes the lowest byte first whatever the machine's own byte order: 0x01020304 goes out as 04 03
// 02 01.
void PutLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// Needs four readable bytes, which UpdateCache checks before each call. Each byte is widened to
// unsigned before its shift, so a top byte of 0x80 or more does not run into a sign bit.
uint32_t GetLE32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Posts the first record (state 0 with a record to post).
void PostFirst()
{
    SAchivementCache* record = g_pAchievementCache_First;
    if (!record) return;
    // The record and the posting state are set before the hook is called. A back end may report
    // its outcome during that call, and setting the state afterwards would overwrite the report.
    g_pComsAchievement = record;
    g_ComsState = COMS_POSTING;
    if (record->kind == 2 || record->kind == 3)
    {
        // The stored bits are reinterpreted, not converted: 0x3F800000 is sent as 1.0, where a
        // numeric conversion would give about 1065353216.
        g_PlatformServiceHooks.postAchievement(record->kind, record->name,
                                               std::bit_cast<float>(record->value));
        return;
    }
    if (record->kind == kCacheKindScore)
    {
        // The cast brings back the sign of the score: stored bits 0xFFFFFFFF are posted as -1.
        g_PlatformServiceHooks.postHiScore(kCacheKindScore, record->name, int32_t(record->value));
        return;
    }
    // Not a postable kind: dropped, and the machine waits as after a failure.
    g_pComsAchievement = nullptr;
    // Also rewrites the file, so the dropped record does not come back at the next start.
    DeleteCachedAchievement(record);
    g_SleepCount = kComsRetrySteps;
    g_ComsState = COMS_WAITING;
}
} // namespace

void CacheAchievement(int32_t kind, const char* name, const uint32_t* value)
{
    // Stored records have to be in the list before the new one joins it. Otherwise the flush after
    // the append would replace the file with the new record alone.
    UpdateCache();
    AddAchievementCacheBlock(kind, name, value);
}

void AddAchievementCacheBlock(int32_t kind, const char* name, const uint32_t* value)
{
    if (!name || !value) return;
    // A record refused by a full list causes no write.
    if (AppendRecord(kind, name, std::strlen(name), *value)) FlushAchievementCache();
}

void DeleteCachedAchievement(SAchivementCache* record)
{
    if (!record) return;
    UnLinkCacheAchievement(record);
    MemoryManager::Free(record);
    FlushAchievementCache();
}

void UnLinkCacheAchievement(SAchivementCache* record)
{
    // A null neighbour means the record is at that end, so the list's own pointer moves instead.
    // For a sole record both ends become null.
    if (record->previous)
        record->previous->next = record->next;
    else
        g_pAchievementCache_First = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        g_pAchievementCache_Last = record->previous;
    // The record must be in the list when this is called. With both links cleared, a second call
    // would take it for a sole record and empty both ends of the list.
    record->next = record->previous = nullptr;
    --g_CacheCount;
    g_CacheDirty = true;
}

void LinkCacheAchievementToEnd(SAchivementCache* record)
{
    record->next = nullptr;
    record->previous = g_pAchievementCache_Last;
    if (g_pAchievementCache_Last)
        g_pAchievementCache_Last->next = record;
    else
        g_pAchievementCache_First = record;
    g_pAchievementCache_Last = record;
    ++g_CacheCount;
    g_CacheDirty = true;
}

void FlushAchievementCache()
{
    const std::string file = CacheFileName();
    // Without a player there is no file to bring up to date, so the change mark is simply cleared.
    if (file.empty())
    {
        g_CacheDirty = false;
        return;
    }
    if (!g_pAchievementCache_First)
    {
        if (g_CacheDirty) LoadSave::RemoveSaveFile(file.c_str());
        g_CacheDirty = false;
        return;
    }
    // From here the list has records and is written whether or not g_CacheDirty is set; the flag
    // only decides what an empty list does. The sum is 64-bit so that it cannot wrap before the
    // limit test. Each record takes its name plus 9 bytes, four for the kind, one for the NUL and
    // four for the value, so "abc" takes 12.
    uint64_t size = 0;
    for (const SAchivementCache* record = g_pAchievementCache_First; record; record = record->next)
        size += std::strlen(record->name) + 9;
    if (size > uint64_t(INT32_MAX))
    {
        dbg_csol->Output("FlushAchievementCache: %llu bytes are too many for one file; not written\n",
                         static_cast<unsigned long long>(size));
        return;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(size));
    for (const SAchivementCache* record = g_pAchievementCache_First; record; record = record->next)
    {
        PutLE32(bytes, uint32_t(record->kind));
        bytes.insert(bytes.end(), record->name, record->name + std::strlen(record->name) + 1);
        PutLE32(bytes, record->value);
    }
    if (LoadSave::WriteFile(file.c_str(), bytes.data(), int(bytes.size()))) ++g_CacheFileWrites;
    g_CacheDirty = false;
}

int UpdateCache()
{
    // Records already in memory win over the file, and a repeated call cannot load the same
    // records twice.
    if (g_pAchievementCache_First) return 0;
    const std::string file = CacheFileName();
    // A missing file is the usual case: the list stays empty without a line.
    if (file.empty() || !LoadSave::SaveFileExists(file.c_str())) return 0;
    int length = 0;
    char* data = LoadSave::ReadSaveFile(file.c_str(), &length);
    if (!data) return 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const size_t size = size_t(length);
    bool dropped = false;
    // The position only moves past whole records, so it never exceeds size and the unsigned
    // subtractions below cannot wrap.
    for (size_t at = 0; at < size;)
    {
        // A record cut short ends the data: it is dropped.
        if (size - at < 4)
        {
            dropped = true;
            break;
        }
        const int32_t kind = int32_t(GetLE32(bytes + at));
        const size_t nameAt = at + 4;
        // The search stops at the end of the data. If the file ends right after the kind, the
        // length is 0, nothing is found and the record counts as cut short.
        const void* end = std::memchr(bytes + nameAt, 0, size - nameAt);
        if (!end)
        {
            dropped = true;
            break;
        }
        // For a record at 0 named "abc", the name starts at 4, its NUL is at 7, the value is at 8
        // and the next record starts at 12.
        const size_t nameLength = size_t(static_cast<const uint8_t*>(end) - (bytes + nameAt));
        const size_t valueAt = nameAt + nameLength + 1;
        if (size - valueAt < 4)
        {
            dropped = true;
            break;
        }
        // Once the list is full the loop still walks the rest of the file, but each further record
        // is refused.
        if (!AppendRecord(kind, data + nameAt, nameLength, GetLE32(bytes + valueAt))) dropped = true;
        at = valueAt + 4;
    }
    // AppendRecord copied each name into its own block, so no record points into this buffer.
    MemoryManager::Free(data);
    // The list now mirrors the file unless records were dropped; then the file follows once.
    g_CacheDirty = dropped;
    // If not even one record was whole, the list is empty but marked as changed, and this flush
    // removes the file.
    if (dropped) FlushAchievementCache();
    return 0;
}

void UpdateAchievementCache()
{
    if (!g_OnlineSystemAvailable || g_CacheCount == 0) return;
    MutexLock hold(g_pComsMutex);
    // The state is read once, so a call makes one transition: after a success the next record goes
    // out on the following call.
    switch (g_ComsState.load())
    {
    case COMS_IDLE:
        PostFirst();
        break;
    case COMS_POSTING:
        break;
    case COMS_POSTED:
        if (SAchivementCache* record = g_pComsAchievement)
        {
            g_pComsAchievement = nullptr;
            DeleteCachedAchievement(record);
        }
        g_ComsState = COMS_IDLE;
        break;
    case COMS_FAILED:
        // The failed record is kept but goes to the back, so A, B, C becomes B, C, A and one bad
        // record does not block the others.
        if (SAchivementCache* record = g_pComsAchievement)
        {
            g_pComsAchievement = nullptr;
            g_SleepCount = kComsRetrySteps;
            g_ComsState = COMS_WAITING;
            UnLinkCacheAchievement(record);
            LinkCacheAchievementToEnd(record);
            FlushAchievementCache();
        }
        else
        {
            g_ComsState = COMS_IDLE;
        }
        break;
    case COMS_WAITING:
        // From 600, 600 calls count down to 0, the next call sets the idle state and the one after
        // it posts. Calls made while the service is unavailable return earlier and do not count.
        if (g_SleepCount > 0)
            --g_SleepCount;
        else
            g_ComsState = COMS_IDLE;
        break;
    default:
        break;
    }
}

void Set_AchievementSystem(bool available)
{
    g_OnlineSystemAvailable = available;
}

bool Get_AchievementSystem()
{
    return g_OnlineSystemAvailable;
}

void Threaded_UpdateComsState(int32_t state)
{
    // Touches only the atomic state. The list change that follows from a report is left to the
    // next UpdateAchievementCache.
    g_ComsState = state;
}

void InitQuixalFunctionsM()
{
    Set_AchievementSystem(g_PlatformServiceHooks.onlineAchievementsAvailable());
}

void Achievement_Start()
{
    // Once per process: a later start of the engine reuses it.
    if (!g_pComsMutex) g_pComsMutex = new Mutex("comsachievementcache");
    g_pComsAchievement = nullptr;
    g_ComsState = COMS_IDLE;
    g_SleepCount = 0;
    UpdateCache();
}

void Achievement_Quit()
{
    // Has to come before the records are freed: a flush of the emptied list would, with the change
    // mark set, delete the file.
    FlushAchievementCache();
    MutexLock hold(g_pComsMutex);
    for (SAchivementCache* record = g_pAchievementCache_First; record;)
    {
        SAchivementCache* next = record->next;
        // Freed directly, because DeleteCachedAchievement would rewrite the file for each record
        // and remove it with the last.
        MemoryManager::Free(record);
        record = next;
    }
    g_pAchievementCache_First = g_pAchievementCache_Last = nullptr;
    g_CacheCount = 0;
    g_CacheDirty = false;
    g_pComsAchievement = nullptr;
    g_ComsState = COMS_IDLE;
    g_SleepCount = 0;
}

// ---- Built-ins --------------------------------------------------------------------------------

namespace
{
// The checks of the posting rows: exactly a text name and a real value (kind words compared
// whole, so a text holding a number is refused). The value is read only for an online service,
// whose back end takes it.
void PostingRow(RValue& result, int argc, RValue* args, bool integer)
{
    ReplaceReal(&result, 0);
    if (argc != 2)
    {
        QXError("Illegal argument count");
        return;
    }
    if (args[0].kind != VALUE_STRING || args[1].kind != VALUE_REAL)
    {
        QXError("Illegal argument type");
        return;
    }
    if (!g_OnlineSystemAvailable) return;
    const ArgumentView view(argc, args);
    (void)view.String(0);
    if (integer)
        (void)view.Int32(1);
    else
        (void)view.Float(1);
}
} // namespace

BUILTIN_ROUTINE(F_Quixal_LoginAchievements)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_LogoutAchievements)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementReset)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementsShowAchievements)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementsShowLeaderboards)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementsLoadFriends)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_Achievement_GetPic)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_AchievementGetChallenges)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementShowChallengeNotifications)
{
    Services_ReadArguments(ArgumentView(argc, args), "iii");
}

BUILTIN_ROUTINE(F_Quixal_OF_StartDashboard)
{
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_OF_AddAchievement)
{
    Services_ReadArguments(ArgumentView(argc, args), "ss");
}

BUILTIN_ROUTINE(F_Quixal_OF_SendChallenge)
{
    Services_ReadArguments(ArgumentView(argc, args), "sss");
}

BUILTIN_ROUTINE(F_Quixal_OF_SendInvite)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_OF_SendSocial)
{
    Services_ReadArguments(ArgumentView(argc, args), "sss");
}

BUILTIN_ROUTINE(F_Quixal_OF_SetURL)
{
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_OF_SendChallengeResult)
{
    Services_ReadArguments(ArgumentView(argc, args), "is");
}

BUILTIN_ROUTINE(F_Quixal_AchievementLoadLeaderboard)
{
    ReplaceReal(&result, 0);
    Services_ReadArguments(ArgumentView(argc, args), "siii");
}

BUILTIN_ROUTINE(F_Quixal_Achievement_GetInfo)
{
    ReplaceReal(&result, 0);
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

BUILTIN_ROUTINE(F_Quixal_AchievementLoadProgress)
{
    ReplaceReal(&result, 0);
    Services_ReadArguments(ArgumentView(argc, args), "");
}

BUILTIN_ROUTINE(F_Quixal_AchievementSendChallenge)
{
    ReplaceReal(&result, 0);
    Services_ReadArguments(ArgumentView(argc, args), "ssiis");
}

BUILTIN_ROUTINE(F_Quixal_AchievementsAvailable)
{
    ReplaceReal(&result, g_OnlineSystemAvailable ? 1 : 0);
}

// The login status of a desktop without an online service.
BUILTIN_ROUTINE(F_Quixal_Achievement_IsOnline)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_Quixal_PostAchievement)
{
    PostingRow(result, argc, args, false);
}

BUILTIN_ROUTINE(F_Quixal_IncrementAchievement)
{
    PostingRow(result, argc, args, false);
}

BUILTIN_ROUTINE(F_Quixal_PostScore)
{
    // Scores are whole numbers, as in the cache's kind 1, so the value is read as an integer here
    // and as a float in the two rows above.
    PostingRow(result, argc, args, true);
}

BUILTIN_ROUTINE(F_Quixal_AchievementEvent)
{
    rel_csol->Output("Calling F_Quixal_AchievementEvent\n");
    ReplaceReal(&result, 0);
    Services_ReadArguments(ArgumentView(argc, args), "s");
}

// Registered with two arguments; a third, when given, is the back end's last value (else 0).
BUILTIN_ROUTINE(F_Quixal_AchievementsShow)
{
    const ArgumentView view(argc, args);
    Services_ReadArguments(view, "is");
    if (view.Has(2)) (void)view.Int32(2);
}

// The leaderboard kind is read only from a call of exactly three arguments (1 otherwise).
BUILTIN_ROUTINE(F_Quixal_OF_AddLeaderboard)
{
    const ArgumentView view(argc, args);
    Services_ReadArguments(view, argc == 3 ? "ssi" : "ss");
}

BUILTIN_ROUTINE(F_Quixal_OF_AcceptChallenge)
{
    // Answers an empty text where the other rows that set a result give a number.
    QXCreateString(&result, "");
}
