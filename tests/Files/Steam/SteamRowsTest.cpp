// The steam_* rows without the Steam library (the normal case): their registration order and
// argument counts, and the "not initialised" answer of every row, called as the call gate does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Steam/Steam.h"
#include "Files/Support/Timing.h"
#include "support/CaptureConsole.h"
#include "support/GoldenRows.h"
#include "support/RowCall.h"

namespace
{
// Checks what scripts get from the steam_* rows when Steam was not started. SetUp resets Steam and
// registers these rows alone, so the shared table the_functions, with the_numb entries, can be
// compared with the golden file and walked for completeness. CallRow runs a row by name, and
// Answer turns its result or error into a short text, so that one table can hold reals, 64-bit
// numbers, strings and untouched results side by side.
class SteamRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Steam_ResetForTests();
        // The table belongs to the whole process. Rows left by another suite would shift the
        // positions compared with the golden file and bring in names that the cases here don't
        // cover.
        ForgetRegisteredFunctions();
        InitSteamFunctions();
    }
    void TearDown() override { ForgetRegisteredFunctions(); }
};

TEST_F(SteamRows, MatchTheGoldenTable)
{
    const std::vector<std::string> rows = RegisteredRows(0, false);
    const std::vector<std::string> golden = GoldenLines("tests/Files/Steam/SteamRows.golden");
    // A difference in size is reported without stopping, and the loop then runs to the shorter
    // length, so the first row that differs is named too. It stops there because one inserted row
    // shifts all that follow.
    EXPECT_EQ(rows.size(), golden.size());
    for (size_t i = 0; i < rows.size() && i < golden.size(); ++i)
        ASSERT_EQ(rows[i], golden[i]) << "row " << i;
}

// What a row left as its result: "real N", "int64 N", "text <t>" or "untouched".
std::string Answer(const RowCalled& called)
{
    // An error comes before the value: a row that raised one must not pass for a row that
    // answered, whatever its result holds.
    if (!called.error.empty()) return "error " + called.error;
    switch (KIND_RValue(&called.value.v))
    {
    case VALUE_REAL:
        // The cast drops fractions, so 0.5 would read as "real 0". That suits the whole numbers
        // expected here, but a row answering with a fraction would need another form.
        return "real " + std::to_string(int64_t(called.value.v.val));
    case VALUE_INT64:
        return "int64 " + std::to_string(called.value.v.v64);
    case VALUE_STRING:
    {
        // A string can't be built from a null pointer, so null is read as empty. Both give "text
        // <>", and the table doesn't tell them apart.
        const char* text = RValue_Text(&called.value.v);
        return "text <" + std::string(text ? text : "") + ">";
    }
    case VALUE_UNDEFINED:
        // The row set no result, so it still has the undefined kind it started with. The two reset
        // rows and steam_ugc_start_item_update are expected to end here.
        return "untouched";
    default:
        // Other kinds are shown by number, so a mismatch says what came back.
        return "kind " + std::to_string(KIND_RValue(&called.value.v));
    }
}

TEST_F(SteamRows, AnswerNotInitialisedWithoutTheLibrary)
{
    // The answers below hold just while Steam is down, so the test stops here if an earlier one
    // left it running.
    ASSERT_FALSE(Steam_IsInitialised());
    struct Case
    {
        const char* name;
        std::vector<TestValue> args;
        const char* answer;
    };
    // Passed as a 64-bit integer because a real can't hold it: above 2^53 doubles skip whole
    // numbers, and this id would be rounded to 76561197960287936.
    const TestValue id = Int64(76561197960287930);
    // The answers are not uniform, and scripts may compare with them. Many rows give -1, but
    // steam_initialised, the browser, user and store overlays and steam_get_user_persona_name give
    // 0, text rows give an empty text, and the user id and the query creators give a 64-bit -1.
    // Two cases also show the order of checks: page 6 gives -1 and not the 0 of a running Steam,
    // and steam_ugc_set_item_tags gives -1 for a number in place of an array, so both test for
    // Steam before judging the value.
    const Case cases[] = {
        {"steam_initialised", {}, "real 0"},
        {"steam_activate_overlay", {Real(6)}, "real -1"},
        {"steam_activate_overlay", {Str("5")}, "real -1"},
        {"steam_is_overlay_enabled", {}, "real -1"},
        {"steam_is_overlay_activated", {}, "real -1"},
        {"steam_activate_overlay_browser", {Str("https://example.org")}, "real 0"},
        {"steam_activate_overlay_user", {Str("steamid"), id}, "real 0"},
        {"steam_activate_overlay_store", {Real(480)}, "real 0"},
        {"steam_get_persona_name", {}, "text <>"},
        {"steam_get_user_persona_name", {id}, "real 0"},
        {"steam_is_user_logged_on", {}, "real -1"},
        {"steam_get_user_steam_id", {}, "int64 -1"},
        {"steam_get_user_account_id", {}, "real -1"},
        {"steam_get_app_id", {}, "real -1"},
        {"steam_current_game_language", {Real(0)}, "text <>"},
        {"steam_available_languages", {}, "text <>"},
        {"steam_is_cloud_enabled_for_app", {}, "real -1"},
        {"steam_is_cloud_enabled_for_account", {}, "real -1"},
        {"steam_file_persisted", {Str("a.txt")}, "real -1"},
        {"steam_get_quota_total", {}, "real -1"},
        {"steam_get_quota_free", {}, "real -1"},
        {"steam_file_write", {Str("a.txt"), Str("data"), Real(4)}, "real -1"},
        {"steam_file_write_file", {Str("a.txt"), Str("b.txt")}, "real -1"},
        {"steam_file_read", {Str("a.txt")}, "text <>"},
        {"steam_file_delete", {Str("a.txt")}, "real -1"},
        {"steam_file_exists", {Str("anything")}, "real -1"},
        {"steam_file_size", {Str("a.txt")}, "real -1"},
        {"steam_file_share", {Str("a.txt")}, "real -1"},
        {"steam_publish_workshop_file", {Str("a"), Str(""), Str("t"), Str("d")}, "real -1"},
        {"steam_is_screenshot_requested", {}, "real -1"},
        {"steam_send_screenshot", {Str("shot.png"), Real(640), Real(480)}, "real -1"},
        {"steam_stats_ready", {}, "real -1"},
        {"steam_set_achievement", {Str("ACH")}, "real -1"},
        {"steam_get_achievement", {Str("ACH")}, "real -1"},
        {"steam_clear_achievement", {Str("ACH")}, "real -1"},
        {"steam_set_stat_int", {Str("kills"), Real(3)}, "real -1"},
        {"steam_set_stat_float", {Str("time"), Real(1.5)}, "real -1"},
        {"steam_set_stat_avg_rate", {Str("rate"), Real(1), Real(2)}, "real -1"},
        {"steam_get_stat_int", {Str("kills")}, "real -1"},
        {"steam_get_stat_float", {Str("time")}, "real -1"},
        {"steam_get_stat_avg_rate", {Str("rate")}, "real -1"},
        {"steam_reset_all_stats", {}, "untouched"},
        {"steam_reset_all_stats_achievements", {}, "untouched"},
        {"steam_create_leaderboard", {Str("lb"), Real(1), Real(0)}, "real -1"},
        {"steam_upload_score", {Str("lb"), Real(10)}, "real -1"},
        {"steam_upload_score_ext", {Str("lb"), Real(10), Real(1)}, "real -1"},
        {"steam_upload_score_buffer", {Str("lb"), Real(10), Real(0)}, "real -1"},
        {"steam_upload_score_buffer_ext", {Str("lb"), Real(10), Real(0), Real(1)}, "real -1"},
        {"steam_download_scores", {Str("lb"), Real(1), Real(10)}, "real -1"},
        {"steam_download_scores_around_user", {Str("lb"), Real(-2), Real(2)}, "real -1"},
        {"steam_download_friends_scores", {Str("lb")}, "real -1"},
        {"steam_ugc_download", {id, Str("file.dat")}, "real -1"},
        {"steam_ugc_create_item", {Real(480), Real(0)}, "real -1"},
        {"steam_ugc_start_item_update", {Real(480), id}, "untouched"},
        {"steam_ugc_set_item_title", {id, Str("t")}, "real -1"},
        {"steam_ugc_set_item_description", {id, Str("d")}, "real -1"},
        {"steam_ugc_set_item_visibility", {id, Real(0)}, "real -1"},
        {"steam_ugc_set_item_tags", {id, ArrayOf({Str("a")})}, "real -1"},
        {"steam_ugc_set_item_tags", {id, Real(3)}, "real -1"},
        {"steam_ugc_set_item_content", {id, Str("content")}, "real -1"},
        {"steam_ugc_set_item_preview", {id, Str("p.png")}, "real -1"},
        {"steam_ugc_submit_item_update", {id, Str("note")}, "real -1"},
        {"steam_ugc_get_item_update_progress", {id}, "real -1"},
        {"steam_ugc_subscribe_item", {id}, "real -1"},
        {"steam_ugc_unsubscribe_item", {id}, "real -1"},
        {"steam_ugc_num_subscribed_items", {}, "real -1"},
        {"steam_ugc_get_subscribed_items", {Real(-1)}, "real -1"},
        {"steam_ugc_get_item_install_info", {id, Real(0)}, "real -1"},
        {"steam_ugc_get_item_update_info", {id, Real(0)}, "real -1"},
        {"steam_ugc_request_item_details", {id, Real(60)}, "real -1"},
        {"steam_ugc_create_query_user", {Real(0), Real(0), Real(0), Real(1)}, "int64 -1"},
        {"steam_ugc_create_query_user_ex",
         {Real(0), Real(0), Real(0), Real(1), Real(2), Real(3), Real(4)},
         "int64 -1"},
        {"steam_ugc_create_query_all", {Real(0), Real(0), Real(1)}, "int64 -1"},
        {"steam_ugc_create_query_all_ex", {Real(0), Real(0), Real(1), Real(2), Real(3)}, "int64 -1"},
        {"steam_ugc_query_set_cloud_filename_filter", {id, Str("f")}, "real -1"},
        {"steam_ugc_query_set_match_any_tag", {id, Real(1)}, "real -1"},
        {"steam_ugc_query_set_search_text", {id, Str("s")}, "real -1"},
        {"steam_ugc_query_set_ranked_by_trend_days", {id, Real(7)}, "real -1"},
        {"steam_ugc_query_add_required_tag", {id, Str("a")}, "real -1"},
        {"steam_ugc_query_add_excluded_tag", {id, Str("b")}, "real -1"},
        {"steam_ugc_query_set_return_long_description", {id, Real(1)}, "real -1"},
        {"steam_ugc_query_set_return_total_only", {id, Real(1)}, "real -1"},
        {"steam_ugc_query_set_allow_cached_response", {id, Real(30)}, "real -1"},
        {"steam_ugc_send_query", {id}, "real -1"},
    };
    std::vector<std::string> named;
    for (const Case& c : cases)
    {
        // EXPECT lets the loop go on, so one run reports each row with a wrong answer, by name.
        EXPECT_EQ(Answer(CallRow(c.name, c.args)), c.answer) << c.name;
        // Collected for the check in the other direction below: a newly registered row without a
        // case fails there by name. Rows with two cases are listed twice, which does no harm.
        named.push_back(c.name);
    }
    // Every row is in the table.
    for (int i = 0; i < the_numb; ++i)
        EXPECT_NE(std::find(named.begin(), named.end(), std::string(the_functions[i].name)), named.end())
            << the_functions[i].name;
}

// The overlay page is read before the test, so a wrong kind is an error even without Steam.
TEST_F(SteamRows, ActivateOverlayReadsItsArgumentFirst)
{
    // "page" can't be read as a number, while the "5" in the table above can and gives -1. This
    // row therefore reads its argument before it tests for Steam, the reverse of
    // steam_ugc_set_item_tags; moving the test up would turn this error into a plain -1.
    const RowCalled called = CallRow("steam_activate_overlay", {Str("page")});
    EXPECT_NE(called.error.find("steam_activate_overlay argument 1 incorrect type"), std::string::npos)
        << called.error;
}

TEST_F(SteamRows, ShutdownWithoutSteamPrintsOneLineAndDoesNotSleep)
{
    CaptureConsole release;
    // Declared after the console it points to, so it is destroyed first and rel_csol is not left
    // pointing at a dead object.
    ScopedOverride<tagIConsole*> console(rel_csol, &release);
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    Steam_Shutdown();
    Timing_SetTestClock(nullptr);
    EXPECT_EQ(release.text, "Not shutting down steam as it is not initialised\n");
    // A running Steam moves this clock by 1000000 while shutting down. Without Steam the call has
    // to return at once, or each game that runs without it would pay for that pause on exit.
    EXPECT_EQ(clock.now.load(), 0);
    EXPECT_EQ(clock.systemSleeps.load(), 0);
}
} // namespace
