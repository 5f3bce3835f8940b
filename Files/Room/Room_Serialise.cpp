/*
 * Saves a room as a flat run of values and restores it from one. The record holds no field tags,
 * so writers and readers must mirror each other value by value; changing one side means changing
 * the other and the minimum sizes below. Room_DeSerialise uses the same readers for two jobs: with
 * a null room they only consume and check, with a room they also build it. A failure stays with
 * the SaveReader, so a reader can take a run of fields and test Failed() once. Layers come before
 * instances because the current room's instances are attached to layers already in place.
 */
#include "Files/Room/Room_Serialise.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>

#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Serialise.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"

namespace
{
// Smallest sizes of the records a count is checked against, in bytes.
constexpr int64_t kTileRecordBytes = 14 * 4;
// In order: id, name (at least one byte), depth, four floats, two flags, two scripts with the
// shader, and the four element counts. That makes 61 bytes, so a layer count of 10 needs at least
// 610 bytes left in the save.
constexpr int64_t kLayerRecordMinBytes = 4 + 1 + 4 + 4 * 4 + 2 * 4 + 3 * 4 + 4 * 4;
// Thirteen values of four bytes, flags included. A field added to the background case of
// WriteElement must be counted here as well.
constexpr int64_t kBackgroundElementBytes = 13 * 4;
// 29 bytes for a map with a one-byte name and no cells. The cells are checked separately, once
// width and height have been read.
constexpr int64_t kTilemapElementMinBytes = 4 + 1 + 2 * 4 + 2 * 4 + 4 + 4;
constexpr int64_t kSpriteElementBytes = 10 * 4;
constexpr int64_t kTileElementBytes = 13 * 4;

// Element names restored from saves. Elements never own their names (they point into the data
// file or at their layer's name), so each distinct name is kept once for the run.
const char* InternedElementName(const char* name)
{
    // The set stores each string in its own node, so a rehash moves no string and the pointers
    // handed out stay valid. Erasing an entry would leave elements with dangling names.
    static std::unordered_set<std::string> names;
    // Inserting a name already present yields the existing entry, so equal names share one
    // pointer.
    return name ? names.insert(name).first->c_str() : nullptr;
}

// A view coordinate truncated toward zero as an s32 (not a number: 0; clamped to the range).
int32_t Truncated(float value)
{
    // Converting a NaN or an out-of-range float to an integer is undefined, so these cases are
    // settled before the cast.
    if (std::isnan(value)) return 0;
    const float t = std::trunc(value);
    if (t <= float(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    // The largest s32, 2147483647, has no exact float and rounds up to 2147483648, so the test
    // must be >= and return the limit itself. The next float below is 2147483520, which converts
    // without trouble.
    if (t >= float(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(t);
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteBackground(const CBackVT& b, SaveWriter& out)
{
    // A legacy background moves by its own position and speeds (see ScrollBackground), so they are
    // part of this record. A background element's record has neither, since its layer carries the
    // offsets and speeds.
    out.Bool(b.visible);
    out.Bool(b.foreground);
    out.S32(b.index);
    out.F32(b.x);
    out.F32(b.y);
    out.Bool(b.htiled);
    out.Bool(b.vtiled);
    out.F32(b.hspeed);
    out.F32(b.vspeed);
    out.F32(b.xscale);
    out.F32(b.yscale);
    out.S32(b.blend);
    out.F32(b.alpha);
}

void WriteView(const CViewVT& v, SaveWriter& out)
{
    out.Bool(v.visible);
    // The view rectangle is saved in whole numbers: 10.75 becomes 10 and -3.7 becomes -3, so a
    // fraction does not survive a save and load. ReadView turns the whole numbers back into
    // floats.
    for (float field : {v.xview, v.yview, v.wview, v.hview})
        out.S32(Truncated(field));
    for (int32_t field : {v.xport, v.yport, v.wport, v.hport})
        out.S32(field);
    out.F32(v.angle);
    for (int32_t field : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.index, v.surface_id, v.cameraID})
        out.S32(field);
}

// Fourteen values of four bytes, the 56 bytes of kTileRecordBytes that ReadTiles checks the tile
// count against.
void WriteTile(const RTile& t, SaveWriter& out)
{
    out.F32(t.x);
    out.F32(t.y);
    for (int32_t field : {t.index, t.xo, t.yo, t.w, t.h})
        out.S32(field);
    out.F32(t.depth);
    out.S32(t.id);
    out.F32(t.xscale);
    out.F32(t.yscale);
    out.S32(t.blend);
    out.F32(t.alpha);
    out.Bool(t.visible);
}

// Writes the fields of the element's own kind, but neither the kind nor the id. The kind follows
// from the group WriteLayer puts the element in, and Place gives it a new id on loading.
void WriteElement(const CLayerElementBase* element, SaveWriter& out)
{
    switch (element->m_type)
    {
    case LAYER_ELEMENT_BACKGROUND:
    {
        // An element without a background still needs a full record, because its group's count
        // includes it. Default values are written instead, and after a load the element has a
        // background object holding them.
        const CBackVT2 none;
        const CBackVT2* b = static_cast<const CLayerBackgroundElement*>(element)->m_pBackground;
        if (!b) b = &none;
        out.Bool(b->visible);
        out.Bool(b->foreground);
        out.S32(b->index);
        out.Bool(b->htiled);
        out.Bool(b->vtiled);
        out.F32(b->xscale);
        out.F32(b->yscale);
        out.Bool(b->stretch);
        out.S32(b->blend);
        out.F32(b->alpha);
        out.F32(b->imageIndex);
        out.F32(b->imageSpeed);
        out.S32(b->speedType);
        return;
    }
    case LAYER_ELEMENT_TILEMAP:
    {
        const auto* map = static_cast<const CLayerTilemapElement*>(element);
        out.S32(map->m_backgroundIndex);
        out.Text(map->m_pName);
        out.F32(map->m_x);
        out.F32(map->m_y);
        out.S32(map->m_mapWidth);
        out.S32(map->m_mapHeight);
        out.F32(map->m_frame);
        // Widened before multiplying, since the product of two s32 sizes may not fit in 32 bits.
        const int64_t cells = int64_t(map->m_mapWidth) * map->m_mapHeight;
        // A map without a tile buffer writes zeros, so the number of words still matches the sizes
        // above: 4 by 3 gives 12 words either way. A failed writer ends the loop early.
        for (int64_t i = 0; i < cells && out.Ok(); ++i)
            out.U32(map->m_pTiles ? map->m_pTiles[i] : 0);
        out.U32(map->m_tiledataMask);
        return;
    }
    case LAYER_ELEMENT_SPRITE:
    {
        const auto* s = static_cast<const CLayerSpriteElement*>(element);
        out.S32(s->m_spriteIndex);
        out.F32(s->m_imageSpeed);
        out.S32(s->m_playbackspeedtype);
        out.F32(s->m_imageScaleX);
        out.F32(s->m_imageScaleY);
        out.F32(s->m_imageAngle);
        out.U32(uint32_t(s->m_imageBlend));
        out.F32(s->m_imageAlpha);
        out.F32(s->m_x);
        out.F32(s->m_y);
        return;
    }
    case LAYER_ELEMENT_TILE:
    {
        const auto* t = static_cast<const CLayerTileElement*>(element);
        out.Bool(t->m_visible);
        out.S32(t->m_index);
        out.F32(t->m_x);
        out.F32(t->m_y);
        out.S32(t->m_w);
        out.S32(t->m_h);
        out.F32(t->m_imageScaleX);
        out.F32(t->m_imageScaleY);
        out.F32(t->m_savedFloat);
        out.U32(uint32_t(t->m_imageBlend));
        out.F32(t->m_imageAlpha);
        out.S32(t->m_xo);
        out.S32(t->m_yo);
        return;
    }
    // WriteLayer passes only the four kinds above. Instance elements are not written with the
    // layer, because the instances are saved in the room's two lists.
    default:
        return;
    }
}

void WriteLayer(const CLayer* layer, SaveWriter& out)
{
    out.S32(layer->m_id);
    out.Text(layer->m_pName);
    out.S32(layer->m_depth);
    for (float field : {layer->m_xoffset, layer->m_yoffset, layer->m_hspeed, layer->m_vspeed})
        out.F32(field);
    out.Bool(layer->m_visible);
    out.Bool(layer->m_dynamic);
    out.Script(layer->m_beginScript);
    out.Script(layer->m_endScript);
    out.S32(layer->m_shaderID);
    // Elements are grouped by kind in the order ReadLayer reads them. A list of sprite A,
    // background B, sprite C is written as 1 background (B), 0 tile maps, 2 sprites (A, C), 0
    // tiles. Order within a kind is kept; order between kinds is not.
    for (int32_t kind :
         {LAYER_ELEMENT_BACKGROUND, LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE})
    {
        // The count precedes its elements, so the list is walked twice per kind, and both walks
        // must use the same test.
        int32_t count = 0;
        for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
            count += e->m_type == kind ? 1 : 0;
        out.S32(count);
        for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e; e = e->m_pNext)
            if (e->m_type == kind) WriteElement(e, out);
    }
}

// The count comes from the list's own counter while the records come from its links. The two must
// agree, or the reader would take the following bytes for something else.
void WriteInstances(const RoomInstanceList& list, SaveWriter& out)
{
    out.S32(list.m_Count);
    for (CInstance* instance = list.m_pFirst; instance; instance = instance->m_pNext)
        Instance_Serialise(instance, out);
}

// ---------------------------------------------------------------------------------------------
// Reading: every reader reads into locals, and stores them only while applying.

void ReadBackground(SaveReader& in, CBackVT* slot)
{
    // The bytes are consumed even when there is no slot, so a checking pass stays in step with the
    // record.
    CBackVT b;
    in.Bool(b.visible);
    in.Bool(b.foreground);
    in.S32(b.index);
    in.F32(b.x);
    in.F32(b.y);
    in.Bool(b.htiled);
    in.Bool(b.vtiled);
    in.F32(b.hspeed);
    in.F32(b.vspeed);
    in.F32(b.xscale);
    in.F32(b.yscale);
    in.S32(b.blend);
    in.F32(b.alpha);
    // The slot is replaced as a whole and only after a complete read; a failed read leaves it as
    // it was.
    if (slot && !in.Failed()) *slot = b;
}

void ReadView(SaveReader& in, CViewVT* slot)
{
    CViewVT v;
    in.Bool(v.visible);
    for (float* field : {&v.xview, &v.yview, &v.wview, &v.hview})
    {
        int32_t whole = 0;
        in.S32(whole);
        *field = float(whole);
    }
    for (int32_t* field : {&v.xport, &v.yport, &v.wport, &v.hport})
        in.S32(*field);
    in.F32(v.angle);
    for (int32_t* field :
         {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.index, &v.surface_id, &v.cameraID})
        in.S32(*field);
    if (slot && !in.Failed()) *slot = v;
}

bool ReadTiles(SaveReader& in, CRoom* room)
{
    int32_t count = 0;
    // Checked before anything is allocated, so a damaged count cannot ask for more tiles than the
    // save has bytes for. Three tiles need 168 bytes.
    if (!in.S32(count) || !in.Count(count, kTileRecordBytes)) return false;
    if (room)
    {
        // Old tiles go first, so a saved count of 0 leaves the room with none and no new array is
        // allocated.
        room->ClearTiles();
        if (count > 0)
        {
            room->m_pTiles = static_cast<RTile*>(
                MemoryManager::Alloc(uint64_t(count) * sizeof(RTile), __FILE__, __LINE__));
            room->m_tileCapacity = count;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        RTile t;
        in.F32(t.x);
        in.F32(t.y);
        for (int32_t* field : {&t.index, &t.xo, &t.yo, &t.w, &t.h})
            in.S32(*field);
        in.F32(t.depth);
        in.S32(t.id);
        in.F32(t.xscale);
        in.F32(t.yscale);
        in.S32(t.blend);
        in.F32(t.alpha);
        in.Bool(t.visible);
        if (in.Failed()) return false;
        if (!room) continue;
        // The array is raw memory, so each tile is constructed in place rather than assigned.
        new (&room->m_pTiles[i]) RTile(t);
        // Raised tile by tile, so that if a later record fails, the room counts only constructed
        // tiles. After three tiles the count is 3 and m_LastTile is 2.
        room->m_tileCount = i + 1;
        room->m_LastTile = i;
    }
    return true;
}

// Places an element read into a layer of the room with a new element id, after the elements
// read before it, so a layer keeps the order of each kind's elements (placing each new element in
// front would reverse it at every load). The layer has no instance elements yet.
void Place(CRoom* room, CLayer* layer, CLayerElementBase* element, bool currentRoom)
{
    element->m_id = CLayerManager::NextElementID();
    CLayerManager::AddElementToLayer(room, layer, element, true);
    // Runtime data is built from the element's fields, so callers must fill the element completely
    // before calling Place. Rooms other than the current one skip this step.
    if (currentRoom) CLayerManager::BuildElementRuntimeData(room, layer, element);
}

bool ReadBackgroundElements(SaveReader& in, CRoom* room, CLayer* layer, bool currentRoom)
{
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, kBackgroundElementBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CBackVT2 b;
        in.Bool(b.visible);
        in.Bool(b.foreground);
        in.S32(b.index);
        in.Bool(b.htiled);
        in.Bool(b.vtiled);
        in.F32(b.xscale);
        in.F32(b.yscale);
        in.Bool(b.stretch);
        in.S32(b.blend);
        in.F32(b.alpha);
        in.F32(b.imageIndex);
        in.F32(b.imageSpeed);
        in.S32(b.speedType);
        if (in.Failed()) return false;
        if (!room) continue;
        CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
        // Each element gets its own heap copy; the local goes away at the end of the turn.
        element->m_pBackground = new CBackVT2(b);
        Place(room, layer, element, currentRoom);
    }
    return true;
}

bool ReadTilemapElements(SaveReader& in, CRoom* room, CLayer* layer, bool currentRoom)
{
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, kTilemapElementMinBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t tileset = -1, width = 0, height = 0;
        float x = 0, y = 0, frame = 0;
        const char* name = nullptr;
        in.S32(tileset);
        in.Text(name, true);
        in.F32(x);
        in.F32(y);
        in.S32(width);
        in.S32(height);
        in.F32(frame);
        if (in.Failed()) return false;
        // The signs are tested one by one because the product hides them: -2 by -3 would pass as 6
        // cells.
        if (width < 0 || height < 0) return in.Fail();
        const int64_t cells = int64_t(width) * height;
        // The element count was checked against a map without cells, so the words need their own
        // check before the buffer is allocated.
        if (!in.Count(cells, 4)) return false;
        uint32_t* tiles = nullptr;
        if (room && cells > 0)
            tiles = static_cast<uint32_t*>(
                MemoryManager::Alloc(uint64_t(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
        for (int64_t c = 0; c < cells; ++c)
        {
            uint32_t word = 0;
            // Leaves the loop without returning, so that the failure path below can release the
            // buffer.
            if (!in.U32(word)) break;
            if (tiles) tiles[c] = word;
        }
        uint32_t mask = 0;
        in.U32(mask);
        if (in.Failed())
        {
            // No element holds the buffer yet, so it has to be released here. Once stored in
            // m_pTiles it goes with the element.
            MemoryManager::Free(tiles);
            return false;
        }
        if (!room) continue;
        CLayerTilemapElement* element = CLayerManager::GetNewTilemapElement();
        element->m_backgroundIndex = tileset;
        element->m_pName = InternedElementName(name);
        element->m_x = x;
        element->m_y = y;
        element->m_mapWidth = width;
        element->m_mapHeight = height;
        element->m_frame = frame;
        element->m_pTiles = tiles;
        element->m_tiledataMask = mask;
        Place(room, layer, element, currentRoom);
    }
    return true;
}

bool ReadSpriteElements(SaveReader& in, CRoom* room, CLayer* layer, bool currentRoom)
{
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, kSpriteElementBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // A scratch element used only to hold the values read. It is never placed in a layer.
        CLayerSpriteElement s;
        in.S32(s.m_spriteIndex);
        in.F32(s.m_imageSpeed);
        in.S32(s.m_playbackspeedtype);
        in.F32(s.m_imageScaleX);
        in.F32(s.m_imageScaleY);
        in.F32(s.m_imageAngle);
        in.S32(s.m_imageBlend); // written as u32: the same 32 bits
        in.F32(s.m_imageAlpha);
        in.F32(s.m_x);
        in.F32(s.m_y);
        if (in.Failed()) return false;
        if (!room) continue;
        CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
        // Copied field by field because assigning the whole scratch element would also overwrite
        // the base part of the new one, such as its type and list link.
        element->m_spriteIndex = s.m_spriteIndex;
        element->m_imageSpeed = s.m_imageSpeed;
        element->m_playbackspeedtype = s.m_playbackspeedtype;
        element->m_imageScaleX = s.m_imageScaleX;
        element->m_imageScaleY = s.m_imageScaleY;
        element->m_imageAngle = s.m_imageAngle;
        element->m_imageBlend = s.m_imageBlend;
        element->m_imageAlpha = s.m_imageAlpha;
        element->m_x = s.m_x;
        element->m_y = s.m_y;
        Place(room, layer, element, currentRoom);
    }
    return true;
}

bool ReadTileElements(SaveReader& in, CRoom* room, CLayer* layer, bool currentRoom)
{
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, kTileElementBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CLayerTileElement t;
        in.Bool(t.m_visible);
        in.S32(t.m_index);
        in.F32(t.m_x);
        in.F32(t.m_y);
        in.S32(t.m_w);
        in.S32(t.m_h);
        in.F32(t.m_imageScaleX);
        in.F32(t.m_imageScaleY);
        in.F32(t.m_savedFloat);
        // Written as u32 and read as s32, which keeps the same 32 bits, as with sprite elements.
        in.S32(t.m_imageBlend);
        in.F32(t.m_imageAlpha);
        in.S32(t.m_xo);
        in.S32(t.m_yo);
        if (in.Failed()) return false;
        if (!room) continue;
        CLayerTileElement* element = CLayerManager::GetNewTileElement();
        element->m_visible = t.m_visible;
        element->m_index = t.m_index;
        element->m_x = t.m_x;
        element->m_y = t.m_y;
        element->m_w = t.m_w;
        element->m_h = t.m_h;
        element->m_imageScaleX = t.m_imageScaleX;
        element->m_imageScaleY = t.m_imageScaleY;
        element->m_savedFloat = t.m_savedFloat;
        element->m_imageBlend = t.m_imageBlend;
        element->m_imageAlpha = t.m_imageAlpha;
        element->m_xo = t.m_xo;
        element->m_yo = t.m_yo;
        // Each tile element gets a new id, as every other kind does, so it can be found again.
        Place(room, layer, element, currentRoom);
    }
    return true;
}

// Reads the layer's own fields, creates the layer when applying, then hands it to the four element
// readers. The set of ids is shared by all layers of one room.
bool ReadLayer(SaveReader& in, CRoom* room, bool currentRoom, std::unordered_set<int32_t>& ids)
{
    in.Record("layer");
    int32_t id = 0, depth = 0, beginScript = -1, endScript = -1, shader = -1;
    const char* name = nullptr;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true, dynamic = false;
    in.S32(id);
    in.Text(name, true);
    in.S32(depth);
    for (float* field : {&xoffset, &yoffset, &hspeed, &vspeed})
        in.F32(*field);
    in.Bool(visible);
    in.Bool(dynamic);
    in.S32(beginScript);
    in.S32(endScript);
    in.S32(shader);
    if (in.Failed()) return false;
    // Layers keep their saved ids, so a repeated id would make two layers indistinguishable; the
    // record is refused before a layer is created.
    if (!ids.insert(id).second) return in.Fail();
    // The label was only "layer" until the id was known; from here on it names the particular
    // layer.
    in.Record("layer " + std::to_string(id));

    CLayer* layer = nullptr;
    if (room)
    {
        layer = CLayerManager::GetNewLayer();
        layer->m_id = id;
        // The layer receives its own copy of the name, whereas restored tile map elements share
        // interned ones.
        layer->m_pName = name ? QXStrDup(name) : nullptr;
        layer->m_depth = depth;
        layer->m_xoffset = xoffset;
        layer->m_yoffset = yoffset;
        layer->m_hspeed = hspeed;
        layer->m_vspeed = vspeed;
        layer->m_visible = visible;
        layer->m_dynamic = dynamic;
        RValue script{};
        SetReal(&script, beginScript);
        layer->SetBeginScript(script);
        // Only the number changes; the value keeps the real kind that SetReal gave it.
        script.val = endScript;
        layer->SetEndScript(script);
        if (beginScript >= 0 || endScript >= 0) CLayerManager::GetScriptInstance();
        layer->m_shaderID = shader;
        // The layer joins the room before its elements are read, since Place works with both. If
        // an element then fails, the layer remains in the room, and the caller learns of it from
        // the false result.
        CLayerManager::InsertLayerIntoActiveList(room, layer);
    }
    // The order must match the kinds in WriteLayer. Evaluation stops at the first reader that
    // fails.
    return ReadBackgroundElements(in, room, layer, currentRoom) &&
           ReadTilemapElements(in, room, layer, currentRoom) &&
           ReadSpriteElements(in, room, layer, currentRoom) && ReadTileElements(in, room, layer, currentRoom);
}

bool ReadInstances(SaveReader& in, CRoom* room, bool currentRoom, bool deactivated)
{
    in.Record(deactivated ? "deactivated instances" : "active instances");
    int32_t count = 0;
    if (!in.S32(count) || !in.Count(count, kInstanceRecordMinBytes)) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CInstance* instance = nullptr;
        if (!Instance_DeSerialise(in, currentRoom, instance)) return false;
        // A successful read may yield no instance; the record is consumed and there is nothing to
        // attach.
        if (!instance) continue;
        AddGlobalObject(instance);
        if (deactivated)
        {
            // Deactivated instances are appended and so keep their saved order, while active ones
            // are placed by depth.
            room->AppendDeactive(instance);
        }
        else
        {
            room->InsertActiveByDepth(instance);
        }
        // Instances of other rooms stop here: they are in the global objects and the room's list,
        // but not in the id map or on a layer.
        if (!currentRoom) continue;
        CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
        CLayerManager::AddInstance(room, instance);
    }
    return true;
}
} // namespace

void Room_Serialise(CRoom* room, SaveWriter& out)
{
    if (room->m_hasPhysicsWorld || room->m_pPhysicsWorld)
        QXError("ERROR: game_save unavailable for rooms using physics");
    out.Text(room->m_pCaption);
    out.S32(room->m_width);
    out.S32(room->m_height);
    out.S32(room->m_speed);
    out.Bool(room->m_persistent);
    out.U32(room->m_colour);
    out.Bool(room->m_showColour);
    out.Text(room->m_pCode);
    // Each slot must hold a background, as it is dereferenced here. Slots cannot be skipped,
    // because the reader expects a fixed number of records without a count.
    for (const CBackVT* background : room->m_pBackgrounds)
        WriteBackground(*background, out);
    out.Bool(room->m_enableViews);
    for (const CViewVT* view : room->m_pViews)
        WriteView(*view, out);
    out.S32(room->m_tileCount);
    for (int32_t i = 0; i < room->m_tileCount; ++i)
        WriteTile(room->m_pTiles[i], out);
    out.S32(room->m_Layers.m_Count);
    for (const CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        WriteLayer(layer, out);
    // Active instances first, then deactivated ones; Room_DeSerialise relies on this order to tell
    // the lists apart.
    WriteInstances(room->m_Active, out);
    WriteInstances(room->m_Deactive, out);
}

// Applying changes the room as it reads, so a failure partway leaves it partly filled. A checking
// pass with a null room finds unsound records without touching anything.
bool Room_DeSerialise(SaveReader& in, CRoom* room, bool currentRoom)
{
    in.Record("room");
    const char* caption = nullptr;
    const char* code = nullptr;
    int32_t width = 0, height = 0, speed = 0;
    bool persistent = false, showColour = false, enableViews = false;
    uint32_t colour = 0;
    in.Text(caption, true);
    in.S32(width);
    in.S32(height);
    in.S32(speed);
    in.Bool(persistent);
    in.U32(colour);
    in.Bool(showColour);
    in.Text(code, true);
    // The settings are stored only after the whole group has been read, so a failure up to here
    // leaves the room unchanged.
    if (in.Failed()) return false;
    if (room)
    {
        // The room owns its caption and code text, so the old strings are released before the
        // copies replace them.
        QXStrFree(room->m_pCaption);
        room->m_pCaption = caption ? QXStrDup(caption) : nullptr;
        QXStrFree(room->m_pCode);
        room->m_pCode = code ? QXStrDup(code) : nullptr;
        room->m_width = width;
        room->m_height = height;
        room->m_speed = speed;
        room->m_persistent = persistent;
        room->m_colour = colour;
        room->m_showColour = showColour;
    }
    // With no room the slots are null, and the records are still read to reach what follows.
    for (int32_t i = 0; i < kRoomBackgroundCount; ++i)
        ReadBackground(in, room ? room->m_pBackgrounds[i] : nullptr);
    in.Bool(enableViews);
    if (room) room->m_enableViews = enableViews;
    for (int32_t i = 0; i < kRoomViewCount; ++i)
        ReadView(in, room ? room->m_pViews[i] : nullptr);
    in.Record("tiles");
    if (!ReadTiles(in, room)) return false;

    in.Record("layers");
    int32_t layers = 0;
    if (!in.S32(layers) || !in.Count(layers, kLayerRecordMinBytes)) return false;
    // Created anew for each call, so the same layer id may occur in two different rooms.
    std::unordered_set<int32_t> layerIds;
    for (int32_t i = 0; i < layers; ++i)
        if (!ReadLayer(in, room, currentRoom, layerIds)) return false;
    // Instances come last because AddInstance needs the room's layers to be there.
    return ReadInstances(in, room, currentRoom, false) && ReadInstances(in, room, currentRoom, true);
}
