// The network fuzz input: received bytes through the stream receive path (packets, WebSocket
// frames), a WebSocket server's upgrade and handshake, reliable datagrams, on sockets that have
// no descriptor, and the remote debugger's packets and expression packages without a server.
#include "support/NetworkFuzz.h"

#include <algorithm>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_Inspect.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Reliable.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Run/Run_Events.h"
#include "Platform/CRC.h"
#include "Tools/Packer/Bytecode.h"

namespace
{
// The values are the low three bits of an input's first byte, so reordering them changes what
// stored inputs run. kRoutines is the count, 6, and serves as the modulus.
enum Routine
{
    kPackets,
    kFrames,
    kUpgrade,
    kDatagrams,
    kDebugPackets,
    kPackages,
    kRoutines,
};

// Calls `take` with each piece of `bytes`, `piece` bytes at a time (0: one piece), until it
// returns false.
template <typename Take> void Pieces(std::vector<uint8_t>& bytes, size_t piece, Take take)
{
    // With ten bytes, a piece of 4 gives 4, 4 and 2. An empty input makes the step 0 as well, but
    // then the loop body never runs.
    const size_t step = piece == 0 ? bytes.size() : piece;
    for (size_t at = 0; at < bytes.size(); at += step)
        if (!take(bytes.data() + at, std::min(step, bytes.size() - at))) return;
}

// The connected state is set by hand, since no connection is ever made. The server is declared
// before the socket, so the socket that may point at it is destroyed first.
void Stream(int32_t kind, bool serversClient, std::vector<uint8_t>& bytes, size_t piece)
{
    qxServer server(false);
    qxSocket socket(kind);
    socket.m_State = kSocketConnected;
    if (serversClient) socket.m_pServer = &server;
    Pieces(bytes, piece, [&](uint8_t* at, size_t n) { return socket.ProcessStreamBytes(nullptr, at, n); });
}

// The client starts where an accepted connection waits for its upgrade request, with -1 as its
// descriptor. One client reads all the pieces, so bytes after the request meet whatever state the
// request left. Feeding ends when the reader returns false or the state becomes closed, whichever
// comes first.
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

// Unlike the stream routines, this one puts its socket in the global pool, under the slot number
// it carries as its ID. Without a free slot the input is skipped.
void Datagrams(std::vector<uint8_t>& bytes, size_t piece)
{
    const int slot = AllocSocket();
    if (slot < 0) return;
    auto* socket = new qxSocket(eSocketType_UDP);
    socket->m_ID = slot;
    socket->m_Reliable = true;
    socket->m_Port = 6510;
    // Ten characters: the nine of the address and its terminator.
    std::copy_n("127.0.0.1", 10, socket->m_Address);
    g_SocketPool[slot].socket = socket;
    Pieces(bytes, piece,
           [&](uint8_t* at, size_t n)
           {
               // Each piece counts as one whole datagram, followed by a tick of the reliable
               // layer. Returning true whatever happens lets later datagrams meet the state left
               // by a rejected one.
               socket->ProcessDatagram(at, int(n));
               RelyTick();
               return true;
           });
    // The slot and the reliable layer's records are global and would otherwise carry over into the
    // next input.
    FreeSocket(slot);
    RelyReset();
}

// Debugger packets as the stream cuts them: each from its own total length (offset 8) while that
// fits what is left and holds the header; else the rest as one packet. What the commands change
// of the run (pause, breakpoints, restart and quit requests, profiling, tags) is put back after.
void DebugPackets(bool newerLayout, const std::vector<uint8_t>& bytes)
{
    const bool layout = g_isTarn;
    g_isTarn = newerLayout;
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t left = bytes.size() - at;
        // The length word ends at byte 12, so it is read only when that many bytes are left. With
        // 40 left and a word of 16, a packet of 16 is cut and 24 remain; if the next word says
        // 100, those 24 go as one packet. The lower bound also keeps a zero word from stalling the
        // loop.
        size_t length = left >= 12 ? Wire_Word(bytes.data() + at + 8) : left;
        if (length < kDebugPacketMinLength || length > left) length = left;
        ProcessDebugPacket(nullptr, bytes.data() + at, int(length));
        at += length;
    }
    // These are fixed resting values, not the ones found on entry; only g_isTarn is saved and
    // restored. A command that changes further global state needs its own line here, or one input
    // would affect the next.
    Debug_DeleteALLBreakPoints();
    Debug_ForgetReportedObjects();
    Debug_ForgetReportedCode();
    Debug_FreeTags();
    Debug_StartStopTarget(false);
    g_Profiler.Enable(false);
    g_DebugStepType = -1;
    g_bRoomSpeedSync = true;
    g_bKillDebugServer = false;
    g_DebuggerRestartingGame = false;
    bDebug_GotBreakpoints = false;
    New_Room = -1;
    g_isTarn = layout;
}

// Expression packages one after another (or one break condition: a text, then a package).
void Packages(bool condition, const std::vector<uint8_t>& bytes)
{
    if (condition)
    {
        Debug_ExecuteBreakCondition(bytes.data(), int32_t(bytes.size()));
        return;
    }
    // The loop ends because evaluating a package moves the shared reader forward, so each pass
    // starts where the last one stopped.
    DebugReader in(bytes.data(), bytes.size());
    while (in.Left() > 0)
    {
        RValue result;
        // Set before the call, so the free below has a valid value even if the evaluation stores
        // nothing.
        SetUndefined(&result);
        Debug_EvaluatePackage(in, &result);
        FREE_RValue(&result);
    }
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

// The third word counts the payload alone, 3 for "one", whereas a debugger packet's third word
// counts the whole packet.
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
    // `first` goes out unchanged and carries the final-fragment bit (0x80) and the opcode, so
    // callers can build fragments and control frames.
    Bytes frame{first};
    const size_t n = payload.size();
    // Lengths below 126 fit in the second byte beside the mask bit. Longer ones use the 16-bit
    // form, high byte first: 300 becomes 0xFE, 0x01, 0x2C. There is no 64-bit form, so a payload
    // must stay within 65535 bytes.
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

// The header is 12 bytes: checksum at 0, type at 4, three zero bytes, id at 8.
Bytes Reliable(uint8_t type, uint32_t id, const Bytes& payload)
{
    Bytes packet(12);
    packet[4] = type;
    Wire_PutWord(packet.data() + 8, id);
    packet = Join({packet, payload});
    // The checksum comes last because it covers everything behind itself: for an 8-byte payload
    // the packet is 20 bytes and the sum runs over 16.
    Wire_PutWord(packet.data(), CalcCRC(packet.data() + 4, int(packet.size()) - 4));
    return packet;
}

// `routine` may also carry the variant bit, as in kFrames | 8. `piece` is a single byte, so no
// piece size above 255 can be expressed.
Bytes Input(uint8_t routine, uint8_t piece, const Bytes& received)
{
    return Join({Bytes{routine, piece}, received});
}

// Little-endian words and the debugger's counted strings (u32 n, n bytes with the 0).
Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes out(words.size() * 4);
    size_t at = 0;
    for (uint32_t word : words)
        Wire_PutWord(out.data() + (at++) * 4, word);
    return out;
}

// "cond" becomes the word 5, its four characters and a 0, nine bytes in all.
Bytes Counted(const std::string& text)
{
    return Join({Words({uint32_t(text.size() + 1)}), Text(text), Bytes{0}});
}

// A debugger packet: magic, 44, total length, command, data.
Bytes DebugPacket(uint32_t command, const Bytes& data = {})
{
    // The 16 is the four words in front of the data, so a ping with two data words has a total
    // length of 24.
    return Join(
        {Words({kDebugPacketMagic, kDebugPacketHeaderSize, uint32_t(16 + data.size()), command}), data});
}

// An expression package of assembled code with the references the assembler found: its
// variables, functions (by the call's own offset) and strings.
Bytes Package(const std::string& code)
{
    // The layout is the code's size in bytes, the code, then four tables, each led by its count:
    // variables, functions, string texts, string offsets. A table without entries still writes its
    // 0.
    AsmCode assembled;
    std::string error;
    Pack_Assemble(code, assembled, error);
    Bytes out = Words({uint32_t(assembled.words.size() * 4)});
    for (uint32_t word : assembled.words)
        out = Join({out, Words({word})});
    out = Join({out, Words({uint32_t(assembled.variables.size())})});
    for (const AsmVariable& variable : assembled.variables)
        out = Join({out, Counted(variable.name), Words({1, uint32_t(variable.kind), variable.at})});
    out = Join({out, Words({uint32_t(assembled.functions.size())})});
    // `at` lies one word past the call, hence the minus 4.
    for (const AsmFunction& function : assembled.functions)
        out = Join({out, Counted(function.name), Words({1, function.at - 4})});
    out = Join({out, Words({uint32_t(assembled.strings.size())})});
    for (const AsmString& text : assembled.strings)
        out = Join({out, Counted(text.text)});
    // The offsets follow in the same order as the texts above; the position in the table is what
    // pairs them.
    out = Join({out, Words({uint32_t(assembled.strings.size())})});
    for (const AsmString& text : assembled.strings)
        out = Join({out, Words({text.at})});
    return out;
}
} // namespace

// Global settings are saved, replaced for one input and put back at the end, so inputs don't
// depend on their order. Anything shorter than the two control bytes is ignored.
void NetworkFuzz_One(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    tagIConsole* const consoles[2] = {dbg_csol, rel_csol};
    dbg_csol = rel_csol = &g_dummyConsole;
    // While this is off, expression packages are read, checked and patched without being executed.
    const bool runs = g_DebugRunPackages;
    g_DebugRunPackages = false;
    // The runner's event containers, so the events' maps and buffers go with their records.
    const AsyncContainerHooks hooks = g_AsyncContainerHooks;
    Run_InstallAsyncHooks();
    const std::vector<std::string> origins = g_WebSocketAllowedOrigins;
    // One allowed origin, so the seeds can hold both a matching and a foreign one.
    g_WebSocketAllowedOrigins = {"https://game.example"};
    // For example, 0x0A selects routine 2, the upgrade, with the variant set.
    const bool variant = (data[0] & 8) != 0;
    const size_t piece = data[1];
    // A copy, because the receive routines take a pointer to writable bytes and the input is
    // const.
    std::vector<uint8_t> bytes(data + 2, data + size);
    // Three bits reach 7 but there are six routines, so 6 wraps to kPackets and 7 to kFrames.
    switch (Routine((data[0] & 7) % kRoutines))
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
    case kDebugPackets:
        DebugPackets(variant, bytes);
        break;
    case kPackages:
    // The modulo never yields this value; the label just lets the switch name every enumerator.
    case kRoutines:
        Packages(variant, bytes);
        break;
    }
    // Done while the runner's hooks are still installed, so the records are released by the same
    // hooks they were made under.
    HttpRequests_FreeAll();
    g_WebSocketAllowedOrigins = origins;
    g_AsyncContainerHooks = hooks;
    g_DebugRunPackages = runs;
    dbg_csol = consoles[0];
    rel_csol = consoles[1];
}

std::vector<std::vector<uint8_t>> NetworkFuzz_Seeds()
{
    // Ends after a header line without the closing blank line, so each seed can add an Origin
    // header or finish the request.
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:6510\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n";
    const std::string rawRequest = request + "\r\n";
    const std::string framedRequest = request + "Origin: https://game.example\r\n\r\n";
    // What a client sends a framed server after the upgrade: two proof words and the size of the
    // answer itself.
    Bytes answer(kHandshakeAnswerSize);
    Wire_PutWord(answer.data(), kHandshakeProof1);
    Wire_PutWord(answer.data() + 4, kHandshakeProof2);
    Wire_PutWord(answer.data() + 8, kHandshakeAnswerSize);
    // A debugger header sent to the ordinary packet reader, with its own size as the total length
    // and no data.
    const Bytes debugPacket = []
    {
        Bytes packet(kDebugPacketHeaderSize);
        Wire_PutWord(packet.data(), kDebugPacketMagic);
        Wire_PutWord(packet.data() + 4, kDebugPacketHeaderSize);
        Wire_PutWord(packet.data() + 8, kDebugPacketHeaderSize);
        return packet;
    }();
    const Bytes constant = Package("push.d 2.5\nconv.d.v\n");
    // Refers to a variable, a string and a function, so each reference table has an entry;
    // `constant` leaves them all empty.
    const Bytes withVariable =
        Package("push.v self.x\npush.i 1\nadd.i.v\npush.s \"text\"\npopz.v\ncall abs 0\npopz.v\n");
    // Two entries, each a number, the expression's text and its package: 7 with `constant`, 8 with
    // `withVariable`.
    const Bytes watches =
        Join({Words({2, 7}), Counted("2.5"), constant, Words({8}), Counted("x + 1"), withVariable});
    const Bytes breakpoint = Words({1, 0x1000, 0, 1});
    const Bytes condition = Join({Counted("cond"), constant});
    // The packets lie back to back and are separated only by their length words. The batch holds
    // four commands, each followed directly by its own data. The last packet is three bare words
    // with length 12, so it ends before any command.
    const Bytes debugSession = Join({
        DebugPacket(eDbgGameStructure),
        DebugPacket(eDbgDebugInfo),
        DebugPacket(eDbgPing, Words({42, 3})),
        DebugPacket(eDbgBreakpoints, Join({breakpoint, Words({uint32_t(condition.size())}), condition})),
        DebugPacket(eDbgBreakpoints, Words({1, 0x1000, 0, 0, 0})),
        DebugPacket(eDbgStop),
        DebugPacket(eDbgUpdate, Words({0x7F})),
        DebugPacket(eDbgStep, Words({1})),
        DebugPacket(eDbgWatches, watches),
        DebugPacket(eDbgInstances, Words({2, 100001, 0xFFFFFFFB})),
        DebugPacket(eDbgStructInstances, Words({1, 0x1000, 0})),
        DebugPacket(eDbgArrays, Words({1, 0x2000, 0, 0})),
        DebugPacket(eDbgStructures, Words({2, 0, 1, 0xFFFFFFFF, 5, 2, 0})),
        DebugPacket(eDbgPoke, Join({Words({0, 1, 0, 0, 1}), Counted("text")})),
        DebugPacket(eDbgPoke, Join({Words({5, 1, 0, 0, 0}), Bytes(8, 0)})),
        DebugPacket(eDbgBuffers, Words({1, 0, 3})),
        DebugPacket(eDbgTextures, Words({1, 0, 1})),
        DebugPacket(eDbgSelectedInstance),
        DebugPacket(eDbgBatch, Join({Words({4, eDbgPing, 1, 0, eDbgSelectedInstance, eDbgWatches}), watches,
                                     Words({eDbgUpdate, 1})})),
        DebugPacket(eDbgRun),
        DebugPacket(eDbgRestart),
        DebugPacket(eDbgQuit),
        DebugPacket(77),
        Words({kDebugPacketMagic, kDebugPacketHeaderSize, 12}),
    });
    // Piece sizes are chosen to hit particular cuts. Five bytes split a packet header in the
    // middle of a word. The upgrade requests are 153 and 183 bytes long, and must stay below 256
    // for their size to fit the piece byte. The two 16-byte datagrams are separated exactly by a
    // piece of 16. Among the frames, 0x02, 0x00 and 0x80 form one message in three fragments,
    // "fragments!", and the 0x88 frame closes with code 1000 (0x03E8).
    return {
        Input(kPackets, 0, Join({Framed(Text("one")), Framed(Text("two")), Text("raw")})),
        Input(kPackets, 5, Join({Framed(Text("split over reads")), Framed({}), debugPacket})),
        Input(kFrames, 0,
              Join({Frame(0x82, Framed(Text("framed in a frame"))), Frame(0x02, Text("frag")),
                    Frame(0x00, Text("ments")), Frame(0x80, Text("!")), Frame(0x89, Text("ping"))})),
        Input(kFrames | 8, 7,
              Join({Frame(0x82, Bytes(300, 'x')), Frame(0x8A, {}), Frame(0x88, {0x03, 0xE8})})),
        // The request alone in the first piece, so the frames after it are read as frames.
        Input(kUpgrade, uint8_t(rawRequest.size()), Join({Text(rawRequest), Frame(0x82, Text("raw data"))})),
        Input(kUpgrade | 8, uint8_t(framedRequest.size()),
              Join({Text(framedRequest), Frame(0x82, answer), Frame(0x82, Framed(Text("data")))})),
        Input(kUpgrade, 9, Text(request + "Origin: https://elsewhere.example\r\n\r\n")),
        Input(kDatagrams, 0, Reliable(kRelyReliable, 1, Text("reliable"))),
        Input(kDatagrams, 16,
              Join({Reliable(kRelyPlain, 0, Bytes(4, 0x70)), Reliable(kRelyAck, 2, Bytes(4, 1))})),
        // Every command, data requests alone and in a batch, in both layouts.
        Input(kDebugPackets, 0, debugSession),
        Input(kDebugPackets | 8, 0, debugSession),
        Input(kPackages, 0, Join({constant, withVariable})),
        Input(kPackages | 8, 0, Join({Counted("x > 0.5"), withVariable})),
    };
}
