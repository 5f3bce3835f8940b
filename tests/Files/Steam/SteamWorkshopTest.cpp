// Workshop items through the rows and Steam_Process with the test library: installed items'
// folders in the save whitelist, notifications, item details, queries, update progress, the
// result events, and requests that cannot start or would write outside the save area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "SteamLibrary.h"

namespace
{
// Drives the Workshop rows as a script would and plays Steam's answers back by hand. A test calls
// a row through Num or CallRow, and the test library notes the request in m_state->calls and its
// handle in lastCall. Answer then posts a matching record, runs Steam_Process and returns the
// events raised. BeforeStart sets up the items ahead of start-up, so their folders are whitelisted
// before a test body begins. Console text and recorded calls pile up during a test, so they are
// cleared where an exact comparison needs a fresh start.
class SteamWorkshop : public SteamRunning
{
protected:
    // Two subscribed, installed items: a folder, and a legacy item's single file.
    void BeforeStart() override
    {
        m_items.WriteFile("folder/a.txt");
        m_items.WriteFile("legacy/item.bin");
        m_state->items[11] = {4, Folder()};
        // State 4 | 2 = 6 is read back in ItemStateFillsTheScriptsContainers as is_installed 1 and
        // is_legacy 1 with the other flags 0. The path names the file itself, so the directory to
        // whitelist has to be worked out from it.
        m_state->items[12] = {4 | 2, m_items.Path() + "/legacy/item.bin"};
    }
    std::string Folder() const { return m_items.Path() + "/folder"; }
    std::string LegacyFolder() const { return m_items.Path() + "/legacy"; }

    std::vector<PostedEvent> Answer(int number, SteamAPICall_t call, const auto& record,
                                    bool ioFailure = false)
    {
        // The record must be posted before Steam_Process runs, as that call turns it into an
        // event. Notifications belong to no request and pass 0 as the call; an answer to a request
        // passes the handle from lastCall.
        m_state->Post(number, call, record, ioFailure);
        Steam_Process();
        return TakeEvents();
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        // The search moves on by one character, not by the length of the part, so overlapping
        // matches count too: "aa" is found twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TempFolder m_items;
};

TEST_F(SteamWorkshop, InstalledItemsFoldersAreWhitelistedOnce)
{
    // The log so far is the start's: each folder added once, the legacy item's directory for it.
    EXPECT_NE(m_debug.text.find("Found 2 subscribed items\n"), std::string::npos) << m_debug.text;
    // Two lines in all, together with one for each named folder below, leaves no room for a
    // duplicate or for a third folder.
    EXPECT_EQ(Count(m_debug.text, "Adding Workshop Item to whitelist"), 2u) << m_debug.text;
    EXPECT_EQ(Count(m_debug.text, "Adding Workshop Item to whitelist: " + Folder() + "\n"), 1u);
    EXPECT_EQ(Count(m_debug.text, "Adding Workshop Item to whitelist: " + LegacyFolder() + "\n"), 1u);
    ASSERT_TRUE(IsDirectoryInWhitelist(g_pSaveWhitelist, Folder().c_str()));
    ASSERT_TRUE(IsDirectoryInWhitelist(g_pSaveWhitelist, LegacyFolder().c_str()));
    // The parent of both folders stays outside: whitelisting an item must not open what lies
    // beside it.
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, m_items.Path().c_str()));
    // Scripts read the items' files through the ordinary file layer.
    EXPECT_TRUE(LoadSave::SaveFileExists((Folder() + "/a.txt").c_str()));
    // The legacy item is readable because its directory was added, not the file path that Steam
    // reports.
    EXPECT_TRUE(LoadSave::SaveFileExists((LegacyFolder() + "/item.bin").c_str()));

    m_debug.text.clear();
    // Item 11 was already whitelisted at start-up, so its notification must log only its own line.
    // That line shows the id in hexadecimal, 11 as b, while the event carries it as decimal text.
    const std::vector<PostedEvent> events = Answer(k_iItemInstalled, 0, ItemInstalled_t{480, 11});
    EXPECT_EQ(m_debug.text, "SteamUGC - an item was installed (b)\n"); // nothing added again
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 69);
    EXPECT_EQ(events[0].values,
              (MapTexts{{"event_type", "ugc_item_installed"}, {"published_file_id", "11"}}));

    // Install info whitelists nothing new either, and fills the map.
    const int32_t map = int32_t(Num("ds_map_create"));
    m_debug.text.clear();
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {Int64(12), Real(map)}), 1);
    // The script gets the path as Steam gives it, down to item.bin, and not the directory that
    // went into the whitelist.
    EXPECT_EQ(
        MapEntries(map),
        (MapTexts{{"folder", LegacyFolder() + "/item.bin"}, {"legacy_item", "1"}, {"size_on_disk", "123"}}));
    // An unknown item gives 0 and also empties the map, so the entries of item 12 from the call
    // before cannot be taken for those of item 99.
    EXPECT_EQ(Num("steam_ugc_get_item_install_info", {Int64(99), Real(map)}), 0);
    EXPECT_TRUE(MapEntries(map).empty());
    EXPECT_EQ(m_debug.text, "");
}

TEST_F(SteamWorkshop, NotificationsForAnotherAppRaiseNoEvent)
{
    m_debug.text.clear();
    // The tests run as app 480 while these records name 481. Both the event and the log line must
    // be missing, which is why the console text is checked after all three.
    EXPECT_TRUE(
        Answer(k_iRemoteStoragePublishedFileSubscribed, 0, RemoteStoragePublishedFileNotification_t{21, 481})
            .empty());
    EXPECT_TRUE(Answer(k_iRemoteStoragePublishedFileUnsubscribed, 0,
                       RemoteStoragePublishedFileNotification_t{21, 481})
                    .empty());
    EXPECT_TRUE(Answer(k_iItemInstalled, 0, ItemInstalled_t{481, 21}).empty());
    EXPECT_EQ(m_debug.text, "");

    struct Case
    {
        int number;
        const char* line;
        const char* type;
    };
    // The same item 21 now arrives with app 480 and gets through, so the app id alone decided the
    // silence above.
    for (const Case& c : {Case{k_iRemoteStoragePublishedFileSubscribed,
                               "Steam UGC - an item was subscribed (21)\n", "ugc_item_subscribed"},
                          Case{k_iRemoteStoragePublishedFileUnsubscribed,
                               "Steam UGC - an item was unsubscribed (21)\n", "ugc_item_unsubscribed"}})
    {
        m_debug.text.clear();
        const std::vector<PostedEvent> events =
            Answer(c.number, 0, RemoteStoragePublishedFileNotification_t{21, 480});
        // These lines print the id in decimal, unlike the one for an installed item.
        EXPECT_EQ(m_debug.text, c.line);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].values, (MapTexts{{"event_type", c.type}, {"published_file_id", "21"}}));
    }
}

// Fills a record with fixed values whose text form is listed in DetailsKeys, so the two must be
// changed together. Neighbouring fields get different values, such as 480 and 481 for the two app
// ids or 9 and 2 for the votes, so that a mix-up between them shows.
SteamUGCDetails_t Details(PublishedFileId_t id, const char* title)
{
    SteamUGCDetails_t d{};
    d.m_nPublishedFileId = id;
    d.m_eResult = 1;
    d.m_eFileType = 2;
    d.m_nCreatorAppID = 480;
    d.m_nConsumerAppID = 481;
    std::snprintf(d.m_rgchTitle, sizeof d.m_rgchTitle, "%s", title);
    std::snprintf(d.m_rgchDescription, sizeof d.m_rgchDescription, "About it");
    // The low 32 bits are 7, which is what account_id_owner must show; the whole value is
    // 76561197960265735.
    d.m_ulSteamIDOwner = 0x0110000100000007ull;
    d.m_rtimeCreated = 100;
    d.m_rtimeUpdated = 200;
    d.m_rtimeAddedToUserList = 300;
    d.m_eVisibility = 1;
    d.m_bBanned = true;
    d.m_bAcceptedForUse = true;
    d.m_bTagsTruncated = false;
    std::snprintf(d.m_rgchTags, sizeof d.m_rgchTags, "Maps,Hard");
    // A double holds 53 significant bits, so this handle and the next would both round to
    // 0x7000000000000000 if they passed through one. Their last digits, 1 and 2, prove that they
    // travel as integers.
    d.m_hFile = 0x7000000000000001ull;
    d.m_hPreviewFile = 0x7000000000000002ull;
    std::snprintf(d.m_pchFileName, sizeof d.m_pchFileName, "level.dat");
    d.m_nFileSize = 4096;
    d.m_nPreviewFileSize = 512;
    std::snprintf(d.m_rgchURL, sizeof d.m_rgchURL, "http://example.invalid/x");
    d.m_unVotesUp = 9;
    d.m_unVotesDown = 2;
    d.m_flScore = 0.5f;
    d.m_unNumChildren = 3;
    return d;
}

// Gives the event texts expected for a record from Details: numbers in decimal and flags as 1 or
// 0. Only the id and the title vary between the tests. The account_id_owner entry has no field of
// its own in Details but is derived from the owner's id.
MapTexts DetailsKeys(const std::string& id, const std::string& title)
{
    return {{"published_file_id", id},
            {"result", "1"},
            {"file_type", "2"},
            {"creator_app_id", "480"},
            {"consumer_app_id", "481"},
            {"title", title},
            {"description", "About it"},
            {"steam_id_owner", "76561197960265735"},
            {"time_created", "100"},
            {"time_updated", "200"},
            {"time_added_to_user_list", "300"},
            {"visibility", "1"},
            {"banned", "1"},
            {"accepted_for_use", "1"},
            {"tags_truncated", "0"},
            {"tags", "Maps,Hard"},
            {"handle_file", "8070450532247928833"},
            {"handle_preview_file", "8070450532247928834"},
            {"filename", "level.dat"},
            {"file_size", "4096"},
            {"preview_file_size", "512"},
            {"url", "http://example.invalid/x"},
            {"votes_up", "9"},
            {"votes_down", "2"},
            {"score", "0.5"},
            {"num_children", "3"},
            {"account_id_owner", "7"}};
}

TEST_F(SteamWorkshop, ItemDetailsCarryEveryKey)
{
    // The id needs more than 32 bits: 0x100000005 is 4294967301, and a cut to 32 bits would show
    // up as 5 in the recorded call.
    const double id = Num("steam_ugc_request_item_details", {Int64(0x100000005ll), Real(60)});
    EXPECT_GE(id, 0);
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"RequestUGCDetails 4294967301"}));
    auto result = std::make_unique<SteamUGCRequestUGCDetailsResult_t>();
    result->m_details = Details(0x100000005ull, "Level");
    result->m_bCachedData = true;
    std::vector<PostedEvent> events = Answer(k_iSteamUGCRequestUGCDetailsResult, m_state->lastCall, *result);
    ASSERT_EQ(events.size(), 1u);
    MapTexts expected = DetailsKeys("4294967301", "Level");
    // The event merges the item's keys with those of the request. Its id is the number the row
    // returned, by which a script can match the answer to its call.
    expected["id"] = std::to_string(int(id));
    expected["event_type"] = "ugc_item_details";
    expected["cached_data"] = "1";
    EXPECT_EQ(events[0].values, expected);

    // An I/O failure: result 0 and no details.
    const double failed = Num("steam_ugc_request_item_details", {Int64(5), Real(60)});
    // The record still holds the full details from above, so it is the failure flag that drops
    // them and turns result 1 into 0. The cached_data entry is still read from the record.
    events = Answer(k_iSteamUGCRequestUGCDetailsResult, m_state->lastCall, *result, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(failed))},
                                          {"event_type", "ugc_item_details"},
                                          {"result", "0"},
                                          {"cached_data", "1"}}));
}

TEST_F(SteamWorkshop, QueriesListTheResultsThatCanBeFetched)
{
    // The query handle travels as all 64 bits.
    const RowCalled query = CallRow("steam_ugc_create_query_all", {Real(0), Real(0), Real(1)});
    ASSERT_EQ(KIND_RValue(&query.value.v), VALUE_INT64);
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"CreateQueryAllUGCRequest 480"}));
    const double empty = Num("steam_ugc_send_query", {query.value});
    // 1311768467294899695 is 0x1234567890abcdef, so no bit was lost on the way through the script
    // value.
    EXPECT_EQ(m_state->calls.back(), "SendQueryUGCRequest 1311768467294899695");
    std::vector<PostedEvent> events = Answer(k_iSteamUGCQueryCompleted, m_state->lastCall,
                                             SteamUGCQueryCompleted_t{0x1234567890abcdefull, 1, 0, 0, false});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(empty))},
                                          {"event_type", "ugc_query"},
                                          {"result", "1"},
                                          {"num_results", "0"},
                                          {"total_matching", "0"},
                                          {"ugc_query_handle", "1311768467294899695"},
                                          {"cached_data", "0"}}));
    // With no results the event has no list at all, rather than an empty one.
    EXPECT_TRUE(events[0].lists.empty());
    // The release is the last call recorded, so the handle is given back after the answer has been
    // handled, even when there was nothing to fetch.
    EXPECT_EQ(m_state->calls.back(), "ReleaseQueryUGCRequest 1311768467294899695");

    // Three results reported, two fetchable: the list holds those two.
    m_state->queryResults = {Details(31, "One"), Details(32, "Two")};
    Num("steam_ugc_send_query", {query.value});
    events = Answer(k_iSteamUGCQueryCompleted, m_state->lastCall,
                    SteamUGCQueryCompleted_t{0x1234567890abcdefull, 1, 3, 40, true});
    ASSERT_EQ(events.size(), 1u);
    // The count is copied from Steam's record and can be larger than the list: here it is 3 while
    // the list holds 2 maps. Code that walks the list has to go by the list's own size.
    EXPECT_EQ(events[0].values.at("num_results"), "3");
    EXPECT_EQ(events[0].values.at("total_matching"), "40");
    ASSERT_EQ(events[0].lists.count("results_list"), 1u);
    EXPECT_EQ(events[0].lists.at("results_list"),
              (std::vector<MapTexts>{DetailsKeys("31", "One"), DetailsKeys("32", "Two")}));
}

TEST_F(SteamWorkshop, UpdateProgressNamesEachStatus)
{
    const int32_t map = int32_t(Num("ds_map_create"));
    // Statuses 0 to 5 have names. 7 and -1 lie outside them on either side and must both read
    // "unknown", while status_code still carries the raw number.
    const std::vector<std::pair<int, const char*>> statuses = {{0, "Invalid"},
                                                               {1, "PreparingConfig"},
                                                               {2, "PreparingContent"},
                                                               {3, "UploadingContent"},
                                                               {4, "UploadingPreviewFile"},
                                                               {5, "CommittingChanges"},
                                                               {7, "unknown"},
                                                               {-1, "unknown"}};
    for (const auto& [status, text] : statuses)
    {
        m_state->updateStatus = status;
        EXPECT_EQ(Num("steam_ugc_get_item_update_progress", {Int64(3), Real(map)}), 1);
        // The same map serves every round, so comparing its whole contents also shows that the
        // entries of the previous status are replaced. The 5 and 10 bytes come from the test
        // library.
        EXPECT_EQ(MapEntries(map), (MapTexts{{"status_code", std::to_string(status)},
                                             {"status_string", text},
                                             {"bytes_processed", "5"},
                                             {"bytes_total", "10"}}));
    }
    // Without a map nothing is filled.
    EXPECT_EQ(Num("steam_ugc_get_item_update_progress", {Int64(3)}), 1);
}

TEST_F(SteamWorkshop, ItemStateFillsTheScriptsContainers)
{
    const int32_t list = int32_t(Num("ds_list_create"));
    EXPECT_EQ(Num("steam_ugc_num_subscribed_items"), 2);
    EXPECT_EQ(Num("steam_ugc_get_subscribed_items", {Real(list)}), 2);
    // The row fills a list known to the script by number; looking up the object behind it lets the
    // test check the kind of each value as well as its text.
    CDS_List* items = DS_Handles::Lookup(thelists, listnumb, list);
    ASSERT_NE(items, nullptr);
    // An assertion rather than an expectation, because the lines below read the values at 0 and 1.
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(ValueText(*items->GetValue(0)), "11");
    // Item ids are stored as 64-bit integers and not as reals, so large ones keep all their
    // digits.
    EXPECT_EQ(KIND_RValue(items->GetValue(1)), VALUE_INT64);
    // -1 names no list, so the row reports 0 items written although two are subscribed.
    EXPECT_EQ(Num("steam_ugc_get_subscribed_items", {Real(-1)}), 0);

    const int32_t map = int32_t(Num("ds_map_create"));
    EXPECT_EQ(Num("steam_ugc_get_item_update_info", {Int64(12), Real(map)}), 1);
    // Only the two bits of state 4 | 2 show up as 1; the byte counts come from the test library.
    EXPECT_EQ(MapEntries(map), (MapTexts{{"needs_update", "0"},
                                         {"is_downloading", "0"},
                                         {"bytes_downloaded", "3"},
                                         {"bytes_total", "9"},
                                         {"is_legacy", "1"},
                                         {"is_download_pending", "0"},
                                         {"is_installed", "1"}}));
    // As with the install info, an unknown item leaves the map empty instead of keeping the former
    // entries.
    EXPECT_EQ(Num("steam_ugc_get_item_update_info", {Int64(99), Real(map)}), 0);
    EXPECT_TRUE(MapEntries(map).empty());
}

TEST_F(SteamWorkshop, AnItemIsCreatedAndUpdated)
{
    // The two files are put in different areas: the bare name given for the content is found in
    // the save folder, and the one for the preview in the bundle.
    m_save.WriteFile("content/level.dat");
    m_bundle.WriteFile("preview.png");
    const double created = Num("steam_ugc_create_item", {Real(480), Real(0)});
    std::vector<PostedEvent> events =
        Answer(k_iCreateItemResult, m_state->lastCall, CreateItemResult_t{1, 0x100000009ull, true});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(created))},
                                          {"event_type", "ugc_create_item"},
                                          {"result", "1"},
                                          {"legal_agreement_required", "1"},
                                          {"published_file_id", "4294967305"}}));

    const RowCalled update = CallRow("steam_ugc_start_item_update", {Real(480), Int64(0x100000009ll)});
    ASSERT_EQ(KIND_RValue(&update.value.v), VALUE_INT64);
    // The test library answers with the item id plus one, 0x100000009 + 1. The value lies above 32
    // bits, so a shortened handle would be noticed.
    EXPECT_EQ(update.value.v.v64, 0x10000000all);
    // Creating the item and starting the update were recorded too; dropping them lets the list
    // below hold the setters alone.
    m_state->calls.clear();
    m_debug.text.clear();
    EXPECT_EQ(Num("steam_ugc_set_item_content", {update.value, Str("content")}), 1);
    EXPECT_EQ(Num("steam_ugc_set_item_preview", {update.value, Str("preview.png")}), 1);
    // A missing folder or file gives 0 and an error line, and the setter is not called: the
    // recorded calls below hold one content and one preview entry.
    EXPECT_EQ(Num("steam_ugc_set_item_content", {update.value, Str("missing")}), 0);
    EXPECT_EQ(Num("steam_ugc_set_item_preview", {update.value, Str("missing.png")}), 0);
    // The number among the tags is skipped, not converted to text: the library receives Maps and
    // Hard, and the row still reports success.
    EXPECT_EQ(Num("steam_ugc_set_item_tags", {update.value, ArrayOf({Str("Maps"), Real(1), Str("Hard")})}),
              1);
    const std::string content = m_save.Path() + "/content", preview = m_bundle.Path() + "/preview.png";
    EXPECT_EQ(m_debug.text, "Found content directory: " + content + "\nSetItemContent result=1\n" +
                                "found preview file: " + preview + "\nSetItemPreview result=1\n" +
                                "ERROR:failed to find content directory missing\n"
                                "ERROR:failed to find preview file missing.png\n");
    EXPECT_EQ(m_state->calls,
              (std::vector<std::string>{"SetItemContent " + content, "SetItemPreview " + preview,
                                        "SetItemTags Maps Hard"}));

    const double submitted = Num("steam_ugc_submit_item_update", {update.value, Str("first")});
    // A result of 2 with no I/O failure is passed to the script as it stands; only a failed answer
    // is replaced by 0.
    events = Answer(k_iSubmitItemUpdateResult, m_state->lastCall, SubmitItemUpdateResult_t{2, false});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(submitted))},
                                          {"event_type", "ugc_update_item"},
                                          {"result", "2"},
                                          {"legal_agreement_required", "0"}}));

    const double subscribed = Num("steam_ugc_subscribe_item", {Int64(0x100000009ll)});
    // The record says 1 but the call is marked as failed, so the event must report 0. The item id
    // is still taken from the record.
    events = Answer(k_iRemoteStorageSubscribePublishedFileResult, m_state->lastCall,
                    RemoteStorageSubscriptionResult_t{1, 0x100000009ull}, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(subscribed))},
                                          {"event_type", "ugc_subscribe_item"},
                                          {"result", "0"},
                                          {"published_file_id", "4294967305"}}));
    // Creating, submitting and subscribing each waited for an answer. All three entries must be
    // gone once answered, the failed one included, or they would stay registered with nothing left
    // to complete them.
    EXPECT_TRUE(m_state->callResults.empty());
}

TEST_F(SteamWorkshop, ADownloadLandsInTheSaveAreaOnly)
{
    // Steam is given the full path inside the save folder, while the script's own relative name is
    // kept for the event.
    const double id = Num("steam_ugc_download", {Int64(0x7000000000000001ll), Str("maps/level.dat")});
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"UGCDownloadToLocation 8070450532247928833 " +
                                                        m_save.Path() + "/maps/level.dat"}));
    RemoteStorageDownloadUGCResult_t result{};
    result.m_eResult = 1;
    result.m_hFile = 0x7000000000000001ull;
    std::snprintf(result.m_pchFileName, sizeof result.m_pchFileName, "shared.dat");
    const std::vector<PostedEvent> events =
        Answer(k_iRemoteStorageDownloadUGCResult, m_state->lastCall, result);
    ASSERT_EQ(events.size(), 1u);
    // Two names come back: original_filename is read from Steam's record, and dest_filename is the
    // name the script passed in, without the save folder.
    EXPECT_EQ(events[0].values, (MapTexts{{"id", std::to_string(int(id))},
                                          {"event_type", "ugc_download"},
                                          {"result", "1"},
                                          {"original_filename", "shared.dat"},
                                          {"dest_filename", "maps/level.dat"},
                                          {"ugc_handle", "8070450532247928833"}}));

    // A name that leaves the save area: -1, its line, and nothing called.
    m_state->calls.clear();
    // Three ways out: a step to the parent, a step that leaves only after entering a folder
    // (maps/../../level.dat comes to ../level.dat), and an absolute path. Checking just the start
    // of the name would let the second one through.
    for (const char* name : {"../level.dat", "maps/../../level.dat", "/tmp/level.dat"})
    {
        m_debug.text.clear();
        EXPECT_EQ(Num("steam_ugc_download", {Int64(1), Str(name)}), -1) << name;
        EXPECT_EQ(m_debug.text,
                  "steam_ugc_download: \"" + std::string(name) + "\" is outside the save area\n");
    }
    // The refusal comes before Steam is asked, so no request is recorded and no result is awaited.
    EXPECT_TRUE(m_state->calls.empty());
    EXPECT_TRUE(m_state->callResults.empty());
}

// A call Steam could not start (handle 0) would never get its result: -1, nothing registered.
TEST_F(SteamWorkshop, ARequestThatCannotStartGivesMinusOne)
{
    // From here on the test library records each request but answers it with handle 0.
    m_state->failCalls = true;
    const TestValue handle = Int64(0x1234567890abcdefll);
    const std::vector<std::pair<const char*, std::vector<TestValue>>> calls = {
        {"steam_ugc_create_item", {Real(480), Real(0)}},
        {"steam_ugc_submit_item_update", {handle, Str("note")}},
        {"steam_ugc_subscribe_item", {handle}},
        {"steam_ugc_unsubscribe_item", {handle}},
        {"steam_ugc_request_item_details", {handle, Real(0)}},
        {"steam_ugc_send_query", {handle}},
        {"steam_ugc_download", {handle, Str("a.dat")}},
    };
    for (const auto& [name, args] : calls)
        EXPECT_EQ(Num(name, args), -1) << name;
    // One recorded call for each of the seven rows shows that the arguments were accepted and
    // Steam was really asked. The -1 therefore comes from the handle, unlike a download refused
    // for its name, which records nothing.
    EXPECT_EQ(m_state->calls.size(), calls.size());
    EXPECT_TRUE(m_state->callResults.empty());
}
} // namespace
