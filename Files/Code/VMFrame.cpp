/*
 * Keeps the try blocks of each script call as a linked list on its call record and works out where
 * on the downward-growing value stack a caller or a catch resumes. Positions are stored as
 * distances, not pointers, so they stay right when the stack is moved to grow. The search for a
 * catching block tests each stored depth against the present stack pointer.
 */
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
    // The distance runs from the stack's end down to the record's first byte, so less than 112
    // could not hold a whole record.
    if (offset < int64_t(sizeof(VMCallRecord)) || offset > exec->stackSize) return nullptr;
    return reinterpret_cast<VMCallRecord*>(exec->stackBase + exec->stackSize - offset);
}

void VM_PushTryHandler(VMCallRecord* record, int32_t depth, int32_t catchTarget, int32_t finallyTarget,
                       CInstance* self, CInstance* other)
{
    auto* handler =
        static_cast<VMTryHandler*>(MemoryManager::Alloc(sizeof(VMTryHandler), __FILE__, __LINE__));
    handler->next = record->tryHandlers;
    handler->depth = depth;
    handler->catchTarget = catchTarget;
    handler->finallyTarget = finallyTarget;
    handler->self = self;
    handler->other = other;
    record->tryHandlers = handler;
}

void VM_PopTryHandler(VMCallRecord* record)
{
    VMTryHandler* handler = record->tryHandlers;
    if (!handler) return;
    // Unlinked before it is freed, so the record never points at a freed block.
    record->tryHandlers = handler->next;
    MemoryManager::Free(handler);
}

void VM_FreeTryHandlers(VMCallRecord* record)
{
    while (record->tryHandlers)
        VM_PopTryHandler(record);
}

uint8_t* VM_TryLevel(const VMExec* exec, const VMCallRecord* record, const VMTryHandler* handler,
                     const uint8_t* top)
{
    if (!exec || !record || !handler || !top || handler->depth < 0) return nullptr;
    const uint8_t* base = exec->stackBase;
    const auto* end = reinterpret_cast<const uint8_t*>(record);
    if (end < base || end > base + exec->stackSize) return nullptr;
    // Room below for the caught value; at or above the stack as it is now.
    if (handler->depth > end - base - 16 || handler->depth % 4) return nullptr;
    // With the record at base + 1000 and depth 40 the level is base + 960: a top of base + 900 can
    // drop back to it, one of base + 980 has already popped past it.
    uint8_t* level = const_cast<uint8_t*>(end) - handler->depth;
    return top >= base && top <= level ? level : nullptr;
}

VMTryHandler* VM_LiveTry(const VMExec* exec, const VMCallRecord* record, const uint8_t* top)
{
    VMTryHandler* handler = record ? record->tryHandlers : nullptr;
    // Blocks passed over stay linked; only the pop frees them.
    while (handler && (!VM_TryLevel(exec, record, handler, top) || !VM_TryCatches(handler)))
        handler = handler->next;
    return handler;
}

const char* vmGetCallStack()
{
    return "";
}
