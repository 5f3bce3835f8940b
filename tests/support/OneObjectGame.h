#pragma once
// The smallest game that runs compiled events: no scripts, one object type, and room 0 holding one
// instance of it (id 100001, at 0,0, on the instance layer "Instances").
#include <cstdint>
#include <vector>

#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"

struct OneObjectGame
{
    static constexpr int32_t kInstance = 100001;

    PackHeader header; // written with the room order {0}
    PackObject object;
    PackRoom room; // written with the instance and its layer

    std::vector<uint8_t> Build() const
    {
        PackFile file;
        PackHeader started = header;
        started.roomOrder = {0};
        Pack_Header(file, started);
        Pack_NoCode(file);
        Pack_Objects(file, {object});
        PackRoom holding = room;
        PackPlacedInstance placed;
        placed.id = kInstance;
        holding.instances = {placed};
        PackLayer layer;
        layer.name = "Instances";
        layer.id = 1;
        layer.type = kPackLayerInstances;
        layer.instances = {kInstance};
        holding.layers = std::vector<PackLayer>{layer};
        Pack_Rooms(file, {holding});
        return file.Build();
    }
};
