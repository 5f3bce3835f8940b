#pragma once
// The bytecode interpreter: runs a code block's bytecode (VMBuffer) on a value stack of its own,
// with script calls inside one execution record (VMExec, VMFrame.h), a release loop over the
// converted handler array and a debug loop that decodes every word. Code shape: VMDefs.h.
// Main thread only.
#include <cstddef>
#include <cstdint>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/VMDefs.h"
#include "Files/Code/VMFrame.h"

struct RValue;
class CInstance;
class QXObjectBase;

// Every handler: (instruction word, stack pointer, the inline operand, execution record) -> the
// new stack pointer. A handler that moves the position sets exec->position and exec->nextIndex.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec);

// The 32 handlers by index (VMDefs.h VMOp).
extern const VMHandler g_instructions[VMOp::Count];
// Inline operand bytes by type: 8, 4, 4, 8, 4, 4, 4, 4, then 0.
extern const int32_t g_paramSize[16];
// The operand size for code scanning (low 4 bits of `type`): as g_paramSize but 0 for type 7.
int32_t ParamSize(int32_t type);
// The size of a value-stack entry of types 0 to 6 (8, 4, 4, 8, 4, 16, 8), 0 for any other.
int32_t ParamSizeOnStack(int32_t type);

// Counts of loop entries and of script returns, and the trace switch ("script = %s\n" on entry,
// "script call = %s\n" on every script call, on the debug console).
extern int64_t g_execCount;
extern int64_t g_retCount;
extern bool g_fVMTrace;
// Runs every block through the debug loop, as a connected debugger would (tests, until a
// debugger server exists).
extern bool g_fVMDebugLoop;
// The stack check (VM_Oracle.cpp) in the test and fuzzing builds (CMake's QX_STACK_CHECK, on in
// the sanitizer presets): both loops run it, the release loop's own handler forms included, and
// it follows entries a nested block borrows from its caller's stack and the stores to arguments.
// Elsewhere only the debug loop runs it, over the entries its instructions change, and the
// release loop pays nothing for it.
#if defined(QX_STACK_CHECK)
constexpr bool kVMStackCheckEverywhere = true;
#else
constexpr bool kVMStackCheckEverywhere = false;
#endif
// Counts instructions executed (reset by VM::Init): every one in the debug loop; in the release
// loop only while a limit is set. While one is, a raised runtime error counts for 100.
extern int64_t g_InstructionCount;
// Above 0: both loops raise a runtime error once g_InstructionCount passes it, which no try block
// of the code catches, and blocks entered after that do not run (fuzzing and tests run code that
// may never end). Set before a block is entered; the release loop without a limit counts nothing.
extern int64_t g_VMInstructionLimit;
// While an instruction limit is set (fuzzing, tests), work over a text counts one instruction per
// KiB: a text made, or read by a built-in. Code that builds or scans ever longer texts, one
// instruction a turn, ends about as soon as a plain loop would. The runner sets no limit and
// counts nothing.
inline void VM_CountTextWork(size_t bytes)
{
    if (g_VMInstructionLimit > 0) g_InstructionCount += int64_t(bytes >> 10);
}

// Stepping, which the debugger asks for and the debug loop carries out: the kind (-1 none; 0
// stops at the next line, 1 at the next line not deeper, 2 at the next line of another script
// not deeper), where the step began (line, -1 none; source text, null none; the total call
// depth: the sum over the running records of call depth + 1), and the stop flags.
extern int32_t g_DebugStepType;
extern int32_t g_SingleStepCurrentLine;
extern const char* g_SingleStepCurrentScript;
extern int32_t g_SingleStepRetCount;
extern bool g_DoSingleStep;
extern bool g_DoLineSingleStep;
// The total call depth of the running records (0 while no bytecode runs).
int32_t VM_TotalCallDepth();
// The strings of the debugger's expression being evaluated (operand type 7 of a push names one by
// index); null and 0 otherwise. The debugger owns the records.
template <typename T> struct _RefThing;
extern _RefThing<const char*>** g_ppDebugPatchStrings;
extern int32_t g_DebugPatchStringCount;

// One entry of the breakpoint table.
struct VMBreakpoint
{
    uint32_t savedWord;
    uint32_t* address; // VM_FREE_BREAKPOINT: a free entry
    int32_t conditionLength;
    const uint8_t* condition; // null: unconditional
};
constexpr int32_t VM_BREAKPOINT_COUNT = 256;
extern uint32_t* const VM_FREE_BREAKPOINT;

// A block's line table entry: the code offset at which the text from `position` begins.
struct VMDebugInfo
{
    int32_t codeOffset;
    int32_t position; // characters into the block's source text
};

namespace VM
{
// Runs `code`'s bytecode with `self` and `other`. The block sees max(argc, declared) arguments:
// counted copies of the caller's `argc` values at `args`, which the caller owns, then undefined.
// When the block ends, or an error leaves it, what it assigned to an argument replaces the
// caller's value (the old released) while the caller's slot still holds one: a slot of a frame
// an error caught further out returned from does not, and the block releases its own copy.
// Entering and leaving set the argument globals and the array owner from the running record
// (VM_UseFrame): this one's, then the enclosing one's. `locals` null makes a locals object for the run;
// `argumentsObject` (may be null) goes to local slot 0 in script-object projects. A value the
// block leaves (a return) goes into `result` (may be null; its old content is released). Errors
// the block does not catch propagate as QXKSCExceptions after the record is unlinked, its stack
// given back and its own locals object freed.
void Exec(CCode* code, CInstance* self, CInstance* other, RValue* result, QXObjectBase* locals, int argc,
          RValue* args, QXObjectBase* argumentsObject);
// The loops over an initialised execution record (Exec's own; the debugger's watch expressions).
void ExecRelease(VMExec* exec, RValue* result);
void ExecDebug(VMExec* exec, RValue* result, bool releaseLocals);

// Start-up and quit: an empty breakpoint table and instruction count; quit does nothing.
void Init();
void Quit();
// The breakpoint table (entries 0-254 for setting and finding; all 256 for the bulk operations).
void ResetBreakpoints();
// Nothing when `address` already has a breakpoint or the table is full.
void SetBreakpoint(uint32_t* address, int32_t conditionLength, const uint8_t* condition);
void ClearBreakpoint(uint32_t* address);
VMBreakpoint* GetBreakpoint(uint32_t* address);
// Puts every saved word back / the break word over every breakpoint (not while the debugger
// restarts the game).
void ClearBreakpointsFromMemory();
void WriteBreakpointsToMemory();

// The pair of `debug` (a line table) covering `codeOffset`: the last whose offset is not above
// it; null without a table, without a whole pair, or before the first pair.
const VMDebugInfo* DebugInfo(const VMBuffer* debug, int32_t codeOffset);
// The source line holding the pair's position, in a static 256-byte buffer (valid until the next
// call), cut at a character boundary; "<unknown source line>" without a pair.
const char* DebugLine(const VMDebugInfo* info, const char* text);
// The line number of the pair's position (-1 without one; 1 at position 0); a "#line <name>
// <n>" marker resets the count and, when `name` is given, yields a new engine-heap copy of the
// name (freed with QXFree).
int32_t DebugLineNumber(const VMDebugInfo* info, const char* text, char** name);
} // namespace VM

// What the debugger installs: the evaluation of a breakpoint's condition (its answer, or a raised
// runtime error) and its message loop. Null: every breakpoint stops, and a stop does not wait.
struct VMDebugHooks
{
    double (*breakCondition)(const uint8_t* condition, int32_t length) = nullptr;
    void (*messageLoop)() = nullptr;
    bool (*restartingGame)() = nullptr;
};
extern VMDebugHooks g_VMDebugHooks;

// One entry made into a value (the last column of the operand types): reals for the numbers,
// a bool value, the whole 16-byte variable, a string value holding the entry's string; type 9
// undefined without consuming bytes; 7 and 8 leave `out` as it is. A string or variable entry
// is left dead: its reference is `out`'s, for the caller to release or pass on. Returns the
// address just past the entry.
uint8_t* boxType(RValue* out, uint32_t type, uint8_t* entry);

// A code emitter that owns its words (capacity in `size`).
class VMWriteBuffer : public VMBuffer
{
public:
    explicit VMWriteBuffer(int32_t capacity);
    // Doubles the capacity until `bytes` more fit.
    void Reserve(int32_t bytes);
    // Appends `count` words.
    void Add(int32_t count, const uint32_t* words);
    // One value as its raw words (a double or 64-bit integer low word first).
    void AddVal(double value);
    void AddVal(float value);
    void AddVal(int32_t value);
    void AddVal(int64_t value);
    void AddVal(bool value);
    // Bytes written.
    int32_t Written() const { return m_write; }

private:
    int32_t m_write = 0;
};
