#pragma once
// Packer-built physics games for the tests that run the whole runner: object types with physics
// bodies, and a one-room game whose room has a physics world (60 steps a second, gravity 10 m/s²
// down, 0.1 metres a pixel) with every placed instance on one instance layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/PackerTesting.h"

// An object type with a body: `shape` 0 circle, 1 box, 2 polygon; `points` as the object
// settings give them, in pixels from the instance's position.
inline PackObject PhysicsBodyObject(const char* name, int32_t shape, float density,
                                    std::vector<std::pair<float, float>> points,
                                    std::vector<PackEvent> events)
{
    PackObject object;
    object.name = name;
    object.sprite = 0;
    object.usesPhysics = true;
    object.shape = shape;
    object.density = density;
    object.points = std::move(points);
    object.events = std::move(events);
    return object;
}

// The game: `objects` (sprite 0 is `sprite`) in one physics room of `width` × `height` with
// `instances` placed; the room's checks must pass.
inline std::vector<uint8_t> PhysicsGame(const char* name, const PackSprite& sprite,
                                        const std::vector<std::optional<PackObject>>& objects,
                                        std::vector<PackPlacedInstance> instances, int32_t width = 640,
                                        int32_t height = 480)
{
    PackFile file;
    PackHeader header;
    header.projectName = name;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Sprites(file, {sprite});
    Pack_Objects(file, objects, 17);

    PackRoom room;
    room.name = "rmPhysics";
    room.speed = 60;
    room.width = width;
    room.height = height;
    room.physics = true;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    room.instances = std::move(instances);
    PackLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    for (const PackPlacedInstance& instance : room.instances)
        layer.instances.push_back(instance.id);
    room.layers = std::vector<PackLayer>{layer};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// An instance of `object` with `id` at (x, y).
inline PackPlacedInstance PhysicsPlaced(int32_t object, int32_t id, int32_t x, int32_t y)
{
    PackPlacedInstance instance;
    instance.object = object;
    instance.id = id;
    instance.x = x;
    instance.y = y;
    return instance;
}
