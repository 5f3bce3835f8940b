// Layers, elements, pools, ids, lookups and the room's depth and name index.
#include "Files/Room/Room_Layers.h"

#include <cstring>
#include <strings.h>

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

ObjectPool<CLayer> CLayerManager::m_LayerPool;
ObjectPool<CLayerBackgroundElement> CLayerManager::m_BackgroundElementPool;
ObjectPool<CLayerInstanceElement> CLayerManager::m_InstanceElementPool;
ObjectPool<CLayerOldTilemapElement> CLayerManager::m_OldTilemapElementPool;
ObjectPool<CLayerSpriteElement> CLayerManager::m_SpriteElementPool;
ObjectPool<CLayerTilemapElement> CLayerManager::m_TilemapElementPool;
ObjectPool<CLayerParticleElement> CLayerManager::m_ParticleElementPool;
ObjectPool<CLayerTileElement> CLayerManager::m_TileElementPool;
ObjectPool<CLayerSequenceElement> CLayerManager::m_SequenceElementPool;
ObjectPool<CTileSlab> CLayerManager::m_TilePool;

CInstance* CLayerManager::m_pScriptInstance = nullptr;
int32_t CLayerManager::m_LayerIDWatermark = 0;
int32_t CLayerManager::m_CurrentLayerID = 0;
int32_t CLayerManager::m_CurrentElementID = 0;
bool CLayerManager::m_bInitialised = false;
int32_t CLayerManager::m_nTargetRoom = -1;
uint32_t CLayerManager::m_TiledataMask = 0x7FFFFFFF;
bool CLayerManager::m_ForceDepth = false;
float CLayerManager::m_ForcedDepth = 0;

namespace
{
void SetNoScript(RValue& value)
{
    SetReal(&value, -1.0);
}

// Ends the script instance: deleted at once with the collector off, else left to it.
void DropScriptInstance(bool destroy)
{
    CInstance* instance = CLayerManager::m_pScriptInstance;
    CLayerManager::m_pScriptInstance = nullptr;
    g_pLayerScriptInstance = nullptr;
    if (instance && destroy) delete instance;
}

bool NamesEqual(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

unsigned char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
}

// True when `a` comes before `b` in the room's layer list.
bool ComesBefore(const CLayer* a, const CLayer* b)
{
    if (a->m_depth != b->m_depth) return a->m_depth < b->m_depth;
    // One depth's layers are a contiguous run of the list: walk it from `a`.
    for (const CLayer* at = a->m_pNext; at && at->m_depth == a->m_depth; at = at->m_pNext)
        if (at == b) return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Layers and their collector proxies

CLayer::CLayer()
{
    SetNoScript(m_beginScript);
    SetNoScript(m_endScript);
}

CLayer::~CLayer()
{
    if (m_pName && !MemoryInWad(m_pName)) QXStrFree(const_cast<char*>(m_pName));
    m_pName = nullptr;
    if (m_gcproxy)
    {
        m_gcproxy->Detach();
        m_gcproxy = nullptr;
    }
    FREE_RValue(&m_beginScript);
    FREE_RValue(&m_endScript);
}

namespace
{
void StoreScript(CLayer* layer, RValue& slot, const RValue& value)
{
    if (KIND_RValue(&value) == VALUE_OBJECT && !layer->m_gcproxy) layer->m_gcproxy = new Layer_GCProxy(layer);
    if (&slot == &value) return;
    RValue copy;
    copy.v64 = 0;
    {
        // The proxy is the container the write barrier charges the stored object to.
        ContextStackScope scope(layer->m_gcproxy);
        COPY_RValue(&copy, &value);
    }
    RELEASE_RValue(&slot);
    slot = copy;
}

} // namespace

void CLayer::SetBeginScript(const RValue& value)
{
    StoreScript(this, m_beginScript, value);
}

void CLayer::SetEndScript(const RValue& value)
{
    StoreScript(this, m_endScript, value);
}

bool Layer_GCProxy::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    const bool marked = QXObjectBase::Mark4GC(bitmap, bitCount);
    if (marked && m_pLayer)
    {
        AddGCRefRValue(&m_pLayer->m_beginScript);
        AddGCRefRValue(&m_pLayer->m_endScript);
    }
    return marked;
}

void Layer_GCProxy::Detach()
{
    m_pLayer = nullptr;
    LeaveGlobals();
}

// ---------------------------------------------------------------------------------------------
// The room's index of its layers by depth and by name

size_t CRoomLayerIndex::FoldedHash::operator()(std::string_view text) const
{
    // FNV-1a over the folded bytes.
    uint64_t hash = 1469598103934665603ull;
    for (char c : text)
    {
        hash ^= Fold(c);
        hash *= 1099511628211ull;
    }
    return size_t(hash);
}

bool CRoomLayerIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

void CRoomLayerIndex::Linked(CLayer* layer)
{
    DepthRun* found = m_runs.FindCheckKey(layer->m_depth);
    if (!found)
    {
        m_runs.Insert(layer->m_depth, DepthRun{});
        m_depths.insert(layer->m_depth);
        found = m_runs.FindCheckKey(layer->m_depth);
    }
    DepthRun& run = *found;
    const bool atEnd = !layer->m_pNext || layer->m_pNext->m_depth != layer->m_depth;
    const bool atFront = !layer->m_pPrev || layer->m_pPrev->m_depth != layer->m_depth;
    if (atFront) run.first = layer;
    if (atEnd) run.last = layer;
    if (layer->m_dynamic)
    {
        // The dynamic layers of a depth are chained in list order. A layer is linked at either
        // end of its depth's run; the walk for one linked in between stays inside the run.
        CLayer* before = nullptr;
        if (!atFront)
        {
            before = run.lastDynamic;
            if (!atEnd)
            {
                before = nullptr;
                for (CLayer* at = layer->m_pPrev; at && at->m_depth == layer->m_depth; at = at->m_pPrev)
                    if (at->m_dynamic)
                    {
                        before = at;
                        break;
                    }
            }
        }
        CLayer* after = before ? before->m_pNextDynamicAtDepth : run.firstDynamic;
        layer->m_pPrevDynamicAtDepth = before;
        layer->m_pNextDynamicAtDepth = after;
        if (before)
            before->m_pNextDynamicAtDepth = layer;
        else
            run.firstDynamic = layer;
        if (after)
            after->m_pPrevDynamicAtDepth = layer;
        else
            run.lastDynamic = layer;
    }
    NameAdded(layer);
}

void CRoomLayerIndex::Unlinking(CLayer* layer)
{
    NameRemoved(layer, layer->m_pName);
    DepthRun* found = m_runs.FindCheckKey(layer->m_depth);
    if (!found) return;
    DepthRun& run = *found;
    const bool nextSame = layer->m_pNext && layer->m_pNext->m_depth == layer->m_depth;
    const bool prevSame = layer->m_pPrev && layer->m_pPrev->m_depth == layer->m_depth;
    if (run.first == layer) run.first = nextSame ? layer->m_pNext : nullptr;
    if (run.last == layer) run.last = prevSame ? layer->m_pPrev : nullptr;
    if (layer->m_dynamic)
    {
        if (layer->m_pPrevDynamicAtDepth)
            layer->m_pPrevDynamicAtDepth->m_pNextDynamicAtDepth = layer->m_pNextDynamicAtDepth;
        else if (run.firstDynamic == layer)
            run.firstDynamic = layer->m_pNextDynamicAtDepth;
        if (layer->m_pNextDynamicAtDepth)
            layer->m_pNextDynamicAtDepth->m_pPrevDynamicAtDepth = layer->m_pPrevDynamicAtDepth;
        else if (run.lastDynamic == layer)
            run.lastDynamic = layer->m_pPrevDynamicAtDepth;
    }
    layer->m_pNextDynamicAtDepth = layer->m_pPrevDynamicAtDepth = nullptr;
    if (run.first) return;
    m_runs.DeleteCheckKey(layer->m_depth);
    m_depths.erase(layer->m_depth);
}

void CRoomLayerIndex::NameRemoved(CLayer* layer, const char* oldName)
{
    if (!oldName) return;
    auto found = m_names.find(std::string_view(oldName));
    if (found == m_names.end()) return;
    std::vector<CLayer*>& layers = found->second;
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i] != layer) continue;
        layers.erase(layers.begin() + ptrdiff_t(i));
        break;
    }
    if (layers.empty()) m_names.erase(found);
}

void CRoomLayerIndex::NameAdded(CLayer* layer)
{
    if (!layer->m_pName) return;
    auto found = m_names.find(std::string_view(layer->m_pName));
    if (found == m_names.end())
        found = m_names.emplace(std::string(layer->m_pName), std::vector<CLayer*>()).first;
    found->second.push_back(layer);
}

void CRoomLayerIndex::Clear()
{
    for (int32_t depth : m_depths)
        m_runs.DeleteCheckKey(depth);
    m_depths.clear();
    m_names.clear();
}

const CRoomLayerIndex::DepthRun* CRoomLayerIndex::Run(int32_t depth) const
{
    // The map's lookups do not change it; they are not marked const.
    return const_cast<CHashMap<int32_t, DepthRun, 7>&>(m_runs).FindCheckKey(depth);
}

void CRoomLayerIndex::PrefetchRun(int32_t depth) const
{
    __builtin_prefetch(&m_runs.m_elements[decltype(m_runs)::StoredHash(depth) & m_runs.m_curMask]);
}

CLayer* CRoomLayerIndex::FirstAtDepth(int32_t depth, bool dynamicOnly) const
{
    const DepthRun* run = Run(depth);
    if (!run) return nullptr;
    return dynamicOnly ? run->firstDynamic : run->first;
}

CLayer* CRoomLayerIndex::FirstDeeperThan(int32_t depth) const
{
    auto found = m_depths.upper_bound(depth);
    return found == m_depths.end() ? nullptr : Run(*found)->first;
}

CLayer* CRoomLayerIndex::LastShallowerThan(int32_t depth) const
{
    auto found = m_depths.lower_bound(depth);
    if (found == m_depths.begin()) return nullptr;
    return Run(*std::prev(found))->last;
}

CLayer* CRoomLayerIndex::FirstNamed(const char* name) const
{
    if (!name) return nullptr;
    auto found = m_names.find(std::string_view(name));
    if (found == m_names.end()) return nullptr;
    CLayer* first = nullptr;
    for (CLayer* layer : found->second)
        if (!first || ComesBefore(layer, first)) first = layer;
    return first;
}

// ---------------------------------------------------------------------------------------------
// Pools and ids

void CLayerManager::Init()
{
    if (!m_bInitialised)
    {
        m_LayerPool.Build(32);
        m_BackgroundElementPool.Build(32);
        m_InstanceElementPool.Build(256);
        m_OldTilemapElementPool.Build(32);
        m_SpriteElementPool.Build(64);
        m_TilemapElementPool.Build(32);
        m_ParticleElementPool.Build(32);
        m_TileElementPool.Build(1024);
        m_SequenceElementPool.Build(32);
        m_TilePool.Build(32);
        DropScriptInstance(!g_fGarbageCollection);
        m_bInitialised = true;
    }
    m_TiledataMask = 0x7FFFFFFF;
}

void CLayerManager::Close()
{
    if (!m_bInitialised) return;
    m_LayerPool.FreeAll();
    m_BackgroundElementPool.FreeAll();
    m_InstanceElementPool.FreeAll();
    // A pooled legacy-tile element holds no slabs (returning one empties its list).
    m_OldTilemapElementPool.FreeAll();
    m_SpriteElementPool.FreeAll();
    m_TilemapElementPool.FreeAll();
    m_ParticleElementPool.FreeAll();
    m_TileElementPool.FreeAll();
    m_SequenceElementPool.FreeAll();
    m_TilePool.FreeAll();
    DropScriptInstance(true);
    m_bInitialised = false;
}

namespace
{
// Pools are built before the first take, whoever takes first.
template <typename T> T* Take(ObjectPool<T>& pool)
{
    if (!CLayerManager::m_bInitialised) CLayerManager::Init();
    return pool.GetFromPool();
}
} // namespace

CLayerBackgroundElement* CLayerManager::GetNewBackgroundElement()
{
    return Take(m_BackgroundElementPool);
}

CLayerInstanceElement* CLayerManager::GetNewInstanceElement()
{
    return Take(m_InstanceElementPool);
}

CLayerOldTilemapElement* CLayerManager::GetNewOldTilemapElement()
{
    return Take(m_OldTilemapElementPool);
}

CLayerSpriteElement* CLayerManager::GetNewSpriteElement()
{
    return Take(m_SpriteElementPool);
}

CLayerTilemapElement* CLayerManager::GetNewTilemapElement()
{
    return Take(m_TilemapElementPool);
}

CLayerParticleElement* CLayerManager::GetNewParticleElement()
{
    return Take(m_ParticleElementPool);
}

CLayerTileElement* CLayerManager::GetNewTileElement()
{
    return Take(m_TileElementPool);
}

CLayerSequenceElement* CLayerManager::GetNewSequenceElement()
{
    return Take(m_SequenceElementPool);
}

CLayer* CLayerManager::GetNewLayer()
{
    return Take(m_LayerPool);
}

LinkedList<CTileSlab> CLayerManager::GetTilesFromPool(int32_t n)
{
    LinkedList<CTileSlab> slabs;
    if (n <= 0) return slabs;
    const int32_t count = int32_t((int64_t(n) + kTileSlabSize - 1) / kTileSlabSize);
    for (int32_t i = 0; i < count; ++i)
        slabs.PushBack(Take(m_TilePool));
    return slabs;
}

void CLayerManager::ReturnSlabs(LinkedList<CTileSlab>& slabs)
{
    while (CTileSlab* slab = slabs.m_pFirst)
    {
        slabs.Unlink(slab);
        m_TilePool.ReturnToPool(slab);
    }
}

int32_t CLayerManager::NextLayerID()
{
    if (m_CurrentLayerID < m_LayerIDWatermark) m_CurrentLayerID = m_LayerIDWatermark;
    return ++m_CurrentLayerID;
}

int32_t CLayerManager::NextElementID()
{
    return m_CurrentElementID++;
}

void CLayerManager::SetLayerIndexWatermark(int32_t id)
{
    m_LayerIDWatermark = id;
}

CInstance* CLayerManager::GetScriptInstance()
{
    if (!m_pScriptInstance)
    {
        // Kept alive by the collector's dynamic roots while a room runs, not as a global object.
        m_pScriptInstance = new CInstance(0, 0, 0, g_DummyObjectIndex, false);
        g_pLayerScriptInstance = m_pScriptInstance;
    }
    return m_pScriptInstance;
}

void CLayerManager::DestroyScriptInstance()
{
    DropScriptInstance(true);
}

// ---------------------------------------------------------------------------------------------
// Lookups

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int32_t id)
{
    if (!room) return nullptr;
    CLayer** layer = room->m_LayerLookup.FindCheckKey(id);
    return layer ? *layer : nullptr;
}

CLayer* CLayerManager::GetLayerFromName(CRoom* room, const char* name)
{
    if (!room || !name) return nullptr;
    return room->m_LayerIndex.FirstNamed(name);
}

CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int32_t id, CLayer** layer)
{
    if (layer) *layer = nullptr;
    if (!room) return nullptr;
    CLayerElementBase* element = room->m_pLastElementLookedUp;
    if (!element || element->m_id != id)
    {
        CLayerElementBase** found = room->m_ElementLookup.FindCheckKey(id);
        if (!found) return nullptr;
        element = *found;
        room->m_pLastElementLookedUp = element;
    }
    if (layer) *layer = element->m_layer;
    return element;
}

CLayerElementBase* CLayerManager::GetElementFromID(CLayer* layer, int32_t id)
{
    if (!layer) return nullptr;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (element->m_id == id) return element;
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CRoom* room, const char* name, CLayer** layer)
{
    if (layer) *layer = nullptr;
    if (!room || !name) return nullptr;
    for (CLayer* at = room->m_Layers.m_pFirst; at; at = at->m_pNext)
    {
        CLayerElementBase* element = GetElementFromName(at, name);
        if (!element) continue;
        if (layer) *layer = at;
        return element;
    }
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CLayer* layer, const char* name)
{
    if (!layer || !name) return nullptr;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
        if (NamesEqual(element->m_pName, name)) return element;
    return nullptr;
}

bool CLayerManager::ElementsHaveLoop(const LinkedList<CLayerElementBase>& list)
{
    // Two walkers at different speeds meet only on a cycle.
    const CLayerElementBase* slow = list.m_pFirst;
    const CLayerElementBase* fast = list.m_pFirst;
    while (fast && fast->m_pNext)
    {
        slow = slow->m_pNext;
        fast = fast->m_pNext->m_pNext;
        if (slow == fast) return true;
    }
    return false;
}

bool CLayerManager::IsLayerListInOrder(CRoom* room)
{
    if (!room) return true;
    for (const CLayer* layer = room->m_Layers.m_pFirst; layer && layer->m_pNext; layer = layer->m_pNext)
        if (layer->m_pNext->m_depth < layer->m_depth) return false;
    return true;
}

CRoom* CLayerManager::GetTargetRoomObj()
{
    if (m_nTargetRoom != -1)
        if (CRoom* room = Room_Data(m_nTargetRoom)) return room;
    return Run_Room;
}
