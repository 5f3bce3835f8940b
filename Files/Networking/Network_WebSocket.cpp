// WebSocket: the upgrade handshake of clients and servers, the frame writer and the reader that
// turns a received byte stream into whole messages. Lengths are taken in 64 bits and held to
// kNetworkMaxMessage.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Support/Base64.h"
#include "Files/Support/SHA1.h"
#include "Files/Support/Timing.h"

namespace
{
// FIN is the top bit of a frame's first byte and the mask flag the top bit of its second, so the
// two equal values are never interchangeable.
constexpr uint8_t kWSFin = 0x80;
constexpr uint8_t kWSMasked = 0x80;
// Opcodes sit in the low four bits of the first byte. Values from 8 up are control frames, which
// may arrive between the fragments of a message.
enum : uint8_t
{
    kWSContinuation = 0,
    kWSText = 1,
    kWSBinary = 2,
    kWSClose = 8,
    kWSPing = 9,
    kWSPong = 10,
};
constexpr uint64_t kWSMaxControlPayload = 125;
constexpr int kWSProtocolError = 1002; // the close status of a frame that broke the protocol
} // namespace

// Builds one frame in m_Send and hands it to Write. `header` and `data` are joined into a single
// payload, so either may be empty. A socket that belongs to no server is the client side and masks
// what it sends, as the protocol demands. The result is -1 when the payload is refused, otherwise
// whatever Write returns.
int qxSocket::WriteWSFrame(uint8_t first, const uint8_t* header, int headerLength, const uint8_t* data,
                           int length)
{
    // The negative test has to come first: converted to 64 bits, a negative length would become a
    // huge number.
    if (length < 0 || uint64_t(headerLength) + uint64_t(length) > kNetworkMaxMessage) return -1;
    const size_t n = size_t(headerLength) + size_t(length);
    const bool masked = m_pServer == nullptr;
    // 14 is the most the framing can take: 2 fixed bytes, 8 of extended length and 4 of mask key.
    m_Send.resize(14 + n);
    uint8_t* out = m_Send.data();
    size_t at = 0;
    out[at++] = first;
    const uint8_t maskBit = masked ? kWSMasked : 0;
    // The shortest length form that fits is used. A payload of 125 goes into the second byte
    // itself; 300 is written as the marker 126 and then 01 2C, high byte first; from 65536 on, the
    // marker 127 and eight bytes follow.
    if (n < 126)
        out[at++] = uint8_t(maskBit | n);
    else if (n < 65536)
    {
        out[at++] = uint8_t(maskBit | 126);
        out[at++] = uint8_t(n >> 8);
        out[at++] = uint8_t(n);
    }
    else
    {
        out[at++] = uint8_t(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            out[at++] = uint8_t(uint64_t(n) >> shift);
    }
    uint8_t key[4] = {};
    if (masked)
    {
        Wire_PutWord(key, uint32_t(Timing_Time()));
        memcpy(out + at, key, 4);
        at += 4;
    }
    if (headerLength > 0) memcpy(out + at, header, size_t(headerLength));
    if (length > 0) memcpy(out + at + size_t(headerLength), data, size_t(length));
    // The mask runs over header and data as one sequence starting at key byte 0. It is applied to
    // the copy in m_Send, so the caller's buffer stays as it was.
    if (masked)
        for (size_t i = 0; i < n; ++i)
            out[at + i] ^= key[i % 4];
    return Write(out, int(at + n));
}

// With `framed`, the engine's 12-byte packet header travels inside the WebSocket payload, in front
// of the data. Its third word counts the data alone. Without it the header is still built, but
// passed with length 0.
int qxSocket::SendWSPacket(const void* data, int length, bool framed)
{
    uint8_t header[kPacketHeaderSize];
    Wire_PutWord(header, kPacketMagic);
    Wire_PutWord(header + 4, kPacketHeaderSize);
    Wire_PutWord(header + 8, uint32_t(length));
    return WriteWSFrame(kWSFin | kWSBinary, header, framed ? int(kPacketHeaderSize) : 0,
                        static_cast<const uint8_t*>(data), length);
}

// A frame that broke the protocol: a close frame with status 1002 goes to the peer, whose
// connection the caller ends.
UnpackResult qxSocket::RefuseWS()
{
    // The close status is sent high byte first: 1002 is 0x03EA, so the bytes are 03 EA.
    const uint8_t status[2] = {uint8_t(kWSProtocolError >> 8), uint8_t(kWSProtocolError & 0xFF)};
    WriteWSFrame(kWSFin | kWSClose, nullptr, 0, status, 2);
    // Any half-assembled message is dropped along with the frame that broke the protocol.
    m_WSMessageLength = 0;
    return UnpackResult::Refused;
}

// Keeps the unread end of the work range (an unfinished frame) for the next call.
UnpackResult qxSocket::CarryWS(uint8_t* work, size_t from, size_t available)
{
    const size_t rest = available - from;
    if (m_WSCarry.size() < rest) m_WSCarry.resize(rest); // only when work is not the carry-over itself
    // When `work` is the carry-over buffer itself, source and target can overlap, which memmove
    // allows and memcpy does not. The resize above cannot have moved the buffer in that case,
    // since the rest is never larger than what it already held.
    if (rest > 0) memmove(m_WSCarry.data(), work + from, rest);
    m_WSCarryCount = int32_t(rest);
    return UnpackResult::None;
}

// Takes one message per call; the caller repeats it with the same cursor and end while it returns
// Packet. `message` may point into the caller's bytes, m_WSCarry or m_WSMessage, so it must be
// used before the next call. Payloads are unmasked in place, which is why the input has to be
// writable.
UnpackResult qxSocket::UnpackWS(uint8_t*& cursor, uint8_t*& end, const uint8_t*& message, int& length)
{
    // Other socket kinds, and a client whose upgrade is still pending, have no frames yet:
    // everything received is passed on as one packet.
    if (m_Kind != eSocketType_WebSocket || m_State == kSocketUpgradePending)
    {
        const bool some = cursor && end > cursor;
        message = cursor;
        length = some ? int(end - cursor) : 0;
        cursor = end = nullptr;
        return some ? UnpackResult::Packet : UnpackResult::None;
    }
    uint8_t* work = cursor;
    size_t available = cursor && end > cursor ? size_t(end - cursor) : 0;
    // An unfinished frame from the last call is put in front of the new bytes. The count is
    // cleared at once, so a later call whose cursor points into m_WSCarry reads on from there
    // instead of joining it again.
    if (m_WSCarryCount > 0)
    {
        const size_t total = size_t(m_WSCarryCount) + available;
        if (m_WSCarry.size() < total) m_WSCarry.resize(total);
        if (available > 0) memcpy(m_WSCarry.data() + m_WSCarryCount, cursor, available);
        m_WSCarryCount = 0;
        work = m_WSCarry.data();
        available = total;
    }
    // Cleared up front, so that every return except Packet leaves the caller with nothing more to
    // read.
    cursor = end = nullptr;
    size_t at = 0;
    while (at < available)
    {
        uint8_t* frame = work + at;
        const size_t left = available - at;
        if (left < 2) return CarryWS(work, at, available);
        const uint8_t opcode = frame[0] & 0x0F;
        const bool fin = (frame[0] & kWSFin) != 0;
        const bool masked = (frame[1] & kWSMasked) != 0;
        uint64_t n = frame[1] & 0x7F;
        if (opcode > kWSPong || (opcode > kWSBinary && opcode < kWSClose))
        {
            dbg_csol->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_ID,
                             opcode, frame[0], int(left));
            return RefuseWS();
        }
        // Control frames carry at most 125 bytes, which the 7-bit length always says.
        if (opcode >= kWSClose && n > kWSMaxControlPayload)
        {
            dbg_csol->Output("Socket(%d): WebSocket control frame (opcode %d) over %d bytes.\n", m_ID, opcode,
                             int(kWSMaxControlPayload));
            return RefuseWS();
        }
        size_t header = 2;
        if (n == 126)
        {
            if (left < 4) return CarryWS(work, at, available);
            n = uint64_t(frame[2]) << 8 | frame[3];
            header = 4;
        }
        else if (n == 127)
        {
            if (left < 10) return CarryWS(work, at, available);
            n = 0;
            for (int i = 2; i < 10; ++i)
                n = n << 8 | frame[i];
            header = 10;
        }
        // This test must precede the arithmetic below. With an announced length of 2^64-1 and a
        // header of 14, header + n would wrap to 13 and a short frame would seem complete.
        if (n > kNetworkMaxMessage)
        {
            m_WSMessageLength = 0;
            return UnpackResult::Oversized;
        }
        if (masked) header += 4;
        // Unmasking starts only once the whole frame is here. A frame carried over is therefore
        // still masked, and is not run through the key twice.
        if (left < header + n) return CarryWS(work, at, available);
        uint8_t* payload = frame + header;
        if (masked)
            for (size_t i = 0; i < n; ++i)
                payload[i] ^= frame[header - 4 + i % 4];
        const size_t next = at + header + size_t(n);
        switch (opcode)
        {
        case kWSContinuation:
        case kWSText:
        case kWSBinary:
            // A message in a single frame is returned where it lies, without a copy, and discards
            // any fragments collected before it.
            if (opcode != kWSContinuation && fin)
            {
                message = payload;
                length = int(n);
                m_WSMessageLength = 0;
            }
            else
            {
                // A text or binary frame without FIN starts a new message at 0; a continuation
                // appends. Fragments of 100, 50 and 20 bytes land at 0, 100 and 150 and give a
                // message of 170.
                const size_t base = opcode == kWSContinuation ? size_t(m_WSMessageLength) : 0;
                // The limit holds for the sum of the fragments as well as for each frame, which
                // also keeps the total within the 32-bit length.
                if (base + n > kNetworkMaxMessage)
                {
                    m_WSMessageLength = 0;
                    return UnpackResult::Oversized;
                }
                if (m_WSMessage.size() < base + n) m_WSMessage.resize(base + n);
                if (n > 0) memcpy(m_WSMessage.data() + base, payload, size_t(n));
                m_WSMessageLength = int32_t(base + n);
                // Only a continuation with FIN completes the message; after any other fragment the
                // loop goes on to the next frame.
                if (!fin || opcode != kWSContinuation)
                {
                    at = next;
                    continue;
                }
                message = m_WSMessage.data();
                length = m_WSMessageLength;
                m_WSMessageLength = 0;
            }
            cursor = work + next;
            end = work + available;
            return UnpackResult::Packet;
        case kWSClose:
            // The status is optional. When present it is the first two payload bytes, high byte
            // first, so 03 E8 prints 1000.
            if (n >= 2)
                dbg_csol->Output("Socket(%d): Connection closed, error code %d.\n", m_ID,
                                 payload[0] << 8 | payload[1]);
            else
                dbg_csol->Output("Socket(%d): Connection closed, no error.\n", m_ID);
            return UnpackResult::None;
        case kWSPing:
            // The pong returns the ping's payload and keeps the upper four bits of its first byte,
            // FIN among them. The reply is built in m_Send, so a message being assembled in
            // m_WSMessage is not disturbed.
            WriteWSFrame(uint8_t((frame[0] & 0xF0) | kWSPong), nullptr, 0, payload, int(n));
            at = next;
            continue;
        default: // pong
            at = next;
            continue;
        }
    }
    // The bytes ended exactly on a frame boundary. Nothing is carried over, but m_WSMessageLength
    // still holds the progress of a fragmented message.
    return UnpackResult::None;
}

int qxSocket::SendWSHandshake(const char* host)
{
    // The key: two readings of the clock, each 64-bit little-endian, in Base64.
    uint8_t nonce[16];
    for (int half = 0; half < 2; ++half)
    {
        const uint64_t now = uint64_t(Timing_Time());
        Wire_PutWord(nonce + 8 * half, uint32_t(now));
        Wire_PutWord(nonce + 8 * half + 4, uint32_t(now >> 32));
    }
    // 16 bytes make 24 Base64 characters, plus the NUL.
    char key[25];
    base64_encode(nonce, sizeof nonce, key);
    const std::string request = std::string("GET / HTTP/1.1\r\nHost: ") + (host ? host : "") + ":" +
                                std::to_string(m_Port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                                "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    return Write(request.data(), int(request.size()));
}

// Returns 0 when the upgrade failed and the socket was closed, 2 when the greeting of a framed
// server came with the answer and was accepted, and 1 otherwise.
int qxSocket::ProcessVTRHandshakeWS(int timeoutMs, bool framed)
{
    // The answer is plain text: the read takes the bytes as they are, not as frames.
    const int32_t state = m_ClientHandshakeState;
    m_ClientHandshakeState = kHandshakeWaitUpgrade;
    const uint8_t* data = nullptr;
    const int got = WaitForData(timeoutMs, 65536, &data);
    m_ClientHandshakeState = state;
    constexpr std::string_view kSwitching = "HTTP/1.1 101";
    const std::string_view answer(reinterpret_cast<const char*>(data), data ? size_t(got) : 0);
    // Without data the view is empty, so a read that brought nothing ends here too, like any
    // status other than 101.
    if (answer.size() <= 11 || answer.substr(0, kSwitching.size()) != kSwitching)
    {
        Close();
        return 0;
    }
    const size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) return 1;
    // What followed the answer is already frames (the greeting of a framed server, or data).
    uint8_t* cursor = m_Receive.data() + headerEnd + 4;
    uint8_t* end = m_Receive.data() + got;
    const uint8_t* message = nullptr;
    int length = 0;
    UnpackResult found;
    while ((found = UnpackWS(cursor, end, message, length)) == UnpackResult::Packet)
    {
        // On a framed connection the first message belongs to the handshake and is not delivered
        // as data; on a raw one each message goes straight to the event routine.
        if (framed) return ProcessVTRHandshakeData1(0, message, length) ? 2 : 1;
        SendDataToEvent(length, message);
    }
    if (found == UnpackResult::Oversized || found == UnpackResult::Refused)
    {
        Close();
        return 0;
    }
    return 1;
}

namespace
{
// The accept value of a key: Base64 of the SHA-1 digest of the key and the protocol's GUID.
std::string WebSocketAccept(std::string_view key)
{
    constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context context;
    SHA1Reset(&context);
    // The two inputs are hashed as one continuous text, the key first.
    SHA1Input(&context, key.data(), uint32_t(key.size()));
    SHA1Input(&context, kGuid.data(), uint32_t(kGuid.size()));
    SHA1Result(&context);
    uint8_t digest[20];
    // Each digest word is written high byte first: 0x01234567 becomes 01 23 45 67.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = uint8_t(context.Message_Digest[i] >> (24 - 8 * b));
    // 20 bytes make 28 Base64 characters, plus the NUL.
    char text[29];
    base64_encode(digest, sizeof digest, text);
    return text;
}

// The whole value must equal a list entry, case included. With an empty list, any request that
// names an origin is refused.
bool OriginAllowed(std::string_view origin)
{
    return std::find(g_WebSocketAllowedOrigins.begin(), g_WebSocketAllowedOrigins.end(), origin) !=
           g_WebSocketAllowedOrigins.end();
}

// ProcessWSLogin compares this pointer, not the text, to choose 403 over 400, so the refusal has
// to return this very constant.
constexpr const char* kOriginRefused = "'Origin' is not allowed";

// Why a complete upgrade request is refused, or null when it is served; `key` receives its key.
const char* CheckUpgradeRequest(std::string_view request, std::string_view& key)
{
    bool haveKey = false, haveConnection = false, haveUpgrade = false;
    size_t at = 0;
    while (at < request.size())
    {
        // A line ends at CR or LF; CR LF ends it once.
        size_t lineEnd = request.find_first_of("\r\n", at);
        if (lineEnd == std::string_view::npos) lineEnd = request.size();
        const std::string_view line = request.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (lineEnd < request.size() && request[lineEnd] == '\r' && at < request.size() &&
            request[at] == '\n')
            ++at;
        const size_t colon = line.find(':');
        // The request line normally ends here, as it has no colon; a line with an unknown name is
        // passed over further down.
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        // The value starts two characters after the ':', and never past the line's end.
        const std::string_view value = line.substr(std::min(colon + 2, line.size()));
        if (name == "Sec-WebSocket-Key")
        {
            // A view into the request, not a copy: it lasts only as long as the caller's buffer is
            // unchanged.
            key = value;
            haveKey = true;
        }
        else if (name == "Connection")
        {
            // The value may be a list such as "keep-alive, Upgrade", so the word is searched for
            // rather than compared.
            if (value.find("Upgrade") == std::string_view::npos)
                return "'Connection' does not contain 'Upgrade'";
            haveConnection = true;
        }
        else if (name == "Upgrade")
        {
            if (value.substr(0, 9) != "websocket") return "'Upgrade' is not 'websocket'";
            haveUpgrade = true;
        }
        else if (name == "Origin" && !OriginAllowed(value))
            return kOriginRefused;
    }
    // Missing headers can be judged only after the loop, since they may come in any order.
    if (!haveKey) return "'Sec-WebSocket-Key' was not sent";
    if (key.find_first_not_of(" \t") == std::string_view::npos) return "'Sec-WebSocket-Key' is empty";
    if (!haveConnection) return "'Connection' was not sent";
    if (!haveUpgrade) return "'Upgrade' was not sent";
    return nullptr;
}
} // namespace

// Runs for each piece of a client's upgrade request and returns without an answer until the
// request is complete. Then the client is refused and marked closed, connected at once on a raw
// server, or sent the greeting and left in the pending handshake.
void qxServer::ProcessWSLogin(qxSocket* client, const uint8_t* data, int length)
{
    // The request may come in several segments: it is kept in the client's message buffer, which
    // holds no message before the upgrade, until its blank line, up to kNetworkMaxUpgradeRequest.
    std::vector<uint8_t>& held = client->m_WSMessage;
    const size_t before = size_t(client->m_WSMessageLength);
    // A negative length counts as 0. The stored length never passes the limit, so the subtraction
    // cannot wrap: with 8000 bytes held and 500 arriving, 192 are taken.
    const size_t taken = std::min(size_t(std::max(length, 0)), size_t(kNetworkMaxUpgradeRequest) - before);
    if (held.size() < before + taken) held.resize(before + taken);
    if (taken > 0) memcpy(held.data() + before, data, taken);
    client->m_WSMessageLength = int32_t(before + taken);
    const std::string_view request(reinterpret_cast<const char*>(held.data()), before + taken);

    constexpr const char* kNotHttp = "first packet isn't a HTTP request";
    const char* reason = nullptr;
    const size_t blank = request.find("\r\n\r\n");
    // Up to three bytes are too few to judge here, so they take the branch below and wait for
    // more.
    if (request.size() > 3 && request.substr(0, 3) != "GET")
        reason = kNotHttp;
    else if (blank == std::string_view::npos)
    {
        if (request.size() < size_t(kNetworkMaxUpgradeRequest)) return; // the rest is still coming
        reason = "request longer than 8192 bytes";
    }
    std::string_view key;
    // The cut keeps the line end of the last header and drops the blank line. `blank` is a real
    // position here, because a request without one has returned or been given a reason.
    if (!reason) reason = CheckUpgradeRequest(request.substr(0, blank + 2), key);
    // Only the count is reset, leaving the buffer empty for the first fragmented message. The
    // bytes stay in place, and `request` and `key` still point at them below.
    client->m_WSMessageLength = 0;
    if (reason)
    {
        dbg_csol->Output("Socket(%d): WS handshake failed (%s).\n", client->m_ID, reason);
        if (reason == kNotHttp)
        {
            std::string dump = "Request data:";
            char byte[8];
            for (const char c : request)
            {
                // Bytes from 32 to 127 are shown as characters, the rest as two hex digits: a line
                // feed becomes " 0a".
                snprintf(byte, sizeof byte, uint8_t(c) >= 32 && uint8_t(c) <= 127 ? " %c" : " %02x",
                         uint8_t(c));
                dump += byte;
            }
            dbg_csol->Output("%s\n", dump.c_str());
        }
        // The peer learns the refusal in HTTP before the connection closes.
        const std::string refusal = std::string("HTTP/1.1 ") +
                                    (reason == kOriginRefused ? "403 Forbidden" : "400 Bad Request") +
                                    "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        client->Write(refusal.data(), int(refusal.size()));
        client->m_State = kSocketClosed; // ProcessTCP frees its slot once its read is over
        return;
    }
    const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                               "Upgrade\r\nSec-WebSocket-Accept: " +
                               WebSocketAccept(key) + "\r\n\r\n";
    client->Write(answer.data(), int(answer.size()));
    dbg_csol->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->m_ID);
    if (m_Raw)
    {
        // A raw server has no greeting exchange, so the upgrade alone completes the connection and
        // the event is posted now.
        client->m_State = kSocketConnected;
        ThrowConnectingSocketNetworkEvent(m_ID, client->m_ID, client->m_Port, client->m_OtherPort,
                                          client->m_Address, true);
        return;
    }
    client->m_State = kSocketHandshakePending;
    client->m_HandshakeTimer = Timing_Time(); // the answer to the greeting has a deadline of its own
    // The greeting goes out as a WebSocket message of 18 bytes, NUL included, without the 12-byte
    // packet header.
    client->SendWSPacket(kHandshakeGreeting, kHandshakeGreetingSize, false);
}
