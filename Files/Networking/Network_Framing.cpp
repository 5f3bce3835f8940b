// The engine's packet framing: sending with and without the packet header, and the receive path
// of stream sockets (reading, cutting the stream back into packets, packets into data events).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"

namespace
{
// Header and payload assembled in `out`; false when the total does not fit a send.
bool Frame(std::vector<uint8_t>& out, const void* data, int length, bool framed)
{
    if (length < 0 || length > INT_MAX - int(kPacketHeaderSize)) return false;
    const size_t header = framed ? kPacketHeaderSize : 0;
    if (out.size() < header + size_t(length)) out.resize(header + size_t(length));
    if (framed)
    {
        Wire_PutWord(out.data(), kPacketMagic);
        Wire_PutWord(out.data() + 4, kPacketHeaderSize);
        Wire_PutWord(out.data() + 8, uint32_t(length));
    }
    if (length > 0) memcpy(out.data() + header, data, size_t(length));
    return true;
}
} // namespace

int qxSocket::SendPacket(const void* data, int length)
{
    if (!Frame(m_Send, data, length, true)) return -1;
    return Write(m_Send.data(), length + int(kPacketHeaderSize));
}

int qxSocket::SendUDPPacket(const char* name, int port, const void* data, int length, bool framed)
{
    if (!Frame(m_Send, data, length, framed)) return -1;
    const int total = length + (framed ? int(kPacketHeaderSize) : 0);
    DebugDump("WRI : ", m_Send.data(), total);
    const int result = SendTo(name, port, m_Send.data(), total);
    return result < 0 ? result : total;
}

UnpackResult qxSocket::UnpackVTR(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& packet,
                                 int& length)
{
    const uint8_t* work = cursor;
    size_t available = cursor && end > cursor ? size_t(end - cursor) : 0;
    if (m_CarryCount > 0)
    {
        const size_t total = size_t(m_CarryCount) + available;
        if (m_Carry.size() < total) m_Carry.resize(total);
        if (available > 0) memcpy(m_Carry.data() + m_CarryCount, cursor, available);
        m_CarryCount = 0;
        work = m_Carry.data();
        available = total;
    }
    cursor = end = nullptr;
    if (available == 0) return UnpackResult::None;

    // The packet's length from its header, in 64 bits so that no announced length wraps.
    uint64_t need = available;
    if (available >= kPacketHeaderSize)
    {
        const uint32_t magic = Wire_Word(work), headerSize = Wire_Word(work + 4),
                       announced = Wire_Word(work + 8);
        if (magic == kPacketMagic && headerSize == kPacketHeaderSize)
            need = uint64_t(kPacketHeaderSize) + announced;
        else if (magic == kDebugPacketMagic && headerSize == kDebugPacketHeaderSize &&
                 announced >= kDebugPacketMinLength)
            need = announced;
    }
    if (need > kNetworkMaxMessage + kPacketHeaderSize) return UnpackResult::Oversized;
    if (available < need)
    {
        // Inside the carry-over the range already fits; memmove because it may overlap.
        if (m_Carry.size() < available) m_Carry.resize(available);
        memmove(m_Carry.data(), work, available);
        m_CarryCount = int32_t(available);
        return UnpackResult::None;
    }
    packet = work;
    length = int(need);
    cursor = work + need;
    end = work + available;
    return UnpackResult::Packet;
}

bool qxSocket::ReadAndProcessDataStream(qxServer* server)
{
    const int first = Peek();
    if (first <= 0 || m_Receive.empty()) return false;
    const size_t used = ReadWaiting(size_t(first), SIZE_MAX);
    if (used == 0) return false;
    return ProcessStreamBytes(server, m_Receive.data(), used);
}

bool qxSocket::ProcessStreamBytes(qxServer* server, uint8_t* bytes, size_t length)
{
    // WebSocket frames first (other sockets pass through whole), then each message is cut into
    // packets.
    uint8_t* wsCursor = bytes;
    uint8_t* wsEnd = bytes + length;
    const uint8_t* message = nullptr;
    int messageLength = 0;
    for (;;)
    {
        UnpackResult found = UnpackWS(wsCursor, wsEnd, message, messageLength);
        if (found == UnpackResult::None) break;
        if (found == UnpackResult::Refused)
        {
            // The peer was sent its close frame; the connection ends as a vanished one does.
            if (!server) Close();
            return false;
        }
        if (found == UnpackResult::Packet && server && m_State == kSocketUpgradePending)
        {
            // An upgrade request is text, never packets: it goes to the server as it came.
            server->ProcessDataPacket(this, message, messageLength);
            if (m_State == kSocketClosed) break;
            continue;
        }
        const uint8_t* cursor = message;
        const uint8_t* end = message + messageLength;
        const uint8_t* packet = nullptr;
        int packetLength = 0;
        while (found == UnpackResult::Packet)
        {
            found = UnpackVTR(cursor, end, packet, packetLength);
            if (found != UnpackResult::Packet) break;
            if (!server)
            {
                SendDataToEvent(packetLength, packet);
                continue;
            }
            server->ProcessDataPacket(this, packet, packetLength);
            if (m_State == kSocketClosed) return true; // refused by the server: the rest is not read
        }
        if (found == UnpackResult::Oversized)
        {
            dbg_csol->Output("Socket(%d): packet over %llu bytes, disconnecting.\n", m_ID,
                             (unsigned long long)kNetworkMaxMessage);
            if (!server) Close();
            return false;
        }
    }
    return true;
}

size_t qxSocket::ReadWaiting(size_t ask, size_t total)
{
    size_t used = 0;
    while (used < total)
    {
        const int waiting = Peek();
        if (waiting <= 0) break;
        size_t room = m_Receive.size() - used;
        if (size_t(waiting) > room)
        {
            m_Receive.resize(m_Receive.size() + (size_t(waiting) - room) + 16384);
            room = m_Receive.size() - used;
        }
        const int got = Read(m_Receive.data() + used, int(std::min({room, ask, total - used})), 0);
        if (got <= 0) break;
        used += size_t(got);
        if (size_t(got) == ask) break;
    }
    return used;
}

void qxSocket::SendDataToEvent(int length, const uint8_t* data)
{
    if (!data)
    {
        data = m_Receive.data();
        length = std::min(length, int(m_Receive.size()));
    }
    if (length < 0) return;
    DebugDump("RCV : ", data, length);
    const uint8_t* payload = data;
    int size = length;
    // The header's length never reaches past the bytes received.
    if (length >= int(kPacketHeaderSize) && Wire_Word(data) == kPacketMagic &&
        Wire_Word(data + 4) == kPacketHeaderSize)
    {
        payload = data + kPacketHeaderSize;
        size = int(std::min<uint64_t>(Wire_Word(data + 8), uint64_t(length) - kPacketHeaderSize));
    }
    const int buffer = CreateBuffer(size, eBuffer_Format_Fixed, 1);
    if (buffer < 0) return;
    if (size > 0) memcpy(GetIBuffer(buffer)->GetData(), payload, size_t(size));
    ThrowNetworkEvent(m_ID, buffer, size);
}
