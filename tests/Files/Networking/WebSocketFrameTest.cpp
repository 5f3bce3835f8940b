// WebSocket frames over a socket pair: the writer's headers and masking, and the reader's
// messages, fragments, split frames, control frames and lengths beyond the cap.
#include <sys/socket.h>
#include <unistd.h>

#include "Files/Networking/qxServer.h"
#include "NetWorld.h"

namespace
{
class WebSocketFrames : public NetWorld
{
protected:
    int m_peer = -1;
    qxSocket* m_socket = nullptr;
    qxServer m_server{false};

    void SetUp() override
    {
        NetWorld::SetUp();
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        m_peer = pair[1];
        m_socket = new qxSocket(pair[0], eSocketType_WebSocket, false);
        m_socket->m_ID = 3;
        m_socket->m_State = kSocketConnected;
    }
    void TearDown() override
    {
        delete m_socket;
        close(m_peer);
        NetWorld::TearDown();
    }
    std::string ReadPeer(size_t size)
    {
        std::string bytes(size, '\0');
        size_t got = 0;
        while (got < size)
        {
            const ssize_t n = read(m_peer, bytes.data() + got, size - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }
    // The messages the reader yields from `bytes` (fed in one call), as texts.
    std::vector<std::string> Unpack(std::string bytes, UnpackResult* last = nullptr)
    {
        std::vector<std::string> messages;
        uint8_t* cursor = reinterpret_cast<uint8_t*>(bytes.data());
        uint8_t* end = cursor + bytes.size();
        const uint8_t* message = nullptr;
        int length = 0;
        UnpackResult found;
        while ((found = m_socket->UnpackWS(cursor, end, message, length)) == UnpackResult::Packet)
            messages.emplace_back(reinterpret_cast<const char*>(message), size_t(length));
        if (last) *last = found;
        return messages;
    }
};

TEST_F(WebSocketFrames, HeadersGrowWithTheLengthAndRoundTrip)
{
    m_socket->m_pServer = &m_server; // a server's client writes unmasked frames
    const struct
    {
        size_t length;
        size_t header;
    } cases[] = {{125, 2}, {126, 4}, {65535, 4}, {65536, 10}};
    for (const auto& c : cases)
    {
        const std::string payload(c.length, 'p');
        EXPECT_EQ(m_socket->SendWSPacket(payload.data(), int(payload.size()), false),
                  int(c.header + c.length));
        const std::string frame = ReadPeer(c.header + c.length);
        EXPECT_EQ(frame, WSFrame(0x82, payload)) << c.length;
        EXPECT_EQ(Unpack(frame), std::vector<std::string>{payload}) << c.length;
    }
    // A framed packet of 114 bytes is a 126-byte payload: the 4-byte header.
    EXPECT_EQ(m_socket->SendWSPacket(std::string(114, 'd').data(), 114, true), 4 + 126);
    EXPECT_EQ(ReadPeer(130), WSFrame(0x82, Framed(std::string(114, 'd'))));
}

TEST_F(WebSocketFrames, AClientMasksWithTheClockAndTheReaderUnmasks)
{
    EXPECT_EQ(m_socket->SendWSPacket("masked!", 7, false), 2 + 4 + 7);
    const std::string frame = ReadPeer(13);
    EXPECT_EQ(uint8_t(frame[1]), 0x80 | 7);
    EXPECT_EQ(Unpack(frame), std::vector<std::string>{"masked!"});
}

TEST_F(WebSocketFrames, FragmentsSplitFramesAndControlFrames)
{
    // Three fragments make one message.
    EXPECT_EQ(Unpack(WSFrame(0x02, "one,") + WSFrame(0x00, "two,", true) + WSFrame(0x80, "three")),
              std::vector<std::string>{"one,two,three"});
    // A frame split over two reads yields its message after the second.
    const std::string whole = WSFrame(0x82, std::string(300, 's'), true);
    EXPECT_TRUE(Unpack(whole.substr(0, 3)).empty());
    EXPECT_TRUE(Unpack(whole.substr(3, 100)).empty());
    EXPECT_EQ(Unpack(whole.substr(103)), std::vector<std::string>{std::string(300, 's')});
    // A ping is answered with a pong carrying its payload; a pong is skipped.
    EXPECT_EQ(Unpack(WSFrame(0x89, "are you there", true) + WSFrame(0x8A, "late") + WSFrame(0x82, "after")),
              std::vector<std::string>{"after"});
    const std::string pong = ReadPeer(2 + 4 + 13);
    ASSERT_EQ(pong.size(), 19u);
    EXPECT_EQ(uint8_t(pong[0]), 0x8A);
    m_socket->m_pServer = &m_server;
    EXPECT_EQ(Unpack(WSFrame(0x89, "again")), std::vector<std::string>{});
    EXPECT_EQ(ReadPeer(7), WSFrame(0x8A, "again"));

    // Close with and without a code, and an unknown opcode, end the range.
    EXPECT_TRUE(Unpack(WSFrame(0x88, std::string("\x03\xe9", 2)) + WSFrame(0x82, "dropped")).empty());
    EXPECT_TRUE(Unpack(WSFrame(0x88, "")).empty());
    EXPECT_TRUE(Unpack(WSFrame(0x83, "??") + WSFrame(0x82, "dropped")).empty());
    EXPECT_NE(m_console.text.find("Socket(3): Connection closed, error code 1001.\n"), std::string::npos);
    EXPECT_NE(m_console.text.find("Socket(3): Connection closed, no error.\n"), std::string::npos);
    EXPECT_NE(m_console.text.find("Socket(3): Unknown WebSocket opcode 3 (header is 0x83, length is 13)\n"),
              std::string::npos);
}

TEST_F(WebSocketFrames, LengthsBeyondTheCapAreRefusedWithoutGrowing)
{
    UnpackResult last;
    // 2^32 bytes announced by a frame of two.
    const std::string huge = std::string{char(0x82), char(127), 0, 0, 0, 1, 0, 0, 0, 0} + "xx";
    EXPECT_TRUE(Unpack(huge, &last).empty());
    EXPECT_EQ(last, UnpackResult::Oversized);
    // Fragments that together pass the cap.
    const std::string big(1 << 20, 'b');
    std::string fragments = WSFrame(0x02, big);
    for (int i = 0; i < 16; ++i)
        fragments += WSFrame(0x00, big);
    EXPECT_TRUE(Unpack(fragments, &last).empty());
    EXPECT_EQ(last, UnpackResult::Oversized);
    EXPECT_LE(m_socket->m_WSMessage.size(), size_t(kNetworkMaxMessage));
}

TEST_F(WebSocketFrames, OtherKindsAndUnupgradedClientsPassBytesThrough)
{
    m_socket->m_State = kSocketUpgradePending;
    EXPECT_EQ(Unpack("GET / HTTP/1.1\r\n"), std::vector<std::string>{"GET / HTTP/1.1\r\n"});
    m_socket->m_State = kSocketConnected;
    m_socket->m_Kind = eSocketType_TCP;
    EXPECT_EQ(Unpack(WSFrame(0x82, "x")), std::vector<std::string>{WSFrame(0x82, "x")});
}
} // namespace
