// Events posted from two threads while the main thread makes HTTP requests, polls the client and
// runs the asynchronous phase: each thread's events arrive in the order posted, a record made
// between two posts arrives before them, and every request's id names its own reply.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/DS_Map.h"
#include "Linux_Runner/Host/Host.h"
#include "support/HttpTestServer.h"
#include "support/ObjectFile.h"

namespace
{
// Posts and finished marks share this subtype, so the handler tells them apart by which fields
// their maps hold, not by the event number.
constexpr int32_t kPosted = 63;
constexpr int kPostsPerThread = 300;

// Reads one entry as text. A null map or a missing key gives "", which the checks below take as
// "not this kind of event". Numbers are cut to whole ones, so 5.0 reads "5" and compares equal to
// std::to_string(5).
std::string Field(const CDS_Map* map, const char* name)
{
    RValue key{};
    QXCreateString(&key, name);
    const MapStore* found = map ? map->Find(&key) : nullptr;
    // The key is only needed for the search; found points into the map, so it stays usable after
    // this.
    FREE_RValue(&key);
    if (!found) return "";
    if (KIND_RValue(&found->m_value) == VALUE_STRING) return RValue_Text(&found->m_value);
    return std::to_string(int64_t(found->m_value.val));
}

// Turns a finished request into the map its event carries: the request's own id and the reply's
// body. The body is built from an explicit length, so the receive buffer need not end in a zero.
int32_t ReplyMap(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const std::string body(reinterpret_cast<const char*>(request->m_pBuffer), size_t(request->m_received));
    *mapOut = CreateDsMap(2, "id", double(request->m_id), nullptr, "body", 0.0, body.c_str());
    return EVENT_OTHER_ASYNC_HTTP;
}

// A record finished at once, between two posts of the main thread.
int32_t MarkMap(HTTP_REQ_CONTEXT*, void* mark, int32_t* mapOut)
{
    *mapOut = CreateDsMap(1, "mark", double(reinterpret_cast<intptr_t>(mark)), nullptr);
    return kPosted;
}

class RequestThreads : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        Run_InstallAsyncHooks();
        // Requests go through the host's real client, so replies come in only as Host_HttpPoll is
        // called.
        g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
        ASSERT_TRUE(
            LoadObjects({Obj("Listener", -1, {Ev(7, EVENT_OTHER_ASYNC_HTTP, 0), Ev(7, kPosted, 0)})}));
        Create_Object_Lists();
        Spawn(0, 100001);
        // Both events of the Listener name row 0, so this one body sees replies, posts and marks
        // alike. It copies the fields out as text while the event's map is current.
        g_traceBodies[0] = [this](CInstance*, CInstance*)
        {
            const CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
            m_events.push_back(
                {Field(map, "t"), Field(map, "n"), Field(map, "mark"), Field(map, "id"), Field(map, "body")});
        };
    }
    void TearDown() override
    {
        FINALIZE_Function_File();
        g_HttpClientHooks = HttpClientHooks::Default();
        FreeAllDataStructures();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        ObjectFileWorld::TearDown();
    }

    // A post fills thread and n, a mark only mark, and a reply id and body; the rest stay empty.
    struct Event
    {
        std::string thread, n, mark, id, body;
    };
    // Appended to only while the main thread runs HandleAsyncEvents, so it needs no lock although
    // two other threads post.
    std::vector<Event> m_events;
};

TEST_F(RequestThreads, PostsKeepTheirOrderAndIdsNameTheirRequests)
{
    // The server echoes the requested path as the body, so a reply shows which request it answers.
    HttpTestServer server(
        [](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            reply.body = request.target;
            return reply;
        });
    // Holds both posters back until both threads exist, so that their posts overlap.
    std::atomic<bool> go{false};
    auto poster = [&go](const char* name)
    {
        while (!go)
            std::this_thread::yield();
        for (int n = 0; n < kPostsPerThread; ++n)
        {
            CreateAsynEventWithDSMap(CreateDsMap(2, "t", 0.0, name, "n", double(n), nullptr), kPosted);
            if (n % 16 == 0) std::this_thread::yield();
        }
    };
    std::thread a(poster, "a"), b(poster, "b");
    go = true;

    std::map<std::string, std::string> pathOfId; // returned id -> the path asked for
    for (int round = 0; round < 40; ++round)
    {
        const std::string path = "/request/" + std::to_string(round);
        pathOfId[std::to_string(
            LoadSave::HTTP_Get(server.Url(path).c_str(), 0, ReplyMap, nullptr, nullptr))] = path;
        CreateAsynEventWithDSMap(CreateDsMap(2, "t", 0.0, "main", "n", double(2 * round), nullptr), kPosted);
        // The round number travels in the pointer argument and is never dereferenced. Round 0
        // passes a null pointer, yet its mark still reads "0", not "".
        CreateCompletedHTTPRequest(MarkMap, reinterpret_cast<void*>(intptr_t(round)));
        CreateAsynEventWithDSMap(CreateDsMap(2, "t", 0.0, "main", "n", double(2 * round + 1), nullptr),
                                 kPosted);
        Host_HttpPoll();
        HandleAsyncEvents();
    }
    a.join();
    b.join();
    // Each round: two posts, a finished record and a request.
    const size_t expected = 2 * kPostsPerThread + 40 * 4;
    // 2 * 300 posts and 40 * 4 events from the rounds make 760; the time limit keeps a lost event
    // from hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_events.size() < expected && std::chrono::steady_clock::now() < end)
    {
        Host_HttpPoll();
        HandleAsyncEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_events.size(), expected);

    std::map<std::string, int> next;           // per posting thread, the next n expected
    std::map<std::string, size_t> placeOfMain; // "main:<n>" -> place in the events
    for (size_t place = 0; place < m_events.size(); ++place)
    {
        const Event& event = m_events[place];
        if (!event.thread.empty())
        {
            // A thread's count starts at 0 on first use and grows with each of its events, so a
            // gap, a repeat or a swap shows as a mismatch.
            EXPECT_EQ(event.n, std::to_string(next[event.thread]++)) << event.thread << " at " << place;
            if (event.thread == "main") placeOfMain[event.n] = place;
        }
        else if (!event.id.empty())
        {
            EXPECT_EQ(event.body, pathOfId.at(event.id)) << "reply of id " << event.id;
        }
    }
    EXPECT_EQ(next["a"], kPostsPerThread);
    EXPECT_EQ(next["b"], kPostsPerThread);
    // A finished record made between two posts sits at the head: it arrives before both.
    for (size_t place = 0; place < m_events.size(); ++place)
    {
        const std::string& mark = m_events[place].mark;
        if (mark.empty()) continue;
        // Mark 3 must come before main's post 6; as main's posts are checked to be in order, it
        // then precedes post 7 too.
        EXPECT_LT(place, placeOfMain.at(std::to_string(2 * std::stoi(mark)))) << "mark " << mark;
    }
}
} // namespace
