// The HTTP built-ins against a local server: the host's client polled as the shell polls it, the
// step's asynchronous phase raising event 62 in an instance whose handler reads async_load.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Function/FileWorld.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Loop/LoopWorld.h"
#include "Files/Support/DS_Map.h"
#include "Linux_Runner/Host/Host.h"
#include "Platform/Mutex.h"
#include "support/HttpTestServer.h"

namespace
{
using Entries = std::map<std::string, std::string>;

// Strings pass through and other kinds go through `%g`, so a status held as the real 200 compares
// equal to "200". `%g` keeps six significant digits, which is enough for the small ids, handles
// and codes compared here.
std::string TextOfValue(const RValue& value)
{
    // A string value can carry a null text pointer, and building a std::string from null is
    // undefined, so it becomes "".
    if (KIND_RValue(&value) == VALUE_STRING) return RValue_Text(&value) ? RValue_Text(&value) : "";
    char text[64];
    std::snprintf(text, sizeof text, "%g", value.val);
    return text;
}

// The copy lets a test inspect the entries after the handler has returned. A handle without a map
// gives an empty result, so a later `at` on it throws.
Entries EntriesOf(int32_t handle)
{
    Entries entries;
    if (const CDS_Map* map = GetDsMap(handle))
        map->ForEach([&](const MapStore& entry)
                     { entries[TextOfValue(entry.m_key)] = TextOfValue(entry.m_value); });
    return entries;
}

// What one event 62 showed: the map's entries and its response-header map's.
struct HttpEvent
{
    Entries map, headers;
};

// A port nothing listens on.
int ClosedPort()
{
    // The zeroed `sin_port` asks the kernel to choose a free port, and getsockname then reads
    // which one it chose. The socket never calls listen and is closed before the return, so a
    // connection to that port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Fixture that joins three parts: the rows queue requests, the host client carries them out, and a
// listening instance copies each event's maps into `events`. A test calls rows, runs Frames and
// then examines `events`.
class HttpRows : public LoopWorld
{
protected:
    void SetUp() override
    {
        LoopWorld::SetUp();
        RowId("http_get");
        Run_InstallAsyncHooks();
        // Connects the runtime to the host's real client; TearDown puts the defaults back so that
        // later tests do not start transfers through it.
        g_HttpClientHooks = {Host_HttpStart, Host_HttpCancel};
        LoadSave::SetSaveFolder(save.Path().c_str());
        LoadSave::SetBundleFolder(bundle.Path().c_str());
        // `console` is a member of this fixture, so the earlier pointer is kept and restored in
        // TearDown; otherwise `dbg_csol` would point at a destroyed object.
        m_savedDebug = dbg_csol;
        dbg_csol = &console;
        Objects({Obj("Listener", -1, {Ev(EVENT_OTHER, EVENT_OTHER_ASYNC_HTTP, 0)})});
        Spawn(0, 100001);
        // Runs inside HandleAsyncEvents while the event is being raised, which is when
        // `g_HTTP_AsyncLoad` names its map. The maps are copied here rather than their handles
        // kept.
        g_traceBodies[0] = [this](CInstance*, CInstance*)
        {
            HttpEvent event;
            event.map = EntriesOf(g_HTTP_AsyncLoad);
            // The entry holds the handle of a second map as a number. TextOfValue has turned it
            // into text, so handle 3 arrives as "3" and is parsed back to 3 before the lookup.
            if (event.map.count("response_headers"))
                event.headers = EntriesOf(int32_t(std::stod(event.map["response_headers"])));
            events.push_back(event);
        };
    }
    void TearDown() override
    {
        // Finalising comes first, while the host's hooks are installed and the buffers still
        // exist, because it ends what a test left in flight. The next line then expects no active
        // transfer.
        FINALIZE_Function_File();
        EXPECT_EQ(Host_HttpActive(), 0);
        g_HttpClientHooks = HttpClientHooks::Default();
        FreeAllBuffers();
        FreeAllDataStructures();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        dbg_csol = m_savedDebug;
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
        LoopWorld::TearDown();
    }

    // Frames as the shell runs them until `count` events have been raised (ten seconds at most).
    void Frames(size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (events.size() < count && std::chrono::steady_clock::now() < end)
        {
            // The poll advances the transfers and the call after it raises events for finished
            // ones. Both run on the test's thread, so `events` needs no lock.
            Host_HttpPoll();
            HandleAsyncEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The count is a running total, since `events` is not cleared between calls. Equality also
        // catches a surplus event raised in the last pass.
        ASSERT_EQ(events.size(), count);
    }
    // A grow buffer holding `bytes`.
    static double BufferOf(const std::string& bytes)
    {
        const double b = Num("buffer_create", {Real(0), Real(1), Real(1)});
        // The cast through uint8_t keeps bytes above 127 positive: 0xE9 is written as 233, where a
        // signed char would give -23.
        for (char c : bytes)
            Do("buffer_write", {Real(b), Real(1), Real(double(uint8_t(c)))});
        return b;
    }

    // As members these outlive TearDown, so the folder paths and the console stay valid until the
    // globals that refer to them are reset.
    TempFolder save, bundle;
    CaptureConsole console;
    std::vector<HttpEvent> events;

private:
    tagIConsole* m_savedDebug = nullptr;
};

// Replies with the method, target and body joined by spaces, so a request without a body ends in a
// space: "GET /a ". The target "/empty" returns before the body is set but still carries the
// X-Method header.
TestHttpReply Echo(const TestHttpRequest& request)
{
    TestHttpReply reply;
    reply.headers = {{"X-Method", request.method}};
    if (request.target == "/empty") return reply;
    reply.body = request.method + " " + request.target + " " + request.body;
    return reply;
}

TEST_F(HttpRows, GetPostAndFileMaps)
{
    HttpTestServer server(Echo);
    save.WriteFile("dl/old.bin", "earlier");
    const double get = Num("http_get", {Str(server.Url("/a").c_str())});
    const double post = Num("http_post_string", {Str(server.Url("/b").c_str()), Str("x=1&y=2")});
    const double file = Num("http_get_file", {Str(server.Url("/c").c_str()), Str("dl/new.bin")});
    // Ids are given out in call order when the row runs, before any reply has arrived.
    EXPECT_EQ(post, get + 1);
    EXPECT_EQ(file, get + 2);
    Frames(3);
    // Replies may finish in another order than the requests were made, so events are looked up by
    // id and not by position.
    std::map<double, HttpEvent> byId;
    for (const HttpEvent& event : events)
        byId[std::stod(event.map.at("id"))] = event;

    const Entries getMap = byId[get].map;
    // The header map's handle is not predictable, so that entry is compared with itself. The
    // whole-map comparison still fixes the exact set of keys.
    EXPECT_EQ(getMap, (Entries{{"id", TextOfValue(Real(get).v)},
                               {"url", server.Url("/a")},
                               {"result", "GET /a "},
                               {"http_status", "200"},
                               {"response_headers", getMap.at("response_headers")},
                               {"status", "0"}}));
    EXPECT_EQ(byId[get].headers.at("X-Method"), "GET");
    EXPECT_EQ(byId[post].map.at("result"), "POST /b x=1&y=2");
    EXPECT_EQ(byId[post].headers.at("X-Method"), "POST");
    const Entries fileMap = byId[file].map;
    EXPECT_EQ(fileMap.size(), 6u);
    // For a file download "result" is the full path of the saved file; the reply's bytes are in
    // the file itself.
    EXPECT_EQ(fileMap.at("result"), save / "dl/new.bin");
    EXPECT_EQ(fileMap.at("status"), "0");
    EXPECT_EQ(FileBytes(save / "dl/new.bin"), "GET /c ");
    EXPECT_EQ(FileBytes(save / "dl/old.bin"), "earlier");
    const std::vector<TestHttpRequest> received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    for (const TestHttpRequest& request : received)
        if (request.method == "POST")
        {
            EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        }
}

TEST_F(HttpRows, CustomRequestsWithHeaderMapsAndBodies)
{
    HttpTestServer server(Echo);
    // Four entries for three cases: a real is sent as text ("1"), a line break in a name or a
    // value is refused, and Content-Length limits the body.
    const double headers = Num("ds_map_create");
    Do("ds_map_add", {Real(headers), Str("X-One"), Real(1)});
    Do("ds_map_add", {Real(headers), Str("X-Bad"), Str("a\r\nInjected: yes")});
    Do("ds_map_add", {Real(headers), Str("X-Also\nBad"), Str("b")});
    Do("ds_map_add", {Real(headers), Str("Content-Length"), Real(10)});
    const double body = BufferOf("0123456789abcdefghij");
    const double sent =
        Num("http_request", {Str(server.Url("/buffer").c_str()), Str("PUT"), Real(headers), Real(body)});
    EXPECT_GE(sent, 0);
    const double text =
        Num("http_request", {Str(server.Url("/text").c_str()), Str("PATCH"), Real(headers), Str("short")});
    // -1 stands for no header map and, in the last place, for no body.
    const double none =
        Num("http_request", {Str(server.Url("/none").c_str()), Str("DELETE"), Real(-1), Real(-1)});
    Frames(3);
    std::map<std::string, TestHttpRequest> byTarget;
    for (const TestHttpRequest& request : server.Received())
        byTarget[request.target] = request;

    // Content-Length 10 with a 20-byte buffer: the line and the request carry 10 bytes.
    const TestHttpRequest& buffer = byTarget["/buffer"];
    EXPECT_EQ(buffer.method, "PUT");
    EXPECT_EQ(buffer.Header("Content-Length"), "10");
    EXPECT_EQ(buffer.body, "0123456789");
    EXPECT_EQ(buffer.Header("X-One"), "1");
    // A CR LF inside a value would end the header line and start a new one named "Injected". X-Bad
    // is missing as well, so the entry is dropped whole and not cut at the break.
    EXPECT_EQ(buffer.Header("X-Bad"), "<none>");
    EXPECT_EQ(buffer.Header("Injected"), "<none>");
    EXPECT_EQ(buffer.Header("X-Also"), "<none>");
    // A text body shorter than the entry's number: the text's length.
    EXPECT_EQ(byTarget["/text"].Header("Content-Length"), "5");
    EXPECT_EQ(byTarget["/text"].body, "short");
    EXPECT_EQ(byTarget["/none"].method, "DELETE");
    EXPECT_EQ(byTarget["/none"].body, "");
    std::map<double, Entries> maps;
    for (const HttpEvent& event : events)
        maps[std::stod(event.map.at("id"))] = event.map;
    EXPECT_EQ(maps[text].at("result"), "PATCH /text short");
    EXPECT_EQ(maps[none].at("result"), "DELETE /none ");
    // This buffer held data, so it was the request's body. The event has the six usual entries,
    // without the two size entries that a reply stored in a buffer adds.
    EXPECT_EQ(maps[sent].size(), 6u);
}

TEST_F(HttpRows, AnEmptyBufferReceivesTheReply)
{
    HttpTestServer server(Echo);
    const double buffer = Num("buffer_create", {Real(16), Real(1), Real(1)}); // nothing written yet
    const double id =
        Num("http_request", {Str(server.Url("/into").c_str()), Str("GET"), Real(-1), Real(buffer)});
    // The pending request counts as a user of the buffer, which makes buffer_delete refuse it
    // until the reply is in.
    EXPECT_EQ(GetIBuffer(int(buffer))->m_OtherUsers.load(), 1);
    EXPECT_EQ(ErrorOfRow("buffer_delete", {Real(buffer)}), "Cannot delete buffer, it's in use by 1 others");
    Frames(1);
    const Entries map = events[0].map;
    // "GET /into " is 3 + 1 + 5 + 1 = 10 bytes, and "result" carries that number in place of the
    // text.
    EXPECT_EQ(map, (Entries{{"id", TextOfValue(Real(id).v)},
                            {"url", server.Url("/into")},
                            {"result", "10"},
                            {"http_status", "200"},
                            {"response_headers", map.at("response_headers")},
                            {"status", "0"},
                            {"contentLength", "10"},
                            {"sizeDownloaded", "10"}}));
    const IBuffer* filled = GetIBuffer(int(buffer));
    // The length is given explicitly because the buffer holds raw bytes with no terminator to rely
    // on.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(filled->GetData()), 10), "GET /into ");
    EXPECT_EQ(filled->GetPosition(), 10);
    EXPECT_EQ(filled->m_OtherUsers.load(), 0);
}

TEST_F(HttpRows, EdgeCases)
{
    HttpTestServer server(Echo);
    // Another scheme, an upper-case scheme, no text and a single slash: the prefix test is exact
    // and case-sensitive, and each form returns -1.
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "", "http:/x"})
    {
        EXPECT_EQ(Num("http_get", {Str(url)}), -1) << url;
        EXPECT_EQ(Num("http_post_string", {Str(url), Str("b")}), -1) << url;
        EXPECT_EQ(Num("http_get_file", {Str(url), Str("f")}), -1) << url;
        EXPECT_EQ(Num("http_request", {Str(url), Str("GET"), Real(-1), Str("")}), -1) << url;
    }
    // The address is good here; the destination is refused because it climbs out of the save
    // folder.
    EXPECT_EQ(Num("http_get_file", {Str(server.Url("/").c_str()), Str("../escape")}), -1);
    EXPECT_EQ(g_pHttpHead, nullptr) << "nothing was queued";
    EXPECT_EQ(RowText("http_get_request_crossorigin"), "");
    EXPECT_TRUE(IsUndefined(CallRow("http_set_request_crossorigin", {Str("use-credentials")})));

    // An empty reply is no data, whatever its status.
    Num("http_get", {Str(server.Url("/empty").c_str())});
    // One event in total also shows that the refused calls above raised none.
    Frames(1);
    EXPECT_EQ(events[0].map.at("http_status"), "200");
    EXPECT_EQ(events[0].map.at("result"), "");
    EXPECT_EQ(events[0].map.at("status"), "-1");
}

// A refused connection is a failed transfer: "status" -1 in every form, and nothing written over
// an earlier file or into a buffer.
TEST_F(HttpRows, ARefusedConnectionWritesNothing)
{
    save.WriteFile("kept.txt", "earlier");
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    const double buffer = Num("buffer_create", {Real(0), Real(1), Real(1)});
    Num("http_get", {Str(url.c_str())});
    Num("http_get_file", {Str(url.c_str()), Str("kept.txt")});
    Num("http_request", {Str(url.c_str()), Str("GET"), Real(-1), Real(buffer)});
    Frames(3);
    for (const HttpEvent& event : events)
    {
        EXPECT_EQ(event.map.at("http_status"), "0");
        EXPECT_EQ(event.map.at("status"), "-1");
    }
    EXPECT_EQ(FileBytes(save / "kept.txt"), "earlier");
    // The used size stays 0, so the failed transfer left no bytes in the buffer that was to
    // receive the reply.
    EXPECT_EQ(GetIBuffer(int(buffer))->GetUsedSize(), 0);
    EXPECT_EQ(GetIBuffer(int(buffer))->m_OtherUsers.load(), 0);
}

// Shut-down while a reply is still arriving: every record goes, the buffer gets its user count
// back, the name and the request are freed (asan reports a leak otherwise).
TEST_F(HttpRows, ShutDownMidRequestGivesEverythingBack)
{
    HttpTestServer server(
        [](const TestHttpRequest&)
        {
            TestHttpReply reply;
            reply.body = std::string(4096, 'x');
            // The reply stalls after 10 of its 4096 bytes for 3000 ms. The polling below takes
            // about 100 ms, so shut-down meets the transfers unfinished.
            reply.pauseAt = 10;
            reply.pauseMs = 3000;
            return reply;
        });
    const double buffer = Num("buffer_create", {Real(0), Real(1), Real(1)});
    Num("http_request", {Str(server.Url("/slow").c_str()), Str("GET"), Real(-1), Real(buffer)});
    Num("http_get_file", {Str(server.Url("/slow").c_str()), Str("never.bin")});
    Num("http_get", {Str(server.Url("/slow").c_str())});
    for (int i = 0; i < 20; ++i)
    {
        Host_HttpPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // TearDown calls this again, so finalising has to tolerate a second run with nothing left to
    // release.
    FINALIZE_Function_File();
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(GetIBuffer(int(buffer))->m_OtherUsers.load(), 0);
    // Abandoned requests raise no event, and the partial download leaves no file behind.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(FileBytes(save / "never.bin"), kNoFile);
}
} // namespace
