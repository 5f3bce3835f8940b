#pragma once
// The remote debugger's server side: the DbgServer (a debugger-flagged qxServer on 127.0.0.1),
// the packet dispatch of debugger commands, breakpoints, pause, run, step, restart and quit, the
// data requests and their replies, watches and break conditions, the per-frame tick, the loops
// that keep the server alive while the game is held, and the UDP announcement. Nothing in the
// game creates the server: without it every hook here stays idle. Main thread; while a modal
// message is shown with a debugger connected, the "Debugger Thread" polls instead.
//
// A debugger packet: u32 0xBE11C0DE, u32 44, u32 total length (header included), u32 command,
// then the command's data. A reply: u32 0xBE11C0DE, u32 total length, u32 command (none for
// command 21), then its data. Strings the runner writes are u32 length + 1, the text and a 0
// byte; strings it reads are u32 n and n bytes.
#include <cstdint>
#include <vector>

class DebugReader;
class DebugWriter;
class qxServer;
class qxSocket;

// Debugger commands.
enum eNetworkCommand : uint32_t
{
    eDbgPing = 1,
    eDbgGameStructure = 2,
    eDbgStop = 3,
    eDbgRun = 4,
    eDbgInvalid = 5,
    eDbgStep = 6,
    eDbgInstances = 7,
    eDbgStructInstances = 8,
    eDbgBreakpoints = 9,
    eDbgWatches = 10,
    eDbgUpdate = 11,
    eDbgArrays = 12,
    eDbgStructures = 13,
    eDbgRestart = 14,
    eDbgSelectedInstance = 15,
    eDbgBuffers = 16,
    eDbgPoke = 17,
    eDbgTextures = 18,
    eDbgBatch = 19,
    eDbgQuit = 20,
    eDbgDebugInfo = 21,
};

constexpr int32_t kDebuggerDefaultPort = 6502;
constexpr int32_t kDebuggerPortsTried = 5;
// The announcement datagram and its least interval.
constexpr char kDebuggerPing[] = "VTR:Ping";
constexpr int kDebuggerPingSize = 8;
constexpr int64_t kDebuggerPingInterval = 500000;
// Frame-rate samples kept between pings (newer layout).
constexpr int32_t kDebuggerFpsSamples = 128;

// What the debugger needs of the run above it; Default() has none of it (no side file, no
// instance names, never exiting). The run installs its own (Run_InstallHooks).
struct DebugServerHooks
{
    // The ".qxdebug" side file as read at start-up (null and 0 without one).
    void (*debugFile)(const uint8_t** bytes, uint64_t* size);
    int32_t (*instanceNameCount)();
    const char* (*instanceName)(int32_t index);
    // The game is ending (Run_Exit).
    bool (*exiting)();
    static DebugServerHooks Default();
};
extern DebugServerHooks g_DebugServerHooks;

class DbgServer
{
public:
    // `argument` is kept and not read. Enabled when the socket layer is started or `argument`
    // is true. Sets g_pServer's switches: blocks run in the interpreter's debug loop.
    explicit DbgServer(bool argument);
    // Destroys the server; g_pServer becomes null when it was this one.
    ~DbgServer();
    DbgServer(const DbgServer&) = delete;
    DbgServer& operator=(const DbgServer&) = delete;

    // Listens on 127.0.0.1 at g_DebuggerServerPort, trying the next ports up to five in all.
    bool Init();
    void Process();
    int GetBufferSize() const;

    qxServer* m_pServer = nullptr;
    bool m_enabled = false;
    bool m_argument = false;
};

extern DbgServer* g_pServer;
extern int32_t g_DebuggerServerPort;
extern bool g_bKillDebugServer;
extern bool g_DebuggerRestartingGame;
extern bool bDebug_GotBreakpoints;
extern int64_t g_DbgLastTickTime;
// Where the announcement goes (null: no announcement) and the announcement socket's slot.
extern const char* g_pszDebuggerIP;
extern int32_t g_DebuggerIPPort;
extern int32_t g_IPSocket;
extern bool g_bDoPing;
extern int64_t g_lastPingTime;

// The server hands every debugger packet here (the whole packet, header included).
void ProcessDebugPacket(qxSocket* socket, const uint8_t* packet, int length);
// The server's connection events of a debugger socket.
void Debug_ClientConnected(qxSocket* socket);
void Debug_ClientDisconnected(qxSocket* socket);

void Debug_StartStopTarget(bool stop);
void Debug_RestartTarget();
void Debug_DoSingleStep(int32_t stepType);
void Debug_QuitDebugger();
void Debug_DeleteALLBreakPoints();
void Debug_SetRoomSpeedWait(bool wait);
void Debug_GetGameStructure(bool paused);
void Debug_InitRemoteInterface();
void DebuggerSetConnected(bool connected);

// Holds the game until the debugger resumes or steps; true when a step was asked.
bool DebuggerMessageLoop();
void DebuggerMessageLoopTick();
// The error form's hold: with a debugger connected, publishes `text` as the pending error, holds
// the game in DebuggerMessageLoop until the debugger lets it go on, withdraws the text and
// answers true; without one, false (the form is shown).
bool Debug_HoldForError(const char* text);
void DebuggerRunBackgroundMessageLoop();
void DebuggerStopBackgroundMessageLoop();
void DebuggerCreateIPSocket();
void DebuggerDestroyIPSocket();
void DebuggerPingIP();
// Writes a whole reply on the debugger's socket (waiting a few seconds at most for room).
void Debug_SendAll(qxSocket* socket, const uint8_t* bytes, size_t size);
// Bytes in use on the heap (low 32 bits) and 0.
void Debug_QueryHeapMem(uint32_t& used, uint64_t& other);

// One data request's reply data for `command`, reading its request data from `request`.
void Debug_ReadCommand(uint32_t command, DebugWriter& reply, DebugReader& request);

// Watches and break conditions: evaluates a break condition's bytes (a text, then an expression
// package) with the context stopped at the breakpoint; a package that cannot be read or patched
// raises a runtime error (so the break stops).
double Debug_ExecuteBreakCondition(const uint8_t* condition, int32_t length);
// Reads one expression package from `request`, patches and runs it; the value goes to `result`
// ("Unable to evaluate" for a runtime error or a package that does not fit its code).
struct RValue;
void Debug_EvaluatePackage(DebugReader& request, RValue* result);
// Whether a package that fits its code is run (set by default). The network fuzz target clears
// it: it reads and checks what a peer sends and runs none of the peer's code; a package not run
// leaves `result` undefined.
extern bool g_DebugRunPackages;
// The game ends: the instance that stands for self and other in watches run outside any code is
// let go (the collector frees it; without the collector it is deleted now); the next such watch
// makes a new one.
void Debug_DropWatchInstance();

// The game-structure dump (command 2) and the debug-info file (command 21), appended to `reply`
// after its header; each ends by patching the length and sending.
void Debug_SendGameStructure(qxSocket* socket, DebugWriter& reply);
void Debug_SendQXDebug(qxSocket* socket, DebugWriter& reply);
// Whether `address` is an instruction start in a code buffer the game structure reported.
bool Debug_IsReportedInstruction(const uint32_t* address);
void Debug_ForgetReportedCode();
