#pragma once
// The engine's wire protocol: the framed packet header, the connection handshake's fixed texts
// and words, and the limits every peer's lengths are held to. Clients and servers of this system
// (the script sockets, the remote debugger and its test client) all read them from here.
#include <cstdint>

// Framed packet header: three little-endian 32-bit words, then the payload.
constexpr uint32_t kPacketMagic = 0xDEADC0DE;
constexpr uint32_t kPacketHeaderSize = 12;
// A remote-debugger packet: magic, 44, then the packet's total length (header included).
constexpr uint32_t kDebugPacketMagic = 0xBE11C0DE;
constexpr uint32_t kDebugPacketHeaderSize = 44;
// A debugger-form length below this is not a debugger packet but raw data.
constexpr uint32_t kDebugPacketMinLength = 16;

// Handshake step 1, server to client: 17 characters and a NUL (18 bytes).
constexpr char kHandshakeGreeting[] = "QX:NETWORK:HELLO!";
constexpr int kHandshakeGreetingSize = 18;
static_assert(sizeof(kHandshakeGreeting) == kHandshakeGreetingSize);
// Handshake step 2, client to server (16 bytes): proof words, 16, and a word the server ignores.
constexpr uint32_t kHandshakeProof1 = 0xCAFEBABE;
constexpr uint32_t kHandshakeProof2 = 0xDEADB00B;
constexpr uint32_t kHandshakeAnswerSize = 16;
constexpr uint32_t kHandshakeAnswerSpare = 0;
// Handshake step 3, server to client (12 bytes): confirmation words and 12.
constexpr uint32_t kHandshakeConfirm1 = 0xDEAFBEAD;
constexpr uint32_t kHandshakeConfirm2 = 0xF00DBEEB;
constexpr uint32_t kHandshakeConfirmSize = 12;
// What a full server sends instead of the greeting before it closes (no NUL).
constexpr char kServerRefusal[] = "VT:BYE";
constexpr int kServerRefusalSize = 6;

// The largest payload of a framed packet, a WebSocket frame or an assembled message; a peer
// announcing more is disconnected. Lengths from the wire are computed in 64 bits.
constexpr uint64_t kNetworkMaxMessage = 16u * 1024u * 1024u;
// The largest WebSocket upgrade request a server keeps while it waits for "\r\n\r\n".
constexpr int kNetworkMaxUpgradeRequest = 8 * 1024;

// Little-endian words of wire data (any alignment).
inline uint32_t Wire_Word(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline void Wire_PutWord(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}
