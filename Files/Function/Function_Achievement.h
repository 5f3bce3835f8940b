#pragma once
// The offline achievement cache: scores and achievement progress not yet sent to the online game
// service, in a list mirrored in the save-area file "<player id>achievementcache.dat", and the
// machine that posts its records one at a time while the service is available. With no online
// service (this platform's default back ends) nothing is posted or added: the file is read at
// the engine's start and written back at its end.
//
// File: no header; per record kind (LE32), the name and its NUL, the value (LE32: an integer for
// kind 1, float bits for kinds 2 and 3). At most 2,049 records are kept.
//
// The list runs on the main thread without a lock; the posting machine runs there under
// "comsachievementcache"; a back end reports a posting's outcome from any thread through
// Threaded_UpdateComsState.
#include <atomic>
#include <cstdint>

class Mutex;

// One record: one engine-heap block holding the fixed part and then the name with its NUL.
struct SAchivementCache
{
    SAchivementCache* next;
    SAchivementCache* previous;
    int32_t kind;     // 1 score, 2 and 3 achievement progress, anything else is dropped
    const char* name; // the block's own copy
    uint32_t value;   // integer or float bits, as the kind says
};

constexpr int32_t kCacheKindScore = 1;
// Records are added while the count is at most this.
constexpr int32_t kCacheAddLimit = 2048;
// Steps a failed or dropped posting waits before the next.
constexpr int32_t kComsRetrySteps = 600;

enum eComsState : int32_t
{
    COMS_IDLE = 0,
    COMS_POSTING = 1,
    COMS_POSTED = 2,
    COMS_FAILED = 3,
    COMS_WAITING = 4,
};

extern SAchivementCache* g_pAchievementCache_First;
extern SAchivementCache* g_pAchievementCache_Last;
extern int32_t g_CacheCount;
extern bool g_CacheDirty; // changed since the file was last written or read
extern bool g_OnlineSystemAvailable;
extern std::atomic<int32_t> g_ComsState;
extern SAchivementCache* g_pComsAchievement; // the record being posted, or null
extern int32_t g_SleepCount;
extern Mutex* g_pComsMutex;
// Cache files written in this process (each write is one atomic replacement).
extern int32_t g_CacheFileWrites;

// Loads the file when the list is empty, then appends a record as AddAchievementCacheBlock.
void CacheAchievement(int32_t kind, const char* name, const uint32_t* value);
// Appends a record (name copied) while the count is at most 2,048, then writes the file.
void AddAchievementCacheBlock(int32_t kind, const char* name, const uint32_t* value);
// Unlinks and frees a record, then writes the file.
void DeleteCachedAchievement(SAchivementCache* record);
// Takes a record out of the list without freeing it.
void UnLinkCacheAchievement(SAchivementCache* record);
// Appends an unlinked record at the end.
void LinkCacheAchievementToEnd(SAchivementCache* record);
// Writes the list to the file (temporary name, then renamed). An empty list that changed since
// the last write removes the file, so a posted last record is not posted again next start; an
// unchanged empty list leaves any file as it is.
void FlushAchievementCache();
// Loads the file into an empty list: records past the 2,049th and a last record cut short are
// dropped, and then (only then) the file is written once without them. Returns 0.
int UpdateCache();
// One step of the posting machine.
void UpdateAchievementCache();
void Set_AchievementSystem(bool available);
bool Get_AchievementSystem();
// The back end's report of the current posting: COMS_POSTED or COMS_FAILED. Any thread.
void Threaded_UpdateComsState(int32_t state);
// Asks the back end whether an online service is available.
void InitQuixalFunctionsM();

// The engine's start: "comsachievementcache" made once per process, the posting machine idle,
// the file loaded.
void Achievement_Start();
// The engine's end: the file written, then every record freed and the machine idle.
void Achievement_Quit();
