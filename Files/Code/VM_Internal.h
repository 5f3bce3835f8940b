#pragma once
// What the interpreter's sources share: typed access to value-stack entries (entries lie on
// 4-byte boundaries, so every access copies), the room and depth checks of the stack, and the
// handlers each source defines for the table. Interpreter sources only.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM.h"

// Entries. A value entry (one RValue) takes 16 bytes.
constexpr int32_t VM_VALUE_ENTRY = 16;

// Stack tags. The operand types that say what an entry holds come from the file, so the entries
// keep their own: every write to a stack records, per 4-byte slot, what it wrote (a number, or
// the start and the rest of a string, a value or a with block's record), and a string, a value or
// a with record is read only where a whole one was written and is still live. Any other such read
// is the handler's runtime error. Numbers are read as they are: a number of another width gives
// other bits but touches nothing.
// The tags are the stack's ownership: a live string, value or with record holds what it refers
// to. A handler that takes an entry's reference (to release it or pass it on) leaves the entry
// dead (VM_Take*, VM_TagDead), so it never again reads as what it held; an entry that a write
// overlaps, or that the loop finds popped while still live (a pop of the wrong type), is released
// there and then; and what a stopped block leaves is released from the tags (VM_ReleaseEntries).
// Nothing is released twice and nothing live is lost.
namespace VMTag
{
enum : uint8_t
{
    Number = 0,     // also every dead slot
    String = 0x10,  // 2 slots
    Value = 0x20,   // 4 slots
    WithOne = 0x30, // 6 slots: a with record of at most one target (cursor 0, other, self)
    WithTwo = 0x40, // 8 slots: the second target, 0, other, self
    WithList = 0x50 // 10 slots: -1, the list's end and start, other, self
};
} // namespace VMTag
// The slots of an entry of `kind` (the high half of a tag).
constexpr uint32_t VM_TagSlots(uint8_t kind)
{
    switch (kind & 0xF0)
    {
    case VMTag::String:
        return 2;
    case VMTag::Value:
        return 4;
    case VMTag::WithOne:
        return 6;
    case VMTag::WithTwo:
        return 8;
    case VMTag::WithList:
        return 10;
    default:
        return 1;
    }
}
template <typename T> constexpr uint8_t VM_TagFor()
{
    if constexpr (std::is_same_v<T, RefString*>) return VMTag::String;
    if constexpr (std::is_same_v<T, RValue>) return VMTag::Value;
    return VMTag::Number;
}
// The check of the stack's discipline (VM_Oracle.cpp), on while exec->oracle is set: in the debug
// loop, and in both loops where kVMStackCheckEverywhere. Besides its tag every slot carries the
// identity of the write that made it; identities are the process's, so an entry a nested block
// holds as a bit copy of its caller's (a lent argument) is one write in two records' stacks. The
// oracle also keeps the slots the running instruction changed, and of those the ones a move or a
// rotation wrote or left.
struct VMOracle
{
    const VMExec* exec; // the record whose stack this is
    uint32_t* writes;   // stackSize / 4 identities, 0 for none
    uint32_t touchedFirst, touchedLast;
    uint32_t movedFirst, movedLast;
};
// An oracle for `exec`'s stack (engine heap); freed with VM_OracleFree when the record ends, which
// also forgets what it borrowed or lent.
VMOracle* VM_OracleNew(const VMExec* exec);
void VM_OracleFree(VMOracle* oracle);
// The stack grew from `oldSize` to `newSize` bytes, its contents moved to the new top end.
void VM_OracleGrow(VMOracle* oracle, int32_t oldSize, int32_t newSize);
// An instruction begins: nothing changed yet.
void VM_OracleBegin(VMOracle* oracle);
// Slots [first, last) changed; a whole write of `count` slots from `first` stamps one fresh
// identity on them; a move or rotation carries the identities with the tags.
void VM_OracleTouch(VMOracle* oracle, uint32_t first, uint32_t last);
void VM_OracleStamp(VMOracle* oracle, uint32_t first, uint32_t count);
void VM_OracleMove(VMOracle* oracle, uint32_t to, uint32_t from, uint32_t count);
void VM_OracleRotate(VMOracle* oracle, uint32_t first, uint32_t middle, uint32_t last);
// The `count` value entries at `at` in `borrower`'s stack are bit copies, no reference taken, of
// those at `from` in the stack of a record it was entered from: each pair is one write live in two
// places. Entries that are not live values on both sides are left as they are.
void VM_OracleLend(const VMExec* borrower, const uint8_t* at, const uint8_t* from, int32_t count);
// Whether the live entry starting at slot `at` of `exec`'s stack is also live elsewhere: where a
// move or rotation of the instruction put it too, or in the stack of a record that still runs
// (checked before the entry is released). A record newer than `exec` does not count: only an
// error that leaves it returns from `exec`'s calls while it runs.
bool VM_OracleShared(const VMExec* exec, uint32_t at);
// What is wrong with the live entries the instruction changed (an entry made of parts, a write
// live in two places), or null.
const char* VM_OracleFault(const VMExec* exec);
// What is wrong with the running frame of `exec`, a record that goes on running (the argument
// globals name another frame's arguments), or null.
const char* VM_OracleFrameFault(const VMExec* exec);
// What is wrong with storing through the argument cell `cell` of `exec`'s running frame, which
// releases the value it holds (a value live in another place), or null. A cell on no value stack
// is not the check's.
const char* VM_OracleArgumentStoreFault(const VMExec* exec, const RValue* cell);
// What is wrong with a handler taking the entries in the `bytes` at `at` of `exec`'s stack, to
// release them or pass them on (an entry live in another record's stack), or null.
const char* VM_OracleTakeFault(const VMExec* exec, const uint8_t* at, uint64_t bytes);
// Stops the block for the stack check's `fault` found inside the running instruction: the runtime
// error "Stack check: <fault> after <handler> at <position> in <block>", which no try block of the
// code catches.
[[noreturn]] void VM_StackCheckStop(VMExec* exec, const char* fault);
// The check of a store through an argument cell, where the stack check follows arguments.
inline void VM_CheckArgumentStore(VMExec* exec, const RValue* cell)
{
    if constexpr (kVMStackCheckEverywhere)
        if (exec && exec->oracle)
            if (const char* fault = VM_OracleArgumentStoreFault(exec, cell)) VM_StackCheckStop(exec, fault);
}

// The general case of VM_TagWrite: a write off a slot boundary, over a live entry, or one that
// cuts another entry. What the write overlaps is released first.
void VM_TagWriteCutting(const VMExec* exec, const uint8_t* at, uint64_t bytes, uint8_t kind);
// Whether `tag` is a number or the last slot of its entry.
inline bool VM_TagEndsEntry(uint8_t tag)
{
    return tag == VMTag::Number || (tag & 0x0F) == VM_TagSlots(tag) - 1;
}
// Whether the `count` tags at `tags` are whole entries on their own: no entry reaches in from
// below (the slot before ends one, or `first` is the stack's first slot) or out above (the slot
// after starts one or is a number).
[[gnu::always_inline]] inline bool VM_TagSpanClean(const uint8_t* tags, bool first, uint64_t count)
{
    return (first || VM_TagEndsEntry(tags[-1])) && (tags[count] & 0x0F) == 0;
}
// Records a write of `bytes` at `at` as one entry of `kind` (VMTag) in `exec`'s stack; nothing
// outside it. Called before the bytes are written: a live entry the write overlaps is released
// while it is still whole.
[[gnu::always_inline]] inline void VM_TagWriteIn(const VMExec* exec, const uint8_t* at, uint64_t bytes,
                                                 uint8_t kind)
{
    if (!exec || !exec->tags) return;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize)) return;
    uint8_t* tags = exec->tags + offset / 4;
    const uint64_t count = bytes / 4;
    const uint64_t whole = kind == VMTag::Number ? count : VM_TagSlots(kind);
    // The common case: whole dead slots, no entry reaching in from below or out above.
    bool plain = !(offset & 3) && !(bytes & 3) && count > 0 && count <= 4 && count == whole &&
                 offset + bytes < uint64_t(exec->stackSize) && VM_TagSpanClean(tags, offset == 0, count);
    for (uint64_t i = 0; plain && i < count; ++i)
        plain = tags[i] == VMTag::Number;
    if (!plain)
    {
        VM_TagWriteCutting(exec, at, bytes, kind);
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
        tags[i] = kind == VMTag::Number ? uint8_t(VMTag::Number) : uint8_t(kind | i);
    if (exec->oracle) [[unlikely]]
        VM_OracleStamp(exec->oracle, uint32_t(offset / 4), uint32_t(count));
}
// The same in the running stack (g_pCurrentExec's).
[[gnu::always_inline]] inline void VM_TagWrite(const uint8_t* at, uint64_t bytes, uint8_t kind)
{
    VM_TagWriteIn(g_pCurrentExec, at, bytes, kind);
}
// Marks the `bytes` at `at` dead: what they held is the handler's now (released, or passed on).
// Not a release: the entries lose their tags only (an entry the span cuts loses them whole).
void VM_TagDeadCutting(const VMExec* exec, const uint8_t* at, uint64_t bytes);
[[gnu::always_inline]] inline void VM_TagDeadIn(const VMExec* exec, const uint8_t* at, uint64_t bytes)
{
    if (!exec || !exec->tags) return;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    const uint64_t count = bytes / 4;
    if ((offset & 3) || (bytes & 3) || offset + bytes >= uint64_t(exec->stackSize) ||
        !VM_TagSpanClean(exec->tags + offset / 4, offset == 0, count))
    {
        VM_TagDeadCutting(exec, at, bytes);
        return;
    }
    uint8_t* tags = exec->tags + offset / 4;
    if (count > 8)
    {
        std::memset(tags, VMTag::Number, count);
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
        tags[i] = VMTag::Number;
}
[[gnu::always_inline]] inline void VM_TagDead(const uint8_t* at, uint64_t bytes)
{
    if constexpr (kVMStackCheckEverywhere)
        if (VMExec* exec = g_pCurrentExec; exec && exec->oracle)
            if (const char* fault = VM_OracleTakeFault(exec, at, bytes)) VM_StackCheckStop(exec, fault);
    VM_TagDeadIn(g_pCurrentExec, at, bytes);
}
// Moves the entries of the `bytes` at `from` to `to` (overlapping or not), with their tags: the
// span must begin and end on entry boundaries, and `to` lie on one, else the wrong-type error
// with nothing moved. What lay live where they land, outside their own slots, is released
// first; the slots they leave are dead. A move, not a copy: every entry keeps its owners.
void VM_MoveEntries(VMExec* exec, uint8_t* to, uint8_t* from, uint64_t bytes);
// After a handler moved the stack pointer up from `from` to `to`: what is still live there was
// popped as something else (a number of the wrong type): it is released, with an entry the pop
// cut at `to`.
void VM_DropPopped(VMExec* exec, uint8_t* from, uint8_t* to);
[[gnu::always_inline]] inline void VM_CheckPopped(VMExec* exec, uint8_t* from, uint8_t* to)
{
    if (to <= from || !exec->tags || uint64_t(to - exec->stackBase) >= uint64_t(exec->stackSize)) return;
    const uint8_t* tags = exec->tags + (from - exec->stackBase) / 4;
    const int64_t count = (to - from) / 4;
    // Up to four popped slots in one word (the slots above `to` are the stack's too: at least
    // its running record lies there).
    uint32_t live = tags[count] & 0x0F;
    if (count <= 4)
    {
        uint32_t word;
        std::memcpy(&word, tags, sizeof word);
        live |= word & uint32_t(0xFFFFFFFFull >> (32 - 8 * count));
    }
    else
    {
        // A return pops a whole call: eight slots a word.
        int64_t i = 0;
        for (; i + 8 <= count && !live; i += 8)
        {
            uint64_t word;
            std::memcpy(&word, tags + i, sizeof word);
            live = word != 0;
        }
        for (; i < count && !live; ++i)
            live = tags[i];
    }
    if (live) VM_DropPopped(exec, from, to);
}
// Raises the running handler's runtime error for an entry of the wrong type; never returns.
[[noreturn]] void VM_WrongEntry(const uint8_t* at);
// Rotates the entries of the `bytes` at `from` in place, with their tags: the first `first`
// bytes go to the end (std::rotate of [from, from + bytes) at from + first). The span and the
// split point must lie on entry boundaries, else the wrong-type error with nothing moved.
void VM_RotateEntries(VMExec* exec, uint8_t* from, uint64_t first, uint64_t bytes);
// Whether a whole entry of `kind` starts at `at` in `exec`'s stack (anything outside it passes).
inline bool VM_EntryIsIn(const VMExec* exec, const uint8_t* at, uint8_t kind)
{
    if (!exec || !exec->tags) return true;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize)) return true;
    return (offset & 3) == 0 && exec->tags[offset / 4] == kind;
}
// The same in the running stack.
inline bool VM_EntryIs(const uint8_t* at, uint8_t kind)
{
    return VM_EntryIsIn(g_pCurrentExec, at, kind);
}
inline void VM_CheckEntry(const uint8_t* at, uint8_t kind)
{
    if (!VM_EntryIs(at, kind)) VM_WrongEntry(at);
}
// Raises the wrong-type error unless the `bytes` at `at` begin and end on entry boundaries (no
// entry reaches into the span from below or out of it above).
void VM_CheckSpan(const VMExec* exec, const uint8_t* at, uint64_t bytes);
// `count` value entries from `at` up.
inline void VM_CheckValues(const uint8_t* at, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        VM_CheckEntry(at + int64_t(i) * 16, VMTag::Value);
}

// Raises the wrong-type error when any of the `bytes` at `at` lie in a live string, value or with
// record of the running stack: their bits hold addresses, and read or copied as numbers they would
// make what the code does depend on where the heap put something. Dead slots read as the numbers
// they hold.
[[gnu::always_inline]] inline void VM_CheckNumber(const uint8_t* at, uint64_t bytes)
{
    const VMExec* exec = g_pCurrentExec;
    if (!exec || !exec->tags) return;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize) || offset + bytes > uint64_t(exec->stackSize)) return;
    const uint8_t* tags = exec->tags + offset / 4;
    for (uint64_t i = 0; i < (bytes + 3) / 4; ++i)
        if (tags[i] != VMTag::Number) VM_WrongEntry(at);
}

template <typename T> inline T VM_Load(const uint8_t* at)
{
    if constexpr (VM_TagFor<T>() != VMTag::Number)
        VM_CheckEntry(at, VM_TagFor<T>());
    else
        VM_CheckNumber(at, sizeof(T));
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T> [[gnu::always_inline]] inline void VM_Store(uint8_t* at, const T& value)
{
    VM_TagWrite(at, sizeof value, VM_TagFor<T>());
    std::memcpy(at, &value, sizeof value);
}
[[gnu::always_inline]] inline RValue VM_LoadValue(const uint8_t* at)
{
    return VM_Load<RValue>(at);
}
[[gnu::always_inline]] inline void VM_StoreValue(uint8_t* at, const RValue& value)
{
    VM_Store(at, value);
}
// Pushes a 16-byte value (the stack's room checked).
uint8_t* VM_PushValue(VMExec* exec, uint8_t* sp, const RValue& value);
inline RefString* VM_LoadString(const uint8_t* at)
{
    return VM_Load<RefString*>(at);
}
// Loads the string or value at `at` and leaves the entry dead: its reference is the caller's
// from now on, to release or pass on whatever happens next.
inline RValue VM_TakeValue(uint8_t* at)
{
    const RValue value = VM_LoadValue(at);
    VM_TagDead(at, VM_VALUE_ENTRY);
    return value;
}
inline RefString* VM_TakeString(uint8_t* at)
{
    RefString* text = VM_LoadString(at);
    VM_TagDead(at, sizeof text);
    return text;
}

// Makes room for `bytes` more below `sp`: the stack grows (and moves) when fewer than
// `bytes` + 0x400 bytes remain. Returns the stack pointer, moved with the stack.
uint8_t* VM_Reserve(VMExec* exec, uint8_t* sp, uint64_t bytes);
// Raises a runtime error naming the block when fewer than `bytes` bytes lie between `sp` and
// the running call's record: the instruction would consume more than was pushed.
void VM_Underflow(VMExec* exec);
inline void VM_Need(VMExec* exec, const uint8_t* sp, uint64_t bytes)
{
    if (uint64_t(reinterpret_cast<const uint8_t*>(exec->record) - sp) < bytes) VM_Underflow(exec);
}

// The running call's end of stack and offsets from it.
inline uint8_t* VM_StackEnd(const VMExec* exec)
{
    return exec->stackBase + exec->stackSize;
}
inline int32_t VM_OffsetFromEnd(const VMExec* exec, const void* at)
{
    return int32_t(VM_StackEnd(exec) - static_cast<const uint8_t*>(at));
}
inline uint8_t* VM_AtOffset(const VMExec* exec, int32_t offset)
{
    return VM_StackEnd(exec) - offset;
}

// Moves the position to byte `target` of the running code (the next handler from the index
// table).
inline void VM_Jump(VMExec* exec, int32_t target)
{
    exec->position = target;
    const int32_t* index = static_cast<const int32_t*>(exec->buffer->extra2);
    exec->nextIndex = index ? index[target / 4] : 0;
}

// A 16-byte undefined value.
inline RValue VM_Undefined()
{
    RValue value;
    SetUndefined(&value);
    return value;
}

// Handlers of VM_Operators.cpp.
uint8_t* DoConv(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoConvIntToVariable(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoMul(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoDiv(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoRem(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoMod(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoAdd(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoSub(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoAnd(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoOr(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoXor(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoNeg(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoNot(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoShl(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoShr(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoSet(uint32_t, uint8_t*, uint8_t*, VMExec*);

// Handlers of VM_Variables.cpp.
uint8_t* DoPush(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPop(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPopLocalVariable(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPopNull(uint32_t, uint8_t*, uint8_t*, VMExec*);

// Handlers of VM_Exec.cpp.
uint8_t* DoDup(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoBranch(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoCall(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoCallKSC(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoCallLibrary(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoRet(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoExit(uint32_t, uint8_t*, uint8_t*, VMExec*);
uint8_t* DoBreak(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec, bool fromPopNull);

// The script entry of calls: runs `script`'s bytecode behind a new call record with the `argc`
// arguments at `sp`; returns the callee's stack pointer.
class CScript;
uint8_t* DoCallScript(CScript* script, int32_t argc, uint8_t* sp, VMExec* exec, QXObjectBase* locals,
                      QXObjectBase* argumentsObject);
// Releases the `count` 16-byte argument values at `at` in `exec`'s stack (strings, arrays, owned
// pointers) and leaves them dead; an argument already dead is skipped.
void VM_ReleaseValues(VMExec* exec, uint8_t* at, int32_t count);
// Releases what the live entries from `from` up to `to` of `exec`'s stack hold (a string's
// reference, a value, a with block's list of targets) and leaves them dead: what a block that
// stopped, or whose try block caught an error, left behind. Entries the ends cut are left.
void VM_ReleaseEntries(const VMExec* exec, const uint8_t* from, const uint8_t* to);
