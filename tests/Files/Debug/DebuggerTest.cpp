// The remote debugger through the test client against a packer-built bytecode game in the
// harness: the handshake and the listening address, the game structure, the debug-info file,
// pings with tags, console capture and the profiler block, breakpoints that hold the game with
// the three step kinds, conditions, watches, the data requests, restart, quit and disconnect,
// the announcement, and a hostile peer (unreported, misaligned and operand addresses, addresses
// never sent, truncated packets).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/VM.h"
#include "Files/Debug/Debug_Inspect.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Tools/Packer/Timelines.h"
#include "support/DebugClient.h"
#include "support/ScopedOverride.h"

namespace
{
// The step event: counts its steps in `hits`, calls `helper`, then adds 10 (one source line per
// statement, each statement one line-table pair).
const char* const kTickSource = "hits += 1\nhelper()\nhits += 10\n";
const char* const kTickAsm = ".debug 0\n"
                             "push.v self.hits\npush.i 1\nadd.i.v\npop.v.v self.hits\n"
                             ".debug 10\n"
                             "call helper 0\npopz.v\n"
                             ".debug 19\n"
                             "push.v self.hits\npush.i 10\nadd.i.v\npop.v.v self.hits\n";
const char* const kHelperSource = "seen = 1\n";
const char* const kHelperAsm = ".debug 0\npush.i 1\npop.v.i self.seen\nret\n";

// Byte offset of the instruction `index` (from 0) of `words`.
uint32_t InstructionOffset(const std::vector<uint32_t>& words, int index)
{
    uint32_t at = 0;
    for (int i = 0; i < index; ++i)
        at += VM_InstructionSize(words[at / 4]);
    return at;
}

class Debugger : public BytecodeWorld
{
protected:
    void SetUp() override
    {
        m_tick = AssembleEntries({{"tick", 0, kTickAsm}})[0].code;
        m_helper = AssembleEntries({{"helper", 0, kHelperAsm}})[0].code;
    }
    void TearDown() override
    {
        m_client.Close();
        delete g_pServer;
        g_DebuggerServerPort = kDebuggerDefaultPort;
        g_bRoomSpeedSync = true;
        Debug_FreeTags();
        BytecodeWorld::TearDown();
    }

    // The game (its step event "tick"), line tables on both blocks, and the server on a free
    // port with the client connected (unless `connect` is false).
    void StartGame(bool connect = true)
    {
        BytecodeGameSpec spec;
        spec.entries = {{"tick", 0, kTickAsm},
                        {"helper", 0, kHelperAsm},
                        {"init", 0, "push.i 0\npop.v.i self.hits\n"},
                        {"count", 0, "push.v self.hits\nret.v\n"}};
        spec.events = {Ev(0, 0, 2), Ev(3, 0, 0)};
        ASSERT_TRUE(Start(spec));
        AttachLines("tick", kTickSource, m_tick);
        AttachLines("helper", kHelperSource, m_helper);
        g_DebuggerServerPort = DebugFreePort();
        auto* server = new DbgServer(true);
        ASSERT_TRUE(server->Init());
        if (!connect) return;
        ASSERT_TRUE(m_client.Connect(g_DebuggerServerPort, Pump()));
    }

    // The instance's `hits` as text (read in the debug loop, which the server keeps on).
    std::string Hits()
    {
        const std::string text = Run("count", {}, true);
        g_fVMDebugLoop = true;
        return text;
    }

    // The line table and source text on every block of the script's code entry (the script's
    // own and an event's), as the debug side file gives them.
    void AttachLines(const char* script, const char* text, const AsmCode& code)
    {
        const int32_t index = Script_Data(Script_Find(script))->m_pCode->m_CodeIndex;
        for (CCode* block = g_pFirstCode; block; block = block->m_pNext)
            if (block->m_CodeIndex == index) AttachLines(block, text, code);
    }
    void AttachLines(CCode* block, const char* text, const AsmCode& code)
    {
        auto* lines = new VMBuffer();
        lines->size = int32_t(code.debug.size() * 8);
        lines->start = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(lines->size), __FILE__, __LINE__));
        lines->ownsCode = true;
        for (size_t i = 0; i < code.debug.size(); ++i)
        {
            std::memcpy(lines->start + 8 * i, &code.debug[i].offset, 4);
            std::memcpy(lines->start + 8 * i + 4, &code.debug[i].position, 4);
        }
        delete block->m_pDebugInfo;
        block->m_pDebugInfo = lines;
        block->m_text = text;
    }

    std::function<void()> Pump()
    {
        return [this] { m_runner->Frames(1); };
    }

    DebugReply Ask(uint32_t command, const DebugRequest& request = {})
    {
        EXPECT_TRUE(m_client.Send(command, request.bytes));
        std::vector<uint8_t> reply = m_client.Receive(Pump());
        EXPECT_GE(reply.size(), 12u) << "no reply to " << command;
        return DebugReply(std::move(reply), 12);
    }

    // Script `name`'s code address, from the game structure's scripts section.
    std::map<std::string, uint64_t> ScriptAddresses();

    AsmCode m_tick, m_helper;
    DebugClient m_client;
};

// The sections of a game structure reply as text, code addresses shown as "@" (0 as "0").
struct StructureText
{
    DebugReply in;
    std::ostringstream out;
    std::map<std::string, uint64_t> scripts;

    std::string Address() { return in.U64() ? "@" : "0"; }
    void Tag(const char* expected)
    {
        const uint32_t tag = in.U32();
        char text[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
        out << text << (std::strcmp(text, expected) == 0 ? "" : " (unexpected)") << "\n";
    }
    std::string Parse()
    {
        Tag("VER_");
        out << in.U32() << " " << in.U32() << "\n";
        Tag("CODE");
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            const uint32_t index = in.U32();
            out << " code " << index << " " << in.Text() << "\n";
        }
        Tag("OBJ_");
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            out << " object " << in.U32() << " flags " << in.U32();
            out << " sprite " << int32_t(in.U32()) << " mask " << int32_t(in.U32()) << " depth "
                << int32_t(in.U32());
            out << " parent " << int32_t(in.U32()) << " " << in.Text() << "\n";
            for (int type = 0; type < 15; ++type)
                for (uint32_t e = 0, events = in.U32(); e < events; ++e)
                {
                    out << "  event " << type << "/" << in.U32();
                    out << " code " << in.U32() << " " << Address();
                    out << " " << in.Text() << "\n";
                }
        }
        Tag("SCRT");
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            const uint32_t index = in.U32();
            uint64_t address = 0;
            std::string where = "-";
            if (index != 0xFFFFFFFF)
            {
                address = in.U64();
                const uint64_t start = in.U64();
                where = std::string(address ? "@" : "0") + (start == address ? " same" : " other");
            }
            const std::string name = in.Text();
            scripts[name] = address;
            out << " script " << int32_t(index) << " " << where << " " << name << "\n";
        }
        Tag("FUNC");
        const uint32_t builtins = in.U32();
        for (uint32_t i = 0; i < builtins; ++i)
            in.Text();
        out << " builtins " << (builtins > 100 ? "many" : "few") << "\n";
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            const uint32_t id = in.U32();
            out << " variable " << id << " " << in.Text() << "\n";
        }
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
            out << " string " << in.Text() << "\n";
        Tag("CCOD");
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            out << " room " << in.Text();
            const uint32_t code = in.U32();
            if (code != 0xFFFFFFFF) out << " code " << code << " " << Address();
            out << "\n";
            for (uint32_t c = 0, count = in.U32(); c < count; ++c)
            {
                out << "  instance code " << in.U32() << " " << Address();
                const std::string name = in.Text();
                out << " " << name << " object " << in.U32() << "\n";
            }
        }
        Tag("TMLN");
        for (uint32_t n = in.U32(), i = 0; i < n; ++i)
        {
            out << " timeline " << in.Text() << "\n";
            for (uint32_t m = 0, moments = in.U32(); m < moments; ++m)
            {
                out << "  moment " << in.U32();
                out << " code " << in.U32() << " " << Address() << "\n";
            }
        }
        out << (in.Left() == 0 && !in.overrun ? "end\n" : "bytes left over\n");
        return out.str();
    }
};

std::map<std::string, uint64_t> Debugger::ScriptAddresses()
{
    EXPECT_TRUE(m_client.Send(eDbgGameStructure));
    StructureText text{DebugReply(m_client.Receive(Pump()), 12), {}, {}};
    text.Parse();
    return text.scripts;
}

RValue Num(double value)
{
    RValue number;
    SetReal(&number, value);
    return number;
}

// A built-in row called with `args` (released after); the result (the caller releases it).
RValue Call(const char* name, std::vector<RValue> args = {})
{
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(Function_Find(name), nullptr, &routine, &argc);
    RValue result;
    SetReal(&result, 0);
    EXPECT_NE(routine, nullptr) << name;
    if (routine) Function_CallRoutine(routine, argc, result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& arg : args)
        FREE_RValue(&arg);
    return result;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

TEST_F(Debugger, HandshakeListeningAddressAndSmallReplies)
{
    StartGame();
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(g_pServer->m_pServer->m_pSocket->m_Socket, reinterpret_cast<sockaddr*>(&address),
                          &length),
              0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_TRUE(DebuggerIsConnected());

    DebugReply selected = Ask(eDbgSelectedInstance);
    EXPECT_EQ(selected.bytes.size(), 16u);
    EXPECT_EQ(Word(selected.bytes, 4), 16u);
    EXPECT_EQ(selected.U32(), 0xFFFFFFFFu);

    DebugReply none = Ask(eDbgBatch, DebugRequest().U32(0));
    EXPECT_EQ(none.bytes,
              (std::vector<uint8_t>{0xDE, 0xC0, 0x11, 0xBE, 16, 0, 0, 0, 19, 0, 0, 0, 0, 0, 0, 0}));
    DebugReply batch = Ask(eDbgBatch, DebugRequest().U32(1).U32(eDbgSelectedInstance));
    EXPECT_EQ(batch.U32(), 1u);
    EXPECT_EQ(batch.U32(), uint32_t(eDbgSelectedInstance));
    EXPECT_EQ(batch.U32(), 0xFFFFFFFFu);

    // A request that ends early, an unknown command and a packet shorter than its header get
    // no reply; the next request is answered as usual.
    EXPECT_TRUE(m_client.Send(eDbgInstances, DebugRequest().U32(3).U32(100001).bytes));
    EXPECT_TRUE(m_client.Send(eDbgInvalid));
    EXPECT_TRUE(m_client.Send(77));
    EXPECT_TRUE(m_client.Quiet(Pump(), 2));
    EXPECT_TRUE(m_client.SendBytes({0xDE, 0xC0, 0x11, 0xBE, 44, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_TRUE(m_client.Quiet(Pump(), 2));
    EXPECT_NE(m_runner->debug.text.find("is shorter than its header"), std::string::npos);
    DebugReply after = Ask(eDbgSelectedInstance);
    EXPECT_EQ(Word(after.bytes, 8), uint32_t(eDbgSelectedInstance));
    EXPECT_NE(m_runner->debug.text.find("ProcessDebugPacket called with unknown command 5\n"),
              std::string::npos);
}

TEST_F(Debugger, PingCarriesTagsOutputAndTheProfilerBlock)
{
    ScopedOverride<bool> layout(g_isTarn, true);
    StartGame();
    for (int i = 0; i < kDebugMaxTags + 1; ++i)
        Debug_AddTag(1, "%s", i == 0 ? std::string(600, 'x').c_str() : "tag");
    EXPECT_TRUE(Debug_TagOverflow());
    // The console hands its lines to what the server installed (the test's consoles are captures).
    ASSERT_NE(g_pDebugBufferOutput.load(), nullptr);
    g_pDebugBufferOutput.load()("hello debugger\n");

    DebugReply ping = Ask(eDbgPing, DebugRequest().U32(42).U32(1));
    EXPECT_EQ(ping.U32(), 0u); // running
    EXPECT_EQ(ping.U32(), 42u);
    const uint32_t samples = ping.U32();
    for (uint32_t i = 0; i < samples; ++i)
        ping.F32();
    ping.U32(); // the frame rate
    ping.U32(); // heap
    EXPECT_EQ(ping.U64(), 0u);
    EXPECT_EQ(ping.U16(), uint16_t(kDebugMaxTags));
    EXPECT_EQ(ping.U16(), 1u);
    EXPECT_EQ(ping.Text(), std::string(511, 'x'));
    for (int i = 1; i < kDebugMaxTags; ++i)
    {
        ping.U16();
        ping.Text();
    }
    const std::string output = ping.Text();
    EXPECT_NE(output.find("hello debugger\n"), std::string::npos);
    EXPECT_EQ(ping.U32(), 0u); // no frame profiled yet
    EXPECT_EQ(ping.Left(), 0u);
    EXPECT_FALSE(Debug_TagOverflow());

    // Profiling is on now (flag bit 0): a frame later the block carries the tree.
    m_runner->Frames(2);
    DebugReply again = Ask(eDbgPing, DebugRequest().U32(43).U32(1));
    again.U32();
    again.U32();
    // A frame-rate sample for every frame run since the last ping: the frame that answered it,
    // and the two after.
    const uint32_t sampled = again.U32();
    EXPECT_EQ(sampled, 3u);
    for (uint32_t i = 0; i < sampled; ++i)
        again.F32();
    again.U32();
    again.U32();
    again.U64();
    EXPECT_EQ(again.U16(), 0u); // the tags went with the last ping
    again.Text();
    EXPECT_GE(again.U32(), 1u); // frames
}

TEST_F(Debugger, GameStructureOfATinyGameAndTheDebugInfoFile)
{
    // Two objects, one script, room creation code, a placed instance with creation code and a
    // timeline with two moments.
    const std::vector<AsmEntry> entries = {{"ev_create", 0, "push.i 1\npop.v.i self.made\n"},
                                           {"ev_step", 0, "exit\n"},
                                           {"scr_one", 0, "ret\n"},
                                           {"room_code", 0, "exit\n"},
                                           {"inst_code", 0, "exit\n"},
                                           {"moment", 0, "exit\n"}};
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file, {PackScript{"scr_one", 2}});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_Bytecode(file, AssembleEntries(entries));
    Pack_Timelines(file, {PackTimeline{"tl_main", {PackMoment{0, true, 5}, PackMoment{30, true, 5}}}});
    Pack_Objects(file, {Obj("oFirst", -1, {Ev(0, 0, 0), Ev(3, 0, 1)}), Obj("oSecond", -1, {})}, 17);
    PackRoom room;
    room.name = "rm_tiny";
    room.creationCode = 3;
    PackPlacedInstance placed = Placed(1, 100001, 5, 5);
    placed.creationCode = 4;
    room.instances = {placed};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {100001})};
    Pack_Rooms(file, {room}, 17);
    m_runner = std::make_unique<RunnerHarness>(m_table.Record());
    ASSERT_TRUE(m_runner->Start(file.Build())) << m_runner->debug.text;
    g_DebuggerServerPort = DebugFreePort();
    ASSERT_TRUE((new DbgServer(true))->Init());
    ASSERT_TRUE(m_client.Connect(g_DebuggerServerPort, Pump()));

    ASSERT_TRUE(m_client.Send(eDbgGameStructure));
    StructureText text{DebugReply(m_client.Receive(Pump()), 12), {}, {}};
    const std::string structure = text.Parse();
    EXPECT_NE(structure.find("VER_\n12 1\nCODE\n"), std::string::npos) << structure;
    EXPECT_NE(structure.find("OBJ_\n object 0 flags 2 sprite -1 mask -1 depth 0 parent -1 oFirst\n"
                             "  event 0/0 code 0 @ ev_create\n"
                             "  event 3/0 code 1 @ ev_step\n"),
              std::string::npos)
        << structure;
    EXPECT_NE(structure.find(" object 1 flags 2 sprite -1 mask -1 depth 0 parent -1 oSecond\n"),
              std::string::npos)
        << structure;
    EXPECT_NE(structure.find("SCRT\n script 2 @ same scr_one\nFUNC\n"), std::string::npos) << structure;
    for (const char* block :
         {" code 0 ev_create\n", " code 2 scr_one\n", " code 3 room_code\n", " code 5 moment\n"})
        EXPECT_NE(structure.find(block), std::string::npos) << block << structure;
    EXPECT_NE(structure.find("CCOD\n room rm_tiny code 3 @\n  instance code 4 @ <null> object 1\n"
                             "TMLN\n timeline tl_main\n  moment 0 code 5 @\n  moment 30 code 5 @\nend\n"),
              std::string::npos)
        << structure;

    // Command 21: no side file is u32 0 after the 8-byte header; with one, the file's bytes.
    ASSERT_TRUE(m_client.Send(eDbgDebugInfo));
    EXPECT_EQ(m_client.Receive(Pump()),
              (std::vector<uint8_t>{0xDE, 0xC0, 0x11, 0xBE, 12, 0, 0, 0, 0, 0, 0, 0}));
    static const uint8_t kSide[] = {'D', 'B', 'G', '!'};
    ScopedOverride<DebugServerHooks> hooks(g_DebugServerHooks);
    g_DebugServerHooks.debugFile = [](const uint8_t** bytes, uint64_t* size)
    {
        *bytes = kSide;
        *size = sizeof kSide;
    };
    ASSERT_TRUE(m_client.Send(eDbgDebugInfo));
    EXPECT_EQ(m_client.Receive(Pump()),
              (std::vector<uint8_t>{0xDE, 0xC0, 0x11, 0xBE, 12, 0, 0, 0, 'D', 'B', 'G', '!'}));
}

// The client on a thread of its own while the main thread runs a frame that a breakpoint holds.
class HeldGame
{
public:
    explicit HeldGame(Debugger* test, std::function<void(DebugClient&)> work) : m_work(std::move(work))
    {
        (void)test;
    }
    void Run(RunnerHarness& runner, DebugClient& client)
    {
        std::thread thread([&] { m_work(client); });
        runner.Frames(1);
        thread.join();
    }

private:
    std::function<void(DebugClient&)> m_work;
};

// Waits (on the socket) until the game reports itself paused, then returns the update reply's
// code address and position.
std::pair<uint64_t, uint32_t> WaitHeld(DebugClient& client)
{
    for (int tries = 0; tries < 100; ++tries)
    {
        client.Send(eDbgPing, DebugRequest().U32(1).U32(0).bytes);
        DebugReply ping(client.Receive(), 12);
        if (ping.bytes.empty()) break;
        if (ping.U32() != 1) continue;
        client.Send(eDbgUpdate, DebugRequest().U32(0).bytes);
        DebugReply update(client.Receive(), 12);
        EXPECT_EQ(update.U32(), 1u);
        update.U32();
        update.U64();
        const uint64_t code = update.U64();
        return {code, update.U32()};
    }
    ADD_FAILURE() << "the game was never held";
    return {0, 0};
}

TEST_F(Debugger, ABreakpointHoldsTheGameAndTheStepKindsMoveOn)
{
    StartGame();
    const auto addresses = ScriptAddresses();
    const uint64_t tick = addresses.at("tick"), helper = addresses.at("helper");
    ASSERT_NE(tick, 0u);
    const uint32_t callAt = InstructionOffset(m_tick.words, 4); // "call helper 0", line 2
    const uint32_t secondLine = InstructionOffset(m_tick.words, 6);
    ASSERT_TRUE(m_client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(tick + callAt).U32(1).U32(0).bytes));
    m_runner->Frames(1); // the breakpoint is set in this frame's tick, after the step

    struct Case
    {
        int32_t kind;
        uint64_t code;
        uint32_t position;
    } const cases[] = {
        {0, helper, 0},        // into the call: the helper's first line
        {1, tick, secondLine}, // over the call: the next line of the step event
    };
    for (const Case& c : cases)
    {
        std::pair<uint64_t, uint32_t> first{}, second{};
        HeldGame held(this,
                      [&](DebugClient& client)
                      {
                          first = WaitHeld(client);
                          client.Send(eDbgStep, DebugRequest().U32(uint32_t(c.kind)).bytes);
                          second = WaitHeld(client);
                          client.Send(eDbgRun);
                      });
        held.Run(*m_runner, m_client);
        EXPECT_EQ(first.first, tick) << c.kind;
        EXPECT_EQ(first.second, callAt) << c.kind;
        EXPECT_EQ(second.first, c.code) << c.kind;
        EXPECT_EQ(second.second, c.position) << c.kind;
    }

    // Kind 2 from inside the helper: out to the step event's next line. The breakpoint moves
    // to the helper while the game is held at the old one, and holds it again in the same step.
    std::pair<uint64_t, uint32_t> first{}, second{};
    HeldGame out(this,
                 [&](DebugClient& client)
                 {
                     WaitHeld(client);
                     client.Send(eDbgBreakpoints,
                                 DebugRequest().U32(1).U64(tick + callAt).U32(0).U32(0).bytes);
                     client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(helper).U32(1).U32(0).bytes);
                     client.Send(eDbgRun);
                     first = WaitHeld(client);
                     client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(helper).U32(0).U32(0).bytes);
                     client.Send(eDbgStep, DebugRequest().U32(2).bytes);
                     second = WaitHeld(client);
                     client.Send(eDbgRun);
                 });
    out.Run(*m_runner, m_client);
    EXPECT_EQ(first.first, helper);
    EXPECT_EQ(second.first, tick);
    EXPECT_GT(second.second, callAt);
}

TEST_F(Debugger, AHostilePeerChangesNoCode)
{
    StartGame();
    const auto addresses = ScriptAddresses();
    const uint64_t tick = addresses.at("tick");
    const std::vector<uint32_t> before(reinterpret_cast<const uint32_t*>(tick),
                                       reinterpret_cast<const uint32_t*>(tick) + m_tick.words.size());
    static uint32_t elsewhere[4] = {1, 2, 3, 4};
    const uint32_t operandAt = InstructionOffset(m_tick.words, 0) + 4; // push.v's operand word
    ASSERT_TRUE(m_client.Send(eDbgBreakpoints, DebugRequest()
                                                   .U32(3)
                                                   .U64(reinterpret_cast<uintptr_t>(elsewhere))
                                                   .U32(1)
                                                   .U32(0)
                                                   .U64(tick + 2)
                                                   .U32(1)
                                                   .U32(0)
                                                   .U64(tick + operandAt)
                                                   .U32(1)
                                                   .U32(0)
                                                   .bytes));
    m_runner->Frames(2);
    const std::vector<uint32_t> after(reinterpret_cast<const uint32_t*>(tick),
                                      reinterpret_cast<const uint32_t*>(tick) + m_tick.words.size());
    EXPECT_EQ(after, before);
    EXPECT_EQ(elsewhere[0], 1u);

    // Struct and array addresses never sent are not found.
    DebugReply structs =
        Ask(eDbgStructInstances, DebugRequest().U32(1).U64(reinterpret_cast<uintptr_t>(elsewhere)));
    EXPECT_EQ(structs.U32(), 1u);
    structs.U64();
    EXPECT_EQ(structs.U32(), 0u);
    DebugReply arrays = Ask(eDbgArrays, DebugRequest().U32(1).U64(0x1000).U32(0));
    EXPECT_EQ(arrays.U32(), 1u);
    EXPECT_EQ(arrays.U64(), 0x1000u);
    EXPECT_EQ(arrays.U32(), 0u);

    // A string whose count passes the packet's end: no reply, no harm.
    ASSERT_TRUE(m_client.Send(eDbgPoke, DebugRequest().U32(0).U32(0).U32(0).U32(0).U32(1).U32(1000).bytes));
    EXPECT_EQ(Word(Ask(eDbgSelectedInstance).bytes, 8), uint32_t(eDbgSelectedInstance));
}

TEST_F(Debugger, InstancesContainersBuffersAndPokes)
{
    StartGame();
    DebugReply instances = Ask(eDbgInstances, DebugRequest().U32(2).U32(100001).U32(uint32_t(-5)));
    EXPECT_EQ(instances.U32(), 2u);
    EXPECT_EQ(instances.U32(), 100001u);
    EXPECT_EQ(instances.U32(), 1u);
    EXPECT_EQ(instances.U32(), 100001u); // the block's id
    instances.at = instances.bytes.size() - 8;
    EXPECT_EQ(instances.U32(), uint32_t(-5));
    EXPECT_EQ(instances.U32(), 0u);

    const int32_t list = int32_t(Call("ds_list_create").val);
    Call("ds_list_add", {Num(list), Num(7)});
    DebugReply pages =
        Ask(eDbgStructures, DebugRequest().U32(1).U32(kDebugList).U32(uint32_t(list)).U32(uint32_t(-1)));
    EXPECT_EQ(pages.U32(), 1u);
    EXPECT_EQ(pages.U32(), uint32_t(kDebugList));
    EXPECT_EQ(pages.U32(), uint32_t(list));
    EXPECT_EQ(pages.U32(), 0u); // start -1 written as 0
    EXPECT_EQ(pages.U32(), 1u);
    EXPECT_EQ(pages.U32(), 1u);
    EXPECT_EQ(pages.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(pages.F64(), 7.0);

    DebugReply poke =
        Ask(eDbgPoke, DebugRequest().U32(kDebugList).U32(uint32_t(list)).U32(0).U32(0).U32(1).Text("set"));
    EXPECT_EQ(poke.U32(), 1u);
    RValue found = Call("ds_list_find_value", {Num(list), Num(0)});
    EXPECT_STREQ(RValue_Text(&found), "set");
    FREE_RValue(&found);
    Call("ds_list_destroy", {Num(list)});

    const int32_t buffer = int32_t(Call("buffer_create", {Num(3000), Num(1), Num(1)}).val);
    DebugReply blocks = Ask(eDbgBuffers, DebugRequest().U32(2).U32(uint32_t(buffer)).U32(5).U32(999).U32(0));
    EXPECT_EQ(blocks.U32(), 2u);
    EXPECT_EQ(blocks.U32(), uint32_t(buffer));
    EXPECT_EQ(blocks.U32(), 3000u);
    blocks.U32();
    blocks.U32();
    blocks.U32();
    EXPECT_EQ(blocks.U32(), 2048u); // block 5 is past the end: the last block
    EXPECT_EQ(blocks.U32(), 952u);
    blocks.at += 952;
    EXPECT_EQ(blocks.U32(), 999u);
    EXPECT_EQ(blocks.U32(), 0xFFFFFFFFu);
    Call("buffer_delete", {Num(buffer)});

    DebugReply textures = Ask(eDbgTextures, DebugRequest().U32(1).U32(12345).U32(0));
    EXPECT_EQ(textures.U32(), 1u);
    EXPECT_EQ(int32_t(textures.U32()), -1); // no such surface
}

TEST_F(Debugger, QuitRemovesTheServerAtTheNextTickAndADisconnectResumes)
{
    StartGame();
    ASSERT_TRUE(m_client.Send(eDbgStop));
    m_runner->Frames(1);
    EXPECT_TRUE(Run_Paused);
    const auto addresses = ScriptAddresses();
    ASSERT_TRUE(
        m_client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(addresses.at("tick")).U32(1).U32(0).bytes));
    m_runner->Frames(1);
    EXPECT_NE(VM::GetBreakpoint(reinterpret_cast<uint32_t*>(addresses.at("tick"))), nullptr);
    m_client.Close();
    m_runner->Frames(1);
    EXPECT_FALSE(Run_Paused);
    EXPECT_FALSE(DebuggerIsConnected());
    EXPECT_EQ(VM::GetBreakpoint(reinterpret_cast<uint32_t*>(addresses.at("tick"))), nullptr);

    ASSERT_TRUE(m_client.Connect(g_DebuggerServerPort, Pump()));
    ASSERT_TRUE(m_client.Send(eDbgQuit));
    m_runner->Frames(1);
    EXPECT_NE(g_pServer, nullptr); // still connected
    m_client.Close();
    m_runner->Frames(2);
    EXPECT_EQ(g_pServer, nullptr);
    EXPECT_NE(m_runner->debug.text.find("Killing debug server\n"), std::string::npos);
}

TEST_F(Debugger, ARestartTakesTheBreakpointsOutUntilTheGameHasRestarted)
{
    StartGame();
    m_runner->Frames(2);
    EXPECT_NE(Hits(), "real 0");
    const uint64_t tick = ScriptAddresses().at("tick");
    const uint32_t callAt = InstructionOffset(m_tick.words, 4);
    auto* const word = reinterpret_cast<uint32_t*>(tick + callAt);
    const uint32_t instruction = m_tick.words[callAt / 4];
    ASSERT_TRUE(m_client.Send(eDbgStop));
    m_runner->Frames(1);
    ASSERT_TRUE(m_client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(tick + callAt).U32(1).U32(0).bytes));
    m_runner->Frames(1);
    EXPECT_NE(*word, instruction); // the break word is in

    // The restart resumes the game with the break words out; the next step ends the game and
    // starts it again, and only then are they back.
    ASSERT_TRUE(m_client.Send(eDbgRestart));
    m_runner->Frames(1);
    EXPECT_FALSE(Run_Paused);
    ASSERT_EQ(*word, instruction);
    m_runner->Frames(1); // the old game's last step runs without stopping; the game restarts
    EXPECT_FALSE(g_DebuggerRestartingGame);
    EXPECT_EQ(Hits(), "real 0"); // the new game's instance, before its first step
    ASSERT_NE(*word, instruction);

    std::pair<uint64_t, uint32_t> held{};
    HeldGame game(this,
                  [&](DebugClient& client)
                  {
                      held = WaitHeld(client);
                      client.Send(eDbgBreakpoints,
                                  DebugRequest().U32(1).U64(tick + callAt).U32(0).U32(0).bytes);
                      client.Send(eDbgRun);
                  });
    game.Run(*m_runner, m_client);
    EXPECT_EQ(held, std::make_pair(tick, callAt));
    EXPECT_EQ(Hits(), "real 11");
}

TEST_F(Debugger, TheCallStackOfAHeldCallHasTheCallersFrame)
{
    StartGame();
    const auto addresses = ScriptAddresses();
    const uint64_t tick = addresses.at("tick"), helper = addresses.at("helper");
    ASSERT_TRUE(m_client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(helper).U32(1).U32(0).bytes));
    m_runner->Frames(1);
    std::vector<uint8_t> update;
    HeldGame game(this,
                  [&](DebugClient& client)
                  {
                      WaitHeld(client);
                      client.Send(eDbgUpdate, DebugRequest().U32(kDebugWantCallStack).bytes);
                      update = client.Receive();
                      client.Send(eDbgBreakpoints, DebugRequest().U32(1).U64(helper).U32(0).U32(0).bytes);
                      client.Send(eDbgRun);
                  });
    game.Run(*m_runner, m_client);
    DebugReply state(update, 12);
    EXPECT_EQ(state.U32(), 1u); // paused
    state.U32();
    state.U64();
    EXPECT_EQ(state.U64(), helper); // where the game is held
    EXPECT_EQ(state.U32(), 0u);
    EXPECT_EQ(state.U32(), 100001u); // self
    state.U32();
    EXPECT_EQ(state.U32(), 0u); // locals not wanted
    EXPECT_EQ(state.U32(), 0u); // self's block not wanted
    EXPECT_EQ(state.U32(), 0u); // the event's arguments
    EXPECT_EQ(state.U32(), 1u); // one frame: the step event's, at the instruction after the call
    EXPECT_EQ(state.U64(), tick);
    EXPECT_EQ(state.U32(), InstructionOffset(m_tick.words, 5));
    EXPECT_EQ(state.U32(), 100001u);
    EXPECT_EQ(state.U32(), 100001u);
    EXPECT_EQ(state.U32(), 0u); // no arguments
    EXPECT_FALSE(state.overrun);
}

TEST_F(Debugger, TheAnnouncementGoesToItsAddressAtMostTwiceASecondUntilADebuggerConnects)
{
    StartGame(false);
    const int listener = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ScopedOverride<const char*> to(g_pszDebuggerIP, "127.0.0.1");
    ScopedOverride<int32_t> port(g_DebuggerIPPort, int32_t(ntohs(address.sin_port)));
    ScopedOverride<int64_t> last(g_lastPingTime, 0);
    auto pings = [this]
    {
        const std::string& text = m_runner->debug.text;
        const std::string line = "PingIP 127.0.0.1 Port:" + std::to_string(g_DebuggerIPPort) + "\n";
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    };

    // The clock moves only as the test says.
    m_runner->clock.now = 1000000;
    DebuggerCreateIPSocket();
    m_runner->Frames(1);
    EXPECT_EQ(pings(), 1);
    char datagram[16] = {};
    pollfd arrival{listener, POLLIN, 0};
    ASSERT_EQ(poll(&arrival, 1, 10000), 1);
    EXPECT_EQ(recv(listener, datagram, sizeof datagram, MSG_DONTWAIT), 8);
    EXPECT_EQ(std::string(datagram, 8), "VTR:Ping");
    m_runner->Frames(2);
    m_runner->clock.now += kDebuggerPingInterval; // half a second on the dot: not yet
    m_runner->Frames(2);
    EXPECT_EQ(pings(), 1);
    m_runner->clock.now += 1;
    m_runner->Frames(2);
    EXPECT_EQ(pings(), 2);

    // A debugger that completes the handshake ends the announcement.
    ASSERT_TRUE(m_client.Connect(g_DebuggerServerPort, Pump()));
    EXPECT_EQ(g_IPSocket, -1);
    m_runner->clock.now += 2 * kDebuggerPingInterval;
    m_runner->Frames(2);
    EXPECT_EQ(pings(), 2);
    close(listener);
}
} // namespace

namespace
{
// An expression package of assembled code: its variables by name, no functions, its strings.
DebugRequest Package(const std::string& text)
{
    AsmCode code;
    std::string error;
    EXPECT_TRUE(Pack_Assemble(text, code, error)) << error;
    DebugRequest package;
    package.U32(uint32_t(code.words.size() * 4));
    for (uint32_t word : code.words)
        package.U32(word);
    package.U32(uint32_t(code.variables.size()));
    for (const AsmVariable& variable : code.variables)
        package.Text(variable.name).U32(1).U32(uint32_t(variable.kind)).U32(variable.at);
    package.U32(0);
    package.U32(0);
    package.U32(0);
    return package;
}

TEST_F(Debugger, WatchesEvaluateOrSayTheyCannot)
{
    StartGame();
    // A value; a runtime error (an instance variable the dummy instance lacks); a variable
    // reference patched outside the package's code (refused).
    AsmCode constant;
    std::string error;
    ASSERT_TRUE(Pack_Assemble("push.d 2.5\nconv.d.v\n", constant, error));
    DebugRequest outside;
    outside.U32(uint32_t(constant.words.size() * 4));
    for (uint32_t word : constant.words)
        outside.U32(word);
    outside.U32(1).Text("hits").U32(1).U32(uint32_t(-1)).U32(400).U32(0).U32(0).U32(0);
    DebugRequest watches;
    watches.U32(3);
    watches.U32(7).Text("2.5").Raw(Package("push.d 2.5\nconv.d.v\n").bytes);
    watches.U32(8).Text("nothing").Raw(Package("push.v self.nothing\n").bytes);
    watches.U32(9).Text("outside").Raw(outside.bytes);
    DebugReply reply = Ask(eDbgWatches, watches);
    ASSERT_EQ(reply.U32(), 3u);
    EXPECT_EQ(reply.U32(), 7u);
    EXPECT_EQ(reply.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(reply.F64(), 2.5);
    for (uint32_t id : {8u, 9u})
    {
        EXPECT_EQ(reply.U32(), id);
        EXPECT_EQ(reply.U32(), uint32_t(VALUE_STRING));
        EXPECT_EQ(reply.Text(), "Unable to evaluate");
    }
    EXPECT_EQ(reply.Left(), 0u);
    EXPECT_TRUE(m_runner->Running());
    DebugReply none = Ask(eDbgWatches, DebugRequest().U32(0));
    EXPECT_EQ(none.U32(), 0u);
}

TEST_F(Debugger, TheWatchesInstanceOutlivesACollectionWhileTheRoomRunsAndGoesWithTheGame)
{
    // Outside any running code a watch's self is the instance kept for watches: what one watch
    // stores there, the next reads after a full collection; a new game has a new one.
    StartGame();
    auto watch = [this](const char* code)
    {
        DebugRequest request;
        request.U32(1).U32(1).Text("w").Raw(Package(code).bytes);
        DebugReply reply = Ask(eDbgWatches, request);
        reply.U32();
        reply.U32();
        return std::vector<uint8_t>(reply.bytes.begin() + long(reply.at), reply.bytes.end());
    };
    const std::vector<uint8_t> stored = watch("push.d 7.5\npop.v.d self.hits\npush.v self.hits\n");
    EXPECT_EQ(stored, DebugRequest().U32(VALUE_REAL).F64(7.5).bytes);
    RValue done = Call("gc_collect");
    FREE_RValue(&done);
    m_runner->Frames(3); // the collection runs at the next step; its frees may follow later
    EXPECT_EQ(watch("push.v self.hits\n"), stored);
    ASSERT_TRUE(m_client.Send(eDbgRestart));
    m_runner->Frames(3);
    EXPECT_EQ(watch("push.v self.hits\n"), DebugRequest().U32(VALUE_STRING).Text("Unable to evaluate").bytes);
}

TEST_F(Debugger, ConditionsStopAboveAHalfOrOnAnError)
{
    StartGame();
    const uint64_t tick = ScriptAddresses().at("tick");
    const uint32_t callAt = InstructionOffset(m_tick.words, 4);
    auto condition = [](const std::string& code)
    {
        DebugRequest bytes;
        bytes.Text("cond").Raw(Package(code).bytes);
        return bytes.bytes;
    };
    const struct
    {
        const char* code;
        bool stops;
    } cases[] = {{"push.d 0.5\nconv.d.v\n", false},
                 {"push.d 0.51\nconv.d.v\n", true},
                 {"push.v self.nothing\n", true}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = condition(c.code);
        ASSERT_TRUE(m_client.Send(
            eDbgBreakpoints,
            DebugRequest().U32(1).U64(tick + callAt).U32(1).U32(uint32_t(bytes.size())).Raw(bytes).bytes));
        m_runner->Frames(1); // set after this frame's step
        std::atomic<bool> held{false};
        const std::vector<uint8_t> clear = DebugRequest().U32(1).U64(tick + callAt).U32(0).U32(0).bytes;
        HeldGame game(this,
                      [&](DebugClient& client)
                      {
                          if (!c.stops) return;
                          held = WaitHeld(client).first == tick;
                          client.Send(eDbgBreakpoints, clear);
                          client.Send(eDbgRun);
                      });
        game.Run(*m_runner, m_client);
        EXPECT_EQ(held.load(), c.stops) << c.code;
        if (c.stops) continue;
        ASSERT_TRUE(m_client.Send(eDbgBreakpoints, clear));
        m_runner->Frames(1);
    }
}
} // namespace
