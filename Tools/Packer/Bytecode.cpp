// Bytecode chunks.
#include "Tools/Packer/Bytecode.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace
{
// Writes the CODE, VARI and FUNC chunks from assembled entries. CODE comes first, because the
// start of each entry's words turns its own byte positions into chunk positions. Those are
// gathered per variable and per function, and Chain then links them inside the code bytes already
// written, so that VARI and FUNC store just a count and the first reference.
constexpr int32_t kLocalKind = -7;
// Serves as the kind and also as the id of each built-in variable. The kinds here have to equal
// the assembler's.
constexpr int32_t kBuiltinKind = -6;
constexpr int32_t kGlobalKind = -5;

// One variable-list entry and the CODE payload positions of its references, in code order.
struct VariableEntry
{
    std::string name;
    int32_t kind;
    int32_t id;
    std::vector<uint32_t> references; // instruction words
};

struct FunctionEntry
{
    std::string name;
    std::vector<uint32_t> references; // operand words
};

// Writes each chain: the word at `reference + wordAt` of every reference but the last gets the
// distance to the next in the bits `mask` selects.
void Chain(std::vector<uint8_t>& bytes, const std::vector<uint32_t>& references, uint32_t wordAt,
           uint32_t mask)
{
    for (size_t i = 0; i < references.size(); ++i)
    {
        // References at 8, 40 and 100 get 32, 60 and 0. The subtraction needs ascending positions,
        // which holds because entries and their references are visited in code order.
        const uint32_t distance = i + 1 < references.size() ? references[i + 1] - references[i] : 0;
        uint32_t word;
        // Copied with memcpy because a position in a byte vector need not be aligned for a 32-bit
        // read.
        std::memcpy(&word, bytes.data() + references[i] + wordAt, 4);
        word = (word & ~mask) | (distance & mask);
        std::memcpy(bytes.data() + references[i] + wordAt, &word, 4);
    }
}
} // namespace

void Pack_Bytecode(PackFile& file, const std::vector<PackCodeEntry>& entries)
{
    // CODE: the table, the entries, then the code.
    PackChunk& code = file.Add("CODE");
    code.U32(static_cast<uint32_t>(entries.size()));
    std::vector<uint32_t> entrySlots;
    for (size_t i = 0; i < entries.size(); ++i)
        entrySlots.push_back(code.Slot());
    std::vector<uint32_t> offsetSlots;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PackCodeEntry& entry = entries[i];
        code.PointHere(entrySlots[i]);
        code.Text(entry.name.c_str());
        code.U32(static_cast<uint32_t>(entry.code.words.size() * 4));
        // A negative count means the number of local names the assembler collected.
        const int32_t locals =
            entry.locals >= 0 ? entry.locals : static_cast<int32_t>(entry.code.locals.size());
        // Thirteen bits of arguments with three flag bits above: 2 arguments and flags 1 give
        // 0x2002, which becomes the upper half of the next word.
        const uint32_t argumentWord =
            (static_cast<uint32_t>(entry.arguments) & 0x1FFF) | ((entry.flags & 7) << 13);
        code.U32((static_cast<uint32_t>(locals) & 0xFFFF) | (argumentWord << 16));
        // The code's place is unknown until all records are written, so this word is remembered
        // and patched below.
        offsetSlots.push_back(code.Size());
        code.U32(0);
        code.U32(0);
    }
    std::vector<uint32_t> codeStart;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        codeStart.push_back(code.Size());
        // The offset counts from the patched word itself: a word at 40 and code at 200 give 160.
        code.PatchU32(offsetSlots[i], codeStart[i] - offsetSlots[i]);
        for (uint32_t word : entries[i].code.words)
            code.U32(word);
        for (const AsmString& text : entries[i].code.strings)
            code.TextIndexAt(codeStart[i] + text.at, text.text);
    }

    // The variable list: slots for instance, global and static names in order of first use.
    std::vector<VariableEntry> variables;
    // Keyed by name alone, so an instance, a global and a static variable of one name share an id.
    std::map<std::string, int32_t> slots;
    int32_t globals = 0;
    int32_t mostLocals = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const AsmCode& asmCode = entries[i].code;
        mostLocals = std::max(mostLocals, static_cast<int32_t>(asmCode.locals.size()));
        for (const AsmVariable& v : asmCode.variables)
        {
            int32_t id = kBuiltinKind;
            // A local's id is its index in its own entry's list, so it means nothing outside that
            // entry.
            if (v.kind == kLocalKind)
                id = static_cast<int32_t>(std::find(asmCode.locals.begin(), asmCode.locals.end(), v.name) -
                                          asmCode.locals.begin());
            else if (v.kind != kBuiltinKind)
            {
                // The size is read before the insertion, so ids run from 0 without gaps; a known
                // name keeps its id.
                const auto [slot, added] = slots.emplace(v.name, static_cast<int32_t>(slots.size()));
                id = slot->second;
                if (added && v.kind == kGlobalKind) ++globals;
            }
            // The id is compared too: a local of the same name at index 0 in one entry and 1 in
            // another gets two list entries, but one if the indices agree.
            auto same = [&](const VariableEntry& e)
            { return e.name == v.name && e.kind == v.kind && e.id == id; };
            auto found = std::find_if(variables.begin(), variables.end(), same);
            if (found == variables.end())
                found = variables.insert(variables.end(), VariableEntry{v.name, v.kind, id, {}});
            found->references.push_back(codeStart[i] + v.at);
        }
    }
    std::vector<FunctionEntry> functions;
    for (size_t i = 0; i < entries.size(); ++i)
        for (const AsmFunction& f : entries[i].code.functions)
        {
            auto found = std::find_if(functions.begin(), functions.end(),
                                      [&](const FunctionEntry& e) { return e.name == f.name; });
            if (found == functions.end())
                found = functions.insert(functions.end(), FunctionEntry{f.name, {}});
            found->references.push_back(codeStart[i] + f.at);
        }
    // Runs only once all references are known. A variable's position is its instruction word, so
    // the word to patch lies 4 bytes on.
    for (VariableEntry& v : variables)
        Chain(code.bytes, v.references, 4, 0x0FFFFFFFu);
    // A function's position is already the operand, and the distance takes the whole word.
    for (FunctionEntry& f : functions)
        Chain(code.bytes, f.references, 0, 0xFFFFFFFFu);

    PackChunk& vari = file.Add("VARI");
    vari.I32(globals);
    vari.I32(static_cast<int32_t>(slots.size()));
    vari.I32(mostLocals);
    for (const VariableEntry& v : variables)
    {
        vari.Text(v.name.c_str());
        vari.I32(v.kind);
        vari.I32(v.id);
        vari.U32(static_cast<uint32_t>(v.references.size()));
        // An entry is created only when a reference is about to be added, so front() always has
        // one.
        vari.Other("CODE", v.references.front());
    }

    PackChunk& func = file.Add("FUNC");
    func.U32(static_cast<uint32_t>(functions.size()));
    for (const FunctionEntry& f : functions)
    {
        func.Text(f.name.c_str());
        func.U32(static_cast<uint32_t>(f.references.size()));
        func.Other("CODE", f.references.front());
    }
    // The second half of FUNC lists each code entry's local names with their indices.
    func.U32(static_cast<uint32_t>(entries.size()));
    for (const PackCodeEntry& entry : entries)
    {
        func.U32(static_cast<uint32_t>(entry.code.locals.size()));
        func.Text(entry.name.c_str());
        for (size_t k = 0; k < entry.code.locals.size(); ++k)
        {
            func.U32(static_cast<uint32_t>(k));
            func.Text(entry.code.locals[k].c_str());
        }
    }
}
