// Connects and handshakes that never finish: a listener whose queue is full (blocking and
// step-wise), a server that never greets (the blocking handshake's 5000 ms, on a test clock moved
// by a helper thread), one that greets but never confirms (the step-wise step-2 time-out), and
// servers' clients that never answer (the server's handshake deadline).
#include <fcntl.h>

#include <atomic>
#include <thread>

#include "Files/Support/Timing.h"
#include "NetWorld.h"

namespace
{
using Lines = std::vector<std::string>;

class NetworkTimeouts : public NetWorld
{
protected:
    TimingTestClock m_clock;
    int m_listener = -1;
    std::vector<int> m_fillers;

    void SetUp() override
    {
        NetWorld::SetUp();
        Timing_SetTestClock(&m_clock);
    }
    void TearDown() override
    {
        NetWorld::TearDown();
        Timing_SetTestClock(nullptr);
        for (const int descriptor : m_fillers)
            close(descriptor);
        if (m_listener >= 0) close(m_listener);
    }

    // A plain listener on the test's port that never accepts by itself.
    void Listen(int backlog)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback();
        ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(m_listener, backlog), 0);
    }
    sockaddr_in Loopback() const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    // Connects plain sockets until one stays pending: the listener's queue is then full.
    void FillQueue()
    {
        for (int i = 0; i < 16; ++i)
        {
            const int filler = socket(AF_INET, SOCK_STREAM, 0);
            fcntl(filler, F_SETFL, O_NONBLOCK);
            m_fillers.push_back(filler);
            sockaddr_in address = Loopback();
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd watch{filler, POLLOUT, 0};
            if (poll(&watch, 1, 200) == 0) return;
        }
        FAIL() << "the listener's queue never filled";
    }
    int Connect(int socket, const char* row)
    {
        return int(Num(row, {Real(socket), Str("127.0.0.1"), Real(m_port)}));
    }
};

TEST_F(NetworkTimeouts, AConnectToAFullQueueTimesOutBlockingAndStepWise)
{
    Listen(0);
    FillQueue();
    // Blocking: -5 after the connect time-out, the descriptor closed; the next connect makes a
    // new one.
    g_network_connect_timeout = 20;
    const int blocking = Socket(0);
    EXPECT_EQ(Connect(blocking, "network_connect_raw"), kSocketConnectTimeout);
    EXPECT_NE(m_console.text.find("Socket timeout connecting\n"), std::string::npos);
    EXPECT_EQ(g_SocketPool[blocking].socket->m_Socket, -1);

    // Step-wise: one "succeeded" 0 once the time-out has passed on the engine clock.
    g_network_async_connect = true;
    g_network_connect_timeout = 1000;
    const int stepwise = Socket(0);
    EXPECT_EQ(Connect(stepwise, "network_connect_raw_async"), stepwise);
    for (int step = 0; step < 5; ++step)
        ProcessNetworking();
    EXPECT_TRUE(Events().empty());
    m_clock.now += 1000001;
    for (int step = 0; step < 5; ++step)
        ProcessNetworking();
    EXPECT_EQ(Events(), Lines{"id=1 ip=127.0.0.1 port socket=1 succeeded=0 type=4 "});
    EXPECT_EQ(g_SocketPool[stepwise].socket->m_Socket, -1);
}

TEST_F(NetworkTimeouts, ABlockingConnectToAServerThatNeverGreetsFailsAfterFiveSeconds)
{
    Listen(5); // the connect completes in the queue; nothing is ever sent
    std::atomic<bool> done{false};
    // Engine time runs a hundred times faster than the wait's real polls.
    std::thread clockMover(
        [&]
        {
            while (!done)
            {
                m_clock.now += 100000;
                poll(nullptr, 0, 1);
            }
        });
    const int client = Socket(0);
    const int64_t start = m_clock.now;
    EXPECT_EQ(Connect(client, "network_connect"), -1);
    done = true;
    clockMover.join();
    EXPECT_GE(m_clock.now - start, 5000000);
    for (const char* line : {"Socket(0): Synchronous read timed out.\n",
                             "Process Handshake failed size 0 expected 18 returned NULL buffer\n",
                             "Socket(0): synchronous handshake step 1 failed.\n"})
        EXPECT_NE(m_console.text.find(line), std::string::npos) << line;
    EXPECT_EQ(g_SocketPool[client].socket->m_Socket, -1);
}

TEST_F(NetworkTimeouts, AStepWiseHandshakeWithoutConfirmationTimesOutAtStepTwo)
{
    Listen(5);
    g_network_async_connect = true;
    g_network_connect_timeout = 1000;
    const int client = Socket(0);
    EXPECT_EQ(Connect(client, "network_connect_async"), client);
    const int peer = accept(m_listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    write(peer, kHandshakeGreeting, kHandshakeGreetingSize);
    // The greeting is answered; the confirmation never comes.
    ASSERT_TRUE(
        StepUntil([&] { return m_console.text.find("Waiting for handshake step 2") != std::string::npos; }));
    EXPECT_TRUE(Events().empty());
    m_clock.now += 1000001;
    for (int step = 0; step < 5; ++step)
        ProcessNetworking();
    EXPECT_NE(m_console.text.find("Socket(0): Handshake step 2 timed out (start="), std::string::npos);
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 port socket=0 succeeded=0 type=4 "});
    close(peer);
}

// A silent client at each step of a server's handshake (a framed TCP server's greeting, a
// WebSocket server's upgrade and then its greeting, the remote debugger's server) holds the
// server's one place, so a real client is refused, until the step's deadline has passed on the
// engine clock; then it is disconnected without an event and the next client is served.
TEST_F(NetworkTimeouts, ASilentClientLosesItsPlaceAtTheHandshakeDeadline)
{
    struct Case
    {
        const char* name;
        int kind;
        bool debugger, upgrades;
    };
    const std::string upgrade = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    for (const Case c : {Case{"framed TCP", eSocketType_TCP, false, false},
                         Case{"WebSocket upgrade", eSocketType_WebSocket, false, false},
                         Case{"WebSocket greeting", eSocketType_WebSocket, false, true},
                         Case{"remote debugger", eSocketType_TCP, true, false}})
    {
        SCOPED_TRACE(c.name);
        m_port = FreePort();
        m_console.text.clear();
        int slot = -1;
        if (c.debugger)
        {
            auto* debugger = new qxServer(false);
            ASSERT_EQ(debugger->Init(eSocketType_TCP, m_port, 1, true), 0);
            slot = AllocSocket();
            g_SocketPool[slot].server = debugger;
        }
        else
            slot = Server(c.kind, 1);
        qxServer* server = g_SocketPool[slot].server;
        const int silent = RawPeer();
        ASSERT_TRUE(StepUntil([&] { return server->m_ClientCount == 1; }));
        if (c.upgrades)
        {
            // The greeting's deadline runs from the upgrade, not from the accept.
            m_clock.now += kServerHandshakeDeadline / 2;
            write(silent, upgrade.data(), upgrade.size());
            ASSERT_TRUE(
                StepUntil([&] { return server->m_Watch.back()->m_State == kSocketHandshakePending; }));
        }
        const int64_t start = m_clock.now;
        const int refused = RawPeer();
        ASSERT_TRUE(StepUntil(
            [&]
            {
                pollfd watch{refused, POLLIN, 0};
                return poll(&watch, 1, 0) > 0;
            }));
        EXPECT_EQ(ReadSome(refused), "VT:BYE");
        close(refused);

        m_clock.now = start + kServerHandshakeDeadline;
        ProcessNetworking();
        EXPECT_EQ(server->m_ClientCount, 1);
        m_clock.now += 1;
        ProcessNetworking();
        EXPECT_EQ(server->m_ClientCount, 0);
        EXPECT_TRUE(ReadUntilClosed(silent));
        EXPECT_NE(m_console.text.find("handshake not finished within 5000 ms, disconnecting.\n"),
                  std::string::npos);
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(c.debugger || !g_SocketPool[slot + 1].inUse); // the client's slot is free

        const int next = RawPeer();
        EXPECT_TRUE(StepUntil([&] { return server->m_ClientCount == 1; }));
        close(next);
        close(silent);
        QuitNetworkingFunctions();
    }
}
} // namespace
