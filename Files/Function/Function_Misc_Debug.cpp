// Debug messages and switches, the call stack, the collector's controls and statistics, and the
// window, program and clipboard rows (the last do nothing on this platform).
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Rows.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Header.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryLog.h"
#include "Platform/MemoryManager.h"

// Script routines that print debug text, run debug commands and report on or steer the running
// program. Messages and events both end by passing their text to the debugger tag, and an event is
// first matched against a table of commands that mostly flip global switches. Those switches, like
// the collector requests, are only stored here, so their effect shows wherever the globals are
// read. Routines that answer the script write into result, and those that fill its fields by hand
// release the old value first.
bool g_ForceBreakOnError = false;

namespace
{
// Longest message printed as one line; longer ones go out in pieces one byte shorter.
constexpr size_t kMessageLine = 1024;

// The per-frame debug tag of a message, for the newer data layout's release builds. The text is
// data, never a format.
void TagForDebugger(const char* text)
{
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(1, "%s", text);
}

// Reached only through the ResourceCounts command. Its lines go to dbg_csol, while script messages
// go to rel_csol.
void PrintResourceCounts()
{
    dbg_csol->Output("Resource Counts\n");
    // Live containers: the tables' used counts only ever grow.
    dbg_csol->Output("DS Lists: %d\n", int32_t(CountDsListEntries()));
    // The casts give %d the int it needs in a variadic call, whatever type the counter returns.
    dbg_csol->Output("DS Maps: %d\n", int32_t(CountDsMapEntries()));
    dbg_csol->Output("DS Queues: %d\n", int32_t(CountDsQueueEntries()));
    dbg_csol->Output("DS Grids: %d\n", int32_t(CountDsGridEntries()));
    dbg_csol->Output("DS Priority: %d\n", int32_t(CountDsPrioEntries()));
    dbg_csol->Output("DS Stacks: %d\n", int32_t(CountDsStackEntries()));
    dbg_csol->Output("MP Grids: %d\n", CountMpGridEntries());
    // With no current room the line is left out, not printed as 0.
    if (Run_Room) dbg_csol->Output("Instances: %d\n", Run_Room->m_Active.m_Count);
    dbg_csol->Output("Sprites: %d\n", Sprite_Number());
    dbg_csol->Output("Surfaces: %d\n", GR_Surface_Count());
    dbg_csol->Output("Paths: %d\n", CountPaths());
    dbg_csol->Output("Buffers: %d\n", g_BufferCount);
    dbg_csol->Output("Fonts: %d\n", CountFonts());
    dbg_csol->Output("Rooms: %d\n", Room_Number());
    dbg_csol->Output("Timelines: %d\n", TimeLine_Number());
    dbg_csol->Output("Audio Emitters: %d\n", CountAudioEmitters());
    dbg_csol->Output("Particle Systems: %d\n", CountParticleSystems());
    dbg_csol->Output("Particle Types: %d\n", CountParticleTypes());
    dbg_csol->Output("Particle Emitters: %d\n", activeParticleEmitters);
}

// The commands "debug_event" recognises: the text matches a command when it begins with the
// command's name; only the first match acts.
struct DebugCommand
{
    // Compared over its own length, so a name that begins another name would have to stand after
    // it. No entry begins another at present, so their order is free.
    const char* name;
    // A plain function pointer: a lambda fits only while it captures nothing.
    void (*run)();
};
// CheckGLError is recognised but does nothing; it still ends the search like any other match.
const DebugCommand kDebugCommands[] = {
    {"DumpMemory", [] { MemoryManager::DumpMemory(); }},
    {"CheckGLError", [] {}},
    {"VMTraceOn", [] { g_fVMDebug = true; }},
    {"VMTraceOff", [] { g_fVMDebug = false; }},
    {"VMBadRefsIgnore", [] { g_fJSIgnoreBadRefs = true; }},
    {"VMBadRefsCrash", [] { g_fJSIgnoreBadRefs = false; }},
    {"MultithreadGCOn", [] { g_TargetMultithreadedGC = true; }},
    {"MultithreadGCOff", [] { g_TargetMultithreadedGC = false; }},
    {"OutputDebugOn", [] { g_OutputDebugOutput = true; }},
    {"OutputDebugOff", [] { g_OutputDebugOutput = false; }},
    {"BreakOnError", [] { g_ForceBreakOnError = true; }},
    {"ResourceCounts", PrintResourceCounts},
};
} // namespace

// A string value is printed from its own storage. Any other kind is first turned into text in a
// buffer that this function must free.
void QXKSC_show_debug_message(const RValue& value)
{
    const char* own = KIND_RValue(&value) == VALUE_STRING ? RValue_Text(&value) : nullptr;
    char* converted = nullptr;
    if (!own) GetTextFromArg(&value, 64, &converted);
    // This pointer moves forward in the long case, so own and converted keep the start of the text
    // for the tag and the release.
    const char* text = own ? own : converted;
    size_t left = std::strlen(text);
    // 1024 bytes still go out whole; 1025 become a piece of 1023 and a last line of 2.
    if (left <= kMessageLine)
        rel_csol->Output("%s\n", text);
    else
    {
        char piece[kMessageLine];
        // The strict comparison leaves 1 to 1023 bytes for the closing line: 2046 bytes give one
        // piece of 1023 and a last line of 1023.
        while (left > kMessageLine - 1)
        {
            std::memcpy(piece, text, kMessageLine - 1);
            // memcpy brings no terminator along, and %s needs one.
            piece[kMessageLine - 1] = '\0';
            // No newline here, so the pieces join up into one line of output.
            rel_csol->Output("%s", piece);
            text += kMessageLine - 1;
            left -= kMessageLine - 1;
        }
        rel_csol->Output("%s\n", text);
    }
    // Tags the whole message from its start, and must run before the buffer is freed.
    TagForDebugger(own ? own : converted);
    if (converted) QXFree(converted);
}

BUILTIN_ROUTINE(F_ShowDebugMessage)
{
    const ArgumentView arg(argc, args);
    QXKSC_show_debug_message(arg[0]);
}

// Changes one bit and keeps the other display flags: 5 becomes 7 when switched on and 5 again when
// switched off.
BUILTIN_ROUTINE(F_ShowDebugOverlay)
{
    const ArgumentView arg(argc, args);
    if (arg.Bool(0))
        GraphicsPerf::ms_DisplayFlags |= 2u;
    else
        GraphicsPerf::ms_DisplayFlags &= ~2u;
}

BUILTIN_ROUTINE(F_DebugEvent)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    // Logged before the search, so the event is recorded ahead of the command's effects and even
    // when nothing matches.
    memLogEvent("%s", text);
    for (const DebugCommand& command : kDebugCommands)
    {
        // Case matters, and trailing text is accepted: "VMTraceOn now" runs VMTraceOn.
        if (std::strncmp(text, command.name, std::strlen(command.name)) != 0) continue;
        command.run();
        break;
    }
    TagForDebugger(text);
}

// The compiled code's call stack below the running function: "name" or "name:line" (line + 1)
// for each caller, innermost first, then the real 0.
BUILTIN_ROUTINE(F_VMGetCallStack)
{
    // The list is walked twice, first to size the array once and then to fill it. Both walks must
    // skip the running function's own entry, or the indexes would not fit the length.
    int32_t callers = 0;
    const SQXStackTrace* first = SQXStackTrace::s_pStart;
    for (const SQXStackTrace* entry = first ? first->next : nullptr; entry; entry = entry->next)
        ++callers;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RELEASE_RValue(&result);
    result.pArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // The result is already a complete array value here, so leaving early is still a valid return.
    if (!Array_SetLength(array, callers + 1)) return;
    int32_t i = 0;
    for (const SQXStackTrace* entry = first ? first->next : nullptr; entry; entry = entry->next, ++i)
    {
        const char* name = entry->name ? entry->name : "";
        // A negative line means there is no line to show, so the name stands alone.
        if (entry->line < 0)
            QXCreateString(Array_GetEntry(array, i), name);
        else
        {
            // Widened before adding 1, so the largest int32_t cannot overflow. A stored line of 0
            // reads "name:1".
            std::string text = std::string(name) + ":" + std::to_string(int64_t(entry->line) + 1);
            QXCreateString(Array_GetEntry(array, i), text.c_str());
        }
    }
    // With two callers, slots 0 and 1 hold text and slot 2 holds this 0.
    SetReal(Array_GetEntry(array, callers), 0);
}

// Leaves result as the caller set it.
BUILTIN_ROUTINE(F_DoNothing) {}

BUILTIN_ROUTINE(F_WindowHandle)
{
    RELEASE_RValue(&result);
    result.ptr = g_MiscShell.window();
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_WindowDevice)
{
    RELEASE_RValue(&result);
    result.ptr = g_MiscShell.glContext();
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// The collector.

BUILTIN_ROUTINE(F_GCCollect)
{
    // Only requests a collection; no object is visited during this call.
    g_fForceSingleGC = true;
    g_GenToCollect = 3; // up to the oldest of the four generations
}

BUILTIN_ROUTINE(F_GCEnable)
{
    const ArgumentView arg(argc, args);
    g_fDoGC = arg.Bool(0);
}

BUILTIN_ROUTINE(F_GCIsEnabled)
{
    ReplaceReal(&result, g_fDoGC ? 1 : 0);
}

// Mixes two moments: the totals come from the last collection, while the objects per generation
// are counted now.
BUILTIN_ROUTINE(F_GCGetStats)
{
    double touched = 0, collected = 0, traversal = 0;
    // The range test protects the index into g_GCGens. Until a collection has run, the three
    // totals stay 0.
    if (g_fDidGC && g_LastGenCollected >= 0 && g_LastGenCollected <= 3)
    {
        const CGCGeneration& gen = g_GCGens[g_LastGenCollected];
        touched = gen.m_touched;
        collected = gen.m_freed;
        traversal = double(gen.m_duration);
    }
    double perGeneration[4] = {0, 0, 0, 0};
    // Walks the table's full capacity because slots may be empty, so the cost follows the table's
    // size and not the number of objects.
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
    {
        const QXObjectBase* object = g_slotObjects.m_objects[i];
        if (object && object->m_generation >= 0 && object->m_generation <= 3)
            ++perGeneration[object->m_generation];
    }

    RELEASE_RValue(&result);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    QXObjectBase* stats = result.pObj;
    // Makes the new struct the current context while its members are stored, as the collector's
    // write barrier expects.
    ContextStackScope scope(stats);
    stats->Add("objects_touched", touched, 0);
    stats->Add("objects_collected", collected, 0);
    stats->Add("traversal_time", traversal, 0);
    stats->Add("collection_time", double(g_GCThreadExecutionTime.load()), 0);
    stats->Add("gc_frame", double(g_GCframe), 0);
    // Passed on unchecked, even when it was out of range and the totals above stayed 0.
    stats->Add("generation_collected", double(g_LastGenCollected), 0);
    // Must agree with the size of perGeneration and the array length below.
    stats->Add("num_generations", 4.0, 0);
    RValue counts;
    counts.pArray = ARRAY_RefAlloc();
    counts.flags = 0;
    counts.kind = VALUE_ARRAY;
    if (Array_SetLength(counts.pArray, 4))
        for (int32_t i = 0; i < 4; ++i)
            SetReal(Array_GetEntry(counts.pArray, i), perGeneration[i]);
    stats->Add("num_objects_in_generation", counts, 0);
    FREE_RValue(&counts); // the member holds the array's one reference now
}
