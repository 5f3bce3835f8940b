// The remote debugger's server: packets, commands, data requests, the tick, the loops that hold
// the game, and the announcement.
#include "Files/Debug/Debug_NetworkInterface.h"

#include <malloc.h>
#include <cerrno>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/VM.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_Inspect.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Support/Timing.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

// Lets a remote debugger inspect and steer the running game over a socket. Polling the server
// hands packets to ProcessDebugPacket, which either acts on a command at once or passes a data
// request to GetData, where Debug_ReadCommand fills the shared g_reply and SendReply sends it.
// Polling comes from TickDebugger while the game runs, from DebuggerMessageLoop while it is held,
// or from a background thread during a modal message. Run_Paused and g_DebugStepType carry the
// debugger's decision back to those loops. The constructor installs the interpreter's hooks and
// the destructor withdraws them.
DbgServer* g_pServer = nullptr;
int32_t g_DebuggerServerPort = kDebuggerDefaultPort;
bool g_bKillDebugServer = false;
bool g_DebuggerRestartingGame = false;
bool bDebug_GotBreakpoints = false;
int64_t g_DbgLastTickTime = 0;
const char* g_pszDebuggerIP = nullptr;
int32_t g_DebuggerIPPort = 0;
// Slot in g_SocketPool, not a system socket number; -1 means there is no announcement socket.
int32_t g_IPSocket = -1;
bool g_bDoPing = false;
int64_t g_lastPingTime = 0;

DebugServerHooks DebugServerHooks::Default()
{
    // The default hooks are callable functions, not null pointers, so code here can call
    // g_DebugServerHooks.exiting() without checking whether the run has installed its own.
    return {[](const uint8_t** bytes, uint64_t* size)
            {
                *bytes = nullptr;
                *size = 0;
            },
            [] { return int32_t(0); }, [](int32_t) -> const char* { return nullptr; }, [] { return false; }};
}
DebugServerHooks g_DebugServerHooks = DebugServerHooks::Default();

namespace
{
constexpr int32_t kReceiveBufferSize = 131072; // the debugger client's packet buffer
constexpr int kHeldPollMs = 16;

// Atomic because connection events are handled inside the server's Process, which can run on the
// background thread while the main thread asks for the state.
std::atomic<bool> s_bConnected{false};

// The connection's reply, rewound before each packet.
DebugWriter g_reply;

// Frame-rate samples between pings.
std::vector<float> g_fpsSamples;
// Sum and count serve the older layout, which sends one average; g_fpsSamples serves the newer
// one, which sends the samples themselves.
float g_fpsSum = 0;
int32_t g_fpsCount = 0;

// Breakpoint conditions, owned here for as long as their breakpoint is set.
std::unordered_map<const uint32_t*, std::vector<uint8_t>> g_conditions;

// The background polling thread of a modal message.
std::thread g_backgroundThread;
std::mutex g_termMutex; // "TermMutex"
std::condition_variable g_termWake;
bool g_termRequested = false;

// The length is known only once the data is written, so StartReply leaves a zero at offset 4 and
// it is filled in here. It counts the header too: the selected-instance reply is 12 header bytes
// plus one word, so 16 is patched in.
void SendReply(qxSocket* socket, DebugWriter& reply)
{
    reply.Patch(4, uint32_t(reply.Size()));
    Debug_SendAll(socket, reply.bytes.data(), reply.Size());
}

void StartReply(DebugWriter& reply, uint32_t command)
{
    reply.bytes.clear();
    reply.U32(kDebugPacketMagic);
    reply.U32(0);
    reply.U32(command);
}

// Line -1 and a null script mean that no step has a starting point. Pause, run and the structure
// command go through here so that a position from an earlier step is not compared with later code.
void ResetStepPosition()
{
    g_SingleStepCurrentLine = -1;
    g_SingleStepCurrentScript = nullptr;
    g_DoLineSingleStep = false;
}

// Takes the debugger's own share out of the heap figure: the reply as written so far, the receive
// buffer and the pending output. With 10,000,000 bytes in use, a 100-byte reply and no output, it
// gives 10,000,000 - 100 - 131,072 = 9,868,828. The result depends on when it is called, since the
// reply is still growing.
uint32_t HeapFigure(const DebugWriter& reply)
{
    uint32_t used = 0;
    uint64_t other = 0;
    Debug_QueryHeapMem(used, other);
    const int serverBuffer = g_pServer ? g_pServer->GetBufferSize() : 0;
    return used - uint32_t(reply.Size()) - uint32_t(serverBuffer) - uint32_t(Debug_OutputBufferSize());
}

// Waits up to `ms` for something to read on the debugger server's sockets (the loops that hold
// the game poll the server without spinning).
void WaitForServer(int ms)
{
    if (!g_pServer || !g_pServer->m_pServer) return;
    std::vector<pollfd> watch;
    for (const qxSocket* socket : g_pServer->m_pServer->m_Watch)
        watch.push_back(pollfd{socket->m_Socket, POLLIN, 0});
    // The poll result is not needed: data ends the wait early, and the holding loop calls Process
    // next whether or not something arrived.
    if (!watch.empty()) poll(watch.data(), watch.size(), ms);
}

// Sets and clears breakpoints: only at instruction starts of code the game structure reported.
void SetBreakpoints(DebugReader& in)
{
    const uint32_t count = in.U32();
    bDebug_GotBreakpoints = true;
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        // An entry is address, set flag and, in the newer layout, a condition length with that
        // many bytes. The fields are read in full before the fault check, so a cut-off entry
        // changes nothing, while the entries before it stay applied.
        const uint64_t address = in.U64();
        const uint32_t set = in.U32();
        uint32_t length = 0;
        const uint8_t* condition = nullptr;
        if (g_isTarn)
        {
            length = in.U32();
            condition = in.Bytes(length);
        }
        if (in.Fault()) break;
        auto* word = reinterpret_cast<uint32_t*>(uintptr_t(address));
        // The address comes from the client as a bare number. It has to match a reported
        // instruction before it is used as a pointer, because a breakpoint acts on the instruction
        // at that address. A refused entry is skipped and the rest of the list still goes through.
        if (!Debug_IsReportedInstruction(word))
        {
            dbg_csol->Output("Debug_SetBreakpoints: address %llx is not an instruction of the game's code\n",
                             (unsigned long long)address);
            continue;
        }
        if (!set)
        {
            VM::ClearBreakpoint(word);
            g_conditions.erase(word);
            continue;
        }
        // Setting an existing breakpoint again is ignored, so the debugger has to clear it first
        // to give it another condition.
        if (VM::GetBreakpoint(word)) continue; // the first condition stays
        if (condition && length > 0)
        {
            // The condition bytes lie in the packet, which does not outlive this request, so they
            // are copied before the interpreter gets their address. References to unordered_map
            // elements survive a rehash, so adding further conditions does not move the bytes of
            // earlier ones.
            std::vector<uint8_t>& kept = g_conditions[word];
            kept.assign(condition, condition + length);
            VM::SetBreakpoint(word, int32_t(length), kept.data());
            if (!VM::GetBreakpoint(word)) g_conditions.erase(word); // the table was full
        }
        else
        {
            VM::SetBreakpoint(word, 0, nullptr);
        }
    }
    if (in.Fault()) rel_csol->Output("Debug_SetBreakpoints: the request ends before its data\n");
}

void DoStep(const uint8_t* packet, int length)
{
    // The step kind is the word at offset 16, straight after the header, so a step packet needs at
    // least 16 + 4 = 20 bytes.
    if (length < 20)
    {
        rel_csol->Output("ProcessDebugPacket: a step request without its kind\n");
        return;
    }
    Debug_DoSingleStep(int32_t(Wire_Word(packet + 16)));
}

// Answers the pause state, the echoed word and the frame rate, then the heap figure, pending
// output and profile data. The request also carries settings, so a ping changes the game's state
// and does more than report it. The frame-rate samples are reset here, so the next ping covers
// just the time since this one.
void Ping(DebugWriter& out, DebugReader& in)
{
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    if (in.Fault()) return;
    out.U32(Run_Paused ? 1 : 0);
    out.U32(echo);
    if (g_isTarn)
    {
        out.U32(uint32_t(g_fpsSamples.size()));
        for (float sample : g_fpsSamples)
            out.F32(sample);
        out.S32(Fps);
        g_fpsSamples.clear();
    }
    else
    {
        // With no samples the average is 0, not a division by zero.
        out.S32(g_fpsCount > 0 ? int32_t(g_fpsSum / float(g_fpsCount)) : 0);
        g_fpsSum = 0;
        g_fpsCount = 0;
    }
    out.U32(HeapFigure(out));
    out.U64(0);
    if (g_isTarn) Debug_WriteTags(out);
    Debug_WriteOutput(out);
    // Bit 0 switches the profiler on and bit 1 switches the room-speed wait off, so flags 3 means
    // profiling without the wait and flags 0 the reverse. The settings are applied before the
    // profile data is written, so this reply already reflects them.
    g_Profiler.Enable((flags & 1) != 0);
    g_bRoomSpeedSync = (flags & 2) == 0;
    std::vector<uint8_t> block;
    g_Profiler.WriteProfileData(block);
    out.Raw(block.data(), block.size());
}

// The leading word tells the client which layout follows: 0 is followed by the realtime state
// alone, 1 by the heap figure, a 64-bit zero and the full state of the paused game.
void Update(DebugWriter& out, DebugReader& in)
{
    const int32_t flags = in.S32();
    if (in.Fault()) return;
    out.U32(Run_Paused ? 1 : 0);
    if (!Run_Paused)
    {
        VM::GetRuntimeStateRealtime(out, flags);
        return;
    }
    out.U32(HeapFigure(out));
    out.U64(0);
    VM::GetRuntimeState(out, flags);
}

void Instances(DebugWriter& out, DebugReader& in)
{
    const uint32_t count = in.U32();
    out.U32(count);
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const uint32_t id = in.U32();
        if (in.Fault()) return;
        out.U32(id);
        // A negative id, or a lookup table that does not exist yet, counts as not found. The
        // client still gets the id and a 0, so the reply keeps one entry for each id read.
        CInstance* instance =
            int32_t(id) >= 0 && CInstance::ms_ID2Instance ? CInstance::Find(int32_t(id)) : nullptr;
        if (!instance)
        {
            out.U32(0);
            continue;
        }
        out.U32(1);
        VM::WriteInstanceBuiltInVariables(out, instance);
    }
}

void StructInstances(DebugWriter& out, DebugReader& in)
{
    const uint32_t count = in.U32();
    out.U32(count);
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const uint64_t address = in.U64();
        if (in.Fault()) return;
        out.U64(address);
        // The client's address is looked up among the objects already reported to it and is not
        // turned into a pointer directly, so a stale or invented address is answered with 0.
        // Arrays get 0 as well, since they have a request of their own.
        QXObjectBase* object = address ? Debug_ReportedObject(address) : nullptr;
        if (!object || object->m_objectType == OBJECT_KIND_ARRAY)
        {
            out.U32(0);
            continue;
        }
        out.U32(1);
        VM::GetObjectBaseVariables(out, object, true);
    }
}

void Arrays(DebugWriter& out, DebugReader& in)
{
    const uint32_t count = in.U32();
    out.U32(count);
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const uint64_t address = in.U64();
        // Read only to keep the reader in step with the request; the reply starts at element 0
        // whatever this word holds.
        in.S32();
        if (in.Fault()) return;
        out.U64(address);
        QXObjectBase* object = Debug_ReportedObject(address);
        auto* array = object && object->m_objectType == OBJECT_KIND_ARRAY
                          ? static_cast<RefDynamicArrayOfRValue*>(object)
                          : nullptr;
        const int32_t length = array && array->m_Array ? std::max(array->length, 0) : 0;
        // An array of three gives 3, 0, 3 and then three values. An unknown address, an object of
        // another kind or an array without storage gives 0, 0, 0 and no values.
        out.U32(uint32_t(length));
        out.U32(0);
        out.U32(uint32_t(length));
        for (int32_t e = 0; e < length; ++e)
            VM::WriteRValueToBuffer(&array->m_Array[e], out);
    }
}

void Structures(DebugWriter& out, DebugReader& in)
{
    const uint32_t count = in.U32();
    out.U32(count);
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const uint32_t kind = in.U32();
        const int32_t handle = in.S32();
        const int32_t start = in.S32();
        if (in.Fault()) return;
        out.U32(kind);
        out.U32(uint32_t(handle));
        out.U32(uint32_t(std::max(start, 0)));
        switch (kind)
        {
        case kDebugList:
            VM::GetDSList(out, handle, start);
            break;
        case kDebugMap:
            VM::GetDSMap(out, handle, start);
            break;
        case kDebugStack:
            VM::GetDSStack(out, handle, start);
            break;
        case kDebugQueue:
            VM::GetDSQueue(out, handle, start);
            break;
        case kDebugPriority:
            VM::GetDSPriority(out, handle, start);
            break;
        case kDebugGrid:
            VM::GetDSGrid(out, handle, start);
            break;
        // An unknown kind adds nothing after the three echoed words.
        default:
            break;
        }
    }
}

// Writes one value into a data structure and answers 1 if it changed, 0 if not. The fifth word
// picks how the value is read: 1 means a string, anything else a double. The second index matters
// only to a grid.
void Poke(DebugWriter& out, DebugReader& in)
{
    const uint32_t kind = in.U32();
    const int32_t handle = in.S32();
    const int32_t index = in.S32();
    const int32_t second = in.S32();
    const uint32_t type = in.U32();
    RValue value;
    if (type == 1)
    {
        const std::string text = in.String();
        // The value is made undefined before the text is known to be complete, so the shared fault
        // path below can free it whether or not a string was created.
        SetUndefined(&value);
        if (!in.Fault()) QXCreateString(&value, text.c_str());
    }
    else
    {
        SetReal(&value, in.F64());
    }
    if (in.Fault())
    {
        FREE_RValue(&value);
        return;
    }
    bool changed = false;
    switch (kind)
    {
    case kDebugList:
        changed = VM::PokeDSList(handle, index, &value);
        break;
    case kDebugMap:
        changed = VM::PokeDSMap(handle, index, &value);
        break;
    case kDebugStack:
        changed = VM::PokeDSStack(handle, index, &value);
        break;
    case kDebugQueue:
        changed = VM::PokeDSQueue(handle, index, &value);
        break;
    case kDebugPriority:
        changed = VM::PokeDSPriority(handle, index, &value);
        break;
    case kDebugGrid:
        changed = VM::PokeDSGrid(handle, index, second, &value);
        break;
    default:
        break;
    }
    // The value belongs to this function and is released on both paths, after the structure has
    // been poked or when the request turns out too short.
    FREE_RValue(&value);
    out.U32(changed ? 1 : 0);
}

void Buffers(DebugWriter& out, DebugReader& in)
{
    const int32_t count = in.S32();
    out.U32(uint32_t(count));
    for (int32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const int32_t index = in.S32();
        const uint32_t block = in.U32();
        if (in.Fault()) return;
        out.U32(uint32_t(index));
        IBuffer* buffer = GetIBuffer(index);
        if (!buffer)
        {
            // Stands where the size would be and ends this entry; kind, alignment, position and
            // data follow only for a buffer that exists.
            out.U32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = buffer->GetSize();
        out.U32(uint32_t(size));
        out.U32(uint32_t(buffer->GetKind()));
        out.U32(uint32_t(buffer->GetAlignment()));
        out.U32(uint32_t(buffer->GetPosition()));
        // The client pages through a buffer in blocks of 1024 bytes, and a block past the end
        // falls back to the last one. For 2500 bytes, block 5 starts at 5120, so the start becomes
        // 2499 / 1024 * 1024 = 2048 and the length 2500 - 2048 = 452. An empty buffer gives start
        // 0 and length 0.
        int64_t start = int64_t(block) * 1024;
        if (start >= size) start = (size - 1) / 1024 * 1024;
        if (start < 0) start = 0;
        const int64_t length = std::clamp<int64_t>(size - start, 0, 1024);
        out.U32(uint32_t(start));
        out.U32(uint32_t(length));
        if (length > 0 && buffer->GetData()) out.Raw(buffer->GetData() + start, size_t(length));
    }
}

void Textures(DebugWriter& out, DebugReader& in)
{
    const int32_t count = in.S32();
    out.U32(uint32_t(count));
    for (int32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const int32_t id = in.S32();
        const uint32_t isTexture = in.U32();
        if (in.Fault()) return;
        ::Texture* texture = nullptr;
        int32_t textureId = id, surfaceId = -1, width = 0, height = 0;
        if (g_GraphicsInitialised)
        {
            // A surface is read through the texture behind it, so its id is exchanged for a
            // texture id and kept apart for the reply. For a plain texture surfaceId stays -1.
            if (!isTexture)
            {
                surfaceId = id;
                textureId = GR_Surface_Exists(id) ? GR_Surface_Get_Texture(id) : -1;
            }
            TextureSlot* slot =
                textureId >= 0 && GR_Texture_Exists(textureId) ? GR_Texture_Get(textureId) : nullptr;
            if (slot && slot->texture)
            {
                texture = slot->texture;
                width = slot->width;
                height = slot->height;
            }
        }
        uint8_t* pixels = nullptr;
        if (texture && width > 0 && height > 0)
        {
            // Draws still waiting in the batch have to reach the texture first, or the grabbed
            // pixels would lack them.
            Graphics::Flush();
            pixels = isTexture ? Graphics::Texture_GrabRect(texture, 0, 0, width, height)
                               : Graphics::Surface_GrabRect(texture, 0, 0, width, height);
        }
        if (!pixels)
        {
            // A single -1 stands for the whole entry when graphics are not up, the id does not
            // exist or the grab fails.
            out.S32(-1);
            continue;
        }
        // Four bytes a pixel: 64 by 32 gives 8192. The grabbed block belongs to this function and
        // is freed once it has been copied into the reply.
        const uint32_t bytes = uint32_t(width) * uint32_t(height) * 4;
        out.S32(textureId);
        out.S32(surfaceId);
        out.U32(uint32_t(width));
        out.U32(uint32_t(height));
        out.U32(bytes);
        out.Raw(pixels, bytes);
        MemoryManager::Free(pixels);
    }
}

void Watches(DebugWriter& out, DebugReader& in)
{
    const uint32_t count = in.U32();
    out.U32(count);
    VMExec* const running = g_pCurrentExec;
    for (uint32_t i = 0; i < count && !in.Fault(); ++i)
    {
        const uint32_t id = in.U32();
        in.String(); // the expression's text: not used
        RValue result;
        SetUndefined(&result);
        // Each expression starts from the context the game stopped in, whatever the evaluation
        // before it left in g_pCurrentExec.
        g_pCurrentExec = running;
        Debug_EvaluatePackage(in, &result);
        if (in.Fault())
        {
            FREE_RValue(&result);
            // Leaves the loop without returning, so that the running context is still put back
            // below.
            break;
        }
        out.U32(id);
        VM::WriteRValueToBuffer(&result, out);
        FREE_RValue(&result);
    }
    g_pCurrentExec = running;
}

// A data request: its reply built and sent, or one line and nothing when it ends early.
void GetData(uint32_t command, qxSocket* socket, const uint8_t* packet, int length)
{
    StartReply(g_reply, command);
    // The data starts after the 16-byte header; ProcessDebugPacket has already turned away packets
    // shorter than the minimum, which keeps this subtraction from going negative.
    DebugReader in(packet + 16, size_t(length - 16));
    if (command == eDbgBatch)
    {
        // A batch packs several requests into one reply, each introduced by its command word. They
        // run through Debug_ReadCommand, which has no case for a batch, so batches do not nest.
        const int32_t count = in.S32();
        g_reply.U32(uint32_t(count));
        for (int32_t i = 0; i < count && !in.Fault(); ++i)
        {
            const int32_t sub = in.S32();
            if (in.Fault()) break;
            g_reply.U32(uint32_t(sub));
            Debug_ReadCommand(uint32_t(sub), g_reply, in);
        }
    }
    else
    {
        Debug_ReadCommand(command, g_reply, in);
    }
    // One short request discards the whole reply, a batch's finished parts included. Effects
    // already made, such as a poke or a ping's settings, are not undone.
    if (in.Fault())
    {
        rel_csol->Output("ProcessDebugPacket: request %u ends before its data\n", command);
        return;
    }
    SendReply(socket, g_reply);
}

// Asks for the restart through New_Room; nothing is restarted inside this call. A paused game is
// set running again so that it can get as far as acting on the request. Debug_RestartedTarget
// later clears the flag and puts the breakpoints back.
void Restart()
{
    g_DebuggerRestartingGame = true;
    VM::ClearBreakpointsFromMemory();
    New_Room = ROOM_RESTART_GAME;
    if (Run_Paused) Debug_StartStopTarget(false);
}

void SampleFrameRate()
{
    if (!g_isTarn)
    {
        g_fpsSum += g_curRoomFPS;
        ++g_fpsCount;
        return;
    }
    // Reserved once: clearing the samples at a ping keeps the capacity. After 128 samples without
    // a ping, further ones are dropped and the oldest are kept.
    if (g_fpsSamples.capacity() == 0) g_fpsSamples.reserve(kDebuggerFpsSamples);
    if (int32_t(g_fpsSamples.size()) < kDebuggerFpsSamples) g_fpsSamples.push_back(g_curRoomFPS);
}

// The interpreter's view of the debugger while the server exists.
double BreakCondition(const uint8_t* condition, int32_t length)
{
    return Debug_ExecuteBreakCondition(condition, length);
}
} // namespace

void Debug_SendAll(qxSocket* socket, const uint8_t* bytes, size_t size)
{
    if (!socket) return;
    // A large reply (the game structure) may not fit the socket's buffer at once: the rest
    // follows as the debugger reads, for a few seconds at most.
    constexpr int kWaitMs = 100, kWaits = 50;
    size_t sent = 0;
    for (int waits = 0; sent < size && waits < kWaits;)
    {
        // Each write is capped at 1 MiB, which also keeps the size within an int; a 3 MiB reply
        // takes at least three writes.
        const int wrote = socket->Write(bytes + sent, int(std::min<size_t>(size - sent, 1 << 20)));
        if (wrote > 0)
        {
            sent += size_t(wrote);
            continue;
        }
        // A full socket buffer or an interrupted call is worth another try; any other error ends
        // the sending, and the shortfall is logged below.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        pollfd watch{socket->m_Socket, POLLOUT, 0};
        poll(&watch, 1, kWaitMs);
        ++waits;
    }
    if (sent < size) rel_csol->Output("Debugger reply: %d of %d bytes sent\n", int(sent), int(size));
}

// ---------------------------------------------------------------------------------------------
// The server

DbgServer::DbgServer(bool argument) : m_argument(argument)
{
    m_enabled = g_SocketInitDone || argument;
    m_pServer = new qxServer(false);
    // The newest server takes over g_pServer and the hooks. The destructor compares against this
    // pointer, so destroying an older server leaves the newer one's hooks in place.
    g_pServer = this;
    g_fVMDebugLoop = true;
    g_DebuggerHooks.isConnected = [] { return s_bConnected.load(); };
    g_VMDebugHooks.breakCondition = BreakCondition;
    g_VMDebugHooks.messageLoop = [] { DebuggerMessageLoop(); };
    g_VMDebugHooks.restartingGame = [] { return g_DebuggerRestartingGame; };
    g_pDebugBufferOutput = Debug_BufferOutput;
}

DbgServer::~DbgServer()
{
    // The background thread polls through g_pServer, so it has to be joined before m_pServer is
    // deleted.
    DebuggerStopBackgroundMessageLoop();
    DebuggerDestroyIPSocket();
    delete m_pServer;
    m_pServer = nullptr;
    if (g_pServer != this) return;
    g_pServer = nullptr;
    g_fVMDebugLoop = false;
    // Only the entry the constructor replaced is put back here, so the other debugger hooks keep
    // what was installed in them.
    g_DebuggerHooks.isConnected = DebuggerHooks::Default().isConnected;
    g_VMDebugHooks = VMDebugHooks{};
    g_pDebugBufferOutput = nullptr;
    s_bConnected = false;
    g_reply.bytes.clear();
    Debug_ForgetReportedObjects();
    Debug_ForgetReportedCode();
}

// The port variable moves with the attempts and ends on the port in use: from 6502 with two ports
// taken, it is 6504. It is raised before a retry, not after a failure, so when all five fail it
// rests on the last one tried, 6506.
bool DbgServer::Init()
{
    if (!m_enabled) return false;
    for (int attempt = 0; attempt < kDebuggerPortsTried; ++attempt)
    {
        if (attempt > 0) ++g_DebuggerServerPort;
        dbg_csol->Output("Creating Debugger server port:%d\n", g_DebuggerServerPort);
        if (m_pServer->Init(eSocketType_TCP, g_DebuggerServerPort, 1, true) == 0)
        {
            rel_csol->Output("[DbgServer]%d\n", g_DebuggerServerPort);
            return true;
        }
    }
    return false;
}

void DbgServer::Process()
{
    if (m_pServer) m_pServer->Process();
}

int DbgServer::GetBufferSize() const
{
    // A fixed figure, the same with or without a client; HeapFigure subtracts it.
    return kReceiveBufferSize;
}

// ---------------------------------------------------------------------------------------------
// Packets

void ProcessDebugPacket(qxSocket* socket, const uint8_t* packet, int length)
{
    if (length < int(kDebugPacketMinLength))
    {
        rel_csol->Output("ProcessDebugPacket: a packet of %d bytes is shorter than its header\n", length);
        return;
    }
    const uint32_t command = Wire_Word(packet + 12);
    switch (command)
    {
    case eDbgGameStructure:
        StartReply(g_reply, command);
        Debug_SendGameStructure(socket, g_reply);
        return;
    case eDbgDebugInfo:
        // This reply has no command word, so StartReply does not fit; the length still sits at
        // offset 4.
        g_reply.bytes.clear();
        g_reply.U32(kDebugPacketMagic);
        g_reply.U32(0);
        Debug_SendQXDebug(socket, g_reply);
        return;
    case eDbgBreakpoints:
    {
        DebugReader in(packet + 16, size_t(length - 16));
        SetBreakpoints(in);
        return;
    }
    case eDbgQuit:
        Debug_QuitDebugger();
        return;
    case eDbgSelectedInstance:
        StartReply(g_reply, command);
        g_reply.U32(0xFFFFFFFFu);
        SendReply(socket, g_reply);
        return;
    case eDbgStop:
        Debug_StartStopTarget(true);
        return;
    case eDbgRun:
        Debug_StartStopTarget(false);
        return;
    case eDbgStep:
        DoStep(packet, length);
        return;
    case eDbgRestart:
        Restart();
        return;
    case eDbgPing:
    case eDbgInstances:
    case eDbgStructInstances:
    case eDbgWatches:
    case eDbgUpdate:
    case eDbgArrays:
    case eDbgStructures:
    case eDbgBuffers:
    case eDbgPoke:
    case eDbgTextures:
    case eDbgBatch:
        GetData(command, socket, packet, length);
        return;
    default:
        rel_csol->Output("ProcessDebugPacket called with unknown command %d\n", int32_t(command));
        return;
    }
}

// Appends only the data of one request, without header or sending, so that a single request and a
// batch can share it. Commands that stop, run, step or restart the game are not handled here and
// therefore cannot be part of a batch.
void Debug_ReadCommand(uint32_t command, DebugWriter& reply, DebugReader& request)
{
    switch (command)
    {
    case eDbgPing:
        return Ping(reply, request);
    case eDbgInstances:
        return Instances(reply, request);
    case eDbgStructInstances:
        return StructInstances(reply, request);
    case eDbgWatches:
        return Watches(reply, request);
    case eDbgUpdate:
        return Update(reply, request);
    case eDbgArrays:
        return Arrays(reply, request);
    case eDbgStructures:
        return Structures(reply, request);
    case eDbgSelectedInstance:
        reply.U32(0xFFFFFFFFu);
        return;
    case eDbgBuffers:
        return Buffers(reply, request);
    case eDbgPoke:
        return Poke(reply, request);
    case eDbgTextures:
        return Textures(reply, request);
    default:
        dbg_csol->Output("Debug_ReadCommand: unknown command %d\n", int32_t(command));
        return;
    }
}

// The announcement has done its work once a client is there, so its socket goes. Reported objects
// are forgotten because their addresses were given to an earlier client, not to this one.
void Debug_ClientConnected(qxSocket*)
{
    DebuggerDestroyIPSocket();
    Debug_ForgetReportedObjects();
    DebuggerSetConnected(true);
}

// The game must not stay held for a client that is gone. Its breakpoints are removed, and resuming
// clears Run_Paused, which lets DebuggerMessageLoop return.
void Debug_ClientDisconnected(qxSocket*)
{
    Debug_DeleteALLBreakPoints();
    Debug_StartStopTarget(false);
    DebuggerSetConnected(false);
    Debug_ForgetReportedObjects();
}

// ---------------------------------------------------------------------------------------------
// Commands

void Debug_StartStopTarget(bool stop)
{
    g_Profiler.Pause(stop);
    Run_Paused = stop;
    ResetStepPosition();
}

void Debug_RestartTarget()
{
    Restart();
}

void Debug_RestartedTarget()
{
    // Does nothing unless Restart set the flag, so an ordinary restart of the game passes through
    // untouched.
    if (!g_pServer || !g_DebuggerRestartingGame) return;
    g_DebuggerRestartingGame = false;
    VM::WriteBreakpointsToMemory();
}

// Remembers line, script and call depth at the start of the step, as the reference for where it
// began; with no code running there is none, hence -1, null and 0. Clearing Run_Paused and setting
// the step type releases DebuggerMessageLoop, which then reports a step.
void Debug_DoSingleStep(int32_t stepType)
{
    if (const VMExec* exec = g_pCurrentExec)
    {
        g_SingleStepCurrentLine = VM::DebugLineNumber(
            VM::DebugInfo(exec->debugBuffer, exec->currentInstruction), exec->sourceText, nullptr);
        g_SingleStepCurrentScript = exec->sourceText;
        g_SingleStepRetCount = VM_TotalCallDepth();
    }
    else
    {
        g_SingleStepCurrentLine = -1;
        g_SingleStepCurrentScript = nullptr;
        g_SingleStepRetCount = 0;
    }
    Run_Paused = false;
    g_DebugStepType = stepType;
}

void Debug_QuitDebugger()
{
    // Only a request: TickDebugger destroys the server later, once the client has disconnected.
    g_bKillDebugServer = true;
    rel_csol->Output("Got Debugger quit command\n");
}

void Debug_DeleteALLBreakPoints()
{
    VM::ClearBreakpointsFromMemory();
    VM::ResetBreakpoints();
    // Last, because the interpreter was given pointers into these bytes and has to drop its
    // breakpoints first.
    g_conditions.clear();
}

void Debug_SetRoomSpeedWait(bool wait)
{
    g_bRoomSpeedSync = wait;
}

// Sends no structure: it sets the pause state and forgets the step position, and unlike
// Debug_StartStopTarget it leaves the profiler alone.
void Debug_GetGameStructure(bool paused)
{
    Run_Paused = paused;
    ResetStepPosition();
}

void Debug_InitRemoteInterface() {}

void DebuggerSetConnected(bool connected)
{
    s_bConnected = connected;
    rel_csol->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    if (connected) return;
    // Undoes what the client's pings may have set, so a game without a debugger runs at its normal
    // room speed and unprofiled.
    g_bRoomSpeedSync = true;
    g_Profiler.Enable(false);
}

void Debug_QueryHeapMem(uint32_t& used, uint64_t& other)
{
    // Only the low 32 bits are kept: 5 GiB in use is reported as 1 GiB.
    used = uint32_t(mallinfo2().uordblks);
    other = 0;
}

// ---------------------------------------------------------------------------------------------
// The tick and the loops that hold the game

void TickDebugger()
{
    if (!g_pServer) return;
    g_DbgLastTickTime = Timing_Time();
    // Breakpoints are taken out of the code while packets are handled and written back afterwards,
    // so requests see the code without them. The server is checked again before they go back.
    VM::ClearBreakpointsFromMemory();
    g_pServer->Process();
    if (g_pServer) VM::WriteBreakpointsToMemory();
    if (g_bWaitForDebuggerConnect && !Run_Paused) g_bWaitForDebuggerConnect = false;
    if (g_bDoPing) DebuggerPingIP();
    if (!Run_Paused) SampleFrameRate();
    // The server is deleted here, after its Process has returned, and not from within the quit
    // command it was handling. The destructor sets g_pServer to null, so later ticks stop at the
    // first line.
    if (!s_bConnected && g_bKillDebugServer)
    {
        rel_csol->Output("Killing debug server\n");
        g_bKillDebugServer = false;
        delete g_pServer;
    }
}

bool DebuggerMessageLoop()
{
    g_DoSingleStep = false;
    Run_Paused = true;
    g_Profiler.Pause(true);
    for (;;)
    {
        if (!g_pServer) return false;
        g_DbgLastTickTime = Timing_Time();
        g_pServer->Process();
        // Checked before Run_Paused because a step clears that too; the other way round, a step
        // would be taken for a plain resume. A step type still at 0 or above on entry would end
        // the hold after one pass.
        if (g_DebugStepType >= 0) return true;
        if (!Run_Paused || g_DebugServerHooks.exiting()) return false;
        WaitForServer(kHeldPollMs);
    }
}

// The text is published only for the length of the hold. Whether the debugger resumed or stepped
// makes no difference to the answer: true means the error was shown there.
bool Debug_HoldForError(const char* text)
{
    if (!DebuggerIsConnected()) return false;
    Debug_SetErrorMessage(text);
    DebuggerMessageLoop();
    Debug_SetErrorMessage(nullptr);
    return true;
}

void DebuggerMessageLoopTick()
{
    if (g_pServer && g_pServer->m_enabled) g_pServer->Process();
}

void DebuggerRunBackgroundMessageLoop()
{
    // The profiler pauses even when no thread is started; DebuggerStopBackgroundMessageLoop
    // likewise resumes it in either case, so the two calls belong together.
    g_Profiler.Pause(true);
    if (!g_pServer || g_backgroundThread.joinable()) return;
    g_DoSingleStep = false;
    {
        std::lock_guard<std::mutex> lock(g_termMutex);
        // A request left from the previous stop would otherwise end the new thread after its first
        // pass.
        g_termRequested = false;
    }
    g_backgroundThread = std::thread(
        []
        {
            // A script error raised here would leave the thread: a refused block, the C++
            // library's included, ends the game.
            MemoryManager::MarkThreadWithoutScripts();
            Memory_RaiseLibraryRefusals(
                []
                {
                    for (;;)
                    {
                        VM::ClearBreakpointsFromMemory();
                        if (g_pServer) g_pServer->Process();
                        VM::WriteBreakpointsToMemory();
                        std::unique_lock<std::mutex> lock(g_termMutex);
                        // Serves as both the pause between polls and the stop signal. The
                        // predicate is tested before waiting, so a stop requested during Process
                        // is not missed, and a spurious wake-up does not end the loop. The mutex
                        // is not held while polling, so the stopping thread can set its flag at
                        // any time.
                        if (g_termWake.wait_for(lock, std::chrono::milliseconds(kHeldPollMs),
                                                [] { return g_termRequested; }))
                            return;
                    }
                });
        });
}

void DebuggerStopBackgroundMessageLoop()
{
    g_Profiler.Pause(false);
    if (!g_backgroundThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(g_termMutex);
        g_termRequested = true;
    }
    g_termWake.notify_all();
    // Returns only when the thread has finished its current pass, so afterwards the caller can
    // poll or destroy the server alone.
    g_backgroundThread.join();
}

// ---------------------------------------------------------------------------------------------
// The announcement

void DebuggerCreateIPSocket()
{
    if (!g_pszDebuggerIP) return;
    rel_csol->Output("DebuggerCreateIPSocket\n");
    if (!g_SocketInitDone)
    {
        qxSocket::Startup();
        // Starting the socket layer here also counts for the server: a DbgServer constructed
        // afterwards finds the flag set and is enabled.
        g_SocketInitDone = true;
    }
    const int slot = AllocSocket();
    // With no free slot there is simply no announcement; g_bDoPing stays as it was.
    if (slot < 0) return;
    auto* socket = new qxSocket(eSocketType_UDP);
    socket->m_ID = slot;
    g_SocketPool[slot].socket = socket;
    socket->CreateSocket();
    g_IPSocket = slot;
    g_bDoPing = true;
}

// Can be called without a socket or repeatedly, since the slot is set to -1 once freed; a
// connecting client and the destructor both rely on that.
void DebuggerDestroyIPSocket()
{
    if (g_IPSocket >= 0)
    {
        rel_csol->Output("DebuggerDestroyIPSocket %d\n", g_IPSocket);
        FreeSocket(g_IPSocket);
        g_IPSocket = -1;
    }
    g_bDoPing = false;
}

void DebuggerPingIP()
{
    const int64_t now = Timing_Time();
    // A last time of 0 means none was sent, so the first call goes out at once. After a ping at
    // 1,000,000, a call at 1,500,000 still returns and one at 1,500,001 sends. The time is noted
    // before the socket is checked, so a missing socket is also retried only at this interval.
    if (g_lastPingTime != 0 && g_lastPingTime + kDebuggerPingInterval >= now) return;
    g_lastPingTime = now;
    SOCKET_AutoMutex lock;
    rel_csol->Output("PingIP %s Port:%d\n", g_pszDebuggerIP ? g_pszDebuggerIP : "", g_DebuggerIPPort);
    // The slot is checked under the lock, right before use, because the pool is shared and the
    // entry may have been freed since g_IPSocket was set.
    if (g_IPSocket < 0 || g_IPSocket >= kSocketPoolSize || !g_SocketPool[g_IPSocket].inUse ||
        !g_SocketPool[g_IPSocket].socket || !g_pszDebuggerIP)
        return;
    const int sent = g_SocketPool[g_IPSocket].socket->SendUDPPacket(g_pszDebuggerIP, g_DebuggerIPPort,
                                                                    kDebuggerPing, kDebuggerPingSize, false);
    dbg_csol->Output("---sent= %d\n", sent);
}
