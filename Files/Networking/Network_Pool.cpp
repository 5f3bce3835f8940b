// The socket pool, the network settings, the socket mutex and the networking events.
#include "Files/Networking/Network_Pool.h"

#include <mutex>
#include <string_view>

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Hold.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Network_Reliable.h"
#include "Files/Networking/Networking.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Support/DS_Handles.h"
#include "Platform/Mutex.h"

// The index in this array is the id that events carry. A slot holds a socket or a server, and
// `accepted` marks a client socket that is read through its server.
SocketSlot g_SocketPool[kSocketPoolSize];
// In milliseconds.
int32_t g_network_connect_timeout = 50000;
bool g_network_async_connect = false;
uint8_t g_DebugNetworkOutput = 0;
bool g_SocketInitDone = false;
std::vector<std::string> g_WebSocketAllowedOrigins;

void Network_Setup(IniFile* ini)
{
    // Cleared before the lookup, so a missing file or key leaves the list empty instead of keeping
    // earlier entries.
    g_WebSocketAllowedOrigins.clear();
    const char* list = ini ? ini->ReadString("Network", "WebSocketOrigins", nullptr) : nullptr;
    if (!list) return;
    // Entries are separated by commas; blanks around an entry are not part of it.
    const std::string_view text(list);
    // Running up to and including the size lets the last entry end without a comma. "a, b," gives
    // "a", then "b", then an empty entry that is skipped, and the position moves past the end.
    for (size_t at = 0; at <= text.size();)
    {
        size_t comma = text.find(',', at);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view entry = text.substr(at, comma - at);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.remove_suffix(1);
        if (!entry.empty()) g_WebSocketAllowedOrigins.emplace_back(entry);
        at = comma + 1;
    }
}

Mutex* SocketMutex()
{
    // Made on first use and never deleted, so locks taken while the program shuts down still find
    // it.
    static Mutex* const mutex = new Mutex("SocketMutex");
    return mutex;
}

SOCKET_AutoMutex::SOCKET_AutoMutex()
{
    // Locks nest on one thread, for example when ProcessNetworking steps a socket that raises an
    // event, so the mutex has to be re-entrant.
    SocketMutex()->Lock();
}

SOCKET_AutoMutex::~SOCKET_AutoMutex()
{
    SocketMutex()->Unlock();
}

int AllocSocket()
{
    SOCKET_AutoMutex lock;
    for (int i = 0; i < kSocketPoolSize; ++i)
    {
        // The lowest free slot is taken, so ids are reused soon after they are freed; -1 means the
        // pool is full.
        if (g_SocketPool[i].inUse) continue;
        // The slot is reserved with both pointers null. Until the caller fills one in, the
        // processing loops pass over it.
        g_SocketPool[i] = SocketSlot{true, false, nullptr, nullptr};
        return i;
    }
    return -1;
}

namespace
{
// True (after raising) when script code run by a built-in holding the slot (the network rows'
// resolver holds it), or for a server any accepted client's slot, would free its socket.
bool RefusesFree(const SocketSlot& slot)
{
    if (Hold_Refuses(&slot, "the socket")) return true;
    if (!slot.server) return false;
    for (const SocketSlot& client : g_SocketPool)
        if (client.accepted && Hold_Refuses(&client, "the socket")) return true;
    return false;
}
} // namespace

void FreeSocket(int index)
{
    if (index < 0 || index >= kSocketPoolSize)
    {
        dbg_csol->Output("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    SOCKET_AutoMutex lock;
    SocketSlot& slot = g_SocketPool[index];
    // Freeing an unused slot does nothing, and a refused one is left entirely as it was.
    if (!slot.inUse || RefusesFree(slot)) return;
    slot.inUse = false;
    slot.accepted = false;
    if (qxServer* server = slot.server)
    {
        for (SocketSlot& client : g_SocketPool)
        {
            // DeleteSocket doubles as the ownership test: clients it does not report as removed
            // belong to another server and keep their slots.
            if (!client.accepted || !client.socket || !server->DeleteSocket(client.socket)) continue;
            client.accepted = false;
            client.inUse = false;
            delete client.socket;
            client.socket = nullptr;
        }
        delete server;
    }
    if (qxSocket* socket = slot.socket)
    {
        // The socket may be a client some server still lists. The servers have to drop the pointer
        // before the delete, or their next step would use freed memory.
        for (const SocketSlot& other : g_SocketPool)
            if (other.inUse && other.server) other.server->DeleteSocket(socket);
        socket->Close();
        socket->m_State = kSocketClosed;
        delete socket;
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

int FreeSocket(const qxSocket* socket)
{
    SOCKET_AutoMutex lock;
    for (int i = 0; i < kSocketPoolSize; ++i)
    {
        if (!g_SocketPool[i].inUse || g_SocketPool[i].socket != socket) continue;
        FreeSocket(i);
        return i;
    }
    return -1;
}

void PollServersOnly()
{
    // Called from inside a waiting handshake read. Stepping client sockets here as well could
    // enter that handshake a second time.
    SOCKET_AutoMutex lock;
    for (const SocketSlot& slot : g_SocketPool)
        if (slot.inUse && slot.server) slot.server->Process();
}

void ProcessNetworking()
{
    SOCKET_AutoMutex lock;
    for (SocketSlot& slot : g_SocketPool)
    {
        if (!slot.inUse) continue;
        if (qxSocket* socket = slot.socket)
        {
            // The socket's own step comes first, so a connection that becomes ready now can be
            // read in this same pass. Accepted sockets are left to their server, and during a
            // handshake the bytes belong to the handshake, not to data events.
            socket->Process();
            // A socket's own step may have closed it, but never frees its slot.
            if (socket->m_Receive.empty() || slot.accepted || socket->m_Connecting ||
                socket->m_HandshakeActive)
                continue;
            if (SocketKind_IsDatagram(socket->m_Kind))
                socket->ProcessUDP();
            else if (SocketKind_IsStream(socket->m_Kind))
                socket->ReadAndProcessDataStream(nullptr);
        }
        else if (slot.server)
            slot.server->Process();
    }
    // Runs after the loop, when this step's datagrams have already passed the reliable filter.
    RelyTick();
}

void QuitNetworkingFunctions()
{
    // Unused slots, and clients already freed together with their server, fall out at the in-use
    // test.
    for (int i = 0; i < kSocketPoolSize; ++i)
        FreeSocket(i);
    RelyReset();
}

qxSocket* SocketOfSlot(int slot)
{
    if (slot < 0 || slot >= kSocketPoolSize) return nullptr;
    const SocketSlot& entry = g_SocketPool[slot];
    // A server slot answers with the server's own socket, so events can read an address for either
    // kind. A freed slot has both pointers null and gives null.
    if (entry.server) return entry.server->m_pSocket;
    return entry.socket;
}

void ThrowConnectingSocketNetworkEvent(int serverSlot, int clientSlot, int port, int otherPort,
                                       const char* ip, bool connected)
{
    // Each entry is a key, a number and a text, with a null text for numeric values.
    const int32_t map =
        CreateDsMap(6, "type", double(connected ? kNetworkEventConnect : kNetworkEventDisconnect), nullptr,
                    "id", double(serverSlot), nullptr, "socket", double(clientSlot), nullptr, "port",
                    double(port), nullptr, "other_port", double(otherPort), nullptr, "ip", 0.0, ip ? ip : "");
    CreateAsynEventWithDSMap(map, kNetworkingEvent);
}

void ThrowNonBlockingConnectSocketNetworkEvent(int slot, bool succeeded)
{
    SOCKET_AutoMutex lock;
    // The slot may hold no socket any more; the event then carries an empty address and port 0.
    const qxSocket* socket = SocketOfSlot(slot);
    const int32_t map = CreateDsMap(
        6, "type", double(kNetworkEventNonBlockingConnect), nullptr, "socket", double(slot), nullptr, "id",
        double(slot), nullptr, "succeeded", succeeded ? 1.0 : 0.0, nullptr, "ip", 0.0,
        socket ? socket->m_Address : "", "port", double(socket ? socket->m_Port : 0), nullptr);
    CreateAsynEventWithDSMap(map, kNetworkingEvent);
}

void ThrowNetworkEvent(int slot, int buffer, int size)
{
    SOCKET_AutoMutex lock;
    // For datagrams this address is the sender's, stored by ProcessUDP just before.
    const qxSocket* socket = SocketOfSlot(slot);
    const int32_t map =
        CreateDsMap(6, "type", double(kNetworkEventData), nullptr, "id", double(slot), nullptr, "buffer",
                    double(buffer), nullptr, "size", double(size), nullptr, "ip", 0.0,
                    socket ? socket->m_Address : "", "port", double(socket ? socket->m_Port : 0), nullptr);
    CreateAsynEventWithDSMapAndBuffer(map, buffer, kNetworkingEvent);
}
