#pragma once
// The generational collector: four generations of script objects, a write barrier that records
// references from older objects to younger ones as roots of the younger generations, one
// mark-and-sweep of a chosen generation per game step, and an adaptive policy that picks the
// next generation. Everything here runs on the main thread.
#include <cstdint>

#include "Files/Code/RValue.h"
#include "Platform/HashMap.h"

class QXObjectBase;

using RootSet = CHashMap<QXObjectBase*, QXObjectBase*, 4>;

// One record of a generation's class statistics.
struct GCClassStat
{
    char* name; // engine-heap copy, or null
    uint32_t count;
};

class CGCGeneration
{
public:
    RootSet* m_pRootSet;            // each entry maps an object to itself; 16 buckets at first
    QXObjectBase** m_pDynamicRoots; // rebuilt for each collection
    int32_t m_numDynamicRoots = 0;
    int32_t m_maxDynamicRoots = 0;
    int32_t m_genNum = 0;
    int32_t m_lowestSlot = 0x7FFFFFFF; // slots that may hold objects of this generation
    int32_t m_highestSlot = -1;
    int32_t m_lastCollectionStep = -1;
    int32_t m_refTouched = 0; // counts remembered from a reference collection
    int32_t m_refFreed = 0;
    int32_t m_touched = 0; // objects marked by the last collection of this generation
    int32_t m_freed = 0;   // objects found dead by it
    float m_efficiency;
    int64_t m_duration = 0; // microseconds the last collection took
    GCClassStat* m_pClassStats = nullptr;
    uint32_t m_numClassStats = 0;
    uint32_t m_maxClassStats = 0;

    CGCGeneration();
    ~CGCGeneration();
    CGCGeneration(const CGCGeneration&) = delete;
    CGCGeneration& operator=(const CGCGeneration&) = delete;

    // Root set membership; null objects are ignored.
    void AddRoot(QXObjectBase* object);
    void RemoveRoot(QXObjectBase* object);
    bool IsRoot(QXObjectBase* object);
    // Appends to the dynamic roots; without `force` only objects of this generation.
    void AddDynamicRoot(QXObjectBase* object, bool force);
    void ResetDynamicRoots() { m_numDynamicRoots = 0; }
    // Widens the slot range with `slot`.
    void UpdateRange(int32_t slot)
    {
        if (slot < m_lowestSlot) m_lowestSlot = slot;
        if (slot > m_highestSlot) m_highestSlot = slot;
    }
    void EmptyRange()
    {
        m_lowestSlot = 0x7FFFFFFF;
        m_highestSlot = -1;
    }
    // Empties the root set (same bucket count) and returns the counters to their start.
    // Generation number, class statistics and duration stay.
    void Reset();
    // Empties the root set keeping its bucket count.
    void ClearRoots();
    // Counts one object of class `name`: the record's new count, or the new number of records
    // when a record was added.
    uint32_t AddClassStat(const char* name);
    void ResetClassStats();
};

extern CGCGeneration g_GCGens[4];

// Collector switches and state (main thread).
extern bool g_fGarbageCollection; // collection at all: no barrier and no context stack without
extern bool g_fDoGC;              // per-step collection
extern bool g_fForceSingleGC;     // one collection even when g_fDoGC is false
extern int g_GenToCollect;
extern int g_LastGenCollected;
extern int g_GCframe; // collection steps run
extern bool g_fDidGC;
extern int g_MaxGen;
extern bool g_IgnoreGen; // the next Mark4GC skips its generation test (one shot)
extern int g_objectstouched;
extern uint32_t* g_pGCMap;
extern int g_GCMapSize; // words
extern bool g_UseMultithreadedGC;
extern bool g_TargetMultithreadedGC;
// Policy thresholds.
extern int g_GCobjectthresh;
extern int64_t g_GCexecutiontimethresh;
extern float g_GCgrowththresh;
extern float g_GCefficiencythresh;
extern float g_GCefficiencythreshscale;
extern float g_GCefficiencyupscale;
extern float g_GCtimescalethresh;
extern float g_GCinitialcollectionefficiency;

// Whether a room runs, and the dynamic roots the running room offers (each may be null). Set
// by the room and debugger modules.
extern bool g_fRoomRunning;
extern QXObjectBase* g_pLayerScriptInstance;
extern QXObjectBase* g_pCameraScriptInstance;
extern QXObjectBase* g_pDebuggerDummyInstance;

// The write barrier: when `child` is younger than `container`, the child becomes a root of its
// own generation and the container a root of every generation strictly between. Every store of
// an object or array reference into an object passes it.
void DeterminePotentialRoot(QXObjectBase* container, QXObjectBase* child);
// Removes the object from the root sets of generations 0 to its own.
void RemoveGCRoot(QXObjectBase* object);

// The pending-mark list, processed in order until empty.
struct GCRef
{
    void* pointer; // an object, or a value when isValue
    uint8_t isValue;
    uint8_t ignoreGeneration;
};
extern GCRef* g_pGCRefs;
extern int g_numGCRefs;
extern int g_maxGCRefs;
// Whether the value holds an object the collector frees and must reach through it: an array, a
// struct or instance, an accessor, or a for-in iterator.
inline bool GC_HoldsCollected(const RValue* value)
{
    const uint32_t kind = KIND_RValue(value);
    return (kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR ||
            kind == VALUE_ITERATOR) &&
           value->ptr;
}
// Pends the object of a value GC_HoldsCollected accepts.
void AddGCRefRValue(const RValue* value);
void AddGCRefObj(QXObjectBase* object, bool ignoreGeneration);
void RVALUE_GC(const RValue* value, uint32_t* bitmap, int32_t bitCount);
void ResetGCRefs();
// Processes the pending list from entry `first` to the end, including entries appended meanwhile.
void ProcessGCRefs(int first, uint32_t* bitmap, int32_t bitCount);

// One collection of generation `gen` (0-3) as step `step`.
void MarkAndSweepGen(int gen, int step, bool addDynamicRoots);
// The per-step entry: collects `gen`, or the policy's choice for -1, then chooses the next.
void DoGenerationalGC(int gen);
// A generation-3 collection whatever g_fDoGC says, then the collector thread drained.
void DoFullGC();
// Drains the collector thread and returns the collector to its start.
void ResetGC();
// Drains the collector thread, drops the global object from the roots and forgets the global
// object pointers (shutdown).
void FreeAllObjects();

// Partial marks and the non-generational collection (diagnostics; the per-step collection
// does not use them).
void RVALUE_GC_THISONLY(const RValue* value, uint32_t* bitmap, int32_t bitCount);
void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* generation);
void MarkObjectAsCurrent(QXObjectBase* object);
bool IsBitSet(const uint32_t* bitmap, int32_t index);
// Marks from the global object and the room's dynamic roots; without a bitmap it allocates one
// and frees the dead objects of the next sweep range. Returns true.
bool MarkAndSweep(uint32_t* bitmap, QXObjectBase* unusedObject, bool unusedFlag);
extern bool g_GCmarking;
extern int32_t g_GCsweepStart;
extern int32_t g_GCRangeStart;
extern int32_t g_GCRangeNum;
extern int32_t g_GCWatermark;

// Slot traversal maps: two rows of slot indices for comparing walks.
void SetCurrSlotTraversalMap(int row);
void AddToSlotTraversalMap(int32_t slot);
void ResetSlotTraversalMap();
int32_t GetFirstSlotTraversalDivergence(int rowA, int rowB);
