#pragma once
// Reliable datagrams: numbered, checksummed packets sent again until the receiver acknowledges
// them, duplicates dropped, acknowledgements batched per peer. One id counter and one queue for
// the whole process. Game thread only, under the socket mutex.
//
// Packet: check (CRC-32 of bytes 4 to the end, from 0xFFFFFFFF, not inverted), type byte (0 plain,
// 1 reliable, 2 acknowledgement), three zero bytes, then for types 1 and 2 the packet id and the
// payload (type 1) or the acknowledged ids (type 2); a plain packet's payload starts at byte 8.
#include <cstdint>

enum : uint8_t
{
    kRelyPlain = 0,
    kRelyReliable = 1,
    kRelyAck = 2,
};

// Seconds before an unacknowledged packet is sent again, and between acknowledgement batches.
extern float g_rely_resend_time;
extern float g_ack_send_time;
// The id the next reliable or acknowledgement packet takes (from 1).
extern uint32_t g_nextPacketId;
// Peers kept at most, and the seconds a peer with nothing pending is kept after it was last heard.
constexpr int kRelyMaxPeers = 256;
constexpr double kRelyPeerIdleSeconds = 60.0;

// Sends `length` bytes as a reliable packet from a socket slot and queues it until acknowledged.
// The payload bytes sent, or -4 when the header or less went out.
int RelySendReliable(int slot, const char* address, int port, const uint8_t* data, int length);
// Checks a datagram a reliable socket received: the payload to deliver (to the datagram's end),
// or null for a damaged, duplicate, malformed or acknowledgement packet.
const uint8_t* RelyFilterIncomingPacket(int slot, const uint8_t* datagram, int length, const char* address,
                                        int port);
// Per step: acknowledgement batches, idle peers, and at most one resend.
void RelyTick();
// Sets "resend_time" (at most 30) or "ack_send_time" (at most 10) from text; names without case.
void RelyConfig(const char* name, const char* value);
// Packets waiting for acknowledgement, and peers known.
int RelyQueuedCount();
int RelyPeerCount();
// Forgets every peer and queued packet and restarts the ids (shut-down and tests).
void RelyReset();
