#pragma once
// What the rest of the runtime sees of the bytecode interpreter: its execution records (one per
// entry into bytecode, linked to the record that was running when it was entered), the call
// records on their value stacks with the try blocks the try hooks attach to them, and the return
// from a script call. g_pCurrentExec is null while no bytecode runs. Main thread only.
#include <cstdint>

#include "Files/Code/ScriptArguments.h"
#include "Files/Instance/Array.h"

struct RValue;
struct VMBuffer;
struct VMOracle;
class CCode;
class CInstance;
class QXObjectBase;

// Every call record starts with this word; any other value means a corrupt stack.
constexpr uint32_t VM_CALL_RECORD_MARK = 0xAABBCCDD;
// A try block target that is not there.
constexpr int32_t VM_NO_TARGET = -1;

// One active try block of a bytecode call (engine heap), pushed by "@@try_hook@@" and popped by
// "@@try_unhook@@"; a call's return frees those still attached.
struct VMTryHandler
{
    VMTryHandler* next;    // the enclosing try block of the same call
    int32_t depth;         // bytes below the call's record where the stack stood when it began
    int32_t catchTarget;   // code byte position of the catch block, or VM_NO_TARGET
    int32_t finallyTarget; // code byte position of the finally block, or VM_NO_TARGET
    // The self and other it began with: a with block left by the error does not lend its own.
    CInstance* self;
    CInstance* other;
};

// One script call on a value stack, directly below the call's arguments. The bottom record of
// an execution record saves nothing (null saved buffer) and has no caller.
struct VMCallRecord
{
    uint32_t mark; // VM_CALL_RECORD_MARK
    int32_t savedPosition;
    uint32_t savedReserved;
    int32_t savedArgumentCount;
    int32_t previousRecord; // the caller's record as bytes below the stack's end, -1 for none
    int32_t savedLocalsGiven;
    int32_t savedArguments; // the caller's argument array as bytes below the stack's end
    int32_t padding;
    CInstance* savedSelf;
    CInstance* savedOther;
    CCode* savedCode;
    VMBuffer* savedBuffer;
    VMBuffer* savedDebugBuffer;
    const char* savedSourceText;
    const char* savedName;
    VMTryHandler* tryHandlers; // innermost try block first, null when none
    QXObjectBase* savedLocals;
    uint64_t unused;
};
static_assert(sizeof(VMCallRecord) == 112);

// One entry into bytecode. Its value stack runs from stackBase to stackBase + stackSize and grows
// towards lower addresses; `record` is the current call's record and `callDepth` counts the
// records pushed by script calls above the bottom one.
struct VMExec
{
    VMExec* next;     // the record entered from this one while it runs
    VMExec* previous; // the enclosing record: current when this one was entered
    uint8_t* stackBase;
    int32_t stackSize; // bytes
    int32_t localsGiven;
    QXObjectBase* locals;
    CInstance* self;
    CInstance* other;
    CCode* code;
    RValue* arguments;
    int32_t argumentCount;
    uint32_t reserved;
    const uint32_t* codeWords;
    int32_t codeSize; // bytes
    VMCallRecord* record;
    VMBuffer* buffer;
    VMBuffer* debugBuffer; // null without debug information
    const char* sourceText;
    const char* name; // the running code block's name
    int32_t position; // byte position of the next instruction; the loop resumes here
    int32_t nextIndex;
    int32_t currentInstruction; // byte position of the instruction being executed
    uint32_t instruction;       // the word at currentInstruction
    int32_t callDepth;
    int32_t capturedLocals; // closures made over the locals of the running call
    // The stack pointer of the instruction being executed, as it was before the instruction
    // (moved with the stack when it grows); at the loop's end, where the stack ended.
    uint8_t* top;
    // Bytes below the running call's record where the stack stands once the built-in or method
    // being called has had its arguments removed: where a try block it begins resumes.
    int32_t callLevel;
    // One tag per 4-byte slot of the stack (stackSize / 4 bytes): what was last written there,
    // so that a string or value is read only where one was pushed (VM_Internal.h). Null: the
    // stack's entries are not tagged.
    uint8_t* tags;
    // The check of the stack's discipline (VM_Oracle.cpp): in the debug loop, and in both loops
    // of the test and fuzzing builds (kVMStackCheckEverywhere); null otherwise.
    VMOracle* oracle;
};

// The innermost running execution record, null while no bytecode runs.
extern VMExec* g_pCurrentExec;

// Makes the argument globals (Argument, g_ArgumentCount) and the array owner those of the frame
// `exec` runs: its arguments, their count and its self. Done whenever the running record, or the
// frame it runs, changes; nothing puts back a pair saved on the way in, which a caught error may
// have left naming a frame it returned from. Inline: script calls and returns do it.
inline void VM_UseFrame(const VMExec* exec)
{
    Argument = exec->arguments;
    g_ArgumentCount = exec->argumentCount;
    g_CurrentArrayOwner = reinterpret_cast<int64_t>(exec->self);
}

// Where a runtime error raised while errors are suppressed stopped a block (the error moves the
// block's position to its end): the execution record, its running call and the instruction.
// The interpreter's loop drops what the stopped block left on its stack (the entry block hands
// back no result), then clears it.
struct VMErrorStop
{
    VMExec* exec;
    VMCallRecord* record;
    int32_t instruction;
};
extern VMErrorStop g_vmErrorStop;

// Returns from the innermost script call of `exec` (call depth above 0): pops its call record,
// frees the try blocks attached to it and restores the caller's state; answers the caller's
// stack pointer. The interpreter installs its routine (VMHooks::performReturn).
uint8_t* PerformReturn(VMExec* exec);

// What the frames ask of the interpreter, which installs it when it runs; g_VMHooks starts as
// Default().
struct VMHooks
{
    uint8_t* (*performReturn)(VMExec* exec) = nullptr;

    // No interpreter: nothing installed (an execution record cannot exist then).
    static VMHooks Default();
};
extern VMHooks g_VMHooks;

// The caller's record of `record` in `exec`, or null for the bottom record or an offset outside
// the stack.
VMCallRecord* VM_CallerRecord(const VMExec* exec, const VMCallRecord* record);
// Whether byte `position` of the running code of `exec` starts an instruction.
bool VM_IsInstructionStart(const VMExec* exec, int32_t position);
// Pushes a try block on `record` (engine heap). Pops and frees the innermost one (none: nothing).
void VM_PushTryHandler(VMCallRecord* record, int32_t depth, int32_t catchTarget, int32_t finallyTarget,
                       CInstance* self, CInstance* other);
void VM_PopTryHandler(VMCallRecord* record);
// Frees every try block of `record` (a call's return).
void VM_FreeTryHandlers(VMCallRecord* record);
// Where the catching code of `handler`, a try block of `record` in `exec`, resumes: the stack as
// it was when the try began, which only the entries pushed since are dropped to reach. Null when
// the call's stack `top` no longer reaches it (the code popped below it) or it lies outside the
// live stack: such a try block cannot catch.
uint8_t* VM_TryLevel(const VMExec* exec, const VMCallRecord* record, const VMTryHandler* handler,
                     const uint8_t* top);
// Whether a try block has code to go to: one hooked with neither a catch nor a finally target
// takes no error, and the search goes on past it to the try blocks around it.
inline bool VM_TryCatches(const VMTryHandler* handler)
{
    return handler->catchTarget != VM_NO_TARGET || handler->finallyTarget != VM_NO_TARGET;
}
// The innermost try block of `record` that can catch with the call's stack at `top`, or null.
VMTryHandler* VM_LiveTry(const VMExec* exec, const VMCallRecord* record, const uint8_t* top);

// The call-stack text of error objects and reports: the empty text. Static, never freed.
const char* vmGetCallStack();
