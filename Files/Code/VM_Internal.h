#pragma once
// What the interpreter's sources share: typed access to value-stack entries (entries lie on
// 4-byte boundaries, so every access copies), the room and depth checks of the stack, and the
// handlers each source defines for the table. Interpreter sources only.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM.h"

// Entries. A value entry (one RValue) takes 16 bytes.
constexpr int32_t VM_VALUE_ENTRY = 16;

// Stack tags. The operand types that say what an entry holds come from the file, so the entries
// keep their own: every write to the running stack records, per 4-byte slot, what it wrote
// (a number, or the start and the rest of a string, a value or a with-block slot), and a string,
// a value or a with-block slot is read only where a whole one was written and not overwritten
// since. Any other such read is the handler's runtime error. Numbers are read as they are: a
// number of another width gives other bits but touches nothing.
namespace VMTag
{
enum : uint8_t
{
    Number = 0,
    String = 0x10, // 2 slots
    Value = 0x20,  // 4 slots
    // 2 slots each: a with block's count, one of its instances, its list of instances.
    EnvCount = 0x30,
    EnvInstance = 0x40,
    EnvList = 0x50,
};
} // namespace VMTag
template <typename T> constexpr uint8_t VM_TagFor()
{
    if constexpr (std::is_same_v<T, RefString*>) return VMTag::String;
    if constexpr (std::is_same_v<T, RValue>) return VMTag::Value;
    return VMTag::Number;
}
// The general case of VM_TagWrite: a write off a slot boundary, or one that cuts another entry.
void VM_TagWriteCutting(const uint8_t* at, uint64_t bytes, uint8_t kind);
// Whether `tag` is a number or the last slot of its entry.
inline bool VM_TagEndsEntry(uint8_t tag)
{
    return tag == VMTag::Number || (tag & 0x0F) == ((tag & 0xF0) == VMTag::Value ? 3 : 1);
}
// Records a write of `bytes` at `at` as one entry of `kind` (VMTag); nothing outside the
// running stack. Entries the write overlaps lose their tags.
inline void VM_TagWrite(const uint8_t* at, uint64_t bytes, uint8_t kind)
{
    const VMExec* exec = g_pCurrentExec;
    if (!exec || !exec->tags) return;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize)) return;
    uint8_t* tags = exec->tags + offset / 4;
    const uint64_t count = bytes / 4;
    const uint64_t whole = kind == VMTag::Value ? 4 : kind == VMTag::Number ? count : 2;
    // The common case: whole slots, no entry reaching in from below or out above.
    if ((offset & 3) || (bytes & 3) || count == 0 || count > 4 || count != whole ||
        offset + bytes >= uint64_t(exec->stackSize) || (offset > 0 && !VM_TagEndsEntry(tags[-1])) ||
        (tags[count] & 0x0F) != 0)
    {
        VM_TagWriteCutting(at, bytes, kind);
        return;
    }
    for (uint64_t i = 0; i < count; ++i)
        tags[i] = kind == VMTag::Number ? uint8_t(VMTag::Number) : uint8_t(kind | i);
}
// Moves the tags of `bytes` at `from` to `to` with the bytes (a raw move of whole entries).
void VM_TagMove(const uint8_t* to, const uint8_t* from, uint64_t bytes);
// Raises the running handler's runtime error for an entry of the wrong type; never returns.
[[noreturn]] void VM_WrongEntry(const uint8_t* at);
// Whether a whole entry of `kind` starts at `at` (anything outside the running stack passes).
inline bool VM_EntryIs(const uint8_t* at, uint8_t kind)
{
    const VMExec* exec = g_pCurrentExec;
    if (!exec || !exec->tags) return true;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if (offset >= uint64_t(exec->stackSize)) return true;
    return (offset & 3) == 0 && exec->tags[offset / 4] == kind;
}
inline void VM_CheckEntry(const uint8_t* at, uint8_t kind)
{
    if (!VM_EntryIs(at, kind)) VM_WrongEntry(at);
}
// `count` value entries from `at` up.
inline void VM_CheckValues(const uint8_t* at, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        VM_CheckEntry(at + int64_t(i) * 16, VMTag::Value);
}

template <typename T> inline T VM_Load(const uint8_t* at)
{
    if constexpr (VM_TagFor<T>() != VMTag::Number) VM_CheckEntry(at, VM_TagFor<T>());
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
template <typename T> inline void VM_Store(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
    VM_TagWrite(at, sizeof value, VM_TagFor<T>());
}
inline RValue VM_LoadValue(const uint8_t* at)
{
    return VM_Load<RValue>(at);
}
inline void VM_StoreValue(uint8_t* at, const RValue& value)
{
    VM_Store(at, value);
}
// Pushes a 16-byte value (the stack's room checked).
uint8_t* VM_PushValue(VMExec* exec, uint8_t* sp, const RValue& value);
inline RefString* VM_LoadString(const uint8_t* at)
{
    return VM_Load<RefString*>(at);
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
// Releases `count` 16-byte argument values at `at` (strings, arrays, owned pointers).
void VM_ReleaseValues(uint8_t* at, int32_t count);

// The entries on the value stack before the instruction at byte `at` of `code` (`size` bytes)
// when the block is entered at byte `entry`: bottom first, one class per entry (4-byte number,
// 8-byte number, string, variable), followed through the branches from the operand types the
// instructions carry. False when it cannot be told (paths that disagree, an instruction whose
// effect the code does not show, an unreached instruction).
bool VM_StackShape(const uint32_t* code, int32_t size, int32_t entry, int32_t at,
                   std::vector<uint8_t>& shape);
// Releases the entries from `sp` up to `floor` (at or below the running call's record) that
// `exec`'s running block left when it stopped before its instruction at byte `at`. Releases
// nothing and answers false unless the stack's shape there is known and covers the stack from
// `sp` to the record exactly, with `floor` between two entries.
bool VM_ReleaseLeftovers(const VMExec* exec, int32_t at, uint8_t* sp, const uint8_t* floor);
