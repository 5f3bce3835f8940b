// Reliable datagrams on loopback with the test clock: delivery, loss and resend timing,
// duplicates, damage, malformed and spoofed packets, batching, and traffic that ends.
#include "Files/Networking/Network_Reliable.h"
#include "NetWorld.h"
#include "Files/Support/Timing.h"
#include "Platform/CRC.h"

namespace
{
using Lines = std::vector<std::string>;

class Reliable : public NetWorld
{
protected:
    TimingTestClock m_clock;
    int m_receiverPort = FreePort();
    int m_peerPort = FreePort();
    int m_receiver = -1; // a reliable socket
    int m_peer = -1;     // a plain socket that plays the other side by hand

    void SetUp() override
    {
        NetWorld::SetUp();
        Timing_SetTestClock(&m_clock);
        RelyReset();
        m_receiver = int(Num("network_create_socket_ext", {Real(1), Real(m_receiverPort)}));
        m_peer = int(Num("network_create_socket_ext", {Real(1), Real(m_peerPort)}));
        Num("network_set_config", {Real(2), Real(m_receiver)});
    }
    void TearDown() override
    {
        NetWorld::TearDown();
        Timing_SetTestClock(nullptr);
    }
    void Advance(double seconds) { m_clock.now += int64_t(seconds * 1e6); }

    static std::string Packet(uint8_t type, uint32_t id, const std::string& body)
    {
        std::string bytes(type == kRelyPlain ? 8 : 12, '\0');
        bytes[4] = char(type);
        if (type != kRelyPlain) Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()) + 8, id);
        return Sealed(bytes + body);
    }
    // The bytes with their check written.
    static std::string Sealed(std::string bytes)
    {
        Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()),
                     CalcCRC(static_cast<const void*>(bytes.data() + 4), int(bytes.size()) - 4));
        return bytes;
    }
    static std::string Ids(std::initializer_list<uint32_t> ids)
    {
        std::string bytes;
        for (const uint32_t id : ids)
        {
            bytes.resize(bytes.size() + 4);
            Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()) + bytes.size() - 4, id);
        }
        return bytes;
    }
    // Sends bytes from the hand-played peer to the reliable socket as a plain datagram.
    void FromPeer(const std::string& bytes, int port = 0)
    {
        Num("network_send_udp_raw", {Real(m_peer), Str("127.0.0.1"), Real(port ? port : m_receiverPort),
                                     Real(BufferOf(bytes)), Real(double(bytes.size()))});
    }
    // Sorts the posted events into the two sockets' lines.
    void Collect()
    {
        for (const std::string& line : Events())
        {
            if (line.find("id=" + std::to_string(m_peer) + " ") != std::string::npos)
                m_peerLines.push_back(line.substr(line.find("data=") + 5));
            else if (line.find("id=" + std::to_string(m_receiver) + " ") != std::string::npos)
                m_receiverLines.push_back(line.substr(line.find("size=")));
        }
    }
    static Lines Take(Lines& lines)
    {
        Lines taken;
        taken.swap(lines);
        return taken;
    }
    // What the hand-played peer received since the last look (read without a step's tick).
    Lines Received()
    {
        g_SocketPool[m_peer].socket->ProcessUDP();
        Collect();
        return Take(m_peerLines);
    }
    // One step, then the reliable socket's events since the last look.
    Lines ReceiverEvents()
    {
        ProcessNetworking();
        Collect();
        return Take(m_receiverLines);
    }
    Lines m_peerLines, m_receiverLines;
};

TEST_F(Reliable, DeliversPayloadsAndDropsDamagedShortAndDuplicatePackets)
{
    struct Case
    {
        const char* name;
        std::string datagram;
        Lines events;
        const char* line;
    };
    std::string damaged = Packet(kRelyReliable, 7, "hello");
    damaged.back() ^= 1;
    const Case cases[] = {
        {"reliable", Packet(kRelyReliable, 5, "hello"), {"size=5 type=3 data=hello"}, ""},
        {"duplicate", Packet(kRelyReliable, 5, "hello"), {}, "Already received packet 5 from 127.0.0.1:"},
        {"plain", Packet(kRelyPlain, 0, "plain"), {"size=5 type=3 data=plain"}, ""},
        {"damaged", damaged, {}, "RELY: crc on incoming packet from 127.0.0.1:"},
        {"short", "abcde", {}, "RELY: malformed packet from 127.0.0.1:"},
        {"short reliable",
         Sealed(std::string("\0\0\0\0\x01\0\0\0ab", 10)),
         {},
         "RELY: malformed packet from 127.0.0.1:"},
        {"unknown type", Packet(9, 1, "x"), {}, "RELY: malformed packet from 127.0.0.1:"},
    };
    for (const Case& c : cases)
    {
        m_console.text.clear();
        FromPeer(c.datagram);
        EXPECT_EQ(ReceiverEvents(), c.events) << c.name;
        EXPECT_NE(m_console.text.find(c.line), std::string::npos) << c.name << ": " << m_console.text;
    }
    EXPECT_NE(m_console.text.find("(unknown type).  discarding!\n"), std::string::npos);
}

TEST_F(Reliable, ADuplicateIsAcknowledgedAgainSoTheSenderCanStop)
{
    FromPeer(Packet(kRelyReliable, 5, "once"));
    ReceiverEvents();
    Advance(1.01);
    RelyTick();
    EXPECT_EQ(Received(), Lines{Packet(kRelyAck, 1, Ids({5}))});
    // The acknowledgement was lost: the sender sends again, and is answered again.
    FromPeer(Packet(kRelyReliable, 5, "once"));
    EXPECT_TRUE(ReceiverEvents().empty());
    Advance(1.01);
    RelyTick();
    EXPECT_EQ(Received(), Lines{Packet(kRelyAck, 2, Ids({5}))});
}

TEST_F(Reliable, ResendsComeAfterTheResendTimeOneAPerTick)
{
    // A reliable sender whose packets go to the hand-played peer, which never acknowledges.
    for (const char* text : {"one", "two"})
        EXPECT_EQ(Num("network_send_udp",
                      {Real(m_receiver), Str("127.0.0.1"), Real(m_peerPort), Real(BufferOf(text)), Real(3)}),
                  3);
    EXPECT_EQ(Received(), (Lines{Packet(kRelyReliable, 1, "one"), Packet(kRelyReliable, 2, "two")}));
    Advance(3.0);
    RelyTick();
    EXPECT_TRUE(Received().empty());
    Advance(0.001);
    RelyTick();
    EXPECT_EQ(Received(), Lines{Packet(kRelyReliable, 1, "one")});
    RelyTick();
    EXPECT_EQ(Received(), Lines{Packet(kRelyReliable, 2, "two")});
    RelyTick();
    EXPECT_TRUE(Received().empty());
    Advance(3.001);
    RelyTick();
    EXPECT_EQ(Received(), Lines{Packet(kRelyReliable, 1, "one")});

    // network_send_udp_raw on a reliable socket sends a plain datagram.
    Num("network_send_udp_raw",
        {Real(m_receiver), Str("127.0.0.1"), Real(m_peerPort), Real(BufferOf("raw")), Real(3)});
    EXPECT_EQ(Received(), Lines{"raw"});
}

TEST_F(Reliable, OnlyTheAddresseeCancelsAQueuedPacket)
{
    Num("network_send_udp",
        {Real(m_receiver), Str("127.0.0.1"), Real(m_peerPort), Real(BufferOf("x")), Real(1)});
    Received();
    ASSERT_EQ(RelyQueuedCount(), 1);
    // A third socket guesses the id.
    const int stranger = int(Num("network_create_socket", {Real(1)}));
    const std::string spoof = Packet(kRelyAck, 99, Ids({1}));
    Num("network_send_udp_raw", {Real(stranger), Str("127.0.0.1"), Real(m_receiverPort),
                                 Real(BufferOf(spoof)), Real(double(spoof.size()))});
    ProcessNetworking();
    EXPECT_EQ(RelyQueuedCount(), 1);
    // The addressee's acknowledgement removes it, raises no event and is not acknowledged.
    FromPeer(Packet(kRelyAck, 100, Ids({1})));
    EXPECT_TRUE(ReceiverEvents().empty());
    EXPECT_EQ(RelyQueuedCount(), 0);
    Advance(2.0);
    RelyTick();
    EXPECT_TRUE(Received().empty());
}

TEST_F(Reliable, TwoReliableSocketsFallQuietAfterOneExchange)
{
    Num("network_set_config", {Real(2), Real(m_peer)});
    Num("network_send_udp",
        {Real(m_peer), Str("127.0.0.1"), Real(m_receiverPort), Real(BufferOf("hi")), Real(2)});
    int events = 0;
    for (int step = 0; step < 61 * 60; ++step)
    {
        ProcessNetworking();
        events += int(Events().size());
        Advance(1.0 / 60.0);
    }
    EXPECT_EQ(events, 1);
    EXPECT_EQ(RelyQueuedCount(), 0);
    EXPECT_EQ(g_nextPacketId, 3u); // the packet and one acknowledgement
    EXPECT_EQ(RelyPeerCount(), 0); // the idle peer was forgotten
}

TEST_F(Reliable, AFullRingOfIdsIsAcknowledgedAtOnce)
{
    // In groups, so no socket queue overflows; no time passes, so only the full ring sends.
    size_t delivered = 0;
    for (uint32_t id = 1; id <= 254; ++id)
    {
        FromPeer(Packet(kRelyReliable, id, "p"));
        if (id % 50 == 0 || id == 254) delivered += ReceiverEvents().size();
    }
    EXPECT_EQ(delivered, 254u);
    const Lines acks = Received();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].size(), 12u + 254u * 4u);
}
} // namespace
