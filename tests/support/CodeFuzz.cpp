#include "support/CodeFuzz.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/VM.h"
#include "Files/Code/VMFrame.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Runner.h"
#include "Platform/MemoryLimit.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/ScopedOverride.h"
#include "support/WadFuzz.h"

namespace
{
uint32_t LoadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// A small generator of its own, so a seed gives the same mutants everywhere.
struct WordRandom
{
    uint64_t state;
    uint32_t Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

// What the mutations splice in so that inputs reach pointer values and element references: the
// element operations of break (read, write, nested: each follows a reference), the variable bit
// that makes array access give an element reference, and the scopes that take their object from
// the stack (a target, a property). The seeds bring the calls (ptr, event_user) to copy.
uint32_t DictionaryWord(uint32_t word, WordRandom& random)
{
    switch (random.Below(3))
    {
    case 0:
        return VM_STEP_WORD | (uint32_t(-2 - int32_t(random.Below(3))) & 0xFFFF);
    case 1:
        return word ^ VM_VAR_ELEMENT;
    default:
    {
        const int32_t scope = random.Below(2) ? VMScope::StackTarget : VMScope::Property;
        return (word & 0xFFFF0000u) | (uint32_t(scope) & 0xFFFF);
    }
    }
}
} // namespace

bool CodeFuzz_CodeSpan(const uint8_t* data, size_t size, size_t& start, size_t& length)
{
    const int64_t payload = Pack_FindChunk(std::vector<uint8_t>(data, data + size), "CODE");
    if (payload < 8 || size_t(payload) + 4 > size) return false;
    const uint32_t chunkBytes = LoadWord(data + payload - 4);
    const uint32_t count = LoadWord(data + payload);
    // The count, the entry table, then 20 bytes per entry, then the code.
    const uint64_t code = uint64_t(payload) + 4 + 24ull * count;
    const uint64_t end = std::min<uint64_t>(uint64_t(payload) + chunkBytes, size);
    if (count == 0 || code + 4 > end) return false;
    start = size_t(code);
    length = size_t((end - code) & ~uint64_t(3));
    return true;
}

bool CodeFuzz_Mutate(uint8_t* data, size_t size, uint32_t seed, int words)
{
    size_t start = 0, length = 0;
    if (!CodeFuzz_CodeSpan(data, size, start, length)) return false;
    WordRandom random{seed * 2654435761ull + 1};
    const uint32_t count = uint32_t(length / 4);
    for (int i = 0; i < words; ++i)
    {
        uint8_t* at = data + start + 4 * random.Below(count);
        uint32_t word = LoadWord(at);
        switch (random.Below(7))
        {
        case 0: // any word
            word = random.Next();
            break;
        case 1: // the operand types
            word ^= (random.Below(255) + 1) << 16;
            break;
        case 2: // the handler
            word = (word & ~(0x1Fu << 24)) | (random.Below(32) << 24);
            break;
        case 3: // the low half: counts, scopes, displacements, modes
            word ^= random.Below(0x10000);
            break;
        case 4: // another word of the code
            word = LoadWord(data + start + 4 * random.Below(count));
            break;
        case 5: // the break mark, or one bit
            word = random.Below(2) ? (word | 0xFF000000u) : word ^ (1u << random.Below(32));
            break;
        default:
            word = DictionaryWord(word, random);
            break;
        }
        std::memcpy(at, &word, 4);
    }
    return true;
}

std::vector<uint8_t> CodeFuzz_Sample(const std::string& source, std::string& error)
{
    std::vector<uint8_t> bytes;
    const std::string folder = source + "/Tools/Packer/samples/bytecode";
    if (!WadFuzz_PackDescription(folder + "/game.json", folder, bytes, error)) bytes.clear();
    return bytes;
}

namespace
{
// The transcript being written by the running CodeFuzz_Run, null between runs.
std::string* g_transcript = nullptr;

// A message with every hexadecimal number ("0x..."; a pointer's text) as "0x?": where the heap put
// an object differs from run to run.
std::string WithoutAddresses(const char* message)
{
    std::string out;
    for (const char* c = message; *c; ++c)
    {
        out += *c;
        if (c[0] != '0' || (c[1] != 'x' && c[1] != 'X') || !std::isxdigit(static_cast<unsigned char>(c[2])))
            continue;
        out += "x?";
        for (c += 2; std::isxdigit(static_cast<unsigned char>(c[1]));)
            ++c;
    }
    return out;
}

// The consoles' text without the lines of the heap's total, which counts the process's blocks, not
// the game's; addresses as WithoutAddresses gives them.
std::string ConsoleText(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind("Total memory used = ", 0) != 0) out += WithoutAddresses(line.c_str()) + "\n";
        at = end + 1;
    }
    return out;
}

void NoteError(const char* message, const VMExec* exec)
{
    if (!g_transcript) return;
    std::string& out = *g_transcript;
    out += "error";
    if (exec)
        out += std::string(" in ") + (exec->name ? exec->name : "<unknown>") + " at " +
               std::to_string(exec->currentInstruction);
    out += ": " + WithoutAddresses(message) + "\n";
}

// A value as text, without addresses: arrays to a depth of 3 and their first 16 elements, strings
// to 200 bytes, an object by its kind only (its identity is an address).
void Describe(std::string& out, const RValue& value, int depth = 0)
{
    char text[64];
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
        std::snprintf(text, sizeof text, "%.17g", value.val);
        out += text;
        return;
    case VALUE_INT32:
        out += "i32 " + std::to_string(value.v32);
        return;
    case VALUE_INT64:
        out += "i64 " + std::to_string(value.v64);
        return;
    case VALUE_BOOL:
        std::snprintf(text, sizeof text, "bool %.17g", value.val);
        out += text;
        return;
    case VALUE_STRING:
    {
        const char* thing = value.pRefString ? value.pRefString->m_thing : nullptr;
        const std::string whole = thing ? thing : "";
        out += '"' + whole.substr(0, 200) + (whole.size() > 200 ? "...\"" : "\"");
        return;
    }
    case VALUE_ARRAY:
    {
        const RefDynamicArrayOfRValue* array = value.pArray;
        const int32_t length = array ? array->length : 0;
        out += "array " + std::to_string(length);
        if (depth >= 3 || !array || !array->m_Array) return;
        out += " [";
        for (int32_t i = 0; i < std::min(length, 16); ++i)
        {
            if (i) out += ", ";
            Describe(out, array->m_Array[i], depth + 1);
        }
        out += length > 16 ? ", ...]" : "]";
        return;
    }
    case VALUE_OBJECT:
        out += "object " + std::to_string(value.pObj ? value.pObj->m_objectType : -1);
        return;
    default:
        out += "kind " + std::to_string(KIND_RValue(&value));
        return;
    }
}

// An object's variables by id: its slot array, then its property hash in bucket order.
void DescribeVariables(std::string& out, const QXObjectBase* object)
{
    auto one = [&](int32_t id, const RValue& value)
    {
        if (KIND_RValue(&value) == VALUE_UNSET) return;
        out += " " + std::to_string(id) + "=";
        Describe(out, value);
    };
    if (object->m_slots)
        for (uint32_t id = 0; id < object->m_slotCount; ++id)
            one(int32_t(id), object->m_slots[id]);
    if (const PropertyHash* hash = object->m_propertyHash)
        for (int32_t i = 0; i < hash->m_curSize; ++i)
        {
            const auto& element = hash->m_elements[i];
            if (element.hash > 0 && element.v) one(element.k, *element.v);
        }
}

// The room's instances (active, then deactivated, in list order) and the global variables.
void DescribeWorld(std::string& out)
{
    out += "world:\n";
    for (const RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (const CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
        {
            char text[160];
            std::snprintf(
                text, sizeof text,
                "instance %d object %d at %.9g,%.9g sprite %d image %.9g speed %.9g:", instance->m_ID,
                instance->m_ObjectIndex, double(instance->m_x), double(instance->m_y),
                instance->m_SpriteIndex, double(instance->m_ImageIndex), double(instance->m_speed));
            out += text;
            DescribeVariables(out, instance);
            out += "\n";
        }
    if (g_pGlobal)
    {
        out += "global:";
        DescribeVariables(out, g_pGlobal);
        out += "\n";
    }
}

const char* OutcomeName(CodeFuzzOutcome outcome)
{
    switch (outcome)
    {
    case CodeFuzzOutcome::NotStarted:
        return "not started";
    case CodeFuzzOutcome::Ended:
        return "ended";
    default:
        return "stopped";
    }
}

// The line of `text` at which it first differs from `other` (from 1).
size_t FirstDifferentLine(const std::string& text, const std::string& other)
{
    size_t line = 1;
    for (size_t i = 0; i < text.size() && i < other.size() && text[i] == other[i]; ++i)
        line += text[i] == '\n';
    return line;
}

// A transcript for a report: at most 300 lines.
std::string Cut(const std::string& text)
{
    size_t at = 0;
    for (int line = 0; line < 300; ++line)
    {
        at = text.find('\n', at);
        if (at == std::string::npos) return text;
        ++at;
    }
    return at == text.size() ? text : text.substr(0, at) + "... (cut)\n";
}

// The largest engine block a run may take. An array near it is marked and cleared by every
// collection of the run's frames: at 64 MiB (4 million elements) that was seconds an input, at
// 2 MiB (131,072 elements) it is a fraction of one. A value stack grows to 1 MiB within it:
// recursion deeper than some 8,000 calls ends as a stack overflow.
constexpr uint64_t kRunBlockLimit = uint64_t(2) << 20;
} // namespace

CodeFuzzRun CodeFuzz_Run(const uint8_t* data, size_t size, bool debugLoop, int64_t instructions)
{
    CodeFuzzRun run;
    std::string errors;
    WadFuzzLook look;
    std::string world;
    look.afterFrames = [&]
    {
        if (Run_Running && Run_Room) DescribeWorld(world);
    };
    int64_t count = 0;
    {
        ScopedOverride<bool> loop(g_fVMDebugLoop, debugLoop);
        // Counted from 0 in every run: the start-up's VM::Init sets the count back to 0 too, so a
        // limit taken from the count before it would differ from run to run.
        ScopedOverride<int64_t> counted(g_InstructionCount, 0);
        ScopedOverride<int64_t> limit(g_VMInstructionLimit, instructions);
        // A huge array or buffer the code asks for is refused at once.
        ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, kRunBlockLimit);
        ScopedOverride<bool> occurred(Code_Error_Occured, false);
        ScopedOverride<std::string*> transcript(g_transcript, &errors);
        ScopedOverride<void (*)(const char*, const VMExec*)> watch(g_RuntimeErrorWatch, NoteError);
        const bool started = WadFuzz_World(data, size, 4, &look);
        run.outcome = !started             ? CodeFuzzOutcome::NotStarted
                      : Code_Error_Occured ? CodeFuzzOutcome::Stopped
                                           : CodeFuzzOutcome::Ended;
        count = g_InstructionCount;
    }
    run.transcript = std::string("outcome: ") + OutcomeName(run.outcome) +
                     "\ninstructions: " + std::to_string(count) + "\n" + errors + world + "console:\n" +
                     ConsoleText(look.console);
    return run;
}

std::string CodeFuzz_CompareLoops(const uint8_t* data, size_t size, CodeFuzzOutcome& outcome)
{
    const CodeFuzzRun release = CodeFuzz_Run(data, size, false);
    const CodeFuzzRun debug = CodeFuzz_Run(data, size, true);
    outcome = release.outcome;
    const bool releaseCheck = release.transcript.find("Stack check: ") != std::string::npos;
    const bool debugCheck = debug.transcript.find("Stack check: ") != std::string::npos;
    if (!releaseCheck && !debugCheck && release.transcript == debug.transcript) return "";
    std::string finding = releaseCheck ? "the release loop's stack check stopped the code\n" : "";
    if (debugCheck) finding += "the debug loop's stack check stopped the code\n";
    finding += "the two loops differ from line " +
               std::to_string(FirstDifferentLine(release.transcript, debug.transcript)) + "\n";
    finding += "--- release loop\n" + Cut(release.transcript) + "--- debug loop\n" + Cut(debug.transcript);
    return finding;
}
