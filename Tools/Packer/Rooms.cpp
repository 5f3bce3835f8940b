// Rooms.
#include "Tools/Packer/Rooms.h"

#include <cassert>
#include <set>

namespace
{
// Checks room descriptions and writes them as one "ROOM" chunk. Each room record is a fixed block
// of words whose slots are pointed at the lists that follow it, and those lists repeat the same
// pattern of count, slots and records down to layers and their assets. Everything goes into the
// same chunk, so a slot can be filled only while the payload ends exactly where its target begins.
// The check is separate from the writing: Pack_Rooms does not run it, so callers must do so first
// if they need its guarantees.
constexpr size_t kMostBackgroundsOrViews = 8;
constexpr uint32_t kFlagsLayers = 0x20000;
// Contains the layers bit as well, so a room with sequences but no layers still sets 0x20000.
constexpr uint32_t kFlagsSequences = 0x30000;

// A list of `count` records: the count and a slot per record, pointed at each record as `write`
// writes it.
template <typename T, typename Fn> void WriteList(PackChunk& chunk, const std::vector<T>& items, Fn&& write)
{
    chunk.U32(static_cast<uint32_t>(items.size()));
    std::vector<uint32_t> slots;
    // The table is reserved whole before any record. For two items with the count at position p,
    // the slots are at p + 4 and p + 8 and the first record starts at p + 12. An empty list is
    // just a zero count.
    for (size_t i = 0; i < items.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < items.size(); ++i)
    {
        chunk.PointHere(slots[i]);
        write(items[i]);
    }
}

// A tile takes twelve words, and the same record serves both the room's own tile list and the tile
// list of an asset layer.
void WriteTile(PackChunk& chunk, const PackTile& tile)
{
    chunk.I32(tile.x);
    chunk.I32(tile.y);
    chunk.I32(tile.background);
    chunk.I32(tile.left);
    chunk.I32(tile.top);
    chunk.I32(tile.width);
    chunk.I32(tile.height);
    chunk.I32(tile.depth);
    chunk.I32(tile.id);
    chunk.F32(tile.xscale);
    chunk.F32(tile.yscale);
    chunk.U32(tile.colour);
}

// Sprites and sequences on an asset layer share this eleven-word record. An asset without a name
// gets offset 0, which differs from an empty name, stored as a text.
void WriteAsset(PackChunk& chunk, const PackLayerAsset& asset)
{
    chunk.Text(asset.name ? asset.name->c_str() : nullptr);
    chunk.I32(asset.index);
    chunk.I32(asset.x);
    chunk.I32(asset.y);
    chunk.F32(asset.xscale);
    chunk.F32(asset.yscale);
    chunk.U32(asset.colour);
    chunk.F32(asset.speed);
    chunk.I32(asset.speedType);
    chunk.F32(asset.position);
    chunk.F32(asset.angle);
}

// Nine words common to all layers come first, then a part chosen by the type. The type word must
// be written before that part, since it alone tells a reader how to interpret what follows.
void WriteLayer(PackChunk& chunk, const PackLayer& layer)
{
    chunk.Text(layer.name ? layer.name->c_str() : nullptr);
    chunk.I32(layer.id);
    chunk.I32(layer.type);
    chunk.I32(layer.depth);
    chunk.F32(layer.xoffset);
    chunk.F32(layer.yoffset);
    chunk.F32(layer.hspeed);
    chunk.F32(layer.vspeed);
    chunk.U32(layer.visible ? 1 : 0);
    switch (layer.type)
    {
    case kPackLayerBackground:
        chunk.U32(layer.backgroundVisible ? 1 : 0);
        chunk.U32(layer.foreground ? 1 : 0);
        chunk.I32(layer.sprite);
        chunk.U32(layer.htiled ? 1 : 0);
        chunk.U32(layer.vtiled ? 1 : 0);
        chunk.U32(layer.stretch ? 1 : 0);
        chunk.U32(layer.colour);
        chunk.F32(layer.imageIndex);
        chunk.F32(layer.imageSpeed);
        chunk.I32(layer.speedType);
        break;
    case kPackLayerInstances:
        chunk.U32(static_cast<uint32_t>(layer.instances.size()));
        // The ids stand directly after their count, without a slot table, because each is a single
        // word.
        for (int32_t id : layer.instances)
            chunk.I32(id);
        break;
    case kPackLayerAssets:
    {
        // The three slots must sit side by side before the first list, as the lists vary in
        // length. Their order is tiles, sprites, sequences, and an empty list still gets a valid
        // offset to a zero count.
        uint32_t lists[3];
        for (uint32_t& list : lists)
            list = chunk.Slot();
        chunk.PointHere(lists[0]);
        WriteList(chunk, layer.tiles, [&](const PackTile& tile) { WriteTile(chunk, tile); });
        chunk.PointHere(lists[1]);
        WriteList(chunk, layer.sprites, [&](const PackLayerAsset& asset) { WriteAsset(chunk, asset); });
        chunk.PointHere(lists[2]);
        WriteList(chunk, layer.sequences, [&](const PackLayerAsset& asset) { WriteAsset(chunk, asset); });
        break;
    }
    case kPackLayerTilemap:
        // No cell count is written, so a reader can only take it from width times height;
        // Pack_CheckRooms verifies that the data matches.
        chunk.I32(layer.tileset);
        chunk.I32(layer.width);
        chunk.I32(layer.height);
        // The cells follow on a 4-byte boundary: every field before them is a whole word.
        assert(chunk.Size() % 4 == 0);
        for (uint32_t word : layer.tileData)
            chunk.U32(word);
        break;
    // Other types carry only the common words.
    default:
        break;
    }
}

// The fixed part is 24 words, or 96 bytes, in every version, so the slots keep their positions
// whatever the room contains.
void WriteRoom(PackChunk& chunk, const PackRoom& room, int version)
{
    chunk.Text(room.name.c_str());
    chunk.Text(room.caption ? room.caption->c_str() : nullptr);
    chunk.I32(room.width);
    chunk.I32(room.height);
    chunk.I32(room.speed);
    chunk.U32(room.persistent ? 1 : 0);
    chunk.U32(room.colour);
    chunk.U32(room.showColour ? 1 : 0);
    chunk.I32(room.creationCode);
    // Bit 2 (value 4) is inverted: it is set when the display buffer is not cleared. Views enabled
    // with both clearing switches on gives 3, and all three off gives 4.
    uint32_t flags = (room.enableViews ? 1u : 0u) | (room.clearViewBackground ? 2u : 0u) |
                     (room.clearDisplayBuffer ? 0u : 4u);
    if (room.layers) flags |= kFlagsLayers;
    if (room.sequences) flags |= kFlagsSequences;
    chunk.U32(flags);
    const uint32_t backgrounds = chunk.Slot();
    const uint32_t views = chunk.Slot();
    const uint32_t instances = chunk.Slot();
    const uint32_t tiles = chunk.Slot();
    // Words 14-21: the physics settings from version 6, zeros before.
    chunk.U32(version >= 6 && room.physics ? 1 : 0);
    // Four zero words, 15 to 18, which keep the gravity at words 19 and 20.
    chunk.Zeros(16);
    chunk.F32(version >= 6 ? room.gravityX : 0.0f);
    chunk.F32(version >= 6 ? room.gravityY : 0.0f);
    chunk.F32(version >= 6 ? room.pixelsToMetres : 0.0f);
    // Both slots are reserved even for a room that has neither, and then they are simply never
    // pointed at anything.
    const uint32_t layers = chunk.Slot();
    const uint32_t sequences = chunk.Slot();

    // These four lists are written for every room, so their slots are filled even when a list is
    // empty.
    chunk.PointHere(backgrounds);
    WriteList(chunk, room.backgrounds,
              [&](const PackRoomBackground& b)
              {
                  for (int32_t word :
                       {int32_t(b.visible), int32_t(b.foreground), b.index, b.x, b.y, int32_t(b.htiled),
                        int32_t(b.vtiled), b.hspeed, b.vspeed, int32_t(b.stretch)})
                      chunk.I32(word);
              });
    chunk.PointHere(views);
    WriteList(chunk, room.views,
              [&](const PackRoomView& v)
              {
                  for (int32_t word :
                       {int32_t(v.visible), v.x, v.y, v.width, v.height, v.portX, v.portY, v.portWidth,
                        v.portHeight, v.borderX, v.borderY, v.speedX, v.speedY, v.follow})
                      chunk.I32(word);
              });
    chunk.PointHere(instances);
    WriteList(chunk, room.instances,
              [&](const PackPlacedInstance& p)
              {
                  chunk.I32(p.x);
                  chunk.I32(p.y);
                  chunk.I32(p.object);
                  chunk.I32(p.id);
                  chunk.I32(p.creationCode);
                  chunk.F32(p.xscale);
                  chunk.F32(p.yscale);
                  chunk.F32(p.imageSpeed);
                  chunk.I32(p.imageIndex);
                  chunk.U32(p.colour);
                  chunk.F32(p.angle);
                  chunk.I32(p.preCreationCode);
              });
    chunk.PointHere(tiles);
    WriteList(chunk, room.tiles, [&](const PackTile& tile) { WriteTile(chunk, tile); });
    // An empty layer list is not the same as none: it sets the flag and writes a zero count, while
    // an absent one leaves the slot unfilled.
    if (room.layers)
    {
        chunk.PointHere(layers);
        WriteList(chunk, *room.layers, [&](const PackLayer& layer) { WriteLayer(chunk, layer); });
    }
    if (room.sequences)
    {
        // A count, then the indices in place.
        chunk.PointHere(sequences);
        chunk.U32(static_cast<uint32_t>(room.sequences->size()));
        for (int32_t index : *room.sequences)
            chunk.I32(index);
    }
}
} // namespace

// Returns a message for the first problem found, or an empty string when there is none.
std::string Pack_CheckRooms(const std::vector<std::optional<PackRoom>>& rooms)
{
    // Ids must be unique across all rooms, so this set outlives the loop, whereas the one below
    // restarts for each room to check that layers list only their own room's instances.
    std::set<int32_t> placed;
    for (const std::optional<PackRoom>& room : rooms)
    {
        if (!room) continue;
        const std::string named = "room \"" + room->name + "\": ";
        if (room->backgrounds.size() > kMostBackgroundsOrViews) return named + "more than 8 backgrounds";
        if (room->views.size() > kMostBackgroundsOrViews) return named + "more than 8 views";
        std::set<int32_t> here;
        for (const PackPlacedInstance& instance : room->instances)
        {
            if (!placed.insert(instance.id).second)
                return named + "placed instance id " + std::to_string(instance.id) + " used twice";
            here.insert(instance.id);
        }
        if (!room->layers) continue;
        for (const PackLayer& layer : *room->layers)
        {
            // Runs for layers of any type, not just instance layers, so a stray id on another type
            // is reported too.
            for (int32_t id : layer.instances)
                if (!here.count(id))
                    return named + "instance layer lists id " + std::to_string(id) +
                           ", which the room does not place";
            // Negative sides are rejected before the casts, which would turn them into huge
            // values. The 64-bit product cannot overflow; a 3 × 2 map needs exactly 6 words.
            if (layer.type == kPackLayerTilemap &&
                (layer.width < 0 || layer.height < 0 ||
                 uint64_t(layer.width) * uint64_t(layer.height) != layer.tileData.size()))
                return named + "tile map data is not width × height words";
        }
    }
    return {};
}

// Empty rooms keep their slot, so a room's index stays its position in the table. The version
// affects only the physics words of each record.
void Pack_Rooms(PackFile& file, const std::vector<std::optional<PackRoom>>& rooms, int version)
{
    PackChunk& chunk = file.Add("ROOM");
    chunk.U32(static_cast<uint32_t>(rooms.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < rooms.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < rooms.size(); ++i)
    {
        if (!rooms[i]) continue;
        chunk.PointHere(slots[i]);
        WriteRoom(chunk, *rooms[i], version);
    }
}
