// Servers: accepting clients into pool slots, the server side of the handshake, reading clients
// and datagrams, and the connect, data and disconnect events.
#include "Files/Networking/qxServer.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Support/Timing.h"

// 65536 bytes hold the largest IPv4 datagram, so a UDP server can take one in a single read.
qxServer::qxServer(bool raw) : m_Receive(65536), m_Raw(raw)
{
    if (!g_SocketInitDone)
    {
        qxSocket::Startup();
        g_SocketInitDone = true;
    }
}

qxServer::~qxServer()
{
    // A debugger server's clients have no pool slot to free them: they go with it.
    if (m_Debugger)
        for (qxSocket* client : m_Watch)
            if (client != m_pSocket) delete client;
    // This socket is also in m_Watch, which is why the loop above skips it: deleting it there too
    // would free it twice.
    delete m_pSocket;
}

int qxServer::Init(int32_t kind, int port, int maxClients, bool debugger)
{
    m_MaxClients = maxClients;
    m_Kind = kind;
    m_Debugger = debugger;
    // Kinds 3, 4 and 5 pass this test but get no descriptor from Create, so they fail a few lines
    // below. Kinds 0, 1 and 6 can become servers.
    if (kind == eSocketType_Bluetooth || kind > eSocketType_WebSocket) return -1;
    // The old socket is closed before the new one binds, so a server can be set up again on the
    // same port.
    delete m_pSocket;
    m_pSocket = nullptr;
    auto* own = new qxSocket(kind);
    // Must come before Create and BindPort: the first picks the linger option from it, the second
    // the loopback address.
    own->m_IsDebugger = debugger;
    own->Create();
    if (own->m_Socket < 0)
    {
        dbg_csol->Output("Error: Can't open main server socket\n");
        delete own;
        return -1;
    }
    int result = own->BindPort(port);
    if (result != 0)
    {
        dbg_csol->Output("cannot bind port ");
        delete own;
        return result;
    }
    if (SocketKind_IsStream(kind))
    {
        // Datagram servers skip this step, as they have no connections to queue. Up to about 5
        // connections may wait here between two steps.
        result = own->Listen(5);
        if (result != 0)
        {
            dbg_csol->Output("cannot listen on selected port");
            delete own;
            return result;
        }
    }
    // Ownership passes to the server after every step has succeeded; the failure paths above
    // delete the socket themselves.
    m_pSocket = own;
    own->m_Port = port;
    m_Watch.clear();
    // The server's own socket is the first entry, so one poll covers both new connections and
    // client data.
    m_Watch.push_back(own);
    return 0;
}

void qxServer::SetSocketID(int slot)
{
    // Connect and disconnect events carry this number as the server's id, while the client's own
    // slot travels beside it.
    m_ID = slot;
    if (m_pSocket) m_pSocket->m_ID = slot;
}

bool qxServer::Watch(qxSocket* socket)
{
    // The capacity includes the server's own socket. Accept makes the same test beforehand and so
    // ignores this result.
    if (int(m_Watch.size()) >= kServerWatchCapacity) return false;
    m_Watch.push_back(socket);
    return true;
}

// Stops watching the client but neither closes nor frees it; the caller does that. A socket that
// is not watched, or the server's own, gives false and leaves the client count alone, so a
// repeated call does not count twice.
bool qxServer::DeleteSocket(const qxSocket* socket)
{
    const auto found = std::find(m_Watch.begin(), m_Watch.end(), socket);
    if (found == m_Watch.end() || socket == m_pSocket) return false;
    m_Watch.erase(found);
    --m_ClientCount;
    return true;
}

void qxServer::Process()
{
    // Without a successful Init there is nothing to serve.
    if (!m_pSocket) return;
    if (SocketKind_IsStream(m_Kind))
        ProcessTCP();
    else
        ProcessUDP();
}

// A client that cannot be served: "VT:BYE", then it goes.
void qxServer::Refuse(qxSocket* client)
{
    // Called for a client that was never counted, watched or given a slot, so closing and deleting
    // it is the whole cleanup. The address is looked up first for the log.
    client->ResolveIP();
    dbg_csol->Output("Client Refused: %s\n", client->m_Address);
    if (client->Write(kServerRefusal, kServerRefusalSize) < kServerRefusalSize)
        dbg_csol->Output("send error");
    client->Close();
    delete client;
}

void qxServer::Accept()
{
    const int descriptor = m_pSocket->Accept();
    // An accept that gave no descriptor takes neither a slot nor a place among the clients.
    if (descriptor < 0) return;
    auto* client = new qxSocket(descriptor, m_Kind, true);
    client->m_pServer = this;
    // ExpireHandshakes measures the deadline from here.
    client->m_HandshakeTimer = Timing_Time();
    // Tested before a slot is taken. With a maximum of 2 and 2 clients present, the third gets the
    // refusal message.
    if (m_ClientCount >= m_MaxClients || int(m_Watch.size()) >= kServerWatchCapacity) return Refuse(client);
    if (m_Debugger) return AcceptDebugger(client);
    const int slot = AllocSocket();
    if (slot < 0) return Refuse(client);
    // From here the pool entry refers to the client, so dropping it means DeleteSocket for the
    // watch list and FreeSocket for the slot.
    g_SocketPool[slot].accepted = true;
    g_SocketPool[slot].socket = client;
    ++m_ClientCount;
    Watch(client);
    client->ResolveIP();
    dbg_csol->Output("Client(%d) Connected: %s\n", slot, client->m_Address);
    client->m_Port = m_pSocket->m_Port;
    client->m_ID = slot;
    // Plain framed clients are greeted first and must answer. WebSocket clients are not greeted
    // here, since their upgrade request has to come first, even on a raw server.
    if (!m_Raw && m_Kind != eSocketType_WebSocket)
    {
        client->m_State = kSocketHandshakePending;
        if (client->Write(kHandshakeGreeting, kHandshakeGreetingSize) < kHandshakeGreetingSize)
        {
            // An unwatched client would hold its slot for ever: it goes at once.
            dbg_csol->Output("send error");
            DeleteSocket(client);
            FreeSocket(slot);
        }
        return;
    }
    if (m_Kind == eSocketType_WebSocket)
    {
        // No connect event yet: ProcessDataPacket passes what this client sends to ProcessWSLogin.
        client->m_State = kSocketUpgradePending;
        return;
    }
    // A raw TCP client has no handshake, so it counts as connected at once and the event is raised
    // here.
    client->m_State = kSocketConnected;
    ThrowConnectingSocketNetworkEvent(m_ID, slot, client->m_Port, client->m_OtherPort, client->m_Address,
                                      true);
}

// A debugger client takes no pool slot, so its m_ID stays -1 and the server must delete it itself.
// It skips the raw and WebSocket cases and is always greeted.
void qxServer::AcceptDebugger(qxSocket* client)
{
    client->m_IsDebugger = true;
    ++m_ClientCount;
    Watch(client);
    client->ResolveIP();
    dbg_csol->Output("Client(%d) Connected: %s\n", -1, client->m_Address);
    client->m_Port = m_pSocket->m_Port;
    client->m_State = kSocketHandshakePending;
    if (client->Write(kHandshakeGreeting, kHandshakeGreetingSize) < kHandshakeGreetingSize)
    {
        dbg_csol->Output("send error");
        DeleteSocket(client);
        delete client;
    }
}

void qxServer::DropDebugger(qxSocket* client)
{
    // Taken before the client is torn down. State 1 (still in the handshake) and state 3 (wrong
    // answer) do not count, so Debug_ClientDisconnected is not called for them.
    const bool connected = client->m_State >= kSocketConnected && client->m_State != kSocketClosed;
    dbg_csol->Output("Client(%d) Disconnected: %s\n", client->m_ID, client->m_Address);
    DeleteSocket(client);
    client->Close();
    // Must run before the delete, because it is handed the client pointer.
    if (connected) Debug_ClientDisconnected(client);
    delete client;
}

void qxServer::Disconnect(qxSocket* client)
{
    if (client->m_IsDebugger) return DropDebugger(client);
    dbg_csol->Output("Client(%d) Disconnected: %s\n", client->m_ID, client->m_Address);
    // What the event needs is copied out first, because the client must not be touched once
    // FreeSocket has run.
    const int port = client->m_Port, otherPort = client->m_OtherPort;
    const int32_t state = client->m_State;
    char address[64];
    std::copy(std::begin(client->m_Address), std::end(client->m_Address), address);
    DeleteSocket(client);
    client->Close();
    client->m_State = kSocketClosed;
    const int slot = FreeSocket(client);
    // A client still waiting to answer the greeting is in state 1, below kSocketConnected. It
    // raised no connect event, so it raises no disconnect event either.
    if (state >= kSocketConnected)
        ThrowConnectingSocketNetworkEvent(m_ID, slot, port, otherPort, address, false);
}

void qxServer::ExpireHandshakes()
{
    const int64_t now = Timing_Time();
    // Collected first and dropped afterwards, because DeleteSocket erases from m_Watch and would
    // invalidate the loop over it.
    std::vector<qxSocket*> expired;
    for (qxSocket* client : m_Watch)
        if (client != m_pSocket &&
            (client->m_State == kSocketHandshakePending || client->m_State == kSocketUpgradePending) &&
            now - client->m_HandshakeTimer > kServerHandshakeDeadline)
            expired.push_back(client);
    for (qxSocket* client : expired)
    {
        // The deadline is in microseconds like Timing_Time; dividing by 1000 gives the
        // milliseconds printed.
        dbg_csol->Output("Client(%d): handshake not finished within %d ms, disconnecting.\n", client->m_ID,
                         int(kServerHandshakeDeadline / 1000));
        if (client->m_IsDebugger)
        {
            DropDebugger(client);
            continue;
        }
        // It never connected: its slot is freed without an event.
        DeleteSocket(client);
        FreeSocket(client);
    }
}

void qxServer::ProcessTCP()
{
    // Held for the whole pass, so accepting, reading and freeing clients happen under one lock.
    SOCKET_AutoMutex lock;
    // Silent clients are never ready, so they are timed out before the wait.
    ExpireHandshakes();
    // Rebuilt after the expired clients are gone, in the order of m_Watch: entry i here belongs to
    // m_Watch[i]. Nothing may change m_Watch until the ready list is filled.
    m_Working.clear();
    for (const qxSocket* socket : m_Watch)
        m_Working.push_back(pollfd{socket->m_Socket, POLLIN, 0});
    // A zero time-out makes this a check, not a wait, so an idle server does not hold up the step.
    if (poll(m_Working.data(), m_Working.size(), 0) <= 0) return;
    // Clients come and go below, so the ready ones are taken first.
    std::vector<qxSocket*> ready;
    // Hang-ups and errors count as ready too, so that the read below notices a dead connection and
    // the client is dropped.
    for (size_t i = 0; i < m_Working.size(); ++i)
        if (m_Working[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(m_Watch[i]);
    for (qxSocket* socket : ready)
    {
        if (socket == m_pSocket)
        {
            Accept();
            continue;
        }
        // Handling an earlier socket may have removed this one. The pointer is just compared, not
        // followed, so a freed client is skipped.
        if (std::find(m_Watch.begin(), m_Watch.end(), socket) == m_Watch.end()) continue;
        const bool alive = socket->ReadAndProcessDataStream(this);
        // Tested before alive: a failed login must go this way whatever the read returned, since
        // Disconnect would raise an event for state 3.
        if (socket->m_State == kSocketClosed)
        {
            // Its handshake answer was wrong: it goes without an event.
            if (socket->m_IsDebugger)
            {
                DropDebugger(socket);
                continue;
            }
            DeleteSocket(socket);
            FreeSocket(socket);
            continue;
        }
        // The peer has gone or the stream was broken, so the client goes with an event if it had
        // connected.
        if (!alive) Disconnect(socket);
    }
}

void qxServer::ProcessUDP()
{
    pollfd watch{m_pSocket->m_Socket, POLLIN, 0};
    if (poll(&watch, 1, 0) <= 0) return;
    // Takes the waiting datagrams in one step until a read gives nothing more.
    for (;;)
    {
        // A receive cuts off what does not fit, so the buffer grows before the read: from 65536 to
        // 98304 bytes the first time.
        if (m_pSocket->Peek() > int(m_Receive.size())) m_Receive.resize(m_Receive.size() + 32768);
        char address[64];
        int port = 0;
        // The descriptor is non-blocking already, and MSG_DONTWAIT asks the same of this read, so
        // a drained queue ends the loop instead of stalling the game.
        const int got =
            m_pSocket->ReadFrom(m_Receive.data(), int(m_Receive.size()), MSG_DONTWAIT, address, &port);
        if (got <= 0) return;
        // All senders share the server's one socket, so the current sender is written into it
        // before the packet is handed on. The next datagram overwrites it.
        std::copy(std::begin(address), std::end(address), m_pSocket->m_Address);
        m_pSocket->m_Port = port;
        m_pSocket->m_OtherPort = port;
        ProcessDataPacket(m_pSocket, m_Receive.data(), got);
    }
}

// The socket's state decides what a packet means: a handshake answer, an upgrade request, a
// debugger command or data. A client marked closed matches none of these on a stream server, so
// further packets from the same read are ignored.
void qxServer::ProcessDataPacket(qxSocket* socket, const uint8_t* packet, int length)
{
    if (socket->m_State == kSocketHandshakePending)
    {
        // The length is tested first, so the words at offsets 0, 4 and 8 are not read from a
        // packet shorter than a header.
        if (length < int(kPacketHeaderSize) || Wire_Word(packet) != kHandshakeProof1 ||
            Wire_Word(packet + 4) != kHandshakeProof2 || Wire_Word(packet + 8) != kHandshakeAnswerSize)
        {
            dbg_csol->Output("ERROR: login failed\n");
            socket->m_State = kSocketClosed; // ProcessTCP frees its slot once its read is over
            return;
        }
        // Three words laid out like the answer just checked: two fixed values, then the size of
        // the confirmation itself.
        uint8_t confirmation[kHandshakeConfirmSize];
        Wire_PutWord(confirmation, kHandshakeConfirm1);
        Wire_PutWord(confirmation + 4, kHandshakeConfirm2);
        Wire_PutWord(confirmation + 8, kHandshakeConfirmSize);
        // A WebSocket client expects frames, so the words travel inside one. Framed is false
        // because they must not get a packet header in front.
        if (m_Kind == eSocketType_WebSocket)
            socket->SendWSPacket(confirmation, int(kHandshakeConfirmSize), false);
        else
            socket->Write(confirmation, int(kHandshakeConfirmSize));
        // A debugger client is announced to the debugger code instead of raising a networking
        // event.
        if (socket->m_IsDebugger)
        {
            socket->m_State = kSocketConnected;
            Debug_ClientConnected(socket);
            return;
        }
        ThrowConnectingSocketNetworkEvent(m_ID, socket->m_ID, socket->m_Port, socket->m_OtherPort,
                                          socket->m_Address, true);
        socket->m_State = kSocketConnected;
        return;
    }
    if (socket->m_State == kSocketUpgradePending) return ProcessWSLogin(socket, packet, length);
    if (socket->m_State == kSocketConnected && socket->m_IsDebugger)
    {
        // Eight bytes cover the two words compared. A debugger packet that does not match is
        // dropped and the connection stays open.
        if (length >= 8 && Wire_Word(packet) == kDebugPacketMagic &&
            Wire_Word(packet + 4) == kDebugPacketHeaderSize)
            ProcessDebugPacket(socket, packet, length);
        return;
    }
    // A datagram server's own socket never goes through a handshake and is not marked connected,
    // so its kind is tested as well; otherwise its data would be dropped.
    if (socket->m_State == kSocketConnected || SocketKind_IsDatagram(m_Kind))
        socket->SendDataToEvent(length, packet);
}
