// The host's HTTP client against a local server: requests made through the runtime's request
// functions, the client polled as the shell polls it, results delivered by the step's
// asynchronous phase.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/DS_Map.h"
#include "Linux_Runner/Host/Host.h"
#include "Platform/Mutex.h"
#include "support/CaptureConsole.h"
#include "support/HttpTestServer.h"

namespace
{
// What the event of a finished request carries.
struct Outcome
{
    // The -1 defaults mark an outcome that was never filled in; a failed request reports status 0
    // instead.
    int32_t id = -1;
    int32_t status = -1;
    std::string body;
    std::string url;
    std::map<std::string, std::string> headers;
    int32_t capacity = 0;
};
// Record is registered with null user data, so it passes its results to the tests through this
// global. SetUp and Get empty it.
std::vector<Outcome> g_outcomes;

std::string Text(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_STRING ? RValue_Text(&value) : std::to_string(value.val);
}

// The completion of the requests: what a script's event would see.
int32_t Record(HTTP_REQ_CONTEXT* request, void*, int32_t*)
{
    Outcome outcome;
    outcome.id = request->m_id;
    outcome.status = request->m_httpStatus;
    // The body is taken by its received length, not up to a terminating zero, so binary replies
    // would be kept whole.
    outcome.body.assign(reinterpret_cast<const char*>(request->m_pBuffer), size_t(request->m_received));
    // A std::string must not be built from a null pointer, so a missing URL becomes an empty one.
    outcome.url = request->m_pURL ? request->m_pURL : "";
    outcome.capacity = request->m_capacity;
    // The request holds the number of a map, not a pointer. If the lookup finds none, the headers
    // stay empty.
    if (const CDS_Map* map = GetDsMap(request->m_headerMap))
        map->ForEach([&](const MapStore& entry)
                     { outcome.headers[Text(entry.m_key)] = Text(entry.m_value); });
    g_outcomes.push_back(outcome);
    return EVENT_OTHER_ASYNC_HTTP;
}

// One progress report as the step's asynchronous phase makes it from the record.
struct Progress
{
    int32_t received, contentLength;
    // Lets Frames skip repeated reports and std::find search for an exact one.
    bool operator==(const Progress&) const = default;
};

// Joins the runtime's request functions to the host's client for each test and captures the debug
// console. A test starts requests, then drives them with Frames, or with Get for a single one.
class HttpClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Run_InstallAsyncHooks();
        // The runtime starts and cancels transfers through these two functions.
        g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
        m_saved = dbg_csol;
        dbg_csol = &console;
        g_outcomes.clear();
    }
    void TearDown() override
    {
        // Comes first, while the hooks still lead to the client, so that transfers a test left
        // running are cancelled. The next line checks that none remain.
        FINALIZE_Function_File();
        EXPECT_EQ(Host_HttpActive(), 0);
        // A test may have lowered the limits, and they are not part of the fixture, so the
        // defaults go back.
        Host_HttpSetLimits(HostHttpLimits{});
        g_HttpClientHooks = HttpClientHooks::Default();
        FreeAllDataStructures();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        dbg_csol = m_saved;
    }

    // Polls and runs the asynchronous phase as frames do until `count` requests have finished
    // (at most ten seconds), noting the progress of records that are receiving.
    void Frames(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_outcomes.size() < count && std::chrono::steady_clock::now() < end)
        {
            // The order matters: the poll moves data into the records, the records are then
            // inspected, and only afterwards does the asynchronous phase deliver the finished
            // ones.
            Host_HttpPoll();
            {
                // The inner block ends the lock before HandleAsyncEvents, so the completions do
                // not run while this loop holds it.
                MutexLock lock(HttpMutex_Get());
                for (const HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext)
                    if (r->m_state == HTTP_STATE_IN_PROGRESS)
                    {
                        const Progress now{r->m_received, r->m_contentLength};
                        // Only changes are noted. A 300 ms pause covers many 2 ms rounds, yet
                        // leaves a single {1000, 2000} entry.
                        if (m_progress[r->m_id].empty() || !(m_progress[r->m_id].back() == now))
                            m_progress[r->m_id].push_back(now);
                    }
            }
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A failed ASSERT leaves only this function, not the test that called it, which is why Get
        // copes with an empty list.
        ASSERT_EQ(g_outcomes.size(), count);
    }
    Outcome Get(const std::string& url)
    {
        // Earlier outcomes would satisfy Frames(1) at once, before the new request had finished.
        g_outcomes.clear();
        LoadSave::HTTP_Get(url.c_str(), 0, Record, nullptr, nullptr);
        Frames(1);
        return g_outcomes.empty() ? Outcome{} : g_outcomes[0];
    }

    CaptureConsole console;
    tagIConsole* m_saved = nullptr;
    // Keyed by request id, in the order the reports were seen.
    std::map<int32_t, std::vector<Progress>> m_progress;
};

TEST_F(HttpClient, StatusBodyHeadersAndTheFinalUrlAfterARedirect)
{
    HttpTestServer server(
        [](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            if (request.target == "/start")
            {
                reply.status = 302;
                // The target is relative, so the client has to resolve it against the server's
                // address. X-Hop belongs to the redirect alone and must not reach the outcome.
                reply.headers = {{"Location", "/final"}, {"X-Hop", "1"}};
                reply.body = "moved";
                return reply;
            }
            reply.status = request.target == "/final" ? 201 : 404;
            reply.headers = {{"X-Final", "yes"}, {"Content-Type", "text/plain"}};
            reply.body = "done";
            return reply;
        });
    const Outcome outcome = Get(server.Url("/start"));
    EXPECT_EQ(outcome.status, 201);
    EXPECT_EQ(outcome.body, "done");
    // The request's URL is replaced by the address that finally answered.
    EXPECT_EQ(outcome.url, server.Url("/final"));
    EXPECT_EQ(outcome.headers.at("X-Final"), "yes");
    EXPECT_EQ(outcome.headers.at("Content-Type"), "text/plain");
    EXPECT_EQ(outcome.headers.count("X-Hop"), 0u) << "only the final response's headers";
    // The buffer is fitted to the reply: four bytes for "done", not five for the redirect's
    // "moved".
    EXPECT_EQ(outcome.capacity, 4);

    // A status the server chose is a reply, not a failure.
    const Outcome missing = Get(server.Url("/nothing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "done");
}

TEST_F(HttpClient, ALongReplyReplacesTheReceiveBuffer)
{
    // One mebibyte of repeating letters. As 26 does not divide a power of two, a lost block shows:
    // dropping 4096 bytes would shift the letters after it by 14.
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    HttpTestServer server(
        [&](const TestHttpRequest&)
        {
            TestHttpReply reply;
            reply.body = big;
            return reply;
        });
    const Outcome outcome = Get(server.Url("/big"));
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.capacity, 1 << 20);
    // Compared as a bool so that a failure does not print both megabyte strings.
    EXPECT_TRUE(outcome.body == big);
}

// Progress is reported for GET only, with the reply's Content-Length or -1 without one.
TEST_F(HttpClient, ProgressOfSizedAndChunkedReplies)
{
    HttpTestServer server(
        [](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            reply.body = std::string(2000, 'p');
            reply.chunked = request.target == "/chunked";
            reply.chunkSize = 500;
            // Half of the 2000 bytes arrive, as two chunks of 500 in the chunked reply, and then
            // the server waits long enough for Frames to see that state.
            reply.pauseAt = 1000;
            reply.pauseMs = 300;
            return reply;
        });
    // All three requests are in flight together, and their ids tell the reports apart.
    const int32_t sized = LoadSave::HTTP_Get(server.Url("/sized").c_str(), 0, Record, nullptr, nullptr);
    const int32_t chunked = LoadSave::HTTP_Get(server.Url("/chunked").c_str(), 0, Record, nullptr, nullptr);
    const int32_t posted =
        LoadSave::HTTP_Post(server.Url("/posted").c_str(), "a=1", Record, nullptr, nullptr);
    Frames(3);
    // During the pause the record holds what arrived so far; every report carries the length.
    auto reported = [this](int32_t id, Progress progress)
    { return std::find(m_progress[id].begin(), m_progress[id].end(), progress) != m_progress[id].end(); };
    // The same 1000 bytes are seen with a known total and, in the chunked reply, without one.
    EXPECT_TRUE(reported(sized, {1000, 2000}));
    EXPECT_TRUE(reported(chunked, {1000, -1}));
    for (const Progress& progress : m_progress[sized])
        EXPECT_EQ(progress.contentLength, 2000);
    for (const Progress& progress : m_progress[chunked])
        EXPECT_EQ(progress.contentLength, -1);
    // Indexing an id with no reports creates an empty list, so this also holds when nothing was
    // ever noted.
    EXPECT_TRUE(m_progress[posted].empty());
    for (const Outcome& outcome : g_outcomes)
        EXPECT_EQ(outcome.body, std::string(2000, 'p'));
}

TEST_F(HttpClient, PostAndCustomRequestsSendWhatTheyWereGiven)
{
    // The replies do not matter here; the server's record of what it received is checked.
    HttpTestServer server([](const TestHttpRequest&) { return TestHttpReply{}; });
    LoadSave::HTTP_Post(server.Url("/form").c_str(), "name=a%20b&n=1", Record, nullptr, nullptr);
    // Header lines are separated by CRLF. "Y" has no colon and "Z: 2: 3" has two, and both are
    // left out. The final -1 sends the whole body.
    LoadSave::HTTP_Request(server.Url("/custom").c_str(), "PUT", "X: 1\r\nY\r\nZ: 2: 3", "payload", Record,
                           nullptr, nullptr, -1);
    // The final 3 limits the body, so "abcdef" is sent as "abc".
    LoadSave::HTTP_Request(server.Url("/bare").c_str(), "PATCH", "A: 1\nB: 2\r\nC: 3", "abcdef", Record,
                           nullptr, nullptr, 3);
    Frames(3);
    // Looked up by target, since concurrent requests may arrive in any order.
    std::map<std::string, TestHttpRequest> byTarget;
    for (const TestHttpRequest& request : server.Received())
        byTarget[request.target] = request;
    // Stops here if one is missing, because operator[] below would quietly supply an empty
    // request.
    ASSERT_EQ(byTarget.size(), 3u);

    const TestHttpRequest& form = byTarget["/form"];
    EXPECT_EQ(form.method, "POST");
    // HTTP_Post adds this type itself; the caller passes no headers.
    EXPECT_EQ(form.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.body, "name=a%20b&n=1");

    const TestHttpRequest& custom = byTarget["/custom"];
    EXPECT_EQ(custom.method, "PUT");
    EXPECT_EQ(custom.Header("X"), "1");
    EXPECT_EQ(custom.Header("Y"), "<none>");
    EXPECT_EQ(custom.Header("Z"), "<none>");
    EXPECT_EQ(custom.body, "payload");

    // A line holding a bare LF is dropped whole: it would end the header on the wire.
    const TestHttpRequest& bare = byTarget["/bare"];
    EXPECT_EQ(bare.method, "PATCH");
    // Split at CRLF, the first line is "A: 1\nB: 2", so both names go and only C is left.
    EXPECT_EQ(bare.Header("A"), "<none>");
    EXPECT_EQ(bare.Header("B"), "<none>");
    EXPECT_EQ(bare.Header("C"), "3");
    EXPECT_EQ(bare.body, "abc");
}

// A port nothing listens on.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still zero here, so the system picks a free one, and getsockname then reads
    // which. The socket never listens, and closing it releases the port.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Every failure gives one event with status 0 and "unknown error", never part of a reply.
TEST_F(HttpClient, FailuresCompleteOnceWithUnknownError)
{
    HostHttpLimits limits;
    // Shorter than the 3000 ms pauses below, so those replies time out, and well within the ten
    // seconds that Frames waits.
    limits.stallTimeoutMs = 1000;
    // Below the default body of 20000 bytes but above the 1000 of the early-closing replies, so
    // those fail for being cut short and not for their size.
    limits.maxReplyBytes = 4096;
    Host_HttpSetLimits(limits);
    HttpTestServer server(
        [](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            reply.body = std::string(20000, 'x');
            if (request.target == "/early")
            {
                reply.body = std::string(1000, 'e');
                // The connection ends after 10 of the 1000 bytes.
                reply.closeAfter = 10;
            }
            else if (request.target == "/earlychunked")
            {
                reply.chunked = true;
                reply.chunkSize = 100;
                reply.body = std::string(1000, 'e');
                // Three whole chunks of 100 arrive, but not the closing one, so the reply is
                // incomplete even though every chunk is intact.
                reply.closeAfter = 300;
            }
            else if (request.target == "/stall")
            {
                reply.body = "late";
                reply.pauseMs = 3000;
            }
            else if (request.target == "/stallhalf")
            {
                reply.body = "half and late";
                // Four bytes have already arrived when the transfer stalls; they must not reach
                // the event.
                reply.pauseAt = 4;
                reply.pauseMs = 3000;
            }
            else if (request.target == "/bigchunked")
            {
                // A chunked reply announces no length, so the limit can only be applied to the
                // bytes as they come in.
                reply.chunked = true;
            }
            else if (request.target == "/loop")
            {
                reply.status = 302;
                // Redirects to itself, so the client has to give up after some number of hops.
                reply.headers = {{"Location", "/loop"}};
                reply.body = "";
            }
            return reply;
        });
    TlsTestServer tls;
    // Without a running server the request would fail for a different reason than the one under
    // test.
    ASSERT_NE(tls.Port(), 0) << "openssl s_server did not start";
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // The last two use schemes other than HTTP. They must fail like the rest, so a request cannot
    // return a local file's contents.
    const std::string urls[] = {refused,
                                server.Url("/early"),
                                server.Url("/earlychunked"),
                                server.Url("/stall"),
                                server.Url("/stallhalf"),
                                server.Url("/big"),
                                server.Url("/bigchunked"),
                                server.Url("/loop"),
                                tls.Url("/"),
                                "file:///etc/passwd",
                                "ftp://127.0.0.1/"};
    for (const std::string& url : urls)
    {
        // Emptied for each URL, so the message checked below belongs to this request. Searching
        // with rfind from position 0 tests for a prefix.
        console.text.clear();
        const Outcome outcome = Get(url);
        EXPECT_EQ(outcome.status, 0) << url;
        EXPECT_EQ(outcome.body, "unknown error") << url;
        EXPECT_TRUE(outcome.headers.empty()) << url;
        EXPECT_EQ(console.text.rfind("Download Error : ", 0), 0u) << url << ": " << console.text;
        // One more round after the completion would bring out a second event. Get emptied the
        // list, so the count covers this URL alone.
        Host_HttpPoll();
        HandleAsyncEvents();
        EXPECT_EQ(g_outcomes.size(), 1u) << url << ": one event only";
    }
}

// The shut-down in the middle of a transfer cancels it: no event, nothing left (asan: no leak).
TEST_F(HttpClient, AShutDownMidTransferRaisesNothing)
{
    HttpTestServer server(
        [](const TestHttpRequest&)
        {
            TestHttpReply reply;
            reply.body = std::string(4000, 's');
            // The reply halts after 1000 of 4000 bytes for two seconds, which keeps the transfer
            // open while the shut-down runs.
            reply.pauseAt = 1000;
            reply.pauseMs = 2000;
            return reply;
        });
    const int32_t id = LoadSave::HTTP_Get(server.Url("/slow").c_str(), 0, Record, nullptr, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Frames is not used because it waits for a finished request. This loop only polls until the
    // record is receiving and never runs the asynchronous phase.
    while (m_progress[id].empty() && std::chrono::steady_clock::now() < end)
    {
        Host_HttpPoll();
        {
            MutexLock lock(HttpMutex_Get());
            if (g_pHttpHead && g_pHttpHead->m_state == HTTP_STATE_IN_PROGRESS)
                m_progress[id].push_back({0, 0});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(m_progress[id].empty());
    // TearDown calls this again, so it has to cope with nothing being left.
    FINALIZE_Function_File();
    EXPECT_EQ(Host_HttpActive(), 0);
    EXPECT_EQ(g_pHttpHead, nullptr);
    // A further round gives a late completion the chance to appear; none may.
    Host_HttpPoll();
    HandleAsyncEvents();
    EXPECT_TRUE(g_outcomes.empty());
}
} // namespace
