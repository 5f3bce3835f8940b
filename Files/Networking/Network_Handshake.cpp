// The client side of the engine's connection handshake, blocking and step by step, the
// synchronous read it waits with, and a socket's own per-step work.
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Reliable.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Support/Timing.h"

namespace
{
// Each blocking wait gets this limit for itself, so the waits add up: greeting and confirmation on
// a plain framed socket can take 10 seconds together.
constexpr int kSyncWaitMs = 5000;

// Waits at most a millisecond for bytes, so the synchronous read does not spin.
void AwaitReadable(int descriptor)
{
    // With a negative descriptor poll would skip the entry and merely sleep, so the wait is left
    // out.
    if (descriptor < 0) return;
    pollfd watch{descriptor, POLLIN, 0};
    poll(&watch, 1, 1);
}

int64_t ConnectTimeoutMicroseconds()
{
    // Milliseconds to microseconds, the unit of Timing_Time. Widening comes before the
    // multiplication because a setting above 2147483 would overflow 32 bits.
    return int64_t(g_network_connect_timeout) * 1000;
}

// The header of an unmasked frame carrying `wanted` bytes, so a frame-aware read of a message
// takes its frame whole and nothing after it.
size_t FrameHeaderAllowance(int wanted)
{
    // A WebSocket header is 2 bytes, plus 2 for a 16-bit length from 126 up, or plus 8 for a
    // 64-bit length from 65536 up.
    return wanted < 126 ? 2 : wanted < 65536 ? 4 : 10;
}
} // namespace

int qxSocket::WaitForData(int timeoutMs, int wanted, const uint8_t** data)
{
    *data = nullptr;
    // A time-out of 0 puts the limit at now: the loop reads once and leaves at the clock test. The
    // step-by-step handshake relies on this after Peek has shown enough bytes.
    const int64_t limit = Timing_Time() + int64_t(timeoutMs) * 1000;
    // Past the upgrade a WebSocket's bytes are frames: the result is the first whole message.
    const bool frames = m_Kind == eSocketType_WebSocket && m_ClientHandshakeState != kHandshakeWaitUpgrade;
    // For the 12-byte confirmation this asks for 12 bytes on a plain stream and 14 in frames.
    const size_t ask = size_t(wanted) + (frames ? FrameHeaderAllowance(wanted) : 0);
    int result = 0;
    bool expired = false;
    for (;;)
    {
        // The same number serves as request and total, so bytes that follow the handshake message
        // stay in the socket for the next reader. Fewer bytes than asked may come back, which is
        // why callers compare the length.
        const size_t got = wanted > 0 ? ReadWaiting(ask, ask) : 0;
        if (got > 0 && !frames)
        {
            // The pointer leads into m_Receive and holds only until the next read into that
            // buffer.
            result = int(got);
            *data = m_Receive.data();
        }
        else if (got > 0)
        {
            uint8_t* cursor = m_Receive.data();
            uint8_t* end = cursor + got;
            const uint8_t* message = nullptr;
            int length = 0;
            // An incomplete frame or an empty message leaves the result at 0, and the loop keeps
            // waiting.
            if (UnpackWS(cursor, end, message, length) == UnpackResult::Packet && length > 0)
            {
                result = length;
                *data = message;
            }
        }
        // The server being waited for may live in this same process; unless it is stepped here, it
        // could not answer while this call blocks.
        if (result == 0) PollServersOnly();
        if (Timing_Time() >= limit)
        {
            expired = true;
            break;
        }
        if (result > 0) break;
        AwaitReadable(m_Socket);
    }
    // With a time-out of 0 expiry is the normal way out, so only real waits are reported.
    if (expired && timeoutMs > 0) dbg_csol->Output("Socket(%d): Synchronous read timed out.\n", m_ID);
    return result;
}

bool qxSocket::ProcessVTRHandshakeData1(int timeoutMs, const uint8_t* data, int length)
{
    // A caller that already holds the greeting passes it in; with null data it is read from the
    // socket, waiting up to the time-out.
    if (!data) length = WaitForData(timeoutMs, kHandshakeGreetingSize, &data);
    if (!data)
    {
        dbg_csol->Output("Process Handshake failed size %d expected %d returned NULL buffer\n", length,
                         kHandshakeGreetingSize);
        return false;
    }
    // The length is compared first, so memcmp never reads past a short message.
    if (length != kHandshakeGreetingSize || memcmp(data, kHandshakeGreeting, kHandshakeGreetingSize) != 0)
    {
        // Only the bytes received are printed: the peer's data need not end in a NUL.
        dbg_csol->Output("Process Handshake failed size %d expected %d returned %.*s\n", length,
                         kHandshakeGreetingSize, length, reinterpret_cast<const char*>(data));
        return false;
    }
    uint8_t answer[kHandshakeAnswerSize];
    Wire_PutWord(answer, kHandshakeProof1);
    Wire_PutWord(answer + 4, kHandshakeProof2);
    Wire_PutWord(answer + 8, kHandshakeAnswerSize);
    Wire_PutWord(answer + 12, kHandshakeAnswerSpare);
    // After the upgrade the peer expects frames, so the answer has to be wrapped in one; a plain
    // stream takes the raw bytes.
    if (m_Kind == eSocketType_WebSocket)
        SendWSPacket(answer, int(kHandshakeAnswerSize), false);
    else
        Write(answer, int(kHandshakeAnswerSize));
    return true;
}

// The server's confirmation: exactly 12 bytes of the two words and 12. A mismatch prints what
// was read (missing words as 0).
bool qxSocket::CheckConfirmation(int length, const uint8_t* data)
{
    // Zeroed first because a short read fills only the words it covers: 8 bytes give both
    // signature words and leave the size at 0 in the log line.
    uint32_t words[3] = {};
    for (int i = 0; i < 3 && data && length >= 4 * (i + 1); ++i)
        words[i] = Wire_Word(data + 4 * i);
    if (length == int(kHandshakeConfirmSize) && words[0] == kHandshakeConfirm1 &&
        words[1] == kHandshakeConfirm2 && words[2] == kHandshakeConfirmSize)
        return true;
    dbg_csol->Output("ProcessVTRHandshakeData2 failed size %d expected %d SIG1 %d SIG2 %d Size %d\n", length,
                     int(kHandshakeConfirmSize), int(words[0]), int(words[1]), int(words[2]));
    return false;
}

int qxSocket::ConnectWrap(const char* name, int port, bool framed)
{
    // Returns 0 on success, the error of Connect, or -1 when a handshake stage fails.
    const int result = Connect(name, port);
    if (result != 0)
    {
        dbg_csol->Output("Socket ConnectWrap failed error:%d\n", result);
        return result;
    }
    m_Framed = framed;
    if (g_network_async_connect)
    {
        // The 0 returned here only means that the connection was begun. Process runs the handshake
        // once the socket is connected, and the outcome arrives as an event.
        m_HandshakeAfterConnect = true;
        return 0;
    }
    bool greeted = false;
    if (m_Kind == eSocketType_WebSocket)
    {
        SendWSHandshake(name);
        const int upgraded = ProcessVTRHandshakeWS(kSyncWaitMs, framed);
        if (upgraded == 0)
        {
            dbg_csol->Output("Socket(%d): synchronous WebSocket handshake failed.\n", m_ID);
            return -1;
        }
        dbg_csol->Output("Socket(%d): synchronous WebSocket handshake completed.\n", m_ID);
        // A result of 2 means the greeting was already dealt with during the upgrade. Waiting for
        // it again below would time out, so step 1 is skipped.
        greeted = upgraded == 2;
    }
    // Without packet framing there is no greeting or confirmation, and the connection is ready at
    // once.
    if (!framed) return 0;
    if (!greeted && !ProcessVTRHandshakeData1(kSyncWaitMs, nullptr, 0))
    {
        dbg_csol->Output("Socket(%d): synchronous handshake step 1 failed.\n", m_ID);
        Close();
        return -1;
    }
    dbg_csol->Output("Socket(%d): synchronous handshake step 1 completed.\n", m_ID);
    const uint8_t* data = nullptr;
    const int length = WaitForData(kSyncWaitMs, int(kHandshakeConfirmSize), &data);
    if (CheckConfirmation(length, data))
    {
        dbg_csol->Output("Socket(%d): synchronous handshake step 2 completed.\n", m_ID);
        return 0;
    }
    dbg_csol->Output("Socket(%d): synchronous handshake step 2 failed.\n", m_ID);
    Close();
    return -1;
}

// The time-out test of a handshake step: past the connect time-out the step's line is printed
// and the socket closed (0); otherwise 1.
int qxSocket::HandshakeTimedOut(const char* line)
{
    const int64_t now = Timing_Time();
    // The timer restarts as stages complete, so the limit applies to one stage and not to the
    // whole handshake. The line passed in must format an int followed by two long long values.
    if (now - m_HandshakeTimer <= ConnectTimeoutMicroseconds()) return 1;
    dbg_csol->Output(line, m_ID, (long long)m_HandshakeTimer, (long long)now);
    Close();
    return 0;
}

int qxSocket::ProcessVTRHandshake()
{
    // One stage is handled per call: 1 means call again, 2 means done, 0 means failed. A WebSocket
    // goes from the start to the upgrade, then, if framed, to the greeting or straight to the
    // confirmation; a plain framed socket starts at the greeting.
    switch (m_ClientHandshakeState)
    {
    case kHandshakeStart:
        m_HandshakeTimer = Timing_Time();
        if (m_Kind == eSocketType_WebSocket)
        {
            dbg_csol->Output("Starting WebSocket handshake for socket(%d) at t=%lld\n", m_ID,
                             (long long)m_HandshakeTimer);
            SendWSHandshake(m_Address);
            m_ClientHandshakeState = kHandshakeWaitUpgrade;
            return 1;
        }
        if (!m_Framed) return 2;
        dbg_csol->Output("Starting VTR handshake for socket(%d) at t=%lld\n", m_ID,
                         (long long)m_HandshakeTimer);
        m_ClientHandshakeState = kHandshakeWaitGreeting;
        return 1;
    case kHandshakeWaitGreeting:
    {
        const int waiting = Peek();
        dbg_csol->Output("Socket(%d): Waiting for handshake step 1 (have %d, need %d)\n", m_ID, waiting,
                         kHandshakeGreetingSize);
        // Peek leaves the bytes in the socket, so a part of the greeting is not lost while the
        // rest is on its way.
        if (waiting < kHandshakeGreetingSize)
            return HandshakeTimedOut("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n");
        if (!ProcessVTRHandshakeData1(0, nullptr, 0))
        {
            dbg_csol->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", m_ID);
            Close();
            return 0;
        }
        dbg_csol->Output("Socket(%d): Handshake step 1 completed.\n", m_ID);
        m_HandshakeTimer = Timing_Time();
        m_ClientHandshakeState = kHandshakeWaitConfirmation;
        return 1;
    }
    case kHandshakeWaitConfirmation:
    {
        const int waiting = Peek();
        dbg_csol->Output("Socket(%d): Waiting for handshake step 2 (have %d, need %d)\n", m_ID, waiting,
                         int(kHandshakeConfirmSize));
        if (waiting < int(kHandshakeConfirmSize))
            return HandshakeTimedOut("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n");
        const uint8_t* data = nullptr;
        // The bytes were counted by Peek above, so no waiting is needed and the game step is not
        // held up.
        const int length = WaitForData(0, int(kHandshakeConfirmSize), &data);
        if (CheckConfirmation(length, data))
        {
            dbg_csol->Output("Socket(%d): Handshake completed.\n", m_ID);
            return 2;
        }
        dbg_csol->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", m_ID);
        Close();
        return 0;
    }
    case kHandshakeWaitUpgrade:
    {
        const int waiting = Peek();
        dbg_csol->Output("Socket(%d): Waiting for websocket handshake (have %d, need %d)\n", m_ID, waiting,
                         13);
        if (waiting <= 12)
            return HandshakeTimedOut("Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n");
        const int upgraded = ProcessVTRHandshakeWS(0, m_Framed);
        if (upgraded < 1) return 0;
        dbg_csol->Output("Socket(%d): WebSocket handshake completed.\n", m_ID);
        if (!m_Framed) return 2;
        m_HandshakeTimer = Timing_Time();
        // The greeting may come along with the upgrade reply. It is then already answered, and
        // only the confirmation is outstanding.
        if (upgraded == 2)
        {
            dbg_csol->Output("Socket(%d): Handshake step 1 completed (was after WS handshake).\n", m_ID);
            m_ClientHandshakeState = kHandshakeWaitConfirmation;
        }
        else
            m_ClientHandshakeState = kHandshakeWaitGreeting;
        return 1;
    }
    default:
        return 1;
    }
}

void qxSocket::Process()
{
    // Two phases run in order: finishing the non-blocking connect, then the handshake. A connect
    // that completes here falls through to the second phase, so its first stage runs in the same
    // call.
    if (m_Connecting)
    {
        pollfd watch{m_Socket, POLLOUT, 0};
        // The zero time-out keeps this from blocking. A socket turns ready for a failed connect as
        // well as for a successful one, so SO_ERROR has to tell them apart.
        if (m_Socket >= 0 && poll(&watch, 1, 0) > 0)
        {
            int pending = 0;
            socklen_t size = sizeof pending;
            // If the error cannot even be queried, the connect counts as failed.
            if (getsockopt(m_Socket, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) pending = -1;
            m_ConnectTimer = 0;
            m_Connecting = false;
            if (pending != 0)
            {
                // Refused (or otherwise failed): reported once, now, rather than at the time-out.
                Close();
                ThrowNonBlockingConnectSocketNetworkEvent(m_ID, false);
            }
            else if (m_HandshakeAfterConnect)
            {
                // Success is not announced yet: scripts hear of it only when the handshake ends.
                m_ClientHandshakeState = kHandshakeStart;
                m_HandshakeActive = true;
            }
            else
                ThrowNonBlockingConnectSocketNetworkEvent(m_ID, true);
        }
        else if (Timing_Time() - m_ConnectTimer > ConnectTimeoutMicroseconds())
        {
            // Reached when the socket has not become ready in time, 50 seconds with the default
            // setting of 50000.
            m_ConnectTimer = 0;
            m_Connecting = false;
            Close();
            ThrowNonBlockingConnectSocketNetworkEvent(m_ID, false);
        }
    }
    if (!m_HandshakeActive) return;
    const int step = ProcessVTRHandshake();
    if (step == 1) return;
    // Cleared before the event is raised, so the handshake is reported once: success for 2,
    // failure for 0.
    m_HandshakeActive = false;
    ThrowNonBlockingConnectSocketNetworkEvent(m_ID, step == 2);
}

void qxSocket::ProcessUDP()
{
    for (;;)
    {
        if (Peek() > int(m_Receive.size())) m_Receive.resize(m_Receive.size() + 32768);
        // Read without trusting the waiting count: an empty datagram reports 0 waiting but must
        // still be taken off the queue, or it would hide every datagram behind it.
        char address[64];
        int port = 0;
        const int got = ReadFrom(m_Receive.data(), int(m_Receive.size()), MSG_DONTWAIT, address, &port);
        // A result of 0 or less ends this call; datagrams still queued are left for the next one.
        if (got <= 0) return;
        // The sender is stored before the datagram is processed, because the data event reads its
        // address and port from these members. m_Address may not be larger than the 64-byte local
        // it is copied from.
        memcpy(m_Address, address, sizeof m_Address);
        m_Port = port;
        ProcessDatagram(m_Receive.data(), got);
    }
}

void qxSocket::ProcessDatagram(const uint8_t* datagram, int length)
{
    if (!m_Reliable) return SendDataToEvent(length, datagram);
    // A null result means there is nothing to deliver. Otherwise the payload lies inside the
    // datagram, and what precedes it is taken off the length: a payload 12 bytes into a datagram
    // of 100 leaves 88.
    const uint8_t* payload = RelyFilterIncomingPacket(m_ID, datagram, length, m_Address, m_Port);
    if (payload) SendDataToEvent(length - int(payload - datagram), payload);
}
