// The data file's code tables: STRG, CODE, VARI and FUNC.
#include "Files/Run/CodeTables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Function.h"
#include "Files/Code/VMDefs.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Run/GameData.h"
#include "Files/Support/WadReader.h"

uint64_t g_VariableTable = 0;
int32_t g_VariableTableSize = 0;

const uint8_t g_OldToNewOpcode[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                      20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

namespace
{
constexpr uint32_t kOpcodeMask = 0x1F000000; // bits 24-28
constexpr uint32_t kOperandFollows = 0x40000000;
constexpr uint8_t kCompareOpcode = 21;
constexpr int32_t kArgumentsVariableId = 10000000;

// Bytes of the operand that follows an instruction word, by operand type (bits 16-23; the low
// 4 bits count): 8, 4, 4, 8, 4, 4, 4 for types 0 to 6, none for the others.
uint32_t OperandSize(uint32_t word)
{
    static const uint8_t kSizes[7] = {8, 4, 4, 8, 4, 4, 4};
    const uint32_t type = (word >> 16) & 0xF;
    return type < 7 ? kSizes[type] : 0;
}

int64_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    const uint32_t low = value & ((sign << 1) - 1);
    return static_cast<int64_t>(low ^ sign) - static_cast<int64_t>(sign);
}

// How one kind of reference chain is stored.
struct ChainLayout
{
    uint64_t wordAt;  // the reference word's distance from the reference offset
    int distanceBits; // low bits of the old word that are the signed distance (32: all)
    bool keepTopBits; // variable references keep bits 27-31 and take the id's low 27 bits
};

constexpr ChainLayout kVariableChainNewer{4, 28, true};
constexpr ChainLayout kVariableChainOlder{4, 29, true};
constexpr ChainLayout kFunctionChainNewer{0, 32, false};
constexpr ChainLayout kFunctionChainOlder{4, 32, false};

// What one chunk's chains may still write. Every reference is a word of its own, so one chunk's
// chains hold at most a quarter of the file's bytes in references: `budget` counts down what is
// left, which also ends a chain that runs in a circle. And a reference word lies in the payload
// of a CODE chunk (the bytecode) or of a chunk that no reader keeps anything of: anywhere else a
// chain would rewrite what another loader already checked and kept (the header, the string
// table, a room's record, a texture page entry) or checks after it. Within CODE, a block made
// from an entry that a chain rewrote afterwards is caught after the walk (Code_BlockChangedSince).
struct ChainLimits
{
    uint64_t budget = 0;
    std::vector<std::pair<uint64_t, uint64_t>> areas; // [start, end) of the payloads allowed
};

ChainLimits LimitsOf(const WadReader& wad)
{
    ChainLimits limits;
    limits.budget = wad.length / 4;
    for (uint64_t at = 8; at < wad.length && wad.length - at >= 8;)
    {
        char tag[5] = {};
        uint32_t length = 0;
        std::memcpy(tag, wad.base + at, 4);
        std::memcpy(&length, wad.base + at + 4, 4);
        if (length > wad.length - at - 8) break;
        const ChunkRow* row = Chunk_Find(tag);
        const bool keepsNothing = row && row->prescan == Chunk_Skip && row->load == Chunk_Skip;
        if (length >= 4 && (std::memcmp(tag, "CODE", 4) == 0 || keepsNothing))
            limits.areas.emplace_back(at + 8, at + 8 + length);
        at += 8 + uint64_t(length);
    }
    return limits;
}

// The areas are in file order: the last one starting at or before `at` is the only candidate
// (a file of many small chunks costs a search, not a walk, per reference).
bool InCodeArea(const ChainLimits& limits, uint64_t at)
{
    auto after = std::upper_bound(limits.areas.begin(), limits.areas.end(), at,
                                  [](uint64_t offset, const auto& area) { return offset < area.first; });
    if (after == limits.areas.begin()) return false;
    const uint64_t end = std::prev(after)->second;
    return at <= end && end - at >= 4;
}

// Writes `id` into the `count` references of the chain that starts at file offset `first`.
bool PatchChain(WadReader& wad, uint64_t first, uint32_t count, int32_t id, const ChainLayout& layout,
                ChainLimits& limits)
{
    if (count > limits.budget) return wad.Fail("reference count beyond the bytes", first);
    limits.budget -= count;
    uint64_t reference = first;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint64_t at = reference + layout.wordAt;
        uint32_t word = 0;
        if (!wad.U32(at, word)) return false;
        if (!InCodeArea(limits, at)) return wad.Fail("reference outside the code", at);
        const uint32_t patched = layout.keepTopBits
                                     ? (word & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu)
                                     : static_cast<uint32_t>(id);
        std::memcpy(wad.At(at), &patched, 4);
        if (i + 1 == count) break;
        const int64_t next = static_cast<int64_t>(reference) + SignExtend(word, layout.distanceBits);
        if (next < 0) return wad.Fail("reference chain leaves the file", at);
        reference = static_cast<uint64_t>(next);
    }
    return true;
}

// "chunk <tag>: record <n>: Unable to find <what> <name>", with the name cut to fit.
bool FailUnresolved(WadReader& wad, int64_t record, const char* what, const char* name)
{
    char text[256];
    std::snprintf(text, sizeof text, "chunk %s: record %" PRId64 ": Unable to find %s %.160s", wad.tag,
                  record, what, name);
    dbg_csol->Output("Error on load\nUnable to find %s %s\n", what, name);
    return wad.FailText(text);
}

bool ResolveVariable(WadReader& wad, const char* name, int32_t kind, int32_t id, int32_t& resolved)
{
    if (id == VARIABLE_SCOPE_BUILTIN)
    {
        const bool arguments = g_fIsJSProject && std::strcmp(name, "arguments") == 0;
        kind = arguments ? VARIABLE_SCOPE_SELF : VARIABLE_SCOPE_BUILTIN;
        id = arguments ? kArgumentsVariableId : VARIABLE_SCOPE_BUILTIN;
    }
    resolved = Code_Variable_Find_Set(name, kind, id);
    return resolved >= 0 || FailUnresolved(wad, wad.record, "variable", name);
}

bool NewerVariables(WadReader& wad, const WadChunk& c)
{
    int32_t globals = 0, instances = 0, locals = 0;
    if (!wad.I32(c, 0, globals) || !wad.I32(c, 4, instances) || !wad.I32(c, 8, locals)) return false;
    if (globals < 0 || instances < 0 || locals < 0) return wad.Fail("negative variable count", c.payload);
    // Every declared variable has an entry: a count beyond the entries the payload holds is
    // damage, and would size the name tables from garbage.
    if (!wad.CountFits(c, static_cast<uint32_t>(globals), 20, 12) ||
        !wad.CountFits(c, static_cast<uint32_t>(instances), 20, 12))
        return false;
    if (instances == 0) instances = 2;
    Code_Variable_Init(globals, instances, locals);
    g_nGlobalVariables = globals;
    g_nInstanceVariables = instances;
    g_nLocalVariables = locals;
    init_csol->Output("got %d global variables\n", globals);
    init_csol->Output("got %d instance variables\n", instances);
    init_csol->Output("got %d local variables\n", locals);
    if (g_fIsJSProject) Code_Variable_Find_Set("arguments", VARIABLE_SCOPE_SELF, kArgumentsVariableId);
    ChainLimits limits = LimitsOf(wad);

    for (uint64_t at = 12; c.length - at >= 20; at += 20)
    {
        uint32_t nameAt = 0, count = 0, first = 0;
        int32_t kind = 0, id = 0;
        if (!wad.U32(c, at, nameAt)) return false;
        if (nameAt == 0) break;
        wad.record = static_cast<int64_t>((at - 12) / 20);
        const char* name = nullptr;
        int32_t resolved = 0;
        if (!wad.Text(nameAt, name) || !wad.I32(c, at + 4, kind) || !wad.I32(c, at + 8, id) ||
            !wad.U32(c, at + 12, count) || !wad.U32(c, at + 16, first) ||
            !ResolveVariable(wad, name, kind, id, resolved) ||
            !PatchChain(wad, first, count, resolved, kVariableChainNewer, limits))
            return false;
    }
    wad.record = -1;
    return true;
}

bool OlderVariables(WadReader& wad, const WadChunk& c)
{
    ChainLimits limits = LimitsOf(wad);
    for (uint64_t at = 0; c.length - at >= 12; at += 12)
    {
        wad.record = static_cast<int64_t>(at / 12);
        uint32_t nameAt = 0, count = 0, first = 0;
        const char* name = nullptr;
        if (!wad.U32(c, at, nameAt) || !wad.Text(nameAt, name) || !wad.U32(c, at + 4, count) ||
            !wad.U32(c, at + 8, first))
            return false;
        const int32_t resolved = Code_Variable_Find(name);
        if (resolved < 0) return FailUnresolved(wad, wad.record, "variable", name);
        if (!PatchChain(wad, first, count, resolved, kVariableChainOlder, limits)) return false;
    }
    wad.record = -1;
    return true;
}

// One FUNC entry at payload position `at`.
bool FunctionEntry(WadReader& wad, const WadChunk& c, uint64_t at, const ChainLayout& layout,
                   ChainLimits& limits)
{
    uint32_t nameAt = 0, count = 0, first = 0;
    const char* name = nullptr;
    if (!wad.U32(c, at, nameAt) || !wad.Text(nameAt, name) || !wad.U32(c, at + 4, count) ||
        !wad.U32(c, at + 8, first))
        return false;
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0) return FailUnresolved(wad, wad.record, "function", name);
    return PatchChain(wad, first, count, id, layout, limits);
}

// Rewrites the older instruction set of the bytecode [start, start + length) in place.
void RewriteOldCode(WadReader& wad, uint64_t start, uint64_t length)
{
    uint64_t position = start;
    const uint64_t end = start + length;
    while (end - position >= 4)
    {
        uint32_t word = 0;
        std::memcpy(&word, wad.At(position), 4);
        const uint32_t old = (word & kOpcodeMask) >> 24;
        const uint32_t opcode = g_OldToNewOpcode[old];
        uint32_t rewritten = (word & ~kOpcodeMask) | (opcode << 24);
        if (opcode == kCompareOpcode) rewritten = (rewritten & ~0xFF00u) | (((old - 16) & 0xFF) << 8);
        std::memcpy(wad.At(position), &rewritten, 4);
        const uint64_t step = 4 + ((word & kOperandFollows) ? OperandSize(word) : 0);
        if (end - position < step) break;
        position += step;
    }
}

// Checks the bytecode [start, start + length) of one entry: whole words, every operand inside
// the code, and every branch and environment target an instruction start within [0, length];
// `offset` (the entry's start inside shared code) must be an instruction start too.
bool CheckBytecode(WadReader& wad, uint64_t entry, uint64_t start, uint32_t length, int32_t offset)
{
    if (length % 4 != 0) return wad.Fail("code length not a multiple of 4", entry + 4);
    if (!wad.Range(start, length)) return false;
    const uint8_t* code = wad.At(start);
    // The interpreter reads the code as 32-bit words in place.
    if (reinterpret_cast<uintptr_t>(code) % 4 != 0) return wad.Fail("code not on a word boundary", start);
    std::vector<bool> starts(length / 4 + 1, false);
    for (uint32_t at = 0; at < length;)
    {
        uint32_t word = 0;
        std::memcpy(&word, code + at, 4);
        starts[at / 4] = true;
        const uint32_t size = VM_InstructionSize(word);
        if (size > length - at) return wad.Fail("instruction operand past the end of its code", start + at);
        at += size;
    }
    starts[length / 4] = true;
    if (offset < 0 || uint32_t(offset) > length || offset % 4 != 0 || !starts[uint32_t(offset) / 4])
        return wad.Fail("code offset not an instruction start", entry + 16);
    for (uint32_t at = 0, word = 0; at < length; at += VM_InstructionSize(word))
    {
        std::memcpy(&word, code + at, 4);
        // A breakpoint (or a debugger step) is planted by the debugger at run time, over a word
        // it saves; in a file it stands for no instruction. Other break words are operations.
        if (word >= VM_BREAK_MARK && VM_Immediate(word) == VMBreak::Breakpoint)
            return wad.Fail("breakpoint word in the code", start + at);
        const uint32_t opcode = VM_Opcode(word);
        const bool branch = opcode == VMOp::Branch || opcode == VMOp::BranchTrue ||
                            opcode == VMOp::BranchFalse || opcode == VMOp::PushEnv ||
                            (opcode == VMOp::PopEnv && ((word >> 16) & 0xFF) != VM_POPENV_LEAVE);
        if (!branch) continue;
        const int64_t target = int64_t(at) + 4 * int64_t(VM_Displacement(word));
        if (target < 0 || target > int64_t(length) || !starts[uint64_t(target) / 4])
            return wad.Fail("branch target not an instruction start", start + at);
    }
    return true;
}

// Where one CODE entry's code lies: its start, length and offset inside its function. Older
// layout code is rewritten to the current opcodes when `rewrite` is set.
bool EntryCode(WadReader& wad, uint64_t entry, bool rewrite, uint64_t& start, uint32_t& length,
               int32_t& inFunction)
{
    if (!wad.U32(entry + 4, length)) return false;
    inFunction = 0;
    if (!g_subFunctionsOption)
    {
        start = entry + 8;
        if (!wad.Range(start, length)) return false;
        if (rewrite) RewriteOldCode(wad, start, length);
        return true;
    }
    int32_t offset = 0;
    if (!wad.I32(entry + 12, offset) || !wad.I32(entry + 16, inFunction)) return false;
    const int64_t at = static_cast<int64_t>(entry + 12) + offset;
    if (at < 0) return wad.Fail("bytecode outside the file", entry + 12);
    start = static_cast<uint64_t>(at);
    return wad.Range(start, length);
}

// Every entry of the CODE table at `table` (`count` of them) through `step`.
template <typename Step> bool EachEntry(WadReader& wad, uint64_t table, uint32_t count, Step step)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t entry = 0;
        if (!wad.U32(table + 4ull * i, entry) || !step(entry)) return false;
    }
    wad.record = -1;
    return true;
}
} // namespace

void CodeTables_Reset()
{
    Code_StringTableRelease();
    g_fCompiledToVM = false;
    g_CodeEntryCount = 0;
    g_CodeOffsetTable = 0;
    g_QXStringCount = 0;
    g_QXStringTable = 0;
    g_nLocalVariables = 0;
}

bool Code_Load(WadReader& wad, const WadChunk& c)
{
    init_csol->Output("Code_Load()\n");
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    const uint64_t entryBytes = g_subFunctionsOption ? 20 : 8;
    // Each entry whole inside the file, and its name (0: none) a text inside it: the name is
    // read in place by every message about the block.
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t entry = 0, nameAt = 0;
        const char* name = nullptr;
        if (!wad.U32(c, 4 + 4ull * i, entry) || !wad.Range(entry, entryBytes) || !wad.U32(entry, nameAt) ||
            !wad.OptionalText(nameAt, name))
            return false;
    }
    wad.record = -1;
    g_fCompiledToVM = count > 0;
    g_CodeEntryCount = static_cast<int32_t>(count);
    g_CodeOffsetTable = c.payload + 4;
    return true;
}

bool STRG_Load(WadReader& wad, const WadChunk& c)
{
    init_csol->Output("ID_STRG\n");
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!wad.U32(c, 4 + 4ull * i, offset) || !wad.OptionalText(offset, text)) return false;
    }
    g_QXStringCount = static_cast<int32_t>(count);
    g_QXStringTable = c.payload + 4;
    return true;
}

bool VARI_Load(WadReader& wad, const WadChunk& c)
{
    init_csol->Output("VARI_Load()\n");
    g_VariableTable = c.payload;
    g_VariableTableSize = static_cast<int32_t>(c.length / 4);
    if (c.length <= 31)
    {
        Code_Variable_Init(0, 0, 0);
        return true;
    }
    g_nGlobalVariables = 0;
    g_nInstanceVariables = 0;
    g_nLocalVariables = 0;
    return g_subFunctionsOption ? NewerVariables(wad, c) : OlderVariables(wad, c);
}

bool Code_Patch(WadReader& wad, const WadChunk& c)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    return EachEntry(wad, c.payload + 4, count,
                     [&](uint32_t entry)
                     {
                         uint64_t start = 0;
                         uint32_t length = 0;
                         int32_t inFunction = 0;
                         return EntryCode(wad, entry, true, start, length, inFunction);
                     });
}

bool Code_CheckBytecode(uint8_t* file, uint64_t length, char* error, size_t errorSize)
{
    if (!g_fCompiledToVM) return true;
    WadReader wad(file, length);
    std::memcpy(wad.tag, "CODE", 5);
    const bool checked = EachEntry(wad, g_CodeOffsetTable, uint32_t(g_CodeEntryCount),
                                   [&](uint32_t entry)
                                   {
                                       uint64_t start = 0;
                                       uint32_t bytes = 0, nameAt = 0;
                                       int32_t inFunction = 0;
                                       const char* name = nullptr;
                                       // The name too: a chain may have rewritten it since the
                                       // pre-scan checked it.
                                       return wad.U32(entry, nameAt) && wad.OptionalText(nameAt, name) &&
                                              EntryCode(wad, entry, false, start, bytes, inFunction) &&
                                              CheckBytecode(wad, entry, start, bytes, inFunction);
                                   });
    if (!checked) std::snprintf(error, errorSize, "%s", wad.error);
    return checked;
}

bool FUNC_Load(WadReader& wad, const WadChunk& c)
{
    ChainLimits limits = LimitsOf(wad);
    if (!g_subFunctionsOption)
    {
        for (uint64_t at = 0; c.length - at >= 12; at += 12)
        {
            wad.record = static_cast<int64_t>(at / 12);
            if (!FunctionEntry(wad, c, at, kFunctionChainOlder, limits)) return false;
        }
        wad.record = -1;
        return true;
    }
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 12, 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        if (!FunctionEntry(wad, c, 4 + 12ull * i, kFunctionChainNewer, limits)) return false;
    }
    wad.record = -1;
    return Code_Variable_Read_Local_Names(wad, c, 4 + 12ull * count);
}
