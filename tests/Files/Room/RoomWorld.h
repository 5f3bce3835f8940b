#pragma once
// Rooms for tests: packer-built OBJT and ROOM chunks loaded through their loaders (newer layout,
// file version 17) in an object world with the trace code table, and run-time rooms made from
// the templates as a room start makes them.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Tools/Packer/Rooms.h"
#include "support/ChunkOf.h"
#include "support/ObjectFile.h"
#include "support/ScopedOverride.h"

using RoomSlots = std::vector<std::optional<PackRoom>>;

inline PackPlacedInstance Placed(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0)
{
    PackPlacedInstance placed;
    placed.object = object;
    placed.id = id;
    placed.x = x;
    placed.y = y;
    return placed;
}

inline PackLayer InstanceLayer(const char* name, int32_t id, int32_t depth, std::vector<int32_t> ids)
{
    PackLayer layer;
    layer.name = name;
    layer.id = id;
    layer.type = kPackLayerInstances;
    layer.depth = depth;
    layer.instances = std::move(ids);
    return layer;
}

class RoomWorld : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        g_isTarn = true;
        g_wadVersion = 17;
        Room_Init();
    }

    void TearDown() override
    {
        Room_Free();
        // The layers' script instance ends with the rooms, as a room's end ends it; left to the
        // collector, a later game would find the layer manager holding a freed instance.
        CLayerManager::DestroyScriptInstance();
        persnumb = 0;
        CLayerManager::m_nTargetRoom = -1;
        g_pWADBaseAddress = g_pWADEndAddress = nullptr;
        g_isTarn = false;
        ObjectFileWorld::TearDown();
    }

    // Builds a file of the objects and rooms (room order `order`) and loads its OBJT and ROOM
    // chunks. The bytes stay with the fixture: templates point into them.
    bool Load(const ObjectSlots& objects, const RoomSlots& rooms, std::vector<int32_t> order = {0},
              std::string* error = nullptr)
    {
        PackFile file;
        PackHeader header;
        header.roomOrder = order;
        m_order = std::move(order);
        Pack_Header(file, header);
        Pack_Objects(file, objects, 17);
        Pack_Rooms(file, rooms, 17);
        m_file = file.Build();
        return LoadBytes(error);
    }

    // Loads the file held in m_file (perhaps damaged by the test).
    bool LoadBytes(std::string* error = nullptr)
    {
        g_pWADBaseAddress = m_file.data();
        g_pWADEndAddress = m_file.data() + m_file.size();
        WadReader wad(m_file.data(), m_file.size());
        WadChunk objects = ChunkOf(m_file, "OBJT");
        wad.Enter(objects);
        Object_Init();
        if (!Object_Load(wad, objects))
        {
            if (error) *error = wad.error;
            return false;
        }
        WadChunk rooms = ChunkOf(m_file, "ROOM");
        wad.Enter(rooms);
        Room_Init();
        Room_LoadOrder(m_order.data(), int32_t(m_order.size()));
        const bool loaded = Room_Load(wad, rooms);
        if (error) *error = wad.error;
        return loaded;
    }

    // A run-time room of template `index`, made and started as a room start does (placed
    // instances created, layers' runtime data built); it becomes the running room.
    CRoom* Start(int32_t index)
    {
        Run_Room_List.SetLength(Room_Number());
        auto* room = new CRoom();
        Run_Room_List.m_pItems[index] = room;
        room->Assign(Room_Data(index), false, true);
        Run_Room = room;
        Current_Room = index;
        CLayerManager::BuildRoomLayerRuntimeData(room);
        return room;
    }

    // The layers of a room in list order, as (id, depth) pairs.
    static std::vector<std::pair<int32_t, int32_t>> Layers(CRoom* room)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
            out.emplace_back(layer->m_id, layer->m_depth);
        return out;
    }

    // The ids of the instance elements' instances (or element ids for other kinds, negated minus
    // one) of a layer in list order.
    static std::vector<int32_t> InstanceIds(CLayer* layer)
    {
        std::vector<int32_t> out;
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
            out.push_back(element->m_type == LAYER_ELEMENT_INSTANCE
                              ? static_cast<CLayerInstanceElement*>(element)->m_instanceID
                              : -1 - element->m_id);
        return out;
    }

    static std::vector<int32_t> ActiveIds(CRoom* room)
    {
        std::vector<int32_t> out;
        for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
            out.push_back(instance->m_ID);
        return out;
    }

    std::vector<uint8_t> m_file;
    std::vector<int32_t> m_order;

private:
    ScopedOverride<CollisionHooks> m_hooks{g_CollisionHooks};
};
