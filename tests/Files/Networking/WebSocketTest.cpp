// WebSocket connections on loopback: our client against our server (framed and raw, blocking and
// step-wise), the server's checking of upgrade requests, and an independent peer (Debian's
// python3-websockets) as client and as server.
#include <signal.h>
#include <sys/wait.h>

#include "Files/Base/IniFile.h"
#include "NetWorld.h"

namespace
{
using Lines = std::vector<std::string>;

// Drives the networking functions over loopback and compares posted events, console text and raw
// bytes with exact expectations. A test opens its sockets, then runs networking steps through
// StepUntil until the awaited state shows, because servers and clients in this process advance
// when stepped. Socket ids are part of the expected texts: they count from 0 in order of opening,
// and an accepted connection takes the next free one. Tests with several rounds therefore call
// QuitNetworkingFunctions between them. In the event lines type 1 is a connect, 2 a disconnect, 3
// data and 4 the outcome of an asynchronous connect.
class WebSockets : public NetWorld
{
protected:
    // The events of `want` types posted until there are `count` of them.
    Lines EventsUntil(size_t count, const std::string& want = "type=")
    {
        Lines events;
        // Events() hands out a posted event once, so matches are gathered across steps. Lines
        // without `want` are dropped, not kept for a later call, and the result can exceed `count`
        // when one step posts several.
        EXPECT_TRUE(StepUntil(
            [&]
            {
                for (const std::string& line : Events())
                    if (line.find(want) != std::string::npos) events.push_back(line);
                return events.size() >= count;
            }));
        return events;
    }
    // What a raw peer reads until the server's answer ends its header block.
    static std::string ReadAnswer(int peer)
    {
        std::string answer;
        // The search covers the whole answer rather than the newest piece, as the blank line can
        // be split between two reads. An empty read gives up and returns what there is, which the
        // caller's comparison then rejects.
        while (answer.find("\r\n\r\n") == std::string::npos)
        {
            const std::string more = ReadSome(peer);
            if (more.empty()) break;
            answer += more;
        }
        return answer;
    }
    // What has arrived on a descriptor, without waiting.
    static std::string ReadWaiting(int descriptor)
    {
        std::string bytes;
        char chunk[512];
        pollfd watch{descriptor, POLLIN, 0};
        // A timeout of 0 makes poll return at once, and polling before each read keeps the read
        // from blocking. A closed connection stays readable and reads 0 bytes, so without the
        // break below this would loop forever.
        while (poll(&watch, 1, 0) > 0)
        {
            const ssize_t got = read(descriptor, chunk, sizeof chunk);
            if (got <= 0) break;
            bytes.append(chunk, size_t(got));
        }
        return bytes;
    }
    // `headers` must end each of its lines with CRLF; the CRLF added here is then the blank line
    // that ends the request.
    static std::string Request(const std::string& headers)
    {
        return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    }
};

// The last header ends in CRLF too, so that another one, such as Origin, can be appended.
constexpr const char* kGoodHeaders =
    "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
    "Sec-WebSocket-Version: 13\r\n";

TEST_F(WebSockets, OurClientAndServerConnectAndExchangeFramedAndRaw)
{
    struct Case
    {
        bool raw, stepwise;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE(std::string(c.raw ? "raw" : "framed") + (c.stepwise ? " step-wise" : " blocking"));
        // Server() listens on m_port, so the port must be chosen before it is called.
        m_port = FreePort();
        const int server = Server(eSocketType_WebSocket, 4, c.raw);
        const int client = Socket(eSocketType_WebSocket);
        ASSERT_EQ(server, 0);
        ASSERT_EQ(client, 1);
        // The asynchronous function is called in both modes, and this flag decides whether the
        // handshake blocks or proceeds by steps. Either way the call returns the client's id and
        // the outcome comes as a type 4 event.
        g_network_async_connect = c.stepwise;
        const char* row = c.raw ? "network_connect_raw_async" : "network_connect_async";
        EXPECT_EQ(Num(row, {Real(client), Str("127.0.0.1"), Real(m_port)}), client);
        // The server's connect event, and the client's outcome.
        Lines events = EventsUntil(2);
        // The two ends may report in either order; sorting puts the server's id=0 line first.
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (Lines{"id=0 ip=127.0.0.1 other_port port socket=2 type=1 ",
                                 "id=1 ip=127.0.0.1 port socket=1 succeeded=1 type=4 "}));
        EXPECT_NE(
            m_console.text.find("Socket(2): WebSocket handshake completed, switching to WS protocol.\n"),
            std::string::npos);

        const char* send = c.raw ? "network_send_raw" : "network_send_packet";
        const std::string big(70000, 'b'); // a frame with a 64-bit length
        // The result counts the bytes of the frame, header included, so 9 characters give more
        // than 9, while the receiving event below reports a size of exactly 9.
        EXPECT_GT(Send(client, "to server", send), 9);
        EXPECT_GT(Send(2, big, send), 70000);
        // Data is reported under the receiver's id: what the server sends on its accepted socket 2
        // arrives at client 1, and the reverse. Sorting again fixes the order.
        events = EventsUntil(2, "type=3");
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events[0], "buffer id=1 ip=127.0.0.1 port size=70000 type=3 data=" + big);
        EXPECT_EQ(events[1], "buffer id=2 ip=127.0.0.1 port size=9 type=3 data=to server");

        // Destroying the client raises a disconnect at the server and no event for the client
        // itself.
        CallRow("network_destroy", {Real(client)});
        EXPECT_EQ(EventsUntil(1), Lines{"id=0 ip=127.0.0.1 other_port port socket=2 type=2 "});
        QuitNetworkingFunctions();
    }
}

TEST_F(WebSockets, AClientWhoseServerDoesNotUpgradeFails)
{
    Server(eSocketType_TCP, 4); // greets with the engine's text, not an upgrade answer
    const int client = Socket(eSocketType_WebSocket);
    EXPECT_EQ(Connect(client), -1);
    EXPECT_NE(m_console.text.find("Socket(1): synchronous WebSocket handshake failed.\n"), std::string::npos);
    // A failed connect leaves the socket object in its slot and takes away just the descriptor.
    EXPECT_EQ(g_SocketPool[client].socket->m_Socket, -1);
}

TEST_F(WebSockets, TheServerAnswersAGoodRequestWithTheAcceptValue)
{
    // The key and accept value of the protocol's own example; the request comes in two parts.
    const int server = Server(eSocketType_WebSocket, 4, true);
    const int peer = RawPeer();
    const std::string request = Request(kGoodHeaders);
    write(peer, request.data(), 30);
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
    // The connection already counts as a client here, but an unfinished request must neither be
    // refused nor raise the connect event, which waits for the handshake.
    for (int step = 0; step < 5; ++step)
        ProcessNetworking();
    EXPECT_TRUE(Events().empty());
    write(peer, request.data() + 30, request.size() - 30);
    ASSERT_TRUE(StepUntil([&] { return g_SocketPool[1].socket->m_State == kSocketConnected; }));
    EXPECT_EQ(ReadAnswer(peer), "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                                "Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 other_port port socket=1 type=1 "});
    close(peer);
}

TEST_F(WebSockets, TheServerRefusesBadRequestsWithTheirReason)
{
    struct Case
    {
        std::string request, reason;
    };
    // 19 bytes and 9000 more make 9019, with no blank line to end the request, so the server has
    // to give up on the length instead of waiting for more.
    const std::string longLine = "GET / HTTP/1.1\r\nX: " + std::string(9000, 'x');
    // The HELLO case must stay first, as the check of the request dump below identifies it by its
    // address. "Websocket" with a capital W shows that the value is compared case-sensitively.
    const Case cases[] = {
        {"HELLO\r\n\r\n", "first packet isn't a HTTP request"},
        {Request("Upgrade: websocket\r\nConnection: Upgrade\r\n"), "'Sec-WebSocket-Key' was not sent"},
        {Request("Upgrade: websocket\r\nSec-WebSocket-Key: a\r\n"), "'Connection' was not sent"},
        {Request("Connection: Upgrade\r\nSec-WebSocket-Key: a\r\n"), "'Upgrade' was not sent"},
        {Request("Upgrade: Websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: a\r\n"),
         "'Upgrade' is not 'websocket'"},
        // A line that ends right after its ':' has an empty value.
        {Request("Upgrade:\r\nConnection: Upgrade\r\nSec-WebSocket-Key: a\r\n"),
         "'Upgrade' is not 'websocket'"},
        {Request("Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Key: a\r\n"),
         "'Connection' does not contain 'Upgrade'"},
        {Request(std::string(kGoodHeaders) + "Origin: http://elsewhere.example\r\n"),
         "'Origin' is not allowed"},
        {longLine, "request longer than 8192 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        m_port = FreePort();
        // Otherwise the request dump of the first case would still be found in later ones.
        m_console.text.clear();
        const int server = Server(eSocketType_WebSocket, 4, true);
        const int peer = RawPeer();
        write(peer, c.request.data(), c.request.size());
        // The count is also 0 before the connection is accepted, so waiting for 0 alone would
        // succeed at once.
        ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
        ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 0; }));
        EXPECT_NE(m_console.text.find("Socket(1): WS handshake failed (" + c.reason + ").\n"),
                  std::string::npos);
        EXPECT_FALSE(g_SocketPool[1].inUse);
        // A refused handshake had no connect event, so it must not raise a disconnect either.
        EXPECT_TRUE(Events().empty());
        // Only a request that is not HTTP is shown, byte by byte.
        const bool dumped = m_console.text.find("Request data: H E L L O 0d 0a 0d 0a\n") != std::string::npos;
        EXPECT_EQ(dumped, &c == &cases[0]);
        close(peer);
        QuitNetworkingFunctions();
    }
}

// What a peer that breaks the protocol's rules gets: a request whose key is empty is refused in
// HTTP with 400; a control frame over 125 bytes or a frame of a reserved opcode is answered with a
// close frame of status 1002 and the connection ends (the client's slot freed, its disconnect
// event raised). A ping of exactly 125 bytes is still answered.
TEST_F(WebSockets, RuleBreakingPeersAreRefusedOrClosedWith1002)
{
    const std::string badRequest =
        "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    // The two payload bytes are the status, high byte first: 0x03 * 256 + 0xEA = 1002.
    const std::string close1002("\x88\x02\x03\xea", 4);
    struct Case
    {
        // An empty `frame` marks a case decided by the HTTP request alone: nothing more is sent
        // and no events are expected.
        std::string name, key, frame, reply;
        bool ends;
    };
    std::vector<Case> cases = {
        {"empty key", "", "", badRequest, true},
        {"blank key", "  ", "", badRequest, true},
        {"125-byte ping", "dGhlIHNhbXBsZSBub25jZQ==", WSFrame(0x89, std::string(125, 'p'), true),
         WSFrame(0x8A, std::string(125, 'p')), false},
        {"200-byte ping", "dGhlIHNhbXBsZSBub25jZQ==", WSFrame(0x89, std::string(200, 'p'), true), close1002,
         true},
        {"126-byte close", "dGhlIHNhbXBsZSBub25jZQ==", WSFrame(0x88, std::string(126, 'c'), true), close1002,
         true},
    };
    // These are the ends of the two reserved ranges, 3 to 7 for data and 11 to 15 for control.
    // 0x80 marks the frame as final, so opcode 3 is sent as 0x83 and the opcode is what gets it
    // refused.
    for (const int opcode : {3, 7, 11, 15})
        cases.push_back({"opcode " + std::to_string(opcode), "dGhlIHNhbXBsZSBub25jZQ==",
                         WSFrame(uint8_t(0x80 | opcode), "x", true), close1002, true});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_port = FreePort();
        const int server = Server(eSocketType_WebSocket, 4, true);
        const int peer = RawPeer();
        // No Sec-WebSocket-Version is sent, and the server still upgrades the cases with a key.
        const std::string request =
            Request("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + c.key + "\r\n");
        write(peer, request.data(), request.size());
        ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
        if (!c.frame.empty())
        {
            ASSERT_TRUE(StepUntil([&] { return g_SocketPool[1].socket->m_State == kSocketConnected; }));
            // Taking the 101 answer off the connection before the frame is sent leaves `reply`
            // with nothing but the server's reaction to the frame.
            EXPECT_EQ(ReadAnswer(peer).substr(0, 12), "HTTP/1.1 101");
            write(peer, c.frame.data(), c.frame.size());
        }
        std::string reply;
        if (c.ends)
        {
            EXPECT_TRUE(StepUntil([&] { return ClientCount(server) == 0; }));
            EXPECT_TRUE(ReadUntilClosed(peer, &reply));
        }
        else
            EXPECT_TRUE(StepUntil(
                [&]
                {
                    reply += ReadWaiting(peer);
                    return reply.size() >= c.reply.size();
                }));
        EXPECT_EQ(reply, c.reply);
        Lines events;
        if (!c.frame.empty()) events.push_back("id=0 ip=127.0.0.1 other_port port socket=1 type=1 ");
        if (!c.frame.empty() && c.ends)
            events.push_back("id=0 ip=127.0.0.1 other_port port socket=1 type=2 ");
        EXPECT_EQ(Events(), events);
        close(peer);
        QuitNetworkingFunctions();
    }
}

TEST_F(WebSockets, AnAllowedOriginIsServed)
{
    ScopedOverride<std::vector<std::string>> origins{g_WebSocketAllowedOrigins};
    IniFile options;
    // The spaces around entries and the empty piece after the last comma must not end up in the
    // list.
    options.SetText("[Network]\nWebSocketOrigins=https://a.example, https://game.example ,\n");
    Network_Setup(&options);
    EXPECT_EQ(g_WebSocketAllowedOrigins,
              (std::vector<std::string>{"https://a.example", "https://game.example"}));
    const int server = Server(eSocketType_WebSocket, 4, true);
    const int peer = RawPeer();
    const std::string request = Request(std::string(kGoodHeaders) + "Origin: https://game.example\r\n");
    write(peer, request.data(), request.size());
    // The count is tested first because slot 1 has no socket to look at until the connection is
    // accepted.
    ASSERT_TRUE(StepUntil(
        [&] { return ClientCount(server) == 1 && g_SocketPool[1].socket->m_State == kSocketConnected; }));
    EXPECT_EQ(ReadAnswer(peer).substr(0, 12), "HTTP/1.1 101");
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 other_port port socket=1 type=1 "});
    close(peer);
}

// A python3 child running WebSocketPeer.py, its standard output read as it comes.
class PythonPeer
{
public:
    explicit PythonPeer(const std::vector<std::string>& arguments)
    {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> texts{"python3",
                                           QX_SOURCE_DIR "/tests/Files/Networking/WebSocketPeer.py"};
            texts.insert(texts.end(), arguments.begin(), arguments.end());
            // The pointers refer to the characters held by `texts`, which must not change from
            // here to execv.
            std::vector<char*> argv;
            for (std::string& text : texts)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            // Debian's interpreter, which the package installs into.
            execv("/usr/bin/python3", argv.data());
            // Reached when execv fails. _exit skips the exit handlers and buffered output copied
            // from the test process, and Status() then reports 127.
            _exit(127);
        }
        // While the parent held a write end, reading would not reach end of file after the child
        // is gone.
        close(out[1]);
        m_out = out[0];
    }
    ~PythonPeer()
    {
        // A failed pipe or fork leaves m_pid at -1, which kill would take as every process it may
        // signal. After Status() has reaped the child, its id may belong to another process.
        if (m_pid > 0 && !m_exited)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    // Takes what the child has written so far; true once it holds `text`.
    bool Printed(const std::string& text)
    {
        pollfd watch{m_out, POLLIN, 0};
        char bytes[512];
        // The text accumulates over calls, so something once printed is still found later.
        while (poll(&watch, 1, 0) > 0)
        {
            const ssize_t got = read(m_out, bytes, sizeof bytes);
            if (got <= 0) break;
            m_text.append(bytes, size_t(got));
        }
        return m_text.find(text) != std::string::npos;
    }
    // The exit status once the child ends.
    int Status()
    {
        int status = -1;
        // This blocks without running networking steps, so whatever the child still needs from our
        // side must have happened before the call.
        waitpid(m_pid, &status, 0);
        m_exited = true;
        // Fetches the output written since the last look; the empty text serves just to drain the
        // pipe.
        Printed("");
        // A child ended by a signal gives 128 plus its number, such as 137 for SIGKILL (9), which
        // cannot pass for the expected 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Text() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_exited = false;
    std::string m_text;
};

TEST_F(WebSockets, AnIndependentClientTalksToOurServer)
{
    const int server = Server(eSocketType_WebSocket, 4, true);
    PythonPeer peer({"client", std::to_string(m_port)});
    EXPECT_EQ(EventsUntil(1), Lines{"id=0 ip=127.0.0.1 other_port port socket=1 type=1 "});
    EXPECT_EQ(EventsUntil(1), Lines{"buffer id=1 ip=127.0.0.1 port size=11 type=3 data=from python"});
    Send(1, "from us", "network_send_raw");
    // Its ping is answered with a pong; then it leaves.
    ASSERT_TRUE(StepUntil([&] { return peer.Printed("client pong\n"); }));
    EXPECT_EQ(EventsUntil(1), Lines{"id=0 ip=127.0.0.1 other_port port socket=1 type=2 "});
    EXPECT_EQ(peer.Status(), 0);
    EXPECT_EQ(peer.Text(), "client got from us\nclient pong\n");
    EXPECT_EQ(ClientCount(server), 0);
}

TEST_F(WebSockets, OurClientTalksToAnIndependentServer)
{
    PythonPeer peer({"server"});
    // The child chooses the port and prints it first as "port N"; waiting for the line end ensures
    // the number is complete. The 5 skipped below is the length of "port ".
    ASSERT_TRUE(StepUntil([&] { return peer.Printed("\n"); }));
    const int port = std::stoi(peer.Text().substr(5));
    const int client = Socket(eSocketType_WebSocket);
    // The blocking call returns 0 for success, not the socket id, and posts no outcome event, so
    // the echo is the first event seen. It can wait for the handshake because the server runs in
    // another process.
    EXPECT_EQ(Num("network_connect_raw", {Real(client), Str("127.0.0.1"), Real(port)}), 0);
    Send(client, "hello", "network_send_raw");
    EXPECT_EQ(EventsUntil(1), Lines{"buffer id=0 ip=127.0.0.1 port size=11 type=3 data=echo: hello"});
    // The child prints its last line and exits once the client has left, so this must come before
    // Status().
    CallRow("network_destroy", {Real(client)});
    EXPECT_EQ(peer.Status(), 0);
    EXPECT_EQ(peer.Text(), "port " + std::to_string(port) + "\nserver host 127.0.0.1:" +
                               std::to_string(port) + "\nserver got hello\nserver client left\n");
}
} // namespace
