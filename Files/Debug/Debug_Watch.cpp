// Watches and break conditions: the debugger's expression packages (bytecode with the names of
// the variables, functions and strings it uses) read, checked, patched against this game's
// tables and run in a throw-away execution record through the interpreter's debug loop.
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VM.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Instance/Instance_Class.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kWatchStackBytes = 0x4000;
constexpr uint32_t kStringPushWord = 0xC0070000u; // a push of operand type 7 with its operand
constexpr uint32_t kIdBits = 0x07FFFFFFu;

// Stands for self and other when no bytecode runs; made on first use, kept until the game ends
// (the collector's dynamic root while a room runs).
CInstance* g_pDummyInstance = nullptr;

// A package's code (as words, so the interpreter reads it aligned) and its strings.
struct Package
{
    std::vector<uint32_t> words;
    uint32_t size = 0;
    std::vector<RefString*> strings;
    ~Package()
    {
        for (RefString* record : strings)
            if (record) record->dec();
    }
};

// The word at byte `offset` of the code, when the whole word lies inside it.
uint32_t* WordAt(Package& package, uint32_t offset)
{
    if (offset % 4 != 0 || offset > package.size || package.size - offset < 4) return nullptr;
    return &package.words[offset / 4];
}

// Whole instructions, operands inside the code, branch targets at instruction starts.
bool CodeFits(const Package& package)
{
    const uint32_t length = package.size;
    std::vector<bool> starts(length / 4 + 1, false);
    for (uint32_t at = 0; at < length;)
    {
        const uint32_t word = package.words[at / 4];
        starts[at / 4] = true;
        const uint32_t size = VM_InstructionSize(word);
        if (size > length - at) return false;
        at += size;
    }
    starts[length / 4] = true;
    for (uint32_t at = 0; at < length; at += VM_InstructionSize(package.words[at / 4]))
    {
        const uint32_t word = package.words[at / 4];
        const uint32_t opcode = VM_Opcode(word);
        const bool branch = opcode == VMOp::Branch || opcode == VMOp::BranchTrue ||
                            opcode == VMOp::BranchFalse || opcode == VMOp::PushEnv ||
                            (opcode == VMOp::PopEnv && ((word >> 16) & 0xFF) != VM_POPENV_LEAVE);
        if (!branch || word >= VM_BREAK_MARK) continue;
        const int64_t target = int64_t(at) + 4 * int64_t(VM_Displacement(word));
        if (target < 0 || target > int64_t(length) || !starts[uint64_t(target) / 4]) return false;
    }
    return true;
}

// Reads and patches one package; false when it does not fit its code (the request may be whole
// still: `in` faults only when it ends early).
bool ReadPackage(DebugReader& in, Package& package)
{
    package.size = in.U32();
    const uint8_t* code = in.Bytes(package.size);
    if (!code) return false;
    bool fits = package.size % 4 == 0;
    package.words.assign(package.size / 4 + 1, 0);
    std::memcpy(package.words.data(), code, package.size);

    const uint32_t variables = in.U32();
    for (uint32_t v = 0; v < variables && !in.Fault(); ++v)
    {
        const std::string name = in.String();
        const uint32_t references = in.U32();
        for (uint32_t r = 0; r < references && !in.Fault(); ++r)
        {
            const uint32_t type = in.U32();
            const uint32_t offset = in.U32();
            uint32_t* operand = offset <= UINT32_MAX - 4 ? WordAt(package, offset + 4) : nullptr;
            if (!operand || in.Fault())
            {
                fits = false;
                continue;
            }
            const int32_t id = New_Code_Variable_Find(name.c_str(), int32_t(type));
            *operand = (*operand & ~kIdBits) | (uint32_t(id) & kIdBits);
        }
    }
    const uint32_t functions = in.U32();
    for (uint32_t f = 0; f < functions && !in.Fault(); ++f)
    {
        const std::string name = in.String();
        int id = -1;
        Code_Function_Find(name.c_str(), &id);
        const uint32_t references = in.U32();
        for (uint32_t r = 0; r < references && !in.Fault(); ++r)
        {
            const uint32_t offset = in.U32();
            uint32_t* operand = offset <= UINT32_MAX - 4 ? WordAt(package, offset + 4) : nullptr;
            if (!operand || in.Fault())
            {
                fits = false;
                continue;
            }
            *operand = uint32_t(id);
        }
    }
    const uint32_t strings = in.U32();
    for (uint32_t s = 0; s < strings && !in.Fault(); ++s)
    {
        const std::string text = in.String();
        if (!in.Fault()) package.strings.push_back(new RefString(text.c_str()));
    }
    const uint32_t stringReferences = in.U32();
    for (uint32_t r = 0; r < stringReferences && !in.Fault(); ++r)
    {
        const uint32_t offset = in.U32();
        uint32_t* instruction = offset >= 4 ? WordAt(package, offset - 4) : nullptr;
        if (!instruction || !WordAt(package, offset) || in.Fault())
        {
            fits = false;
            continue;
        }
        *instruction = kStringPushWord;
    }
    return fits && !in.Fault() && CodeFits(package);
}

void ReplaceText(RValue* result, const char* text)
{
    FREE_RValue(result);
    QXCreateString(result, text);
}

// Runs a patched package's code and leaves its value in `result`.
void ExecuteDebugScript(Package& package, RValue* result)
{
    if (!g_pDummyInstance)
    {
        g_pDummyInstance = new CInstance(0, 0, 0, 0, false);
        g_pDebuggerDummyInstance = AsObject(g_pDummyInstance);
    }
    FREE_RValue(result);
    result->kind = VALUE_UNSET;
    result->v64 = 0;
    const bool savedSuppress = g_fSuppressErrors, savedDisplay = option_displayerrors;
    g_fSuppressErrors = true;
    option_displayerrors = false;
    VMExec* const running = g_pCurrentExec;
    Code_Error_Occured = false;

    VMBuffer buffer;
    buffer.size = int32_t(package.size);
    buffer.start = reinterpret_cast<uint8_t*>(package.words.data());
    buffer.convertBuffer();

    VMExec exec{};
    exec.stackSize = kWatchStackBytes;
    // The stack and its entry tags (one byte per 4-byte slot, all numbers).
    exec.stackBase = static_cast<uint8_t*>(
        MemoryManager::Alloc(kWatchStackBytes + kWatchStackBytes / 4, __FILE__, __LINE__, true));
    exec.tags = exec.stackBase + kWatchStackBytes;
    auto* record =
        reinterpret_cast<VMCallRecord*>(exec.stackBase + kWatchStackBytes - 16 - sizeof(VMCallRecord));
    record->mark = VM_CALL_RECORD_MARK;
    record->previousRecord = -1;
    exec.record = record;
    exec.previous = running;
    // The running frame's arguments are lent, not owned: nothing here releases them.
    exec.arguments = running ? running->arguments : nullptr;
    exec.argumentCount = running ? running->argumentCount : 0;
    exec.self = running ? running->self : g_pDummyInstance;
    exec.other = running ? running->other : g_pDummyInstance;
    exec.name = "watch";
    exec.buffer = &buffer;
    exec.codeWords = package.words.data();
    exec.codeSize = int32_t(package.size);
    exec.localsGiven = running ? 1 : 0;
    exec.locals = running ? running->locals : QXAllocLocalStackNew(g_nLocalVariables);

    g_ppDebugPatchStrings = package.strings.data();
    g_DebugPatchStringCount = int32_t(package.strings.size());
    const int32_t savedStep = g_DebugStepType;
    g_DebugStepType = -1;
    g_pCurrentExec = &exec;
    try
    {
        VM::ExecDebug(&exec, result, !running);
    }
    catch (const QXKSCException&)
    {
        Code_Error_Occured = true;
        while (exec.callDepth > 0)
            PerformReturn(&exec);
    }
    g_pCurrentExec = running;
    g_DebugStepType = savedStep;
    g_ppDebugPatchStrings = nullptr;
    g_DebugPatchStringCount = 0;
    MemoryManager::Free(exec.stackBase);
    if (Code_Error_Occured) ReplaceText(result, "Unable to evaluate");
    g_fSuppressErrors = savedSuppress;
    option_displayerrors = savedDisplay;
}
} // namespace

void Debug_DropWatchInstance()
{
    CInstance* instance = g_pDummyInstance;
    g_pDummyInstance = nullptr;
    g_pDebuggerDummyInstance = nullptr;
    // Deleted at once without the collector, else left to it.
    if (instance && !g_fGarbageCollection) delete instance;
}

bool g_DebugRunPackages = true;

void Debug_EvaluatePackage(DebugReader& request, RValue* result)
{
    Package package;
    if (!ReadPackage(request, package))
    {
        Code_Error_Occured = true;
        ReplaceText(result, "Unable to evaluate");
        return;
    }
    if (!g_DebugRunPackages)
    {
        FREE_RValue(result);
        SetUndefined(result);
        return;
    }
    ExecuteDebugScript(package, result);
}

double Debug_ExecuteBreakCondition(const uint8_t* condition, int32_t length)
{
    DebugReader in(condition, length > 0 ? size_t(length) : 0);
    in.String(); // the condition's text: not used
    RValue result;
    SetUndefined(&result);
    Debug_EvaluatePackage(in, &result);
    double answer = 0;
    if (!Code_Error_Occured)
    {
        const bool savedSuppress = g_fSuppressErrors;
        g_fSuppressErrors = true;
        answer = REAL_RValue_Ex(&result);
        g_fSuppressErrors = savedSuppress;
    }
    FREE_RValue(&result);
    return answer;
}
