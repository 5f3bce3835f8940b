#include "support/CodeFuzz.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "Files/Code/AddressNumber.h"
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
#include "support/WordRandom.h"

namespace
{
uint32_t LoadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// What the mutations splice in so that inputs reach pointer values, element references and the
// nested entry points: the element operations of break (read, write, nested: each follows a
// reference), the variable bit that makes array access give an element reference, the scopes that
// take their object from the stack (a target, a property), and the two words of a with (its start
// in either form, over a few words, and its end back to them). The calls that make and take such
// values are kDictionaryCalls, which MoveCall favours.
uint32_t DictionaryWord(uint32_t word, WordRandom& random)
{
    switch (random.Below(4))
    {
    case 0:
        return VM_STEP_WORD | (uint32_t(-2 - int32_t(random.Below(3))) & 0xFFFF);
    case 1:
        return word ^ VM_VAR_ELEMENT;
    case 2:
    {
        const int32_t scope = random.Below(2) ? VMScope::StackTarget : VMScope::Property;
        return (word & 0xFFFF0000u) | (uint32_t(scope) & 0xFFFF);
    }
    default:
    {
        const int32_t words = 1 + int32_t(random.Below(8));
        if (random.Below(2))
            return (VMOp::PopEnv << VM_OPCODE_SHIFT) | (uint32_t(-words) & VM_DISPLACEMENT_MASK);
        return (VMOp::PushEnv << VM_OPCODE_SHIFT) | (random.Below(2) ? VM_PUSHENV_STRUCT : 0) |
               uint32_t(words);
    }
    }
}

// The functions a moved call goes to half the time, when the file's table names any: the nested
// entry points, the for-in hooks, the built-ins that make, follow or keep a value that carries
// an address (a ptr, a buffer's address, an element reference, an iterator, a struct as self), and
// those that convert a struct argument by running its "toString" or "valueOf" after resolving a
// handle or reading another text, or with their errors suppressed.
constexpr const char* kDictionaryCalls[] = {
    "script_execute",
    "event_perform",
    "event_perform_object",
    "event_user",
    "@@ForInIterator@@",
    "@@ForInIteratorGetNext@@",
    "@@ForInIteratorDelete@@",
    "method",
    "ptr",
    "buffer_get_address",
    "buffer_poke",
    "buffer_peek",
    "array_get",
    "array_set",
    "array_get_2D",
    "array_set_2D",
    "array_set_post",
    "array_resize",
    "array_length",
    "gc_collect",
    "alarm_set",
    "alarm_get",
    "variable_struct_get",
    "variable_struct_set",
    "instance_destroy",
    "@@NewObject@@",
    "is_nan",
    "is_infinity",
    "string_pos",
    "string_count",
    "string_repeat",
    "buffer_write",
    "buffer_fill",
    "file_text_write_string",
    "ds_list_add",
};

// Whether the file's text at offset `at` (a name of a table: the offset of its first character,
// the text ending in a zero byte) is one of kDictionaryCalls.
bool NamesDictionaryCall(const uint8_t* data, size_t size, uint32_t at)
{
    if (at >= size) return false;
    const void* end = std::memchr(data + at, 0, size - at);
    if (!end) return false;
    const std::string_view name(reinterpret_cast<const char*>(data + at),
                                size_t(static_cast<const uint8_t*>(end) - (data + at)));
    return std::find(std::begin(kDictionaryCalls), std::end(kDictionaryCalls), name) !=
           std::end(kDictionaryCalls);
}

void StoreWord(uint8_t* at, uint32_t word)
{
    std::memcpy(at, &word, 4);
}

// Moves one call to another function of the file's function table (FUNC, the newer layout: a
// count, then entries {name, reference count, first reference}): the call leaves its function's
// reference chain, whose links are distances from one call's operand to the next, and heads the
// other's, so the loader writes the other's id into it. The arguments pushed for one built-in reach
// another, an address among them: an element reference, an iterator, a ptr or a buffer's address
// in a position no seed puts it. False, with nothing changed, when the table or a chain does not
// hold together.
bool MoveCall(uint8_t* data, size_t size, WordRandom& random)
{
    const int64_t payload = Pack_FindChunk(std::vector<uint8_t>(data, data + size), "FUNC");
    if (payload < 8 || uint64_t(payload) + 4 > size) return false;
    const uint32_t count = LoadWord(data + payload);
    if (count < 2 || count > (size - uint64_t(payload) - 4) / 12) return false;
    uint8_t* const entries = data + payload + 4;
    uint8_t* const from = entries + 12 * random.Below(count);
    uint8_t* to = entries + 12 * random.Below(count - 1);
    if (to >= from) to += 12;
    if (random.Below(2))
    {
        std::vector<uint8_t*> named;
        for (uint8_t* entry = entries; entry < entries + 12 * uint64_t(count); entry += 12)
            if (entry != from && NamesDictionaryCall(data, size, LoadWord(entry))) named.push_back(entry);
        if (!named.empty()) to = named[random.Below(uint32_t(named.size()))];
    }
    const uint32_t calls = LoadWord(from + 4);
    if (calls == 0 || calls > size / 4) return false;
    // The call's place in its chain, and the one before it.
    const uint32_t position = random.Below(calls);
    uint64_t before = 0, call = LoadWord(from + 8);
    for (uint32_t i = 0;; ++i)
    {
        if (call + 4 > size) return false;
        if (i == position) break;
        before = call;
        call += uint64_t(int64_t(int32_t(LoadWord(data + call))));
    }
    const uint32_t link = LoadWord(data + call);
    if (position == 0)
        StoreWord(from + 8, uint32_t(call) + link);
    else if (position + 1 < calls)
        StoreWord(data + before, LoadWord(data + before) + link);
    StoreWord(from + 4, calls - 1);
    StoreWord(data + call, LoadWord(to + 4) ? LoadWord(to + 8) - uint32_t(call) : 0);
    StoreWord(to + 8, uint32_t(call));
    StoreWord(to + 4, LoadWord(to + 4) + 1);
    return true;
}

// Gives one call of the code the argument count of another call, or one more or one less: a
// built-in then takes what lies below its arguments as one of them, or leaves one behind.
bool ChangeArgumentCount(uint8_t* code, size_t length, WordRandom& random)
{
    constexpr uint32_t kCall = VM_Word(VMOp::Call, VMType::Int32, 0, 0) | VM_OPERAND_FOLLOWS;
    std::vector<uint8_t*> calls;
    for (size_t at = 0; at + 4 <= length; at += 4)
        if ((LoadWord(code + at) & 0xFFFF0000u) == kCall) calls.push_back(code + at);
    if (calls.empty()) return false;
    uint8_t* const call = calls[random.Below(uint32_t(calls.size()))];
    const uint32_t other = LoadWord(calls[random.Below(uint32_t(calls.size()))]) & 0xFFFF;
    const uint32_t own = LoadWord(call) & 0xFFFF;
    const uint32_t argc = random.Below(2) ? other : (random.Below(2) || own == 0 ? own + 1 : own - 1);
    StoreWord(call, kCall | (argc & 0xFFFF));
    return true;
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

bool CodeFuzz_MoveCall(uint8_t* data, size_t size, uint32_t seed)
{
    WordRandom random = SeededRandom(seed);
    return MoveCall(data, size, random);
}

bool CodeFuzz_Mutate(uint8_t* data, size_t size, uint32_t seed, int words)
{
    size_t start = 0, length = 0;
    if (!CodeFuzz_CodeSpan(data, size, start, length)) return false;
    WordRandom random = SeededRandom(seed);
    const uint32_t count = uint32_t(length / 4);
    for (int i = 0; i < words; ++i)
    {
        uint8_t* at = data + start + 4 * random.Below(count);
        uint32_t word = LoadWord(at);
        switch (random.Below(8))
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
        case 6:
            word = DictionaryWord(word, random);
            break;
        default: // a call to another built-in or script of the file, or with another count
            if (random.Below(2) ? MoveCall(data, size, random)
                                : ChangeArgumentCount(data + start, length, random))
                continue;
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

// The numbers the running CodeFuzz_Run's code made from an address (a ptr's payload or an object's
// pointer read as a number: int64, real, conv.v.l of an object), null between runs. The two loops
// make their objects at different addresses, so such a number differs between them as the runtime's
// rules allow; what a number is, not its size, says whether it is masked: a heap may lie anywhere.
std::unordered_set<int64_t>* g_addresses = nullptr;

// The first pages are never mapped: a number there came from no block (a ptr made of a small
// number), and the small numbers messages are made of stay visible.
constexpr int64_t kLowestAddress = 0x10000;

void NoteAddress(int64_t number)
{
    if (g_addresses && number >= kLowestAddress) g_addresses->insert(number);
}

bool IsAddress(int64_t number)
{
    return g_addresses && g_addresses->count(number);
}

// A real is an address when it is one converted exactly (an address below 2^53 is exact).
bool IsAddress(double value)
{
    return value >= double(kLowestAddress) && value < 0x1p63 && value == double(int64_t(value)) &&
           IsAddress(int64_t(value));
}

// A text with every hexadecimal number ("0x..."; a pointer's text) as "0x?" and every decimal
// integer the run made from an address as "<address>": where the heap put an object differs from
// run to run.
std::string WithoutAddresses(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c)
    {
        if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X') && std::isxdigit(static_cast<unsigned char>(c[2])))
        {
            out += "0x?";
            for (c += 2; std::isxdigit(static_cast<unsigned char>(c[1]));)
                ++c;
            continue;
        }
        const bool digitRun = std::isdigit(static_cast<unsigned char>(*c)) &&
                              (c == text || !std::isalnum(static_cast<unsigned char>(c[-1])));
        const char* end = c;
        int64_t number = 0;
        for (; digitRun && std::isdigit(static_cast<unsigned char>(*end)) && end - c < 18; ++end)
            number = number * 10 + (*end - '0');
        if (digitRun && !std::isdigit(static_cast<unsigned char>(*end)) && IsAddress(number))
        {
            out += "<address>";
            c = end - 1;
            continue;
        }
        out += *c;
    }
    return out;
}

// The consoles' text without the lines of the heap's total, which counts the process's blocks, not
// the game's; addresses as WithoutAddresses gives them.
// `line` with each of the run's own folders (the bundle and save folders every world makes afresh,
// "<temp>/qx-test-XXXXXX") as "<folder>": a path the runner prints (a write it could not make)
// names a different folder in each loop's run.
std::string WithoutRunFolders(std::string line)
{
    static const std::string prefix = (std::filesystem::temp_directory_path() / "qx-test-").string();
    constexpr size_t kUniquePart = 6; // mkdtemp's XXXXXX
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1))
        line.replace(at, std::min(prefix.size() + kUniquePart, line.size() - at), "<folder>");
    return line;
}

std::string ConsoleText(const std::string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind("Total memory used = ", 0) != 0)
            out += WithoutAddresses(WithoutRunFolders(line).c_str()) + "\n";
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
        if (IsAddress(value.val))
        {
            out += "<address>";
            return;
        }
        std::snprintf(text, sizeof text, "%.17g", value.val);
        out += text;
        return;
    case VALUE_INT32:
        out += "i32 " + std::to_string(value.v32);
        return;
    case VALUE_INT64:
        out += "i64 " + (IsAddress(value.v64) ? "<address>" : std::to_string(value.v64));
        return;
    case VALUE_BOOL:
        std::snprintf(text, sizeof text, "bool %.17g", value.val);
        out += text;
        return;
    case VALUE_STRING:
    {
        // The first 200 bytes, and the rest of a number cut there, so that it is masked whole.
        const char* thing = value.pRefString && value.pRefString->m_thing ? value.pRefString->m_thing : "";
        size_t length = strnlen(thing, 200);
        while (thing[length] && length < 220 && std::isalnum(static_cast<unsigned char>(thing[length])))
            ++length;
        out += '"' + WithoutAddresses(std::string(thing, length).c_str()) + (thing[length] ? "...\"" : "\"");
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
    std::string console;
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
        std::unordered_set<int64_t> addresses;
        ScopedOverride<std::unordered_set<int64_t>*> made(g_addresses, &addresses);
        ScopedOverride<void (*)(int64_t)> addressWatch(g_AddressNumberWatch, NoteAddress);
        const bool started = WadFuzz_World(data, size, 4, &look);
        run.outcome = !started             ? CodeFuzzOutcome::NotStarted
                      : Code_Error_Occured ? CodeFuzzOutcome::Stopped
                                           : CodeFuzzOutcome::Ended;
        count = g_InstructionCount;
        console = ConsoleText(look.console); // while the run's addresses are known
    }
    run.transcript = std::string("outcome: ") + OutcomeName(run.outcome) +
                     "\ninstructions: " + std::to_string(count) + "\n" + errors + world + "console:\n" +
                     console;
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
