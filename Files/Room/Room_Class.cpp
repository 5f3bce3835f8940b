// Rooms: construction, clearing, copies, stored placements and the instance lists. The record
// reader (LoadFromChunk) is in Room_Load.cpp.
#include "Files/Room/Room_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/GC.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Event/Event_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Platform/Chain.h"

// Null while no room runs. A room's destructor points it at itself for as long as it takes, then
// puts the former value back.
CRoom* Run_Room = nullptr;

namespace
{
// Upper bound on the lines Debug prints, so a room with very many instances does not flood the
// console.
constexpr int32_t kDebugLineLimit = 1000;
constexpr int32_t kEventCleanUp = 12;

// Words of the room record.
constexpr uint32_t kWordSpeed = 4;
// Assign and CreateWADStorage treat these two words as flags: non-zero means the room has stored
// instances or tiles, zero means its stored list is not copied into a duplicate.
constexpr uint32_t kWordInstances = 12;
constexpr uint32_t kWordTiles = 13;

// The room whose whole deactivated list the last update walked while it was running: until
// another room's lists are updated, every instance of that list whose deactivated flag was cleared
// since is on the pending activation list, unless g_ActivationUnlisted says otherwise.
const CRoom* g_walkedRoom = nullptr;
// Holes in the deactivated list's array below which it is not compacted.
constexpr size_t kDeactiveHolesKept = 256;

// Walks the list and compares addresses without reading through `instance`, so it can be asked
// about an instance that belongs to another room. The cost grows with the list's length.
bool Holds(const RoomInstanceList& list, const CInstance* instance)
{
    for (const CInstance* at = list.m_pFirst; at; at = at->m_pNext)
        if (at == instance) return true;
    return false;
}

// A list copy that takes copies of the records the source's pointers reach.
RoomRecordList* CopyList(const RoomRecordList* list)
{
    return list ? list->Copy() : nullptr;
}

// A copy of a placement record on the engine heap; null for none.
uint8_t* CopyRecord(const uint8_t* record)
{
    if (!record) return nullptr;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(kRoomRecordSize, __FILE__, __LINE__, true));
    std::memcpy(copy, record, kRoomRecordSize);
    return copy;
}

// The list `list` with one more record at the end; the old block is freed when `owned`.
RoomRecordList* GrowList(RoomRecordList* list, bool owned)
{
    // A null list counts as empty, so the first record added to a room without a list gives a list
    // of one.
    const int32_t count = list ? list->m_Count : 0;
    RoomRecordList* grown = RoomRecordList::Make(count + 1, count + 1);
    for (int32_t i = 0; i < count; ++i)
    {
        // A null entry keeps its place in the new list, so the index of each later record is
        // unchanged.
        if (!list->m_pItems[i]) continue;
        // Pointers are aimed at the new block's own storage instead of being copied. The old ones
        // may point into the old block, which is freed below when owned.
        grown->m_pItems[i] = grown->OwnRecord(i);
        std::memcpy(grown->m_pItems[i], list->m_pItems[i], kRoomStoredRecordSize);
    }
    // The added entry has a record of its own but no contents yet; AddInstanceToStorage and
    // AddTileToStorage fill in its twelve words.
    grown->m_pItems[count] = grown->OwnRecord(count);
    if (owned) MemoryManager::Free(list);
    return grown;
}

// The running room is this room while its destructor runs events.
struct RunRoomScope
{
    CRoom* saved;
    explicit RunRoomScope(CRoom* room) : saved(Run_Room) { Run_Room = room; }
    ~RunRoomScope() { Run_Room = saved; }
};

// Drops the map's element array and sets it up again with `buckets` places. The size is stored
// before Init, which takes no argument and has to find it in the map.
void ResetMap(auto& map, int32_t buckets)
{
    MemoryManager::Free(map.m_elements);
    map.m_curSize = buckets;
    map.Init();
}
} // namespace

// Allocates header, pointer array and record storage as one block, so a single Free releases the
// whole list. `count` is the number of pointers, `owned` the number of records with room behind
// them; the pointers are not aimed at that room here, callers do it through OwnRecord.
RoomRecordList* RoomRecordList::Make(int32_t count, int32_t owned)
{
    // An empty list still gets room for one pointer. With 8-byte pointers, a count of 0 takes 8
    // bytes and a count of 3 takes 24, and the records follow directly after.
    const uint64_t pointers = uint64_t(count > 0 ? count : 1) * sizeof(uint8_t*);
    const uint64_t size =
        offsetof(RoomRecordList, m_pItems) + pointers + uint64_t(owned) * kRoomStoredRecordSize;
    auto* list = static_cast<RoomRecordList*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    list->m_Count = count;
    list->m_Owned = owned;
    return list;
}

// Finds the storage of record `i` behind the pointer array. The minimum of one pointer has to
// match Make, or the records would be looked for at the wrong offset. `i` must be below the
// `owned` count the list was made with.
uint8_t* RoomRecordList::OwnRecord(int32_t i)
{
    auto* records = reinterpret_cast<uint8_t*>(&m_pItems[m_Count > 0 ? m_Count : 1]);
    return records + size_t(i) * kRoomStoredRecordSize;
}

// The copy has storage for all of its records, wherever the source's pointers lead, so it stays
// valid after the source is freed. Null entries are passed over and keep their index.
RoomRecordList* RoomRecordList::Copy() const
{
    RoomRecordList* copy = Make(m_Count, m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (!m_pItems[i]) continue;
        copy->m_pItems[i] = copy->OwnRecord(i);
        std::memcpy(copy->m_pItems[i], m_pItems[i], kRoomStoredRecordSize);
    }
    return copy;
}

// The capacity doubles when full, going 0, 1, 2, 4, 8, so a run of appends seldom reallocates.
// Pointers into m_pItems do not survive an append that grows the array.
void RoomIdArray::Append(int32_t id)
{
    if (m_Count == m_Capacity)
    {
        const int32_t grown = m_Capacity ? m_Capacity * 2 : 1;
        m_pItems = static_cast<int32_t*>(
            MemoryManager::ReAlloc(m_pItems, uint64_t(grown) * sizeof(int32_t), __FILE__, __LINE__, false));
        m_Capacity = grown;
    }
    m_pItems[m_Count++] = id;
}

// Leaves the array empty but usable: with a count and capacity of 0, the next Append allocates
// afresh.
void RoomIdArray::Free()
{
    MemoryManager::Free(m_pItems);
    m_pItems = nullptr;
    m_Count = m_Capacity = 0;
}

// Nothing counts as inside while the base address is null, and a null pointer is never inside.
bool MemoryInWad(const void* pointer)
{
    const auto* at = static_cast<const uint8_t*>(pointer);
    return g_pWADBaseAddress && at && at >= g_pWADBaseAddress && at <= g_pWADEndAddress;
}

// The backgrounds and views have to exist before Clear, which resets them by writing through these
// pointers.
CRoom::CRoom()
{
    for (CBackVT*& background : m_pBackgrounds)
        background = new CBackVT();
    for (CViewVT*& view : m_pViews)
        view = new CViewVT();
    Clear();
    RemakeLookups();
}

// Empties the three maps at their present sizes, whereas RemakeLookups returns them to 128 places.
// The last element looked up is forgotten too, since that shortcut would otherwise outlive the map
// entries.
void CRoom::EmptyLayerLookups()
{
    ResetMap(m_LayerLookup, m_LayerLookup.m_curSize);
    ResetMap(m_ElementLookup, m_ElementLookup.m_curSize);
    ResetMap(m_InstanceElementLookup, m_InstanceElementLookup.m_curSize);
    m_pLastElementLookedUp = nullptr;
}

void CRoom::RemakeLookups()
{
    ResetMap(m_LayerLookup, 128);
    ResetMap(m_ElementLookup, 128);
    ResetMap(m_InstanceElementLookup, 128);
}

CRoom::~CRoom()
{
    // The Clean Up events below, and the clearing after them, see this room as the running one.
    // The former room comes back when the destructor's body ends.
    RunRoomScope running(this);
    if (g_isTarn)
    {
        for (CInstance* instance = m_Active.m_pFirst; instance;)
        {
            // Taken before the event runs, because the event's code may change the instance's
            // links.
            CInstance* next = instance->m_pNext;
            if (!(instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT)))
                Perform_Event(instance, instance, kEventCleanUp, 0);
            instance = next;
        }
        // Only the carried instances this room still holds are taken out: the list may carry
        // instances of a room that already let them go.
        for (int32_t i = 0; i < persnumb; ++i)
            if (persinst[i] && (Holds(m_Active, persinst[i]) || Holds(m_Deactive, persinst[i])))
                RemovePersistentInstance(persinst[i]);
    }
    // Runs while the background and view objects still exist, because resetting the settings
    // writes to them; they are deleted only afterwards.
    Clear();
    for (CBackVT*& background : m_pBackgrounds)
    {
        delete background;
        background = nullptr;
    }
    for (CViewVT*& view : m_pViews)
    {
        delete view;
        view = nullptr;
    }
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    QXStrFree(m_pName);
    m_pName = nullptr;
    // A room created later could get this same address and would then pass for the walked one,
    // letting UpdateActive skip a full walk it needs.
    if (g_walkedRoom == this) g_walkedRoom = nullptr;
}

// Returns the settings to their defaults without touching instances, live tiles or layers. Frees
// are guarded by the ownership flags, and the flags are cleared together with the pointers so that
// a second call frees nothing twice.
void CRoom::ResetSettings()
{
    // The stored lists and placement record this room owns are freed; shared ones are forgotten.
    if (m_ownsWADRoom) MemoryManager::Free(m_pWADRoom);
    if (m_ownsStorageInstances) MemoryManager::Free(m_pStorageInstances);
    if (m_ownsStorageTiles) MemoryManager::Free(m_pStorageTiles);
    m_pWADRoom = nullptr;
    m_pStorageInstances = m_pStorageTiles = nullptr;
    m_ownsWADRoom = m_ownsStorageInstances = m_ownsStorageTiles = false;
    QXStrFree(m_pCaption);
    m_pCaption = nullptr;
    QXStrFree(m_pCode);
    m_pCode = nullptr;
    if (m_ownsCode) delete m_code;
    m_code = nullptr;
    m_ownsCode = false;
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_hasPhysicsWorld = false;
    // The objects are kept and only their contents are replaced, so pointers to a room's
    // backgrounds and views stay good across a reset.
    for (CBackVT* background : m_pBackgrounds)
        *background = CBackVT();
    for (CViewVT* view : m_pViews)
    {
        // Outside g_isTarn a view keeps its camera through the reset; with g_isTarn it falls back
        // to the default of a new view.
        const int32_t camera = view->cameraID;
        *view = CViewVT();
        if (!g_isTarn) view->cameraID = camera;
    }
    m_enableViews = m_clearScreen = m_clearDisplayBuffer = false;
}

// Brings the room back to an empty state; the constructor, the destructor and Assign all use it.
// Layers go after the instances because ending an instance still takes it off its layer through
// CLayerManager. The collision tree is rebuilt last, when both instance lists are empty.
void CRoom::Clear()
{
    ResetSettings();
    ClearInstances();
    ClearDeactiveInstances();
    m_CreatedIds.Free();
    ClearTiles();
    CLayerManager::CleanRoomLayers(this);
    m_pLastElementLookedUp = nullptr;
    m_SeqElements.Free();
    RebuildTree(true);
    g_fast_collision_add_all_objects = false;
}

// Gives the room a placement record of its own with a speed of 30 and an empty tile list, freeing
// the earlier ones when owned. The stored instance list is left as it is.
void CRoom::CreateWADStorage()
{
    if (m_ownsWADRoom) MemoryManager::Free(m_pWADRoom);
    m_pWADRoom = static_cast<uint8_t*>(MemoryManager::Alloc(kRoomRecordSize, __FILE__, __LINE__, true));
    m_ownsWADRoom = true;
    Wad_SetWord<int32_t>(m_pWADRoom, kWordSpeed, 30);
    // Non-zero: the room keeps stored lists.
    Wad_SetWord<int32_t>(m_pWADRoom, kWordInstances, 1);
    Wad_SetWord<int32_t>(m_pWADRoom, kWordTiles, 1);
    if (m_ownsStorageTiles) MemoryManager::Free(m_pStorageTiles);
    m_pStorageTiles = RoomRecordList::Make(0, 0);
    m_ownsStorageTiles = true;
}

// Makes this room a copy of `source`: settings first, then physics world and layers, then stored
// placements, and live tiles and instances last. A null source leaves the room as it is, or
// cleared when `clearFirst` is set. The order matters because creating instances looks up this
// room's layers, stored list and physics world.
void CRoom::Assign(CRoom* source, bool clearFirst, bool createInstances)
{
    if (clearFirst) Clear();
    if (!source) return;

    QXStrFree(m_pCaption);
    // Strings are duplicated because each room frees its own; a shared pointer would be freed
    // twice.
    m_pCaption = source->m_pCaption ? QXStrDup(source->m_pCaption) : nullptr;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_showColour = source->m_showColour;
    QXStrFree(m_pCode);
    m_pCode = source->m_pCode ? QXStrDup(source->m_pCode) : nullptr;
    m_code = source->m_code;
    m_hasPhysicsWorld = source->m_hasPhysicsWorld;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixToMeters = source->m_physicsPixToMeters;
    for (int32_t i = 0; i < kRoomBackgroundCount; ++i)
        *m_pBackgrounds[i] = *source->m_pBackgrounds[i];
    m_enableViews = source->m_enableViews;
    m_clearScreen = source->m_clearScreen;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    for (int32_t i = 0; i < kRoomViewCount; ++i)
    {
        // The surface belongs to the receiving view, so its id is put back after the whole view is
        // overwritten.
        const int32_t surface = m_pViews[i]->surface_id;
        *m_pViews[i] = *source->m_pViews[i];
        m_pViews[i]->surface_id = surface;
        if (g_isTarn)
        {
            // Each room gets its own clone of the view's camera, so moving the camera in one does
            // not move it in the other. The id is -1 when no clone comes back.
            CCamera* camera = g_CM.CloneCamera(source->m_pViews[i]->cameraID);
            m_pViews[i]->cameraID = camera ? camera->GetID() : -1;
        }
    }
    // The source's world settings, before any instance needs the world for its body.
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = source->m_pPhysicsWorld ? new CPhysicsWorld(*source->m_pPhysicsWorld) : nullptr;
    CLayerManager::DuplicateRoomLayers(this, source);

    if (m_isDuplicate)
    {
        // A duplicate gets a private record instead of sharing the source's, so later changes to
        // its stored placements leave the source alone.
        CreateWADStorage();
        // CreateWADStorage has just made an empty tile list. It is dropped here so that the
        // pointer stays null unless the source has stored tiles to copy.
        MemoryManager::Free(m_pStorageTiles);
        m_pStorageTiles = nullptr;
        m_ownsStorageTiles = false;
        const uint8_t* record = source->m_pWADRoom;
        Wad_SetWord<int32_t>(m_pWADRoom, kWordSpeed, record ? Wad_IntWord(record, kWordSpeed) : 30);
        Wad_SetWord<int32_t>(m_pWADRoom, kWordInstances, 0);
        Wad_SetWord<int32_t>(m_pWADRoom, kWordTiles, 0);
        // A source without a record, or with a zero in this word, gives no stored instances. The
        // ownership flag follows the result, so a null copy is not marked as owned.
        if (record && Wad_IntWord(record, kWordInstances) != 0)
        {
            m_pStorageInstances = CopyList(source->m_pStorageInstances);
            m_ownsStorageInstances = m_pStorageInstances != nullptr;
        }
        if (record && Wad_IntWord(record, kWordTiles) != 0)
        {
            m_pStorageTiles = CopyList(source->m_pStorageTiles);
            m_ownsStorageTiles = m_pStorageTiles != nullptr;
        }
    }
    else
    {
        // What the source owns is copied, not shared: the source frees it when its list grows or
        // is cleared, or when it is assigned over, and this room would keep reading it. A record in
        // the data file, which no room frees, is shared.
        if (m_ownsWADRoom) MemoryManager::Free(m_pWADRoom);
        if (m_ownsStorageInstances) MemoryManager::Free(m_pStorageInstances);
        // An owned record is copied and one in the data file is shared. The flag below repeats the
        // source's answer but turns false when the pointer is null.
        m_pWADRoom = source->m_ownsWADRoom ? CopyRecord(source->m_pWADRoom) : source->m_pWADRoom;
        m_ownsWADRoom = source->m_ownsWADRoom && m_pWADRoom;
        m_pStorageInstances = source->m_ownsStorageInstances ? CopyList(source->m_pStorageInstances)
                                                             : source->m_pStorageInstances;
        m_ownsStorageInstances = source->m_ownsStorageInstances && m_pStorageInstances;
    }

    if (createInstances && source->m_pWADRoom)
    {
        // Builds instances from the stored list chosen above, while the tiles are read straight
        // from the source's list. Without `createInstances`, a room that is no duplicate takes
        // over the source's live tiles instead.
        CreateInstancesFromStorage();
        CreateTilesFromStorage(source->m_pStorageTiles);
    }
    else if (!m_isDuplicate)
    {
        CopyLiveTiles(source);
    }
    // Runs in both cases, so instances alive in the source are added on top of those just created
    // from storage.
    CopyLiveInstances(source);
}

// Turns each stored record into a live instance: fields first, then body, layer, room list, id map
// and collision entry. The instances keep the ids stored in the records. m_CreatedIds ends up with
// the ids made in this pass; without a stored list it is left as it was.
void CRoom::CreateInstancesFromStorage()
{
    const RoomRecordList* list = m_pStorageInstances;
    if (!list) return;
    m_CreatedIds.Free();
    for (int32_t i = 0; i < list->m_Count; ++i)
    {
        const uint8_t* record = list->m_pItems[i];
        if (!record) continue;
        const int32_t objectIndex = Wad_IntWord(record, 2);
        const int32_t id = Wad_IntWord(record, 3);
        // A negative object index names no object. An instance that was carried over is already
        // alive under this id, so creating it again would give two instances with one id.
        if (objectIndex < 0 || Run_IsCarriedInstance(id)) continue;

        auto* instance = new CInstance(float(Wad_IntWord(record, 0)), float(Wad_IntWord(record, 1)), id,
                                       objectIndex, true);
        instance->m_pCreationCode = Code_GetEntry(Wad_IntWord(record, 4));
        instance->m_pPreCreateCode = Code_GetEntry(Wad_IntWord(record, 11));
        instance->SetImageScaleX(Wad_FloatWord(record, 5));
        instance->SetImageScaleY(Wad_FloatWord(record, 6));
        instance->m_ImageSpeed = Wad_FloatWord(record, 7);
        instance->SetImageIndexExt(float(Wad_IntWord(record, 8)));
        // The word packs alpha in the top byte and the blend colour in the lower three. For
        // 0x80FFFFFF the blend is 0xFFFFFF and the alpha is 128 / 255, about 0.5.
        const uint32_t colour = uint32_t(Wad_IntWord(record, 9));
        instance->m_ImageBlend = colour & 0xFFFFFF;
        instance->m_ImageAlpha = float(colour >> 24) / 255.0f;
        instance->UpdatePlainDraw();
        instance->SetImageAngle(Wad_FloatWord(record, 10));
        Current_Object = instance->m_ObjectIndex;
        instance->CreatePhysicsBody(this);
        CLayer* layer = CLayerManager::GetLayerFromID(this, CLayerManager::GetLayerIDForInstance(this, id));
        CLayerManager::AddInstanceToLayer(this, layer, instance);
        AddGlobalObject(instance);
        InsertActiveByDepth(instance);
        CInstance::ms_ID2Instance->Insert(uint32_t(id), instance);
        CollisionInsert(instance);
        m_CreatedIds.Append(id);
    }
}

// Replaces the live tiles. Room is taken for the whole list, but null entries are skipped and the
// tiles are packed: a list of 5 with 2 nulls gives a capacity of 5 and a count of 3.
void CRoom::CreateTilesFromStorage(const RoomRecordList* list)
{
    ClearTiles();
    if (!list || list->m_Count <= 0) return;
    m_pTiles = static_cast<RTile*>(
        MemoryManager::Alloc(uint64_t(list->m_Count) * sizeof(RTile), __FILE__, __LINE__, true));
    m_tileCapacity = list->m_Count;
    for (int32_t i = 0; i < list->m_Count; ++i)
    {
        const uint8_t* record = list->m_pItems[i];
        if (!record) continue;
        RTile& tile = m_pTiles[m_tileCount++];
        // Resets the tile first, so fields that the record does not supply hold their defaults.
        tile = RTile();
        RTile_FromRecord(tile, record);
    }
}

// A plain byte copy of the tile array, with the capacity equal to the count. With no tiles in the
// source, this room ends up with none.
void CRoom::CopyLiveTiles(const CRoom* source)
{
    ClearTiles();
    if (!source->m_pTiles || source->m_tileCount <= 0) return;
    m_pTiles = static_cast<RTile*>(
        MemoryManager::Alloc(uint64_t(source->m_tileCount) * sizeof(RTile), __FILE__, __LINE__, true));
    m_tileCapacity = m_tileCount = source->m_tileCount;
    std::memcpy(static_cast<void*>(m_pTiles), source->m_pTiles, sizeof(RTile) * size_t(m_tileCount));
}

// Copies both instance lists, keeping each instance's id instead of taking a new one. Active
// copies are placed by depth and deactivated ones appended in the source's order, so equal depths
// also keep their relative order.
void CRoom::CopyLiveInstances(CRoom* source)
{
    for (CInstance* from = source->m_Active.m_pFirst; from; from = from->m_pNext)
    {
        auto* instance = new CInstance(from->m_x, from->m_y, from->m_ID, from->m_ObjectIndex, false);
        instance->Assign(from, true);
        AddGlobalObject(instance);
        InsertActiveByDepth(instance);
        CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
    }
    for (CInstance* from = source->m_Deactive.m_pFirst; from; from = from->m_pNext)
    {
        auto* instance = new CInstance(from->m_x, from->m_y, from->m_ID, from->m_ObjectIndex, false);
        instance->Assign(from, false);
        AddGlobalObject(instance);
        AppendDeactive(instance);
        CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
    }
}

// The old world goes first, so a refused scale leaves the room with none, not with an outdated
// one.
void CRoom::MakePhysicsWorld()
{
    delete m_pPhysicsWorld;
    m_pPhysicsWorld = nullptr;
    // A scale that cannot make a world leaves the room without one (the refusal names it).
    if (!CPhysicsWorld::ScaleAcceptable(m_physicsPixToMeters)) return;
    // With g_isTarn the step rate comes from the game timer, otherwise from the room's speed. The
    // frame rate is a fractional value, so it is cut to a whole number and held within the 32-bit
    // range.
    const int32_t updateSpeed = g_isTarn ? SaturatingTrunc<int32_t>(g_GameTimer.GetFPS()) : m_speed;
    m_pPhysicsWorld = new CPhysicsWorld(m_physicsPixToMeters, updateSpeed);
    m_pPhysicsWorld->SetGravity(float(m_physicsGravityX), float(m_physicsGravityY));
}

void CRoom::InsertActiveByDepth(const std::vector<CInstance*>& instances)
{
    // The same places as inserting them one after another, in one walk of the list: each goes
    // after the last instance already on it whose depth is not above its own, those of one place
    // in their depth order, equal depths in their given order. The walk from the end meets the
    // places in descending depth order; a depth that is not a number goes first, one at a time.
    std::vector<CInstance*> finite;
    // Depths that are not a number are kept out because they have no consistent order, which
    // stable_sort requires of its comparison.
    for (CInstance* instance : instances)
        if (!std::isnan(instance->m_depth)) finite.push_back(instance);
    std::stable_sort(finite.begin(), finite.end(),
                     [](const CInstance* a, const CInstance* b) { return a->m_depth < b->m_depth; });
    RoomInstanceList& list = m_Active;
    // `after` is not reset between instances, as each next depth is no greater than the last.
    // Putting depths 10 and 5 into a list of 0, 10, 20 places the new 10 behind the old 10, then
    // walks on to 0 and gives 0, 5, 10, 10, 20.
    CInstance* after = list.m_pLast;
    for (auto it = finite.rbegin(); it != finite.rend(); ++it)
    {
        CInstance* instance = *it;
        while (after && !(after->m_sortedDepth <= instance->m_depth))
            after = after->m_pPrev;
        ++list.m_Count;
        // The list is ordered by this snapshot, not by m_depth. A later change of m_depth leaves
        // the order intact until ReinsertActiveByDepth refreshes it.
        instance->m_sortedDepth = instance->m_depth;
        instance->m_pRoomList = &list;
        instance->m_pPrev = after;
        instance->m_pNext = after ? after->m_pNext : list.m_pFirst;
        (after ? after->m_pNext : list.m_pFirst) = instance;
        (instance->m_pNext ? instance->m_pNext->m_pPrev : list.m_pLast) = instance;
    }
    for (CInstance* instance : instances)
        if (std::isnan(instance->m_depth)) InsertActiveByDepth(instance);
}

// Searches from the end for the last instance whose sorted depth is not above the new one. A depth
// of 5 put into 1, 5, 9 lands behind the existing 5, so equal depths stay in order of arrival. The
// instance must be on no list, as its links are overwritten.
void CRoom::InsertActiveByDepth(CInstance* instance)
{
    RoomInstanceList& list = m_Active;
    ++list.m_Count;
    CInstance* after = list.m_pLast;
    // A depth that is not a number compares false everywhere and goes first.
    while (after && !(after->m_sortedDepth <= instance->m_depth))
        after = after->m_pPrev;
    instance->m_sortedDepth = instance->m_depth;
    instance->m_pRoomList = &list;
    instance->m_pPrev = after;
    if (after)
    {
        instance->m_pNext = after->m_pNext;
        after->m_pNext = instance;
    }
    else
    {
        instance->m_pNext = list.m_pFirst;
        list.m_pFirst = instance;
    }
    if (instance->m_pNext)
        instance->m_pNext->m_pPrev = instance;
    else
        list.m_pLast = instance;
}

bool CRoom::OnActiveList(const CInstance* instance) const
{
    // The deactivated list holds the instances flagged so; an instance on neither list has no
    // links. Checking the flags and links keeps this O(1) for rooms of many instances.
    if (instance->m_InstFlags & (INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVE_LIST)) return false;
    // The first instance has no predecessor and is recognised by the list head; for the others,
    // the predecessor must point back at the instance.
    return m_Active.m_pFirst == instance || (instance->m_pPrev && instance->m_pPrev->m_pNext == instance);
}

bool CRoom::UnlinkActive(CInstance* instance)
{
    if (!OnActiveList(instance)) return false;
    Unlink(m_Active, instance);
    return true;
}

// An instance that is not on the active list is left alone, so a deactivated one is not pulled
// back in by a change of depth. The instance moves behind others of equal depth.
void CRoom::ReinsertActiveByDepth(CInstance* instance)
{
    if (!UnlinkActive(instance)) return;
    InsertActiveByDepth(instance);
}

CInstance* CRoom::AddInstance(float x, float y, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    instance->CreatePhysicsBody(this);
    AddInstance(instance);
    return instance;
}

// The depth is overwritten before the instance is added, because its place in the active list is
// worked out from m_depth at that moment.
CInstance* CRoom::AddInstance(float x, float y, int32_t depth, int32_t objectIndex)
{
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    instance->m_depth = float(depth);
    instance->CreatePhysicsBody(this);
    AddInstance(instance);
    return instance;
}

CInstance* CRoom::AddInstance(float x, float y, CLayer* layer, int32_t objectIndex)
{
    // Without a layer no instance is made, and the id counter does not advance either.
    if (!layer) return nullptr;
    auto* instance = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    instance->m_depth = float(layer->m_depth);
    instance->CreatePhysicsBody(this);
    AddGlobalObject(instance);
    InsertActiveByDepth(instance);
    CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
    // Puts the instance on the layer the caller chose. That is why this overload repeats the steps
    // of AddInstance(CInstance*), which leaves the placing to CLayerManager::AddInstance.
    CLayerManager::AddInstanceToLayer(this, layer, instance);
    Object_InheritCollisionFlag(instance->m_pObject);
    CollisionInsert(instance);
    return instance;
}

void CRoom::AddInstance(CInstance* instance)
{
    AddGlobalObject(instance);
    InsertActiveByDepth(instance);
    CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
    CLayerManager::AddInstance(this, instance);
    Object_InheritCollisionFlag(instance->m_pObject);
    CollisionInsert(instance);
}

// Takes the instance off its layer, the id map and its room list without ending it. The instance
// must be on one of this room's lists: whatever is not on m_Deactive is unlinked as active, which
// is why the destructor asks Holds first.
void CRoom::TakeOut(CInstance* instance)
{
    CLayerManager::RemoveInstance(this, instance);
    // The id map is gone when the room table's static destructor ends a run that did not shut
    // down (an uncaught error's exit) after the map's.
    if (CInstance::ms_ID2Instance) CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
    Unlink(instance->m_pRoomList == &m_Deactive ? m_Deactive : m_Active, instance);
}

// Without garbage collection the instance is deleted at once and `dropRoot` has no effect. With
// it, the instance is only disconnected and its memory is left to the collector; passing false for
// `dropRoot` keeps it registered as a global object.
void CRoom::DeleteInstance(CInstance* instance, bool dropRoot)
{
    TakeOut(instance);
    if (!g_fGarbageCollection)
    {
        RemoveGlobalObject(instance);
        delete instance;
        return;
    }
    instance->DisconnectFromLists();
    if (dropRoot) RemoveGlobalObject(instance);
}

void CRoom::RemovePersistentInstance(CInstance* instance)
{
    TakeOut(instance);
    // Off the pending lists, the collision tracking and its type's lists, as a deleted instance,
    // but it keeps its type: the next room's start puts it on that type's lists again.
    RemoveFromActiveLists(instance);
    CollisionRemove(instance);
    if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
    if (instance->m_pOldObject)
    {
        instance->m_pOldObject->RemoveInstance(instance);
        instance->m_pOldObject = nullptr;
    }
}

// Compares the instance's list pointer with this room's two lists. An instance on neither is left
// entirely alone, its global registration included.
void CRoom::RemoveDeadInstance(CInstance* instance)
{
    for (RoomInstanceList* list : {&m_Deactive, &m_Active})
    {
        if (instance->m_pRoomList != list) continue;
        RemoveGlobalObject(instance);
        Unlink(*list, instance);
        return;
    }
}

// Runs Clean Up for the persistent instances on the active list, the ones that the destructor's
// own pass leaves out. The instances stay on the list.
void CRoom::CleanPersistent()
{
    for (CInstance* instance = m_Active.m_pFirst; instance;)
    {
        CInstance* next = instance->m_pNext;
        if (instance->m_InstFlags & INSTANCE_PERSISTENT) Perform_Event(instance, instance, kEventCleanUp, 0);
        instance = next;
    }
}

// Deletes the marked instances of both lists. The count of marked ones decides how: up to 250
// leave the collision tree one by one, from 251 on the tree is dropped first and rebuilt once at
// the end.
void CRoom::RemoveMarked()
{
    const int32_t marked = CInstance::ms_markedCount;
    const bool manyAtOnce = marked >= 251;
    // Dropping the tree and rebuilding it once is cheaper than removing many entries one by one.
    if (manyAtOnce) CollisionDestroyTree();
    if (marked > 0)
    {
        for (RoomInstanceList* list : {&m_Active, &m_Deactive})
        {
            for (CInstance* instance = list->m_pFirst; instance;)
            {
                // DeleteInstance clears the links and may free the instance, so the next one has
                // to be read beforehand.
                CInstance* next = instance->m_pNext;
                if (instance->Marked())
                {
                    g_InstanceChangeDepth.Remove(instance);
                    DeleteInstance(instance, true);
                    --CInstance::ms_markedCount;
                }
                instance = next;
            }
            // Once the count is used up, the second list need not be walked. With 3 marked
            // instances, all active, the deactivated list is skipped.
            if (CInstance::ms_markedCount <= 0) break;
        }
    }
    if (manyAtOnce) RebuildTree(false);
    CInstance::ms_markedCount = 0;
}

// Takes the instance off `list`, which must be the one it is on. For the deactivated list its slot
// in m_deactiveInOrder is emptied as well; erasing the slot would shift all later ones and make
// each removal cost a pass over the array.
void CRoom::Unlink(RoomInstanceList& list, CInstance* instance)
{
    Chain_Unlink(instance, list.m_pFirst, list.m_pLast);
    instance->m_pNext = instance->m_pPrev = nullptr;
    instance->m_pRoomList = nullptr;
    --list.m_Count;
    if (&list != &m_Deactive || instance->m_deactiveSlot < 0) return;
    m_deactiveInOrder[size_t(instance->m_deactiveSlot)] = nullptr;
    instance->m_deactiveSlot = -1;
    ++m_deactiveHoles;
    if (m_Deactive.m_Count == 0)
    {
        m_deactiveInOrder.clear();
        m_deactiveHoles = 0;
        return;
    }
    // Compacts when there are more than 256 holes and they make up over half of the array. With
    // 600 slots, 300 holes are still kept, and the 301st leads to an array of 299. The cost is
    // thus spread over many removals.
    if (m_deactiveHoles <= kDeactiveHolesKept || m_deactiveHoles * 2 <= m_deactiveInOrder.size()) return;
    // Compacted, the order kept: the places stay in list order.
    size_t kept = 0;
    for (CInstance* held : m_deactiveInOrder)
    {
        if (!held) continue;
        held->m_deactiveSlot = int32_t(kept);
        m_deactiveInOrder[kept++] = held;
    }
    m_deactiveInOrder.resize(kept);
    m_deactiveHoles = 0;
}

// Adds to the end of both the list and the slot array, so ascending slots follow list order;
// UpdateActive(changed) sorts by slot and depends on this. The flag set here is what OnActiveList
// checks.
void CRoom::AppendDeactive(CInstance* instance)
{
    instance->m_pNext = nullptr;
    instance->m_pPrev = m_Deactive.m_pLast;
    if (m_Deactive.m_pLast)
        m_Deactive.m_pLast->m_pNext = instance;
    else
        m_Deactive.m_pFirst = instance;
    m_Deactive.m_pLast = instance;
    ++m_Deactive.m_Count;
    instance->m_pRoomList = &m_Deactive;
    instance->m_deactiveSlot = int32_t(m_deactiveInOrder.size());
    m_deactiveInOrder.push_back(instance);
    instance->m_InstFlags |= INSTANCE_IN_DEACTIVE_LIST;
}

// Walks the whole deactivated list for instances whose flag was cleared. They are collected first
// and moved afterwards, since unlinking resets the link the walk follows.
void CRoom::UpdateActive()
{
    std::vector<CInstance*> activated;
    for (CInstance* instance = m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
        if (!instance->Deactivated()) activated.push_back(instance);
    if (this == Run_Room)
    {
        // For the running room, this full walk is the starting point from which the pending list
        // is complete, so the shorter update may be used from here on.
        g_walkedRoom = this;
        g_ActivationUnlisted = false;
    }
    MoveActivated(activated);
}

// Updates from the pending list and so avoids walking a long deactivated list. It falls back to
// the full walk when this is not the running room, was not the last one walked, or an activation
// went unlisted. `changed` should hold an instance at most once, as each collected entry is
// unlinked.
void CRoom::UpdateActive(const PendingInstanceList& changed)
{
    if (this != Run_Room || g_walkedRoom != this || g_ActivationUnlisted)
    {
        UpdateActive();
        return;
    }
    // The instances of the deactivated list with a clear flag are the listed ones on it: in the
    // list's order (their places in DeactiveInOrder), they are the ones the whole walk would meet.
    std::vector<CInstance*> activated;
    for (int32_t i = 0; i < changed.m_Used; ++i)
    {
        CInstance* instance = changed.m_pItems[i];
        if (instance && instance->m_pRoomList == &m_Deactive && !instance->Deactivated())
            activated.push_back(instance);
    }
    // Slots 7, 2 and 5 are handled as 2, 5, 7. The order matters because instances of equal depth
    // enter the active list in the order given here.
    std::sort(activated.begin(), activated.end(),
              [](const CInstance* a, const CInstance* b) { return a->m_deactiveSlot < b->m_deactiveSlot; });
    MoveActivated(activated);
}

// Moves the given instances to the active list, then walks that list for deactivated ones and
// moves those the other way. Object lists and layers are told of each move. An instance activated
// here stays, because its deactivated flag is clear.
void CRoom::MoveActivated(const std::vector<CInstance*>& activated)
{
    for (CInstance* instance : activated)
    {
        Unlink(m_Deactive, instance);
        // Cleared by hand because Unlink does not touch the flag; left set, OnActiveList would
        // deny that the instance is active.
        instance->m_InstFlags &= ~INSTANCE_IN_DEACTIVE_LIST;
        if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        CLayerManager::UpdateInstanceActivation(Run_Room, instance);
    }
    InsertActiveByDepth(activated);
    for (CInstance* instance = m_Active.m_pFirst; instance;)
    {
        // AppendDeactive sets the instance's next link to null, which would end this walk early.
        CInstance* next = instance->m_pNext;
        if (instance->Deactivated())
        {
            Unlink(m_Active, instance);
            AppendDeactive(instance);
            if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
            CLayerManager::UpdateInstanceActivation(Run_Room, instance);
        }
        instance = next;
    }
}

// Finishes an instance that the caller has already unlinked from its room list. Unlike
// DeleteInstance it always drops the global registration, and then deletes the instance or leaves
// it to the collector.
void CRoom::EndInstance(CInstance* instance)
{
    CLayerManager::RemoveInstance(this, instance);
    // The id map is gone when the room table's static destructor ends a run that did not shut
    // down (an uncaught error's exit) after the map's.
    if (CInstance::ms_ID2Instance) CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
    RemoveGlobalObject(instance);
    if (g_fGarbageCollection)
        instance->DisconnectFromLists();
    else
        delete instance;
}

void CRoom::ClearInstances()
{
    // Starts again from the head each time instead of keeping a next pointer, so it holds up if
    // ending one instance removes others.
    while (CInstance* instance = m_Active.m_pFirst)
    {
        // Unlinked first: disconnecting may look for the instance in the running room's lists.
        Unlink(m_Active, instance);
        // The pending lists must forget the instance before it ends, or a later update would
        // follow a pointer to freed memory.
        g_InstanceChangeDepth.Remove(instance);
        g_InstanceChangeArray.Remove(instance);
        g_InstanceActivateDeactive.Remove(instance);
        EndInstance(instance);
    }
}

void CRoom::ClearDeactiveInstances()
{
    // Unlinking the last instance also empties the slot array and its count of holes.
    while (CInstance* instance = m_Deactive.m_pFirst)
    {
        Unlink(m_Deactive, instance);
        EndInstance(instance);
    }
}

// Adds a placement to the stored list and returns its new id. No live instance is made;
// CreateInstancesFromStorage reads the record later. A list the room does not own is copied and
// left unfreed, and from then on the room owns its list.
int32_t CRoom::AddInstanceToStorage(float x, float y, int32_t objectIndex)
{
    m_pStorageInstances = GrowList(m_pStorageInstances, m_ownsStorageInstances);
    m_ownsStorageInstances = true;
    uint8_t* record = m_pStorageInstances->m_pItems[m_pStorageInstances->m_Count - 1];
    const int32_t id = Room_NextInstanceId();
    // Not-a-number and positions beyond the 32-bit range have no plain conversion.
    Wad_SetWord<int32_t>(record, 0, TruncToInt32(x));
    Wad_SetWord<int32_t>(record, 1, TruncToInt32(y));
    Wad_SetWord<int32_t>(record, 2, objectIndex);
    Wad_SetWord<int32_t>(record, 3, id);
    // Words 4 and 11 are the creation and pre-creation code indices; -1 is stored for a placement
    // without either.
    Wad_SetWord<int32_t>(record, 4, -1);
    Wad_SetWord<float>(record, 5, 1.0f);
    Wad_SetWord<float>(record, 6, 1.0f);
    Wad_SetWord<float>(record, 7, 1.0f);
    Wad_SetWord<int32_t>(record, 8, 0);
    // Read back as a blend of 0xFFFFFF and an alpha of 255 / 255, so the instance is drawn
    // untinted and opaque.
    Wad_SetWord<int32_t>(record, 9, int32_t(0xFFFFFFFFu));
    Wad_SetWord<float>(record, 10, 0.0f);
    Wad_SetWord<int32_t>(record, 11, -1);
    return id;
}

// Adds a tile record in the word order that RTile_FromRecord reads. The live tiles do not change.
// Position and depth are stored as whole numbers, so an x of 12.7 becomes 12 and -3.9 becomes -3.
int32_t CRoom::AddTileToStorage(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                                float x, float y, float depth, float xscale, float yscale, uint32_t colour)
{
    m_pStorageTiles = GrowList(m_pStorageTiles, m_ownsStorageTiles);
    m_ownsStorageTiles = true;
    uint8_t* record = m_pStorageTiles->m_pItems[m_pStorageTiles->m_Count - 1];
    // Tile ids come from their own counter, apart from the instance ids, and the counter is raised
    // before use.
    const int32_t id = ++g_RoomMaxTileId;
    Wad_SetWord<int32_t>(record, 0, TruncToInt32(x));
    Wad_SetWord<int32_t>(record, 1, TruncToInt32(y));
    Wad_SetWord<int32_t>(record, 2, background);
    Wad_SetWord<int32_t>(record, 3, left);
    Wad_SetWord<int32_t>(record, 4, top);
    Wad_SetWord<int32_t>(record, 5, width);
    Wad_SetWord<int32_t>(record, 6, height);
    Wad_SetWord<int32_t>(record, 7, TruncToInt32(depth));
    Wad_SetWord<int32_t>(record, 8, id);
    Wad_SetWord<float>(record, 9, xscale);
    Wad_SetWord<float>(record, 10, yscale);
    Wad_SetWord<int32_t>(record, 11, int32_t(colour));
    return id;
}

// Leaves an owned empty list in place of null. A list that is not owned is only let go of, not
// freed.
void CRoom::ClearStorageTiles()
{
    if (m_ownsStorageTiles) MemoryManager::Free(m_pStorageTiles);
    m_pStorageTiles = RoomRecordList::Make(0, 0);
    m_ownsStorageTiles = true;
}

// With an empty list instead of null, CreateInstancesFromStorage still runs and clears
// m_CreatedIds.
void CRoom::ClearStorageInstances()
{
    if (m_ownsStorageInstances) MemoryManager::Free(m_pStorageInstances);
    m_pStorageInstances = RoomRecordList::Make(0, 0);
    m_ownsStorageInstances = true;
}

void CRoom::AddSeqInstance(int32_t elementId)
{
    m_SeqElements.Append(elementId);
}

// Fills the gap with the last id, so order is not kept: removing 7 from 4, 7, 9, 2 gives 4, 2, 9.
// Only the first match goes, and an unknown id changes nothing.
void CRoom::RemoveSeqInstance(int32_t elementId)
{
    for (int32_t i = 0; i < m_SeqElements.m_Count; ++i)
    {
        if (m_SeqElements.m_pItems[i] != elementId) continue;
        m_SeqElements.m_pItems[i] = m_SeqElements.m_pItems[m_SeqElements.m_Count - 1];
        --m_SeqElements.m_Count;
        return;
    }
}

void CRoom::ClearTiles()
{
    MemoryManager::Free(m_pTiles);
    m_pTiles = nullptr;
    m_tileCount = m_tileCapacity = 0;
    m_LastTile = -1;
}

// Prints address, depth and object name in list order. The depth shown is m_depth, so the column
// can look unsorted when a depth changed after its instance was placed.
void CRoom::Debug()
{
    dbg_csol->Output("Dump active list\n");
    int32_t lines = 0;
    for (CInstance* instance = m_Active.m_pFirst; instance && lines < kDebugLineLimit;
         instance = instance->m_pNext)
    {
        const CObjectVT* type = Object_GetType(instance->m_ObjectIndex);
        dbg_csol->Output("0x%p\t%f\t%s\n", static_cast<void*>(instance), double(instance->m_depth),
                         type && type->m_pName ? type->m_pName : "<undefined>");
        ++lines;
    }
}

// Fills a tile from the twelve words that AddTileToStorage writes. Whole-number position and depth
// become floats, while the two scales are stored as floats already.
void RTile_FromRecord(RTile& tile, const uint8_t* record)
{
    tile.x = float(Wad_IntWord(record, 0));
    tile.y = float(Wad_IntWord(record, 1));
    tile.index = Wad_IntWord(record, 2);
    tile.xo = Wad_IntWord(record, 3);
    tile.yo = Wad_IntWord(record, 4);
    tile.w = Wad_IntWord(record, 5);
    tile.h = Wad_IntWord(record, 6);
    tile.depth = float(Wad_IntWord(record, 7));
    tile.id = Wad_IntWord(record, 8);
    tile.xscale = Wad_FloatWord(record, 9);
    tile.yscale = Wad_FloatWord(record, 10);
    // Alpha sits in the top byte: 0x40FFFFFF gives a blend of 0xFFFFFF and an alpha of 64 / 255,
    // about 0.25.
    const uint32_t colour = uint32_t(Wad_IntWord(record, 11));
    tile.blend = int32_t(colour & 0xFFFFFF);
    tile.alpha = float(colour >> 24) / 255.0f;
    // The record has no word for visibility, so a tile made from storage starts out visible.
    tile.visible = true;
}
