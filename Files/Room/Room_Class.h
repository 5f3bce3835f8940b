#pragma once
// A room: either a template (read from the ROOM chunk, or made by scripts) or a run-time copy
// that a room start builds from a template (CRoom::Assign). A room holds its settings, eight
// legacy background slots, eight views, its placed instances and legacy tiles (as stored records
// in a template, as live objects in a run-time room), its layers with their lookups, an optional
// physics world, and two lists of live instances: the active list, sorted by depth, and the
// deactivated list. Every live instance of a run-time room is on exactly one of the two, the one
// its deactivated flag names once UpdateActive has run. Main thread only.
//
// The room record of the data file (QXRoom), 32-bit little-endian words, offsets absolute (0 =
// none), every list a count followed by that many offsets:
//   0 name, 4 caption, 8 width, 12 height, 16 speed, 20 persistent, 24 colour (0xBBGGRR),
//   28 show colour, 32 creation code id (-1 none), 36 flags (bit 0 enable views, bit 1 clear the
//   view background, bit 2 do not clear the display buffer; 0x20000 and up: a layer list,
//   0x30000 and up: also a sequence list), 40 background list, 44 view list, 48 placed-instance
//   list, 52 legacy tile list; from file version 6: 56 physics world, 60-72 not read, 76 and 80
//   gravity (f32), 84 pixels to metres (f32); 88 layer list, 92 sequence list.
// Background record, ten words: visible, foreground, background index, x, y, tile horizontally,
// tile vertically, horizontal speed, vertical speed, stretch. View record, fourteen words:
// visible, view x, y, width, height, port x, y, width, height, horizontal and vertical border,
// horizontal and vertical speed, followed object. Placed-instance record, 48 bytes: x, y, object
// index (negative: skipped), id, creation code, x scale (f32), y scale (f32), image speed (f32),
// image index, colour (low 24 bits blend, top 8 alpha), angle (f32), pre-creation code. Legacy
// tile record, 48 bytes: x, y, background index, source left, source top, width, height, depth,
// tile id, x scale (f32), y scale (f32), colour.
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/HashMap.h"

class CInstance;
class CPhysicsWorld;
class PendingInstanceList;
class CCode;
struct WadReader;

constexpr int32_t kRoomBackgroundCount = 8;
// Byte size of a placed-instance record and of a legacy tile record.
constexpr uint32_t kRoomStoredRecordSize = 48;
// Byte size of the room record up to the sequence-list word.
constexpr uint32_t kRoomRecordSize = 96;

// Flags word values of the room record from which it holds a layer list, and a sequence list.
constexpr uint32_t kRoomFlagsLayers = 0x20000;
constexpr uint32_t kRoomFlagsSequences = 0x30000;

// One legacy background slot.
struct CBackVT
{
    bool visible = false;
    bool foreground = false;
    int32_t index = -1; // background index
    float x = 0, y = 0;
    bool htiled = true, vtiled = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

// A list of instances through their own next and previous links.
struct RoomInstanceList
{
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;
};

// A growable array of 32-bit values with a count (ids of created instances, sequence elements).
struct RoomIdArray
{
    int32_t* m_pItems = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;

    void Append(int32_t id);
    void Free();
};

class CRoom
{
public:
    int32_t m_LastTile = -1; // index of the legacy tile last found or added
    char* m_pCaption = nullptr;
    int32_t m_speed = 30;
    int32_t m_width = 640, m_height = 480;
    bool m_persistent = false; // the room is kept when left
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    CBackVT* m_pBackgrounds[kRoomBackgroundCount] = {};
    bool m_enableViews = false;
    bool m_clearScreen = false;             // clear the window with its colour before the views
    bool m_clearDisplayBuffer = false;      // clear the application surface before drawing
    CViewVT* m_pViews[kRoomViewCount] = {}; // owned; null until the room reads or makes the view
    char* m_pCode = nullptr;                // source text of the creation code ("" when compiled)
    CCode* m_code = nullptr;                // creation code, shared between a template and its copies
    bool m_hasPhysicsWorld = false;
    int32_t m_physicsGravityX = 0, m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0;
    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
    RoomIdArray m_CreatedIds;                 // ids of the placed instances the last Assign created, in order
    uint8_t* m_pWADRoom = nullptr;            // placement record: in the data file, or m_pOwnRecord
    CPhysicsWorld* m_pPhysicsWorld = nullptr; // owned; null when the room has no physics
    int32_t m_tileCount = 0, m_tileCapacity = 0;
    RTile* m_pTiles = nullptr; // live legacy tiles (engine heap)
    RoomRecordList* m_pStorageTiles = nullptr;
    RoomRecordList* m_pStorageInstances = nullptr;
    char* m_pName = nullptr;
    bool m_isDuplicate = false; // owns copies of its stored lists
    CLayerList m_Layers;        // in depth order
    // The three id lookups. Ids are compared, not only their hashes (FindCheckKey and
    // DeleteCheckKey): ids from scripts may be any 32-bit number, and k and k + 2^31 share a hash.
    CHashMap<int, CLayer*, 7> m_LayerLookup;
    CHashMap<LayerElementKey, CLayerElementBase*, 7> m_ElementLookup;
    CLayerElementBase* m_pLastElementLookedUp = nullptr;
    CHashMap<int, CLayerInstanceElement*, 7> m_InstanceElementLookup;
    RoomIdArray m_SeqElements;    // ids of the sequence elements that play a sequence instance
    CRoomLayerIndex m_LayerIndex; // layers by depth and by case-folded name, kept with the list

    // An empty room with the defaults above.
    CRoom();
    // Runs Clean Up for the room's plain active instances (newer layout), takes the persistent
    // instances out, frees what the room owns.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults: live instances, tiles and layers destroyed, stored lists forgotten.
    void Clear();
    // Makes the room a template of the record at file offset `record`: settings, backgrounds,
    // views, stored placements, layers. The reader checks every field, list and code id; false
    // on damage (the fault names the room).
    bool LoadFromChunk(WadReader& wad, uint64_t record);
    // Gives a room made at run time a placement record of its own with empty stored tiles.
    void CreateWADStorage();
    // Fills the room from `source` (see the Algorithms of room copies): settings, views and
    // cameras, physics, layers, placements; with `createInstances` the source's placed
    // instances and stored tiles become live ones (their ids in m_CreatedIds). A null source only
    // clears (when asked).
    void Assign(CRoom* source, bool clearFirst, bool createInstances);

    // A new live instance with the next instance id at (x, y), inserted by depth, on a layer,
    // in the collision tree. The depth form sets the depth first; the layer form puts it on that
    // layer at the layer's depth (null for a null layer).
    CInstance* AddInstance(float x, float y, int32_t objectIndex);
    CInstance* AddInstance(float x, float y, int32_t depth, int32_t objectIndex);
    CInstance* AddInstance(float x, float y, CLayer* layer, int32_t objectIndex);
    // Links an existing instance into the room: a collector root, into the active list by depth
    // and the id map, onto a layer, into the collision tree.
    void AddInstance(CInstance* instance);
    // Takes the instance off its layer, out of the id map and its list, and ends it: with the
    // collector on it is disconnected from its lists (and, with `dropRoot`, stops being a root),
    // the collector frees it later; otherwise it is deleted at once.
    void DeleteInstance(CInstance* instance, bool dropRoot);
    // As DeleteInstance, but the instance stays a root, keeps its type link and is never freed:
    // it can be put into the next room.
    void RemovePersistentInstance(CInstance* instance);
    // Unlinks the instance from whichever list holds it; it stops being a collector root and
    // stays in the id map and on its layer.
    void RemoveDeadInstance(CInstance* instance);
    // Runs Clean Up (type 12) for every persistent active instance, in list order.
    void CleanPersistent();
    // Ends every instance marked for removal (active list, then deactivated list while marked
    // ones remain). 251 or more at once drop the collision tree and rebuild it after.
    void RemoveMarked();
    // Moves instances between the two lists by their deactivated flag.
    void UpdateActive();
    // The same for the running room after activation changes, each instance whose flag changed
    // being on `changed`: the deactivated list is not walked, its instances with a clear flag are
    // taken from `changed` (the whole walk is made instead when that cannot be known: another
    // room's lists were updated since the last whole walk, or g_ActivationUnlisted).
    void UpdateActive(const PendingInstanceList& changed);
    // Links the instance at the end of the deactivated list, with flag 0x80000.
    void AppendDeactive(CInstance* instance);
    // The deactivated list's instances in its order, with holes (null) where instances left it:
    // an array walk reads ahead where the list's links make each step wait on memory.
    const std::vector<CInstance*>& DeactiveInOrder() const { return m_deactiveInOrder; }
    // Moves an instance of the active list to its place for its current depth (nothing for an
    // instance that is deactivated or on no list).
    void ReinsertActiveByDepth(CInstance* instance);
    // End every instance of the active (respectively deactivated) list, leaving it empty.
    void ClearInstances();
    void ClearDeactiveInstances();

    // Stored placements of a template. The new instance id (room_maxid + 1), and the new tile id
    // (room_maxtileid + 1). Positions and depths are cut to whole numbers, INT32_MIN for
    // not-a-number or beyond the 32-bit range.
    int32_t AddInstanceToStorage(float x, float y, int32_t objectIndex);
    int32_t AddTileToStorage(int32_t background, int32_t left, int32_t top, int32_t width, int32_t height,
                             float x, float y, float depth, float xscale, float yscale, uint32_t colour);
    // Empty the stored tiles (respectively instances): the room places none any more.
    void ClearStorageTiles();
    void ClearStorageInstances();
    // The sequence-element list: append; remove the first equal id (the last moves into its
    // place; an id not there is ignored).
    void AddSeqInstance(int32_t elementId);
    void RemoveSeqInstance(int32_t elementId);
    // Frees the live tiles: count and capacity 0, last tile -1.
    void ClearTiles();
    // "Dump active list\n", then "0x%p\t%f\t%s\n" (address, depth, object name) per active
    // instance on the debug console, at most 1000 lines.
    void Debug();

    // Inserts by depth: after the last instance whose sorted depth is at most the instance's
    // depth (walking from the end), first when there is none or the depth is not a number. The
    // sorted depth becomes the depth; the count grows by 1.
    void InsertActiveByDepth(CInstance* instance);
    // Inserts every one of `instances` where inserting them one after another would, in one walk
    // of the list plus a sort (activating thousands of instances at once stays linear in the list).
    void InsertActiveByDepth(const std::vector<CInstance*>& instances);
    // The layer, element and instance element lookups emptied (their bucket counts kept), the
    // element cache cleared.
    void EmptyLayerLookups();
    // Unlinks an instance of the active list (count - 1, links cleared); it stays a root and in
    // the id map. False, nothing changed, when it is not on the active list (an O(1) test).
    bool UnlinkActive(CInstance* instance);
    bool OnActiveList(const CInstance* instance) const;

    // Legacy tiles of a run-time room (Room_Tiles.cpp). Indices are positions in m_pTiles; depths
    // compare exactly. A tile covers [x, x + w × xscale) × [y, y + h × yscale), ends swapped for
    // a negative scale.
    // Appends a copy of `tile` under the next tile id (room_maxtileid + 1, whatever id it held)
    // and returns its index; a full array grows to count + 10.
    int32_t AddTile(const RTile& tile);
    // The index of the tile of `id`, -1 when none.
    int32_t FindTile(int32_t id);
    // Removes the tile at `index` (out of range: nothing); the last one frees the array.
    void DeleteTile(int32_t index);
    // Puts the tiles in descending depth order, equal depths keeping their order.
    void SortTiles();
    // Visible off or on, removal, a move by (dx, dy), a new depth: for every tile at `depth`.
    void HideTilesDepth(float depth);
    void ShowTilesDepth(float depth);
    void DeleteTilesDepth(float depth);
    void ShiftTilesDepth(float depth, float dx, float dy);
    void ChangeTilesDepth(float from, float to);
    // The tile at `depth` covering (x, y) whose centre is nearest the point (the lowest index on
    // a tie), -1 when none; and removing every tile at `depth` covering the point.
    int32_t FindTileAtDepth(float depth, float x, float y);
    void DeleteTilesAtDepth(float depth, float x, float y);
    // Once per step (Room_Scroll.cpp): the layers move by their speeds and background, sprite and
    // tilemap elements advance their animation (newer data layout only); the eight legacy
    // background slots move by their speeds.
    void UpdateLayers();
    void ScrollBackground();

private:
    bool LoadRecord(WadReader& wad, uint64_t record);
    bool LoadBackgrounds(WadReader& wad, uint32_t list);
    bool LoadViews(WadReader& wad, uint32_t list);
    bool LoadStoredInstances(WadReader& wad, uint64_t record, uint32_t list);
    bool LoadStoredTiles(WadReader& wad, uint32_t list);
    bool LoadLayersAndSequences(WadReader& wad, uint32_t flags, uint32_t layers, uint32_t sequences);
    // The three lookups made afresh, empty, with 128 buckets.
    void RemakeLookups();
    void TakeOut(CInstance* instance);
    // Takes the instance off one of the two lists (count - 1, links cleared).
    void Unlink(RoomInstanceList& list, CInstance* instance);
    // UpdateActive's moves: `activated` (in deactivated-list order) into the active list, then
    // the flagged instances of the active list to the end of the deactivated list.
    void MoveActivated(const std::vector<CInstance*>& activated);
    void EndInstance(CInstance* instance);
    void ResetSettings();
    void CreateInstancesFromStorage();
    void CreateTilesFromStorage(const RoomRecordList* list);
    void CopyLiveTiles(const CRoom* source);
    void CopyLiveInstances(CRoom* source);
    void MakePhysicsWorld();
    // Whether the placement record and the stored lists are blocks of this room (a template's
    // copy shares its source's).
    bool m_ownsWADRoom = false;
    bool m_ownsStorageInstances = false;
    bool m_ownsStorageTiles = false;
    bool m_ownsCode = false;                   // m_code was made by this template
    std::vector<CInstance*> m_deactiveInOrder; // see DeactiveInOrder
    size_t m_deactiveHoles = 0;                // its null entries
};

// A live tile from a 48-byte legacy tile record.
void RTile_FromRecord(RTile& tile, const uint8_t* record);

// The running room, null before the first room starts.
extern CRoom* Run_Room;

// True when `pointer` lies inside the loaded data file, both ends included: such memory is never
// freed.
bool MemoryInWad(const void* pointer);
