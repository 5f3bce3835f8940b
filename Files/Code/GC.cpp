#include "Files/Code/GC.h"

#include <cstring>
#include <exception>

#include "Files/Base/Console.h"
#include "Files/Code/GCList.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

bool g_fGarbageCollection = true;
bool g_fDoGC = true;
bool g_fForceSingleGC = false;
int g_GenToCollect = 0;
int g_LastGenCollected = 0;
int g_GCframe = 0;
bool g_fDidGC = false;
int g_MaxGen = 4;
bool g_IgnoreGen = true;
int g_objectstouched = 0;
uint32_t* g_pGCMap = nullptr;
int g_GCMapSize = 0;
bool g_UseMultithreadedGC = true;
bool g_TargetMultithreadedGC = true;
int g_GCobjectthresh = 200;
int64_t g_GCexecutiontimethresh = 500;
float g_GCgrowththresh = 2.0f;
float g_GCefficiencythresh = 4.0f;
float g_GCefficiencythreshscale = 0.5f;
float g_GCefficiencyupscale = 1.1f;
float g_GCtimescalethresh = 2.0f;
float g_GCinitialcollectionefficiency = 4096.0f;

bool g_fRoomRunning = false;
QXObjectBase* g_pLayerScriptInstance = nullptr;
QXObjectBase* g_pCameraScriptInstance = nullptr;
QXObjectBase* g_pDebuggerDummyInstance = nullptr;

GCRef* g_pGCRefs = nullptr;
int g_numGCRefs = 0;
int g_maxGCRefs = 0;

CGCGeneration g_GCGens[4];

// ---------------------------------------------------------------------------------------------
// Generations

CGCGeneration::CGCGeneration()
    : m_pRootSet(new RootSet()), m_pDynamicRoots(nullptr), m_efficiency(g_GCinitialcollectionefficiency)
{
}

CGCGeneration::~CGCGeneration()
{
    delete m_pRootSet;
    m_pRootSet = nullptr;
    MemoryManager::Free(m_pDynamicRoots);
    m_pDynamicRoots = nullptr;
    ResetClassStats();
    MemoryManager::Free(m_pClassStats);
    m_pClassStats = nullptr;
}

void CGCGeneration::AddRoot(QXObjectBase* object)
{
    if (object) m_pRootSet->Insert(object, object);
}

void CGCGeneration::RemoveRoot(QXObjectBase* object)
{
    if (object) m_pRootSet->DeleteCheckKey(object);
}

bool CGCGeneration::IsRoot(QXObjectBase* object)
{
    return object && m_pRootSet->Find(object) != nullptr;
}

void CGCGeneration::AddDynamicRoot(QXObjectBase* object, bool force)
{
    if (!object) return;
    if (!force && object->m_generation != m_genNum) return;
    if (m_numDynamicRoots >= m_maxDynamicRoots)
    {
        GC_GrowList(m_pDynamicRoots, m_maxDynamicRoots);
    }
    m_pDynamicRoots[m_numDynamicRoots++] = object;
}

void CGCGeneration::ClearRoots()
{
    MemoryManager::Free(m_pRootSet->m_elements);
    m_pRootSet->Init();
}

void CGCGeneration::Reset()
{
    m_numDynamicRoots = 0;
    ClearRoots();
    EmptyRange();
    m_lastCollectionStep = -1;
    m_refTouched = m_refFreed = 0;
    m_touched = m_freed = 0;
    m_efficiency = g_GCinitialcollectionefficiency;
}

uint32_t CGCGeneration::AddClassStat(const char* name)
{
    for (uint32_t i = 0; i < m_numClassStats; ++i)
    {
        const char* recorded = m_pClassStats[i].name;
        if ((!name && !recorded) || (name && recorded && std::strcmp(name, recorded) == 0))
            return ++m_pClassStats[i].count;
    }
    if (m_numClassStats >= m_maxClassStats)
    {
        GC_GrowList(m_pClassStats, m_maxClassStats);
    }
    m_pClassStats[m_numClassStats++] = GCClassStat{name ? QXStrDup(name) : nullptr, 1};
    return m_numClassStats;
}

void CGCGeneration::ResetClassStats()
{
    for (uint32_t i = 0; i < m_numClassStats; ++i)
        QXStrFree(m_pClassStats[i].name);
    m_numClassStats = 0;
}

// ---------------------------------------------------------------------------------------------
// Barrier and roots

void DeterminePotentialRoot(QXObjectBase* container, QXObjectBase* child)
{
    if (!container || !child || !g_fGarbageCollection) return;
    int32_t childGen = child->m_generation;
    int32_t containerGen = container->m_generation;
    if (childGen >= containerGen) return;
    // The link is made already: an error raised before it is recorded would leave the child to
    // be freed while the container still holds it.
    const MemoryManager::RefusalsEndTheGame noErrors;
    g_GCGens[childGen].AddRoot(child);
    for (int32_t k = childGen + 1; k < containerGen; ++k)
        g_GCGens[k].AddRoot(container);
}

void RemoveGCRoot(QXObjectBase* object)
{
    if (!object) return;
    for (int32_t k = 0; k <= object->m_generation && k < 4; ++k)
        g_GCGens[k].RemoveRoot(object);
}

// ---------------------------------------------------------------------------------------------
// Pending marks

namespace
{
void AppendGCRef(void* pointer, bool isValue, bool ignoreGeneration)
{
    if (g_numGCRefs >= g_maxGCRefs)
    {
        GC_GrowList(g_pGCRefs, g_maxGCRefs);
    }
    g_pGCRefs[g_numGCRefs++] = GCRef{pointer, uint8_t(isValue), uint8_t(ignoreGeneration)};
}
} // namespace

void AddGCRefRValue(const RValue* value)
{
    if (GC_HoldsCollected(value)) AppendGCRef(value->ptr, false, false);
}

void AddGCRefObj(QXObjectBase* object, bool ignoreGeneration)
{
    if (object) AppendGCRef(object, false, ignoreGeneration);
}

void RVALUE_GC(const RValue* value, uint32_t*, int32_t)
{
    if (GC_HoldsCollected(value)) AddGCRefObj(value->pObj, false);
}

void ResetGCRefs()
{
    g_numGCRefs = 0;
}

void ProcessGCRefs(int first, uint32_t* bitmap, int32_t bitCount)
{
    // Marking appends to the list (and may move it), so each record is copied out first.
    for (int i = first; i < g_numGCRefs; ++i)
    {
        GCRef ref = g_pGCRefs[i];
        if (ref.isValue)
        {
            RVALUE_GC(static_cast<const RValue*>(ref.pointer), bitmap, bitCount);
            continue;
        }
        if (ref.ignoreGeneration) g_IgnoreGen = true;
        static_cast<QXObjectBase*>(ref.pointer)->Mark4GC(bitmap, bitCount);
    }
}

// ---------------------------------------------------------------------------------------------
// Sweeping

namespace
{
bool BitSet(const uint32_t* bitmap, int32_t slot)
{
    return (bitmap[slot >> 5] >> (slot & 31)) & 1u;
}

void SetBit(uint32_t* bitmap, int32_t slot)
{
    bitmap[slot >> 5] |= 1u << (slot & 31);
}

// Structs found dead whose "dispose" method runs after the sweep.
QXObjectBase** s_dueDispose = nullptr;
int32_t s_dueCount = 0;
int32_t s_dueCapacity = 0;

void AddDue(QXObjectBase* object)
{
    if (s_dueCount >= s_dueCapacity)
    {
        GC_GrowList(s_dueDispose, s_dueCapacity);
    }
    s_dueDispose[s_dueCount++] = object;
}

// The dispose method the collector must call for a dead object, or an unset value. With the
// collector thread the project rule of GetDispose applies; without it, the rule of freeing a
// struct on the main thread.
RValue DueDispose(QXObjectBase* object)
{
    if (g_UseMultithreadedGC) return QXObjectBase::GetDispose(object);
    if (g_ShouldDispose) return QXObjectBase_DisposeMethod(object);
    RValue none;
    none.v64 = 0;
    none.flags = 0;
    none.kind = VALUE_UNSET;
    return none;
}

// An unmarked object that a sweep over generations up to `maxGen` would free.
bool SweepsAway(QXObjectBase* object, int32_t maxGen)
{
    return object->m_generation <= maxGen && object->m_markCounter < QXObjectBase::ms_currentCounter;
}

// Before a sweep of slots [first, last] (generations up to `maxGen`): every dead struct whose
// dispose is due is kept for this collection (its bit set) and everything it reaches is marked,
// so its method runs after the sweep on intact data.
void KeepDueDisposals(int32_t first, int32_t last, int32_t maxGen, uint32_t* bitmap, int32_t bitCount)
{
    s_dueCount = 0;
    // No object can hold a property that has no id.
    if (Code_Variable_Find_Slot_From_Name(nullptr, "dispose") < 0) return;
    if (last >= bitCount) last = bitCount - 1;
    for (int32_t slot = first < 0 ? 0 : first; slot <= last; ++slot)
    {
        QXObjectBase* object = g_slotObjects.m_objects[slot];
        if (!object || BitSet(bitmap, slot) || !SweepsAway(object, maxGen)) continue;
        if (object->m_objectType != OBJECT_KIND_STRUCT || object->m_slots) continue;
        RValue dispose = DueDispose(object);
        if (KIND_RValue(&dispose) == VALUE_UNSET) continue;
        SetBit(bitmap, slot);
        AddDue(object);
    }
    int savedMaxGen = g_MaxGen;
    g_MaxGen = maxGen;
    for (int32_t i = 0; i < s_dueCount; ++i)
    {
        QXObjectBase* object = s_dueDispose[i];
        int first = g_numGCRefs;
        if (object->m_prototype) AddGCRefObj(object->m_prototype, false);
        if (object->m_propertyHash)
            object->m_propertyHash->ForEach([](int, RValue* cell) { AddGCRefRValue(cell); });
        ProcessGCRefs(first, bitmap, bitCount);
    }
    g_MaxGen = savedMaxGen;
}

// Calls the due dispose methods; the first error is kept and the rest still run. Each object is
// marked disposed first, so a method that keeps failing is not called again and again.
void RunDueDisposals(std::exception_ptr* raised)
{
    for (int32_t i = 0; i < s_dueCount; ++i)
    {
        QXObjectBase* object = s_dueDispose[i];
        RValue dispose = DueDispose(object);
        object->m_flags |= OBJECT_FLAG_DISPOSED;
        if (KIND_RValue(&dispose) == VALUE_UNSET) continue;
        try
        {
            Call_RValue(object, nullptr, &dispose, 0, nullptr);
        }
        catch (...)
        {
            if (!*raised) *raised = std::current_exception();
        }
    }
    s_dueCount = 0;
}

// A dead object at `slot`: out of the root sets up to `maxGen` and the slot table; a script
// reference is freed now, anything else joins the batch of the collector thread.
void FreeDeadObject(QXObjectBase* object, int32_t slot, int32_t maxGen)
{
    if (object->m_slot != slot)
        dbg_csol->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_slot, slot);
    for (int32_t k = 0; k <= maxGen; ++k)
        g_GCGens[k].RemoveRoot(object);
    g_slotObjects.releaseSlot(slot);
    object->m_slot = -1;
    if (object->m_objectType == OBJECT_KIND_SCRIPTREF)
    {
        QXObjectBase::Free(object, false);
        return;
    }
    // A dead array's elements are released on the collector thread: no reference follows them.
    if (object->m_objectType == OBJECT_KIND_ARRAY)
        Array_ForgetElementReferences(static_cast<RefDynamicArrayOfRValue*>(object));
    QXObjectBase::PreFree(object);
    AddObjectToGCFreeList(object);
}

// Hands the batch to the collector thread, or without it releases the batch here. Releasing in
// one batch after the sweep (values first, arrays last) means no object drops a reference on an
// array that died in the same sweep and is already gone.
void FinishBatch()
{
    if (g_UseMultithreadedGC)
    {
        KickOffGCThread();
        return;
    }
    for (uint32_t i = 0; i < g_ObjectsToGCSize; ++i)
        QXObjectBase::ThreadFree(g_pObjectsToGC[i], false, &g_GCContext);
    ResetObjectGCList();
}

// Finishes the previous batch; the hand-over is completed even when a dispose method fails.
void DrainCollectorThread()
{
    WaitForGCThread();
    std::exception_ptr raised;
    try
    {
        ProcessObjectDisposeList();
    }
    catch (...)
    {
        raised = std::current_exception();
    }
    ResetObjectGCList();
    if (raised) std::rethrow_exception(raised);
}

// Sweeps slots [lowest, highest] for generations up to g: all-marked words are skipped 32 at a
// time, and the sweep stops once it has seen as many objects as the table held.
int32_t SweepGen(int32_t g, int32_t lowest, int32_t highest, int32_t liveCount, int32_t bitCount)
{
    int32_t freed = 0;
    int32_t seen = 0;
    auto visit = [&](int32_t slot)
    {
        if (slot >= bitCount) return; // registered after the bitmap was sized: alive
        if (BitSet(g_pGCMap, slot))
        {
            ++seen;
            return;
        }
        // The table is read afresh for every slot.
        QXObjectBase* object = g_slotObjects.m_objects[slot];
        if (!object) return;
        ++seen;
        if (!SweepsAway(object, g)) return;
        FreeDeadObject(object, slot, g);
        ++freed;
    };
    int32_t firstWord = lowest / 32;
    int32_t lastWord = (highest + 32) / 32 - 1;
    for (int32_t word = firstWord; word < lastWord; ++word)
    {
        if (g_pGCMap[word] == 0xFFFFFFFFu)
            seen += 32;
        else
            for (int32_t bit = 0; bit < 32; ++bit)
                visit(word * 32 + bit);
        if (seen >= liveCount) return freed;
    }
    for (int32_t slot = lastWord * 32; slot <= highest; ++slot)
        visit(slot);
    return freed;
}

void Promote(int32_t g)
{
    for (int32_t k = g - 2; k >= 0; --k)
    {
        CGCGeneration& next = g_GCGens[k + 1];
        g_GCGens[k].m_pRootSet->ForEach([&next](QXObjectBase* object, QXObjectBase*)
                                        { next.AddRoot(object); });
        g_GCGens[k].ClearRoots();
    }
    int32_t top = -1;
    for (CGCGeneration& gen : g_GCGens)
    {
        if (gen.m_highestSlot > top) top = gen.m_highestSlot;
        gen.EmptyRange();
    }
    if (top >= g_slotObjects.m_capacity) top = g_slotObjects.m_capacity - 1;
    // Live objects move down into the lowest free entries, keeping their order. The free-index
    // stack keeps its (now partly stale) entries; registration skips those.
    int32_t lastPlaced = -1;
    for (int32_t i = 0; i <= top; ++i)
    {
        QXObjectBase* object = g_slotObjects.m_objects[i];
        if (!object) continue;
        if (object->m_generation < g - 1) ++object->m_generation;
        int32_t target = lastPlaced + 1;
        if (target < i && !g_slotObjects.m_objects[target])
        {
            g_slotObjects.m_objects[target] = object;
            g_slotObjects.m_objects[i] = nullptr;
            object->m_slot = target;
        }
        lastPlaced = object->m_slot;
        g_GCGens[object->m_generation].UpdateRange(object->m_slot);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Collection

void MarkAndSweepGen(int g, int step, bool addDynamicRoots)
{
    if (!g_fGarbageCollection)
    {
        g_fDidGC = true;
        return;
    }
    if (g < 0 || g > 3) return;

    // The previous batch and the dispose list are finished before the new pass begins, so any
    // object a dispose method makes is an ordinary object of this pass.
    if (g_UseMultithreadedGC) DrainCollectorThread();
    g_UseMultithreadedGC = g_TargetMultithreadedGC;
    ++QXObjectBase::ms_currentCounter;

    int64_t start = Timing_Time();
    int32_t bitCount = g_slotObjects.m_capacity;
    int32_t liveCount = g_slotObjects.m_count;
    int32_t words = (bitCount + 31) / 32;
    if (words != g_GCMapSize)
    {
        // Forgotten before the new map is asked for: a refusal that raises leaves no freed map.
        MemoryManager::Free(g_pGCMap);
        g_pGCMap = nullptr;
        g_GCMapSize = 0;
        g_pGCMap =
            static_cast<uint32_t*>(MemoryManager::Alloc(uint64_t(words) * 4, __FILE__, __LINE__, true));
        g_GCMapSize = words;
    }
    if (words > 0) std::memset(g_pGCMap, 0, size_t(words) * 4);

    CGCGeneration& G = g_GCGens[g];
    G.ResetDynamicRoots();
    // The container of native-held objects (the pending thrown value, instances, prototypes) is
    // held by the global object under a name scripts can write: it is kept by every collection
    // that could free it, whatever they did to that name. Only those: a root marks everything
    // the container reaches (every instance), which a younger generation's collection skips.
    if (g_pGCObjectContainer && g_pGCObjectContainer->m_generation <= g)
        G.AddDynamicRoot(g_pGCObjectContainer, true);
    if (addDynamicRoots && g_fRoomRunning)
    {
        G.AddDynamicRoot(g_pLayerScriptInstance, true);
        G.AddDynamicRoot(g_pCameraScriptInstance, true);
        G.AddDynamicRoot(g_pDebuggerDummyInstance, true);
    }

    g_numGCRefs = 0;
    g_objectstouched = 0;
    g_MaxGen = g;
    G.m_pRootSet->ForEach([](QXObjectBase* object, QXObjectBase*) { AddGCRefObj(object, true); });
    for (int32_t i = 0; i < G.m_numDynamicRoots; ++i)
        AddGCRefObj(G.m_pDynamicRoots[i], true);
    ProcessGCRefs(0, g_pGCMap, bitCount);

    int32_t lowest = 0x7FFFFFFF;
    int32_t highest = -1;
    for (int32_t k = 0; k <= g; ++k)
    {
        if (g_GCGens[k].m_lowestSlot < lowest) lowest = g_GCGens[k].m_lowestSlot;
        if (g_GCGens[k].m_highestSlot > highest) highest = g_GCGens[k].m_highestSlot;
    }
    if (highest >= bitCount) highest = bitCount - 1;
    if (lowest < 0) lowest = 0;
    KeepDueDisposals(lowest, highest, g, g_pGCMap, bitCount);
    g_MaxGen = 4;

    G.m_freed = 0;
    if (lowest <= highest) G.m_freed = SweepGen(g, lowest, highest, liveCount, bitCount);
    G.m_freed += s_dueCount;

    std::exception_ptr raised;
    RunDueDisposals(&raised);
    FinishBatch();

    if (g >= 2) Promote(g);

    if (G.m_lastCollectionStep == -1)
    {
        G.m_refTouched = g_objectstouched;
        G.m_refFreed = G.m_freed;
    }
    else if (G.m_lastCollectionStep + 1 < step)
    {
        for (int32_t h = g + 1; h < 4; ++h)
        {
            if (g_GCGens[h].m_lastCollectionStep <= G.m_lastCollectionStep) continue;
            G.m_refTouched = g_objectstouched;
            G.m_efficiency = g_objectstouched ? float(G.m_freed) * (1.0f / float(g_objectstouched))
                                              : g_GCinitialcollectionefficiency;
        }
    }
    G.m_lastCollectionStep = step;
    G.m_touched = g_objectstouched;
    G.m_duration = Timing_Time() - start;
    g_fDidGC = true;
    if (raised) std::rethrow_exception(raised);
}

namespace
{
int ChooseNextGeneration(int g)
{
    CGCGeneration& G = g_GCGens[g];
    if (G.m_refTouched == 0) return 0;
    if (G.m_touched <= g_GCobjectthresh && G.m_duration <= g_GCexecutiontimethresh) return 0;
    float growth = 0.0f;
    int32_t reference = G.m_refTouched - G.m_refFreed;
    if (reference > 0) growth = float(G.m_touched - G.m_freed) / float(reference);
    if (growth > g_GCgrowththresh)
    {
        if (g < 3) return g + 1;
        g_GCGens[3].m_refTouched = g_GCGens[3].m_touched;
        return 3;
    }
    if (g <= 2 && G.m_touched > 0)
    {
        float efficiency = G.m_efficiency;
        if (efficiency == 0.0f) return g + 1;
        if (efficiency > 0.0f)
        {
            float ratio = float(G.m_freed) / float(G.m_touched);
            bool escalate = ratio < g_GCefficiencythresh && ratio / efficiency < g_GCefficiencythreshscale;
            G.m_efficiency = efficiency * g_GCefficiencyupscale;
            if (escalate) return g + 1;
        }
    }
    if ((g == 1 || g == 2) && g_GCGens[g - 1].m_duration > 0)
    {
        float scale = float(double(G.m_duration) / double(g_GCGens[g - 1].m_duration));
        if (scale > g_GCtimescalethresh) return g + 1;
    }
    return 0;
}
} // namespace

void DoGenerationalGC(int gen)
{
    g_fDidGC = false;
    if (!g_fGarbageCollection || !(g_fForceSingleGC || g_fDoGC)) return;
    if (gen > 3) return;
    g_fForceSingleGC = false;
    // A collection stopped part way by an error would leave marks, roots and generations half
    // made.
    const MemoryManager::RefusalsEndTheGame noErrors;
    if (gen >= 0)
        g_GenToCollect = gen;
    else
        gen = g_GenToCollect;
    for (int k = 0; k < gen; ++k)
    {
        RootSet* roots = g_GCGens[k].m_pRootSet;
        if (roots->m_curSize >= 17 && roots->m_curSize > 16 * roots->m_numUsed) roots->Shrink();
    }
    MarkAndSweepGen(gen, g_GCframe, true);
    int g = g_GenToCollect;
    g_LastGenCollected = g;
    g_GenToCollect = ChooseNextGeneration(g);
    ++g_GCframe;
}

void DoFullGC()
{
    if (!g_fGarbageCollection) return;
    struct Restore
    {
        bool saved = g_fDoGC;
        ~Restore() { g_fDoGC = saved; }
    } restore;
    g_fDoGC = true;
    DoGenerationalGC(3);
    if (g_UseMultithreadedGC) DrainCollectorThread();
}

void ResetGC()
{
    if (!g_fGarbageCollection) return;
    if (g_UseMultithreadedGC) DrainCollectorThread();
    g_GenToCollect = 0;
    g_GCframe = 0;
    for (CGCGeneration& gen : g_GCGens)
        gen.Reset();
}

void FreeAllObjects()
{
    if (g_fGarbageCollection)
    {
        if (g_UseMultithreadedGC) DrainCollectorThread();
        if (g_pGlobal) RemoveGCRoot(g_pGlobal);
    }
    g_pGlobal = nullptr;
    g_pGCObjectContainer = nullptr;
    g_QXJSStandardBuiltInObjectPrototype = nullptr;
    JS_Standard_Builtin_Function_Prototype = nullptr;
    JS_ClearBuiltinGlobals();
    g_pQXKSCMethodPrototype = nullptr;
    g_pInstancePrototype = nullptr;
    g_pKSCPrototype = nullptr;
    g_pScopeHead = nullptr;
    length_slot = -1;
}

bool MarkAndSweep(uint32_t* bitmap, QXObjectBase*, bool)
{
    if (!g_fGarbageCollection) return true;
    if (g_UseMultithreadedGC) DrainCollectorThread();
    ++QXObjectBase::ms_currentCounter;
    int32_t bitCount = g_slotObjects.m_capacity;
    int32_t words = (bitCount + 31) / 32;
    bool ownMap = !bitmap;
    if (ownMap)
        bitmap = static_cast<uint32_t*>(
            MemoryManager::Alloc(uint64_t(words ? words : 1) * 4, __FILE__, __LINE__, true));

    g_numGCRefs = 0;
    g_MaxGen = 4;
    if (g_fRoomRunning)
    {
        AddGCRefObj(g_pLayerScriptInstance, true);
        AddGCRefObj(g_pCameraScriptInstance, true);
        AddGCRefObj(g_pDebuggerDummyInstance, true);
    }
    AddGCRefObj(g_pGlobal, true);
    ProcessGCRefs(0, bitmap, bitCount);
    if (!ownMap) return true;

    if (g_GCRangeStart == 0) g_GCWatermark = g_GCRangeNum = bitCount;
    if (bitCount % 32) bitmap[words - 1] |= ~0u << (bitCount % 32);
    int32_t end = g_GCRangeStart + g_GCRangeNum;
    if (end > g_GCWatermark) end = g_GCWatermark;
    if (end > bitCount) end = bitCount;
    KeepDueDisposals(g_GCRangeStart, end - 1, 3, bitmap, bitCount);
    for (int32_t slot = g_GCRangeStart; slot < end; ++slot)
    {
        QXObjectBase* object = g_slotObjects.m_objects[slot];
        if (!object || BitSet(bitmap, slot) || !SweepsAway(object, 3)) continue;
        FreeDeadObject(object, slot, 3);
    }
    g_GCRangeStart = end >= g_GCWatermark ? 0 : end;
    MemoryManager::Free(bitmap);
    std::exception_ptr raised;
    RunDueDisposals(&raised);
    FinishBatch();
    if (raised) std::rethrow_exception(raised);
    return true;
}
