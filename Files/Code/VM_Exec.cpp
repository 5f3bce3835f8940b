// The interpreter's execution: entering a block, the release and debug loops, the value stack
// and its growth, script calls and returns, built-in, extension and method calls, branches, with
// blocks, duplication, the break operations and the breakpoint table.
#include <algorithm>
#include <utility>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Code/VM_Internal.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Profiler.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Object/Object_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/Bucket.h"
#include "Platform/MemoryManager.h"

int64_t g_execCount = 0;
int64_t g_retCount = 0;
bool g_fVMTrace = false;
bool g_fVMDebugLoop = false;
int64_t g_InstructionCount = 0;
int64_t g_VMInstructionLimit = 0;
int32_t g_DebugStepType = -1;
int32_t g_SingleStepCurrentLine = -1;
const char* g_SingleStepCurrentScript = nullptr;
int32_t g_SingleStepRetCount = 0;
bool g_DoSingleStep = false;
bool g_DoLineSingleStep = false;
VMDebugHooks g_VMDebugHooks;
uint32_t* const VM_FREE_BREAKPOINT = reinterpret_cast<uint32_t*>(uintptr_t(0xFFFFFFFFu));

namespace
{
constexpr int32_t kChunkBytes = 32768;
constexpr int32_t kStackBytes = 0x4000;     // a new stack, and the least growth
constexpr int32_t kCallRoom = 0x400;        // a call or push grows the stack below this much room
constexpr int64_t kMaxStackBytes = 8 << 20; // deeper recursion is a runtime error
constexpr int32_t kRecordBytes = int32_t(sizeof(VMCallRecord));

// The stacks: 32 KiB chunks on 1 MiB pages, recycled; a grown stack lives on the engine heap.
CBucket<kChunkBytes, 1 << 20, false> g_stackPages;

VMBreakpoint g_breakpoints[VM_BREAKPOINT_COUNT];
bool g_breakpointsReady = false;
// Some breakpoint word lies in the code (written and not yet cleared).
bool g_breakpointsPlanted = false;

// A stack of `bytes` with its tags (bytes / 4 of them, all numbers) right after it; null when the
// heap refused it (with errors suppressed its failure returns).
uint8_t* TakeStack(int32_t bytes)
{
    const uint64_t withTags = uint64_t(bytes) + uint64_t(bytes) / 4;
    uint8_t* base = nullptr;
    if (withTags <= uint64_t(kChunkBytes)) base = static_cast<uint8_t*>(g_stackPages.Alloc(false));
    if (!base) base = static_cast<uint8_t*>(MemoryManager::TryAlloc(withTags, __FILE__, __LINE__, false));
    if (!base) return nullptr;
    std::memset(base + bytes, VMTag::Number, size_t(bytes) / 4);
    return base;
}

void GiveStack(uint8_t* base)
{
    if (base && !g_stackPages.Free(base)) MemoryManager::Free(base);
}

const char* NameOf(const VMExec* exec)
{
    return exec && exec->name ? exec->name : "<unknown>";
}

const char* NameOf(const CCode* code)
{
    return code->m_name ? code->m_name : "<unknown>";
}

// Set while an error raised with errors suppressed leaves a block that cannot go on: the
// block's VM::Exec ends it there instead of passing the error on.
bool g_abandonBlock = false;

// The stack oracle of the debug loop: a fault found inside an instruction (an entry released
// while live in another place), raised when the instruction ends; and, while its error leaves
// the blocks, the mark that no try block of the code catches it.
const char* g_oracleFault = nullptr;
bool g_oracleStopped = false;

// Raises a runtime error the handler must not return from, even while errors are suppressed
// (the stack cannot give or take what the instruction needs); the suppression is put back as
// the error leaves. With errors suppressed the running block ends there, its entry returning as
// if it had exited (the suppressed error's fallback).
// `block`: the block named in the message, the running one when null.
[[noreturn]] void Fatal(VMExec* exec, const char* what, const char* block = nullptr)
{
    struct Restore
    {
        bool saved = g_fSuppressErrors;
        ~Restore() { g_fSuppressErrors = saved; }
    } restore;
    g_abandonBlock = g_fSuppressErrors;
    g_fSuppressErrors = false;
    VMError(exec, "%s in %s", what, block ? block : NameOf(exec));
    std::abort(); // VMError raises while errors are not suppressed
}

// Doubles the stack (at least one more 0x4000 bytes), its contents moved to the new stack's top
// end. Doubling keeps runaway recursion linear: growing by a fixed step copied the whole stack
// each time, so reaching the overflow limit took hundreds of copies of megabytes.
uint8_t* GrowStack(VMExec* exec, uint8_t* sp)
{
    if (exec->stackSize >= kMaxStackBytes) Fatal(exec, "Stack overflow");
    const int64_t size = std::min(
        std::max(int64_t(exec->stackSize) * 2, int64_t(exec->stackSize) + kStackBytes), kMaxStackBytes);
    const int64_t growth = size - exec->stackSize;
    uint8_t* grown = TakeStack(int32_t(size));
    if (!grown) Fatal(exec, "Stack overflow");
    uint8_t* old = exec->stackBase;
    std::memcpy(grown + growth, old, size_t(exec->stackSize));
    if (exec->tags) std::memcpy(grown + size + growth / 4, exec->tags, size_t(exec->stackSize) / 4);
    const ptrdiff_t distance = (grown + growth) - old;
    auto inOld = [&](const void* at)
    {
        const uint8_t* p = static_cast<const uint8_t*>(at);
        return p >= old && p <= old + exec->stackSize;
    };
    if (inOld(exec->record))
        exec->record = reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(exec->record) + distance);
    if (inOld(exec->arguments))
        exec->arguments = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(exec->arguments) + distance);
    if (inOld(Argument))
        Argument = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(Argument) + distance);
    if (inOld(exec->top)) exec->top += distance;
    if (exec->oracle) VM_OracleGrow(exec->oracle, exec->stackSize, int32_t(size));
    GiveStack(old);
    exec->stackBase = grown;
    exec->stackSize = int32_t(size);
    if (exec->tags) exec->tags = grown + size;
    return sp + distance;
}

// The running block's code and converted arrays, from its buffer.
void TakeBuffer(VMExec* exec, VMBuffer* buffer)
{
    exec->buffer = buffer;
    exec->codeWords = reinterpret_cast<const uint32_t*>(buffer->start);
    exec->codeSize = buffer->size;
    buffer->convertBuffer();
}

const VMHandler* Handlers(const VMExec* exec)
{
    return static_cast<const VMHandler*>(exec->buffer->extra1);
}

const int32_t* IndexTable(const VMExec* exec)
{
    return static_cast<const int32_t*>(exec->buffer->extra2);
}

// Frees a locals object a context or call made.
void FreeLocals(QXObjectBase* locals)
{
    if (!locals) return;
    RemoveGCRoot(locals);
    QXObjectBase::Free(locals, false);
}

QXObjectBase* NewLocals(int32_t count)
{
    return QXAllocLocalStackNew(count);
}

// Script-object projects keep a call's arguments object in local slot 0.
void StoreArgumentsObject(QXObjectBase* locals, QXObjectBase* argumentsObject)
{
    if (!g_fIsJSProject || !locals) return;
    ContextStackScope context(locals);
    RValue* slot = locals->InternalGetQXVar(0);
    FREE_RValue(slot);
    if (!argumentsObject) return;
    slot->kind = VALUE_OBJECT;
    slot->pObj = argumentsObject;
    DeterminePotentialRoot(locals, argumentsObject);
}

const CCode* CodeOf(const CScript* script)
{
    return script ? script->m_pCode : nullptr;
}

bool HasBytecode(const CCode* code)
{
    return code && code->m_pVM && code->m_pVM->start && code->m_pVM->size > 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Stack helpers
// ---------------------------------------------------------------------------------------------

void VM_Underflow(VMExec* exec)
{
    Fatal(exec, "Stack underflow");
}

namespace
{
bool IsRest(uint8_t tag)
{
    return (tag & 0x0F) != 0;
}

// The slots of `exec`'s stack that [at, at + bytes) covers; false outside it.
bool TagSpan(const VMExec* exec, const uint8_t* at, uint64_t bytes, uint8_t*& tags, uint32_t& slots,
             uint32_t& first, uint32_t& last)
{
    if (!exec || !exec->tags) return false;
    const uint64_t offset = uint64_t(at - exec->stackBase);
    const uint64_t size = uint64_t(exec->stackSize);
    if (offset >= size) return false;
    tags = exec->tags;
    slots = uint32_t(size / 4);
    first = uint32_t(offset / 4);
    last = uint32_t(std::min<uint64_t>((offset + bytes + 3) / 4, slots));
    return true;
}

// The name of the handler of `word`, for its errors.
const char* HandlerName(uint32_t word)
{
    static const char* const kNames[VMOp::Count] = {
        "DoPush", "DoPushLocal", "DoPushGlobal", "DoPushBuiltin", "DoPushImmediate", "DoPop",     "DoDup",
        "DoConv", "DoMul",       "DoDiv",        "DoRem",         "DoMod",           "DoAdd",     "DoSub",
        "DoAnd",  "DoOr",        "DoXor",        "DoNeg",         "DoNot",           "DoShl",     "DoShr",
        "DoSet",  "DoBranch",    "DoBranchTrue", "DoBranchFalse", "DoCall",          "DoPushEnv", "DoPopEnv",
        "DoRet",  "DoExit",      "DoPopNull",    "DoPopNull"};
    return word >= VM_BREAK_MARK ? "DoBreak" : kNames[VM_Opcode(word)];
}
} // namespace

bool VM_IsInstructionStart(const VMExec* exec, int32_t position)
{
    if (!exec || position < 0 || position >= exec->codeSize || position % 4) return false;
    // Code runs only from a converted buffer; without one, any word of the code.
    const int32_t* index = exec->buffer ? IndexTable(exec) : nullptr;
    return !index || index[position / 4] >= 0;
}

namespace
{
// The slot just past the entry that slot `i` belongs to (i + 1 for a number).
uint32_t EntryEnd(const uint8_t* tags, uint32_t i)
{
    return i - (tags[i] & 0x0F) + VM_TagSlots(tags[i]);
}

// The first slot of the entry that slot `i` belongs to.
uint32_t EntryStart(const uint8_t* tags, uint32_t i)
{
    return i - (tags[i] & 0x0F);
}
} // namespace

namespace
{
// Releases the live entries that overlap slots [first, last) of `exec`'s stack, each whole, and
// leaves them dead.
void ReleaseOverlapped(const VMExec* exec, uint32_t first, uint32_t last)
{
    uint8_t* tags = exec->tags;
    const uint32_t slots = uint32_t(exec->stackSize) / 4;
    if (first >= last) return;
    const uint32_t from = EntryStart(tags, first);
    const uint32_t to = last < slots && IsRest(tags[last]) ? std::min(EntryEnd(tags, last), slots) : last;
    VM_ReleaseEntries(exec, exec->stackBase + 4 * uint64_t(from), exec->stackBase + 4 * uint64_t(to));
    std::memset(tags + from, VMTag::Number, to - from);
    if (exec->oracle) VM_OracleTouch(exec->oracle, from, to);
}

// The slot of `at` in `exec`'s stack when an entry may begin there (a 4-byte boundary of the
// stack, its end included, where no entry reaches across); else the wrong-type error.
uint32_t BoundarySlot(const VMExec* exec, const uint8_t* at)
{
    const uint64_t offset = uint64_t(at - exec->stackBase);
    if ((offset & 3) || offset > uint64_t(exec->stackSize)) VM_WrongEntry(at);
    const uint32_t slot = uint32_t(offset / 4);
    if (slot < uint32_t(exec->stackSize) / 4 && IsRest(exec->tags[slot])) VM_WrongEntry(at);
    return slot;
}
} // namespace

void VM_CheckSpan(const VMExec* exec, const uint8_t* at, uint64_t bytes)
{
    if (!exec || !exec->tags) return;
    BoundarySlot(exec, at);
    BoundarySlot(exec, at + bytes);
}

void VM_TagWriteCutting(const VMExec* exec, const uint8_t* at, uint64_t bytes, uint8_t kind)
{
    uint8_t* tags;
    uint32_t slots, first, last;
    if (!TagSpan(exec, at, bytes, tags, slots, first, last)) return;
    // What the write overlaps is lost with it: released while its bytes are whole.
    ReleaseOverlapped(exec, first, last);
    if ((reinterpret_cast<uintptr_t>(at) & 3) || last - first != VM_TagSlots(kind)) kind = VMTag::Number;
    if (kind == VMTag::Number) return;
    for (uint32_t i = first; i < last; ++i)
        tags[i] = uint8_t(kind | (i - first));
    if (exec->oracle) VM_OracleStamp(exec->oracle, first, last - first);
}

void VM_TagDeadCutting(const VMExec* exec, const uint8_t* at, uint64_t bytes)
{
    uint8_t* tags;
    uint32_t slots, first, last;
    if (!TagSpan(exec, at, bytes, tags, slots, first, last)) return;
    // An entry the span cuts was not taken whole: released, so that nothing it held is lost.
    if (first < slots && IsRest(tags[first])) ReleaseOverlapped(exec, first, first + 1);
    if (last < slots && IsRest(tags[last])) ReleaseOverlapped(exec, last - 1, last);
    std::memset(tags + first, VMTag::Number, last - first);
    if (exec->oracle) VM_OracleTouch(exec->oracle, first, last);
}

void VM_DropPopped(VMExec* exec, uint8_t* from, uint8_t* to)
{
    uint8_t* tags;
    uint32_t slots, first, last;
    if (!TagSpan(exec, from, uint64_t(to - from), tags, slots, first, last)) return;
    ReleaseOverlapped(exec, first, last);
}

void VM_MoveEntries(VMExec* exec, uint8_t* to, uint8_t* from, uint64_t bytes)
{
    if (bytes == 0 || to == from) return;
    if (!exec->tags)
    {
        std::memmove(to, from, size_t(bytes));
        return;
    }
    const uint32_t source = BoundarySlot(exec, from);
    BoundarySlot(exec, from + bytes);
    const uint32_t target = BoundarySlot(exec, to);
    if (uint64_t(target) * 4 + bytes > uint64_t(exec->stackSize)) VM_WrongEntry(to);
    const uint32_t count = uint32_t(bytes / 4);
    // What lies live where the entries land, outside their own slots, is lost: released first.
    if (target < source)
        ReleaseOverlapped(exec, target, std::min(target + count, source));
    else
        ReleaseOverlapped(exec, std::max(target, source + count), target + count);
    std::memmove(to, from, size_t(bytes));
    uint8_t* tags = exec->tags;
    std::memmove(tags + target, tags + source, count);
    if (exec->oracle) VM_OracleMove(exec->oracle, target, source, count);
    // The slots they left behind hold nothing, and read as 0.
    const uint32_t left = target < source ? std::max(source, target + count) : source;
    const uint32_t leftEnd = target < source ? source + count : std::min(target, source + count);
    std::memset(exec->stackBase + 4 * uint64_t(left), 0, 4 * size_t(leftEnd - left));
    std::memset(tags + left, VMTag::Number, leftEnd - left);
}

void VM_RotateEntries(VMExec* exec, uint8_t* from, uint64_t first, uint64_t bytes)
{
    if (first == 0 || first >= bytes) return;
    if (!exec->tags)
    {
        std::rotate(from, from + first, from + bytes);
        return;
    }
    const uint32_t start = BoundarySlot(exec, from);
    const uint32_t middle = BoundarySlot(exec, from + first);
    const uint32_t end = BoundarySlot(exec, from + bytes);
    std::rotate(from, from + first, from + bytes);
    std::rotate(exec->tags + start, exec->tags + middle, exec->tags + end);
    if (exec->oracle) VM_OracleRotate(exec->oracle, start, middle, end);
}

namespace
{
// The name of the handler of the instruction `exec` is executing.
const char* CurrentHandlerName(const VMExec* exec)
{
    const uint32_t word =
        exec && exec->codeWords && exec->currentInstruction >= 0 && exec->currentInstruction < exec->codeSize
            ? exec->codeWords[exec->currentInstruction / 4]
            : 0;
    return HandlerName(word);
}
} // namespace

void VM_WrongEntry(const uint8_t* at)
{
    (void)at;
    VMExec* exec = g_pCurrentExec;
    char what[64];
    std::snprintf(what, sizeof what, "%s :: Execution Error", CurrentHandlerName(exec));
    Fatal(exec, what);
}

uint8_t* VM_Reserve(VMExec* exec, uint8_t* sp, uint64_t bytes)
{
    while (uint64_t(sp - exec->stackBase) < bytes + kCallRoom)
        sp = GrowStack(exec, sp);
    return sp;
}

uint8_t* VM_PushValue(VMExec* exec, uint8_t* sp, const RValue& value)
{
    if (sp - exec->stackBase < VM_VALUE_ENTRY + kCallRoom) sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
    sp -= VM_VALUE_ENTRY;
    VM_StoreValue(sp, value);
    return sp;
}

void VM_ReleaseValues(VMExec* exec, uint8_t* at, int32_t count)
{
    VM_ReleaseEntries(exec, at, at + int64_t(count) * VM_VALUE_ENTRY);
}

void VM_ReleaseEntries(const VMExec* exec, const uint8_t* from, const uint8_t* to)
{
    // After the stack check stopped a block its entries cannot be trusted: they are left.
    if (!exec || !exec->tags || from >= to || g_oracleStopped) return;
    const uint8_t* base = exec->stackBase;
    const uint64_t first = from < base ? 0 : uint64_t(from - base + 3) / 4;
    const uint64_t last =
        std::min<uint64_t>(to < base ? 0 : uint64_t(to - base) / 4, uint64_t(exec->stackSize) / 4);
    uint8_t* tags = exec->tags;
    for (uint64_t i = first; i < last;)
    {
        const uint8_t tag = tags[i];
        const uint32_t count = VM_TagSlots(tag);
        bool whole = tag != VMTag::Number && !IsRest(tag) && i + count <= last;
        for (uint32_t k = 1; whole && k < count; ++k)
            whole = tags[i + k] == uint8_t(tag | k);
        if (!whole)
        {
            ++i;
            continue;
        }
        if (exec->oracle)
        {
            VM_OracleTouch(exec->oracle, uint32_t(i), uint32_t(i + count));
            if (VM_OracleShared(exec, uint32_t(i)))
            {
                // Released here, it would be freed under its other owner: it stays, and the
                // loop stops the block.
                g_oracleFault = "an entry released while live in another place";
                std::memset(tags + i, VMTag::Number, count);
                i += count;
                continue;
            }
        }
        const uint8_t* at = exec->stackBase + 4 * i;
        switch (tag)
        {
        case VMTag::String:
        {
            RefString* text;
            std::memcpy(&text, at, sizeof text);
            if (text) text->dec();
            break;
        }
        case VMTag::Value:
        {
            RValue value;
            std::memcpy(static_cast<void*>(&value), at, sizeof value);
            FREE_RValue(&value);
            break;
        }
        case VMTag::WithList:
        {
            CInstance** list;
            std::memcpy(&list, at + 16, sizeof list);
            MemoryManager::Free(list);
            break;
        }
        default: // a with record of one or two targets holds nothing of its own
            break;
        }
        // What stays of it on the stack (the part a pop did not take) reads as 0, never as the
        // bits of an address: what code did with those would depend on where the heap put things.
        std::memset(exec->stackBase + 4 * i, 0, 4 * size_t(count));
        std::memset(tags + i, VMTag::Number, count);
        i += count;
    }
}

// ---------------------------------------------------------------------------------------------
// Returns
// ---------------------------------------------------------------------------------------------

namespace
{
uint8_t* Return(VMExec* exec)
{
    ++g_retCount;
    if (g_bProfile) g_Profiler.Pop();
    VMCallRecord* record = exec->record;
    if (!record || record->mark != VM_CALL_RECORD_MARK)
    {
        dbg_csol->Output("Corrupt bytecode stack in %s\n", NameOf(exec));
        std::abort();
    }
    --exec->callDepth;
    VM_FreeTryHandlers(record);
    uint8_t* above = reinterpret_cast<uint8_t*>(record) + kRecordBytes;
    if (!record->savedBuffer) return above;

    exec->self = record->savedSelf;
    exec->other = record->savedOther;
    exec->code = record->savedCode;
    exec->position = record->savedPosition;
    exec->debugBuffer = record->savedDebugBuffer;
    exec->sourceText = record->savedSourceText;
    exec->name = record->savedName;
    exec->reserved = record->savedReserved;
    exec->record = record->previousRecord < 0
                       ? nullptr
                       : reinterpret_cast<VMCallRecord*>(VM_AtOffset(exec, record->previousRecord));
    TakeBuffer(exec, record->savedBuffer);
    if (!exec->localsGiven) FreeLocals(exec->locals);
    exec->locals = record->savedLocals;
    exec->localsGiven = record->savedLocalsGiven;
    exec->nextIndex = IndexTable(exec)[exec->position / 4];

    // The frame's own arguments: an error caught across a nested block returns from frames of an
    // enclosing record while the argument globals are the nested block's.
    const int32_t count = exec->argumentCount;
    VM_ReleaseValues(exec, reinterpret_cast<uint8_t*>(exec->arguments), count);
    exec->arguments = reinterpret_cast<RValue*>(VM_AtOffset(exec, record->savedArguments));
    exec->argumentCount = record->savedArgumentCount;
    if (exec == g_pCurrentExec) VM_UseFrame(exec);
    return above + int64_t(count) * VM_VALUE_ENTRY + record->padding;
}

// The position at the end of the running code: the loop stops.
void EndCode(VMExec* exec)
{
    exec->position = exec->codeSize;
    const int32_t* index = IndexTable(exec);
    exec->nextIndex = index ? index[exec->codeSize / 4] : 0;
}
} // namespace

namespace
{
// A value taken off the stack, released however the handler leaves, an error raised while it is
// read included (a string read as a number): its entry is dead, so nothing else releases it.
struct TakenValue
{
    explicit TakenValue(uint8_t* at) : value(VM_TakeValue(at)) {}
    ~TakenValue() { FREE_RValue(&value); }
    TakenValue(const TakenValue&) = delete;
    TakenValue& operator=(const TakenValue&) = delete;
    RValue value;
};
} // namespace

uint8_t* DoRet(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    const uint32_t type = (word >> 16) & 0xFF;
    // The entry block's result is pushed as a whole value: the room first, so that nothing can
    // fail once the entry is taken.
    if (exec->callDepth == 0) sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
    RValue value;
    if (type == VMType::Variable)
    {
        VM_Need(exec, sp, VM_VALUE_ENTRY);
        value = VM_TakeValue(sp);
        sp += VM_VALUE_ENTRY;
    }
    else if (type < VMType::Variable || type == VMType::String)
    {
        VM_Need(exec, sp, uint64_t(ParamSizeOnStack(int32_t(type))));
        sp = boxType(&value, type, sp);
    }
    else
    {
        SetUndefined(&value); // 15 and anything unknown return undefined
    }
    if (exec->callDepth == 0)
    {
        // The loop's end copies the entry on top: always a whole value.
        sp = VM_PushValue(exec, sp, value);
        EndCode(exec);
        return sp;
    }
    uint8_t* above = Return(exec);
    uint8_t* slot = above - VM_VALUE_ENTRY;
    VM_StoreValue(slot, value);
    return slot;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, uint8_t*, VMExec* exec)
{
    if (exec->callDepth == 0)
    {
        EndCode(exec);
        return sp;
    }
    uint8_t* above = Return(exec);
    VM_StoreValue(above - VM_VALUE_ENTRY, VM_Undefined());
    return above - VM_VALUE_ENTRY;
}

uint8_t* DoBranch(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    VM_Need(exec, sp, 4);
    const int32_t value = VM_Load<int32_t>(sp);
    if (value != 0) VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    VM_Need(exec, sp, 4);
    const int32_t value = VM_Load<int32_t>(sp);
    if (value == 0) VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
    return sp + 4;
}

// ---------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------

namespace
{
// Moves the `argc` arguments at `sp` down so that `want` entries follow them, the new ones
// undefined; returns the new stack pointer.
uint8_t* PadArguments(VMExec* exec, uint8_t* sp, int32_t argc, int32_t want)
{
    if (argc >= want) return sp;
    const int64_t extra = int64_t(want - argc) * VM_VALUE_ENTRY;
    sp = VM_Reserve(exec, sp, uint64_t(extra));
    VM_MoveEntries(exec, sp - extra, sp, uint64_t(argc) * VM_VALUE_ENTRY);
    for (int32_t i = argc; i < want; ++i)
        VM_StoreValue(sp - extra + int64_t(i) * VM_VALUE_ENTRY, VM_Undefined());
    return sp - extra;
}

// A call's contiguous arguments for a routine that reads them as values: in place when the
// stack pointer lies on an 8-byte boundary, else an aligned copy whose content goes back after.
class AlignedArguments
{
public:
    AlignedArguments(uint8_t* at, int32_t count) : m_at(at), m_count(count)
    {
        VM_CheckValues(at, count);
        if ((reinterpret_cast<uintptr_t>(at) & 7) == 0)
        {
            m_values = reinterpret_cast<RValue*>(at);
            return;
        }
        m_copy = static_cast<RValue*>(MemoryManager::Alloc(uint64_t(count > 0 ? count : 1) * VM_VALUE_ENTRY,
                                                           __FILE__, __LINE__, false));
        std::memcpy(static_cast<void*>(m_copy), at, size_t(count) * VM_VALUE_ENTRY);
        m_values = m_copy;
    }
    ~AlignedArguments()
    {
        if (!m_copy) return;
        std::memcpy(m_at, static_cast<void*>(m_copy), size_t(m_count) * VM_VALUE_ENTRY);
        MemoryManager::Free(m_copy);
    }
    AlignedArguments(const AlignedArguments&) = delete;
    AlignedArguments& operator=(const AlignedArguments&) = delete;
    RValue* values() { return m_values; }

private:
    uint8_t* m_at;
    int32_t m_count;
    RValue* m_values = nullptr;
    RValue* m_copy = nullptr;
};

// The state a built-in call changes, put back on every exit: the stack-trace entry naming the
// row, the context-stack entry and the array owner. The row stays current after an error.
class BuiltinCallScope
{
public:
    explicit BuiltinCallScope(const char* name)
        : m_savedFunction(g_pFunction), m_savedOwner(g_CurrentArrayOwner), m_context(g_fGarbageCollection)
    {
        m_entry.next = SQXStackTrace::s_pStart;
        m_entry.name = name;
        m_entry.line = -1;
        SQXStackTrace::s_pStart = &m_entry;
        if (m_context) PushContextStack(nullptr);
    }
    ~BuiltinCallScope()
    {
        if (m_context) PopContextStack();
        SQXStackTrace::s_pStart = m_entry.next;
        g_CurrentArrayOwner = m_savedOwner;
    }
    BuiltinCallScope(const BuiltinCallScope&) = delete;
    BuiltinCallScope& operator=(const BuiltinCallScope&) = delete;
    void Done() { g_pFunction = m_savedFunction; }

private:
    SQXStackTrace m_entry;
    BuiltinFunctionEntry* m_savedFunction;
    int64_t m_savedOwner;
    bool m_context;
};

// Records where the stack stands once a call's arguments, which end at `end`, are removed: a try
// block the called routine begins resumes there.
void NoteCallLevel(VMExec* exec, const uint8_t* end)
{
    exec->callLevel = int32_t(reinterpret_cast<const uint8_t*>(exec->record) - end);
}

// Consumes the `argc` arguments at `sp` and pushes `result` unless a thrown value unwinds
// (the loop then takes the stack over).
uint8_t* FinishCall(VMExec* exec, uint8_t* sp, int32_t argc, RValue& result)
{
    if (g_fDoExceptionUnwind)
    {
        FREE_RValue(&result);
        return sp;
    }
    VM_ReleaseValues(exec, sp, argc);
    uint8_t* slot = sp + int64_t(argc) * VM_VALUE_ENTRY - VM_VALUE_ENTRY;
    VM_StoreValue(slot, result);
    return slot;
}

uint8_t* CallBuiltin(int32_t id, int32_t argc, uint8_t* sp, VMExec* exec)
{
    if (id < 0 || id >= the_numb)
    {
        VMError(exec, "call to non-existent function %d", id);
        return sp;
    }
    VM_Need(exec, sp, uint64_t(argc) * VM_VALUE_ENTRY);
    if (argc == 0) sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
    BuiltinFunctionEntry& row = the_functions[id];
    NoteCallLevel(exec, sp + int64_t(argc) * VM_VALUE_ENTRY);
    RValue result;
    SetReal(&result, 0);
    {
        ProfileBlock profile(kProfileBuiltin, id);
        BuiltinCallScope scope(row.name);
        g_pFunction = &row;
        AlignedArguments args(sp, argc);
        Function_CallRoutine(row.routine, row.argc, result, exec->self, exec->other, argc, args.values());
        scope.Done();
    }
    g_pCurrentExec = exec;
    return FinishCall(exec, sp, argc, result);
}

uint8_t* CallExtension(int32_t id, int32_t argc, uint8_t* sp, VMExec* exec)
{
    VM_Need(exec, sp, uint64_t(argc) * VM_VALUE_ENTRY);
    if (argc == 0) sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
    RValue result;
    SetReal(&result, 0);
    {
        AlignedArguments args(sp, argc);
        Extension_Call_DLL_Function(id - VM_FIRST_EXTENSION_ID, argc, args.values(), &result);
    }
    g_pCurrentExec = exec;
    return FinishCall(exec, sp, argc, result);
}

// The self of a method call: the method's bound self, else the self entry (an object value
// directly, a number as an instance or object). A pointer value names no instance: the wrong
// type, whatever its bits.
CInstance* MethodSelf(VMExec* exec, CScriptRef* method, const RValue& selfEntry)
{
    if (KIND_RValue(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.pObj)
        return AsInstance(method->m_boundSelf.pObj);
    switch (KIND_RValue(&selfEntry))
    {
    case VALUE_OBJECT:
        return AsInstance(selfEntry.pObj);
    case VALUE_PTR:
        VM_WrongEntry(nullptr);
    default:
        break;
    }
    const int32_t number = INT32_RValue(&selfEntry);
    CInstance* found = QXKSC_GetObject(exec->self, exec->other, number);
    if (!found) VMError(exec, "Unable to get object for index %d\n", number);
    return found;
}

// The values of the method's "[[BoundArgs]]" (the Array object bind makes, or an engine array),
// inserted in front of the `argc` arguments at `sp`; returns the new stack pointer and grows
// `argc`.
uint8_t* InsertBoundArguments(VMExec* exec, CScriptRef* method, uint8_t* sp, int32_t& argc)
{
    const int32_t count = JS_BoundArgumentCount(method);
    if (count <= 0) return sp;
    sp = VM_Reserve(exec, sp, uint64_t(count) * VM_VALUE_ENTRY);
    sp -= int64_t(count) * VM_VALUE_ENTRY;
    for (int32_t i = 0; i < count; ++i)
    {
        RValue copy;
        JS_BoundArgument(method, i, &copy);
        VM_StoreValue(sp + int64_t(i) * VM_VALUE_ENTRY, copy);
    }
    argc += count;
    return sp;
}

// The method's "length" property, 0 when it has none that is a number.
int32_t MethodLength(CScriptRef* method)
{
    RValue length;
    SetUndefined(&length);
    F_JS_Object_Get(method, &length, "length");
    int32_t count = 0;
    const uint32_t kind = KIND_RValue(&length);
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        count = INT32_RValue(&length);
    FREE_RValue(&length);
    // Padding stays within what an argument word can declare.
    return std::clamp(count, 0, 0x1FFF);
}

// A method value called with the self entry and the arguments below it; `callee` is the object
// holding the script reference. The callee and self entries (at sp) are consumed.
uint8_t* CallMethod(VMExec* exec, uint8_t* sp, int32_t argc, CScriptRef* method)
{
    const RValue selfEntry = VM_LoadValue(sp + VM_VALUE_ENTRY);
    uint8_t* args = sp + 2 * VM_VALUE_ENTRY;
    if (method->m_script)
    {
        CScript* script = method->m_script;
        const CCode* code = CodeOf(script);
        CInstance* callSelf = MethodSelf(exec, method, selfEntry);
        VM_ReleaseValues(exec, sp, 2);
        args = InsertBoundArguments(exec, method, args, argc);
        const int32_t length = MethodLength(method);
        args = PadArguments(exec, args, argc, length);
        argc = std::max(argc, length);
        const uint32_t flags = code ? code->m_flags : 0;
        QXObjectBase* locals = nullptr;
        if (!(flags & 4))
        {
            locals = NewLocals(g_nLocalVariables);
            if (method->m_staticObject) locals->m_prototype = method->m_staticObject;
        }
        QXObjectBase* argumentsObject = nullptr;
        if (flags & 1)
        {
            RValue made;
            SetUndefined(&made);
            AlignedArguments values(args, argc);
            CreateArgumentsObject(&made, method, argc, values.values(), false);
            if (KIND_RValue(&made) == VALUE_OBJECT) argumentsObject = made.pObj;
        }
        uint8_t* entered = DoCallScript(script, argc, args, exec, locals, argumentsObject);
        if (locals && exec->locals == locals && !(flags & 2)) exec->localsGiven = 0;
        exec->self = callSelf;
        g_CurrentArrayOwner = reinterpret_cast<int64_t>(callSelf);
        return entered;
    }
    if (method->m_routine || method->m_compiled)
    {
        CInstance* callSelf = MethodSelf(exec, method, selfEntry);
        NoteCallLevel(exec, args + int64_t(argc) * VM_VALUE_ENTRY);
        RValue result;
        SetUndefined(&result);
        {
            // Through Call_ScriptRef, so a built-in passes its gate as on every other path.
            ContextStackScope context(nullptr);
            AlignedArguments values(args, argc);
            Call_ScriptRef(AsObject(callSelf), AsObject(exec->other), &result, method, argc, values.values());
        }
        g_pCurrentExec = exec;
        if (g_fDoExceptionUnwind)
        {
            FREE_RValue(&result);
            return sp;
        }
        VM_ReleaseValues(exec, sp, 2);
        return FinishCall(exec, args, argc, result);
    }
    JSThrowTypeError("Invalid callv target #1");
    return sp;
}

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMExec* exec)
{
    int32_t argc = int32_t(word & 0xFFFF);
    VM_Need(exec, sp, uint64_t(argc + 2) * VM_VALUE_ENTRY);
    // The callee, the self entry and the arguments are values, checked before anything moves.
    VM_CheckValues(sp, argc + 2);
    RValue callee = VM_LoadValue(sp);
    RValue made;
    SetUndefined(&made);
    switch (KIND_RValue(&callee))
    {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    {
        const int32_t index = INT32_RValue(&callee);
        const bool builtin = index >= 0 && index < the_numb;
        const bool script = index >= VM_FIRST_SCRIPT_ID && Script_Data(index - VM_FIRST_SCRIPT_ID);
        if (!builtin && !script)
        {
            VMError(exec, "attempting to call invalid function with script index %d", index);
            return sp;
        }
        RValue methodArgs[2];
        SetUndefined(&methodArgs[0]);
        SetReal(&methodArgs[1], index);
        F_Method(made, exec->self, exec->other, 2, methodArgs);
        callee = made;
        break;
    }
    default:
        break;
    }
    const uint32_t kind = KIND_RValue(&callee);
    uint8_t* after = sp;
    if (kind == VALUE_OBJECT && callee.pObj && callee.pObj->m_objectType == OBJECT_KIND_SCRIPTREF)
        after = CallMethod(exec, sp, argc, static_cast<CScriptRef*>(callee.pObj));
    else if (kind == VALUE_OBJECT)
        JSThrowTypeError("Invalid callv target #1");
    else if (kind == VALUE_UNSET)
        JSThrowReferenceError("Invalid callv target");
    else if (!g_fJSIgnoreBadRefs)
        JSThrowTypeError("Invalid callv target #2");
    else
    {
        // Ignored: the call gives undefined.
        VM_ReleaseValues(exec, sp, argc + 2);
        after = sp + int64_t(argc + 1) * VM_VALUE_ENTRY;
        VM_StoreValue(after, VM_Undefined());
    }
    FREE_RValue(&made);
    return after;
}
} // namespace

uint8_t* DoCallScript(CScript* script, int32_t argc, uint8_t* sp, VMExec* exec, QXObjectBase* locals,
                      QXObjectBase* argumentsObject)
{
    if (!script)
    {
        VMError(exec, "call to non-existent script\n");
        return sp;
    }
    VM_Need(exec, sp, uint64_t(argc) * VM_VALUE_ENTRY);
    VM_CheckValues(sp, argc);
    CCode* code = script->m_pCode;
    if (!HasBytecode(code))
    {
        VM_ReleaseValues(exec, sp, argc);
        RValue zero;
        SetReal(&zero, 0);
        if (argc == 0) return VM_PushValue(exec, sp, zero);
        uint8_t* slot = sp + int64_t(argc - 1) * VM_VALUE_ENTRY;
        VM_StoreValue(slot, zero);
        return slot;
    }
    if (g_fVMTrace) dbg_csol->Output("script call = %s\n", code->m_name ? code->m_name : "<unknown>");
    VMBuffer* buffer = code->m_pVM;
    const int32_t declared = buffer->argumentWord & 0x1FFF;
    sp = VM_Reserve(exec, sp, uint64_t(std::max(declared - argc, 0)) * VM_VALUE_ENTRY + kRecordBytes + 8);
    sp = PadArguments(exec, sp, argc, declared);
    argc = std::max(argc, declared);
    // Records and argument values lie on 8-byte boundaries.
    int32_t padding = 0;
    if (reinterpret_cast<uintptr_t>(sp) & 7)
    {
        padding = int32_t(reinterpret_cast<uintptr_t>(sp) & 7);
        VM_MoveEntries(exec, sp - padding, sp, uint64_t(argc) * VM_VALUE_ENTRY);
        sp -= padding;
    }
    auto* record = reinterpret_cast<VMCallRecord*>(sp - kRecordBytes);
    // The record holds no entries: what lay there is dead (the padding above the arguments was
    // left dead by their move).
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    VM_TagDead(reinterpret_cast<uint8_t*>(record), kRecordBytes);
    record->mark = VM_CALL_RECORD_MARK;
    record->savedPosition = exec->position;
    record->savedReserved = exec->reserved;
    record->savedArgumentCount = exec->argumentCount;
    record->previousRecord = exec->record ? VM_OffsetFromEnd(exec, exec->record) : -1;
    record->savedLocalsGiven = exec->localsGiven;
    record->savedArguments = VM_OffsetFromEnd(exec, exec->arguments);
    record->padding = padding;
    record->savedSelf = exec->self;
    record->savedOther = exec->other;
    record->savedCode = exec->code;
    record->savedBuffer = exec->buffer;
    record->savedDebugBuffer = exec->debugBuffer;
    record->savedSourceText = exec->sourceText;
    record->savedName = exec->name;
    record->savedLocals = exec->locals;

    exec->code = code;
    exec->position = code->m_offset;
    TakeBuffer(exec, buffer);
    exec->debugBuffer = code->m_pDebugInfo;
    exec->sourceText = code->m_text;
    exec->name = code->m_name;
    exec->reserved = 0;
    exec->record = record;
    exec->arguments = reinterpret_cast<RValue*>(sp);
    exec->argumentCount = argc;
    exec->nextIndex = IndexTable(exec)[exec->position / 4];
    VM_UseFrame(exec);

    if (code->m_flags & 4)
    {
        exec->locals = nullptr;
        exec->localsGiven = 1;
    }
    else if (locals)
    {
        exec->locals = locals;
        exec->localsGiven = 1;
        StoreArgumentsObject(locals, argumentsObject);
    }
    else
    {
        exec->locals = NewLocals(buffer->locals > 0 ? buffer->locals : g_nLocalVariables);
        exec->localsGiven = 0;
    }
    ++exec->callDepth;
    if (g_bProfile) g_Profiler.Push(kProfileCode, code->m_CodeIndex);
    return reinterpret_cast<uint8_t*>(record);
}

uint8_t* DoCallLibrary(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    return CallBuiltin(VM_Load<int32_t>(operand), int32_t(word & 0xFFFF), sp, exec);
}

uint8_t* DoCallKSC(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const int32_t id = VM_Load<int32_t>(operand);
    return DoCallScript(Script_Data(id - VM_FIRST_SCRIPT_ID), int32_t(word & 0xFFFF), sp, exec, nullptr,
                        nullptr);
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const uint32_t type = VM_FirstType(word);
    if (type == VMType::Variable) return CallValue(word, sp, exec);
    if (type != VMType::Int32 || !(word & VM_OPERAND_FOLLOWS))
    {
        VMError(exec, "DoCall :: Execution Engine type error");
        return sp;
    }
    const int32_t id = VM_Load<int32_t>(operand);
    int32_t argc = int32_t(word & 0xFFFF);
    if (id < VM_FIRST_SCRIPT_ID) return CallBuiltin(id, argc, sp, exec);
    if (id >= VM_FIRST_EXTENSION_ID) return CallExtension(id, argc, sp, exec);
    int32_t script = id - VM_FIRST_SCRIPT_ID;
    if (id == VM_SCRIPT_ON_STACK_ID)
    {
        VM_Need(exec, sp, VM_VALUE_ENTRY);
        const TakenValue top(sp);
        script = INT32_RValue(&top.value) - VM_FIRST_SCRIPT_ID;
        sp += VM_VALUE_ENTRY;
        argc = std::max(argc - 1, 0);
    }
    return DoCallScript(Script_Data(script), argc, sp, exec, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// With blocks
// ---------------------------------------------------------------------------------------------

namespace
{
constexpr int32_t kSlot = 8;

bool IsTarget(const CInstance* instance)
{
    return instance && !instance->Marked() && !instance->Deactivated();
}

// A with record: 8-byte slots from the top down, tagged as one entry of its form (VMTag), so a
// record says its own form and is read only where a whole one was written.
struct WithForm
{
    uint8_t tag;
    int32_t slots;
};
constexpr WithForm kWithOne = {VMTag::WithOne, 3};   // cursor 0, saved other, saved self
constexpr WithForm kWithTwo = {VMTag::WithTwo, 4};   // the second target, 0, saved other, saved self
constexpr WithForm kWithList = {VMTag::WithList, 5}; // -1, list end, list start, saved other, saved self

template <typename T> void PutSlot(uint8_t* at, T value)
{
    uint64_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    std::memcpy(at, &word, sizeof word);
}
template <typename T> T GetSlot(const uint8_t* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    T value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// Writes a record of `form` at `at` whose first slots are `head` (the rest of its slots: the
// saved other and self).
uint8_t* PutRecord(uint8_t* at, const WithForm& form, std::initializer_list<uint64_t> head, CInstance* other,
                   CInstance* self)
{
    VM_TagWrite(at, uint64_t(form.slots) * kSlot, form.tag);
    int32_t i = 0;
    for (const uint64_t word : head)
        PutSlot(at + kSlot * i++, word);
    PutSlot(at + kSlot * i++, other);
    PutSlot(at + kSlot * i, self);
    return at;
}

uint64_t Word(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

// The instances `target` walks that may run the body, each once, into the handled set; the count.
int32_t CollectTargets(int32_t target)
{
    ClearHandledContainer();
    int32_t count = 0;
    for (WithObjIterator walk(target, nullptr, nullptr, false); CInstance* instance = *walk; walk.Next())
        if (IsTarget(instance) && !InstanceHandled(instance)) ++count;
    return count;
}

// Starts a with block over `targets` (`count` of them): the record below `sp`, self the first
// to run, other the self outside. Returns the new stack pointer.
uint8_t* EnterWith(VMExec* exec, uint8_t* sp, CInstance** targets, int32_t count, uint32_t word)
{
    CInstance* savedSelf = exec->self;
    CInstance* savedOther = exec->other;
    sp = VM_Reserve(exec, sp, uint64_t(kWithList.slots) * kSlot);
    if (count == 0)
    {
        sp = PutRecord(sp - 3 * kSlot, kWithOne, {0}, savedOther, savedSelf);
        VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
        return sp;
    }
    if (count == 1)
    {
        sp = PutRecord(sp - 3 * kSlot, kWithOne, {0}, savedOther, savedSelf);
    }
    else if (count == 2)
    {
        sp = PutRecord(sp - 4 * kSlot, kWithTwo, {Word(targets[1]), 0}, savedOther, savedSelf);
    }
    else
    {
        auto* list = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * uint64_t(count), __FILE__, __LINE__, false));
        list[0] = nullptr;
        std::memcpy(list + 1, targets, sizeof(CInstance*) * size_t(count - 1));
        // The end is one past the last entry, and moves down.
        sp = PutRecord(sp - 5 * kSlot, kWithList, {uint64_t(-1), Word(list + count), Word(list)}, savedOther,
                       savedSelf);
    }
    exec->self = count <= 2 ? targets[0] : targets[count - 1];
    exec->other = savedSelf;
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(exec->self);
    return sp;
}

// Leaves the with record of `form` at `sp`: other and self as they were, the record dead.
uint8_t* LeaveWith(VMExec* exec, uint8_t* sp, const WithForm& form)
{
    uint8_t* saves = sp + (form.slots - 2) * kSlot;
    exec->other = GetSlot<CInstance*>(saves);
    exec->self = GetSlot<CInstance*>(saves + kSlot);
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(exec->self);
    VM_TagDead(sp, uint64_t(form.slots) * kSlot);
    return sp + form.slots * kSlot;
}
} // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    if (word & VM_PUSHENV_STRUCT)
    {
        VM_Need(exec, sp, VM_VALUE_ENTRY);
        RValue value = VM_LoadValue(sp);
        if (KIND_RValue(&value) != VALUE_OBJECT || !value.pObj)
        {
            VMError(exec, "invalid with reference");
            return sp;
        }
        CInstance* target = AsInstance(value.pObj);
        VM_TakeValue(sp); // an object value holds no reference
        sp = VM_Reserve(exec, sp, kSlot);
        // The record takes the object entry's place and 8 bytes more.
        uint8_t* record = PutRecord(sp + VM_VALUE_ENTRY - 3 * kSlot, kWithOne, {0}, exec->other, exec->self);
        exec->other = exec->self;
        exec->self = target;
        g_CurrentArrayOwner = reinterpret_cast<int64_t>(target);
        return record;
    }
    VM_Need(exec, sp, 4);
    int32_t target = VM_Load<int32_t>(sp);
    sp += 4;
    if (target == VMScope::StackTarget)
    {
        VM_Need(exec, sp, VM_VALUE_ENTRY);
        const TakenValue taken(sp);
        sp += VM_VALUE_ENTRY;
        const RValue& value = taken.value;
        const uint32_t kind = KIND_RValue(&value);
        if (kind == VALUE_OBJECT)
        {
            CInstance* single = AsInstance(value.pObj);
            return EnterWith(exec, sp, &single, single ? 1 : 0, word);
        }
        if (kind != VALUE_REAL && kind != VALUE_STRING && kind != VALUE_INT32 && kind != VALUE_INT64 &&
            kind != VALUE_BOOL)
        {
            VMError(exec, "invalid with reference");
            return sp;
        }
        target = INT32_RValue(&value);
    }
    CInstance* single = nullptr;
    switch (target)
    {
    case VMScope::Self:
    case VMScope::DeclaredGlobal:
        single = exec->self;
        return EnterWith(exec, sp, &single, single ? 1 : 0, word);
    case VMScope::Other:
        single = exec->other;
        return EnterWith(exec, sp, &single, single ? 1 : 0, word);
    case VMScope::Global:
        VMError(exec, "Cannot use global in with statement");
        return sp;
    case VMScope::Local:
        VMError(exec, "Cannot use local in with statement");
        return sp;
    case VMScope::All:
        break;
    default:
        if (target < 0) return EnterWith(exec, sp, nullptr, 0, word); // noone, and nothing
        if (target >= VM_FIRST_SCRIPT_ID)
        {
            single = CInstance::Find(target);
            return EnterWith(exec, sp, &single, IsTarget(single) ? 1 : 0, word);
        }
        if (!Object_GetType(target)) return EnterWith(exec, sp, nullptr, 0, word);
        break;
    }
    const int32_t count = CollectTargets(target);
    CInstance* few[2];
    CInstance** targets = few;
    if (count > 2)
        targets = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * uint64_t(count), __FILE__, __LINE__, false));
    IterateInstances(targets, nullptr);
    uint8_t* entered = EnterWith(exec, sp, targets, count, word);
    if (targets != few) MemoryManager::Free(targets);
    return entered;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    VM_Need(exec, sp, uint64_t(kWithOne.slots) * kSlot);
    const bool leave = ((word >> 16) & 0xFF) == VM_POPENV_LEAVE;
    if (VM_EntryIs(sp, kWithOne.tag)) return LeaveWith(exec, sp, kWithOne);
    if (VM_EntryIs(sp, kWithTwo.tag))
    {
        VM_Need(exec, sp, uint64_t(kWithTwo.slots) * kSlot);
        if (leave) return LeaveWith(exec, sp, kWithTwo);
        // The second target runs; what is left is a record of one target.
        exec->self = GetSlot<CInstance*>(sp);
        g_CurrentArrayOwner = reinterpret_cast<int64_t>(exec->self);
        VM_TagDead(sp, uint64_t(kWithTwo.slots) * kSlot);
        VM_TagWrite(sp + kSlot, uint64_t(kWithOne.slots) * kSlot, kWithOne.tag);
        VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
        return sp + kSlot;
    }
    if (!VM_EntryIs(sp, kWithList.tag)) VM_WrongEntry(sp);
    VM_Need(exec, sp, uint64_t(kWithList.slots) * kSlot);
    CInstance** end = GetSlot<CInstance**>(sp + kSlot);
    CInstance** list = GetSlot<CInstance**>(sp + 2 * kSlot);
    if (!leave)
    {
        CInstance* next = *--end;
        if (next)
        {
            PutSlot(sp + kSlot, end);
            exec->self = next;
            g_CurrentArrayOwner = reinterpret_cast<int64_t>(next);
            VM_Jump(exec, exec->currentInstruction + 4 * VM_Displacement(word));
            return sp;
        }
    }
    MemoryManager::Free(list);
    return LeaveWith(exec, sp, kWithList);
}

// ---------------------------------------------------------------------------------------------
// Duplication
// ---------------------------------------------------------------------------------------------

uint8_t* DoDup(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    const uint32_t type = (word >> 16) & 0xFF;
    if (type > VMType::String) return sp;
    const int32_t size = ParamSizeOnStack(int32_t(type));
    if (word & VM_DUP_SWAP)
    {
        const int64_t a = word & 0x7FF;
        const int64_t b = (word >> 11) & 0xF;
        if (type != VMType::Int32 && type != VMType::Variable)
        {
            VMError(exec, "Argument type %d currently unhandled by DoDup swap mode", int32_t(type));
            return sp;
        }
        VM_Need(exec, sp, uint64_t(a + b) * uint64_t(size));
        if (type == VMType::Variable) VM_CheckValues(sp, int32_t(a + b));
        VM_RotateEntries(exec, sp, uint64_t(a * size), uint64_t(a + b) * uint64_t(size));
        return sp;
    }
    const int64_t count = int64_t(word & 0x7FFF) + 1;
    const int64_t bytes = count * size;
    VM_Need(exec, sp, uint64_t(bytes));
    // Every source entry is checked before the first copy: a copy made and then abandoned would
    // be lost below the stack pointer. Numbers are copied as bytes, so none of them may lie in a
    // string, value or with record (the copy would read its addresses as numbers).
    if (type == VMType::Variable) VM_CheckValues(sp, int32_t(count));
    for (int64_t i = 0; type == VMType::String && i < count; ++i)
        VM_CheckEntry(sp + i * 8, VMTag::String);
    if (type != VMType::Variable && type != VMType::String) VM_CheckNumber(sp, uint64_t(bytes));
    VM_CheckSpan(exec, sp, uint64_t(bytes));
    sp = VM_Reserve(exec, sp, uint64_t(bytes));
    uint8_t* from = sp;
    sp -= bytes;
    if (type == VMType::Variable)
    {
        for (int64_t i = 0; i < count; ++i)
        {
            const RValue source = VM_LoadValue(from + i * VM_VALUE_ENTRY);
            RValue copy;
            copy.v64 = 0;
            COPY_RValue(&copy, &source);
            VM_StoreValue(sp + i * VM_VALUE_ENTRY, copy);
        }
    }
    else if (type == VMType::String)
    {
        for (int64_t i = 0; i < count; ++i)
        {
            RefString* source = VM_LoadString(from + i * 8);
            RefString* copy = new RefString(source ? source->m_thing : nullptr);
            VM_Store(sp + i * 8, copy);
        }
    }
    else
    {
        VM_TagWrite(sp, uint64_t(bytes), VMTag::Number);
        std::memcpy(sp, from, size_t(bytes));
    }
    return sp;
}

// ---------------------------------------------------------------------------------------------
// Break operations and breakpoints
// ---------------------------------------------------------------------------------------------

int32_t VM_TotalCallDepth()
{
    int32_t depth = 0;
    for (const VMExec* exec = g_pCurrentExec; exec; exec = exec->previous)
        depth += exec->callDepth + 1;
    return depth;
}

namespace
{
// The array an element operation works on: the value, or the element a reference names. Any
// other pointer, and a reference whose element its array no longer holds there, is the wrong type.
RValue* ArrayHolder(RValue& entry)
{
    if (KIND_RValue(&entry) != VALUE_PTR) return &entry;
    RValue* element = Array_ReferencedElement(entry);
    if (!element) VM_WrongEntry(nullptr);
    return element;
}

// `forced`: a step's stop, which no condition decides.
uint8_t* Breakpoint(uint32_t word, uint8_t* sp, VMExec* exec, bool fromPopNull, bool forced = false)
{
    bool stop = true;
    if (g_isTarn && !forced)
    {
        const VMBreakpoint* entry =
            VM::GetBreakpoint(const_cast<uint32_t*>(exec->codeWords) + exec->currentInstruction / 4);
        if (entry && entry->condition && g_VMDebugHooks.breakCondition)
        {
            const bool hadError = Code_Error_Occured;
            Code_Error_Occured = false;
            const double answer = g_VMDebugHooks.breakCondition(entry->condition, entry->conditionLength);
            stop = Code_Error_Occured || answer > 0.5;
            Code_Error_Occured = hadError;
        }
    }
    if (fromPopNull) exec->position -= 4;
    (void)word;
    VM::ClearBreakpointsFromMemory();
    if (stop && g_VMDebugHooks.messageLoop) g_VMDebugHooks.messageLoop();
    // The real instruction, through the table.
    const int32_t at = exec->position;
    const uint32_t real = exec->codeWords[at / 4];
    exec->currentInstruction = at;
    exec->position = at + int32_t(VM_InstructionSize(real));
    exec->nextIndex = IndexTable(exec) ? IndexTable(exec)[at / 4] + 1 : 0;
    uint8_t* result = g_instructions[VM_Opcode(real)](
        real, sp, const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(exec->codeWords)) + at + 4, exec);
    if (!g_VMDebugHooks.restartingGame || !g_VMDebugHooks.restartingGame()) VM::WriteBreakpointsToMemory();
    return result;
}
} // namespace

uint8_t* DoBreak(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec, bool fromPopNull)
{
    (void)operand;
    const int32_t operation = VM_Immediate(word);
    switch (operation)
    {
    case VMBreak::Breakpoint:
        return Breakpoint(word, sp, exec, fromPopNull);
    case VMBreak::CheckIndex:
    {
        VM_Need(exec, sp, 4);
        const int32_t index = VM_Load<int32_t>(sp);
        if (index < 0)
            VMError(exec, "Array index must be positive");
        else if (index >= VM_MAX_CHECKED_INDEX)
            VMError(exec, "Array index must be < %d", VM_MAX_CHECKED_INDEX);
        return sp;
    }
    case VMBreak::ReadElement:
    {
        VM_Need(exec, sp, 4 + VM_VALUE_ENTRY);
        const int32_t index = VM_Load<int32_t>(sp);
        sp += 4;
        RValue entry = VM_LoadValue(sp);
        RValue element;
        SetUndefined(&element);
        const bool read = GET_RValue(&element, ArrayHolder(entry), index, false, false);
        if (!read)
        {
            VMError(exec, "Variable Index [%d] out of range [%d]", index, g_nMaxIndexRange1);
            return sp;
        }
        RValue copy;
        copy.v64 = 0;
        COPY_RValue(&copy, &element);
        VM_TagDead(sp, VM_VALUE_ENTRY);
        FREE_RValue(&entry);
        VM_StoreValue(sp, copy);
        return sp;
    }
    case VMBreak::WriteElement:
    {
        VM_Need(exec, sp, 4 + 2 * VM_VALUE_ENTRY);
        const int32_t index = VM_Load<int32_t>(sp);
        RValue target = VM_LoadValue(sp + 4);
        RValue value = VM_LoadValue(sp + 4 + VM_VALUE_ENTRY);
        if (KIND_RValue(&target) != VALUE_PTR || !target.ptr)
        {
            VMError(exec, "Array setup incorrect");
            return sp;
        }
        RValue* element = ArrayHolder(target);
        g_fIndexOutOfRange = false;
        SET_RValue(element, &value, index);
        VM_TagDead(sp + 4, 2 * VM_VALUE_ENTRY);
        FREE_RValue(&value);
        FREE_RValue(&target); // only an owned pointer holds anything
        if (g_fIndexOutOfRange)
            VMError(exec, "Variable Index [%d] out of range [%d]", index, g_nMaxIndexRange1);
        return sp + 4 + 2 * VM_VALUE_ENTRY;
    }
    case VMBreak::NestedElement:
    {
        VM_Need(exec, sp, 4 + VM_VALUE_ENTRY);
        const int32_t index = VM_Load<int32_t>(sp);
        sp += 4;
        RValue entry = VM_LoadValue(sp);
        RValue* holder = ArrayHolder(entry);
        if (KIND_RValue(holder) != VALUE_ARRAY)
        {
            VMError(exec, "variable is not an array");
            return sp;
        }
        RefDynamicArrayOfRValue* array = holder->pArray;
        if (array) Array_SetOwner(array);
        if (index < 0 || !array)
        {
            VMError(exec, "Variable Index [%d] out of range [%d]", index, array ? Array_GetLength(array) : 0);
            return sp;
        }
        RValue* element = ARRAY_LVAL_RValue(holder, index);
        if (!element)
        {
            VMError(exec, "Variable Index [%d] out of range [%d]", index, Array_GetLength(array));
            return sp;
        }
        if (KIND_RValue(element) != VALUE_ARRAY)
        {
            FREE_RValue(element);
            RefDynamicArrayOfRValue* made = ARRAY_RefAlloc();
            made->m_Owner = g_CurrentArrayOwner;
            element->kind = VALUE_ARRAY;
            element->pArray = made;
            DeterminePotentialRoot(holder->pArray, made);
        }
        // The array the element lies in now (a shared one was copied), taken before a value
        // entry's release clears the holder.
        RefDynamicArrayOfRValue* elementArray = holder->pArray;
        VM_TagDead(sp, VM_VALUE_ENTRY);
        if (holder == &entry) FREE_RValue(&entry); // a value entry's reference goes with the entry
        RValue pointer;
        Array_MakeElementReference(&pointer, elementArray, index);
        VM_StoreValue(sp, pointer);
        return sp;
    }
    case VMBreak::SetOwner:
        VM_Need(exec, sp, 4);
        g_CurrentArrayOwner = VM_Load<int32_t>(sp);
        return sp + 4;
    case VMBreak::StaticsDone:
    {
        bool done = false;
        if (exec->code)
        {
            RValue* mark = exec->code->GetStatic()->InternalReadQXVar(Code_StaticsMarkSlot());
            done = mark && KIND_RValue(mark) != VALUE_UNSET;
        }
        sp = VM_Reserve(exec, sp, 4);
        sp -= 4;
        VM_Store<int32_t>(sp, done ? 1 : 0);
        return sp;
    }
    case VMBreak::MarkStaticsDone:
        if (exec->code)
        {
            RValue* mark = exec->code->GetStatic()->InternalGetQXVar(Code_StaticsMarkSlot());
            ReplaceReal(mark, 1);
        }
        return sp;
    default:
        VMError(exec, "Unhandled break instruction %08x", uint32_t(word & 0xFFFF));
        return sp;
    }
}

namespace VM
{
void ResetBreakpoints()
{
    for (VMBreakpoint& entry : g_breakpoints)
        entry = VMBreakpoint{0, VM_FREE_BREAKPOINT, 0, nullptr};
    g_breakpointsReady = true;
}

void Init()
{
    ResetBreakpoints();
    g_InstructionCount = 0;
    g_VMHooks.performReturn = Return;
}

// The pending thrown value goes with the interpreter, before the game's last collection frees
// what nothing roots any more.
void Quit()
{
    JS_ReleasePendingException();
}

VMBreakpoint* GetBreakpoint(uint32_t* address)
{
    if (!g_breakpointsReady) ResetBreakpoints();
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i)
        if (g_breakpoints[i].address == address) return &g_breakpoints[i];
    return nullptr;
}

void SetBreakpoint(uint32_t* address, int32_t conditionLength, const uint8_t* condition)
{
    if (!address || GetBreakpoint(address)) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_COUNT - 1; ++i)
    {
        VMBreakpoint& entry = g_breakpoints[i];
        if (entry.address != VM_FREE_BREAKPOINT) continue;
        entry = VMBreakpoint{*address, address, conditionLength, condition};
        return;
    }
}

void ClearBreakpoint(uint32_t* address)
{
    if (VMBreakpoint* entry = GetBreakpoint(address))
        *entry = VMBreakpoint{0, VM_FREE_BREAKPOINT, 0, nullptr};
}

void ClearBreakpointsFromMemory()
{
    if (!g_breakpointsReady) ResetBreakpoints();
    for (VMBreakpoint& entry : g_breakpoints)
        if (entry.address != VM_FREE_BREAKPOINT) *entry.address = entry.savedWord;
    g_breakpointsPlanted = false;
}

void WriteBreakpointsToMemory()
{
    if (!g_breakpointsReady) ResetBreakpoints();
    if (g_VMDebugHooks.restartingGame && g_VMDebugHooks.restartingGame()) return;
    for (VMBreakpoint& entry : g_breakpoints)
    {
        if (entry.address == VM_FREE_BREAKPOINT) continue;
        *entry.address = VM_BREAKPOINT_WORD;
        g_breakpointsPlanted = true;
    }
}
} // namespace VM

// ---------------------------------------------------------------------------------------------
// The loops
// ---------------------------------------------------------------------------------------------

namespace
{
// Why a loop stopped.
enum class Stop
{
    End,    // off the end (or a return) of the entry block
    Unwind, // a thrown value unwinds to another execution record
};

// Takes over a thrown value caught in this record: what was pushed since the try began (and
// what the calls the unwinding returned from left) is released, the caught value goes where the
// try began, self and other are the try's again, and the loop goes on at the position the
// unwinding set. `sp` is the stack the throwing instruction left: what its handler returned, or
// the stack before it when the throw interrupted it. Returns the stack pointer.
uint8_t* ResumeCaught(VMExec* exec, uint8_t* sp)
{
    g_fDoExceptionUnwind = false;
    VMCallRecord* record = exec->record;
    const VMTryHandler* handler = record ? record->tryHandlers : nullptr;
    uint8_t* level = VM_TryLevel(exec, record, handler, exec->stackBase);
    if (!level) level = reinterpret_cast<uint8_t*>(record); // the unwinding chose it: not reached
    VM_ReleaseEntries(exec, sp, level); // nothing when the instruction popped past the level
    sp = level - VM_VALUE_ENTRY;
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, &g_exceptionVar);
    VM_StoreValue(sp, copy);
    if (handler)
    {
        exec->self = handler->self;
        exec->other = handler->other;
    }
    // This record runs again, in the frame the unwinding left it in.
    VM_UseFrame(exec);
    return sp;
}

// Running off the end of the code: a script call returns real 0, the entry block ends. What a
// called script left on its stack is released; after a suppressed error stopped a block, the
// entry block's too (it hands back no result).
bool OffTheEnd(VMExec* exec, uint8_t*& sp)
{
    const VMErrorStop stop = g_vmErrorStop;
    uint8_t* record = reinterpret_cast<uint8_t*>(exec->record);
    if (record && stop.exec == exec && stop.record == exec->record &&
        stop.instruction == exec->currentInstruction)
    {
        g_vmErrorStop = {};
        VM_ReleaseEntries(exec, sp, record);
        sp = record;
    }
    if (exec->callDepth == 0) return false;
    VM_ReleaseEntries(exec, sp, record);
    sp = Return(exec);
    RValue zero;
    SetReal(&zero, 0);
    sp = VM_PushValue(exec, sp, zero);
    return true;
}

// Counts an instruction against the fuzzing's limit (both loops).
void CountInstruction(VMExec* exec)
{
    if (++g_InstructionCount > g_VMInstructionLimit && g_VMInstructionLimit > 0)
        Fatal(exec, "Instruction limit reached");
}

// Stops the block for the stack check's `fault` after the instruction `word` at `at` of the block
// `name`; no try block of the code catches it.
[[noreturn]] void StopForStackCheck(VMExec* exec, const char* fault, uint32_t word, int32_t at,
                                    const char* name)
{
    char what[192];
    std::snprintf(what, sizeof what, "Stack check: %s after %s at %d", fault, HandlerName(word), at);
    g_oracleStopped = true;
    // A thrown value the instruction left unwinding goes to no try block either.
    g_fDoExceptionUnwind = false;
    g_caughtExec = nullptr;
    Fatal(exec, what, name ? name : "<unknown>");
}

// The oracle's check after an instruction: a fault stops the block, naming the instruction.
// `word` at `at` of the block `name` is the instruction that ran (a call has switched blocks).
void CheckStack(VMExec* exec, uint32_t word, int32_t at, const char* name)
{
    const char* fault = std::exchange(g_oracleFault, nullptr);
    if (!fault) fault = VM_OracleFault(exec);
    if (!fault) fault = VM_OracleFrameFault(exec);
    if (fault) StopForStackCheck(exec, fault, word, at, name);
}

// The release cycle until the entry block ends or a thrown value leaves for another record.
// `Limited`: instructions count against g_VMInstructionLimit (the loop without it pays nothing).
// `Checked`: the stack check runs after every instruction (the test and fuzzing builds only).
template <bool Limited, bool Checked> Stop RunRelease(VMExec* exec, uint8_t*& sp)
{
    for (;;)
    {
        if (exec->position >= exec->codeSize)
        {
            if (OffTheEnd(exec, sp)) continue;
            return Stop::End;
        }
        exec->nextIndex = IndexTable(exec)[exec->position / 4] + 1;
        VMHandler handler = Handlers(exec)[exec->nextIndex - 1];
        for (;;)
        {
            const int32_t at = exec->position;
            const uint32_t word = exec->codeWords[at / 4];
            exec->currentInstruction = at;
            exec->position = at + int32_t(VM_InstructionSize(word));
            exec->top = sp;
            const char* block = Checked ? exec->name : nullptr;
            if constexpr (Checked) VM_OracleBegin(exec->oracle);
            if constexpr (Limited) CountInstruction(exec);
            sp = handler(word, sp, const_cast<uint8_t*>(exec->buffer->start) + at + 4, exec);
            VM_CheckPopped(exec, exec->top, sp);
            if constexpr (Checked) CheckStack(exec, word, at, block);
            if (g_fDoExceptionUnwind)
            {
                if (g_caughtExec != exec) return Stop::Unwind;
                sp = ResumeCaught(exec, sp);
                break; // resume at the position the unwinding set
            }
            if (exec->position >= exec->codeSize) break;
            handler = Handlers(exec)[exec->nextIndex++];
        }
    }
}

// Whether a requested step stops before the instruction at `at`: a line other than the step's
// (or another script), within the depth the kind allows.
bool StepStops(const VMExec* exec, int32_t at)
{
    if (!exec->sourceText) return false;
    const int32_t line = VM::DebugLineNumber(VM::DebugInfo(exec->debugBuffer, at), exec->sourceText, nullptr);
    if (exec->sourceText == g_SingleStepCurrentScript && line == g_SingleStepCurrentLine) return false;
    const bool notDeeper = VM_TotalCallDepth() <= g_SingleStepRetCount;
    switch (g_DebugStepType)
    {
    case 0:
        return true;
    case 1:
        return notDeeper;
    case 2:
        return notDeeper && exec->sourceText != g_SingleStepCurrentScript;
    default:
        return false;
    }
}

// The debug cycle: every word decoded, no special forms.
Stop RunDebug(VMExec* exec, uint8_t*& sp)
{
    for (;;)
    {
        if (exec->position >= exec->codeSize)
        {
            if (OffTheEnd(exec, sp)) continue;
            return Stop::End;
        }
        const int32_t at = exec->position;
        const uint32_t word = exec->codeWords[at / 4];
        const char* block = exec->name;
        exec->top = sp;
        if (exec->oracle) VM_OracleBegin(exec->oracle);
        if (g_fVMDebugLoop && g_DebugStepType >= 0 && StepStops(exec, at)) g_DoSingleStep = true;
        if (g_DoSingleStep)
        {
            // The stop, then the instruction itself, as a break word in its place would do.
            g_DoSingleStep = false;
            g_DebugStepType = -1;
            exec->currentInstruction = at;
            CountInstruction(exec);
            sp = Breakpoint(0xFF0F0000u, sp, exec, false, true);
        }
        else
        {
            exec->currentInstruction = at;
            exec->position = at + 4 + ((word & VM_OPERAND_FOLLOWS) ? g_paramSize[VM_FirstType(word)] : 0);
            exec->nextIndex = IndexTable(exec)[at / 4] + 1;
            CountInstruction(exec);
            sp = g_instructions[VM_Opcode(word)](word, sp, const_cast<uint8_t*>(exec->buffer->start) + at + 4,
                                                 exec);
        }
        g_pCurrentExec = exec;
        VM_CheckPopped(exec, exec->top, sp);
        if (exec->oracle) CheckStack(exec, word, at, block);
        if (g_fDoExceptionUnwind)
        {
            if (g_caughtExec != exec) return Stop::Unwind;
            sp = ResumeCaught(exec, sp);
        }
    }
}

// `cycle` over `exec`; a block the C++ library was refused in an instruction (a text `add`, say)
// raises the heap's refusal error, which a try block of the code may catch as any other.
Stop CycleRaisingRefusals(VMExec* exec, uint8_t*& sp, Stop (*cycle)(VMExec*, uint8_t*&))
{
    try
    {
        return cycle(exec, sp);
    }
    catch (const std::bad_alloc&)
    {
        MemoryManager::RefusedByLibrary();
    }
}

// Runs `cycle` over `exec`, handing runtime errors to a try block of bytecode when one is
// active; returns how the cycle stopped and leaves the stack pointer in `sp`.
Stop Run(VMExec* exec, uint8_t*& sp, Stop (*cycle)(VMExec*, uint8_t*&))
{
    for (;;)
    {
        try
        {
            return CycleRaisingRefusals(exec, sp, cycle);
        }
        catch (const QXKSCException& exception)
        {
            g_pCurrentExec = exec;
            // The stack as it was before the instruction that raised it (moved with the stack).
            sp = exec->top;
            // The instruction limit ends the code: no try block of it catches that.
            const bool limited = g_VMInstructionLimit > 0 && g_InstructionCount > g_VMInstructionLimit;
            if (limited || g_oracleStopped || !HasKSCExceptionHandler()) throw;
            g_abandonBlock = false; // a try block of the code takes the error over
            QXThrow(exception.GetExceptionObject());
            if (!g_fDoExceptionUnwind) throw;
            if (g_caughtExec != exec) return Stop::Unwind;
            sp = ResumeCaught(exec, sp);
        }
    }
}

Stop RunCycle(VMExec* exec, uint8_t*& sp, bool debugLoop)
{
    if (debugLoop) return Run(exec, sp, RunDebug);
    if constexpr (kVMStackCheckEverywhere)
        if (exec->oracle)
            return Run(exec, sp, g_VMInstructionLimit > 0 ? RunRelease<true, true> : RunRelease<false, true>);
    return Run(exec, sp, g_VMInstructionLimit > 0 ? RunRelease<true, false> : RunRelease<false, false>);
}

// A loop's end, an error's included: what the running calls and the entry block left on the
// stack from `exec->top` up is released, and the calls still open return.
class LoopScope
{
public:
    explicit LoopScope(VMExec* exec) : m_exec(exec) {}
    ~LoopScope()
    {
        uint8_t* top = m_exec->top;
        for (;;)
        {
            VM_ReleaseEntries(m_exec, top, reinterpret_cast<uint8_t*>(m_exec->record));
            if (m_exec->callDepth == 0 || !m_exec->record) break;
            top = Return(m_exec);
        }
        // The entry block's try blocks end with it, whatever it did with its hooks.
        if (m_exec->record) VM_FreeTryHandlers(m_exec->record);
    }
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

private:
    VMExec* m_exec;
};

// Runs the loop over `exec`; a value the entry block leaves on top goes into `result`.
void Loop(VMExec* exec, RValue* result, bool debugLoop)
{
    ++g_execCount;
    g_pCurrentExec = exec;
    uint8_t* sp = reinterpret_cast<uint8_t*>(exec->record);
    exec->top = sp;
    LoopScope scope(exec);
    const Stop stop = RunCycle(exec, sp, debugLoop);
    exec->top = sp;
    // Only a whole value on top is a result (a block may stop with a number there).
    if (stop == Stop::End && result && sp < reinterpret_cast<uint8_t*>(exec->record) &&
        VM_EntryIsIn(exec, sp, VMTag::Value))
    {
        FREE_RValue(result);
        std::memcpy(static_cast<void*>(result), sp, sizeof *result);
        VM_TagDeadIn(exec, sp, VM_VALUE_ENTRY);
    }
}
} // namespace

void VM_StackCheckStop(VMExec* exec, const char* fault)
{
    const int32_t at = exec->currentInstruction;
    const uint32_t word = exec->codeWords && at >= 0 && at < exec->codeSize ? exec->codeWords[at / 4] : 0;
    StopForStackCheck(exec, fault, word, at, exec->name);
}

namespace VM
{
void ExecRelease(VMExec* exec, RValue* result)
{
    Loop(exec, result, false);
}

void ExecDebug(VMExec* exec, RValue* result, bool releaseLocals)
{
    Loop(exec, result, true);
    if (releaseLocals && !exec->localsGiven)
    {
        FreeLocals(exec->locals);
        exec->locals = nullptr;
    }
}
} // namespace VM

// ---------------------------------------------------------------------------------------------
// Entering a block
// ---------------------------------------------------------------------------------------------

namespace
{
// Whether the lent value at `at` still lives there: a slot of a running record's stack while it
// holds a whole value (an error caught further out returns from the frame that lent it, and the
// return releases it), a native caller's array always.
bool LenderHolds(const VMExec* running, const RValue* at)
{
    const auto* slot = reinterpret_cast<const uint8_t*>(at);
    for (const VMExec* exec = running; exec; exec = exec->previous)
        if (slot >= exec->stackBase && slot < exec->stackBase + exec->stackSize)
            return VM_EntryIsIn(exec, slot, VMTag::Value);
    return true;
}

// What a block left in an argument (`value`, its own) replaces the lent value it was copied from
// while the lender's slot holds one (a block that assigns an argument changes its caller's);
// otherwise, or when the block left it as it was, the block releases its own.
void GiveBack(RValue& value, RValue* lent, const VMExec* running)
{
    const bool unchanged = KIND_RValue(&value) == KIND_RValue(lent) && value.v64 == lent->v64;
    if (unchanged || !LenderHolds(running, lent))
    {
        FREE_RValue(&value);
        return;
    }
    FREE_RValue(lent);
    *lent = value;
}

// Everything an entry changes, given back on every exit, an error's included: the record's
// link, the lent arguments, the argument globals and array owner (the enclosing record's frame,
// or the native caller's pair when no record encloses this one), the context's own locals and its
// stack (the loop has released what lay on it), and the scratch texts reserved since it began.
class ExecScope
{
public:
    ExecScope(VMExec& exec, RValue* args, int32_t argc, int32_t count)
        : m_exec(exec), m_args(args), m_argc(argc), m_count(count), m_savedArguments(Argument),
          m_savedCount(g_ArgumentCount), m_savedOwner(g_CurrentArrayOwner), m_previous(g_pCurrentExec)
    {
    }
    ~ExecScope()
    {
        if (g_vmErrorStop.exec == &m_exec) g_vmErrorStop = {};
        if (m_previous) m_previous->next = nullptr;
        g_pCurrentExec = m_previous;
        auto* area =
            reinterpret_cast<RValue*>(VM_AtOffset(&m_exec, VM_VALUE_ENTRY + m_count * VM_VALUE_ENTRY));
        // Each argument the entry holding it now (taken from the stack): one that no longer holds
        // a whole value was released, and is undefined.
        for (int32_t i = 0; i < m_argc; ++i)
        {
            auto* at = reinterpret_cast<uint8_t*>(area + i);
            RValue value;
            SetUndefined(&value);
            if (VM_EntryIsIn(&m_exec, at, VMTag::Value))
            {
                std::memcpy(static_cast<void*>(&value), at, VM_VALUE_ENTRY);
                VM_TagDeadIn(&m_exec, at, VM_VALUE_ENTRY);
            }
            GiveBack(value, &m_args[i], m_previous);
        }
        VM_ReleaseValues(&m_exec, reinterpret_cast<uint8_t*>(area + m_argc), m_count - m_argc);
        if (m_previous)
        {
            VM_UseFrame(m_previous);
        }
        else
        {
            Argument = m_savedArguments;
            g_ArgumentCount = m_savedCount;
            g_CurrentArrayOwner = m_savedOwner;
        }
        NurseryResetTo(m_nursery);
        if (!m_exec.localsGiven) FreeLocals(m_exec.locals);
        m_exec.locals = nullptr;
        GiveStack(m_exec.stackBase);
        VM_OracleFree(m_exec.oracle);
    }
    ExecScope(const ExecScope&) = delete;
    ExecScope& operator=(const ExecScope&) = delete;

private:
    VMExec& m_exec;
    RValue* m_args;
    int32_t m_argc;
    int32_t m_count;
    // The native caller's, put back when no record encloses this one.
    RValue* m_savedArguments;
    int32_t m_savedCount;
    int64_t m_savedOwner;
    VMExec* m_previous;
    // The scratch texts reserved before the block began stay: a caller may still read them.
    NurseryPoint m_nursery = NurseryMark();
};
} // namespace

namespace VM
{
void Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, QXObjectBase* locals, int argc,
          RValue* args, QXObjectBase* argumentsObject)
{
    if (!HasBytecode(code)) return;
    // Each entry nests the loop's native frames: past the thread's headroom it runs nothing.
    if (NativeStack_TooDeep(NameOf(code))) return;
    // Past the instruction limit blocks no longer run (one error said so).
    if (g_VMInstructionLimit > 0 && g_InstructionCount >= g_VMInstructionLimit) return;
    if (g_fVMTrace) dbg_csol->Output("script = %s\n", code->m_name ? code->m_name : "<unknown>");
    if (!g_VMHooks.performReturn) g_VMHooks.performReturn = Return;
    if (argc < 0 || !args) argc = 0;
    VMBuffer* buffer = code->m_pVM;
    const int32_t count = std::max(argc, buffer->argumentWord & 0x1FFF);

    // An entry from outside any block: a stack check's stop of an earlier one is over.
    if (!g_pCurrentExec) g_oracleStopped = false;
    const bool debugLoop = g_fVMDebugLoop || g_breakpointsPlanted;
    VMExec exec{};
    const int64_t needed = int64_t(count) * VM_VALUE_ENTRY + VM_VALUE_ENTRY + kRecordBytes + kCallRoom;
    exec.stackSize =
        needed > kStackBytes ? int32_t((needed + kStackBytes - 1) / kStackBytes * kStackBytes) : kStackBytes;
    exec.stackBase = TakeStack(exec.stackSize);
    if (!exec.stackBase) return; // the heap reported it
    exec.localsGiven = 1;
    uint8_t* end = exec.stackBase + exec.stackSize;
    auto* area = reinterpret_cast<RValue*>(end - VM_VALUE_ENTRY - int64_t(count) * VM_VALUE_ENTRY);
    for (int32_t i = 0; i < argc; ++i)
    {
        SetUndefined(&area[i]);
        COPY_RValue(&area[i], &args[i]);
    }
    for (int32_t i = argc; i < count; ++i)
        SetUndefined(&area[i]);
    exec.previous = g_pCurrentExec;
    ExecScope scope(exec, args, argc, count);

    auto* record = reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(area) - kRecordBytes);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->mark = VM_CALL_RECORD_MARK;
    record->previousRecord = -1;
    exec.record = record;
    exec.position = code->m_offset;
    exec.callDepth = 0;
    exec.self = self;
    exec.other = other;
    exec.code = code;
    TakeBuffer(&exec, buffer);
    exec.debugBuffer = code->m_pDebugInfo;
    exec.sourceText = code->m_text;
    exec.name = code->m_name;
    exec.arguments = area;
    exec.argumentCount = count;
    if (g_pCurrentExec) g_pCurrentExec->next = &exec;
    g_pCurrentExec = &exec;
    VM_UseFrame(&exec);
    exec.tags = exec.stackBase + exec.stackSize;
    if (debugLoop || kVMStackCheckEverywhere) exec.oracle = VM_OracleNew(&exec);
    for (int32_t i = 0; i < count; ++i)
        VM_TagWrite(reinterpret_cast<uint8_t*>(area + i), VM_VALUE_ENTRY, VMTag::Value);

    if (locals)
    {
        exec.locals = locals;
        exec.localsGiven = 1;
    }
    else
    {
        exec.locals = NewLocals(g_nLocalVariables);
        exec.localsGiven = 0;
    }
    StoreArgumentsObject(exec.locals, argumentsObject);

    // The release loop's handlers were chosen from the code before any breakpoint was planted:
    // with breakpoints in the code every word is decoded.
    try
    {
        if (debugLoop)
            ExecDebug(&exec, result, false);
        else
            ExecRelease(&exec, result);
    }
    catch (const QXKSCException&)
    {
        if (!g_abandonBlock) throw;
        g_abandonBlock = false;
    }
}
} // namespace VM

// ---------------------------------------------------------------------------------------------
// The handler table
// ---------------------------------------------------------------------------------------------

const VMHandler g_instructions[VMOp::Count] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};
