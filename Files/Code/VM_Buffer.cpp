// Bytecode buffers: the one-time conversion into handler and index arrays, the operand sizes and
// the code emitter.
#include <cstring>

#include "Files/Code/VM_Internal.h"
#include "Platform/MemoryManager.h"

const int32_t g_paramSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

int32_t ParamSize(int32_t type)
{
    static const int32_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

int32_t ParamSizeOnStack(int32_t type)
{
    static const int32_t kSizes[7] = {8, 4, 4, 8, 4, 16, 8};
    return type >= 0 && type < 7 ? kSizes[type] : 0;
}

namespace
{
// The handler of the instruction `word` at `at` (its operand, when there is one, follows it,
// before `end`): the table's, or one of the special forms.
VMHandler HandlerOf(uint32_t word, const uint8_t* at, const uint8_t* end)
{
    const uint32_t opcode = VM_Opcode(word);
    const bool operand = (word & VM_OPERAND_FOLLOWS) != 0;
    // The local store's own form reads neither an element reference's index nor an instance
    // scope, and stores to the locals whatever scope the stack names: a reference with either bit,
    // or whose scope is not in the word, goes through the general store, as the debug loop does.
    if (opcode == VMOp::Pop && (word & 0xFFFFFF) == 0x55FFF9 && operand && end - at >= 8 &&
        (VM_Load<uint32_t>(at + 4) & (VM_VAR_ELEMENT | VM_VAR_INSTANCE_ID | VM_VAR_SCOPE_IN_WORD)) ==
            VM_VAR_SCOPE_IN_WORD)
        return DoPopLocalVariable;
    if (opcode == VMOp::Conv && VM_FirstType(word) == VMType::Int32 &&
        VM_SecondType(word) == VMType::Variable && VM_Mode(word) == 0)
        return DoConvIntToVariable;
    if (opcode == VMOp::Call && VM_FirstType(word) == VMType::Int32 && operand && end - at >= 8)
    {
        const int32_t id = VM_Load<int32_t>(at + 4);
        if (id < VM_FIRST_SCRIPT_ID) return DoCallLibrary;
        if (id < VM_FIRST_EXTENSION_ID && id != VM_SCRIPT_ON_STACK_ID) return DoCallKSC;
    }
    return g_instructions[opcode];
}
} // namespace

void VMBuffer::convertBuffer()
{
    if (extra1) return;
    int32_t count = 0;
    for (int32_t at = 0; at < size; ++count)
        at += int32_t(VM_InstructionSize(VM_Load<uint32_t>(start + at)));
    auto* handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * (uint64_t(count) + 1), __FILE__, __LINE__, true));
    auto* index = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * (uint64_t(size) / 4 + 1), __FILE__, __LINE__, true));
    // Operand words start no instruction.
    std::memset(index, 0xFF, sizeof(int32_t) * (uint64_t(size) / 4 + 1));
    int32_t i = 0;
    for (int32_t at = 0; at < size; ++i)
    {
        const uint32_t word = VM_Load<uint32_t>(start + at);
        index[at / 4] = i;
        handlers[i] = HandlerOf(word, start + at, start + size);
        at += int32_t(VM_InstructionSize(word));
    }
    index[size / 4] = i;
    extra1 = handlers;
    extra2 = index;
}

VMWriteBuffer::VMWriteBuffer(int32_t capacity)
{
    size = capacity > 0 ? capacity : 4;
    start = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(size), __FILE__, __LINE__, true));
    ownsCode = true;
}

void VMWriteBuffer::Reserve(int32_t bytes)
{
    int64_t capacity = size;
    while (capacity - m_write < bytes)
        capacity *= 2;
    if (capacity == size) return;
    auto* grown = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(capacity), __FILE__, __LINE__, true));
    std::memcpy(grown, start, size_t(m_write));
    MemoryManager::Free(start);
    start = grown;
    size = int32_t(capacity);
}

void VMWriteBuffer::Add(int32_t count, const uint32_t* words)
{
    Reserve(count * 4);
    std::memcpy(start + m_write, words, size_t(count) * 4);
    m_write += count * 4;
}

void VMWriteBuffer::AddVal(double value)
{
    uint32_t words[2];
    std::memcpy(words, &value, 8);
    Add(2, words);
}

void VMWriteBuffer::AddVal(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Add(1, &word);
}

void VMWriteBuffer::AddVal(int32_t value)
{
    const uint32_t word = uint32_t(value);
    Add(1, &word);
}

void VMWriteBuffer::AddVal(int64_t value)
{
    uint32_t words[2];
    std::memcpy(words, &value, 8);
    Add(2, words);
}

void VMWriteBuffer::AddVal(bool value)
{
    const uint32_t word = value ? 1 : 0;
    Add(1, &word);
}
