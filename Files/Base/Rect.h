#pragma once
// An integer rectangle with inclusive bounds (pixels): bounding boxes of instances and sprites,
// the part of the room a view shows, cells of the collision tree.
#include <cstdint>

struct tagQXRECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const tagQXRECT&) const = default;
};
