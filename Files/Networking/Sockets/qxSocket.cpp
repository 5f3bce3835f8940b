// The socket object's system calls over BSD sockets, IPv4 only.
#include "Files/Networking/Sockets/qxSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Support/Timing.h"

bool g_NetworkBindLoopback = false;
bool g_NetworkBroadcastLoopback = false;
int32_t qxSocket::m_LastError = 0;

namespace
{
// Splits milliseconds into whole seconds and the remaining microseconds: 1500 gives {1, 500000}
// and the default 120 gives {0, 120000}. Negative input becomes 0, which the socket time-out
// options take as no time limit.
timeval Milliseconds(int ms)
{
    if (ms < 0) ms = 0;
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

// The array reference fixes the size at 64, so a smaller buffer does not compile. A failed
// conversion leaves an empty string rather than stale text.
void CopyAddressText(char (&text)[64], const in_addr& address)
{
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) text[0] = '\0';
}
} // namespace

// No descriptor is opened here; Create, CreateSocket or Connect does that later, so m_Socket stays
// -1 until then.
qxSocket::qxSocket(int32_t kind) : m_Kind(kind)
{
    // m_LastError is static, so making a socket clears the error left by any other one. Read the
    // code before constructing the next socket.
    m_LastError = 0;
}

qxSocket::qxSocket(int descriptor, int32_t kind, bool accepted) : m_Socket(descriptor), m_Kind(kind)
{
    m_LastError = 0;
    if (accepted) AllocateBuffer(4096);
}

qxSocket::~qxSocket()
{
    Close();
    // Close handles m_Socket alone. The descriptor that Broadcast opens lives until the socket
    // object is destroyed.
    if (m_BroadcastSocket >= 0)
    {
        shutdown(m_BroadcastSocket, SHUT_RDWR);
        close(m_BroadcastSocket);
    }
}

void qxSocket::AllocateBuffer(int size)
{
    // Replaces the contents with zeros, so bytes not yet consumed are lost and pointers into the
    // old buffer must not be kept.
    m_Receive.assign(size_t(size > 0 ? size : 0), 0);
}

int qxSocket::Create()
{
    // Calling this twice neither leaks a descriptor nor applies the options again.
    if (m_Socket >= 0) return m_Socket;
    if (m_Kind == eSocketType_TCP || m_Kind == eSocketType_WebSocket)
        m_Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    else if (m_Kind == eSocketType_UDP)
        m_Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    else
        return -1;
    if (m_Socket < 0)
    {
        dbg_csol->Output("Error: Can't create socket\n");
        m_Socket = -1;
        return -1;
    }
    if (m_Kind != eSocketType_UDP)
    {
        // TCP_NODELAY sends small packets at once instead of holding them back to be merged, which
        // matters for short handshake messages.
        const int on = 1;
        setsockopt(m_Socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // For a debugger socket this is linger on with zero seconds, so close drops unsent data
        // and resets the connection. For the others lingering is off and close returns while the
        // system finishes sending. m_IsDebugger must therefore be set before Create.
        const linger lingerOption{m_IsDebugger ? 1 : 0, 0};
        setsockopt(m_Socket, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
    }
    // The existing flags are read first so that adding O_NONBLOCK keeps them. A failure is logged
    // but the descriptor is still returned.
    const int flags = fcntl(m_Socket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_Socket, F_SETFL, flags | O_NONBLOCK) < 0)
        dbg_csol->Output("Error: Can't put socket into ASYNC mode\n");
    const timeval readTime = Milliseconds(m_ReadTimeout);
    const timeval writeTime = Milliseconds(m_WriteTimeout);
    setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &readTime, sizeof readTime);
    setsockopt(m_Socket, SOL_SOCKET, SO_SNDTIMEO, &writeTime, sizeof writeTime);
    return m_Socket;
}

void qxSocket::CreateSocket()
{
    if (m_Socket >= 0) return;
    // Unlike Create, this also serves kinds 4 and 5 with a UDP descriptor and kind 3 with a TCP
    // one, and it leaves the descriptor blocking.
    m_Socket = SocketKind_IsDatagram(m_Kind) ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
                                             : socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_Socket < 0) m_Socket = -1;
}

int qxSocket::Bind(const sockaddr_in& address)
{
    // Returns the bind result unchanged, so 0 means success; the port is converted back to host
    // order for the log.
    const int result = bind(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0)
        dbg_csol->Output("Error: Socket %d Can't bind port %d -- %d\n", m_Socket,
                         int(ntohs(address.sin_port)), errno);
    return result;
}

int qxSocket::BindPort(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    // The remote debugger's server answers this machine only.
    address.sin_addr.s_addr = htonl(g_NetworkBindLoopback || m_IsDebugger ? INADDR_LOOPBACK : INADDR_ANY);
    return Bind(address);
}

int qxSocket::Listen(int backlog)
{
    const int result = listen(m_Socket, backlog);
    if (result != 0) dbg_csol->Output("Error: Can't listen to socket\n");
    return result;
}

int qxSocket::Accept()
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The listening descriptor from Create is non-blocking, so this gives -1 at once when no
    // client is waiting. The client's address is not kept here; ResolveIP fetches it later.
    const int descriptor = accept(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
    return descriptor < 0 ? -1 : descriptor;
}

void qxSocket::Close()
{
    // Makes a second Close do nothing, which the destructor relies on after an explicit Close.
    if (m_Socket < 0) return;
    shutdown(m_Socket, SHUT_RDWR);
    close(m_Socket);
    // Forgetting the number matters: the system may hand the same one to a new descriptor, which a
    // later close would then hit.
    m_Socket = -1;
}

int qxSocket::SetTimeout(int readMs, int writeMs)
{
    // Both values are stored before any system call, so a later Create applies them even if
    // setting them here fails. If the read time-out is rejected, the write time-out is not tried.
    m_ReadTimeout = readMs;
    m_WriteTimeout = writeMs;
    const timeval readTime = Milliseconds(readMs);
    int result = setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &readTime, sizeof readTime);
    if (result != 0) return result;
    const timeval writeTime = Milliseconds(writeMs);
    result = setsockopt(m_Socket, SOL_SOCKET, SO_SNDTIMEO, &writeTime, sizeof writeTime);
    return result;
}

int qxSocket::AvoidTimeWait()
{
    const linger lingerOption{0, 0};
    return setsockopt(m_Socket, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
}

bool qxSocket::Resolve(const char* name, sockaddr_in& address)
{
    // The port stays 0; SendTo and Connect fill it in after a successful call.
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    if (!name) name = "";
    if (strcmp(name, "localhost") == 0) name = "127.0.0.1";
    // A dotted address, including the one put in for localhost, is converted here and never
    // reaches the resolver, which can block for a name lookup.
    if (inet_pton(AF_INET, name, &address.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET; // an IPv4 record has room for an IPv4 address only
    addrinfo* results = nullptr;
    const int error = getaddrinfo(name, nullptr, &hints, &results);
    if (error != 0 || !results)
    {
        // getaddrinfo reports failure through its return value, not errno. Success without a
        // result is turned into EAI_NONAME so that m_LastError does not read as 0.
        m_LastError = error != 0 ? error : EAI_NONAME;
        return false;
    }
    // The first result is used. It must be copied out before freeaddrinfo releases the list.
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
    freeaddrinfo(results);
    return true;
}

bool qxSocket::ResolveToString(const char* name, char* text, int capacity)
{
    // Cleared first, so a name that does not resolve leaves an empty string instead of the
    // caller's old text.
    if (capacity > 0) text[0] = '\0';
    sockaddr_in address;
    if (!Resolve(name, address)) return false;
    return inet_ntop(AF_INET, &address.sin_addr, text, socklen_t(capacity)) != nullptr;
}

void qxSocket::ResolveIP()
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // On failure the previous address and port stay as they were.
    if (getpeername(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    CopyAddressText(m_Address, address.sin_addr);
    m_OtherPort = ntohs(address.sin_port);
}

int qxSocket::Read(void* buffer, int size, int flags)
{
    // Returns recv's result: a count, 0 when a stream peer has closed, or -1. A negative size
    // becomes 0 instead of turning into a huge unsigned value.
    return int(recv(m_Socket, buffer, size_t(size > 0 ? size : 0), flags | m_SysFlags));
}

int qxSocket::ReadFrom(void* buffer, int size, int flags, char* addressOut, int* portOut)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const int received = int(recvfrom(m_Socket, buffer, size_t(size > 0 ? size : 0), flags | m_SysFlags,
                                      reinterpret_cast<sockaddr*>(&address), &length));
    if (received >= 0)
    {
        char text[64];
        CopyAddressText(text, address.sin_addr);
        // Copies the whole 64-byte array, not just the text, so addressOut must have room for 64
        // bytes. Both outputs stay untouched when the receive fails.
        memcpy(addressOut, text, sizeof text);
        *portOut = ntohs(address.sin_port);
    }
    return received;
}

int qxSocket::Peek()
{
    int waiting = 0;
    if (m_Socket < 0 || ioctl(m_Socket, FIONREAD, &waiting) != 0) return 0;
    return waiting > 0 ? waiting : 0;
}

int qxSocket::Write(const void* data, int size)
{
    // Rejected before the cast to size_t, where -1 would become an enormous length.
    if (size < 0) return -1;
    DebugDump("WRI : ", data, size);
    // The count may be smaller than size, since a non-blocking send takes what fits. Callers
    // compare it with the size they asked for.
    return int(send(m_Socket, data, size_t(size), MSG_NOSIGNAL | m_SysFlags));
}

int qxSocket::SendTo(const char* name, int port, const void* data, int size)
{
    sockaddr_in address;
    // The name is resolved on every call, so a host name may cost a lookup per datagram while a
    // dotted address does not.
    if (!Resolve(name, address)) return m_LastError;
    address.sin_port = htons(uint16_t(port));
    const ssize_t sent = sendto(m_Socket, data, size_t(size), MSG_NOSIGNAL | m_SysFlags,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) return kSocketSendFailed;
    return sent < size ? kSocketSendShort : 0;
}

int qxSocket::Broadcast(int port, const void* data, int size)
{
    // Opened on the first broadcast and reused after that, apart from m_Socket, so a stream socket
    // can broadcast too.
    if (m_BroadcastSocket < 0)
    {
        m_BroadcastSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (m_BroadcastSocket < 0)
        {
            m_BroadcastSocket = -1;
            return -1;
        }
        const int on = 1;
        if (setsockopt(m_BroadcastSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            dbg_csol->Output("Error setting SO_BROADCAST\n");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(g_NetworkBroadcastLoopback ? INADDR_LOOPBACK : INADDR_BROADCAST);
    const ssize_t sent = sendto(m_BroadcastSocket, data, size_t(size), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) return kSocketSendFailed;
    return sent < size ? kSocketSendShort : 0;
}

int qxSocket::Connect(const char* name, int port)
{
    m_Port = port;
    sockaddr_in address;
    if (!Resolve(name, address)) return m_LastError;
    address.sin_port = htons(uint16_t(port));
    CopyAddressText(m_Address, address.sin_addr);
    // A descriptor made earlier by CreateSocket is reused, which keeps any options set on it.
    if (m_Socket < 0) m_Socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_Socket < 0)
    {
        m_Socket = -1;
        return -1;
    }
    // The flags are saved before O_NONBLOCK is added so that ConnectWait can restore them after a
    // blocking connect.
    const int savedFlags = fcntl(m_Socket, F_GETFL, 0);
    fcntl(m_Socket, F_SETFL, savedFlags | O_NONBLOCK);
    // On a non-blocking descriptor EINPROGRESS means the connect is under way. Other errors end it
    // and close the descriptor.
    if (connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
    {
        dbg_csol->Output("socket error connecting %d\n", errno);
        Close();
        return -1;
    }
    m_LastError = 0;
    // Here 0 means started, not connected. m_Connecting and the timer record the pending connect,
    // and the descriptor stays non-blocking.
    if (g_network_async_connect)
    {
        m_Connecting = true;
        m_ConnectTimer = Timing_Time();
        return 0;
    }
    return ConnectWait(savedFlags);
}

// The blocking half of Connect: waits for the descriptor to become writable. A pending error
// (the peer refused) fails the connect at once rather than after the time-out.
int qxSocket::ConnectWait(int savedFlags)
{
    pollfd watch{m_Socket, POLLOUT, 0};
    int ready;
    // A signal that interrupts poll is not a failure, so the wait is repeated. A negative time-out
    // setting becomes 0, because poll would take it as wait for ever.
    do
        ready = poll(&watch, 1, g_network_connect_timeout > 0 ? g_network_connect_timeout : 0);
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
    {
        dbg_csol->Output("Socket timeout connecting\n");
        Close();
        m_LastError = kSocketConnectTimeout;
        return m_LastError;
    }
    if (ready < 0)
    {
        dbg_csol->Output("Socket error selecting %d\n", errno);
        Close();
        m_LastError = kSocketConnectWaitError;
        return m_LastError;
    }
    // A descriptor also becomes writable when the connect has failed, so SO_ERROR decides between
    // the two. If even that query fails, errno stands in for the pending error.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(m_Socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) pending = errno;
    if (pending != 0)
    {
        dbg_csol->Output("socket error connecting %d\n", pending);
        Close();
        m_LastError = -1;
        return m_LastError;
    }
    // Puts the descriptor back into the mode it had before Connect, so a blocking one blocks
    // again.
    fcntl(m_Socket, F_SETFL, savedFlags);
    // Still the 0 that Connect stored before calling this.
    return m_LastError;
}

void qxSocket::DebugDump(const char* label, const void* data, int length)
{
    if (!g_DebugNetworkOutput || length <= 0) return;
    dbg_csol->Output("%s", label);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Prints 16 bytes a line: 20 bytes give a line at 00000000 with 16 bytes and one at 00000010
    // with 4.
    for (int offset = 0; offset < length; offset += 16)
    {
        // A full line takes 12 characters of offset, 48 of hex, a tab and 32 of text: 93 plus the
        // terminator, within the 128 reserved. Widening a column means checking this sum again.
        char line[16 * 3 + 16 * 3 + 32];
        int used = snprintf(line, sizeof line, "%08x :: ", unsigned(offset));
        const int count = length - offset < 16 ? length - offset : 16;
        for (int i = 0; i < count; ++i)
            used += snprintf(line + used, sizeof line - size_t(used), " %02x", bytes[offset + i]);
        used += snprintf(line + used, sizeof line - size_t(used), "\t");
        for (int i = 0; i < count; ++i)
        {
            // Codes 32 to 126 print as themselves and the rest as a dot, so control bytes cannot
            // disturb the console.
            const uint8_t c = bytes[offset + i];
            used +=
                snprintf(line + used, sizeof line - size_t(used), " %c", c >= 32 && c < 127 ? char(c) : '.');
        }
        dbg_csol->Output("%s\n", line);
    }
}
