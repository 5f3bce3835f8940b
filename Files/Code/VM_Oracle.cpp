// The debug loop's check of the value stack's discipline. Besides its tag, every 4-byte slot
// carries the identity of the write that made it: a whole-entry write stamps one fresh identity
// on all of its slots, a move or rotation carries the identities with the tags, a copy is a new
// write. After each instruction every live entry the instruction touched must be made of one
// write, and no write may be live in two places; an entry about to be released must not be live
// elsewhere. The tags alone cannot tell two entries of one kind apart, so this is what finds a
// move that joins the halves of two entries or leaves its source live.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/VM_Internal.h"
#include "Platform/MemoryManager.h"

namespace
{
uint32_t g_lastWrite = 0;

uint32_t FreshWrite()
{
    if (++g_lastWrite == 0) ++g_lastWrite; // 0 is never a write
    return g_lastWrite;
}

uint32_t Slots(const VMExec* exec)
{
    return uint32_t(exec->stackSize) / 4;
}

bool PartOfEntry(uint8_t tag)
{
    return (tag & 0x0F) != 0;
}

// The touched span widened to whole entries at both ends.
void TouchedEntries(const VMExec* exec, uint32_t& first, uint32_t& last)
{
    const uint8_t* tags = exec->tags;
    const uint32_t slots = Slots(exec);
    first = std::min(uint32_t(std::max(exec->dirtyFirst, 0)), slots);
    last = std::min(uint32_t(std::max(exec->dirtyLast, 0)), slots);
    while (first > 0 && first < slots && PartOfEntry(tags[first]))
        --first;
    while (last < slots && PartOfEntry(tags[last]))
        ++last;
}
} // namespace

void VM_OracleTouch(VMExec* exec, uint32_t first, uint32_t last)
{
    if (first >= last) return;
    if (exec->dirtyFirst >= exec->dirtyLast)
    {
        exec->dirtyFirst = int32_t(first);
        exec->dirtyLast = int32_t(last);
        return;
    }
    exec->dirtyFirst = std::min(exec->dirtyFirst, int32_t(first));
    exec->dirtyLast = std::max(exec->dirtyLast, int32_t(last));
}

void VM_OracleStamp(VMExec* exec, uint32_t first, uint32_t count)
{
    const uint32_t write = FreshWrite();
    for (uint32_t i = 0; i < count; ++i)
        exec->writes[first + i] = write;
    VM_OracleTouch(exec, first, first + count);
}

void VM_OracleMove(VMExec* exec, uint32_t to, uint32_t from, uint32_t count)
{
    std::memmove(exec->writes + to, exec->writes + from, size_t(count) * sizeof *exec->writes);
    VM_OracleTouch(exec, to, to + count);
    VM_OracleTouch(exec, from, from + count);
}

void VM_OracleRotate(VMExec* exec, uint32_t first, uint32_t middle, uint32_t last)
{
    std::rotate(exec->writes + first, exec->writes + middle, exec->writes + last);
    VM_OracleTouch(exec, first, last);
}

void VM_OracleBegin(VMExec* exec)
{
    exec->dirtyFirst = exec->dirtyLast = 0;
}

bool VM_OracleShared(const VMExec* exec, uint32_t at)
{
    uint32_t first, last;
    TouchedEntries(exec, first, last);
    const uint8_t* tags = exec->tags;
    for (uint32_t i = first; i < last; i += VM_TagSlots(tags[i]))
        if (i != at && tags[i] == tags[at] && exec->writes[i] == exec->writes[at]) return true;
    return false;
}

const char* VM_OracleFault(const VMExec* exec)
{
    uint32_t first, last;
    TouchedEntries(exec, first, last);
    const uint8_t* tags = exec->tags;
    const uint32_t slots = Slots(exec);
    std::vector<uint32_t> live;
    for (uint32_t i = first; i < last;)
    {
        const uint8_t tag = tags[i];
        if (tag == VMTag::Number)
        {
            ++i;
            continue;
        }
        if (PartOfEntry(tag)) return "part of an entry without its start";
        const uint32_t count = VM_TagSlots(tag);
        if (i + count > slots) return "an entry past the stack's end";
        for (uint32_t k = 1; k < count; ++k)
        {
            if (tags[i + k] != uint8_t(tag | k)) return "an entry cut short";
            if (exec->writes[i + k] != exec->writes[i]) return "an entry made of two writes";
        }
        live.push_back(exec->writes[i]);
        i += count;
    }
    std::sort(live.begin(), live.end());
    if (std::adjacent_find(live.begin(), live.end()) != live.end()) return "one write live in two places";
    return nullptr;
}

uint32_t* VM_OracleNewWrites(int32_t stackSize)
{
    return static_cast<uint32_t*>(
        MemoryManager::Alloc(uint64_t(stackSize / 4) * sizeof(uint32_t), __FILE__, __LINE__, true));
}
