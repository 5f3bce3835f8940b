#pragma once
// Around the collector: the context stack (which object a value is being written into, for the
// write barrier), the collector free list and the collector thread ("GC Thread") that releases
// dead objects off the main thread, the GCContext of what that thread must leave to the main
// thread, the dispose list, and the set of handled instances.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Files/Code/RValue.h"

class QXObjectBase;
class CInstance;
class CThread;

// Context stack. Compiled code and native writers push the object that owns the destination
// around each store; the value copy rule passes the top to the write barrier.
extern QXObjectBase** g_ContextStack;
extern int32_t g_ContextStackTop; // entries
extern int32_t g_ContextStackMax; // capacity
// Appends the object when collection is enabled; otherwise nothing.
void PushContextStack(QXObjectBase* object);
// Removes the top entry when there is one; returns the entries left.
int32_t PopContextStack();
// The top entry, null when empty.
QXObjectBase* GetContextStackTop();
// Pushes on construction and pops on destruction, so an exception keeps the stack balanced.
struct ContextStackScope
{
    bool pushed;
    explicit ContextStackScope(QXObjectBase* object);
    ~ContextStackScope();
    ContextStackScope(const ContextStackScope&) = delete;
    ContextStackScope& operator=(const ContextStackScope&) = delete;
};

// Collector free list: objects already unregistered, waiting for the collector thread.
extern QXObjectBase** g_pObjectsToGC;
extern uint32_t g_ObjectsToGCSize;
extern uint32_t g_ObjectsToGCCapacity;
extern uint32_t g_ObjectsToGCSizeSnapshot; // the count handed to the thread
// Hand-over counters: the main thread advances build per batch handed over, the thread
// advances clean per batch finished (release on advance, acquire on read).
extern std::atomic<int32_t> g_ObjectGCbuildframe;
extern std::atomic<int32_t> g_ObjectGCcleanframe;
// Microseconds the collector thread spent on its last pass.
extern std::atomic<int32_t> g_GCThreadExecutionTime;
// Frames per second the collector thread paces itself by; the main thread publishes the game
// timer's rate with every batch (the timer itself belongs to the main thread).
extern std::atomic<double> g_GCThreadFPS;
// The collector thread's per-type lists, linked through m_pNextObject; filled by the thread
// only, emptied by the main thread only.
extern QXObjectBase* g_pObjectGCFreeList[20];
extern QXObjectBase* g_pObjectGCFreeListTail[19];
extern CThread* g_pGCThread;

// Pacing of the collector thread, which wakes about once per frame and at most every 40 ms.
constexpr double g_GCThreadFuncWaitMargin = 0.7;
constexpr double g_GCThreadFuncWaitBlend = 0.02;
constexpr int64_t kGCThreadMaxSpan = 40000; // microseconds
// The end of the thread's pass starting at `now` (microseconds): one frame at `fps` (below 2
// counts as 1) ahead, or, while a batch is pending, the time since the previous pass; at most a
// frame and 40 ms.
int64_t GCThread_Deadline(int64_t now, int64_t previous, bool pending, double fps);
// The next sleep in microseconds: 0 after the first pass (`wait` -1); at once 70% of the time
// `remaining` to the deadline when that is shorter, else 2% of the difference closer to it;
// never negative.
int64_t GCThread_NextWait(int64_t wait, int64_t remaining);

void AddObjectToGCFreeList(QXObjectBase* object);
// Hands the free list to the collector thread; 0 objects only zeroes its execution time.
// Returns the list's count.
uint32_t KickOffGCThread();
// Waits (spinning) until the collector thread has finished every batch handed over. With no
// collector thread running, the pending batch is released here on the main thread.
void WaitForGCThread();
// Starts the collector thread when there is none.
void StartGCThread();
// Stops and deletes the collector thread when there is one.
void EndGCThread();
// The main thread's half of the hand-over, after WaitForGCThread: joins the thread's lists to
// the per-type free lists, releases the deferred values, deletes the deferred arrays and
// returns the cells.
void ResetObjectGCList();

// What the collector thread leaves to the main thread.
struct GCContext
{
    RValue* cellChain = nullptr;     // cells released on the thread, last first
    RValue** cellChainEnd = nullptr; // link field of the first cell put on the chain
    RValue** values = nullptr;       // values whose string or array reference the main thread drops
    uint8_t* freeCell = nullptr;     // per value: 1 = its cell is freed afterwards
    int32_t valueCapacity = 0;
    int32_t valueCount = 0;
    QXObjectBase** arrays = nullptr; // arrays the main thread deletes
    int32_t arrayCapacity = 0;
    int32_t arrayCount = 0;
    // Slot arrays that still hold deferred values; freed after the values are released.
    void** blocks = nullptr;
    int32_t blockCapacity = 0;
    int32_t blockCount = 0;

    // A value whose string or array reference the main thread drops; with `freeCell` its cell
    // is returned afterwards.
    void AddRValToDecRef(RValue* value, bool freeCell);
    // An array (an object of type 5) whose deletion waits for the main thread.
    void AddArrayToFree(QXObjectBase* array);
    // An engine-heap block the main thread frees after releasing the values.
    void AddBlockToFree(void* block);
};
extern GCContext g_GCContext;

// Objects whose "dispose" method the main thread calls before the next collection.
extern QXObjectBase** g_pObjectsToDispose;
extern uint32_t g_ObjectsToDisposeSize;
extern uint32_t g_ObjectsToDisposeCapacity;
void AddObjectToDisposeList(QXObjectBase* object);
// Calls each listed object's "dispose" method (self the object, no arguments), marks it
// disposed, then empties the list.
void ProcessObjectDisposeList();

// Set of handled instances: a circular list through a link node that each instance embeds at
// byte offset g_HandledLinkOffset. A node outside the set links to itself with no owner.
struct HandledLink
{
    HandledLink* next;
    HandledLink* previous;
    HandledLink* owner; // the set's head while a member, else null
};
extern HandledLink handledInstances; // the head; empty when it links to itself
extern size_t g_HandledLinkOffset;
// Makes a node that belongs to no set.
inline void HandledLink_Reset(HandledLink* link)
{
    link->next = link;
    link->previous = link;
    link->owner = nullptr;
}
void InitialiseHandledContainer();
void ClearHandledContainer();
// True when the instance was a member; either way it ends up as the last member.
bool InstanceHandled(CInstance* instance);
void HandleInstance(CInstance* instance);
int CountInstances();
// Debugging check: prints whether the set holds `n` members; stops the program when not.
void CheckInstances(int n);
// Removes the members first to last, writing each into `output` in order and making each in
// turn the self at `executorSelf` (when given). Returns the position after the last entry.
CInstance** IterateInstances(CInstance** output, CInstance** executorSelf);
