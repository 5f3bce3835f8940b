// Building a template's layers from the data file, copying them into a run-time room, building
// and undoing the elements' runtime data, and tearing a room's layers down.
//
// The layer list in the data file (offsets absolute, names NUL-terminated texts, 0 = none): a
// count n and n layer record offsets. A layer record: name, id, type (1 background, 2 instances,
// 3 assets, 4 tile map; other types hold no elements), depth, x and y offset (f32), horizontal and
// vertical speed (f32), visible; then by type: (1) visible, foreground, sprite, tile
// horizontally, tile vertically, stretch, colour, image index (f32), image speed (f32), speed
// type; (2) a count and that many placed-instance ids; (3) offsets of a tile list, a sprite list
// and a sequence list (each a count and record offsets; tile records are the 48-byte legacy tile
// records, sprite and sequence records eleven words: name, index, x, y, x scale, y scale, colour,
// speed, speed type, image index or head position, angle); (4) tileset, width, height, then the
// width × height tile data words, used in place.
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Manager.h"

namespace
{
// Nine 32-bit words, name to visible, so the fields that depend on the type start at word 9, byte
// 36. The code below uses both forms: the checks add byte offsets to the record, the builder
// passes word indices to Wad_Word.
constexpr uint64_t kLayerHeadSize = 36;
// Ten words, 9 to 18 of the record. BuildElements reads up to word 18 for a background, so reading
// a further field means raising this size too.
constexpr uint64_t kBackgroundFieldsSize = 40;
constexpr uint64_t kAssetRecordSize = 44;
// About 1/255, so that an alpha byte of 255 becomes 1 and one of 128 about 0.502.
constexpr float kByteToUnit = 0.003921569f;

// Drops the top byte, which Alpha reads from the same word: 0x80FF00FF gives the blend colour
// 0xFF00FF here and an alpha of about 0.502 there.
int32_t Blend(uint32_t colour)
{
    return int32_t(colour & 0xFFFFFF);
}

float Alpha(uint32_t colour)
{
    return float(colour >> 24) * kByteToUnit;
}

// The words sprite and sequence records share: the name (word 0, a text offset or 0), the place
// (2, 3), the scale (4, 5), the blend colour and alpha (6), the speed type (8) and the angle (10).
// Word 1 (the asset), 7 (the speed) and 9 (frame or head position) differ in meaning.
template <typename Element>
void ReadAssetRecordHead(const uint8_t* base, const uint8_t* record, Element* element)
{
    // The name is not copied: the pointer leads into the file data, which must stay loaded as long
    // as an element uses it. Offset 0 has to become null here, or the name would point at the
    // start of the file.
    element->m_pName =
        Wad_Word(record, 0) ? reinterpret_cast<const char*>(base + Wad_Word(record, 0)) : nullptr;
    // The word goes through int32_t first so that places left of or above the origin stay
    // negative: 0xFFFFFFF0 becomes -16, not 4294967280.
    element->m_x = float(int32_t(Wad_Word(record, 2)));
    element->m_y = float(int32_t(Wad_Word(record, 3)));
    element->m_imageScaleX = Wad_FloatWord(record, 4);
    element->m_imageScaleY = Wad_FloatWord(record, 5);
    element->m_imageBlend = Blend(Wad_Word(record, 6));
    element->m_imageAlpha = Alpha(Wad_Word(record, 6));
    element->m_playbackspeedtype = int32_t(Wad_Word(record, 8));
    element->m_imageAngle = Wad_FloatWord(record, 10);
}

// The same head of a sprite or sequence element already placed, for a copy.
template <typename Element> void CopyAssetHead(const Element& source, Element* element)
{
    element->m_x = source.m_x;
    element->m_y = source.m_y;
    element->m_imageScaleX = source.m_imageScaleX;
    element->m_imageScaleY = source.m_imageScaleY;
    element->m_imageBlend = source.m_imageBlend;
    element->m_imageAlpha = source.m_imageAlpha;
    element->m_playbackspeedtype = source.m_playbackspeedtype;
    element->m_imageAngle = source.m_imageAngle;
}

// An asset list of the file: its count, each record inside the file and, for sprites and
// sequences, its name text.
bool CheckAssetList(WadReader& wad, uint32_t list, uint64_t recordSize, bool named)
{
    // Offset 0 stands for a list that is absent, which is valid and holds nothing. ForEachAsset
    // makes the same test.
    if (list == 0) return true;
    uint32_t count = 0;
    // The 4ull makes the sum 64 bits wide, so a list offset close to the 32-bit limit cannot wrap
    // round to a small one.
    if (!wad.U32(list, count) || !wad.CountFits(count, 4, list + 4ull, wad.length)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0;
        if (!wad.U32(list + 4 + 4ull * i, entry)) return false;
        // ForEachAsset adds each offset to the base without a test, so a 0 let through here would
        // have the head of the file read as a record.
        if (entry == 0) return wad.Fail("asset record offset 0", list + 4 + 4ull * i);
        // This has to come before the name check, which reads word 0 of the record.
        if (!wad.Range(entry, recordSize)) return false;
        const char* name = nullptr;
        // Tile records are passed with named false because their word 0 is the x position; taken
        // as a text offset it would make good files fail.
        if (named && !wad.OptionalText(Wad_Word(wad.At(entry), 0), name)) return false;
    }
    return true;
}

// Everything the builder reads of one layer record lies inside the file and is well formed.
bool CheckLayerRecord(WadReader& wad, uint64_t record)
{
    // The head must be known to be in range before the name and type words are read from it.
    if (!wad.Range(record, kLayerHeadSize)) return false;
    const uint8_t* at = wad.At(record);
    const char* name = nullptr;
    if (!wad.OptionalText(Wad_Word(at, 0), name)) return false;
    switch (int32_t(Wad_Word(at, 2)))
    {
    case LAYER_RECORD_BACKGROUND:
        return wad.Range(record + kLayerHeadSize, kBackgroundFieldsSize);
    case LAYER_RECORD_INSTANCES:
    {
        // The count is word 9 (byte 36) and the ids start at word 10 (byte 40), the same places
        // BuildElements reads.
        uint32_t count = 0;
        return wad.U32(record + 36, count) && wad.CountFits(count, 4, record + 40, wad.length);
    }
    case LAYER_RECORD_ASSETS:
    {
        // The offsets of the tile, sprite and sequence lists, in that order, from words 9, 10 and
        // 11.
        uint32_t lists[3];
        for (int i = 0; i < 3; ++i)
            if (!wad.U32(record + 36 + 4ull * i, lists[i])) return false;
        return CheckAssetList(wad, lists[0], kRoomStoredRecordSize, false) &&
               CheckAssetList(wad, lists[1], kAssetRecordSize, true) &&
               CheckAssetList(wad, lists[2], kAssetRecordSize, true);
    }
    case LAYER_RECORD_TILEMAP:
    {
        // Word 9, at byte 36, is the tileset, so the sizes are read from bytes 40 and 44 and the
        // tile words start at byte 48.
        int32_t width = 0, height = 0;
        if (!wad.I32(record + 40, width) || !wad.I32(record + 44, height)) return false;
        if (width < 0 || height < 0) return wad.Fail("tile map with a negative size", record + 40);
        // The words are used in place as 32-bit cells, so they must be aligned.
        if ((record + 48) % 4 != 0) return wad.Fail("tile data not 4-aligned", record + 48);
        // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass as an empty
        // map. The negative sizes are refused above because this conversion would turn them into
        // huge ones.
        const uint64_t words = uint64_t(width) * uint64_t(height);
        return wad.CountFits(words, 4, record + 48, wad.length);
    }
    default:
        // A type not listed here is no error. BuildElements has the same default, so the layer is
        // still made, with no elements.
        return true;
    }
}

// Calls fn with each record of a list in file order. It tests nothing but offset 0 and relies on
// CheckAssetList having passed the same list. Word 0 is the count, so record i has its offset in
// word i + 1.
template <typename Fn> void ForEachAsset(uint8_t* base, uint32_t list, Fn&& fn)
{
    if (list == 0) return;
    const uint32_t count = Wad_Word(base + list, 0);
    for (uint32_t i = 0; i < count; ++i)
        fn(base + Wad_Word(base + list, int(i) + 1));
}

void PlaceNew(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    // The id comes before the element joins the layer, since the room's element lookup is keyed by
    // it. Copies do not come through here: they keep the id of their source.
    element->m_id = CLayerManager::NextElementID();
    CLayerManager::AddElementToLayer(room, layer, element, false);
}

// The elements of one layer record of a checked file.
void BuildElements(CRoom* room, CLayer* layer, uint8_t* base, const uint8_t* at)
{
    switch (int32_t(Wad_Word(at, 2)))
    {
    case LAYER_RECORD_BACKGROUND:
    {
        // The element is only a holder; what is drawn is described by the separate CBackVT2 it
        // points to. CopyElement therefore gives each copy a record of its own.
        CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
        auto* background = new CBackVT2();
        background->visible = Wad_Word(at, 9) != 0;
        background->foreground = Wad_Word(at, 10) != 0;
        background->index = int32_t(Wad_Word(at, 11));
        background->htiled = Wad_Word(at, 12) != 0;
        background->vtiled = Wad_Word(at, 13) != 0;
        background->stretch = Wad_Word(at, 14) != 0;
        background->blend = Blend(Wad_Word(at, 15));
        background->alpha = Alpha(Wad_Word(at, 15));
        background->imageIndex = Wad_FloatWord(at, 16);
        background->imageSpeed = Wad_FloatWord(at, 17);
        background->speedType = int32_t(Wad_Word(at, 18));
        element->m_pBackground = background;
        // The file gives a background no name of its own, so it shares the layer's. The caller
        // must have set the layer's name before building elements; the tile map below depends on
        // this too.
        element->m_pName = layer->m_pName;
        PlaceNew(room, layer, element);
        break;
    }
    case LAYER_RECORD_INSTANCES:
    {
        const uint32_t count = Wad_Word(at, 9);
        for (uint32_t i = 0; i < count; ++i)
        {
            CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
            // Only the id is known at this point. BuildInstanceElementRuntimeData looks up the
            // live instance later and binds it.
            element->m_instanceID = int32_t(Wad_Word(at, 10 + int(i)));
            PlaceNew(room, layer, element);
        }
        break;
    }
    case LAYER_RECORD_ASSETS:
        ForEachAsset(base, Wad_Word(at, 9),
                     [&](const uint8_t* record)
                     {
                         // Legacy tile records have an order of their own: x, y, index, source x
                         // and y, width, height, and the scales and colour only from word 9. They
                         // cannot share ReadAssetRecordHead.
                         CLayerTileElement* element = CLayerManager::GetNewTileElement();
                         element->m_index = int32_t(Wad_Word(record, 2));
                         element->m_x = float(int32_t(Wad_Word(record, 0)));
                         element->m_y = float(int32_t(Wad_Word(record, 1)));
                         element->m_w = int32_t(Wad_Word(record, 5));
                         element->m_h = int32_t(Wad_Word(record, 6));
                         element->m_xo = int32_t(Wad_Word(record, 3));
                         element->m_yo = int32_t(Wad_Word(record, 4));
                         element->m_imageScaleX = Wad_FloatWord(record, 9);
                         element->m_imageScaleY = Wad_FloatWord(record, 10);
                         element->m_imageBlend = Blend(Wad_Word(record, 11));
                         element->m_imageAlpha = Alpha(Wad_Word(record, 11));
                         element->m_savedFloat = 0;
                         element->m_visible = true;
                         PlaceNew(room, layer, element);
                     });
        ForEachAsset(base, Wad_Word(at, 10),
                     [&](const uint8_t* record)
                     {
                         CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
                         ReadAssetRecordHead(base, record, element);
                         element->m_spriteIndex = int32_t(Wad_Word(record, 1));
                         element->m_imageSpeed = Wad_FloatWord(record, 7);
                         element->m_imageIndex = Wad_FloatWord(record, 9);
                         // The position starts equal to the image index, and CopyElement sets it
                         // the same way in a copy.
                         element->m_sequencePos = element->m_imageIndex;
                         PlaceNew(room, layer, element);
                     });
        ForEachAsset(base, Wad_Word(at, 11),
                     [&](const uint8_t* record)
                     {
                         CLayerSequenceElement* element = CLayerManager::GetNewSequenceElement();
                         ReadAssetRecordHead(base, record, element);
                         element->m_sequenceIndex = int32_t(Wad_Word(record, 1));
                         element->m_playbackSpeed = Wad_FloatWord(record, 7);
                         element->m_headPosition = Wad_FloatWord(record, 9);
                         PlaceNew(room, layer, element);
                     });
        break;
    case LAYER_RECORD_TILEMAP:
    {
        CLayerTilemapElement* element = CLayerManager::GetNewTilemapElement();
        element->m_backgroundIndex = int32_t(Wad_Word(at, 9));
        element->m_mapWidth = int32_t(Wad_Word(at, 10));
        element->m_mapHeight = int32_t(Wad_Word(at, 11));
        // Checked to be 4-aligned and inside the file.
        element->m_pTiles = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(at) + 48);
        element->m_pName = layer->m_pName;
        PlaceNew(room, layer, element);
        break;
    }
    default:
        break;
    }
}

// Tells whether a layer's script value names something to call. An object counts as a method, and
// a number counts from 0 up, so index 0 is a script and -1 means none. A value of another kind,
// such as undefined, gives false.
bool IsScriptOrMethod(const RValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_OBJECT:
        return true;
    case VALUE_REAL:
        return value.val >= 0;
    case VALUE_INT32:
        return value.v32 >= 0;
    case VALUE_INT64:
        return value.v64 >= 0;
    default:
        return false;
    }
}

// A copy of `from` of its own kind keeping its id, or null for a kind that is not copied (and a
// background without its record, or a tile block without tiles).
CLayerElementBase* CopyElement(const CLayerElementBase* from)
{
    CLayerElementBase* copy = nullptr;
    switch (from->m_type)
    {
    case LAYER_ELEMENT_BACKGROUND:
    {
        const auto* source = static_cast<const CLayerBackgroundElement*>(from);
        // Tested before an element is taken from the pool, so the early return leaves nothing to
        // give back.
        if (!source->m_pBackground) return nullptr;
        CLayerBackgroundElement* element = CLayerManager::GetNewBackgroundElement();
        element->m_pBackground = new CBackVT2(*source->m_pBackground);
        copy = element;
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
    {
        CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
        // The bound instance pointer is not carried over. The copy gets its own binding from the
        // id when runtime data is built.
        element->m_instanceID = static_cast<const CLayerInstanceElement*>(from)->m_instanceID;
        element->m_id = from->m_id;
        return element;
    }
    case LAYER_ELEMENT_OLD_TILEMAP:
    {
        const auto* source = static_cast<const CLayerOldTilemapElement*>(from);
        // Either form is enough to make a copy: the file records in m_pTiles, or the run-time
        // tiles already in slabs.
        if (!source->m_pTiles && source->m_slabs.m_Count == 0) return nullptr;
        CLayerOldTilemapElement* element = CLayerManager::GetNewOldTilemapElement();
        element->m_pTiles = source->m_pTiles ? source->m_pTiles->Copy() : nullptr;
        for (const CTileSlab* slab = source->m_slabs.m_pFirst; slab; slab = slab->m_pNext)
        {
            // Takes one slab per source slab and appends it, so the order of slabs and the slot of
            // each tile stay as they were.
            LinkedList<CTileSlab> one = CLayerManager::GetTilesFromPool(1);
            CTileSlab* taken = one.m_pFirst;
            std::memcpy(static_cast<void*>(taken->m_tiles), slab->m_tiles, sizeof slab->m_tiles);
            taken->m_used = slab->m_used;
            // The slab still carries its links from the list it was taken in, so they are cleared
            // before it joins the element's list.
            taken->m_pNext = taken->m_pPrev = nullptr;
            element->m_slabs.PushBack(taken);
        }
        // With slabs copied, the element counts as built, so BuildRoomLayerRuntimeData passes over
        // it. Otherwise the builder would return these slabs and fill new ones from m_pTiles,
        // losing changes made to the source's tiles. Without slabs the flag stays false and the
        // tiles are made from the records.
        element->m_bRuntimeDataInitialised = source->m_slabs.m_Count > 0;
        element->m_id = from->m_id;
        return element;
    }
    case LAYER_ELEMENT_SPRITE:
    {
        const auto* source = static_cast<const CLayerSpriteElement*>(from);
        CLayerSpriteElement* element = CLayerManager::GetNewSpriteElement();
        CopyAssetHead(*source, element);
        element->m_spriteIndex = source->m_spriteIndex;
        element->m_imageIndex = source->m_imageIndex;
        element->m_imageSpeed = source->m_imageSpeed;
        element->m_sequencePos = source->m_imageIndex;
        copy = element;
        break;
    }
    case LAYER_ELEMENT_TILEMAP:
    {
        const auto* source = static_cast<const CLayerTilemapElement*>(from);
        CLayerTilemapElement* element = CLayerManager::GetNewTilemapElement();
        element->m_backgroundIndex = source->m_backgroundIndex;
        element->m_x = source->m_x;
        element->m_y = source->m_y;
        element->m_mapWidth = source->m_mapWidth;
        element->m_mapHeight = source->m_mapHeight;
        element->m_frame = source->m_frame;
        // A size below zero counts as 0, and the product is taken in 64 bits. A map 4 wide and 3
        // high gives 12 words, so 48 bytes are allocated and copied.
        const uint64_t words = uint64_t(source->m_mapWidth > 0 ? source->m_mapWidth : 0) *
                               uint64_t(source->m_mapHeight > 0 ? source->m_mapHeight : 0);
        if (words > 0 && source->m_pTiles)
        {
            // The copy owns this buffer. Tiles changed in a run-time room therefore reach neither
            // the template nor the file data it may point into.
            element->m_pTiles =
                static_cast<uint32_t*>(MemoryManager::Alloc(words * 4, __FILE__, __LINE__, false));
            std::memcpy(element->m_pTiles, source->m_pTiles, words * 4);
        }
        copy = element;
        break;
    }
    case LAYER_ELEMENT_PARTICLE:
    {
        CLayerParticleElement* element = CLayerManager::GetNewParticleElement();
        // Only the id is copied, so both elements refer to the same particle system.
        element->m_systemID = static_cast<const CLayerParticleElement*>(from)->m_systemID;
        copy = element;
        break;
    }
    case LAYER_ELEMENT_TILE:
    {
        const auto* source = static_cast<const CLayerTileElement*>(from);
        CLayerTileElement* element = CLayerManager::GetNewTileElement();
        element->m_visible = source->m_visible;
        element->m_index = source->m_index;
        element->m_x = source->m_x;
        element->m_y = source->m_y;
        element->m_w = source->m_w;
        element->m_h = source->m_h;
        element->m_imageScaleX = source->m_imageScaleX;
        element->m_imageScaleY = source->m_imageScaleY;
        element->m_savedFloat = source->m_savedFloat;
        element->m_imageBlend = source->m_imageBlend;
        element->m_imageAlpha = source->m_imageAlpha;
        element->m_xo = source->m_xo;
        element->m_yo = source->m_yo;
        copy = element;
        break;
    }
    case LAYER_ELEMENT_SEQUENCE:
    {
        const auto* source = static_cast<const CLayerSequenceElement*>(from);
        CLayerSequenceElement* element = CLayerManager::GetNewSequenceElement();
        CopyAssetHead(*source, element);
        element->m_sequenceIndex = source->m_sequenceIndex;
        // This is still the source's instance. BuildSequenceElementRuntimeData replaces it with
        // the id of a new one when it builds the copy.
        element->m_instanceIndex = source->m_instanceIndex;
        element->m_playbackSpeed = source->m_playbackSpeed;
        element->m_headPosition = source->m_headPosition;
        copy = element;
        break;
    }
    default:
        return nullptr;
    }
    // Keeping the id lets an element be found under the same id in the copied room as in its
    // source. The instance and old tile map cases return earlier and set the id themselves.
    copy->m_id = from->m_id;
    copy->m_pName = from->m_pName;
    return copy;
}

} // namespace

bool CLayerManager::BuildRoomLayers(CRoom* room, WadReader& wad, uint64_t list)
{
    // No room or no list is a success with nothing to build; false is kept for a file that fails a
    // check.
    if (!room || list == 0) return true;
    if (!m_bInitialised) Init();
    uint32_t count = 0;
    if (!wad.U32(list, count) || !wad.CountFits(count, 4, list + 4, wad.length)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = 0;
        if (!wad.U32(list + 4 + 4ull * i, record)) return false;
        if (record == 0) return wad.Fail("layer record offset 0", list + 4 + 4ull * i);
        // The whole record is checked before a layer is taken from the pool, as BuildElements
        // reads without tests. When a later record fails, the layers built before it stay linked
        // in the room.
        if (!CheckLayerRecord(wad, record)) return false;

        const uint8_t* at = wad.At(record);
        CLayer* layer = GetNewLayer();
        layer->m_pName = Wad_Word(at, 0) ? reinterpret_cast<const char*>(wad.At(Wad_Word(at, 0))) : nullptr;
        layer->m_id = int32_t(Wad_Word(at, 1));
        layer->m_depth = int32_t(Wad_Word(at, 3));
        layer->m_xoffset = Wad_FloatWord(at, 4);
        layer->m_yoffset = Wad_FloatWord(at, 5);
        layer->m_hspeed = Wad_FloatWord(at, 6);
        layer->m_vspeed = Wad_FloatWord(at, 7);
        layer->m_visible = Wad_Word(at, 8) != 0;
        // Elements are added while the layer is not yet in the room's list. The name set above is
        // needed by now, because background and tile map elements take it over.
        BuildElements(room, layer, wad.base, at);
        // The depth must be set before this search, which finds the place among the layers linked
        // so far; the file's order need not be by depth.
        LinkLayer(room, layer, room->m_LayerIndex.FirstDeeperThan(layer->m_depth));
        // Keeps the mark at or above each id read from the file: ids 3, 9 and 5 leave it at 9 if
        // it began lower.
        if (layer->m_id > m_LayerIDWatermark) m_LayerIDWatermark = layer->m_id;
    }
    return true;
}

void CLayerManager::DuplicateRoomLayers(CRoom* room, CRoom* source)
{
    if (!room || !source) return;
    // The target is emptied before the source is read, so the two must be different rooms: a room
    // copied onto itself would end up with no layers.
    CleanRoomLayers(room);
    for (const CLayer* from = source->m_Layers.m_pFirst; from; from = from->m_pNext)
    {
        CLayer* layer = GetNewLayer();
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_xoffset = from->m_xoffset;
        layer->m_yoffset = from->m_yoffset;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        layer->m_shaderID = from->m_shaderID;
        layer->SetBeginScript(from->m_beginScript);
        layer->SetEndScript(from->m_endScript);
        // Asked for only when the layer has a script to run. CleanRoomLayerRuntimeData makes the
        // matching DestroyScriptInstance call.
        if (IsScriptOrMethod(from->m_beginScript) || IsScriptOrMethod(from->m_endScript)) GetScriptInstance();
        // A name inside the file data is shared, since it does not belong to the source layer.
        // Another name is duplicated, so the copy does not depend on the source's text.
        if (from->m_pName)
            layer->m_pName = MemoryInWad(from->m_pName) ? from->m_pName : QXStrDup(from->m_pName);
        for (const CLayerElementBase* element = from->m_elements.m_pFirst; element;
             element = element->m_pNext)
            if (CLayerElementBase* copy = CopyElement(element)) AddElementToLayer(room, layer, copy, false);
        // The source's order stands: no depth search.
        LinkLayer(room, layer, nullptr);
    }
}

void CLayerManager::CleanRoomLayers(CRoom* room)
{
    if (!room) return;
    // Both loops take the head of the list afresh instead of following next links, because the
    // node just handled has gone back to a pool. They end only because RemoveElement and
    // UnlinkLayer take that head off its list.
    while (CLayer* layer = room->m_Layers.m_pFirst)
    {
        while (CLayerElementBase* element = layer->m_elements.m_pFirst)
            RemoveElement(room, layer, element, false);
        UnlinkLayer(room, layer);
        ReturnLayerToPool(layer);
    }
    // Done last, so that no index or lookup entry is left for a layer or element already returned.
    room->m_LayerIndex.Clear();
    room->EmptyLayerLookups();
}

void CLayerManager::BuildRoomLayerRuntimeData(CRoom* room)
{
    if (!g_isTarn || !room) return;
    // Elements come before the instance map so that placed instances are bound to their own layers
    // by the time AddInstance is offered them. The next link is read after each build, which
    // matters because binding an instance can take another element off the same list.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
            if (!element->m_bRuntimeDataInitialised) BuildElementRuntimeData(room, layer, element);

    // Each live instance is offered once; those already on a layer stay.
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    // The mask is the index of the last bucket, hence the <=: a mask of 511 means 512 buckets.
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
        for (Hash<CInstance>::Node* node = map->m_pHashingTable[b].m_pFirst; node; node = node->m_pNext)
            AddInstance(room, node->m_pObj);

    // Sorting waits until both passes above have put their instances on the layers.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        SortDeactivatedInstances(layer);
}

void CLayerManager::BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element)
{
    // An element already built is left alone, so calling this twice does not give it a second
    // sequence instance or bind it again.
    if (!room || !layer || !element || element->m_bRuntimeDataInitialised) return;
    // The three builders set the flag themselves because two of them can give up and leave it
    // clear. The other kinds need no work and are just marked as built.
    switch (element->m_type)
    {
    case LAYER_ELEMENT_INSTANCE:
        BuildInstanceElementRuntimeData(room, layer, static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_OLD_TILEMAP:
        BuildOldTilemapElementRuntimeData(room, layer, static_cast<CLayerOldTilemapElement*>(element));
        break;
    case LAYER_ELEMENT_SEQUENCE:
        BuildSequenceElementRuntimeData(room, layer, static_cast<CLayerSequenceElement*>(element));
        break;
    default:
        element->m_bRuntimeDataInitialised = true;
        break;
    }
}

void CLayerManager::BuildInstanceElementRuntimeData(CRoom* room, CLayer* layer,
                                                    CLayerInstanceElement* element)
{
    if (element->m_instanceID < 0) return;
    CInstance* instance = CInstance::Find(element->m_instanceID);
    // No live instance has this id yet. The flag stays clear, so a later build looks again.
    if (!instance) return;
    // An instance belongs to one element at a time. If it is already on a layer, that layer is
    // found by id in this room and its element for the instance is removed before the new binding
    // is made.
    if (instance->m_LayerID != -1 && (instance->m_InstFlags & INSTANCE_ON_LAYER))
    {
        // The element that holds the instance now gives way to this one.
        for (CLayer* holder = room->m_Layers.m_pFirst; holder; holder = holder->m_pNext)
        {
            if (holder->m_id != instance->m_LayerID) continue;
            for (CLayerElementBase* other = holder->m_elements.m_pFirst; other; other = other->m_pNext)
            {
                if (other->m_type != LAYER_ELEMENT_INSTANCE ||
                    static_cast<CLayerInstanceElement*>(other)->m_pInstance != instance)
                    continue;
                holder->m_elements.Unlink(other);
                // The id is read from the element, so its lookup entry goes before the element
                // returns to the pool. The remembered last lookup is cleared as well, or it would
                // lead to a pooled element.
                room->m_ElementLookup.DeleteCheckKey(other->m_id);
                if (room->m_pLastElementLookedUp == other) room->m_pLastElementLookedUp = nullptr;
                ReturnElementToPool(other);
                // Leaves at once, because the loop step would read the next link of an element
                // that is already back in the pool.
                break;
            }
            break;
        }
    }
    BindInstance(element, instance);
    // The layer id and the flag belong together: the test above needs both to see the instance as
    // placed, and CleanElementRuntimeData resets both.
    instance->m_LayerID = layer->m_id;
    instance->m_InstFlags |= INSTANCE_ON_LAYER;
    element->m_bRuntimeDataInitialised = true;
}

void CLayerManager::BuildOldTilemapElementRuntimeData(CRoom*, CLayer*, CLayerOldTilemapElement* element)
{
    const int32_t n = element->m_pTiles ? element->m_pTiles->m_Count : 0;
    element->m_tileCount = n;
    // Slabs from an earlier build go back to the pool first, since the next line overwrites the
    // list.
    ReturnSlabs(element->m_slabs);
    element->m_slabs = GetTilesFromPool(n);
    CTileSlab* slab = element->m_slabs.m_pFirst;
    for (int32_t i = 0; i < n; ++i)
    {
        // Record i goes to slot i % kTileSlabSize of slab i / kTileSlabSize. With a slab size of
        // 256, records 0 to 255 fill the first slab and record 256 moves on to the second. The
        // test for i > 0 keeps record 0 on the first slab.
        if (i > 0 && i % kTileSlabSize == 0) slab = slab->m_pNext;
        const uint8_t* record = element->m_pTiles->m_pItems[i];
        // A null record leaves its slot unfilled and is not counted in m_used, though m_tileCount
        // still includes it. Later tiles keep the slot given by their index.
        if (!record) continue;
        RTile_FromRecord(slab->m_tiles[i % kTileSlabSize], record);
        ++slab->m_used;
    }
    element->m_bRuntimeDataInitialised = true;
}

void CLayerManager::BuildSequenceElementRuntimeData(CRoom* room, CLayer*, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = g_SequenceManager.GetNewInstance();
    if (!instance)
    {
        // The flag stays clear: a later build tries again.
        dbg_csol->Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->m_sequence = element->m_sequenceIndex;
    instance->m_headPosition = element->m_headPosition;
    // An unknown sequence id is not an error: the instance is still kept and registered, but gets
    // no root and no speed from the element.
    if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(element->m_sequenceIndex))
    {
        DeterminePotentialRoot(instance, sequence);
        instance->m_speedScale = element->m_playbackSpeed;
    }
    // The room records the element's id, not the instance's, and RemoveSeqInstance is later called
    // with the same id.
    if (room) room->AddSeqInstance(element->m_id);
    element->m_instanceIndex = instance->m_id;
    // Sent once the instance has its sequence, head position and speed and the element knows the
    // instance's id, so a handler finds both set up.
    g_SequenceManager.HandleInstanceEvent(instance, 0, 0);
    element->m_bRuntimeDataInitialised = true;
}

void CLayerManager::CleanRoomLayerRuntimeData(CRoom* room)
{
    // Only runtime data is undone. Layers and elements stay in the room, and
    // BuildRoomLayerRuntimeData can build them again; CleanRoomLayers is what removes them.
    if (room)
        for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
                CleanElementRuntimeData(room, element);
    // Runs even when there is no room, as the script instance is not tied to one.
    DestroyScriptInstance();
}

void CLayerManager::CleanElementRuntimeData(CRoom* room, CLayerElementBase* element)
{
    // A clear flag means there is nothing to undo, so a second call does no harm.
    if (!element || !element->m_bRuntimeDataInitialised) return;
    switch (element->m_type)
    {
    case LAYER_ELEMENT_SEQUENCE:
    {
        auto* sequence = static_cast<CLayerSequenceElement*>(element);
        if (room) room->RemoveSeqInstance(element->m_id);
        if (CSequenceInstance* playing = g_SequenceManager.GetInstanceFromID(sequence->m_instanceIndex))
        {
            // The event has to go out before FreeInstance, while the instance still exists. If the
            // id no longer finds an instance, both steps are skipped.
            g_SequenceManager.HandleInstanceEvent(playing, 12, 0);
            g_SequenceManager.FreeInstance(playing);
        }
        // The slot may serve another element's instance from now on.
        sequence->m_instanceIndex = -1;
        break;
    }
    case LAYER_ELEMENT_OLD_TILEMAP:
        // Only the run-time tiles are given back. The records in m_pTiles are untouched, and the
        // builder fills new slabs from them.
        ReturnSlabs(static_cast<CLayerOldTilemapElement*>(element)->m_slabs);
        break;
    case LAYER_ELEMENT_INSTANCE:
    {
        auto* holder = static_cast<CLayerInstanceElement*>(element);
        if (holder->m_instanceID >= 0)
            if (CInstance* instance = CInstance::Find(holder->m_instanceID))
            {
                instance->m_InstFlags &= ~INSTANCE_ON_LAYER;
                instance->m_LayerID = -1;
                // Cleared only if the instance still points at this element, so a link to another
                // element is not lost.
                if (instance->m_pLayerElement == holder) instance->m_pLayerElement = nullptr;
            }
        // Only the live instance of the id is touched; the held pointer is not read.
        holder->m_pInstance = nullptr;
        break;
    }
    default:
        break;
    }
    // With the flag clear, the next build treats the element as new.
    element->m_bRuntimeDataInitialised = false;
}
