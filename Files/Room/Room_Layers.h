#pragma once
// Layers and layer elements (the newer data layout, g_isTarn). A layer is a drawing plane at an
// integer depth with an offset, a scroll speed, a visible flag, optional begin and end scripts and
// shader, and an ordered list of elements; an element places one thing on a layer, of eight
// kinds sharing one head. Layers and elements come from per-class pools and go back to them; a
// room keeps its layers in a list sorted by depth, three id lookups, and an index of its layers by
// depth and by case-folded name kept in step with the list. The layer manager (CLayerManager,
// static members only) builds, copies and tears down a room's layers, adds, removes and
// re-orders layers and elements, and keeps live instances on layers. Main thread only.
//
// Ids: layer ids read from the data file are kept; a layer made at run time takes the next id
// above the largest one read (the watermark). Element ids come from one counter that starts at 0
// for the run and are never reused. Copies of a template's layers keep the template's ids.
//
// Element order within a layer of the running room: instance elements whose instances are live
// and active first, then the other elements, then instance elements whose instances are
// deactivated (drawing stops at the first of those).
#include <cstdint>
#include <set>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Instance/GCProxy.h"
#include "Platform/Chain.h"
#include "Platform/Hash.h"
#include "Platform/HashMap.h"
#include "Platform/MemoryManager.h"

class CInstance;
class CRoom;
class CLayer;
struct WadReader;

// An element id as the key of a room's element lookup. Element ids are handed out in sequence,
// and a step of many depth changes gives thousands of elements new ids: runs of consecutive ids
// share stretches of the lookup's table (runs scattered as int keys are), so those insertions,
// and the deletions of the ids the previous step handed out, touch a fraction of the lines.
struct LayerElementKey
{
    static constexpr int32_t kRunShift = 3; // runs of eight ids: two cache lines of the table
    int32_t id;
    LayerElementKey(int32_t value) : id(value) {} // not explicit: the lookup's callers pass ids
    bool operator==(const LayerElementKey&) const = default;
};

inline uint32_t CHashMapCalculateHash(LayerElementKey key)
{
    constexpr int32_t kRunMask = (1 << LayerElementKey::kRunShift) - 1;
    return CHashMapCalculateHash(key.id >> LayerElementKey::kRunShift) << LayerElementKey::kRunShift |
           uint32_t(key.id & kRunMask);
}

// Element kinds.
constexpr int32_t LAYER_ELEMENT_BACKGROUND = 1;
constexpr int32_t LAYER_ELEMENT_INSTANCE = 2;
constexpr int32_t LAYER_ELEMENT_OLD_TILEMAP = 3; // a block of legacy tiles
constexpr int32_t LAYER_ELEMENT_SPRITE = 4;
constexpr int32_t LAYER_ELEMENT_TILEMAP = 5;
constexpr int32_t LAYER_ELEMENT_PARTICLE = 6;
constexpr int32_t LAYER_ELEMENT_TILE = 7;
constexpr int32_t LAYER_ELEMENT_SEQUENCE = 8;

// Layer record types of the data file's layer list.
constexpr int32_t LAYER_RECORD_BACKGROUND = 1;
constexpr int32_t LAYER_RECORD_INSTANCES = 2;
constexpr int32_t LAYER_RECORD_ASSETS = 3;
constexpr int32_t LAYER_RECORD_TILEMAP = 4;

// An instance element whose instance id is this is removed without destroying anything.
constexpr int32_t kLayerNoInstanceId = -14;
// Tiles per tile slab.
constexpr int32_t kTileSlabSize = 32;
// The tile data word of a tile map cell: the tile index (0 empty), and the mirror, flip and
// rotate-by-90-degrees-clockwise bits.
constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileFlagsMask = 0xFFF80000;
constexpr uint32_t kTileMirror = 0x10000000;
constexpr uint32_t kTileFlip = 0x20000000;
constexpr uint32_t kTileRotate = 0x40000000;

// A live legacy tile (the room's tiles and the entries of tile slabs).
struct RTile
{
    float x = 0, y = 0;
    int32_t index = -1; // background index
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// A list of 48-byte records (a room's placed instances or legacy tiles, a kind-3 element's tile
// array) in one engine-heap block: a count, the record pointers (null entries allowed, skipped
// when copied), then the records the block owns. Lists of a template read from the data file
// point at records in the file.
struct RoomRecordList
{
    int32_t m_Count;
    int32_t m_Owned;      // records held after the pointers
    uint8_t* m_pItems[1]; // m_Count entries

    // A new block of `count` null pointers and `owned` zeroed records. Freed with
    // MemoryManager::Free.
    static RoomRecordList* Make(int32_t count, int32_t owned);
    // Record `i` of those the block holds.
    uint8_t* OwnRecord(int32_t i);
    // A copy holding copies of the records the pointers reach (null entries stay null).
    RoomRecordList* Copy() const;
};

// A doubly linked list over objects that carry their own m_pNext and m_pPrev. The delete policy
// says what Clear does with each object: keep (0), destroy (1), free its engine-heap block (2),
// destroy and free (3). Pooled objects live in engine-heap blocks, so 1 and 3 both destroy and
// free.
template <typename T> struct LinkedList
{
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    int32_t m_Count = 0;
    eDeleteType m_DeleteType = eDelete_Delete;

    void PushFront(T* item) { InsertBefore(m_pFirst, item); }
    void PushBack(T* item) { InsertAfter(m_pLast, item); }
    // Links `item` in front of `at` (at the end when `at` is null); the count grows by 1.
    void InsertBefore(T* at, T* item)
    {
        if (!at)
        {
            InsertAfter(m_pLast, item);
            return;
        }
        item->m_pNext = at;
        item->m_pPrev = at->m_pPrev;
        if (at->m_pPrev)
            at->m_pPrev->m_pNext = item;
        else
            m_pFirst = item;
        at->m_pPrev = item;
        ++m_Count;
    }
    // Links `item` after `at` (at the front when `at` is null); the count grows by 1.
    void InsertAfter(T* at, T* item)
    {
        item->m_pPrev = at;
        item->m_pNext = at ? at->m_pNext : m_pFirst;
        if (item->m_pNext)
            item->m_pNext->m_pPrev = item;
        else
            m_pLast = item;
        if (at)
            at->m_pNext = item;
        else
            m_pFirst = item;
        ++m_Count;
    }
    // Takes `item` out; its links become null and the count drops by 1.
    void Unlink(T* item)
    {
        Chain_Unlink(item, m_pFirst, m_pLast);
        item->m_pNext = item->m_pPrev = nullptr;
        --m_Count;
    }
    // Empties the list, treating each object by the delete policy (T must be destructible).
    void Clear()
    {
        T* item = m_pFirst;
        while (item)
        {
            T* next = item->m_pNext;
            if (m_DeleteType == eDelete_Delete || m_DeleteType == eDelete_DestructFree) item->~T();
            if (m_DeleteType != eDelete_Keep) MemoryManager::Free(item);
            item = next;
        }
        m_pFirst = m_pLast = nullptr;
        m_Count = 0;
    }
};

// A pool of free objects of one class: a list of them (policy 3) and a grow count. Taking from an
// empty pool makes grow-count new objects first, then doubles the grow count; returned objects
// go to the front, so the object returned last is taken next. Objects are engine-heap blocks,
// constructed with their pooled values; the free list links them through their own links (the
// element head's, for element kinds).
template <typename T> struct ObjectPool
{
    using Link = std::remove_pointer_t<decltype(T::m_pNext)>;
    LinkedList<Link> m_Free;
    int32_t m_GrowCount = 0; // 0 until built
    int32_t m_Made = 0;      // objects this pool made since it was built

    ObjectPool() { m_Free.m_DeleteType = eDelete_Keep; }
    ~ObjectPool() { FreeAll(); }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Makes `count` objects, sets the grow count to it, and the free list's policy to 3.
    void Build(int32_t count)
    {
        m_Free.m_DeleteType = eDelete_DestructFree;
        m_GrowCount = count;
        Make(count);
    }
    // An object with its pooled values, off every list. The pool must be built.
    T* GetFromPool()
    {
        if (m_Free.m_Count == 0)
        {
            Make(m_GrowCount);
            m_GrowCount *= 2;
        }
        T* item = static_cast<T*>(m_Free.m_pFirst);
        m_Free.Unlink(item);
        return item;
    }
    // Gives its pooled values back to `item` (the caller has released what it owned) and puts
    // it at the front of the free list.
    void ReturnToPool(T* item) { m_Free.PushFront(new (item) T()); }
    // Frees every pooled object; the pool counts as not built.
    void FreeAll()
    {
        while (Link* item = m_Free.m_pFirst)
        {
            m_Free.Unlink(item);
            static_cast<T*>(item)->~T();
            MemoryManager::Free(item);
        }
        m_GrowCount = 0;
        m_Made = 0;
    }

private:
    void Make(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            void* block = MemoryManager::Alloc(sizeof(T), __FILE__, __LINE__, true);
            m_Free.PushFront(new (block) T());
            ++m_Made;
        }
    }
};

// The background of a background element, owned by the element.
struct CBackVT2
{
    bool visible = true;
    bool foreground = false;
    int32_t index = -1; // sprite
    bool htiled = false, vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 0;
    int32_t speedType = 0; // 1 frames per step, otherwise frames per second
};

// The head every element kind starts with.
struct CLayerElementBase
{
    int32_t m_type = 0;
    int32_t m_id = -1;
    bool m_bRuntimeDataInitialised = false;
    const char* m_pName = nullptr; // not owned: the data file or the layer's name
    CLayer* m_layer = nullptr;
    CLayerElementBase* m_pNext = nullptr;
    CLayerElementBase* m_pPrev = nullptr;
};

struct CLayerBackgroundElement : CLayerElementBase
{
    CBackVT2* m_pBackground = nullptr; // engine heap, owned
    CLayerBackgroundElement() { m_type = LAYER_ELEMENT_BACKGROUND; }
};

struct CLayerInstanceElement : CLayerElementBase
{
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr; // bound while the runtime data is built
    CLayerInstanceElement() { m_type = LAYER_ELEMENT_INSTANCE; }
};

// Thirty-two legacy tiles of a kind-3 element.
struct CTileSlab
{
    RTile m_tiles[kTileSlabSize];
    int32_t m_used = 0;
    CTileSlab* m_pNext = nullptr;
    CTileSlab* m_pPrev = nullptr;
};

struct CLayerOldTilemapElement : CLayerElementBase
{
    RoomRecordList* m_pTiles = nullptr; // tile array: count, pointers, records (engine heap, owned)
    int32_t m_tileCount = 0;
    LinkedList<CTileSlab> m_slabs;
    CLayerOldTilemapElement() { m_type = LAYER_ELEMENT_OLD_TILEMAP; }
};

struct CLayerSpriteElement : CLayerElementBase
{
    int32_t m_spriteIndex = -1;
    float m_sequencePos = 0;
    float m_sequenceDir = 1;
    float m_imageIndex = 0;
    float m_imageSpeed = 1;
    int32_t m_playbackspeedtype = 0;
    float m_imageScaleX = 1, m_imageScaleY = 1;
    float m_imageAngle = 0;
    int32_t m_imageBlend = -1;
    float m_imageAlpha = 1;
    float m_x = 0, m_y = 0;
    CLayerSpriteElement() { m_type = LAYER_ELEMENT_SPRITE; }
};

struct CLayerTilemapElement : CLayerElementBase
{
    int32_t m_backgroundIndex = -1; // tileset
    float m_x = 0, m_y = 0;
    int32_t m_mapWidth = 0, m_mapHeight = 0;
    float m_frame = 0;
    uint32_t* m_pTiles = nullptr; // width × height words; in the data file, or owned heap block
    uint32_t m_tiledataMask = 0x7FFFFFFF;
    CLayerTilemapElement() { m_type = LAYER_ELEMENT_TILEMAP; }
};

struct CLayerParticleElement : CLayerElementBase
{
    int32_t m_systemID = -1;
    CLayerParticleElement() { m_type = LAYER_ELEMENT_PARTICLE; }
};

struct CLayerTileElement : CLayerElementBase
{
    bool m_visible = true;
    int32_t m_index = -1; // sprite
    float m_x = 0, m_y = 0;
    int32_t m_w = 0, m_h = 0;
    float m_imageScaleX = 1, m_imageScaleY = 1;
    float m_savedFloat = 0; // kept with saved games only
    int32_t m_imageBlend = -1;
    float m_imageAlpha = 1;
    int32_t m_xo = 0, m_yo = 0;
    CLayerTileElement() { m_type = LAYER_ELEMENT_TILE; }
};

struct CLayerSequenceElement : CLayerElementBase
{
    int32_t m_sequenceIndex = -1;
    int32_t m_instanceIndex = -1; // the sequence instance playing the element
    float m_playbackSpeed = 1;
    int32_t m_playbackspeedtype = 0;
    float m_imageScaleX = 1, m_imageScaleY = 1;
    float m_imageAngle = 0;
    int32_t m_imageBlend = -1;
    float m_imageAlpha = 1;
    float m_x = 0, m_y = 0;
    float m_headPosition = 0;
    CLayerSequenceElement() { m_type = LAYER_ELEMENT_SEQUENCE; }
};

// The collector's view of a layer whose begin or end script holds an object value (a method or a
// struct): a global object while its layer lives, whose marking reaches those values.
class Layer_GCProxy : public GCProxy
{
public:
    CLayer* m_pLayer; // null once detached

    explicit Layer_GCProxy(CLayer* layer) : m_pLayer(layer) {}
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Forgets the layer and stops being a global object; the collector frees it later.
    void Detach();
};

class CLayer
{
public:
    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_xoffset = 0, m_yoffset = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_deleting = false; // RemoveLayer is working on it
    bool m_dynamic = false;  // made for a depth; merges and vanishes when empty
    // Its background, sprite and tilemap elements, the kinds a step animates: the step's layer
    // walk passes over the elements of a layer without any.
    int32_t m_animatedElements = 0;
    // From the id to the next link: what the layer walks and an instance's depth change read of
    // a layer, together in its first 64 bytes.
    LinkedList<CLayerElementBase> m_elements;
    CLayer* m_pNext = nullptr; // room list (following layer, of greater or equal depth) or pool
    CLayer* m_pPrev = nullptr;
    const char* m_pName = nullptr; // in the data file, or an engine-heap copy owned by the layer
    RValue m_beginScript;          // real -1: none
    RValue m_endScript;
    int32_t m_shaderID = -1;
    Layer_GCProxy* m_gcproxy = nullptr;
    // The room's depth index: the next and previous dynamic layers of the same depth.
    CLayer* m_pNextDynamicAtDepth = nullptr;
    CLayer* m_pPrevDynamicAtDepth = nullptr;

    CLayer();
    // Frees the name unless it lies in the data file, detaches the collector proxy, releases
    // the script values. Elements must already be gone.
    ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Store a script value (real -1 none, a script index, or a method or struct): an object
    // value first gets the layer its collector proxy, which is the write barrier's container.
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
};

using CLayerList = LinkedList<CLayer>;

// What a layer walk met at one place (the layer, an element of it, that element's instance or
// null): the walks keep these as read-ahead trails of the room's layers.
struct LayerTrailHint
{
    const CLayer* layer;
    const CLayerElementBase* element;
    const CInstance* instance;
};

// A room's index of its layers, kept in step with its layer list by every operation that links,
// unlinks, renames or re-depths a layer: for each depth the first and last layer of that depth
// and the first dynamic one (the list is sorted, so the layers of one depth are a contiguous run);
// for each name, folded to one ASCII case, the layers that carry it.
class CRoomLayerIndex
{
public:
    struct DepthRun
    {
        CLayer* first = nullptr;
        CLayer* last = nullptr;
        CLayer* firstDynamic = nullptr;
        CLayer* lastDynamic = nullptr;
    };

    // A layer just linked into the list (its neighbours in place) / about to be unlinked.
    void Linked(CLayer* layer);
    void Unlinking(CLayer* layer);
    // A layer's name is about to change from `oldName`, or has changed to its current name.
    void NameRemoved(CLayer* layer, const char* oldName);
    void NameAdded(CLayer* layer);
    // Empties the index.
    void Clear();

    // The first layer of exactly `depth` (dynamic only when asked), null when none.
    CLayer* FirstAtDepth(int32_t depth, bool dynamicOnly) const;
    // The first layer deeper than `depth`, null when none.
    CLayer* FirstDeeperThan(int32_t depth) const;
    // The last layer shallower than `depth`, null when none.
    CLayer* LastShallowerThan(int32_t depth) const;
    // The first layer in list order whose name equals `name` without regard to ASCII case.
    CLayer* FirstNamed(const char* name) const;
    // The run of `depth`, null when no layer has it.
    const DepthRun* Run(int32_t depth) const;
    // Cache hint for a coming lookup of `depth`.
    void PrefetchRun(int32_t depth) const;

private:
    struct FoldedHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
    };
    struct FoldedEqual
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    // Runs by depth (looked up on every instance that changes layers), and the depths in order
    // (used only when a layer is placed or a run appears or goes).
    CHashMap<int32_t, DepthRun, 7> m_runs;
    std::set<int32_t> m_depths;
    std::unordered_map<std::string, std::vector<CLayer*>, FoldedHash, FoldedEqual> m_names;
};

class CLayerManager
{
public:
    static ObjectPool<CLayer> m_LayerPool;
    static ObjectPool<CLayerBackgroundElement> m_BackgroundElementPool;
    static ObjectPool<CLayerInstanceElement> m_InstanceElementPool;
    static ObjectPool<CLayerOldTilemapElement> m_OldTilemapElementPool;
    static ObjectPool<CLayerSpriteElement> m_SpriteElementPool;
    static ObjectPool<CLayerTilemapElement> m_TilemapElementPool;
    static ObjectPool<CLayerParticleElement> m_ParticleElementPool;
    static ObjectPool<CLayerTileElement> m_TileElementPool;
    static ObjectPool<CLayerSequenceElement> m_SequenceElementPool;
    static ObjectPool<CTileSlab> m_TilePool;

    static CInstance* m_pScriptInstance; // the dummy self of layer scripts, made on first need
    static int32_t m_LayerIDWatermark;   // largest layer id read from the data file
    static int32_t m_CurrentLayerID;     // last layer id handed out at run time
    static int32_t m_CurrentElementID;   // the next element id
    static bool m_bInitialised;          // the pools are built
    static int32_t m_nTargetRoom;        // room the layer built-ins act on; -1 the running room
    static uint32_t m_TiledataMask;      // global tile data mask
    static bool m_ForceDepth;
    static float m_ForcedDepth;

    // Registers the layer, tilemap, tile and sequence-element built-ins, last of all families.
    static void InitLayerFunctions();

    // Pools, ids and the script instance.
    // Builds the pools once (start counts 32, instance elements 256, sprite elements 64, tile
    // elements 1024), dropping the script instance; always resets the tile data mask.
    static void Init();
    // Frees the pooled objects and the script instance; the pools count as not built. Objects
    // that sit in rooms are not touched.
    static void Close();
    static CLayerBackgroundElement* GetNewBackgroundElement();
    static CLayerInstanceElement* GetNewInstanceElement();
    static CLayerOldTilemapElement* GetNewOldTilemapElement();
    static CLayerSpriteElement* GetNewSpriteElement();
    static CLayerTilemapElement* GetNewTilemapElement();
    static CLayerParticleElement* GetNewParticleElement();
    static CLayerTileElement* GetNewTileElement();
    static CLayerSequenceElement* GetNewSequenceElement();
    static CLayer* GetNewLayer();
    // A slab list of (n + 31) / 32 slabs from the slab pool (empty for n <= 0), in the order
    // taken.
    static LinkedList<CTileSlab> GetTilesFromPool(int32_t n);
    // Returns every slab of the list to the slab pool, leaving the list empty.
    static void ReturnSlabs(LinkedList<CTileSlab>& slabs);
    // The next run-time layer id (above the watermark) and the next element id.
    static int32_t NextLayerID();
    static int32_t NextElementID();
    static void SetLayerIndexWatermark(int32_t id);
    // The script instance, made when missing (id 0, the dummy object, on no type's list).
    static CInstance* GetScriptInstance();
    // Destroys the script instance and forgets it.
    static void DestroyScriptInstance();

    // Lookups. All give null for a null room, layer or text and for an absent id or name.
    static CLayer* GetLayerFromID(CRoom* room, int32_t id);
    // The first layer in list order whose name equals `name` without regard to ASCII case.
    static CLayer* GetLayerFromName(CRoom* room, const char* name);
    // Through the room's one-entry cache, then the element lookup (a hit fills the cache);
    // `layer` (may be null) receives the element's layer.
    static CLayerElementBase* GetElementFromID(CRoom* room, int32_t id, CLayer** layer = nullptr);
    static CLayerElementBase* GetElementFromID(CLayer* layer, int32_t id);
    // The first named element (layers in list order, elements in list order) whose name equals
    // `name` without regard to ASCII case.
    static CLayerElementBase* GetElementFromName(CRoom* room, const char* name, CLayer** layer = nullptr);
    static CLayerElementBase* GetElementFromName(CLayer* layer, const char* name);
    // Diagnostics: the element list's next links run in a cycle; the depths never decrease.
    static bool ElementsHaveLoop(const LinkedList<CLayerElementBase>& list);
    static bool IsLayerListInOrder(CRoom* room);

    // Building, copying and tearing down a room's layers.
    // Builds a template's layers from the layer list at file offset `list`, checking every
    // offset, count and size against the file and every record against its kind; false on
    // damage (the reader holds the fault).
    static bool BuildRoomLayers(CRoom* room, WadReader& wad, uint64_t list);
    // Replaces the room's layers with copies of the source's (ids kept, appended in the source's
    // order, elements in the reverse of the source's order).
    static void DuplicateRoomLayers(CRoom* room, CRoom* source);
    // Returns every element and layer of the room to the pools; the lookups are emptied.
    static void CleanRoomLayers(CRoom* room);
    static void BuildRoomLayerRuntimeData(CRoom* room);
    static void BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element);
    static void BuildInstanceElementRuntimeData(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
    static void BuildOldTilemapElementRuntimeData(CRoom* room, CLayer* layer,
                                                  CLayerOldTilemapElement* element);
    static void BuildSequenceElementRuntimeData(CRoom* room, CLayer* layer, CLayerSequenceElement* element);
    static void CleanRoomLayerRuntimeData(CRoom* room);
    static void CleanElementRuntimeData(CRoom* room, CLayerElementBase* element);

    // Adding, removing and re-ordering layers and elements.
    // A new layer with the next run-time id, the depth and a heap copy of the name (none for
    // null), linked after the layers of equal depth when a room is given.
    static CLayer* AddLayer(CRoom* room, int32_t depth, const char* name);
    static CLayer* AddDynamicLayer(CRoom* room, int32_t depth);
    static void InsertLayerIntoActiveList(CRoom* room, CLayer* layer);
    // The old name is freed unless it lies in the data file; the new one is a heap copy (none for
    // null). `room` (may be null) is the room whose name index holds the layer.
    static void RenameLayer(CRoom* room, CLayer* layer, const char* name);
    // Removes the layer of `id`: its elements (instances on it destroyed), then the layer.
    static void RemoveLayer(CRoom* room, int32_t id);
    static int32_t GetLayerDepth(CRoom* room, int32_t id);
    static CLayer* GetLayerWithDepth(CRoom* room, int32_t depth, bool dynamicOnly);
    static int32_t GetNumLayersInRoom(CRoom* room);
    static CLayer* GetNthLayerInRoom(CRoom* room, int32_t n);
    // Re-links the layer for depth `depth`: after the layers of that depth when it grows
    // (merging into the first dynamic layer of that depth when both are dynamic and `merge` is
    // on), in front of them when it shrinks.
    static void ChangeLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
    static void ChangeLayerDepth(CRoom* room, int32_t id, int32_t depth, bool merge);
    // The target room: the template of m_nTargetRoom when that exists, else the running room.
    static CRoom* GetTargetRoomObj();
    // Gives the element the next element id and places it; with `buildRuntimeData` its runtime
    // data is built. The id, or -1 for a null room, layer or element.
    static int32_t AddNewElement(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                 bool buildRuntimeData);
    // AddNewElement on the first layer of the depth (dynamic only when asked); with
    // `dynamicOnly` a dynamic layer is made when there is none, otherwise -1 and nothing placed.
    static int32_t AddNewElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element,
                                        bool buildRuntimeData, bool dynamicOnly);
    // The insertion rule: at the end; an instance element in front; any other element after the
    // leading run of live, active instance elements. Enters the element in the lookups.
    static void AddElementToLayer(CRoom* room, CLayer* layer, CLayerElementBase* element, bool atEnd);
    // Takes the element out of the lookups, undoes its runtime data, releases what it owns and
    // returns it to its pool; an instance element's instance is taken off the layer and, with
    // `destroyInstance`, destroyed (unless its id is -14).
    static void RemoveElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool destroyInstance);
    static void RemoveElement(CRoom* room, int32_t id, bool removeEmptyDynamicLayer, bool destroyInstance);
    static void MoveElement(CRoom* room, CLayerElementBase* element, CLayer* layer);

    // Instances on layers.
    static void AddInstance(CRoom* room, CInstance* instance);
    static void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void UpdateInstanceActivation(CRoom* room, CInstance* instance);
    static void SortDeactivatedInstances(CLayer* layer);
    static void RemoveInstance(CRoom* room, CInstance* instance);
    static void RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
    static void RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int32_t instanceId);
    static void ChangeInstanceDepth(CRoom* room, CInstance* instance);
    // Cache hints for a ChangeInstanceDepth of `instance` a few calls ahead: `lead` 4 asks for
    // the instance's fields, 3 for its element and the lookup entries they name, 2 for the
    // layers and the element's neighbours, 1 for the target layer's first element and the
    // element lookup entry of the move; each uses what the call with the next larger lead
    // brought in reach. Reads live data only and changes nothing. Depth changes of large rooms
    // wait on memory otherwise.
    static void PrefetchDepthChange(CRoom* room, const CInstance* instance, int32_t lead);
    static int32_t GetLayerIDForInstance(CRoom* room, int32_t instanceId);

private:
    // Takes the element off its layer and returns it to its pool, releasing what it owns; the
    // room's lookups are not touched.
    static void ReleaseElement(CRoom* room, CLayerElementBase* element, bool destroyInstance);
    // Returns the element to its pool; an instance element is unbound first.
    static void ReturnElementToPool(CLayerElementBase* element);
    // The element holds the instance and the instance names the element (CInstance::m_pLayerElement);
    // unbinding clears both, the instance's only when it names this element.
    static void BindInstance(CLayerInstanceElement* element, CInstance* instance);
    static void UnbindInstance(CLayerInstanceElement* element);
    // Runs ~CLayer and returns the layer to its pool.
    static void ReturnLayerToPool(CLayer* layer);
    // Links the layer in front of `before` (the end for null) and enters it in the layer lookup
    // and the room's index; the unlink takes it out of the list and the index only.
    static void LinkLayer(CRoom* room, CLayer* layer, CLayer* before);
    static void UnlinkLayer(CRoom* room, CLayer* layer);
    // Appends the elements of `from` (already out of the list) to `into` and returns `from` to
    // its pool.
    static void MergeLayers(CRoom* room, CLayer* from, CLayer* into);
    // The element's place in the layer's list by the insertion rule; the lookups are not touched.
    static void LinkElement(CLayer* layer, CLayerElementBase* element, bool atEnd);
    // Takes the element out of its layer's list (the element's layer is left as it is).
    static void UnlinkElement(CLayer* layer, CLayerElementBase* element);
    // ChangeInstanceDepth's move to the first dynamic layer of `depth`, keeping the element.
    static void MoveToDepth(CRoom* room, CLayer* layer, CLayerInstanceElement* element, CInstance* instance,
                            int32_t depth);
    // The element of `instanceId` leaves `layer`; `instance` (may be null) is taken off it.
    static void RemoveStorageInstanceFromLayer(CRoom* room, CLayer* layer, int32_t instanceId,
                                               CInstance* instance);
};
