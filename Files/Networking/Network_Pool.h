#pragma once
// The socket pool: 64 slots, each holding a script's socket, a client a server accepted, or a
// server; the slot index is the handle scripts hold. Also the network settings, the socket mutex
// and the routines that post networking events (other event 68). Game thread only.
#include <cstdint>

class Mutex;
class qxSocket;
class qxServer;

constexpr int kSocketPoolSize = 64;
constexpr int32_t kNetworkingEvent = 68;

// Networking event types (the map's "type").
enum : int32_t
{
    kNetworkEventConnect = 1,
    kNetworkEventDisconnect = 2,
    kNetworkEventData = 3,
    kNetworkEventNonBlockingConnect = 4,
};

struct SocketSlot
{
    bool inUse;
    bool accepted;    // a client a server accepted
    qxSocket* socket; // owned; null for a server slot
    qxServer* server; // owned; null for a socket slot
};
extern SocketSlot g_SocketPool[kSocketPoolSize];

// Milliseconds every connect and every step of a non-blocking handshake may take.
extern int32_t g_network_connect_timeout;
// Connects do not block and handshakes run step by step.
extern bool g_network_async_connect;
// "-networkdebug": every packet sent or received is dumped to the debug console.
extern uint8_t g_DebugNetworkOutput;
extern bool g_SocketInitDone;

// "SocketMutex" (recursive), made on first use.
Mutex* SocketMutex();
// Holds the socket mutex for its scope.
class SOCKET_AutoMutex
{
public:
    SOCKET_AutoMutex();
    ~SOCKET_AutoMutex();
    SOCKET_AutoMutex(const SOCKET_AutoMutex&) = delete;
    SOCKET_AutoMutex& operator=(const SOCKET_AutoMutex&) = delete;
};

// The lowest free slot, marked in use and emptied; -1 when all 64 are in use.
int AllocSocket();
// Frees a slot and what it holds: a server with its accepted clients, or a socket (leaving
// every server that watched it). An index outside the pool prints a line; a free slot is left.
void FreeSocket(int index);
// Frees the lowest slot holding `socket`; its index, or -1 when none holds it.
int FreeSocket(const qxSocket* socket);
// One round of every server, so a server in this process can answer a client blocked in its
// handshake.
void PollServersOnly();
// Shut-down: frees every slot.
void QuitNetworkingFunctions();

// The socket a slot's events name: the slot's socket, or its server's own socket; null for an
// index outside the pool.
qxSocket* SocketOfSlot(int slot);

// Event routines. Each builds a new map and posts it as the networking event.
// Type 1 (connected) or 2: server slot, client slot, ports and the client's address.
void ThrowConnectingSocketNetworkEvent(int serverSlot, int clientSlot, int port, int otherPort,
                                       const char* ip, bool connected);
// Type 4: the outcome of a connect or handshake of a slot.
void ThrowNonBlockingConnectSocketNetworkEvent(int slot, bool succeeded);
// Type 3: `buffer` (freed after the event, with the map) holds `size` received bytes.
void ThrowNetworkEvent(int slot, int buffer, int size);
