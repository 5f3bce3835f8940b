#pragma once
// A server: one listening (TCP, WebSocket) or datagram (UDP) socket and the clients it accepted
// into pool slots of their own. Servers poll with a zero time-out and never block. Game thread
// only, under the socket mutex.
#include <poll.h>

#include <cstdint>
#include <vector>

class qxSocket;

// The clients one server can watch (its own socket included).
constexpr int kServerWatchCapacity = 1024;
// The most clients a script may ask of a server.
constexpr int kServerMaxClients = 1014;
// How long each step of a server's handshake (a WebSocket client's upgrade request, then the
// answer to the greeting) may take, in microseconds of the engine clock. A client that is silent
// longer is disconnected, so silent connections cannot hold the slots of real clients.
constexpr int64_t kServerHandshakeDeadline = 5000000;

class qxServer
{
public:
    explicit qxServer(bool raw);
    qxServer(const qxServer&) = delete;
    qxServer& operator=(const qxServer&) = delete;
    // Destroys the own socket; clients belong to their pool slots.
    ~qxServer();

    // Makes, binds and (for stream kinds) listens the own socket. 0, or a negative result with
    // a console line. Kinds 0 and 6 listen on TCP, kind 1 receives datagrams; others fail. A
    // debugger server binds 127.0.0.1 only, and its clients take no pool slot: their packets
    // and connection events go to the remote debugger (Debug_NetworkInterface.h).
    int Init(int32_t kind, int port, int maxClients, bool debugger = false);
    // The server's slot, also its own socket's id.
    void SetSocketID(int slot);
    // Drops a client from the watch set and the client count; false when it was not watched.
    bool DeleteSocket(const qxSocket* socket);
    // One non-blocking round: accepts, reads clients (stream kinds) or datagrams.
    void Process();
    // One packet from a client (or a datagram), by the client's connection state.
    void ProcessDataPacket(qxSocket* socket, const uint8_t* packet, int length);
    // A WebSocket client's upgrade request (or a part of it): checked and answered, or the
    // client marked closed for ProcessTCP to free.
    void ProcessWSLogin(qxSocket* client, const uint8_t* data, int length);

    qxSocket* m_pSocket = nullptr; // the listening or datagram socket; owned
    // The watched sockets: the own socket and every client, at most kServerWatchCapacity.
    std::vector<qxSocket*> m_Watch;
    std::vector<pollfd> m_Working;  // the wait's copy, rebuilt each round
    std::vector<uint8_t> m_Receive; // datagrams; grows by 32768 bytes when one does not fit
    int32_t m_ID = -1;
    bool m_Raw;
    bool m_Debugger = false;
    int32_t m_Kind = 0;
    int32_t m_MaxClients = kServerMaxClients;
    int32_t m_ClientCount = 0;

private:
    bool Watch(qxSocket* socket);
    void ProcessTCP();
    void ProcessUDP();
    void Accept();
    void Refuse(qxSocket* client);
    void Disconnect(qxSocket* client);
    void AcceptDebugger(qxSocket* client);
    // Disconnects every client whose handshake step has outlived kServerHandshakeDeadline.
    void ExpireHandshakes();
    // A debugger client that is gone or failed its handshake: it leaves and is destroyed.
    void DropDebugger(qxSocket* client);
};
