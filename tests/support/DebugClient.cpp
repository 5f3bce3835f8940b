/*
 * Speaks the debugger protocol over a loopback TCP socket and packs and unpacks its little-endian
 * fields. Connect comes first; then Send frames a payload, which DebugRequest can build, Receive
 * returns one reply whole, and DebugReply steps through its bytes. Incoming bytes come in through
 * ReadExactly, which runs the caller's pump between polls so that a runner on the same thread gets
 * the chance to answer. The socket in m_fd is the state the client's calls share.
 */
#include "support/DebugClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "Files/Networking/Network_Wire.h"

namespace
{
// Gives a connected socket the caller must close, or -1 with nothing left open.
int ConnectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    // Each request goes at once: the runner reads what waits within a frame.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Shifts rather than copies, so the low byte goes first on any host: 0x01020304 is appended as 04
// 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

// True only once all `size` bytes are in; on false, some of `out` may already be written and those
// bytes are gone from the socket. A size of 0 succeeds at once, without touching the socket.
bool DebugClient::ReadExactly(uint8_t* out, size_t size, const std::function<void()>& pump, int timeoutMs)
{
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    while (got < size)
    {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd watch{m_fd, POLLIN, 0};
        // With a pump the poll must not block, or the frame that produces the answer would be held
        // up; without one it sleeps up to 100 ms a turn, so the deadline can be passed by about
        // that much.
        if (poll(&watch, 1, pump ? 0 : 100) > 0)
        {
            // One recv may give only part of what is asked, so the loop goes on from `got`; 0
            // means the peer closed the connection.
            const ssize_t read = recv(m_fd, out + got, size - got, 0);
            if (read <= 0) return false;
            got += size_t(read);
            continue;
        }
        if (pump) pump();
    }
    return true;
}

// Drops an earlier connection first, so a client can be reused. Nothing is read here: a greeting
// the runner sends stays in the socket for the next read.
bool DebugClient::ConnectRaw(int port)
{
    Close();
    m_fd = ConnectTo(port);
    return m_fd >= 0;
}

// The order is fixed: the whole greeting is matched, four words go out as the answer, and two
// confirmation words must come back. A false after the TCP connection was made leaves the socket
// open until Close, the next connect or the destructor.
bool DebugClient::Connect(int port, const std::function<void()>& pump)
{
    if (!ConnectRaw(port)) return false;
    uint8_t greeting[kHandshakeGreetingSize];
    if (!ReadExactly(greeting, sizeof greeting, pump, 10000)) return false;
    if (std::memcmp(greeting, kHandshakeGreeting, kHandshakeGreetingSize) != 0) return false;
    std::vector<uint8_t> answer;
    Put32(answer, kHandshakeProof1);
    Put32(answer, kHandshakeProof2);
    Put32(answer, kHandshakeAnswerSize);
    Put32(answer, kHandshakeAnswerSpare);
    if (!SendBytes(answer)) return false;
    uint8_t confirmation[kHandshakeConfirmSize];
    if (!ReadExactly(confirmation, sizeof confirmation, pump, 10000)) return false;
    return Wire_Word(confirmation) == kHandshakeConfirm1 && Wire_Word(confirmation + 4) == kHandshakeConfirm2;
}

void DebugClient::Close()
{
    // Resetting m_fd to -1 makes a second Close, such as the destructor's, do nothing.
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool DebugClient::SendBytes(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process. A short write is carried on from `sent`.
        const ssize_t wrote = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += size_t(wrote);
    }
    return true;
}

bool DebugClient::Send(uint32_t command, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> packet;
    Put32(packet, kDebugPacketMagic);
    Put32(packet, kDebugPacketHeaderSize);
    // The length counts the four header words too: 4 bytes of data give 20.
    Put32(packet, uint32_t(16 + data.size()));
    Put32(packet, command);
    packet.insert(packet.end(), data.begin(), data.end());
    return SendBytes(packet);
}

// The result keeps the 8 header bytes, so the fields after them start at offset 8. Header and body
// each get the full `timeoutMs`.
std::vector<uint8_t> DebugClient::Receive(const std::function<void()>& pump, int timeoutMs)
{
    std::vector<uint8_t> reply(8);
    if (!ReadExactly(reply.data(), 8, pump, timeoutMs)) return {};
    const uint32_t length = Wire_Word(reply.data() + 4);
    // The length includes the header, so below 8 the subtraction further down would wrap; the cap
    // of 64 MiB keeps a garbled length from causing a huge allocation.
    if (Wire_Word(reply.data()) != kDebugPacketMagic || length < 8 || length > (64u << 20)) return {};
    reply.resize(length);
    if (!ReadExactly(reply.data() + 8, length - 8, pump, timeoutMs)) return {};
    return reply;
}

// Reads nothing, so a reply that breaks the quiet is still there for Receive. A closed connection
// also makes the socket readable and counts as not quiet.
bool DebugClient::Quiet(const std::function<void()>& pump, int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        pollfd watch{m_fd, POLLIN, 0};
        if (poll(&watch, 1, 0) > 0) return false;
        pump();
    }
    // The loop polls before each pump, so what the last round sent is seen only by this extra
    // poll.
    pollfd watch{m_fd, POLLIN, 0};
    return poll(&watch, 1, 0) <= 0;
}

DebugRequest& DebugRequest::U32(uint32_t value)
{
    Put32(bytes, value);
    return *this;
}

DebugRequest& DebugRequest::U64(uint64_t value)
{
    Put32(bytes, uint32_t(value));
    Put32(bytes, uint32_t(value >> 32));
    return *this;
}

// Sends the bit pattern, not a converted number: 1.0 is 0x3FF0000000000000 and ends in the bytes
// F0 3F.
DebugRequest& DebugRequest::F64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return U64(bits);
}

DebugRequest& DebugRequest::Text(const std::string& text)
{
    // "abc" goes out as the length 4, then 61 62 63 00.
    U32(uint32_t(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
}

DebugRequest& DebugRequest::Raw(const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

uint8_t DebugReply::U8()
{
    if (Left() < 1)
    {
        overrun = true;
        return 0;
    }
    return bytes[at++];
}

// With a single byte left, that byte is returned as the low half and `overrun` is set.
uint16_t DebugReply::U16()
{
    const uint16_t low = U8();
    return uint16_t(low | U8() << 8);
}

uint32_t DebugReply::U32()
{
    if (Left() < 4)
    {
        overrun = true;
        // Moving to the end makes the reads that follow fail as well, instead of picking up
        // leftover bytes as a field.
        at = bytes.size();
        return 0;
    }
    const uint32_t value = Wire_Word(bytes.data() + at);
    at += 4;
    return value;
}

uint64_t DebugReply::U64()
{
    // The low word is read in a statement of its own, because the operands of | have no fixed
    // order of evaluation.
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
}

float DebugReply::F32()
{
    const uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double DebugReply::F64()
{
    const uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

std::string DebugReply::Text()
{
    const uint32_t size = U32();
    // Even an empty string counts its 0 byte, so the smallest valid length is 1; a 0 would also
    // make `size - 1` wrap.
    if (size == 0 || Left() < size)
    {
        overrun = true;
        at = bytes.size();
        return {};
    }
    std::string text(reinterpret_cast<const char*>(bytes.data() + at), size - 1);
    at += size;
    return text;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before returning so that the caller can listen there; nothing reserves the port after
// that.
int DebugFreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
