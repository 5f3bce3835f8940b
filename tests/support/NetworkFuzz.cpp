// The network fuzz input: received bytes through the stream receive path (packets, WebSocket
// frames), a WebSocket server's upgrade and handshake, and reliable datagrams, on sockets that
// have no descriptor.
#include "support/NetworkFuzz.h"

#include <algorithm>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Reliable.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Run/Run_Events.h"
#include "Platform/CRC.h"

namespace
{
enum Routine
{
    kPackets,
    kFrames,
    kUpgrade,
    kDatagrams,
};

// Calls `take` with each piece of `bytes`, `piece` bytes at a time (0: one piece), until it
// returns false.
template <typename Take> void Pieces(std::vector<uint8_t>& bytes, size_t piece, Take take)
{
    const size_t step = piece == 0 ? bytes.size() : piece;
    for (size_t at = 0; at < bytes.size(); at += step)
        if (!take(bytes.data() + at, std::min(step, bytes.size() - at))) return;
}

void Stream(int32_t kind, bool serversClient, std::vector<uint8_t>& bytes, size_t piece)
{
    qxServer server(false);
    qxSocket socket(kind);
    socket.m_State = kSocketConnected;
    if (serversClient) socket.m_pServer = &server;
    Pieces(bytes, piece, [&](uint8_t* at, size_t n) { return socket.ProcessStreamBytes(nullptr, at, n); });
}

void Upgrade(bool raw, std::vector<uint8_t>& bytes, size_t piece)
{
    qxServer server(raw);
    server.m_Kind = eSocketType_WebSocket;
    qxSocket client(-1, eSocketType_WebSocket, true);
    client.m_pServer = &server;
    client.m_State = kSocketUpgradePending;
    Pieces(bytes, piece,
           [&](uint8_t* at, size_t n)
           { return client.ProcessStreamBytes(&server, at, n) && client.m_State != kSocketClosed; });
}

void Datagrams(std::vector<uint8_t>& bytes, size_t piece)
{
    const int slot = AllocSocket();
    if (slot < 0) return;
    auto* socket = new qxSocket(eSocketType_UDP);
    socket->m_ID = slot;
    socket->m_Reliable = true;
    socket->m_Port = 6510;
    std::copy_n("127.0.0.1", 10, socket->m_Address);
    g_SocketPool[slot].socket = socket;
    Pieces(bytes, piece,
           [&](uint8_t* at, size_t n)
           {
               socket->ProcessDatagram(at, int(n));
               RelyTick();
               return true;
           });
    FreeSocket(slot);
    RelyReset();
}

// Seed builders.
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Framed(const Bytes& payload)
{
    Bytes packet(kPacketHeaderSize);
    Wire_PutWord(packet.data(), kPacketMagic);
    Wire_PutWord(packet.data() + 4, kPacketHeaderSize);
    Wire_PutWord(packet.data() + 8, uint32_t(payload.size()));
    return Join({packet, payload});
}

// One WebSocket frame, masked as a client sends it.
Bytes Frame(uint8_t first, const Bytes& payload)
{
    Bytes frame{first};
    const size_t n = payload.size();
    if (n < 126)
        frame.push_back(uint8_t(0x80 | n));
    else
        frame.insert(frame.end(), {uint8_t(0x80 | 126), uint8_t(n >> 8), uint8_t(n)});
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    frame.insert(frame.end(), key, key + 4);
    for (size_t i = 0; i < n; ++i)
        frame.push_back(uint8_t(payload[i] ^ key[i % 4]));
    return frame;
}

Bytes Reliable(uint8_t type, uint32_t id, const Bytes& payload)
{
    Bytes packet(12);
    packet[4] = type;
    Wire_PutWord(packet.data() + 8, id);
    packet = Join({packet, payload});
    Wire_PutWord(packet.data(), CalcCRC(packet.data() + 4, int(packet.size()) - 4));
    return packet;
}

Bytes Input(uint8_t routine, uint8_t piece, const Bytes& received)
{
    return Join({Bytes{routine, piece}, received});
}
} // namespace

void NetworkFuzz_One(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    tagIConsole* const console = dbg_csol;
    dbg_csol = &g_dummyConsole;
    // The runner's event containers, so the events' maps and buffers go with their records.
    const AsyncContainerHooks hooks = g_AsyncContainerHooks;
    Run_InstallAsyncHooks();
    const std::vector<std::string> origins = g_WebSocketAllowedOrigins;
    g_WebSocketAllowedOrigins = {"https://game.example"};
    const bool variant = (data[0] & 4) != 0;
    const size_t piece = data[1];
    std::vector<uint8_t> bytes(data + 2, data + size);
    switch (Routine(data[0] & 3))
    {
    case kPackets:
        Stream(eSocketType_TCP, false, bytes, piece);
        break;
    case kFrames:
        Stream(eSocketType_WebSocket, variant, bytes, piece);
        break;
    case kUpgrade:
        Upgrade(!variant, bytes, piece);
        break;
    case kDatagrams:
        Datagrams(bytes, piece);
        break;
    }
    HttpRequests_FreeAll();
    g_WebSocketAllowedOrigins = origins;
    g_AsyncContainerHooks = hooks;
    dbg_csol = console;
}

std::vector<std::vector<uint8_t>> NetworkFuzz_Seeds()
{
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:6510\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n";
    const std::string rawRequest = request + "\r\n";
    const std::string framedRequest = request + "Origin: https://game.example\r\n\r\n";
    Bytes answer(kHandshakeAnswerSize);
    Wire_PutWord(answer.data(), kHandshakeProof1);
    Wire_PutWord(answer.data() + 4, kHandshakeProof2);
    Wire_PutWord(answer.data() + 8, kHandshakeAnswerSize);
    const Bytes debugPacket = []
    {
        Bytes packet(kDebugPacketHeaderSize);
        Wire_PutWord(packet.data(), kDebugPacketMagic);
        Wire_PutWord(packet.data() + 4, kDebugPacketHeaderSize);
        Wire_PutWord(packet.data() + 8, kDebugPacketHeaderSize);
        return packet;
    }();
    return {
        Input(kPackets, 0, Join({Framed(Text("one")), Framed(Text("two")), Text("raw")})),
        Input(kPackets, 5, Join({Framed(Text("split over reads")), Framed({}), debugPacket})),
        Input(kFrames, 0,
              Join({Frame(0x82, Framed(Text("framed in a frame"))), Frame(0x02, Text("frag")),
                    Frame(0x00, Text("ments")), Frame(0x80, Text("!")), Frame(0x89, Text("ping"))})),
        Input(kFrames | 4, 7,
              Join({Frame(0x82, Bytes(300, 'x')), Frame(0x8A, {}), Frame(0x88, {0x03, 0xE8})})),
        // The request alone in the first piece, so the frames after it are read as frames.
        Input(kUpgrade, uint8_t(rawRequest.size()), Join({Text(rawRequest), Frame(0x82, Text("raw data"))})),
        Input(kUpgrade | 4, uint8_t(framedRequest.size()),
              Join({Text(framedRequest), Frame(0x82, answer), Frame(0x82, Framed(Text("data")))})),
        Input(kUpgrade, 9, Text(request + "Origin: https://elsewhere.example\r\n\r\n")),
        Input(kDatagrams, 0, Reliable(kRelyReliable, 1, Text("reliable"))),
        Input(kDatagrams, 16,
              Join({Reliable(kRelyPlain, 0, Bytes(4, 0x70)), Reliable(kRelyAck, 2, Bytes(4, 1))})),
    };
}
