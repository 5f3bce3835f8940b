// The network_* built-ins: sockets and servers in the pool's slots, connects, sends and the
// network settings. Failures are results (-1 or a negative socket code); only argument problems
// raise script errors.
#include "Files/Function/Function_Networking.h"

#include <algorithm>

#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/Hold.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Reliable.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"

class CInstance;

namespace
{
constexpr int kSocketReceiveBuffer = 65536;

void StartSocketLayer()
{
    if (g_SocketInitDone) return;
    qxSocket::Startup();
    g_SocketInitDone = true;
}

// The slot's socket (a server slot's own socket) when the index names a slot in use; else null.
// The slot is held by the running built-in: script code it runs (converting a later argument)
// cannot free the socket (FreeSocket).
qxSocket* CheckedSocket(int index)
{
    if (index < 0 || index >= kSocketPoolSize || !g_SocketPool[index].inUse) return nullptr;
    Hold_Take(&g_SocketPool[index]);
    return SocketOfSlot(index);
}

// A buffer's bytes to send: the size is cut to the buffer's size; null for a missing buffer or a
// negative size.
const uint8_t* SendBytes(int bufferIndex, int& size)
{
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (!buffer || size < 0) return nullptr;
    size = std::min(size, buffer->GetSize());
    return buffer->GetData();
}

// The lowest free slot for a new socket or server of `kind`, or -1 with a script error: Bluetooth
// is refused, and a full pool raises `fullText` (sockets and servers word it differently).
int TakeSlot(int32_t kind, const char* fullText)
{
    if (kind == eSocketType_Bluetooth)
    {
        QXError("Error: Bluetooth not yet implemented");
        return -1;
    }
    SOCKET_AutoMutex lock;
    StartSocketLayer();
    const int slot = AllocSocket();
    if (slot < 0) QXError("%s", fullText);
    return slot;
}

int CreateSocketInSlot(int32_t kind, bool descriptorNow, int port, bool bind)
{
    const int slot = TakeSlot(kind, "Cannot allocate any more sockets");
    if (slot < 0) return -1;
    auto* socket = new qxSocket(kind);
    qxSocket::Init();
    socket->m_ID = slot;
    socket->AllocateBuffer(kSocketReceiveBuffer);
    g_SocketPool[slot].socket = socket;
    if (descriptorNow || SocketKind_IsDatagram(kind)) socket->CreateSocket();
    if (bind && kind != eSocketType_Stream3 && socket->BindPort(port) != 0)
    {
        FreeSocket(slot);
        return -1;
    }
    return slot;
}

BUILTIN_ROUTINE(F_NETWORK_Create_Socket)
{
    ReplaceReal(&result, CreateSocketInSlot(ArgumentView(argc, args).Int32(0), false, 0, false));
}

BUILTIN_ROUTINE(F_NETWORK_Create_Socket_Ext)
{
    const ArgumentView view(argc, args);
    ReplaceReal(&result, CreateSocketInSlot(view.Int32(0), true, view.Int32(1), true));
}

int CreateServer(int argc, RValue* args, bool raw)
{
    const ArgumentView view(argc, args);
    const int32_t kind = view.Int32(0), port = view.Int32(1), maxClients = view.Int32(2);
    if (maxClients > kServerMaxClients)
    {
        QXError("Maximum number of clients for server must be less than %d on this platform",
                kServerMaxClients);
        return -1;
    }
    if (maxClients < 1)
    {
        QXError("Maximum number of clients for server cannot be less than 1");
        return -1;
    }
    const int slot = TakeSlot(kind, "Cannot allocate anymore sockets");
    if (slot < 0) return -1;
    auto* server = new qxServer(raw);
    if (server->Init(kind, port, maxClients) != 0)
    {
        delete server;
        SOCKET_AutoMutex lock;
        g_SocketPool[slot] = SocketSlot{};
        return -1;
    }
    server->SetSocketID(slot);
    g_SocketPool[slot].server = server;
    return slot;
}

BUILTIN_ROUTINE(F_NETWORK_Create_Server)
{
    ReplaceReal(&result, CreateServer(argc, args, false));
}

BUILTIN_ROUTINE(F_NETWORK_Create_Server_Raw)
{
    ReplaceReal(&result, CreateServer(argc, args, true));
}

// The socket a connect row works on; raises "Illegal socket index" for an index outside the pool
// or a slot without a socket of its own.
qxSocket* ConnectingSocket(int index)
{
    if (index >= 0 && index < kSocketPoolSize && g_SocketPool[index].inUse && g_SocketPool[index].socket)
        return g_SocketPool[index].socket;
    QXError("Illegal socket index");
    return nullptr;
}

// Connects a slot's socket: framed (the engine handshake) or raw. 0 or a negative code; `ok`
// false when an argument was refused.
int ConnectSlot(int argc, RValue* args, bool framed, bool exactArgs, bool& ok)
{
    ok = false;
    if (exactArgs && argc != 3)
    {
        QXError("Illegal argument count");
        return -1;
    }
    const ArgumentView view(argc, args);
    const int index = view.Int32(0);
    SOCKET_AutoMutex lock;
    qxSocket* socket = ConnectingSocket(index);
    if (!socket) return -1;
    ok = true;
    const char* url = view.String(1);
    const int port = view.Int32(2);
    if (framed || socket->m_Kind == eSocketType_WebSocket) return socket->ConnectWrap(url, port, framed);
    return socket->Connect(url, port);
}

BUILTIN_ROUTINE(F_NETWORK_Connect)
{
    bool ok;
    const int code = ConnectSlot(argc, args, true, true, ok);
    ReplaceReal(&result, ok ? code : -1);
}

BUILTIN_ROUTINE(F_NETWORK_Connect_Raw)
{
    bool ok;
    const int code = ConnectSlot(argc, args, false, false, ok);
    ReplaceReal(&result, ok ? code : -1);
}

// The asynchronous forms: the slot index, or -1. A connect that is already complete (blocking
// connects) reports at once; a non-blocking one reports when its connect and handshake end.
int ConnectAsync(int argc, RValue* args, bool framed)
{
    bool ok;
    const int code = ConnectSlot(argc, args, framed, framed, ok);
    if (!ok || code < 0) return -1;
    const int slot = ArgumentView(argc, args).Int32(0);
    if (!g_network_async_connect) ThrowNonBlockingConnectSocketNetworkEvent(slot, true);
    return slot;
}

BUILTIN_ROUTINE(F_NETWORK_Connect_Async)
{
    ReplaceReal(&result, ConnectAsync(argc, args, true));
}

BUILTIN_ROUTINE(F_NETWORK_Connect_Raw_Async)
{
    ReplaceReal(&result, ConnectAsync(argc, args, false));
}

int SendOnSlot(int argc, RValue* args, bool framed)
{
    const ArgumentView view(argc, args);
    SOCKET_AutoMutex lock;
    qxSocket* socket = CheckedSocket(view.Int32(0));
    int size = view.Int32(2);
    const uint8_t* data = SendBytes(view.Int32(1), size);
    if (!socket || !data) return -1;
    if (socket->m_Kind == eSocketType_WebSocket) return socket->SendWSPacket(data, size, framed);
    return framed ? socket->SendPacket(data, size) : socket->Write(data, size);
}

BUILTIN_ROUTINE(F_NETWORK_Send_Packet)
{
    ReplaceReal(&result, SendOnSlot(argc, args, true));
}

BUILTIN_ROUTINE(F_NETWORK_Send_Raw)
{
    ReplaceReal(&result, SendOnSlot(argc, args, false));
}

BUILTIN_ROUTINE(F_NETWORK_Send_Broadcast)
{
    const ArgumentView view(argc, args);
    ReplaceReal(&result, -1);
    const int bufferIndex = view.Int32(2);
    if (!GetIBuffer(bufferIndex))
    {
        QXError("Illegal Buffer ID");
        return;
    }
    SOCKET_AutoMutex lock;
    qxSocket* socket = CheckedSocket(view.Int32(0));
    int size = view.Int32(3);
    const uint8_t* data = SendBytes(bufferIndex, size);
    if (!socket || !data) return;
    const int sent = socket->Broadcast(view.Int32(1), data, size);
    ReplaceReal(&result, sent < 0 ? sent : size);
}

int networkSendUDPHelper(int slot, const char* url, int port, int bufferIndex, int size, bool framed)
{
    SOCKET_AutoMutex lock;
    qxSocket* socket = CheckedSocket(slot);
    const uint8_t* data = SendBytes(bufferIndex, size);
    if (!socket || !data) return -1;
    if (framed && g_SocketPool[slot].socket && socket->m_Reliable)
        return RelySendReliable(slot, url, port, data, size);
    return socket->SendUDPPacket(url, port, data, size, framed);
}

BUILTIN_ROUTINE(F_NETWORK_Send_UDP)
{
    const ArgumentView view(argc, args);
    ReplaceReal(&result, networkSendUDPHelper(view.Int32(0), view.String(1), view.Int32(2), view.Int32(3),
                                              view.Int32(4), true));
}

BUILTIN_ROUTINE(F_NETWORK_Send_UDP_Raw)
{
    const ArgumentView view(argc, args);
    ReplaceReal(&result, networkSendUDPHelper(view.Int32(0), view.String(1), view.Int32(2), view.Int32(3),
                                              view.Int32(4), false));
}

BUILTIN_ROUTINE(F_NETWORK_Resolve)
{
    {
        SOCKET_AutoMutex lock;
        StartSocketLayer();
    }
    char text[64];
    qxSocket::ResolveToString(ArgumentView(argc, args).String(0), text, int(sizeof text));
    QXCreateString(&result, text);
}

BUILTIN_ROUTINE(F_NETWORK_Destroy)
{
    FreeSocket(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_NETWORK_Set_Timeout)
{
    const ArgumentView view(argc, args);
    ReplaceReal(&result, 0);
    qxSocket* socket = CheckedSocket(view.Int32(0));
    if (!socket) return;
    SOCKET_AutoMutex lock;
    ReplaceReal(&result, socket->SetTimeout(view.Int32(1), view.Int32(2)));
}

BUILTIN_ROUTINE(F_NETWORK_Set_Config)
{
    const ArgumentView view(argc, args);
    const int option = view.Int32(0);
    ReplaceReal(&result, 0);
    switch (option)
    {
    case 0:
        g_network_connect_timeout = view.Int32(1);
        return;
    case 1:
        g_network_async_connect = view.Bool(1);
        return;
    case 2:
    case 3:
    case 4:
    {
        // A server slot acts on the server's own socket.
        SOCKET_AutoMutex lock;
        qxSocket* socket = CheckedSocket(view.Int32(1));
        if (!socket) return;
        if (option == 4)
            ReplaceReal(&result, socket->AvoidTimeWait());
        else
            socket->m_Reliable = option == 2;
        return;
    }
    default:
        QXError("network_set_config : unknown parameter");
        ReplaceReal(&result, -1);
    }
}
} // namespace

void InitNetworkingFunctions()
{
    {
        SOCKET_AutoMutex lock;
        for (SocketSlot& slot : g_SocketPool)
            slot = SocketSlot{};
    }
    for (const BuiltinFunctionRow* row = g_NetworkingFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// The rows in registration order. network_connect and network_connect_async count their own
// arguments (exactly three). A null name ends them.
extern const BuiltinFunctionRow g_NetworkingFunctionRows[] = {
    {"network_create_socket", F_NETWORK_Create_Socket, 1},
    {"network_create_socket_ext", F_NETWORK_Create_Socket_Ext, 2},
    {"network_create_server", F_NETWORK_Create_Server, 3},
    {"network_create_server_raw", F_NETWORK_Create_Server_Raw, 3},
    {"network_connect", F_NETWORK_Connect, -1},
    {"network_connect_raw", F_NETWORK_Connect_Raw, 3},
    {"network_connect_async", F_NETWORK_Connect_Async, -1},
    {"network_connect_raw_async", F_NETWORK_Connect_Raw_Async, 3},
    {"network_send_packet", F_NETWORK_Send_Packet, 3},
    {"network_send_raw", F_NETWORK_Send_Raw, 3},
    {"network_send_broadcast", F_NETWORK_Send_Broadcast, 4},
    {"network_send_udp", F_NETWORK_Send_UDP, 5},
    {"network_send_udp_raw", F_NETWORK_Send_UDP_Raw, 5},
    {"network_resolve", F_NETWORK_Resolve, 1},
    {"network_destroy", F_NETWORK_Destroy, 1},
    {"network_set_timeout", F_NETWORK_Set_Timeout, 3},
    {"network_set_config", F_NETWORK_Set_Config, 2},
    {nullptr, nullptr, 0},
};
