// WebSocket frames: the frame writer and the reader that turns a received byte stream into whole
// messages. Lengths are taken in 64 bits and held to kNetworkMaxMessage.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Support/Timing.h"

namespace
{
constexpr uint8_t kWSFin = 0x80;
constexpr uint8_t kWSMasked = 0x80;
enum : uint8_t
{
    kWSContinuation = 0,
    kWSText = 1,
    kWSBinary = 2,
    kWSClose = 8,
    kWSPing = 9,
    kWSPong = 10,
};
} // namespace

int qxSocket::WriteWSFrame(uint8_t first, const uint8_t* header, int headerLength, const uint8_t* data,
                           int length)
{
    if (length < 0 || uint64_t(headerLength) + uint64_t(length) > kNetworkMaxMessage) return -1;
    const size_t n = size_t(headerLength) + size_t(length);
    const bool masked = m_pServer == nullptr;
    m_Send.resize(14 + n);
    uint8_t* out = m_Send.data();
    size_t at = 0;
    out[at++] = first;
    const uint8_t maskBit = masked ? kWSMasked : 0;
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
    if (masked)
        for (size_t i = 0; i < n; ++i)
            out[at + i] ^= key[i % 4];
    return Write(out, int(at + n));
}

int qxSocket::SendWSPacket(const void* data, int length, bool framed)
{
    uint8_t header[kPacketHeaderSize];
    Wire_PutWord(header, kPacketMagic);
    Wire_PutWord(header + 4, kPacketHeaderSize);
    Wire_PutWord(header + 8, uint32_t(length));
    return WriteWSFrame(kWSFin | kWSBinary, header, framed ? int(kPacketHeaderSize) : 0,
                        static_cast<const uint8_t*>(data), length);
}

// Keeps the unread end of the work range (an unfinished frame) for the next call.
UnpackResult qxSocket::CarryWS(uint8_t* work, size_t from, size_t available)
{
    const size_t rest = available - from;
    if (m_WSCarry.size() < rest) m_WSCarry.resize(rest); // only when work is not the carry-over itself
    if (rest > 0) memmove(m_WSCarry.data(), work + from, rest);
    m_WSCarryCount = int32_t(rest);
    return UnpackResult::None;
}

UnpackResult qxSocket::UnpackWS(uint8_t*& cursor, uint8_t*& end, const uint8_t*& message, int& length)
{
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
    if (m_WSCarryCount > 0)
    {
        const size_t total = size_t(m_WSCarryCount) + available;
        if (m_WSCarry.size() < total) m_WSCarry.resize(total);
        if (available > 0) memcpy(m_WSCarry.data() + m_WSCarryCount, cursor, available);
        m_WSCarryCount = 0;
        work = m_WSCarry.data();
        available = total;
    }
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
        if (n > kNetworkMaxMessage)
        {
            m_WSMessageLength = 0;
            return UnpackResult::Oversized;
        }
        if (masked) header += 4;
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
            if (opcode != kWSContinuation && fin)
            {
                message = payload;
                length = int(n);
                m_WSMessageLength = 0;
            }
            else
            {
                const size_t base = opcode == kWSContinuation ? size_t(m_WSMessageLength) : 0;
                if (base + n > kNetworkMaxMessage)
                {
                    m_WSMessageLength = 0;
                    return UnpackResult::Oversized;
                }
                if (m_WSMessage.size() < base + n) m_WSMessage.resize(base + n);
                if (n > 0) memcpy(m_WSMessage.data() + base, payload, size_t(n));
                m_WSMessageLength = int32_t(base + n);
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
            if (n >= 2)
                dbg_csol->Output("Socket(%d): Connection closed, error code %d.\n", m_ID,
                                 payload[0] << 8 | payload[1]);
            else
                dbg_csol->Output("Socket(%d): Connection closed, no error.\n", m_ID);
            return UnpackResult::None;
        case kWSPing:
            WriteWSFrame(uint8_t((frame[0] & 0xF0) | kWSPong), nullptr, 0, payload, int(n));
            at = next;
            continue;
        case kWSPong:
            at = next;
            continue;
        default:
            dbg_csol->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_ID,
                             opcode, frame[0], int(left));
            return UnpackResult::None;
        }
    }
    return UnpackResult::None;
}
