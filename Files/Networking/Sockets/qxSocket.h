#pragma once
// One network endpoint over a BSD socket (IPv4 only): its descriptor, kind, buffers, peer
// address and the state of its connection and handshake. The system calls are in qxSocket.cpp;
// the packet framing, stream reassembly and handshake in Files/Networking/Network_Framing.cpp.
// Game thread only, under the socket mutex (Files/Networking/Network_Pool.h).
#include <netinet/in.h>

#include <cstdint>
#include <vector>

class qxServer;
class IBuffer;

// Socket kinds: the script's first argument when it makes a socket or server.
enum eSocketType : int32_t
{
    eSocketType_TCP = 0,
    eSocketType_UDP = 1,
    eSocketType_Bluetooth = 2, // refused
    eSocketType_Stream3 = 3,   // stream-like, a TCP descriptor
    eSocketType_Dgram4 = 4,    // datagram-like, a UDP descriptor
    eSocketType_Dgram5 = 5,    // datagram-like, a UDP descriptor
    eSocketType_WebSocket = 6, // TCP carrying WebSocket frames
};

inline bool SocketKind_IsStream(int32_t kind)
{
    return kind == 0 || kind == 3 || kind == 6;
}
inline bool SocketKind_IsDatagram(int32_t kind)
{
    return kind == 1 || kind == 4 || kind == 5;
}

// Connection states.
enum : int32_t
{
    kSocketNew = 0,
    kSocketHandshakePending = 1, // a server's client that was sent the greeting
    kSocketConnected = 2,
    kSocketClosed = 3,
    kSocketUpgradePending = 4, // a WebSocket server's client waiting for the upgrade request
};

// Client handshake states of a connecting socket.
enum : int32_t
{
    kHandshakeStart = 0,
    kHandshakeWaitGreeting = 1,
    kHandshakeWaitConfirmation = 3,
    kHandshakeWaitUpgrade = 4, // the WebSocket upgrade answer
};

// Result codes of datagram sends and connects (the system calls give -1).
constexpr int kSocketSendFailed = -2;
constexpr int kSocketSendShort = -3;
constexpr int kSocketConnectTimeout = -5;
constexpr int kSocketConnectWaitError = -6;

// What UnpackVTR found in its range.
enum class UnpackResult
{
    None,      // nothing (more) to yield; an unfinished packet is carried over
    Packet,    // one packet yielded
    Oversized, // a header announced more than kNetworkMaxMessage: the connection must end
    Refused    // a WebSocket frame broke the protocol; a close frame (1002) was sent: it must end
};

// Test settings: bind servers and sockets to 127.0.0.1 instead of every local address, and send
// broadcasts to 127.0.0.1 instead of 255.255.255.255. Never set by the runner.
extern bool g_NetworkBindLoopback;
extern bool g_NetworkBroadcastLoopback;

class qxSocket
{
public:
    explicit qxSocket(int32_t kind);
    // A socket over an accepted descriptor; `accepted` gives it a 4096-byte receive buffer.
    qxSocket(int descriptor, int32_t kind, bool accepted);
    qxSocket(const qxSocket&) = delete;
    qxSocket& operator=(const qxSocket&) = delete;
    // Closes both descriptors and frees every buffer.
    ~qxSocket();

    static int Init() { return 0; }
    static int Startup() { return 0; }
    static void DumpError() {}
    // A receive buffer of `size` bytes (replacing any).
    void AllocateBuffer(int size);

    // --- descriptors ---
    // A server's listening (kinds 0, 6) or datagram (kind 1) descriptor with its options; other
    // kinds get none and -1. An open descriptor is kept. Callers test m_Socket.
    int Create();
    // A script's descriptor: UDP for datagram-like kinds, TCP for the rest; no options.
    void CreateSocket();
    int Bind(const sockaddr_in& address);
    // Binds to `port` on every local IPv4 address (127.0.0.1 under g_NetworkBindLoopback).
    int BindPort(int port);
    int Listen(int backlog);
    int Accept();
    // Shuts the descriptor down both ways and closes it; -1 afterwards.
    void Close();
    // Time-outs in milliseconds (stored, and set on the descriptor as a timeval).
    int SetTimeout(int readMs, int writeMs);
    int AvoidTimeWait();

    // --- names ---
    // The IPv4 address of a name ("localhost" is 127.0.0.1), port 0; false (m_LastError set to
    // the resolver's code) when it does not resolve.
    static bool Resolve(const char* name, sockaddr_in& address);
    // The dotted address of a name, or an empty string.
    static bool ResolveToString(const char* name, char* text, int capacity);
    // The peer of the descriptor: address text and other port.
    void ResolveIP();

    // --- data ---
    int Read(void* buffer, int size, int flags);
    // One datagram; the sender's dotted address is copied into `addressOut` (64 bytes).
    int ReadFrom(void* buffer, int size, int flags, char* addressOut, int* portOut);
    // Bytes waiting on the descriptor; 0 when none or on error.
    int Peek();
    // One send (never raising SIGPIPE): bytes sent or -1.
    int Write(const void* data, int size);
    // One datagram to name:port: 0, the resolver's code, -2 (failed) or -3 (short).
    int SendTo(const char* name, int port, const void* data, int size);
    // One datagram to the limited broadcast address at `port`: 0, -1, -2 or -3.
    int Broadcast(int port, const void* data, int size);
    // Connects (blocking unless g_network_async_connect): 0 or a negative code.
    int Connect(const char* name, int port);

    // --- framing (Network_Framing.cpp) ---
    // One framed packet: header and `length` bytes in one write; the write's result.
    int SendPacket(const void* data, int length);
    // One datagram, framed or not: bytes handed over, or SendTo's negative result.
    int SendUDPPacket(const char* name, int port, const void* data, int length, bool framed);
    // Cuts the next packet out of [cursor, end), joining a packet carried from the last call.
    UnpackResult UnpackVTR(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& packet, int& length);
    // Reads what waits on a stream socket and hands every packet on (to `server` when given,
    // else as data events); false when the connection is gone.
    bool ReadAndProcessDataStream(qxServer* server);
    // The same for `length` received bytes (unmasked in place): frames, then packets.
    bool ProcessStreamBytes(qxServer* server, uint8_t* bytes, size_t length);
    // Turns one received packet (null: the receive buffer) into a data event.
    void SendDataToEvent(int length, const uint8_t* data);
    // Reads what waits into the receive buffer from its start, each read asking at most `ask`
    // bytes and all of them at most `total`; the bytes read.
    size_t ReadWaiting(size_t ask, size_t total);

    // --- WebSocket frames (Network_WebSocket.cpp) ---
    // One binary frame (FIN set) whose payload is the data, after a packet header when framed;
    // masked unless a server accepted this socket. The write's result.
    int SendWSPacket(const void* data, int length, bool framed);
    // The next whole message of [cursor, end): unmasked in place, fragments assembled, pings
    // answered, pongs skipped; a close frame ends the range. A control frame over 125 bytes or a
    // reserved opcode is answered with a close frame (1002) and gives Refused. Other kinds, and a
    // server's client before its upgrade, pass the range through whole.
    UnpackResult UnpackWS(uint8_t*& cursor, uint8_t*& end, const uint8_t*& message, int& length);
    // The client's upgrade request for `host` (and this socket's port); the write's result.
    int SendWSHandshake(const char* host);
    // Reads and checks the upgrade answer within `timeoutMs`: 0 failed (the socket is closed),
    // 1 upgraded, 2 upgraded with the greeting that followed the answer checked and answered.
    // Unframed, messages that followed the answer become data events.
    int ProcessVTRHandshakeWS(int timeoutMs, bool framed);

    // --- handshake (Network_Handshake.cpp) ---
    // The synchronous read of the handshakes: up to `wanted` bytes within `timeoutMs`, serving
    // the process's servers meanwhile; the count read (0 on time-out) and `data` (null for 0).
    int WaitForData(int timeoutMs, int wanted, const uint8_t** data);
    // Connects and, unless connects are non-blocking, runs the whole client handshake; 0 or a
    // negative code.
    int ConnectWrap(const char* name, int port, bool framed);
    // One step of the non-blocking client handshake: 0 failed, 1 running, 2 completed.
    int ProcessVTRHandshake();
    // Checks the greeting (waiting for it when `data` is null) and sends the answer.
    bool ProcessVTRHandshakeData1(int timeoutMs, const uint8_t* data, int length);
    // Per step: a pending non-blocking connect and the client handshake.
    void Process();
    // Per step: every waiting datagram of a script's datagram socket becomes a data event.
    void ProcessUDP();
    // One datagram from the peer in the address text and port: through the reliable filter when
    // the socket is reliable, then a data event.
    void ProcessDatagram(const uint8_t* datagram, int length);

    // Prints "label" and the hex dump of the bytes when network debugging is on.
    static void DebugDump(const char* label, const void* data, int length);

    // --- fields ---
    int m_Socket = -1;
    int m_BroadcastSocket = -1;
    int32_t m_Kind;
    int32_t m_SysFlags = 0;
    int32_t m_State = kSocketNew;
    bool m_IsDebugger = false;
    bool m_Connecting = false;
    bool m_HandshakeAfterConnect = false;
    bool m_Framed = false;
    bool m_HandshakeActive = false;
    bool m_Reliable = false;
    int32_t m_ClientHandshakeState = 0;
    // Microseconds: the start of the current handshake step, of a connecting socket's handshake
    // or of a server's client's (qxServer::ExpireHandshakes).
    int64_t m_HandshakeTimer = 0;
    int64_t m_ConnectTimer = 0; // microseconds
    IBuffer* m_pDebugBuffer = nullptr;
    std::vector<uint8_t> m_Receive; // every read lands at its start
    std::vector<uint8_t> m_Send;    // packets are assembled here before the write
    std::vector<uint8_t> m_Carry;   // the unfinished packet of a stream
    int32_t m_CarryCount = 0;       // bytes of it held
    std::vector<uint8_t> m_WSCarry; // the unfinished WebSocket frame
    int32_t m_WSCarryCount = 0;
    std::vector<uint8_t> m_WSMessage; // a message assembled from several frames
    int32_t m_WSMessageLength = 0;
    int32_t m_ID = -1;
    char m_Address[64] = {};
    int32_t m_Port = 0;
    int32_t m_OtherPort = 0;
    int32_t m_ReadTimeout = 120;  // milliseconds
    int32_t m_WriteTimeout = 120; // milliseconds
    qxServer* m_pServer = nullptr;

    static int32_t m_LastError;

private:
    int ConnectWait(int savedFlags);
    bool CheckConfirmation(int length, const uint8_t* data);
    int WriteWSFrame(uint8_t first, const uint8_t* header, int headerLength, const uint8_t* data, int length);
    UnpackResult CarryWS(uint8_t* work, size_t from, size_t available);
    UnpackResult RefuseWS();
    int HandshakeTimedOut(const char* line);
};
