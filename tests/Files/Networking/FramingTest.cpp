// The receive path of stream sockets over a socket pair: cutting a stream into packets, raw data,
// and lengths from the wire that would hang, wrap or grow without bound.
#include <sys/socket.h>
#include <unistd.h>

#include "NetWorld.h"

namespace
{
class Framing : public NetWorld
{
protected:
    int m_peer = -1;
    qxSocket* m_socket = nullptr;

    void SetUp() override
    {
        NetWorld::SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        m_peer = pair[1];
        const int slot = AllocSocket();
        m_socket = new qxSocket(pair[0], eSocketType_TCP, false);
        m_socket->m_ID = slot;
        m_socket->AllocateBuffer(65536);
        g_SocketPool[slot].socket = m_socket;
    }
    void TearDown() override
    {
        close(m_peer);
        NetWorld::TearDown();
    }
    // Writes the bytes from the peer, then reads them as the step does; its result.
    bool Deliver(const std::string& bytes)
    {
        EXPECT_EQ(write(m_peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        return m_socket->ReadAndProcessDataStream(nullptr);
    }
};

struct StreamCase
{
    const char* name;
    std::vector<std::string> reads; // each written and read in turn
    std::vector<std::string> payloads;
};

TEST_F(Framing, CutsTheStreamIntoPacketsAndPassesRawDataWhole)
{
    const std::string header = Framed("split-payload").substr(0, 12);
    std::string debuggerShort(12, '\0');
    Wire_PutWord(reinterpret_cast<uint8_t*>(debuggerShort.data()), kDebugPacketMagic);
    Wire_PutWord(reinterpret_cast<uint8_t*>(debuggerShort.data()) + 4, kDebugPacketHeaderSize);
    Wire_PutWord(reinterpret_cast<uint8_t*>(debuggerShort.data()) + 8, 15);
    const StreamCase cases[] = {
        {"two packets in one read", {Framed("first") + Framed("second")}, {"first", "second"}},
        {"header complete in the first read", {header + "split", "-payload"}, {"split-payload"}},
        // A read shorter than a header cannot be told from raw data: it is delivered as it is.
        {"header split over two reads",
         {header.substr(0, 7), header.substr(7) + "split-payload"},
         {header.substr(0, 7), header.substr(7) + "split-payload"}},
        {"fewer than 12 bytes", {"hello"}, {"hello"}},
        {"raw data", {"raw bytes without any header at all"}, {"raw bytes without any header at all"}},
        {"empty payload", {Framed("")}, {""}},
        {"debugger length below 16 is raw", {debuggerShort + "tail"}, {debuggerShort + "tail"}},
        {"packet then a partial one, finished later",
         {Framed("a") + Framed("bcdef").substr(0, 14), Framed("bcdef").substr(14)},
         {"a", "bcdef"}},
    };
    for (const StreamCase& c : cases)
    {
        for (const std::string& bytes : c.reads)
            EXPECT_TRUE(Deliver(bytes)) << c.name;
        std::vector<std::string> expected;
        for (const std::string& payload : c.payloads)
            expected.push_back("buffer id=0 ip= port size=" + std::to_string(payload.size()) +
                               " type=3 data=" + payload);
        EXPECT_EQ(Events(), expected) << c.name;
        EXPECT_EQ(m_socket->m_CarryCount, 0) << c.name;
    }
}

TEST_F(Framing, ALengthBeyondTheCapEndsTheConnectionWithBoundedMemory)
{
    // Zero would loop for ever in a 32-bit sum (12 + 0xFFFFFFF4 wraps to 0); huge ones would grow
    // the carry-over without bound.
    for (const uint32_t announced : {0xFFFFFFF4u, 0xFFFFFFFFu, uint32_t(kNetworkMaxMessage + 1)})
    {
        const std::string bytes = Framed("abc", announced);
        const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint8_t* end = cursor + bytes.size();
        const uint8_t* packet = nullptr;
        int length = 0;
        EXPECT_EQ(m_socket->UnpackVTR(cursor, end, packet, length), UnpackResult::Oversized) << announced;
        EXPECT_EQ(m_socket->m_CarryCount, 0);
    }
    EXPECT_FALSE(Deliver(Framed("abc", 0xFFFFFFF4u)));
    EXPECT_EQ(m_socket->m_Socket, -1);
    EXPECT_NE(m_console.text.find("Socket(0): packet over 16777216 bytes, disconnecting.\n"),
              std::string::npos);
    EXPECT_TRUE(Events().empty());
    EXPECT_LT(m_socket->m_Carry.size(), size_t(4096));
}

TEST_F(Framing, AnUnfinishedPacketAtTheCapIsCarriedOnlyForTheBytesReceived)
{
    EXPECT_TRUE(Deliver(Framed(std::string(100, 'x'), uint32_t(kNetworkMaxMessage))));
    EXPECT_EQ(m_socket->m_CarryCount, 112);
    EXPECT_LT(m_socket->m_Carry.size(), size_t(4096));
    EXPECT_TRUE(Events().empty());
}

TEST_F(Framing, ADataEventNeverReachesPastTheBytesReceived)
{
    // A datagram may announce more than it holds; the event carries what is there.
    const std::string bytes = Framed("four", 1000);
    m_socket->SendDataToEvent(int(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
    const std::vector<std::string> got = Events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("size=4 type=3 data=four"), std::string::npos) << got[0];
}

TEST_F(Framing, SendPacketFramesThePayloadInOneWrite)
{
    EXPECT_EQ(m_socket->SendPacket("hey", 3), 15);
    char received[64];
    EXPECT_EQ(read(m_peer, received, sizeof received), 15);
    EXPECT_EQ(std::string(received, 15), Framed("hey"));
    EXPECT_EQ(m_socket->SendPacket("", -1), -1);
}

TEST_F(Framing, AWriteToAClosedPeerFailsWithoutEndingTheProcess)
{
    close(m_peer);
    m_peer = -1;
    EXPECT_EQ(m_socket->SendPacket("x", 1), -1);
    EXPECT_EQ(m_socket->Write("x", 1), -1);
}
} // namespace
