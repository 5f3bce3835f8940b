// Posted asynchronous events and HTTP records through the step's asynchronous phase: order,
// the maps and buffers they hand over, and the shut-down that drops them without events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Support/DS_Map.h"
#include "LoopWorld.h"

namespace
{
// Both this sub-event and the HTTP one run trace row 0, so the number that starts each m_seen
// entry tells the two apart.
constexpr int32_t kDialog = 63;

std::string MapText(CDS_Map* map, const char* name)
{
    RValue key{};
    QXCreateString(&key, name);
    const auto* found = map ? map->Find(&key) : nullptr;
    // Freed before the result is read: found points at the map's own entry, so it does not depend
    // on the key.
    FREE_RValue(&key);
    if (!found) return "<none>";
    if (KIND_RValue(&found->m_value) == VALUE_STRING) return RValue_Text(&found->m_value);
    return std::to_string(int64_t(found->m_value.val));
}

// An HTTP completion as the HTTP built-ins make it: id, status and the received text.
int32_t HttpMap(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    // The length comes from m_received because the buffer need not end in a zero byte; a reply can
    // fill it exactly.
    const std::string body(reinterpret_cast<const char*>(request->m_pBuffer), size_t(request->m_received));
    *mapOut = CreateDsMap(3, "id", double(request->m_id), nullptr, "status", double(request->m_httpStatus),
                          nullptr, "result", 0.0, body.c_str());
    // The returned number picks the sub-event under which the map is delivered.
    return EVENT_OTHER_ASYNC_HTTP;
}

class AsyncPosts : public LoopWorld
{
protected:
    void SetUp() override
    {
        LoopWorld::SetUp();
        Run_InstallAsyncHooks();
        // Puts back the default hooks, so a test that installed its own leaves nothing behind for
        // the next one.
        g_HttpClientHooks = HttpClientHooks::Default();
        Objects({Obj("Listener", -1, {Ev(7, EVENT_OTHER_ASYNC_HTTP, 0), Ev(7, kDialog, 0)})});
        Spawn(0, 100001);
        g_traceBodies[0] = [this](CInstance*, CInstance*)
        {
            CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
            m_seen.push_back(std::to_string(Current_Event_Number) + ":" + MapText(map, "n") +
                             MapText(map, "result"));
            // The handle is kept so that a test can check, after the phase, that it no longer
            // resolves.
            m_maps.push_back(g_HTTP_AsyncLoad);
        };
    }
    void TearDown() override
    {
        // Records go first, while the maps and buffers they refer to still exist.
        HttpRequests_FreeAll();
        FreeAllDataStructures();
        FreeAllBuffers();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        LoopWorld::TearDown();
    }
    static int32_t Map(const char* n) { return CreateDsMap(1, "n", 0.0, n); }

    std::vector<std::string> m_seen;
    std::vector<int32_t> m_maps;
};

TEST_F(AsyncPosts, PostsArriveInOrderAfterHttpRecordsMadeMeanwhile)
{
    EXPECT_EQ(CreateAsynEventWithDSMap(Map("a"), kDialog), 0);
    // No client: the request completes at once as a failed transfer does.
    const int32_t id = LoadSave::HTTP_Get("http://127.0.0.1:9/", 0, HttpMap, nullptr, nullptr);
    // Posted after the HTTP record went to the head, yet it still has to arrive behind "a".
    EXPECT_EQ(CreateAsynEventWithDSMap(Map("b"), kDialog), 0);
    EXPECT_EQ(g_pHttpHead->m_id, id) << "the HTTP record goes to the head";
    EXPECT_EQ(g_pHttpHead->m_httpStatus, 0);

    HandleAsyncEvents();
    EXPECT_EQ(m_seen, (std::vector<std::string>{"62:<none>unknown error", "63:a<none>", "63:b<none>"}));
    EXPECT_EQ(g_pHttpHead, nullptr);
    for (int32_t map : m_maps)
        EXPECT_EQ(GetDsMap(map), nullptr) << "every event's map goes with its event";
    EXPECT_EQ(CountDsMapEntries(), 0u) << "the HTTP record's header map goes with it";
}

// A script that destroyed async_load and made a map of its own (same handle) keeps that map.
TEST_F(AsyncPosts, AHandedOverMapIsNotDestroyedTwice)
{
    int32_t made = -1;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        // Destroying the map frees its handle, which the next map takes. The clean-up after the
        // event therefore cannot go by the handle alone.
        DestroyDsMap(g_HTTP_AsyncLoad);
        made = CreateDsMap(1, "mine", 1.0, nullptr);
    };
    CreateAsynEventWithDSMap(Map("a"), kDialog);
    HandleAsyncEvents();
    ASSERT_NE(GetDsMap(made), nullptr);
    EXPECT_EQ(CountDsMapEntries(), 1u);
}

TEST_F(AsyncPosts, TheBufferFormFreesItsBufferAfterTheEvent)
{
    const int32_t buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    CreateAsynEventWithDSMapAndBuffer(Map("a"), buffer, kDialog);
    // Posting hands the buffer over but must not free it, since the handler may still read it.
    EXPECT_NE(GetIBuffer(buffer), nullptr);
    HandleAsyncEvents();
    EXPECT_EQ(m_seen, (std::vector<std::string>{"63:a<none>"}));
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
}

// The shut-down drops every record: no event, maps and buffers freed, transfers cancelled.
TEST_F(AsyncPosts, TheShutDownDropsRecordsWithoutEvents)
{
    // Static, so the captureless hook below can reach it. It outlives a run of the test, hence the
    // clear.
    static std::vector<int32_t> cancelled;
    cancelled.clear();
    // The start hook does nothing, so the request stays in the started state instead of failing at
    // once as it does with the default hooks.
    g_HttpClientHooks = {[](const HttpClientRequest&) {}, [](int32_t id) { cancelled.push_back(id); }};
    const int32_t buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    CreateAsynEventWithDSMapAndBuffer(Map("a"), buffer, kDialog);
    const int32_t id = LoadSave::HTTP_Post("http://127.0.0.1:9/", "x=1", HttpMap, nullptr, nullptr);
    EXPECT_EQ(g_pHttpHead->m_state, HTTP_STATE_STARTED);
    EXPECT_EQ(CountDsMapEntries(), 2u); // the event's map and the record's header map

    FINALIZE_Function_File();
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(CountDsMapEntries(), 0u);
    EXPECT_EQ(GetIBuffer(buffer), nullptr);
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), id), cancelled.end());
    // Another phase after the shut-down shows that no record was left queued.
    HandleAsyncEvents();
    EXPECT_TRUE(m_seen.empty());
    g_HttpClientHooks = HttpClientHooks::Default();
}

// Results: the status, the headers of the final response, the final URL, and a reply longer
// than the receive buffer replacing it; progress only counts.
TEST_F(AsyncPosts, ResultsFillTheRecord)
{
    // With idle hooks no transfer takes place; the test plays the client by calling httpReceived
    // and httpResult itself.
    g_HttpClientHooks = {[](const HttpClientRequest&) {}, [](int32_t) {}};
    const int32_t id = LoadSave::HTTP_Get("http://a/", 0, HttpMap, nullptr, nullptr);
    // Valid only until HandleAsyncEvents below, which delivers the completed record and removes
    // it.
    HTTP_REQ_CONTEXT* record = g_pHttpHead;
    EXPECT_EQ(record->m_capacity, HTTP_RECEIVE_BUFFER_SIZE);
    EXPECT_EQ(record->m_pBuffer[HTTP_RECEIVE_BUFFER_SIZE - 1], 0xFF);
    EXPECT_EQ(record->m_contentLength, -1);

    // The second argument is the number of new bytes, so 10 and then 5 add up to 15. A total of -1
    // leaves the content length unknown.
    httpReceived(id, 10, -1);
    EXPECT_EQ(record->m_state, HTTP_STATE_IN_PROGRESS);
    httpReceived(id, 5, 400000);
    EXPECT_EQ(record->m_received, 15);
    EXPECT_EQ(record->m_contentLength, 400000);
    EXPECT_EQ(record->m_capacity, HTTP_RECEIVE_BUFFER_SIZE) << "progress never grows the buffer";

    const std::string reply(200000, 'r');
    // Response lines split at their first colon, so "X-Two: a: b" keeps "a: b" as its value, and a
    // line without a colon makes no entry.
    httpResult(reply.data(), 201, "Server: test\r\nX-Two: a: b\nbare line\r\n", id, int32_t(reply.size()),
               "http://b/final");
    EXPECT_EQ(record->m_state, HTTP_STATE_COMPLETE);
    EXPECT_EQ(record->m_httpStatus, 201);
    EXPECT_EQ(record->m_capacity, 200000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record->m_pBuffer), 200000), reply);
    EXPECT_STREQ(record->m_pURL, "http://b/final");
    CDS_Map* headers = GetDsMap(record->m_headerMap);
    EXPECT_EQ(MapText(headers, "Server"), "test");
    EXPECT_EQ(MapText(headers, "X-Two"), "a: b");
    EXPECT_EQ(MapText(headers, "bare line"), "<none>");
    HandleAsyncEvents();
    // The full reply arrives through HttpMap, which reads m_received bytes, so the result replaced
    // the earlier progress count of 15.
    EXPECT_EQ(m_seen, (std::vector<std::string>{"62:<none>" + reply}));
}

TEST(RequestHeaders, CustomHeaderTextSplitsIntoExactPairs)
{
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // A line counts only with exactly one ": ". "Y" has none and "Z: 2: 3" has two, so both are
    // dropped, unlike in response headers.
    EXPECT_EQ(SplitRequestHeaders("X: 1\r\nY\r\nZ: 2: 3"), (Headers{{"X", "1"}}));
    // Only "\r\n" ends a line. "A: 1\nB: 2" is thus one line with two separators and is dropped,
    // while C after it is still read.
    EXPECT_EQ(SplitRequestHeaders("A: 1\nB: 2\r\nC: 3\r\n\r\n"), (Headers{{"C", "3"}}));
    // A lone "\r" does not split either, and an empty value is kept.
    EXPECT_EQ(SplitRequestHeaders("A: x\rB: y\r\nE: "), (Headers{{"E", ""}}));
    EXPECT_EQ(SplitRequestHeaders(nullptr), Headers{});
}
} // namespace
