// The network_* rows in one process on loopback, through the row caller and the per-step
// service: handshakes, servers, datagrams, the pool's limits and the argument errors.
#include <sys/resource.h>

#include "Files/Function/Function_Networking.h"
#include "Files/Networking/qxServer.h"
#include "NetWorld.h"
#include "support/GoldenRows.h"

namespace
{
using Lines = std::vector<std::string>;

// Tests address sockets by slot number. NetWorld::SetUp empties the pool, so the first socket or
// server created gets slot 0, the next slot 1, and an accepted client the next free one. Kind 0 is
// a stream socket and kind 1 a datagram socket. In the event lines type 1 is a connect, 2 a
// disconnect, 3 data and 4 the outcome of a stepwise connect.
class NetworkRows : public NetWorld
{
protected:
    // Hides NetWorld's field of the same name. The helpers below read this one, so the server and
    // its clients agree on the port.
    int m_port = FreePort();

    // Returns the server's slot in the pool. With `raw` the server skips the greeting handshake.
    int Server(int kind, int maxClients, bool raw = false)
    {
        return int(Num(raw ? "network_create_server_raw" : "network_create_server",
                       {Real(kind), Real(m_port), Real(maxClients)}));
    }
    static int Socket(int kind) { return int(Num("network_create_socket", {Real(kind)})); }
    int Connect(int socket, const char* row = "network_connect")
    {
        return int(Num(row, {Real(socket), Str("127.0.0.1"), Real(m_port)}));
    }
    // Makes a new buffer for each call and returns the row's result. That counts the bytes
    // written, so a framed packet reports 12 more than its payload.
    static int Send(int socket, const std::string& bytes, const char* row = "network_send_packet")
    {
        return int(Num(row, {Real(socket), Real(BufferOf(bytes)), Real(double(bytes.size()))}));
    }
    // A plain client socket on the server's port, outside the pool.
    int RawPeer() const
    {
        const int peer = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Succeeds before the server has accepted anything, because the kernel completes the
        // connection for a listening socket. The server notices the peer only on a later step. The
        // caller closes the descriptor.
        EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return peer;
    }
    static std::string ReadSome(int descriptor)
    {
        pollfd watch{descriptor, POLLIN, 0};
        poll(&watch, 1, 5000);
        char bytes[256];
        const ssize_t got = read(descriptor, bytes, sizeof bytes);
        // Returns what one read gives, at most 256 bytes. End of stream and a read error both give
        // an empty string.
        return got > 0 ? std::string(bytes, size_t(got)) : std::string();
    }
    // The slot must hold a server, since the pointer is followed unchecked.
    static int ClientCount(int serverSlot) { return g_SocketPool[serverSlot].server->m_ClientCount; }
};

TEST_F(NetworkRows, RegistrationMatchesTheGoldenTable)
{
    // Clears the table first, so that the rows compared are the ones InitNetworkingFunctions adds
    // and not those of other families.
    ForgetRegisteredFunctions();
    InitNetworkingFunctions();
    EXPECT_EQ(RegisteredRows(0, false), GoldenLines("tests/Files/Networking/NetworkingRows.golden"));
    ForgetRegisteredFunctions();
}

// Follows one connection through three slots: 0 is the server, 1 the client and 2 the server's end
// of that client.
TEST_F(NetworkRows, AFramedHandshakeConnectsExchangesAndDisconnects)
{
    const int server = Server(0, 4);
    const int client = Socket(0);
    ASSERT_EQ(server, 0);
    ASSERT_EQ(client, 1);
    // The blocking handshake completes against the server in this process.
    EXPECT_EQ(Connect(client), 0);
    // No step is run before this look: the blocking connect has already driven the server through
    // accept and handshake. The id is the server's slot and the socket the accepted client's.
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 other_port port socket=2 type=1 "});
    EXPECT_NE(m_console.text.find("Socket(1): synchronous handshake step 2 completed.\n"), std::string::npos);

    // 12 header bytes and 4 of payload make 16. The second send uses slot 2, so it travels from
    // the server's end back to the client.
    EXPECT_EQ(Send(client, "ping"), 16);
    EXPECT_EQ(Send(2, "pong"), 16);
    Lines events;
    // The two packets may arrive in different steps and Events() drops what it returns, so the
    // lines are gathered across rounds.
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            return events.size() >= 2;
        }));
    // A data event's id is the slot that received it: "ping" left slot 1 and shows up on 2, "pong"
    // the other way round. The size is 4, without the header.
    EXPECT_EQ(events, (Lines{"buffer id=2 ip=127.0.0.1 port size=4 type=3 data=ping",
                             "buffer id=1 ip=127.0.0.1 port size=4 type=3 data=pong"}));

    CallRow("network_destroy", {Real(client)});
    // Closing the client only closes its own end. The server finds out on a later step, and then
    // frees slot 2 and lowers its count.
    ASSERT_TRUE(StepUntil([&] { return !g_SocketPool[2].inUse; }));
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 other_port port socket=2 type=2 "});
    EXPECT_EQ(ClientCount(server), 0);
}

TEST_F(NetworkRows, ARawServerRaisesTheConnectEventAtAccept)
{
    const int server = Server(0, 4, true);
    const int client = Socket(0);
    EXPECT_EQ(Connect(client, "network_connect_raw"), 0);
    // Without a handshake the connect can return before the server has accepted, so steps are
    // needed here. The connect event must be there as soon as the count is 1.
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
    EXPECT_EQ(Events(), Lines{"id=0 ip=127.0.0.1 other_port port socket=2 type=1 "});
    // Raw sends carry no header, so the result is the 9 bytes of the text.
    EXPECT_EQ(Send(client, "raw bytes", "network_send_raw"), 9);
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            events = Events();
            return !events.empty();
        }));
    EXPECT_EQ(events, Lines{"buffer id=2 ip=127.0.0.1 port size=9 type=3 data=raw bytes"});
}

TEST_F(NetworkRows, StepWiseConnectsReportOnceWhenConnectAndHandshakeAreDone)
{
    Server(0, 4);
    const int client = Socket(0);
    g_network_async_connect = true;
    // The row returns the socket's slot, which says only that the attempt has started. The outcome
    // comes later as a type 4 event.
    EXPECT_EQ(Num("network_connect_async", {Real(client), Str("127.0.0.1"), Real(m_port)}), client);
    EXPECT_TRUE(Events().empty()); // nothing is complete yet
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                if (line.find("type=4") != std::string::npos) events.push_back(line);
            return !events.empty();
        }));
    EXPECT_EQ(events, Lines{"id=1 ip=127.0.0.1 port socket=1 succeeded=1 type=4 "});
    EXPECT_NE(m_console.text.find("Socket(1): Handshake completed.\n"), std::string::npos);
}

// Nothing listens on m_port in this test, so the connection is refused; 111 is ECONNREFUSED on
// Linux.
TEST_F(NetworkRows, ARefusedConnectFailsOnce)
{
    // Blocking: the refusal fails the connect at once and closes the descriptor.
    const int blocking = Socket(0);
    EXPECT_EQ(Connect(blocking), -1);
    EXPECT_NE(m_console.text.find("socket error connecting 111\n"), std::string::npos);
    // The failed socket keeps its slot and only loses its descriptor, which is why the second
    // socket gets slot 1.
    EXPECT_EQ(g_SocketPool[blocking].socket->m_Socket, -1);

    g_network_async_connect = true;
    const int stepwise = Socket(0);
    EXPECT_EQ(Num("network_connect_raw_async", {Real(stepwise), Str("127.0.0.1"), Real(m_port)}), stepwise);
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            return !events.empty();
        }));
    // Further steps give a repeated report the chance to appear. Events() was not read after the
    // blocking attempt either, so the single line below also shows that attempt posted no event.
    for (int step = 0; step < 10; ++step)
        ProcessNetworking();
    for (const std::string& line : Events())
        events.push_back(line);
    EXPECT_EQ(events, Lines{"id=1 ip=127.0.0.1 port socket=1 succeeded=0 type=4 "});
}

TEST_F(NetworkRows, AFullServerRefusesTheThirdClientWithBye)
{
    const int server = Server(0, 2, true);
    const int first = RawPeer(), second = RawPeer();
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 2; }));
    // The kernel still connects the third client; the refusal comes when the next step accepts it,
    // and leaves the count at 2.
    const int third = RawPeer();
    ProcessNetworking();
    EXPECT_EQ(ReadSome(third), "VT:BYE");
    EXPECT_EQ(ClientCount(server), 2);
    EXPECT_NE(m_console.text.find("Client Refused: 127.0.0.1\n"), std::string::npos);
    // After one goes, a new client is served.
    close(first);
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
    const int fourth = RawPeer();
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 2; }));
    for (const int peer : {second, third, fourth})
        close(peer);
}

TEST_F(NetworkRows, AFullPoolRefusesAClientAndKeepsTheCount)
{
    const int server = Server(0, 4, true);
    // Takes every slot left after the server's. The server has room for 4 clients, so the refusal
    // below comes from the pool and not from the client limit.
    while (AllocSocket() >= 0)
    {
    }
    const int peer = RawPeer();
    ProcessNetworking();
    EXPECT_EQ(ReadSome(peer), "VT:BYE");
    EXPECT_EQ(ClientCount(server), 0);
    close(peer);
}

TEST_F(NetworkRows, AWrongAnswerToTheGreetingIsDroppedWithoutAnEvent)
{
    const int server = Server(0, 4);
    const int peer = RawPeer();
    // The client counts from accept on, before it has answered the greeting.
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
    EXPECT_EQ(ReadSome(peer), std::string(kHandshakeGreeting, kHandshakeGreetingSize));
    const std::string wrong(16, 'x');
    write(peer, wrong.data(), wrong.size());
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 0; }));
    EXPECT_NE(m_console.text.find("ERROR: login failed\n"), std::string::npos);
    EXPECT_FALSE(g_SocketPool[1].inUse);
    // The connect event waits for a completed handshake, so a client that fails it causes neither
    // a connect nor a disconnect event.
    EXPECT_TRUE(Events().empty());
    close(peer);
}

// Datagrams need no accepted client, so every event carries the server's own slot, 0. The framed
// send reports 15 bytes, 12 of header and 3 of payload, yet its event has size 3 like the raw
// ones.
TEST_F(NetworkRows, AUdpServerRaisesOneEventPerDatagram)
{
    const int server = Server(1, 4);
    const int sender = Socket(1);
    for (const char* text : {"one", "two"})
        EXPECT_EQ(Num("network_send_udp_raw",
                      {Real(sender), Str("127.0.0.1"), Real(m_port), Real(BufferOf(text)), Real(3)}),
                  3);
    EXPECT_EQ(Num("network_send_udp",
                  {Real(sender), Str("127.0.0.1"), Real(m_port), Real(BufferOf("abc")), Real(3)}),
              15);
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            return events.size() >= 3;
        }));
    EXPECT_EQ(events, (Lines{"buffer id=0 ip=127.0.0.1 port size=3 type=3 data=one",
                             "buffer id=0 ip=127.0.0.1 port size=3 type=3 data=two",
                             "buffer id=0 ip=127.0.0.1 port size=3 type=3 data=abc"}));
    EXPECT_EQ(server, 0);
}

// A receive of 0 bytes means a closed connection on a stream, but on a datagram socket it is a
// valid empty message, and reading must go on to the next one.
TEST_F(NetworkRows, AnEmptyDatagramDoesNotHideTheOnesBehindIt)
{
    const int receiver = int(Num("network_create_socket_ext", {Real(1), Real(m_port)}));
    const int sender = Socket(1);
    EXPECT_EQ(Num("network_send_udp_raw",
                  {Real(sender), Str("127.0.0.1"), Real(m_port), Real(BufferOf("")), Real(0)}),
              0);
    Num("network_send_udp_raw",
        {Real(sender), Str("127.0.0.1"), Real(m_port), Real(BufferOf("after")), Real(5)});
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            return !events.empty();
        }));
    ASSERT_EQ(events.size(), 1u); // the empty one raises nothing
    EXPECT_EQ(events.back(),
              "buffer id=" + std::to_string(receiver) + " ip=127.0.0.1 port size=5 type=3 data=after");
}

TEST_F(NetworkRows, SendsAreCutToTheBufferAndNegativeSizesRefused)
{
    const int receiver = int(Num("network_create_socket_ext", {Real(1), Real(m_port)}));
    const int sender = Socket(1);
    const int four = BufferOf("abcd");
    // The buffer holds 4 bytes, so a request for 1 << 20 sends 4, as does the broadcast's 1000
    // below.
    EXPECT_EQ(Num("network_send_udp_raw",
                  {Real(sender), Str("127.0.0.1"), Real(m_port), Real(four), Real(1 << 20)}),
              4);
    EXPECT_EQ(
        Num("network_send_udp_raw", {Real(sender), Str("127.0.0.1"), Real(m_port), Real(four), Real(-1)}),
        -1);
    EXPECT_EQ(Num("network_send_broadcast", {Real(sender), Real(m_port), Real(four), Real(1000)}), 4);
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            return events.size() >= 2;
        }));
    const std::string expected =
        "buffer id=" + std::to_string(receiver) + " ip=127.0.0.1 port size=4 type=3 data=abcd";
    // Two events for three calls: the refused send between them put nothing on the wire.
    EXPECT_EQ(events, (Lines{expected, expected}));
}

// Descriptors from 1024 up do not fit the fd_set that select() uses, so this checks that the
// service copes with such numbers.
TEST_F(NetworkRows, OverAThousandDescriptorsAServerStillServes)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 1200) GTEST_SKIP() << "the descriptor limit is below 1200";
    // Only the soft limit is raised, which needs no privilege as long as it stays within the hard
    // one.
    const rlimit raised{1200, limit.rlim_max};
    setrlimit(RLIMIT_NOFILE, &raised);
    std::vector<int> filler;
    // The kernel hands out the lowest free number, so 1030 duplicates push the sockets made
    // afterwards past 1024.
    while (filler.size() < 1030)
        filler.push_back(dup(0));
    const int server = Server(0, 4, true);
    const int peer = RawPeer();
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 1; }));
    EXPECT_GE(g_SocketPool[1].socket->m_Socket, 1024);
    write(peer, "late", 4);
    Lines events;
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (const std::string& line : Events())
                events.push_back(line);
            // Two events are due: the connect at accept, then the data.
            return events.size() >= 2;
        }));
    EXPECT_EQ(events.back(), "buffer id=1 ip=127.0.0.1 port size=4 type=3 data=late");
    close(peer);
    // Closes the network's descriptors before the fillers go and the limit drops. TearDown calls
    // it again, so it has to bear a second call.
    QuitNetworkingFunctions();
    for (const int descriptor : filler)
        close(descriptor);
    // The limit belongs to the whole process, so later tests would otherwise inherit it.
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST_F(NetworkRows, EdgeCasesOfThePoolAndTheArguments)
{
    struct ErrorCase
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    };
    // Indices -1 and 64 fall outside the pool, while 5 lies inside it but holds no socket; all
    // three raise the same error.
    const ErrorCase errors[] = {
        {"network_create_socket", {Real(2)}, "Error: Bluetooth not yet implemented"},
        {"network_create_server",
         {Real(0), Real(m_port), Real(1015)},
         "Maximum number of clients for server must be less than 1014 on this platform"},
        {"network_create_server",
         {Real(0), Real(m_port), Real(0)},
         "Maximum number of clients for server cannot be less than 1"},
        {"network_connect", {Real(0), Str("127.0.0.1")}, "Illegal argument count"},
        {"network_connect", {Real(-1), Str("127.0.0.1"), Real(1)}, "Illegal socket index"},
        {"network_connect", {Real(64), Str("127.0.0.1"), Real(1)}, "Illegal socket index"},
        {"network_connect_raw_async", {Real(5), Str("127.0.0.1"), Real(1)}, "Illegal socket index"},
        {"network_send_broadcast", {Real(0), Real(1), Real(9999), Real(1)}, "Illegal Buffer ID"},
        {"network_set_config", {Real(7), Real(0)}, "network_set_config : unknown parameter"},
    };
    for (const ErrorCase& c : errors)
        EXPECT_EQ(CallRow(c.row, c.args).error, c.error) << c.row;

    EXPECT_EQ(RowText("network_resolve", {Str("localhost")}), "127.0.0.1");
    EXPECT_EQ(RowText("network_resolve", {Str("10.1.2.3")}), "10.1.2.3");
    // Sending on an empty slot returns -1 and raises no error, unlike the connect rows above.
    EXPECT_EQ(Num("network_send_packet", {Real(9), Real(BufferOf("x")), Real(1)}), -1);
    // An empty slot gives 0 just as a successful call does, so the result alone proves little and
    // the field is checked below.
    EXPECT_EQ(Num("network_set_timeout", {Real(9), Real(1), Real(1)}), 0);
    const int udp = Socket(1);
    EXPECT_EQ(Num("network_set_timeout", {Real(udp), Real(250), Real(250)}), 0);
    EXPECT_EQ(g_SocketPool[udp].socket->m_ReadTimeout, 250);

    CallRow("network_destroy", {Real(64)});
    EXPECT_NE(m_console.text.find("FreeSocket: Specified socket 64 invalid\n"), std::string::npos);

    // Filling the pool comes last, because the cases above still need a free slot.
    while (AllocSocket() >= 0)
    {
    }
    EXPECT_EQ(CallRow("network_create_socket", {Real(0)}).error, "Cannot allocate any more sockets");
    EXPECT_EQ(CallRow("network_create_server", {Real(0), Real(m_port), Real(4)}).error,
              "Cannot allocate anymore sockets");
}

TEST_F(NetworkRows, DestroyingAServerFreesItsClients)
{
    const int server = Server(0, 4, true);
    const int first = RawPeer(), second = RawPeer();
    ASSERT_TRUE(StepUntil([&] { return ClientCount(server) == 2; }));
    CallRow("network_destroy", {Real(1)}); // an accepted client leaves its server's count
    EXPECT_EQ(ClientCount(server), 1);
    CallRow("network_destroy", {Real(server)});
    // Covers the server's own slot and that of the client still connected, which must go with it.
    for (const SocketSlot& slot : g_SocketPool)
        EXPECT_FALSE(slot.inUse);
    close(first);
    close(second);
}
} // namespace
