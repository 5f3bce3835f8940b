#pragma once
// Rooms: the "ROOM" chunk.
//
// A count, the record offsets (0 for an empty slot), then per room its record and everything it
// points at. The record: name, caption (text offsets), width, height, speed, persistent, colour,
// show colour, creation code row (-1 none), flags (bit 0 enable views, bit 1 clear the view
// background, bit 2 do not clear the display buffer; 0x20000 added when the room has a layer
// list), offsets of the background list, view list, placed-instance list and legacy tile list;
// from file version 6 the physics words (world, four unused words, gravity x and y, pixels to
// metres); then the layer-list offset and a sequence-list word (0). Every list is a count and
// record offsets. Background records are ten words, view records fourteen, placed-instance and
// tile records 48 bytes (code rows -1 for none). The layer list: a count and layer record offsets;
// a layer record: name, id, type, depth, x and y offset, horizontal and vertical speed, visible,
// then its type's fields (1 background, 2 instance ids, 3 tile, sprite and sequence lists, 4 a
// tile map whose data words start on a 4-byte boundary).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackRoomBackground
{
    bool visible = false, foreground = false;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    bool htiled = true, vtiled = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
    bool operator==(const PackRoomBackground&) const = default;
};

struct PackRoomView
{
    bool visible = false;
    int32_t x = 0, y = 0, width = 640, height = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderX = 32, borderY = 32;
    int32_t speedX = -1, speedY = -1;
    int32_t follow = -1; // object index, or an instance id from 100000
    bool operator==(const PackRoomView&) const = default;
};

struct PackPlacedInstance
{
    int32_t x = 0, y = 0;
    int32_t object = 0; // negative: the runner skips the placement
    int32_t id = 0;
    int32_t creationCode = -1; // compiled-code row, -1 none
    float xscale = 1, yscale = 1, imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFF; // low 24 bits blend, top 8 alpha
    float angle = 0;
    int32_t preCreationCode = -1;
    bool operator==(const PackPlacedInstance&) const = default;
};

// A legacy tile record (also the tiles of an asset layer, which use neither depth nor id).
struct PackTile
{
    int32_t x = 0, y = 0;
    int32_t background = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    bool operator==(const PackTile&) const = default;
};

// A sprite or sequence of an asset layer. For a sequence `index` is the sequence, `speed` its
// playback speed and `position` its head position; for a sprite `speed` is the image speed and
// `position` the image index.
struct PackLayerAsset
{
    std::optional<std::string> name;
    int32_t index = -1;
    int32_t x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float speed = 1;
    int32_t speedType = 0;
    float position = 0;
    float angle = 0;
    bool operator==(const PackLayerAsset&) const = default;
};

constexpr int32_t kPackLayerBackground = 1;
constexpr int32_t kPackLayerInstances = 2;
constexpr int32_t kPackLayerAssets = 3;
constexpr int32_t kPackLayerTilemap = 4;

struct PackLayer
{
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t type = kPackLayerInstances; // 1-4; any other type is written without fields
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // Type 1.
    bool backgroundVisible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
    // Type 2: ids of the room's placed instances.
    std::vector<int32_t> instances;
    // Type 3.
    std::vector<PackTile> tiles;
    std::vector<PackLayerAsset> sprites, sequences;
    // Type 4: tileset, width × height cells.
    int32_t tileset = -1;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> tileData;
    bool operator==(const PackLayer&) const = default;
};

struct PackRoom
{
    std::string name;
    std::optional<std::string> caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1; // compiled-code row, -1 none
    bool enableViews = false, clearViewBackground = false, clearDisplayBuffer = true;
    std::vector<PackRoomBackground> backgrounds; // at most 8
    std::vector<PackRoomView> views;             // at most 8
    std::vector<PackPlacedInstance> instances;
    std::vector<PackTile> tiles;
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    // Present: the record has a layer list (flags 0x20000 and up), in build order.
    std::optional<std::vector<PackLayer>> layers;
    // Present: the record has a sequence list too (flags 0x30000 and up): sequence indices, each
    // played by an element of the room's "Sequence" layer.
    std::optional<std::vector<int32_t>> sequences;
    bool operator==(const PackRoom&) const = default;
};

// The description's rules for a set of rooms: at most 8 backgrounds and views, placed ids
// unique over all rooms, every instance-layer id placed in its room, a tile map's data width ×
// height words. Empty when they hold, else what is wrong, naming the room.
std::string Pack_CheckRooms(const std::vector<std::optional<PackRoom>>& rooms);

// Adds "ROOM" for the slots (nullopt = empty slot) in the record layout of file version
// `version` (the physics words from version 6). The rooms are written as they are, also when
// Pack_CheckRooms refuses them (tests build damaged rooms so).
void Pack_Rooms(PackFile& file, const std::vector<std::optional<PackRoom>>& rooms, int version = 17);
