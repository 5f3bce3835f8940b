#pragma once
// Object types: the "OBJT" chunk.
//
// A count, the record offsets (0 for an empty slot), then per object its record, its shape
// points, its event table and event records. Record words: name (text offset), sprite, visible,
// solid, depth, persistent, parent, mask; from file version 6 uses physics, sensor, shape,
// density, restitution, collision group, linear and angular damping, point count; from version 9
// friction, awake, kinematic; from version 6 the points as (x, y) f32 pairs. The event table: the
// number of event types (15) and an offset per type (0 for a type without events) of a list: a
// count and the offsets of its event records. An event record: its subtype, then the event body
// (an action count of 1 and the offset of a 36-byte action record, 0 for an event without code);
// the action record holds the compiled-code row as a signed 32-bit integer at byte 32, the rest
// zeros.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackEvent
{
    int32_t type = 0;
    int32_t subtype = 0;
    std::optional<int32_t> row; // the compiled-code row; none: an event without code
    bool operator==(const PackEvent&) const = default;
};

struct PackObject
{
    std::string name;
    int32_t sprite = -1;
    bool visible = true, solid = false, persistent = false;
    int32_t depth = 0;
    int32_t parent = -1;
    int32_t mask = -1;
    bool usesPhysics = false, sensor = false, awake = true, kinematic = false;
    int32_t shape = 1; // 0 circle, 1 box, 2 shape
    float density = 0.5f, restitution = 0.1f, linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
    int32_t group = 0;
    std::vector<std::pair<float, float>> points;
    std::vector<PackEvent> events; // in the order written within each event type
    bool operator==(const PackObject&) const = default;
};

constexpr int32_t kPackEventTypes = 15;

// Writes an event body at the chunk's end: an action count of 1 and the offset of a 36-byte
// action record (following it) holding `row` at byte 32; without a row the offset is 0 (an event
// without code).
void Pack_EventBody(PackChunk& chunk, std::optional<int32_t> row);

// Adds "OBJT" for the slots (nullopt = empty slot) in the record layout of file version
// `version` (below 6, 6 to 8, or 9 and later).
void Pack_Objects(PackFile& file, const std::vector<std::optional<PackObject>>& objects, int version = 17);
