// Leaderboards through the rows and Steam_Process with the test library: look-ups, queued and
// direct uploads and downloads, their events, and the entries text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "SteamLibrary.h"

namespace
{
// Plays Steam's side of the leaderboard traffic. A row issues a call, the test posts a result
// record under m_state->lastCall, and Steam_Process delivers it to the code that waits. Work for a
// leaderboard not yet looked up is held until Found answers the look-up; later calls for that name
// go out at once with the handle 77 from the answer. Upload results are then read with TakeEvents,
// download results with DeliverCompleted. Since lastCall is the newest call, an earlier one can't
// be answered through it.
class SteamLeaderboards : public SteamRunning
{
protected:
    // The fixture calls this between placing the library and Steam_Init, so the name is in place
    // before any start-up code runs.
    void BeforeStart() override { m_state->leaderboardName = "lb"; }

    // Answers the last call as a find result.
    void Found(bool found, bool ioFailure = false)
    {
        // The failure flag travels apart from the record's own found byte. Found(true, true) is
        // therefore a failed call whose record says "found", and the flag has to win.
        m_state->Post(k_iLeaderboardFindResult, m_state->lastCall,
                      LeaderboardFindResult_t{77, uint8_t(found)}, ioFailure);
        Steam_Process();
    }
};

TEST_F(SteamLeaderboards, AQueuedUploadIsSentWhenFoundAndReportsItsPostId)
{
    // Upload ids count on from the process's first upload.
    const double first = Num("steam_upload_score_ext", {Str("lb"), Real(50), Real(1)});
    EXPECT_GE(first, 1);
    EXPECT_EQ(Num("steam_upload_score", {Str("lb"), Real(60)}), first + 1);
    // Two uploads, one look-up: the second finds the name already being looked up and just joins
    // the queue.
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FindLeaderboard lb"}));
    m_debug.text.clear();
    Found(true, true); // an I/O failure retries the same look-up
    EXPECT_EQ(m_debug.text, "IO Error finding leaderboard \"lb\" - retrying\n");
    m_debug.text.clear();
    Found(true);
    // The queue is sent newest first: 60 was queued after 50 but goes out before it. In the calls
    // below, the number after the handle 77 is 1 for the plain row and 2 for
    // steam_upload_score_ext called with 1 as its last argument.
    EXPECT_EQ(m_debug.text,
              "found leaderboard: lb\nSending queued LB post: lb, 60 \nSending queued LB post: lb, 50 \n");
    EXPECT_EQ(m_state->calls, (std::vector<std::string>{"FindLeaderboard lb", "FindLeaderboard lb",
                                                        "UploadLeaderboardScore 77 1 60 0",
                                                        "UploadLeaderboardScore 77 2 50 0"}));
    // Because the queue went out in reverse, lastCall is the upload of 50, the first one
    // requested. Its event must therefore carry the id first, not first + 1, which shows that ids
    // stay with their scores and not with the sending order.
    m_state->Post(k_iLeaderboardScoreUploaded, m_state->lastCall,
                  LeaderboardScoreUploaded_t{1, 77, 50, 1, 3, 4});
    Steam_Process();
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 69);
    // The whole map is compared, so an added or missing key fails as well. Numbers and flags
    // arrive as text.
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{{"event_type", "leaderboard_upload"},
                                                                    {"lb_name", "lb"},
                                                                    {"post_id", std::to_string(int(first))},
                                                                    {"score", "50"},
                                                                    {"success", "1"},
                                                                    {"updated", "1"}}));
    // Known now: sent at once, without the queue's line.
    m_debug.text.clear();
    EXPECT_EQ(Num("steam_upload_score", {Str("lb"), Real(70)}), first + 2);
    EXPECT_EQ(m_debug.text, "");
    // The fourth value, 0, says the stored score did not change. The upload still succeeded, so
    // this shows as "updated" 0 and not as a failure.
    m_state->Post(k_iLeaderboardScoreUploaded, m_state->lastCall,
                  LeaderboardScoreUploaded_t{1, 77, 70, 0, 3, 3});
    Steam_Process();
    const std::vector<PostedEvent> unchanged = TakeEvents();
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(unchanged[0].values.at("updated"), "0");
    EXPECT_EQ(unchanged[0].values.at("post_id"), std::to_string(int(first) + 2));
}

TEST_F(SteamLeaderboards, AScoreBufferIsCutTo256Bytes)
{
    // The buffer holds 400 bytes, of which 300 are filled below.
    const int32_t buffer = CreateBuffer(400, eBuffer_Format_Grow, 1);
    IBuffer* bytes = GetIBuffer(buffer);
    for (int i = 0; i < 300; ++i)
        bytes->GetData()[i] = uint8_t(i);
    // Writing through GetData does not move the buffer's position, so it is set by hand. The row
    // takes the position as the length to send: its message speaks of 300 bytes, not 400.
    bytes->Seek(eBuffer_Start, 300);
    Num("steam_upload_score_buffer", {Str("lb"), Real(5), Real(buffer)});
    Found(true);
    EXPECT_NE(m_debug.text.find(
                  "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 "
                  "bytes\n"),
              std::string::npos);
    // Details are sent as 32-bit values: 256 / 4 = 64. Uncut, the 300 bytes would have made 75.
    EXPECT_EQ(m_state->uploadedDetails.size(), 64u);
}

TEST_F(SteamLeaderboards, ADownloadFromAMissingLeaderboardEndsWithStatusMinusOne)
{
    const double id = Num("steam_download_scores", {Str("nope"), Real(1), Real(10)});
    EXPECT_GE(id, 0);
    // "Not found" ends the waiting download by itself. No download call is made that could be
    // answered, so the event must be ready after the single Steam_Process inside Found.
    Found(false);
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].subtype, 69);
    EXPECT_EQ(delivered[0].values.at("status"), "-1");
    EXPECT_EQ(delivered[0].values.at("num_entries"), "0");
    EXPECT_EQ(delivered[0].values.at("entries"), "");
}

TEST_F(SteamLeaderboards, ADownloadReportsAtMostOneHundredEntriesAsJson)
{
    for (int i = 0; i < 150; ++i)
    {
        // Entry i has rank i + 1 and score 500 - i, so the first two are rank 1 with 500 and rank
        // 2 with 499. The fourth field is the number of details, and just entry 0 has one.
        m_state->entries.push_back(LeaderboardEntry_t{uint64_t(1000 + i), i + 1, 500 - i, i == 0 ? 1 : 0, 0});
        m_state->personaNames[uint64_t(1000 + i)] = i == 0 ? "A \"quoted\"\nname" : "p" + std::to_string(i);
    }
    // In little-endian memory 0x64636261 is the bytes 61 62 63 64, the text "abcd", whose base64
    // form is the "YWJjZA==" expected below.
    m_state->entryDetails.push_back({0x64636261});
    const double id = Num("steam_download_scores", {Str("lb"), Real(1), Real(150)});
    Found(true);
    // The record announces 150 entries, so the limit of 100 has to come from the reading side.
    m_state->Post(k_iLeaderboardScoresDownloaded, m_state->lastCall,
                  LeaderboardScoresDownloaded_t{77, 5, 150});
    Steam_Process();
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    const auto& values = delivered[0].values;
    EXPECT_EQ(values.at("id"), std::to_string(int(id)));
    EXPECT_EQ(values.at("status"), "0");
    EXPECT_EQ(values.at("num_entries"), "100");
    const std::string& text = values.at("entries");
    // rfind with position 0 can match just at the start, which makes this a prefix test. The
    // quotes and the line break in the name must come out escaped, and "data" appears for entry 0
    // but is left out for entry 1, which has no details.
    EXPECT_EQ(
        text.rfind(
            "{\n\"entries\": [\n{ \"name\":\"A \\\"quoted\\\"\\u000aname\" , \"score\":500 , \"rank\":1, "
            "\"data\":\"YWJjZA==\" },\n{ \"name\":\"p1\" , \"score\":499 , \"rank\":2 },\n",
            0),
        0u)
        << text;
    // The last entry closes without a comma, which JSON would reject before the bracket.
    EXPECT_EQ(text.substr(text.size() - 4), "}\n]}");
    // Valid JSON: json_decode gives a map, never -1.
    EXPECT_GE(Num("json_decode", {Str(text.c_str())}), 0);
}
// A failed call's record holds nothing: the upload reports what was sent, the download status -1.
TEST_F(SteamLeaderboards, IoFailuresEndUploadsAndDownloadsAsFailed)
{
    const double post = Num("steam_upload_score", {Str("lb"), Real(40)});
    Found(true);
    m_debug.text.clear();
    m_state->Post(k_iLeaderboardScoreUploaded, m_state->lastCall, LeaderboardScoreUploaded_t{}, true);
    Steam_Process();
    EXPECT_EQ(m_debug.text, "IO Error uploading score 40 to \"lb\"\n");
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].values, (MapTexts{{"event_type", "leaderboard_upload"},
                                          {"lb_name", "lb"},
                                          {"post_id", std::to_string(int(post))},
                                          {"score", "40"},
                                          {"success", "0"},
                                          {"updated", "0"}}));

    // The upload above already made "lb" known, so the download goes out at once and lastCall is
    // the download itself; no Found is needed.
    const double id = Num("steam_download_scores", {Str("lb"), Real(1), Real(10)});
    m_debug.text.clear();
    m_state->Post(k_iLeaderboardScoresDownloaded, m_state->lastCall, LeaderboardScoresDownloaded_t{}, true);
    Steam_Process();
    EXPECT_EQ(m_debug.text, "Download leaderboard scores: IO Failure\n");
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    // Unlike the failed upload, which still names its leaderboard, a failed download leaves
    // lb_name empty. The id is what ties the event to its request.
    EXPECT_EQ(delivered[0].values, (MapTexts{{"event_type", "leaderboard_download"},
                                             {"id", std::to_string(int(id))},
                                             {"status", "-1"},
                                             {"lb_name", ""},
                                             {"num_entries", "0"},
                                             {"entries", ""}}));
    // The look-up, the upload and the download must each drop their registration, also when the
    // call failed.
    EXPECT_TRUE(m_state->callResults.empty());
}
} // namespace
