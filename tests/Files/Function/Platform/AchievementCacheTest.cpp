// The offline achievement cache: its file, loading limits and faults, the posting machine with a
// replaced back end, repeated starts, and the achievement rows.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "AchievementCacheFixture.h"
#include "PlatformConsoleRows.h"

namespace
{
// The size is 4 bytes of kind, 2 letters, 1 NUL and 4 bytes of value; both numbers are stored low
// byte first, so 100 is 64 00 00 00.
TEST_F(AchievementCache, OneScoreRecordIsElevenBytes)
{
    Start(false);
    const uint32_t value = 100;
    AddAchievementCacheBlock(1, "hs", &value);
    // Read without quitting first: adding a record writes the file at once. The explicit length is
    // needed because the text contains NUL bytes.
    EXPECT_EQ(CacheBytes(), std::string("\x01\x00\x00\x00hs\x00\x64\x00\x00\x00", 11));
}

// Covers a run with nothing to keep, then one whose records come back unchanged.
TEST_F(AchievementCache, AnUnchangedRunLeavesTheFileByteEqualAndNoFileIsMadeFromNothing)
{
    Start(false);
    Achievement_Quit();
    EXPECT_FALSE(std::filesystem::exists(CachePath()));

    // A score keeps its integer and an achievement the bits of its float in the same four bytes;
    // 50.0f is 0x42480000.
    const std::string bytes = Record(1, "hs", 100) + Record(2, "ach", std::bit_cast<uint32_t>(50.0f));
    WriteCache(bytes);
    // The counter runs on across tests, so only its change means anything.
    const int32_t writes = g_CacheFileWrites;
    Start(false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"hs", "ach"}));
    EXPECT_EQ(g_CacheFileWrites, writes) << "a clean load writes nothing";
    Achievement_Quit();
    EXPECT_EQ(CacheBytes(), bytes);
    EXPECT_EQ(g_pAchievementCache_First, nullptr);
    EXPECT_EQ(g_CacheCount, 0);
}

// Of 3000 records, s0 to s2048 are kept and the rest dropped. The shortened list goes back to disk
// in a single write, not one for each dropped record.
TEST_F(AchievementCache, LoadingKeepsTheFirst2049RecordsAndWritesOnce)
{
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += Record(1, "s" + std::to_string(i), uint32_t(i));
    WriteCache(bytes);
    const int32_t writes = g_CacheFileWrites;
    Start(false);
    EXPECT_EQ(g_CacheCount, 2049);
    EXPECT_EQ(Names().back(), "s2048");
    EXPECT_EQ(g_CacheFileWrites, writes + 1);
    std::string kept;
    for (int i = 0; i < 2049; ++i)
        kept += Record(1, "s" + std::to_string(i), uint32_t(i));
    EXPECT_EQ(CacheBytes(), kept);
    // A full list takes no more records.
    const uint32_t value = 1;
    // Refused quietly: the count stays and the new record is not linked in.
    AddAchievementCacheBlock(1, "more", &value);
    EXPECT_EQ(g_CacheCount, 2049);
}

TEST_F(AchievementCache, ARecordCutShortIsDropped)
{
    const std::string whole = Record(1, "a", 1) + Record(3, "b", 2);
    // The letter c stands in a literal of its own because \x00c in one piece would be read as a
    // single hex escape.
    const std::string cuts[] = {
        whole + std::string("\x01\x00", 2), // a kind cut short
        whole + std::string("\x01\x00\x00\x00"
                            "c",
                            5),                 // a name without its NUL
        whole + Record(1, "c", 3).substr(0, 9), // a value of two bytes
    };
    for (const std::string& bytes : cuts)
    {
        WriteCache(bytes);
        Start(false);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
        // Checked before quitting, so it is the load itself that rewrites the file without the
        // broken tail.
        EXPECT_EQ(CacheBytes(), whole);
        // Empties the list, so the next round loads its file into nothing rather than behind the
        // records of this one.
        Achievement_Quit();
    }
}

// Steps the machine by hand, one update at a time, with the reports of the service given by the
// test. The order of the calls is the point, so an added or removed update shifts everything after
// it.
TEST_F(AchievementCache, PostingRemovesSuccessesRetriesFailuresLastAndDropsOddKinds)
{
    WriteCache(Record(1, "score", 7) + Record(9, "odd", 0) +
               Record(2, "ach", std::bit_cast<uint32_t>(50.0f)));
    Start(true);
    UpdateAchievementCache(); // posts the first
    EXPECT_EQ(PostedRecords(), (std::vector<std::string>{"1 score 7"}));
    UpdateAchievementCache(); // still posting: nothing
    EXPECT_EQ(PostedRecords().size(), 1u);
    // Stands in for the service's answer. It only records the state; the list changes at the next
    // update.
    Threaded_UpdateComsState(COMS_FAILED);
    UpdateAchievementCache();
    EXPECT_EQ(Names(), (std::vector<std::string>{"odd", "ach", "score"}));
    EXPECT_EQ(CacheBytes(),
              Record(9, "odd", 0) + Record(2, "ach", std::bit_cast<uint32_t>(50.0f)) + Record(1, "score", 7));
    // These updates use up the wait but do not end it; one more is needed, which makes a full wait
    // kComsRetrySteps + 1 updates.
    for (int step = 0; step < kComsRetrySteps; ++step)
        UpdateAchievementCache();
    EXPECT_EQ(g_ComsState.load(), COMS_WAITING);
    UpdateAchievementCache(); // the wait ends
    UpdateAchievementCache(); // the odd kind is dropped, and the machine waits again
    EXPECT_EQ(Names(), (std::vector<std::string>{"ach", "score"}));
    EXPECT_EQ(PostedRecords().size(), 1u);
    // Dropping the odd record sends nothing, yet it sets the counter back to a full wait before
    // the next record is tried.
    EXPECT_EQ(g_SleepCount, kComsRetrySteps);
    // The <= gives the one extra step that ends the wait; the update after the loop does the
    // posting.
    for (int step = 0; step <= kComsRetrySteps; ++step)
        UpdateAchievementCache();
    UpdateAchievementCache();
    EXPECT_EQ(PostedRecords().back(), "2 ach 50");
    Threaded_UpdateComsState(COMS_POSTED);
    UpdateAchievementCache();
    EXPECT_EQ(Names(), (std::vector<std::string>{"score"}));
    // A repeated report frees nothing twice; a report with nothing posted goes back to idle.
    Threaded_UpdateComsState(COMS_POSTED);
    // No record is being posted any more, so the second report must not take the next one, score,
    // off the list.
    UpdateAchievementCache();
    EXPECT_EQ(Names(), (std::vector<std::string>{"score"}));
    EXPECT_EQ(g_ComsState.load(), COMS_IDLE);
    Threaded_UpdateComsState(COMS_FAILED);
    UpdateAchievementCache();
    EXPECT_EQ(g_ComsState.load(), COMS_IDLE);
    // The last record posted leaves no file behind, so it is not posted again next start.
    UpdateAchievementCache();
    EXPECT_EQ(PostedRecords().back(), "1 score 7");
    Threaded_UpdateComsState(COMS_POSTED);
    UpdateAchievementCache();
    EXPECT_EQ(g_CacheCount, 0);
    EXPECT_FALSE(std::filesystem::exists(CachePath()));
    // Quitting with an empty list must not bring the file back, or the posted score would be sent
    // again.
    Achievement_Quit();
    EXPECT_FALSE(std::filesystem::exists(CachePath()));
}

// Quits twice in the middle of posting, to show that the record in flight is neither lost nor
// freed a second time.
TEST_F(AchievementCache, TwoEngineStartsFreeEveryRecordOnce)
{
    WriteCache(Record(1, "a", 1) + Record(2, "b", 2));
    for (int run = 0; run < 2; ++run)
    {
        Start(true);
        UpdateAchievementCache();
        // The posting pointer refers to a record that is still in the list and does not own it, so
        // quitting has to clear it along with the list.
        EXPECT_EQ(g_pComsAchievement, g_pAchievementCache_First);
        Achievement_Quit(); // mid-posting: the record is written back and freed with the rest
        EXPECT_EQ(g_pComsAchievement, nullptr);
    }
    EXPECT_EQ(CacheBytes(), Record(1, "a", 1) + Record(2, "b", 2));
}

class AchievementRows : public PlatformConsoleRows
{
};

// With no service, valid calls answer a neutral value and wrong ones raise an error. Int32 is
// refused where Real is expected, even though both are numbers.
TEST_F(AchievementRows, AnswerOfflineAndCheckTheirArguments)
{
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* result; // "undefined", "''" for the empty text, or the number
        const char* error;  // "?" for the typed reader's own message
    } cases[] = {
        {"achievement_post", {Str("a"), Real(50)}, "0", ""},
        {"achievement_post", {Real(1), Real(50)}, "0", "Illegal argument type"},
        {"achievement_post", {Str("a"), Str("50")}, "0", "Illegal argument type"},
        {"achievement_post", {Str("a")}, "0", "Illegal argument count"},
        {"achievement_increment", {Str("a"), Real(1), Real(2)}, "0", "Illegal argument count"},
        {"achievement_post_score", {Str("hs"), Int32(3)}, "0", "Illegal argument type"},
        {"Quixal_PostScore", {Str("hs"), Real(3)}, "0", ""},
        {"achievement_available", {}, "0", ""},
        {"achievement_login_status", {}, "0", ""},
        {"achievement_login", {}, "undefined", ""},
        {"openfeint_accept_challenge", {}, "''", ""},
        {"achievement_show", {Real(1), Str("t")}, "undefined", ""},
        {"achievement_show", {Real(1), Str("t"), Str("x")}, "undefined", "?"},
        {"achievement_map_leaderboard", {Str("a"), Str("b")}, "undefined", ""},
        {"achievement_map_leaderboard", {Str("a"), Str("b"), Str("k")}, "undefined", "?"},
        {"achievement_load_leaderboard", {Str("lb"), Real(1), Real(2), Real(3)}, "0", ""},
        {"achievement_send_challenge", {Str("a"), Str("b"), Real(1), Real(2), Str("c")}, "0", ""},
        {"achievement_get_info", {}, "0", "?"},
        {"achievement_show_challenge_notifications", {Real(1), Real(1), Real(1)}, "undefined", ""},
    };
    for (const Case& c : cases)
    {
        const RowCalled called = CallRow(c.row, c.args);
        if (std::string(c.error) == "?")
            EXPECT_NE(called.error, "") << c.row;
        else
            EXPECT_EQ(called.error, c.error) << c.row;
        // An unexpected kind stays visible in the failure text as its number instead of being
        // turned into one of the known results.
        std::string result = "kind " + std::to_string(called.value.v.kind);
        if (called.value.v.kind == VALUE_UNDEFINED) result = "undefined";
        if (called.value.v.kind == VALUE_REAL) result = std::to_string(int(called.value.v.val));
        if (called.value.v.kind == VALUE_STRING)
            result = "'" + std::string(RValue_Text(&called.value.v)) + "'";
        EXPECT_EQ(result, c.result) << c.row;
    }
    // The accepted offline posts leave no record in the cache either.
    EXPECT_EQ(g_CacheCount, 0);
    // Shows that the rows of the table printed nothing, so the line checked next belongs to
    // achievement_event alone.
    EXPECT_EQ(TakeRelease(), "");
    EXPECT_EQ(Num("achievement_event", {Str("e")}), 0);
    EXPECT_EQ(TakeRelease(), "Calling F_Quixal_AchievementEvent\n");
    EXPECT_EQ(TakeDebug(), "");
}
} // namespace
