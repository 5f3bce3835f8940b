#pragma once
// Object tables for tests: packer-built OBJT chunks loaded through the object loader, in an
// object world with a running room, captured consoles and the fake compiled-code table.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Main.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/WadReader.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/CaptureConsole.h"
#include "support/ChunkOf.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"
#include "support/TraceCodeTable.h"

using ObjectSlots = std::vector<std::optional<PackObject>>;

inline PackObject Obj(const std::string& name, int32_t parent = -1, std::vector<PackEvent> events = {})
{
    PackObject object;
    object.name = name;
    object.parent = parent;
    object.events = std::move(events);
    return object;
}

inline PackEvent Ev(int32_t type, int32_t subtype, std::optional<int32_t> row)
{
    return PackEvent{type, subtype, row};
}

// A file holding the general header and `objects` as OBJT in the layout of `version`.
inline std::vector<uint8_t> ObjectFile(const ObjectSlots& objects, int version)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Objects(file, objects, version);
    return file.Build();
}

// Loads the OBJT chunk of `bytes` into a new object table, as a file of `version`; `error`
// receives the reader's fault.
inline bool LoadObjectChunk(std::vector<uint8_t>& bytes, int version, std::string* error = nullptr)
{
    const WadChunk chunk = ChunkOf(bytes, "OBJT");
    WadReader wad(bytes.data(), bytes.size());
    wad.Enter(chunk);
    g_wadVersion = version;
    Object_Init();
    const bool loaded = Object_Load(wad, chunk);
    if (error) *error = wad.error;
    return loaded;
}

inline bool LoadObjects(const ObjectSlots& objects, int version = 17, std::string* error = nullptr)
{
    std::vector<uint8_t> bytes = ObjectFile(objects, version);
    return LoadObjectChunk(bytes, version, error);
}

// An object world with the fake code table bound, a running room and the consoles captured.
class ObjectFileWorld : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        m_saved[0] = init_csol;
        m_saved[1] = rel_csol;
        init_csol = &startup;
        rel_csol = &release;
        // Kept here too: a full load empties the room table and forgets the running room.
        m_room = Run_Room = new CRoom();
        New_Room = -1;
        Code_Error_Occured = false;
    }
    void TearDown() override
    {
        Run_Room = m_room;
        delete m_room;
        Run_Room = nullptr;
        New_Room = -1;
        g_InstanceChangeArray.Clear();
        g_InstanceActivateDeactive.Clear();
        ObjectWorld::TearDown();
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        g_wadVersion = 0;
        init_csol = m_saved[0];
        rel_csol = m_saved[1];
    }

    // A new instance of `objectIndex` in the running room.
    static CInstance* Spawn(int32_t objectIndex, int32_t id, float depth = 0)
    {
        auto* instance = new CInstance(0, 0, id, objectIndex, true);
        instance->m_depth = depth;
        Run_Room->AddInstance(instance);
        return instance;
    }

    CaptureConsole startup, release;
    TraceCodeTable table;

private:
    tagIConsole* m_saved[2] = {};
    CRoom* m_room = nullptr;
    // Rooms without layers, as at start-up: a game file's header read by another case sets the
    // project kind, under which a room also puts each instance it takes on a layer.
    ScopedOverride<bool> m_noLayers{g_isTarn, false};
};
