/*
 * Runs the hand-over of dead objects from the main thread to the collector thread, and keeps the
 * context stack, the dispose list and the ring of handled instances. The main thread fills
 * g_pObjectsToGC, KickOffGCThread publishes the count and advances the build counter, and
 * GCThreadFunc releases the batch and advances the clean counter. Work left over for the main
 * thread gathers in g_GCContext and the per-type lists. The order is add, kick off,
 * WaitForGCThread, ResetObjectGCList; from kick-off until the wait ends, these lists belong to the
 * releasing thread and no lock guards them.
 */
#include "Files/Code/GCThread.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCList.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

QXObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

QXObjectBase** g_pObjectsToGC = nullptr;
uint32_t g_ObjectsToGCSize = 0;
uint32_t g_ObjectsToGCCapacity = 0;
uint32_t g_ObjectsToGCSizeSnapshot = 0;
std::atomic<int32_t> g_ObjectGCbuildframe{0};
std::atomic<int32_t> g_ObjectGCcleanframe{0};
std::atomic<int32_t> g_GCThreadExecutionTime{0};
std::atomic<double> g_GCThreadFPS{30.0};
QXObjectBase* g_pObjectGCFreeList[20] = {};
QXObjectBase* g_pObjectGCFreeListTail[19] = {};
CThread* g_pGCThread = nullptr;

GCContext g_GCContext;

QXObjectBase** g_pObjectsToDispose = nullptr;
uint32_t g_ObjectsToDisposeSize = 0;
uint32_t g_ObjectsToDisposeCapacity = 0;

// Linked to itself from the start, so the set is empty and usable before any call is made.
HandledLink handledInstances = {&handledInstances, &handledInstances, nullptr};
size_t g_HandledLinkOffset = 0;

namespace
{
// Releases the batch handed over: the collector thread's work, also done on the main thread
// when no collector thread runs.
void ReleaseBatch()
{
    uint32_t count = g_ObjectsToGCSizeSnapshot;
    for (uint32_t i = 0; i < count; ++i)
        QXObjectBase::ThreadFree(g_pObjectsToGC[i], false, &g_GCContext);
    // Advanced last and with release order, so a main thread that sees the new count also sees
    // what the release wrote to g_GCContext and the free lists.
    g_ObjectGCcleanframe.fetch_add(1, std::memory_order_release);
}

intptr_t GCThreadFunc(CThread* thread)
{
    // With these at -1 the first pass sets no deadline and the second waits 0; from the third pass
    // on the wait can grow.
    int64_t previous = -1;
    int64_t deadline = -1;
    int64_t wait = -1;
    while (!thread->m_bTerminate.load(std::memory_order_relaxed))
    {
        int64_t now = Timing_Time();
        bool pending = g_ObjectGCcleanframe.load(std::memory_order_acquire) <
                       g_ObjectGCbuildframe.load(std::memory_order_acquire);
        if (previous != -1)
            deadline =
                GCThread_Deadline(now, previous, pending, g_GCThreadFPS.load(std::memory_order_relaxed));
        if (pending) ReleaseBatch();
        if (deadline != -1)
        {
            // The time is read again after the release, so the work done is taken off the sleep;
            // overrunning the deadline leaves a negative remainder and a wait of 0.
            int64_t t = Timing_Time();
            g_GCThreadExecutionTime.store(int32_t(t - now), std::memory_order_relaxed);
            wait = GCThread_NextWait(wait, deadline - t);
            Timing_Wait(wait);
        }
        previous = now;
    }
    return 0;
}

void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

HandledLink* LinkOf(CInstance* instance)
{
    return reinterpret_cast<HandledLink*>(reinterpret_cast<char*>(instance) + g_HandledLinkOffset);
}

CInstance* InstanceOf(HandledLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - g_HandledLinkOffset);
}

void Unlink(HandledLink* link)
{
    link->previous->next = link->next;
    link->next->previous = link->previous;
    HandledLink_Reset(link);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Collector thread pacing

int64_t GCThread_Deadline(int64_t now, int64_t previous, bool pending, double fps)
{
    // The fraction is dropped: 59.9 gives 59 and a frame of 16949 microseconds. A rate of 1.5, 0
    // or less gives 1, which also keeps the division away from zero.
    int64_t framesPerSecond = SaturatingTrunc<int64_t>(fps);
    if (framesPerSecond < 2) framesPerSecond = 1;
    int64_t frame = 1000000 / framesPerSecond;
    // At 60 frames per second the frame is 16666: an idle pass ends 16666 after now, one with a
    // batch pending 5000 after the previous pass ends 5000 after now. At 10 the frame is 100000
    // and an idle span is cut to 40000.
    int64_t span = pending ? now - previous : frame;
    if (span > frame) span = frame;
    if (span > kGCThreadMaxSpan) span = kGCThreadMaxSpan;
    return now + span;
}

int64_t GCThread_NextWait(int64_t wait, int64_t remaining)
{
    if (wait == -1) return 0;
    double shortened = double(remaining) * g_GCThreadFuncWaitMargin;
    // Falls at once but rises slowly: with 10000 remaining, a wait of 9000 drops to 7000, while a
    // wait of 0 rises to 200 and then to 396.
    if (shortened < double(wait))
        wait = SaturatingTrunc<int64_t>(shortened);
    else
        wait = wait + SaturatingTrunc<int64_t>(double(remaining - wait) * g_GCThreadFuncWaitBlend);
    return wait < 0 ? 0 : wait;
}

// ---------------------------------------------------------------------------------------------
// Context stack

void PushContextStack(QXObjectBase* object)
{
    if (!g_fGarbageCollection) return;
    if (g_ContextStackTop >= g_ContextStackMax) GC_GrowList(g_ContextStack, g_ContextStackMax);
    g_ContextStack[g_ContextStackTop++] = object;
}

int32_t PopContextStack()
{
    if (g_ContextStackTop > 0) --g_ContextStackTop;
    return g_ContextStackTop;
}

QXObjectBase* GetContextStackTop()
{
    return g_ContextStackTop > 0 ? g_ContextStack[g_ContextStackTop - 1] : nullptr;
}

// The flag is kept as it was at construction, so switching g_fGarbageCollection inside the scope
// cannot make the destructor pop another scope's entry or leave its own behind.
ContextStackScope::ContextStackScope(QXObjectBase* object) : pushed(g_fGarbageCollection)
{
    PushContextStack(object);
}

ContextStackScope::~ContextStackScope()
{
    if (pushed) PopContextStack();
}

// ---------------------------------------------------------------------------------------------
// Collector free list and thread

void AddObjectToGCFreeList(QXObjectBase* object)
{
    if (!object) return;
    // Growing may move the array, so nothing may be added between KickOffGCThread and the end of
    // WaitForGCThread, while the collector thread reads it.
    if (g_ObjectsToGCSize >= g_ObjectsToGCCapacity) GC_GrowList(g_pObjectsToGC, g_ObjectsToGCCapacity);
    g_pObjectsToGC[g_ObjectsToGCSize++] = object;
}

uint32_t KickOffGCThread()
{
    if (g_ObjectsToGCSize == 0)
    {
        g_GCThreadExecutionTime.store(0, std::memory_order_relaxed);
        return 0;
    }
    g_ObjectsToGCSizeSnapshot = g_ObjectsToGCSize;
    g_GCThreadFPS.store(g_GameTimer.GetFPS(), std::memory_order_relaxed);
    // Comes last, with release order: the thread's acquire load of this counter then also brings
    // it the count, the rate and the list entries.
    g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
    return g_ObjectsToGCSize;
}

void WaitForGCThread()
{
    while (g_ObjectGCcleanframe.load(std::memory_order_acquire) <
           g_ObjectGCbuildframe.load(std::memory_order_relaxed))
    {
        if (!g_pGCThread)
        {
            // Advances the clean counter by one but takes the current snapshot, so each kick-off
            // needs its own wait and ResetObjectGCList before the next; otherwise entries would be
            // released twice.
            ReleaseBatch();
            continue;
        }
        CpuPause();
    }
}

void StartGCThread()
{
    if (g_pGCThread) return;
    CThread* thread = new CThread();
    thread->m_pTermMutex = new Mutex("TermMutex");
    if (!thread->Start(GCThreadFunc, nullptr, "GC Thread", CThread::ePriority_Normal))
    {
        // Batches are then released on the main thread when it waits for them.
        dbg_csol->Output("Unable to start the GC thread (error %d)\n", thread->m_Error);
        delete thread->m_pTermMutex;
        delete thread;
        return;
    }
    g_pGCThread = thread;
}

void EndGCThread()
{
    CThread* thread = g_pGCThread;
    if (!thread) return;
    thread->m_pTermMutex->Lock();
    thread->m_bTerminate.store(true);
    thread->m_pTermMutex->Unlock();
    // The thread leaves its loop after the pass it is in, sleep included. A batch it had not
    // picked up stays pending, and a later WaitForGCThread releases it because g_pGCThread is then
    // null.
    thread->WaitForExit();
    delete thread->m_pTermMutex;
    thread->m_pTermMutex = nullptr;
    delete thread;
    g_pGCThread = nullptr;
}

void ResetObjectGCList()
{
    for (int type = 0; type < kObjectTypeListCount; ++type)
    {
        QXObjectBase* head = g_pObjectGCFreeList[type];
        if (!head) continue;
        // Joins in front without walking either list: the thread's A, B before an existing C gives
        // A, B, C.
        g_pObjectGCFreeListTail[type]->m_pNextObject = QXObjectBase::ms_pFreeList[type];
        QXObjectBase::ms_pFreeList[type] = head;
        g_pObjectGCFreeList[type] = nullptr;
        g_pObjectGCFreeListTail[type] = nullptr;
    }

    GCContext& context = g_GCContext;
    for (int32_t i = context.valueCount - 1; i >= 0; --i)
    {
        RValue* value = context.values[i];
        uint32_t kind = KIND_RValue(value);
        if (kind == VALUE_STRING || kind == VALUE_ARRAY)
            RELEASE_RValue(value);
        else
            dbg_csol->Output("Invalid rval found in decref list\n");
        value->v64 = 0;
        value->flags = 0;
        value->kind = VALUE_UNSET;
        if (context.freeCell[i]) FreeRValue(value, &context);
    }
    for (int32_t i = context.blockCount - 1; i >= 0; --i)
        MemoryManager::Free(context.blocks[i]);
    for (int32_t i = context.arrayCount - 1; i >= 0; --i)
    {
        if (!context.arrays[i])
        {
            dbg_csol->Output("NULL array found in free list\n");
            continue;
        }
        delete context.arrays[i];
    }
    if (context.cellChain && context.cellChainEnd)
    {
        RValue* head = g_pRValueFreeList;
        // The end cell takes the old head before the head moves, or the cells already free would
        // be lost. Just the link bytes are unpoisoned for the write, then poisoned again because
        // the cell stays free.
        void* end = context.cellChainEnd;
        Bucket_Unpoison(end, sizeof head);
        std::memcpy(end, &head, sizeof head);
        Bucket_Poison(end, sizeof head);
        g_pRValueFreeList = context.cellChain;
    }
    context.cellChain = nullptr;
    context.cellChainEnd = nullptr;
    context.valueCount = 0;
    context.arrayCount = 0;
    context.blockCount = 0;
    g_ObjectsToGCSize = 0;
}

// ---------------------------------------------------------------------------------------------
// GCContext

void GCContext::AddRValToDecRef(RValue* value, bool freeCellAfter)
{
    if (valueCount >= valueCapacity)
    {
        // The value list grows first; its capacity counts only once both lists have grown.
        int32_t capacity = valueCapacity;
        // Both calls start from the same old capacity, 4 to 8 for example, so the two arrays keep
        // one length and one index serves both.
        GC_GrowList(values, capacity);
        GC_GrowList(freeCell, valueCapacity);
    }
    values[valueCount] = value;
    freeCell[valueCount] = freeCellAfter ? 1 : 0;
    ++valueCount;
}

void GCContext::AddArrayToFree(QXObjectBase* array)
{
    if (arrayCount >= arrayCapacity) GC_GrowList(arrays, arrayCapacity);
    arrays[arrayCount++] = array;
}

void GCContext::AddBlockToFree(void* block)
{
    if (blockCount >= blockCapacity) GC_GrowList(blocks, blockCapacity);
    blocks[blockCount++] = block;
}

// ---------------------------------------------------------------------------------------------
// Dispose list

void AddObjectToDisposeList(QXObjectBase* object)
{
    if (!object) return;
    if (g_ObjectsToDisposeSize >= g_ObjectsToDisposeCapacity)
        GC_GrowList(g_pObjectsToDispose, g_ObjectsToDisposeCapacity);
    g_pObjectsToDispose[g_ObjectsToDisposeSize++] = object;
}

void ProcessObjectDisposeList()
{
    // A method may add to the list or throw: every listed object still has its turn, and the
    // first error goes on afterwards.
    std::exception_ptr raised;
    // The size and the array are read anew on each turn, because a method that adds an object
    // raises the count and may move the array.
    for (uint32_t i = 0; i < g_ObjectsToDisposeSize; ++i)
    {
        QXObjectBase* object = g_pObjectsToDispose[i];
        RValue dispose;
        JS_GetProperty(object, &dispose, "dispose");
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        try
        {
            Call_RValue(object, nullptr, &dispose, 0, nullptr);
        }
        catch (...)
        {
            if (!raised) raised = std::current_exception();
        }
    }
    // Emptied before the rethrow, so the next run does not call these methods again.
    g_ObjectsToDisposeSize = 0;
    if (raised) std::rethrow_exception(raised);
}

// ---------------------------------------------------------------------------------------------
// Handled instances

void InitialiseHandledContainer() {}

void ClearHandledContainer()
{
    HandledLink* link = handledInstances.next;
    while (link != &handledInstances)
    {
        // Read before the reset, which points the node at itself and would keep the loop on it
        // forever.
        HandledLink* next = link->next;
        HandledLink_Reset(link);
        link = next;
    }
    handledInstances.next = handledInstances.previous = &handledInstances;
}

bool InstanceHandled(CInstance* instance)
{
    HandledLink* link = LinkOf(instance);
    bool wasMember = link->owner == &handledInstances;
    // Must come before handledInstances.previous is read, or the last member would be linked to
    // itself. With members A, B, C, handling A gives B, C, A and returns true. The owner test
    // needs a node that was reset when its instance was made.
    if (wasMember) Unlink(link);
    link->previous = handledInstances.previous;
    link->next = &handledInstances;
    handledInstances.previous->next = link;
    handledInstances.previous = link;
    link->owner = &handledInstances;
    return wasMember;
}

void HandleInstance(CInstance* instance)
{
    InstanceHandled(instance);
}

int CountInstances()
{
    int count = 0;
    for (HandledLink* link = handledInstances.next; link != &handledInstances; link = link->next)
        ++count;
    return count;
}

void CheckInstances(int n)
{
    if (CountInstances() == n)
    {
        dbg_csol->Output("CheckInstances %d is okay\n", n);
        return;
    }
    dbg_csol->Output("CheckInstances %d is bad!!\n", n);
    std::abort();
}

CInstance** IterateInstances(CInstance** output, CInstance** executorSelf)
{
    // Takes the first member until the ring is empty, so the set is consumed. The output array
    // needs room for as many entries as CountInstances gives beforehand.
    while (handledInstances.next != &handledInstances)
    {
        HandledLink* link = handledInstances.next;
        Unlink(link);
        CInstance* instance = InstanceOf(link);
        if (executorSelf) *executorSelf = instance;
        *output++ = instance;
    }
    return output;
}
