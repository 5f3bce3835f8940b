// The value stack's shape at an instruction, and the release of what a block leaves on it.
//
// Entries on the stack carry no type: a string entry is a bare pointer, a variable entry a whole
// value. When a block stops early (a suppressed runtime error) or a catch drops what was pushed
// since its try began, the entries left cannot be released blindly. The shape pass follows the
// block's code from its entry, as the instructions' operand types say, and gives the types on the
// stack before one instruction; where paths disagree or an instruction's effect cannot be told
// (with blocks, duplicates, computed references, calls of values), the shape is unknown and
// nothing is released: a leak is better than freeing what the stack does not own. It runs only
// on those rare paths, never per instruction.
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VM_Internal.h"

namespace StackShapes
{
// Deeper stacks are left unknown (and their entries unreleased).
constexpr size_t kMaxEntries = 1024;

// An entry's class: its size and whether it holds a reference.
enum Entry : uint8_t
{
    kEntryNumber4,
    kEntryNumber8,
    kEntryString,
    kEntryVariable,
};

constexpr uint32_t kEntryBytes[] = {4, 8, 8, 16};

// The entry a value of operand type `type` (0-7, 15) occupies; false for types without one.
bool EntryOf(uint32_t type, Entry& entry)
{
    switch (type)
    {
    case VMType::Float:
    case VMType::Int32:
    case VMType::Bool:
    case VMType::Immediate:
        entry = kEntryNumber4;
        return true;
    case VMType::Double:
    case VMType::Int64:
        entry = kEntryNumber8;
        return true;
    case VMType::String:
    case VMType::PatchString:
        entry = kEntryString;
        return true;
    case VMType::Variable:
        entry = kEntryVariable;
        return true;
    default:
        return false;
    }
}

// A variable reference whose scope is in the word and that takes no index, scope or target from
// the stack.
bool PlainReference(uint32_t word, const uint32_t* operand)
{
    if (!(word & VM_OPERAND_FOLLOWS) || !operand) return false;
    const uint32_t bits = *operand;
    const int32_t scope = VM_Immediate(word);
    return (bits & VM_VAR_NO_INDEX) && !(bits & VM_VAR_ELEMENT) && (bits & VM_VAR_SCOPE_IN_WORD) &&
           scope != VMScope::StackTarget && scope != VMScope::Property;
}

using Shape = std::vector<uint8_t>;

// Applies one instruction to `shape`; false when its effect cannot be told from the code.
bool Step(uint32_t word, const uint32_t* operand, Shape& shape)
{
    auto pop = [&](Entry want)
    {
        if (shape.empty() || shape.back() != want) return false;
        shape.pop_back();
        return true;
    };
    auto popType = [&](uint32_t type)
    {
        Entry entry;
        return EntryOf(type, entry) && type != VMType::PatchString && type != VMType::Immediate && pop(entry);
    };
    auto push = [&](Entry entry)
    {
        shape.push_back(entry);
        return shape.size() <= kMaxEntries;
    };
    if (word >= VM_BREAK_MARK) return false;
    const uint32_t first = VM_FirstType(word), second = VM_SecondType(word);
    switch (VM_Opcode(word))
    {
    case VMOp::Push:
    {
        Entry entry;
        if (first == VMType::Variable) return PlainReference(word, operand) && push(kEntryVariable);
        if (!EntryOf(first, entry)) return true; // pushes nothing
        return push(entry);
    }
    case VMOp::PushLocal:
    case VMOp::PushGlobal:
    case VMOp::PushBuiltin:
        return push(kEntryVariable);
    case VMOp::PushImmediate:
        return push(kEntryNumber4);
    case VMOp::Pop:
        if (first != VMType::Variable || !PlainReference(word, operand)) return false;
        if (second == VMType::Undefined) return true;
        if (second == VMType::Float || second > VMType::String) return false;
        return popType(second);
    case VMOp::PopNull:
    case VMOp::PopNullBreak:
        if (first > VMType::String) return true; // pops nothing
        return popType(first);
    case VMOp::Conv:
        if (VM_Mode(word) != 0 || first > VMType::String || second > VMType::String) return false;
        {
            Entry target;
            return popType(first) && EntryOf(second, target) && push(target);
        }
    case VMOp::Add:
    case VMOp::Sub:
    case VMOp::Mul:
    case VMOp::Div:
    case VMOp::Rem:
    case VMOp::Mod:
    case VMOp::And:
    case VMOp::Or:
    case VMOp::Xor:
    case VMOp::Shl:
    case VMOp::Shr:
        // Typed: a variable operand gives a variable result; two strings added give a string.
        // Other results take the size of their kind, which the code does not tell.
        if (VM_Mode(word) != 0 || first > VMType::String || second > VMType::String) return false;
        if (first == VMType::Variable || second == VMType::Variable)
            return popType(first) && popType(second) && push(kEntryVariable);
        if (VM_Opcode(word) == VMOp::Add && first == VMType::String && second == VMType::String)
            return popType(first) && popType(second) && push(kEntryString);
        return false;
    case VMOp::Set:
        if (VM_Mode(word) >= VMCompare::JSLess || first > VMType::String || second > VMType::String)
            return false;
        return popType(first) && popType(second) && push(kEntryNumber4);
    case VMOp::BranchTrue:
    case VMOp::BranchFalse:
        return pop(kEntryNumber4);
    case VMOp::Call:
    {
        // A built-in's or a script's id in the code: the arguments give way to the result.
        if (first != VMType::Int32 || !(word & VM_OPERAND_FOLLOWS) || !operand) return false;
        if (int32_t(*operand) == VM_SCRIPT_ON_STACK_ID) return false;
        for (uint32_t i = 0; i < (word & 0xFFFF); ++i)
            if (!pop(kEntryVariable)) return false;
        return push(kEntryVariable);
    }
    case VMOp::Branch:
    case VMOp::Ret:
    case VMOp::Exit:
        return true;
    default: // with blocks, duplicates, unary operators
        return false;
    }
}

struct State
{
    bool reached = false;
    bool unknown = false;
    Shape shape;
};
} // namespace StackShapes

using namespace StackShapes;

bool VM_StackShape(const uint32_t* code, int32_t size, int32_t entry, int32_t at, std::vector<uint8_t>& shape)
{
    shape.clear();
    if (!code || size <= 0 || size % 4 || entry < 0 || at < 0 || entry >= size || at >= size) return false;
    const int32_t words = size / 4;
    // Which words start an instruction.
    std::vector<bool> starts(static_cast<size_t>(words), false);
    for (int32_t p = 0; p < size;)
    {
        starts[size_t(p / 4)] = true;
        p += int32_t(VM_InstructionSize(code[p / 4]));
    }
    if (!starts[size_t(entry / 4)] || !starts[size_t(at / 4)]) return false;

    std::vector<State> states(static_cast<size_t>(words));
    std::vector<int32_t> work;
    // Merges `incoming` into the state at `target`; false when the code leaves the block's
    // instructions (the whole analysis is then void).
    auto flow = [&](int32_t target, const Shape& incoming, bool unknown)
    {
        if (target == size) return true; // the end
        if (target < 0 || target > size || !starts[size_t(target / 4)]) return false;
        State& state = states[size_t(target / 4)];
        if (state.unknown) return true;
        if (!state.reached || unknown || state.shape != incoming)
        {
            const bool wasReached = state.reached;
            state.unknown = unknown || (wasReached && state.shape != incoming);
            state.reached = true;
            state.shape = incoming;
            work.push_back(target);
        }
        return true;
    };
    flow(entry, {}, false);
    while (!work.empty())
    {
        const int32_t p = work.back();
        work.pop_back();
        const State& state = states[size_t(p / 4)];
        const uint32_t word = code[p / 4];
        const int32_t next = p + int32_t(VM_InstructionSize(word));
        if (next > size) return false;
        const uint32_t* operand = (word & VM_OPERAND_FOLLOWS) && p + 4 < size ? &code[p / 4 + 1] : nullptr;
        Shape after = state.shape;
        const bool unknown = state.unknown || !Step(word, operand, after);
        const uint32_t opcode = word >= VM_BREAK_MARK ? VMOp::PopNullBreak : VM_Opcode(word);
        const int32_t target = p + 4 * VM_Displacement(word);
        bool ok = true;
        switch (opcode)
        {
        case VMOp::Branch:
            ok = flow(target, after, unknown);
            break;
        case VMOp::BranchTrue:
        case VMOp::BranchFalse:
            ok = flow(target, after, unknown) && flow(next, after, unknown);
            break;
        case VMOp::PushEnv:
        case VMOp::PopEnv:
            ok = flow(target, after, true) && flow(next, after, true);
            break;
        case VMOp::Ret:
        case VMOp::Exit:
            break;
        default:
            ok = flow(next, after, unknown);
            break;
        }
        if (!ok) return false;
    }
    const State& state = states[size_t(at / 4)];
    if (!state.reached || state.unknown) return false;
    shape = state.shape;
    return true;
}

bool VM_ReleaseLeftovers(const VMExec* exec, int32_t at, uint8_t* sp, const uint8_t* floor)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(exec->record);
    if (!exec->buffer || !base || sp > floor || floor > base) return false;
    // The block's entry: where its code block starts in the buffer it runs from.
    int32_t entry = 0;
    if (exec->code)
    {
        if (exec->code->m_pVM != exec->buffer) return false;
        entry = exec->code->m_offset;
    }
    Shape shape;
    if (!VM_StackShape(exec->codeWords, exec->codeSize, entry, at, shape)) return false;
    // The shape must cover the stack exactly, and `floor` must fall between two entries.
    uint64_t depth = 0;
    for (uint8_t entryClass : shape)
        depth += kEntryBytes[entryClass];
    if (depth != uint64_t(base - sp)) return false;
    size_t kept = 0;
    uint64_t keptBytes = 0;
    while (keptBytes < uint64_t(base - floor) && kept < shape.size())
        keptBytes += kEntryBytes[shape[kept++]];
    if (keptBytes != uint64_t(base - floor)) return false;
    // The entries must be what the code says they are (the stack's tags), or nothing goes.
    const uint8_t* check = sp;
    for (size_t i = shape.size(); i-- > kept;)
    {
        if (shape[i] == kEntryString && !VM_EntryIs(check, VMTag::String)) return false;
        if (shape[i] == kEntryVariable && !VM_EntryIs(check, VMTag::Value)) return false;
        check += kEntryBytes[shape[i]];
    }
    uint8_t* entryAt = sp;
    for (size_t i = shape.size(); i-- > kept;)
    {
        if (shape[i] == kEntryString)
        {
            if (RefString* text = VM_LoadString(entryAt)) text->dec();
            VM_Store<RefString*>(entryAt, nullptr);
        }
        else if (shape[i] == kEntryVariable)
        {
            VM_ReleaseValues(entryAt, 1);
        }
        entryAt += kEntryBytes[shape[i]];
    }
    return true;
}
