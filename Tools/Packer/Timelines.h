#pragma once
// Timelines: the "TMLN" chunk.
//
// A count, the record offsets (0 for an empty slot), then per timeline its record: the name
// (text offset), the moment count, and per moment its step and the offset of its event body (0
// for a moment with nothing to run), steps ascending; the event bodies follow the record (an
// action count of 1 and the offset of a 36-byte action record holding the compiled-code row at
// byte 32, as in object events).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackMoment
{
    int32_t step = 0;
    bool runs = true;           // false: a moment with nothing to run (body offset 0)
    std::optional<int32_t> row; // the compiled-code row; none: a body without code
    bool operator==(const PackMoment&) const = default;
};

struct PackTimeline
{
    std::string name;
    std::vector<PackMoment> moments; // written in this order (the runner expects ascending steps)
    bool operator==(const PackTimeline&) const = default;
};

// Adds "TMLN" for the slots (nullopt = empty slot).
void Pack_Timelines(PackFile& file, const std::vector<std::optional<PackTimeline>>& timelines);
