#include "Files/Code/VMFrame.h"

#include <cstdlib>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

VMExec* g_pCurrentExec = nullptr;
VMErrorStop g_vmErrorStop{};
VMHooks g_VMHooks{};

VMHooks VMHooks::Default()
{
    return {};
}

uint8_t* PerformReturn(VMExec* exec)
{
    // An execution record exists only while the interpreter runs, and it installs the routine.
    if (!g_VMHooks.performReturn)
    {
        dbg_csol->Output("PerformReturn called with no interpreter\n");
        std::abort();
    }
    return g_VMHooks.performReturn(exec);
}

VMCallRecord* VM_CallerRecord(const VMExec* exec, const VMCallRecord* record)
{
    if (!record || record->previousRecord < 0) return nullptr;
    const int64_t offset = record->previousRecord;
    if (offset < int64_t(sizeof(VMCallRecord)) || offset > exec->stackSize) return nullptr;
    return reinterpret_cast<VMCallRecord*>(exec->stackBase + exec->stackSize - offset);
}

void VM_PushTryHandler(VMCallRecord* record, int32_t stackOffset, int32_t catchTarget, int32_t finallyTarget)
{
    auto* handler =
        static_cast<VMTryHandler*>(MemoryManager::Alloc(sizeof(VMTryHandler), __FILE__, __LINE__));
    handler->next = record->tryHandlers;
    handler->stackOffset = stackOffset;
    handler->catchTarget = catchTarget;
    handler->finallyTarget = finallyTarget;
    record->tryHandlers = handler;
}

void VM_PopTryHandler(VMCallRecord* record)
{
    VMTryHandler* handler = record->tryHandlers;
    if (!handler) return;
    record->tryHandlers = handler->next;
    MemoryManager::Free(handler);
}

void VM_FreeTryHandlers(VMCallRecord* record)
{
    while (record->tryHandlers)
        VM_PopTryHandler(record);
}

const char* vmGetCallStack()
{
    return "";
}
