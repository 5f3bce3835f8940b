// Reliable datagrams over the pool's datagram sockets.
#include "Files/Networking/Network_Reliable.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Support/Timing.h"
#include "Platform/CRC.h"

float g_rely_resend_time = 3.0f;
float g_ack_send_time = 1.0f;
uint32_t g_nextPacketId = 1;

namespace
{
constexpr int kRingSize = 255;
constexpr int kRingCapacity = kRingSize - 1;
constexpr int kRelyHeader = 12;

// A peer that sent us reliable packets: the ids received (duplicates are recognised among the
// last 255) and those not yet acknowledged (read up to write).
struct RelyPeer
{
    std::string address;
    int port;
    int slot;
    uint32_t ring[kRingSize];
    uint8_t read;
    uint8_t write;
    int64_t lastFlush; // microseconds
    int64_t lastHeard; // microseconds
};

// A packet waiting for acknowledgement.
struct RelyEntry
{
    uint32_t id;
    std::vector<uint8_t> packet;
    std::string address;
    int port;
    int slot;
    int64_t sent; // microseconds
};

std::list<RelyPeer> s_peers;  // in order of creation
std::list<RelyEntry> s_queue; // oldest first

double Seconds(int64_t microseconds)
{
    return double(microseconds) * 1e-6;
}

int Pending(const RelyPeer& peer)
{
    return (peer.write - peer.read + kRingSize) % kRingSize;
}

// A packet of `type` with the next id, the check written over everything after it.
std::vector<uint8_t> BuildPacket(uint8_t type, const uint8_t* body, size_t length, uint32_t& id)
{
    std::vector<uint8_t> packet(kRelyHeader + length, 0);
    id = g_nextPacketId++;
    packet[4] = type;
    Wire_PutWord(packet.data() + 8, id);
    if (length > 0) std::copy(body, body + length, packet.begin() + kRelyHeader);
    Wire_PutWord(packet.data(), CalcCRC(packet.data() + 4, int(packet.size()) - 4));
    return packet;
}

int RelySendData(int slot, const char* address, int port, const std::vector<uint8_t>& packet)
{
    qxSocket* socket = SocketOfSlot(slot);
    if (!socket) return -1;
    return socket->SendUDPPacket(address, port, packet.data(), int(packet.size()), false);
}

// Sends the peer's pending ids in one acknowledgement packet. It is sent once: never queued, and
// its id is never recorded by the receiver, so acknowledgements are not acknowledged.
void FlushAcks(RelyPeer& peer)
{
    std::vector<uint8_t> ids;
    for (int i = peer.read; i != peer.write; i = (i + 1) % kRingSize)
    {
        ids.resize(ids.size() + 4);
        Wire_PutWord(ids.data() + ids.size() - 4, peer.ring[i]);
    }
    uint32_t id;
    RelySendData(peer.slot, peer.address.c_str(), peer.port,
                 BuildPacket(kRelyAck, ids.data(), ids.size(), id));
    peer.read = peer.write;
    peer.lastFlush = Timing_Time();
}

RelyPeer& FindPeer(int slot, const char* address, int port)
{
    for (RelyPeer& peer : s_peers)
        if (peer.slot == slot && peer.port == port && peer.address == address) return peer;
    if (int(s_peers.size()) >= kRelyMaxPeers)
    {
        // The peer heard from least recently makes room, its pending ids sent first.
        auto oldest =
            std::min_element(s_peers.begin(), s_peers.end(),
                             [](const RelyPeer& a, const RelyPeer& b) { return a.lastHeard < b.lastHeard; });
        if (Pending(*oldest) > 0) FlushAcks(*oldest);
        s_peers.erase(oldest);
    }
    const int64_t now = Timing_Time();
    s_peers.push_back(RelyPeer{address, port, slot, {}, 0, 0, now, now});
    return s_peers.back();
}

// Records a received id for acknowledgement; false for a duplicate, which is acknowledged again
// (its first acknowledgement may have been lost) but not delivered twice.
bool RelyAckAdd(int slot, const char* address, int port, uint32_t id)
{
    RelyPeer& peer = FindPeer(slot, address, port);
    peer.lastHeard = Timing_Time();
    const bool duplicate = std::find(std::begin(peer.ring), std::end(peer.ring), id) != std::end(peer.ring);
    if (duplicate) dbg_csol->Output("Already received packet %d from %s:%d\n", int(id), address, port);
    peer.ring[peer.write] = id;
    peer.write = uint8_t((peer.write + 1) % kRingSize);
    if (Pending(peer) >= kRingCapacity) FlushAcks(peer);
    return !duplicate;
}

// An acknowledgement removes the queued packets it names that were sent to its sender from the
// same slot; an id from anyone else cancels nothing.
void Acknowledge(int slot, const char* address, int port, const uint8_t* ids, int length)
{
    for (int offset = kRelyHeader; offset + 4 <= length; offset += 4)
    {
        const uint32_t id = Wire_Word(ids + offset);
        const auto found = std::find_if(s_queue.begin(), s_queue.end(),
                                        [&](const RelyEntry& entry) {
                                            return entry.id == id && entry.slot == slot &&
                                                   entry.port == port && entry.address == address;
                                        });
        if (found != s_queue.end()) s_queue.erase(found);
    }
}

void Malformed(const char* address, int port)
{
    dbg_csol->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
}
} // namespace

int RelySendReliable(int slot, const char* address, int port, const uint8_t* data, int length)
{
    if (length < 0) return -1;
    uint32_t id;
    std::vector<uint8_t> packet = BuildPacket(kRelyReliable, data, size_t(length), id);
    const int sent = RelySendData(slot, address, port, packet);
    s_queue.push_back(RelyEntry{id, std::move(packet), address ? address : "", port, slot, Timing_Time()});
    return sent <= kRelyHeader ? -4 : sent - kRelyHeader;
}

const uint8_t* RelyFilterIncomingPacket(int slot, const uint8_t* datagram, int length, const char* address,
                                        int port)
{
    if (length < 8)
    {
        Malformed(address, port);
        return nullptr;
    }
    if (CalcCRC(datagram + 4, length - 4) != Wire_Word(datagram))
    {
        dbg_csol->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address,
                         port);
        return nullptr;
    }
    const uint8_t type = datagram[4];
    if (type == kRelyPlain) return datagram + 8;
    if ((type != kRelyReliable && type != kRelyAck) || length < kRelyHeader)
    {
        Malformed(address, port);
        return nullptr;
    }
    if (type == kRelyAck)
    {
        Acknowledge(slot, address, port, datagram, length);
        return nullptr;
    }
    return RelyAckAdd(slot, address, port, Wire_Word(datagram + 8)) ? datagram + kRelyHeader : nullptr;
}

void RelyTick()
{
    const int64_t now = Timing_Time();
    for (auto peer = s_peers.begin(); peer != s_peers.end();)
    {
        if (Pending(*peer) > 0 && Seconds(now - peer->lastFlush) > double(g_ack_send_time)) FlushAcks(*peer);
        // A peer with nothing pending that has been quiet a while is forgotten.
        if (Pending(*peer) == 0 && Seconds(now - peer->lastHeard) > kRelyPeerIdleSeconds)
            peer = s_peers.erase(peer);
        else
            ++peer;
    }
    while (!s_queue.empty())
    {
        RelyEntry& oldest = s_queue.front();
        if (Seconds(now - oldest.sent) <= double(g_rely_resend_time)) return;
        if (RelySendData(oldest.slot, oldest.address.c_str(), oldest.port, oldest.packet) < 0)
        {
            s_queue.pop_front();
            continue;
        }
        oldest.sent = now;
        s_queue.splice(s_queue.end(), s_queue, s_queue.begin());
        return;
    }
}

void RelyConfig(const char* name, const char* value)
{
    if (!name || !value) return;
    const double number = atof(value);
    if (strcasecmp(name, "resend_time") == 0 && number <= 30.0) g_rely_resend_time = float(number);
    if (strcasecmp(name, "ack_send_time") == 0 && number <= 10.0) g_ack_send_time = float(number);
}

int RelyQueuedCount()
{
    return int(s_queue.size());
}

int RelyPeerCount()
{
    return int(s_peers.size());
}

void RelyReset()
{
    s_peers.clear();
    s_queue.clear();
    g_nextPacketId = 1;
}
