// The game-structure dump (command 2) and the debug-info file (command 21), and the record of
// the code buffers the dump reported, which breakpoints must fall in.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/Function.h"
#include "Files/Code/VMDefs.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Event/Event_Class.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
// U32 appends a tag low byte first, so 0x5645525F travels as the bytes 5F 52 45 56. The peer has
// to compare it as a number, not as four characters in reading order.
constexpr uint32_t kTagVersion = 0x5645525F;   // "VER_"
constexpr uint32_t kTagCode = 0x434F4445;      // "CODE"
constexpr uint32_t kTagObjects = 0x4F424A5F;   // "OBJ_"
constexpr uint32_t kTagScripts = 0x53435254;   // "SCRT"
constexpr uint32_t kTagNames = 0x46554E43;     // "FUNC"
constexpr uint32_t kTagCreation = 0x43434F44;  // "CCOD"
constexpr uint32_t kTagTimelines = 0x544D4C4E; // "TMLN"
constexpr uint32_t kStructureVersion = 12;
// WriteEvents sends exactly this many counted lists per object and no type number with them. The
// peer tells the types apart by position, so another value here shifts everything that follows in
// the reply.
constexpr int32_t kEventTypes = 15;
constexpr uint32_t kPlatformCode = 1;
// Word positions inside a room's stored instance record, read through Wad_IntWord: the object
// index, then the code entry of the instance's creation code.
constexpr int32_t kInstanceObjectWord = 2;
constexpr int32_t kInstanceCodeWord = 4;

// The code buffers the last dump reported: where breakpoints may go.
struct ReportedCode
{
    // Borrowed from the block's VMBuffer, not copied. Debug_IsReportedInstruction reads
    // instruction words through it, so an entry is usable only while that buffer lives.
    const uint8_t* start;
    int32_t size;
};
std::vector<ReportedCode> g_reportedCode;

// A code block's code address (0 for a block without bytecode), noted as reported.
uint64_t CodeAddress(const CCode* code)
{
    // Recording is a side effect of asking for the address: whatever section mentions a block also
    // makes its buffer a place for breakpoints.
    const VMBuffer* buffer = code ? code->m_pVM : nullptr;
    if (!buffer || !buffer->start || buffer->size <= 0) return 0;
    // The same block turns up in several sections (the code list, events, scripts, rooms,
    // timelines), so a buffer already noted is not added again.
    if (std::none_of(g_reportedCode.begin(), g_reportedCode.end(),
                     [&](const ReportedCode& r) { return r.start == buffer->start; }))
        g_reportedCode.push_back({buffer->start, buffer->size});
    return reinterpret_cast<uintptr_t>(buffer->start);
}

void AddVMCodeBuffers(DebugWriter& out)
{
    out.U32(kTagCode);
    const uint32_t count = out.Counted(
        [&]
        {
            uint32_t buffers = 0;
            for (const CCode* code = g_pFirstCode; code; code = code->m_pNext, ++buffers)
            {
                out.U32(uint32_t(code->m_CodeIndex));
                out.String(code->m_name);
                // The address is not sent in this section; the call is made for its side effect of
                // noting the buffer as reported.
                CodeAddress(code);
            }
            return buffers;
        });
    dbg_csol->Output("%d code buffers added (%d)\n", int32_t(count), int32_t(out.Size()));
}

// Makes one full pass over the event table per type. The key packs two numbers: the type in the
// high 32 bits, the event number in the low ones, so 0x0000000300000001 is event 1 of type 3.
// Entries go out in table order, unsorted.
void WriteEvents(DebugWriter& out, CObjectVT* object)
{
    const auto& events = object->m_Events;
    for (int32_t type = 0; type < kEventTypes; ++type)
        out.Counted(
            [&]
            {
                uint32_t count = 0;
                for (int32_t i = 0; i < events.m_curSize; ++i)
                {
                    const auto& element = events.m_elements[i];
                    // A hash of 0 or less marks an unused slot, whose key and value must not be
                    // read.
                    if (element.hash <= 0 || int32_t(element.k >> 32) != type) continue;
                    const CEvent* event = element.v;
                    const CCode* code = event ? event->m_code : nullptr;
                    out.U32(uint32_t(element.k & 0xFFFFFFFFu));
                    // An event without code still fills its four fields: index 0xFFFFFFFF, address
                    // 0 and the text "<null>". The entry layout therefore does not depend on the
                    // code.
                    out.U32(code ? uint32_t(code->m_CodeIndex) : 0xFFFFFFFFu);
                    out.U64(CodeAddress(code));
                    out.String(code ? code->m_name : nullptr);
                    ++count;
                }
                return count;
            });
}

void TraverseObjects(DebugWriter& out)
{
    out.U32(kTagObjects);
    out.Counted(
        [&]
        {
            uint32_t count = 0;
            // Without the object table the section is still complete: its tag and a count of 0.
            if (!g_ObjectHash) return count;
            // The mask is the highest bucket number, hence `<=`: a mask of 63 means 64 buckets.
            for (int32_t b = 0; b <= g_ObjectHash->m_HashingMask; ++b)
                for (auto* node = g_ObjectHash->m_pHashingTable[b].m_pFirst; node; node = node->m_pNext)
                {
                    CObjectVT* object = node->m_pObj;
                    if (!object) continue;
                    out.U32(uint32_t(object->m_ObjectIndex));
                    out.U32(object->m_Flags & 0x7u);
                    out.U32(uint32_t(object->m_SpriteIndex));
                    out.U32(uint32_t(object->m_MaskIndex));
                    out.U32(uint32_t(object->m_Depth));
                    out.U32(uint32_t(object->m_ParentIndex));
                    out.String(object->m_pName);
                    WriteEvents(out, object);
                    ++count;
                }
            return count;
        });
}

void AddScripts(DebugWriter& out)
{
    out.U32(kTagScripts);
    out.Counted(
        [&]
        {
            uint32_t count = 0;
            // A missing script still gets an entry, with index -1 and the name "<null>", so the
            // position in the list is the script index.
            for (int32_t i = 0; i < Script_Number(); ++i, ++count)
            {
                const CScript* script = Script_Data(i);
                const CCode* code = script ? script->m_pCode : nullptr;
                const int32_t index = code ? code->m_CodeIndex : -1;
                out.U32(uint32_t(index));
                // The two addresses are present only for an index of 0 or more. A reader must test
                // the index before it knows where the name starts.
                if (index >= 0)
                {
                    const uint64_t address = CodeAddress(code);
                    out.U64(address);
                    // Where the script begins inside its buffer: a buffer at 0x1000 with an offset
                    // of 0x20 gives 0x1020. Without bytecode both addresses are 0.
                    out.U64(address ? address + uint64_t(code->m_offset) : 0);
                }
                out.String(script ? script->m_pName : nullptr);
            }
            return count;
        });
}

void AddFunctionNames(DebugWriter& out)
{
    out.U32(kTagNames);
    out.U32(uint32_t(the_numb));
    for (int32_t i = 0; i < the_numb; ++i)
    {
        const char* name = nullptr;
        Code_Function_GET_the_function(i, &name, nullptr, nullptr);
        out.String(name);
    }
    out.Counted(
        [&]
        {
            uint32_t count = 0;
            // Empty name slots are skipped, so position says nothing here and each name carries
            // its variable id. The count is patched in afterwards.
            for (int32_t i = 0; i < g_VarNamesInstance.count; ++i)
                if (g_VarNamesInstance.items[i])
                {
                    out.S32(i + kScriptVariableIdBase);
                    out.String(g_VarNamesInstance.items[i]);
                    ++count;
                }
            return count;
        });
    // A negative count would go out as a huge unsigned number while the loop below writes no text;
    // the clamp keeps the two in step.
    out.U32(uint32_t(std::max(g_QXStringCount, 0)));
    for (int32_t i = 0; i < g_QXStringCount; ++i)
        out.String(Code_StringTableText(i));
}

void AddCreationCode(DebugWriter& out)
{
    out.U32(kTagCreation);
    const int32_t rooms = Room_Number();
    out.U32(uint32_t(std::max(rooms, 0)));
    const int32_t names = g_DebugServerHooks.instanceNameCount();
    // Numbers the written instances across all rooms and is not reset per room, because
    // instanceName is indexed by this running number.
    int32_t running = 0;
    for (int32_t r = 0; r < rooms; ++r)
    {
        const CRoom* room = Room_Data(r);
        out.String(room ? room->m_pName : nullptr);
        const CCode* creation = room ? room->m_code : nullptr;
        if (creation)
        {
            out.U32(uint32_t(creation->m_CodeIndex));
            out.U64(CodeAddress(creation));
        }
        else
        {
            // No address follows in this case, unlike in the timeline section, where a missing
            // code still sends a 0 address.
            out.U32(0xFFFFFFFFu);
        }
        const RoomRecordList* stored = room ? room->m_pStorageInstances : nullptr;
        out.Counted(
            [&]
            {
                uint32_t count = 0;
                for (int32_t i = 0; stored && i < stored->m_Count; ++i)
                {
                    const uint8_t* record = stored->m_pItems[i];
                    if (!record) continue;
                    const int32_t object = Wad_IntWord(record, kInstanceObjectWord);
                    const CCode* code = Code_GetEntry(Wad_IntWord(record, kInstanceCodeWord));
                    // A record skipped here takes no running number, so changing this test changes
                    // which name the later instances get.
                    if (object < 0 || !code || code->m_CodeIndex == -1) continue;
                    out.U32(uint32_t(code->m_CodeIndex));
                    out.U64(CodeAddress(code));
                    out.String(running < names ? g_DebugServerHooks.instanceName(running) : nullptr);
                    out.U32(uint32_t(object));
                    ++running;
                    ++count;
                }
                return count;
            });
    }
}

void AddTimelineCode(DebugWriter& out)
{
    out.U32(kTagTimelines);
    const int32_t timelines = TimeLine_Number();
    out.U32(uint32_t(std::max(timelines, 0)));
    for (int32_t t = 0; t < timelines; ++t)
    {
        const CTimeLine* timeline = TimeLine_Data(t);
        out.String(timeline ? TimeLine_Name(t) : nullptr);
        const int32_t moments = timeline ? timeline->GetCount() : 0;
        out.U32(uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m)
        {
            const CEvent* event = timeline->GetEvent(m);
            // A script entry is reported like a moment without code: index 0xFFFFFFFF and address
            // 0, with its step still sent.
            const CCode* code = event && !CTimeLine::IsScriptEntry(event) ? event->m_code : nullptr;
            out.U32(uint32_t(timeline->GetStep(m)));
            out.U32(code ? uint32_t(code->m_CodeIndex) : 0xFFFFFFFFu);
            out.U64(CodeAddress(code));
        }
    }
}

void Send(qxSocket* socket, DebugWriter& reply)
{
    // The u32 at offset 4 receives the total size, header included. The reply must already hold at
    // least 8 header bytes when it reaches this file, or the patch would overwrite content.
    reply.Patch(4, uint32_t(reply.Size()));
    Debug_SendAll(socket, reply.bytes.data(), reply.Size());
}
} // namespace

void Debug_SendGameStructure(qxSocket* socket, DebugWriter& reply)
{
    // Must come before the sections, since CodeAddress only appends: buffers of an earlier dump
    // would otherwise stay valid for breakpoints.
    g_reportedCode.clear();
    reply.U32(kTagVersion);
    reply.U32(kStructureVersion);
    reply.U32(kPlatformCode);
    // The sections carry no lengths, so the peer can find the next one only by reading the
    // previous one through. Their order and layout belong together with kStructureVersion.
    AddVMCodeBuffers(reply);
    TraverseObjects(reply);
    AddScripts(reply);
    AddFunctionNames(reply);
    AddCreationCode(reply);
    AddTimelineCode(reply);
    Send(socket, reply);
}

void Debug_SendQXDebug(qxSocket* socket, DebugWriter& reply)
{
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    g_DebugServerHooks.debugFile(&bytes, &size);
    // With no debug file the body is a single u32 0, so the peer still gets a reply.
    if (bytes && size > 0)
        reply.Raw(bytes, size_t(size));
    else
        reply.U32(0);
    dbg_csol->Output("Debug_SendQXDebug: packet size %d\n", int32_t(reply.Size()));
    Send(socket, reply);
}

bool Debug_IsReportedInstruction(const uint32_t* address)
{
    const auto* at = reinterpret_cast<const uint8_t*>(address);
    for (const ReportedCode& code : g_reportedCode)
    {
        // The range is half open: the address just past the last byte belongs to no instruction of
        // this buffer.
        if (at < code.start || at >= code.start + code.size) continue;
        const int64_t offset = at - code.start;
        if (offset % 4 != 0) return false;
        // Walk the instructions from the buffer's start: the address must be one's first word.
        for (int64_t walk = 0; walk < code.size;)
        {
            // With instructions of 8 and 4 bytes the walk stops at 0, 8 and 12. Offset 8 is
            // accepted, while 4 is refused because it lies inside the first instruction.
            if (walk == offset) return true;
            if (walk > offset) return false;
            uint32_t word;
            std::memcpy(&word, code.start + walk, 4);
            walk += VM_InstructionSize(word);
        }
        return false;
    }
    return false;
}

void Debug_ForgetReportedCode()
{
    // From here on Debug_IsReportedInstruction refuses every address until the next dump fills the
    // table again.
    g_reportedCode.clear();
}
