// The debug loop's check of the value stack's discipline. Besides its tag, every 4-byte slot
// carries the identity of the write that made it: a whole-entry write stamps one fresh identity
// on all of its slots, a move or rotation carries the identities with the tags, a copy is a new
// write. After each instruction every live entry the instruction changed must be made of one
// write, and no write may be live in two places; an entry about to be released must not be live
// where a move put it too. The tags alone cannot tell two entries of one kind apart, so this is
// what finds a move that joins the halves of two entries or leaves its source live.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Code/VM_Internal.h"
#include "Platform/MemoryManager.h"

namespace
{
uint32_t g_lastWrite = 0;

uint32_t FreshWrite()
{
    if (++g_lastWrite == 0) ++g_lastWrite; // 0 is no write
    return g_lastWrite;
}

void Widen(uint32_t& first, uint32_t& last, uint32_t from, uint32_t to)
{
    if (from >= to) return;
    if (first >= last)
    {
        first = from;
        last = to;
        return;
    }
    first = std::min(first, from);
    last = std::max(last, to);
}

bool PartOfEntry(uint8_t tag)
{
    return (tag & 0x0F) != 0;
}

// [first, last) of `exec`'s stack widened to whole entries at both ends.
void WholeEntries(const VMExec* exec, uint32_t& first, uint32_t& last)
{
    const uint8_t* tags = exec->tags;
    const uint32_t slots = uint32_t(exec->stackSize) / 4;
    first = std::min(first, slots);
    last = std::min(last, slots);
    while (first > 0 && first < slots && PartOfEntry(tags[first]))
        --first;
    while (last < slots && PartOfEntry(tags[last]))
        ++last;
}
} // namespace

VMOracle* VM_OracleNew(int32_t stackSize)
{
    auto* oracle = static_cast<VMOracle*>(MemoryManager::Alloc(sizeof(VMOracle), __FILE__, __LINE__, true));
    oracle->writes = static_cast<uint32_t*>(
        MemoryManager::Alloc(uint64_t(stackSize / 4) * sizeof(uint32_t), __FILE__, __LINE__, true));
    return oracle;
}

void VM_OracleFree(VMOracle* oracle)
{
    if (!oracle) return;
    MemoryManager::Free(oracle->writes);
    MemoryManager::Free(oracle);
}

void VM_OracleGrow(VMOracle* oracle, int32_t oldSize, int32_t newSize)
{
    const uint32_t shift = uint32_t(newSize - oldSize) / 4;
    auto* writes = static_cast<uint32_t*>(
        MemoryManager::Alloc(uint64_t(newSize / 4) * sizeof(uint32_t), __FILE__, __LINE__, true));
    std::memcpy(writes + shift, oracle->writes, size_t(oldSize / 4) * sizeof *writes);
    MemoryManager::Free(oracle->writes);
    oracle->writes = writes;
    for (uint32_t* slot :
         {&oracle->touchedFirst, &oracle->touchedLast, &oracle->movedFirst, &oracle->movedLast})
        *slot += shift;
}

void VM_OracleBegin(VMOracle* oracle)
{
    oracle->touchedFirst = oracle->touchedLast = 0;
    oracle->movedFirst = oracle->movedLast = 0;
}

void VM_OracleTouch(VMOracle* oracle, uint32_t first, uint32_t last)
{
    Widen(oracle->touchedFirst, oracle->touchedLast, first, last);
}

void VM_OracleStamp(VMOracle* oracle, uint32_t first, uint32_t count)
{
    const uint32_t write = FreshWrite();
    std::fill_n(oracle->writes + first, count, write);
    VM_OracleTouch(oracle, first, first + count);
}

void VM_OracleMove(VMOracle* oracle, uint32_t to, uint32_t from, uint32_t count)
{
    std::memmove(oracle->writes + to, oracle->writes + from, size_t(count) * sizeof *oracle->writes);
    for (const uint32_t at : {to, from})
    {
        VM_OracleTouch(oracle, at, at + count);
        Widen(oracle->movedFirst, oracle->movedLast, at, at + count);
    }
}

void VM_OracleRotate(VMOracle* oracle, uint32_t first, uint32_t middle, uint32_t last)
{
    std::rotate(oracle->writes + first, oracle->writes + middle, oracle->writes + last);
    VM_OracleTouch(oracle, first, last);
    Widen(oracle->movedFirst, oracle->movedLast, first, last);
}

bool VM_OracleShared(const VMExec* exec, uint32_t at)
{
    // Only a move or rotation carries a write to a second place: without one nothing is shared.
    const VMOracle* oracle = exec->oracle;
    uint32_t first = oracle->movedFirst, last = oracle->movedLast;
    if (first >= last) return false;
    WholeEntries(exec, first, last);
    const uint8_t* tags = exec->tags;
    for (uint32_t i = first; i < last; i += VM_TagSlots(tags[i]))
        if (i != at && tags[i] == tags[at] && oracle->writes[i] == oracle->writes[at]) return true;
    return false;
}

const char* VM_OracleFault(const VMExec* exec)
{
    const VMOracle* oracle = exec->oracle;
    uint32_t first = oracle->touchedFirst, last = oracle->touchedLast;
    WholeEntries(exec, first, last);
    const uint8_t* tags = exec->tags;
    const uint32_t slots = uint32_t(exec->stackSize) / 4;
    // The writes of the live entries, on the machine stack while they are few: most
    // instructions change one or two entries.
    uint32_t few[32];
    std::vector<uint32_t> many;
    uint32_t* live = few;
    size_t count = 0;
    for (uint32_t i = first; i < last;)
    {
        const uint8_t tag = tags[i];
        if (tag == VMTag::Number)
        {
            ++i;
            continue;
        }
        if (PartOfEntry(tag)) return "part of an entry without its start";
        const uint32_t size = VM_TagSlots(tag);
        if (i + size > slots) return "an entry past the stack's end";
        for (uint32_t k = 1; k < size; ++k)
        {
            if (tags[i + k] != uint8_t(tag | k)) return "an entry cut short";
            if (oracle->writes[i + k] != oracle->writes[i]) return "an entry made of two writes";
        }
        if (count == std::size(few))
        {
            many.assign(few, few + count);
            many.resize(last - first);
            live = many.data();
        }
        live[count++] = oracle->writes[i];
        i += size;
    }
    std::sort(live, live + count);
    if (std::adjacent_find(live, live + count) != live + count) return "one write live in two places";
    return nullptr;
}
