// The stack check: the debug loop's always, and both loops' in the test and fuzzing builds.
// Besides its tag, every 4-byte slot carries the identity of the write that made it: a
// whole-entry write stamps one fresh identity on all of its slots, a move or rotation carries the
// identities with the tags, a copy is a new write. After each instruction every live entry the
// instruction changed must be made of one write, and no write may be live in two places; an entry
// about to be released must not be live where a move put it too. The tags alone cannot tell two
// entries of one kind apart, so this is what finds a move that joins the halves of two entries or
// leaves its source live.
// Identities are the process's, and a nested block's record has a stack of its own: an entry it
// holds as a bit copy of one in its caller's stack (an argument lent to it) is one write in two
// stacks, kept in a list of such places. Releasing either while the other is live, in a record
// that still runs, releases what the other place holds.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Code/ScriptArguments.h"
#include "Files/Code/VM_Internal.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Platform/Bucket.h"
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

// A place of a write that is live in more than one stack: slots counted from the stack's end,
// which stay where they are when the stack grows.
struct Place
{
    const VMOracle* oracle;
    uint32_t fromEnd;
    uint32_t write;
};
std::vector<Place> g_places;

// The shadows of new stacks (16 KiB of identities for a 16 KiB stack), recycled as the stacks
// are: a block entered for each event or script call took a fresh cleared block from the heap,
// whose first touch of new pages was a tenth of a fuzz input's time.
constexpr uint32_t kShadowChunkBytes = 16384;
CBucket<kShadowChunkBytes, 1 << 20, false> g_shadowPages;

// A cleared shadow of `slots` identities.
uint32_t* TakeShadow(uint32_t slots)
{
    const uint64_t bytes = uint64_t(slots) * sizeof(uint32_t);
    void* shadow = bytes <= kShadowChunkBytes ? g_shadowPages.Alloc(true) : nullptr;
    if (!shadow) shadow = MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
    return static_cast<uint32_t*>(shadow);
}

void GiveShadow(uint32_t* shadow)
{
    if (shadow && !g_shadowPages.Free(shadow)) MemoryManager::Free(shadow);
}

uint32_t Slots(const VMExec* exec)
{
    return uint32_t(exec->stackSize) / 4;
}

// The record among `exec` and those it was entered from whose stack holds `at`, or null.
const VMExec* StackHolding(const VMExec* exec, const void* at)
{
    const auto* byte = static_cast<const uint8_t*>(at);
    for (; exec; exec = exec->previous)
        if (exec->tags && byte >= exec->stackBase && byte < exec->stackBase + exec->stackSize) return exec;
    return nullptr;
}

// The slot of `at` in `exec`'s stack when a whole value entry starts there, else -1.
int64_t ValueSlot(const VMExec* exec, const void* at)
{
    const uint64_t offset = uint64_t(static_cast<const uint8_t*>(at) - exec->stackBase);
    if ((offset & 3) || exec->tags[offset / 4] != VMTag::Value) return -1;
    return int64_t(offset / 4);
}

void AddPlace(const VMOracle* oracle, uint32_t slot, uint32_t write)
{
    const uint32_t fromEnd = Slots(oracle->exec) - slot;
    for (Place& place : g_places)
        if (place.oracle == oracle && place.fromEnd == fromEnd)
        {
            place.write = write;
            return;
        }
    g_places.push_back({oracle, fromEnd, write});
}

// Whether `other` was entered from `exec`, directly or not.
bool Newer(const VMExec* other, const VMExec* exec)
{
    for (const VMExec* x = exec->next; x; x = x->next)
        if (x == other) return true;
    return false;
}

// Whether the write of the live entry at slot `at` of `exec`'s stack is live in another record's
// stack, or at another place of its own that it lent (a record newer than `exec` not counted).
bool LiveInAnotherStack(const VMExec* exec, uint32_t at)
{
    if (g_places.empty()) return false;
    const uint32_t write = exec->oracle->writes[at];
    const uint8_t tag = exec->tags[at];
    for (const Place& place : g_places)
    {
        if (place.write != write) continue;
        const VMExec* other = place.oracle->exec;
        const uint32_t slot = Slots(other) - place.fromEnd;
        if ((other == exec && slot == at) || Newer(other, exec)) continue;
        if (other->tags[slot] == tag && place.oracle->writes[slot] == write) return true;
    }
    return false;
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

VMOracle* VM_OracleNew(const VMExec* exec)
{
    auto* oracle = static_cast<VMOracle*>(MemoryManager::Alloc(sizeof(VMOracle), __FILE__, __LINE__, true));
    oracle->exec = exec;
    oracle->writes = TakeShadow(Slots(exec));
    return oracle;
}

void VM_OracleFree(VMOracle* oracle)
{
    if (!oracle) return;
    std::erase_if(g_places, [&](const Place& place) { return place.oracle == oracle; });
    // A write left with one place is no longer shared.
    std::erase_if(g_places,
                  [](const Place& place)
                  {
                      return std::count_if(g_places.begin(), g_places.end(),
                                           [&](const Place& other)
                                           { return other.write == place.write; }) < 2;
                  });
    GiveShadow(oracle->writes);
    MemoryManager::Free(oracle);
}

void VM_OracleGrow(VMOracle* oracle, int32_t oldSize, int32_t newSize)
{
    const uint32_t shift = uint32_t(newSize - oldSize) / 4;
    uint32_t* writes = TakeShadow(uint32_t(newSize / 4));
    std::memcpy(writes + shift, oracle->writes, size_t(oldSize / 4) * sizeof *writes);
    GiveShadow(oracle->writes);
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

void VM_OracleLend(const VMExec* borrower, const uint8_t* at, const uint8_t* from, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* source = from + int64_t(i) * VM_VALUE_ENTRY;
        const uint8_t* copy = at + int64_t(i) * VM_VALUE_ENTRY;
        const VMExec* lender = StackHolding(borrower->previous, source);
        if (!lender || !lender->oracle || StackHolding(borrower, copy) != borrower) continue;
        const int64_t lent = ValueSlot(lender, source);
        const int64_t held = ValueSlot(borrower, copy);
        if (lent < 0 || held < 0) continue;
        const uint32_t write = lender->oracle->writes[lent];
        std::fill_n(borrower->oracle->writes + held, VM_VALUE_ENTRY / 4, write);
        AddPlace(lender->oracle, uint32_t(lent), write);
        AddPlace(borrower->oracle, uint32_t(held), write);
    }
}

bool VM_OracleShared(const VMExec* exec, uint32_t at)
{
    if (LiveInAnotherStack(exec, at)) return true;
    // Only a move or rotation carries a write to a second place of one stack.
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

const char* VM_OracleFrameFault(const VMExec* exec)
{
    // A record the unwinding of a thrown value leaves runs no more code: its enclosing record's
    // end puts the globals back.
    if (g_fDoExceptionUnwind && g_caughtExec != exec) return nullptr;
    if (Argument != exec->arguments || g_ArgumentCount != exec->argumentCount)
        return "the argument globals name another frame's arguments";
    return nullptr;
}

const char* VM_OracleArgumentStoreFault(const VMExec* exec, const RValue* cell)
{
    const VMExec* holder = StackHolding(exec, cell);
    if (!holder || !holder->oracle) return nullptr;
    const int64_t slot = ValueSlot(holder, cell);
    if (slot >= 0 && LiveInAnotherStack(holder, uint32_t(slot)))
        return "an entry released while live in another place";
    return nullptr;
}

const char* VM_OracleTakeFault(const VMExec* exec, const uint8_t* at, uint64_t bytes)
{
    if (g_places.empty() || !exec->tags) return nullptr;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize)) return nullptr;
    const uint32_t last = uint32_t(std::min<uint64_t>((offset + bytes) / 4, Slots(exec)));
    for (uint32_t i = uint32_t(offset / 4); i < last; i += VM_TagSlots(exec->tags[i]))
        if (exec->tags[i] != VMTag::Number && !PartOfEntry(exec->tags[i]) && LiveInAnotherStack(exec, i))
            return "an entry taken while live in another place";
    return nullptr;
}
